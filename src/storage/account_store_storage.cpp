#include "account_store.h"

#include "account_list.h"
#include "stored_list_calls.h"
#include "wipe.h"

#include <QDateTime>

// How the account list keeps in step with the secure item store: the read at start, the
// writes, and the reads again when another program may have changed the item.

namespace {

QString readFailureMessage()
{
    return AccountStore::tr("Saved accounts could not be read. They have not been changed.");
}

QString saveFailureMessage()
{
    return AccountStore::tr("This change could not be saved on this device.");
}

QString deletedElsewhereMessage()
{
    return AccountStore::tr(
        "Another program removed these accounts from this device. Your next change saves them "
        "again.");
}

} // namespace

// Posted, never waited for: the window shows while a provider's unlock prompt is up.
void AccountStore::open()
{
    busy_ = true;
    jobs_->post([](SecureItemStore &items) { return items.copyMatching(AccountStore::Service); },
                [this](SecureItemStore::Copy copy) { opened(std::move(copy)); });
}

void AccountStore::opened(SecureItemStore::Copy copy)
{
    if (copy.status == SecureItemStore::ItemNotFound) {
        storedListKnown_ = true;
        setBase(std::nullopt);
    } else if (std::optional<QList<Totp::Account>> stored;
               copy.status == SecureItemStore::Success &&
               (stored = Totp::decodeAccounts(copy.data))) {
        storedListKnown_ = true;
        setBase(copy.data);
        // What was stored comes first; accounts added while it was read are merged in after.
        show(AccountList::merged(std::move(*stored), accounts_, &renamedIds_));
    } else {
        fail(readFailureMessage());
    }
    Totp::wipe(copy.data);
    opening_ = false;
    emit openingChanged();
    jobDone();
}

// The next job: a change waiting to be written goes before a look at what others changed.
void AccountStore::jobDone()
{
    busy_ = false;
    if (dirty_)
        writeNext();
    else if (refreshWanted_ != Refresh::None)
        startRefresh(std::exchange(refreshWanted_, Refresh::None));
}

// Writes are whole lists, so changes made while one is under way share the next write.
void AccountStore::changed()
{
    dirty_ = true;
    unsaved_ = true;
    if (!busy_)
        writeNext();
}

// Each change gets one attempt that starts after it: one that arrives while an attempt fails
// is tried again, and one that fails waits for the next change.
void AccountStore::writeNext()
{
    if (!dirty_)
        return;
    dirty_ = false;
    if (storedListKnown_)
        writeList();
    else
        readBeforeWrite();
}

void AccountStore::writeList()
{
    busy_ = true;
    QByteArray json = Totp::encodeAccounts(accounts_);
    // Made before the call: the order in which its arguments are made is not fixed.
    auto write = [json, base = base_](SecureItemStore &items) mutable {
        SecureItemStore::Copy result =
            StoredListCalls::writeOver(items, AccountStore::Service, base, json);
        Totp::wipe(json);
        if (base)
            Totp::wipe(*base);
        return result;
    };
    jobs_->post(std::move(write), [this, json](SecureItemStore::Copy result) mutable {
        written(std::move(result), std::move(json));
    });
}

void AccountStore::written(SecureItemStore::Copy result, QByteArray json)
{
    if (result.status == StoredListCalls::ChangedElsewhere) {
        Totp::wipe(json);
        auto stored = Totp::decodeAccounts(result.data);
        if (!stored) {
            // Damaged by another program since: read again, and keep it before replacing it.
            Totp::wipe(result.data);
            storedListKnown_ = false;
            setBase(std::nullopt);
            readBeforeWrite();
            return;
        }
        takeChangedElsewhere(std::move(*stored));
        setBase(std::move(result.data));
        writeList();
        return;
    }
    if (result.status != SecureItemStore::Success) {
        Totp::wipe(json);
        attemptFailed();
        return;
    }
    setBase(std::move(json));
    unsaved_ = dirty_;
    recover();
    emit saved();
    jobDone();
}

// The list read at start was unusable, so the stored item may hold accounts this run never
// saw. Read it again before replacing it; nothing is written while it still cannot be read.
void AccountStore::readBeforeWrite()
{
    busy_ = true;
    jobs_->post(
        [](SecureItemStore &items) {
            return StoredListCalls::readBeforeWrite(items, AccountStore::Service);
        },
        // Still busy while the result is taken in: a change made from a slot of what it
        // emits must wait for the write that follows, not start a second read.
        [this](SecureItemStore::Copy copy) { reread(std::move(copy)); });
}

void AccountStore::reread(SecureItemStore::Copy copy)
{
    if (copy.status == SecureItemStore::Success) {
        auto stored = Totp::decodeAccounts(copy.data);
        if (!stored) {
            backUpThenWrite(copy.data);
            Totp::wipe(copy.data);
            return;
        }
        // What was stored comes first; this run's accounts are merged in after it.
        storedListKnown_ = true;
        setBase(std::move(copy.data));
        show(AccountList::merged(std::move(*stored), accounts_, &renamedIds_));
    } else if (copy.status == SecureItemStore::ItemNotFound) {
        storedListKnown_ = true;
        setBase(std::nullopt);
    } else {
        attemptFailed();
        return;
    }
    recover();
    writeList();
}

// An item that does not decode is kept as it is under a name of its own before the list
// replaces it.
void AccountStore::backUpThenWrite(const QByteArray &unreadable)
{
    busy_ = true;
    jobs_->post(
        [data = unreadable, now = QDateTime::currentDateTimeUtc()](SecureItemStore &items) mutable {
            const int status = StoredListCalls::backUp(items, AccountStore::Service, data, now);
            Totp::wipe(data);
            return SecureItemStore::Copy{status, {}};
        },
        [this, data = unreadable](SecureItemStore::Copy result) mutable {
            if (result.status != SecureItemStore::Success) {
                Totp::wipe(data);
                attemptFailed();
                return;
            }
            storedListKnown_ = true;
            setBase(std::move(data)); // kept now, so the list may go over it
            writeList();
        });
}

// The change stays in memory and the user is told; a change made meanwhile is tried anew.
void AccountStore::attemptFailed()
{
    fail(saveFailureMessage());
    jobDone();
}

void AccountStore::refresh()
{
    startRefresh(Refresh::Always);
}

void AccountStore::refreshIfModified()
{
    startRefresh(Refresh::IfModified);
}

// One look at a time, after the job under way; looks asked for meanwhile are one look.
void AccountStore::startRefresh(Refresh kind)
{
    if (busy_) {
        refreshWanted_ = std::max(refreshWanted_, kind);
        return;
    }
    busy_ = true;
    const QByteArray unless = kind == Refresh::IfModified ? version_ : QByteArray();
    jobs_->post(
        [unless](SecureItemStore &items) { return items.peek(AccountStore::Service, unless); },
        [this](SecureItemStore::Copy copy) { refreshed(std::move(copy)); });
}

void AccountStore::refreshed(SecureItemStore::Copy copy)
{
    switch (copy.status) {
    case SecureItemStore::Success:
        version_ = copy.version;
        if (storedListKnown_ && base_ && copy.data == *base_)
            break;
        if (auto stored = Totp::decodeAccounts(copy.data)) {
            takeChangedElsewhere(std::move(*stored));
            setBase(std::move(copy.data));
            storedListKnown_ = true;
            if (!unsaved_) // a change that failed to save is still not saved
                recover();
        } else if (storedListKnown_) {
            // Damaged by another program: the next change reads it again and keeps a backup.
            storedListKnown_ = false;
            setBase(std::nullopt);
            fail(readFailureMessage());
        }
        break;
    case SecureItemStore::ItemNotFound:
        version_.clear();
        if (storedListKnown_ && !base_)
            break;
        // Deleted elsewhere. What is shown is what the user has: it stays, and goes back in
        // with the next change.
        storedListKnown_ = true;
        setBase(std::nullopt);
        if (!accounts_.isEmpty())
            fail(deletedElsewhereMessage());
        else if (!unsaved_)
            recover();
        break;
    case SecureItemStore::Unchanged:
        break;
    default:
        break; // not readable now: the list stays as shown, and a later change is looked at
    }
    Totp::wipe(copy.data);
    jobDone();
}

// Another program stored `stored` over what this run knew (base_, not yet replaced). With
// nothing of the user's to save, the list becomes what is stored; else the user's changes
// are made again on it.
void AccountStore::takeChangedElsewhere(QList<Totp::Account> stored)
{
    if (!unsaved_ && !dirty_) {
        // An account stored again under a new id is still the one a sheet may be open on.
        for (const Totp::Account &account : accounts_) {
            const qsizetype index = AccountList::indexOfSecret(stored, account.secret);
            if (index >= 0 && stored[index].id != account.id)
                renamedIds_.insert(account.id, stored[index].id);
        }
        show(std::move(stored));
        return;
    }
    std::optional<QList<Totp::Account>> base;
    if (storedListKnown_)
        base = base_ ? Totp::decodeAccounts(*base_) : QList<Totp::Account>();
    show(base ? AccountList::rebased(*base, std::move(stored), accounts_, &renamedIds_)
              : AccountList::merged(std::move(stored), accounts_, &renamedIds_));
}

void AccountStore::setBase(std::optional<QByteArray> base)
{
    if (base_)
        Totp::wipe(*base_);
    base_ = std::move(base);
}

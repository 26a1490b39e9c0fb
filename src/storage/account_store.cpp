#include "account_store.h"

#include "account_list.h"
#include "stored_list_calls.h"
#include "threaded_item_store_jobs.h"
#include "wipe.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString readFailureMessage()
{
    return AccountStore::tr("Saved accounts could not be read. They have not been changed.");
}

QString saveFailureMessage()
{
    return AccountStore::tr("This change could not be saved on this device.");
}

} // namespace

AccountStore::AccountStore(std::unique_ptr<SecureItemStore> items, QObject *parent)
    : AccountStore(std::make_unique<ThreadedItemStoreJobs>(std::move(items)), parent)
{
}

AccountStore::AccountStore(std::unique_ptr<ItemStoreJobs> jobs, QObject *parent)
    : QAbstractListModel(parent)
    , jobs_(std::move(jobs))
{
    load();
}

AccountStore::~AccountStore()
{
    finishWrites();
}

void AccountStore::finishWrites()
{
    jobs_->finish();
}

void AccountStore::add(const Totp::Account &account)
{
    const qsizetype index = AccountList::indexOfSecret(accounts_, account.secret);
    if (index < 0) {
        const int row = count();
        beginInsertRows({}, row, row);
        accounts_.append(account);
        endInsertRows();
        emit countChanged();
    } else {
        setField(index, &Totp::Account::label, account.label, LabelRole);
        setField(index, &Totp::Account::issuer, account.issuer, IssuerRole);
    }
    changed();
    emit added(accounts_[index < 0 ? count() - 1 : index].id);
}

void AccountStore::rename(const QString &id, const QString &name)
{
    const QString trimmed = name.trimmed(); // white space and line breaks
    if (trimmed.isEmpty())
        return;
    const QString current = currentId(id);
    const auto it = std::find_if(accounts_.cbegin(), accounts_.cend(),
                                 [&](const Totp::Account &a) { return a.id == current; });
    if (it == accounts_.cend())
        return;
    setField(it - accounts_.cbegin(), &Totp::Account::label, trimmed, LabelRole);
    changed();
}

void AccountStore::remove(const QString &id)
{
    const QString current = currentId(id);
    for (qsizetype row = accounts_.size() - 1; row >= 0; --row) {
        if (accounts_[row].id != current)
            continue;
        beginRemoveRows({}, int(row), int(row));
        accounts_.removeAt(row);
        endRemoveRows();
        emit countChanged();
    }
    changed(); // also when nothing matched
}

void AccountStore::load()
{
    SecureItemStore::Copy copy = jobs_->call(
        [](SecureItemStore &items) { return items.copyMatching(AccountStore::Service); });
    if (copy.status == SecureItemStore::ItemNotFound) {
        storedListKnown_ = true;
        return;
    }
    std::optional<QList<Totp::Account>> stored;
    if (copy.status == SecureItemStore::Success)
        stored = Totp::decodeAccounts(copy.data);
    Totp::wipe(copy.data);
    if (!stored) {
        failure_ = readFailureMessage();
        return;
    }
    storedListKnown_ = true;
    accounts_ = std::move(*stored);
}

// Writes are whole lists, so changes made while one is under way share the next write.
void AccountStore::changed()
{
    dirty_ = true;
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
    jobs_->post(
        [json = Totp::encodeAccounts(accounts_)](SecureItemStore &items) mutable {
            const int status = StoredListCalls::write(items, AccountStore::Service, json);
            Totp::wipe(json);
            return SecureItemStore::Copy{status, {}};
        },
        [this](SecureItemStore::Copy result) {
            if (result.status != SecureItemStore::Success) {
                attemptFailed();
                return;
            }
            busy_ = false;
            recover();
            emit saved();
            writeNext();
        });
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
        Totp::wipe(copy.data);
        // What was stored comes first; this run's accounts are merged in after it.
        storedListKnown_ = true;
        replaceAll(AccountList::merged(std::move(*stored), accounts_, &renamedIds_));
    } else if (copy.status != SecureItemStore::ItemNotFound) {
        attemptFailed();
        return;
    }
    storedListKnown_ = true;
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
        [this](SecureItemStore::Copy result) {
            if (result.status != SecureItemStore::Success) {
                attemptFailed();
                return;
            }
            storedListKnown_ = true;
            writeList();
        });
}

// The change stays in memory and the user is told; a change made meanwhile is tried anew.
void AccountStore::attemptFailed()
{
    busy_ = false;
    fail(saveFailureMessage());
    writeNext();
}

void AccountStore::fail(const QString &message)
{
    failure_ = message;
    emit storageFailed(message);
}

void AccountStore::recover()
{
    if (failure_.isEmpty())
        return;
    failure_.clear();
    emit storageRecovered();
}

QString AccountStore::currentId(QString id) const
{
    // Each merge maps to ids of the stored list, which no later merge renames; the bound
    // only guards against a cycle.
    for (int step = 0; step < 8 && renamedIds_.contains(id); ++step)
        id = renamedIds_.value(id);
    return id;
}

void AccountStore::replaceAll(QList<Totp::Account> accounts)
{
    const int before = count();
    beginResetModel();
    accounts_ = std::move(accounts);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void AccountStore::setField(qsizetype row, QString Totp::Account::*field, const QString &value,
                            Role role)
{
    accounts_[row].*field = value;
    const QModelIndex changed = index(int(row));
    emit dataChanged(changed, changed, {role});
}

int AccountStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AccountStore::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Totp::Account &account = accounts_[index.row()];
    switch (role) {
    case IdRole:
        return account.id;
    case IssuerRole:
        return account.issuer;
    case LabelRole:
        return account.label;
    case SecretRole:
        return account.secret;
    default:
        return {};
    }
}

QHash<int, QByteArray> AccountStore::roleNames() const
{
    return {{IdRole, "id"}, {IssuerRole, "issuer"}, {LabelRole, "label"}, {SecretRole, "secret"}};
}

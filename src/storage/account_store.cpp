/*
 * Keeps the account list in memory as a Qt list model and applies the user's edits to it. add(),
 * rename() and remove() alter the rows at once, tell the attached views, and then call changed().
 * show() turns the present rows into another list step by step, by id. Ids given to rename() and
 * remove() pass through currentId() first, as a merge may have put the account under another id.
 * Rows come, go and move only between the model's begin and end calls, which views rely on.
 */
#include "account_store.h"

#include "account_list.h"
#include "threaded_item_store_jobs.h"

#include <QSet>

#include <algorithm>

AccountStore::AccountStore(std::unique_ptr<SecureItemStore> items, QObject *parent)
    : AccountStore(std::make_unique<ThreadedItemStoreJobs>(std::move(items)), parent)
{
}

// The other constructor ends up here too, after wrapping its item store in threaded jobs, so
// open() runs once whichever is used.
AccountStore::AccountStore(std::unique_ptr<ItemStoreJobs> jobs, QObject *parent)
    : QAbstractListModel(parent)
    , jobs_(std::move(jobs))
{
    open();
}

AccountStore::~AccountStore()
{
    // Members are still alive here, so jobs_ can complete its work before it is destroyed.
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
    // index dates from before the append, so -1 stands for the new last row.
    emit added(accounts_[index < 0 ? count() - 1 : index].id);
}

void AccountStore::rename(const QString &id, const QString &name)
{
    const QString trimmed = name.trimmed(); // white space and line breaks
    // A blank name keeps the old label and never reaches changed().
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
    // From the end, so a removal does not shift rows still to be checked.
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

void AccountStore::fail(const QString &message)
{
    failure_ = message;
    emit storageFailed(message);
}

void AccountStore::recover()
{
    // Only the step from a message to none is signalled; fail() signals each time.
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

namespace {

bool idsAreUnique(const QList<Totp::Account> &accounts)
{
    QSet<QString> ids;
    for (const Totp::Account &account : accounts)
        ids.insert(account.id);
    // Ids a, b, a give a set of two against a list of three.
    return ids.size() == accounts.size();
}

} // namespace

// Row by row, so that a card the user is on, and the list's scroll, stay where they are when
// another program's change comes in.
void AccountStore::show(QList<Totp::Account> accounts)
{
    const int before = count();
    // Rows are matched by id below; a repeated id on either side would make that ambiguous, so the
    // views get a full reset instead.
    if (!idsAreUnique(accounts) || !idsAreUnique(accounts_)) {
        beginResetModel();
        accounts_ = std::move(accounts);
        endResetModel();
    } else {
        QSet<QString> kept;
        for (const Totp::Account &account : accounts)
            kept.insert(account.id);
        for (int row = count() - 1; row >= 0; --row) {
            if (kept.contains(accounts_[row].id))
                continue;
            beginRemoveRows({}, row, row);
            accounts_.removeAt(row);
            endRemoveRows();
        }
        // Rows before this one are already final and the ids left are all in accounts, so a match
        // can only lie further down. From a, b, c to c, a, d: b is already gone, c moves from 1 to
        // 0, a then fits, and d is inserted at 2.
        for (int row = 0; row < accounts.size(); ++row) {
            const Totp::Account &next = accounts[row];
            if (row == count() || accounts_[row].id != next.id) {
                int from = row + 1;
                while (from < count() && accounts_[from].id != next.id)
                    ++from;
                if (from < count()) {
                    beginMoveRows({}, from, from, {}, row);
                    accounts_.move(from, row);
                    endMoveRows();
                } else {
                    beginInsertRows({}, row, row);
                    accounts_.insert(row, next);
                    endInsertRows();
                    // next went in whole, so no field can differ.
                    continue;
                }
            }
            // Fields are set only where they differ, so an unchanged row sends no dataChanged.
            if (accounts_[row].issuer != next.issuer)
                setField(row, &Totp::Account::issuer, next.issuer, IssuerRole);
            if (accounts_[row].label != next.label)
                setField(row, &Totp::Account::label, next.label, LabelRole);
            if (accounts_[row].secret != next.secret)
                setField(row, &Totp::Account::secret, next.secret, SecretRole);
        }
    }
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
    // The list is flat: a row has no children.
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

#include "account_store.h"

#include "account_list.h"
#include "secret_service_item_store.h"

#include <QDateTime>

namespace {

QString readFailureMessage()
{
    return AccountStore::tr("Saved accounts could not be read. They have not been changed.");
}

QString saveFailureMessage()
{
    return AccountStore::tr("This change could not be saved on this device.");
}

// The stored JSON holds every secret; clear our copy once it has served.
void wipe(QByteArray &data)
{
    data.fill('\0');
}

} // namespace

AccountStore::AccountStore(QObject *parent)
    : AccountStore(std::make_unique<SecretServiceItemStore>(), parent)
{
}

AccountStore::AccountStore(std::unique_ptr<SecureItemStore> items, QObject *parent)
    : QAbstractListModel(parent)
    , items_(std::move(items))
{
    accounts_ = load();
}

AccountStore::~AccountStore() = default;

void AccountStore::add(const Totp::Account &account)
{
    serialised([this, account] {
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
        save();
    });
}

void AccountStore::rename(const QString &id, const QString &name)
{
    serialised([this, id, name] {
        const QString trimmed = name.trimmed(); // white space and line breaks
        if (trimmed.isEmpty())
            return;
        const auto it = std::find_if(accounts_.cbegin(), accounts_.cend(),
                                     [&](const Totp::Account &a) { return a.id == id; });
        if (it == accounts_.cend())
            return;
        setField(it - accounts_.cbegin(), &Totp::Account::label, trimmed, LabelRole);
        save();
    });
}

void AccountStore::remove(const QString &id)
{
    serialised([this, id] {
        for (qsizetype row = accounts_.size() - 1; row >= 0; --row) {
            if (accounts_[row].id != id)
                continue;
            beginRemoveRows({}, int(row), int(row));
            accounts_.removeAt(row);
            endRemoveRows();
            emit countChanged();
        }
        save(); // also when nothing matched
    });
}

// A secure store call may wait on a system prompt while the window keeps running; whatever
// arrives meanwhile (an opened link, a tap) runs after the operation under way, in order.
void AccountStore::serialised(std::function<void()> operation)
{
    if (busy_) {
        waiting_.enqueue(std::move(operation));
        return;
    }
    busy_ = true;
    operation();
    while (!waiting_.isEmpty())
        waiting_.dequeue()();
    busy_ = false;
}

QList<Totp::Account> AccountStore::load()
{
    SecureItemStore::Copy copy = items_->copyMatching(Service);
    if (copy.status == SecureItemStore::ItemNotFound) {
        storedListKnown_ = true;
        return {};
    }
    std::optional<QList<Totp::Account>> stored;
    if (copy.status == SecureItemStore::Success)
        stored = Totp::decodeAccounts(copy.data);
    wipe(copy.data);
    if (!stored) {
        startupFailure_ = readFailureMessage();
        return {};
    }
    storedListKnown_ = true;
    return *stored;
}

void AccountStore::save()
{
    if (!storedListKnown_ && !reconcileBeforeFirstWrite()) {
        emit storageFailed(saveFailureMessage());
        return;
    }
    QByteArray json = Totp::encodeAccounts(accounts_);
    int status = items_->update(Service, json);
    if (status == SecureItemStore::ItemNotFound)
        status = items_->add(Service, json);
    wipe(json);
    if (status != SecureItemStore::Success)
        emit storageFailed(saveFailureMessage());
}

// The list read at start was unusable, so the stored item may hold accounts this run never
// saw. Read it again before replacing it: merge what now reads, keep a backup of what does
// not decode, and write nothing while it still cannot be read.
bool AccountStore::reconcileBeforeFirstWrite()
{
    SecureItemStore::Copy copy = items_->copyMatching(Service);
    if (copy.status == SecureItemStore::ItemNotFound) {
        storedListKnown_ = true;
        return true;
    }
    if (copy.status != SecureItemStore::Success)
        return false;
    if (auto stored = Totp::decodeAccounts(copy.data)) {
        wipe(copy.data);
        replaceAll(AccountList::merged(std::move(*stored), accounts_));
        storedListKnown_ = true;
        return true;
    }
    const QString backup =
        Service + QStringLiteral(".backup-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const int status = items_->add(backup, copy.data);
    wipe(copy.data);
    if (status != SecureItemStore::Success)
        return false;
    storedListKnown_ = true;
    return true;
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

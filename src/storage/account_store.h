#pragma once

#include "secure_item_store.h"
#include "totp.h"

#include <QAbstractListModel>
#include <QList>
#include <QQueue>

#include <functional>
#include <memory>

// The one owner of the account list: a list model for the screens, read from the secure item
// store once when created and written back whole after every change.
class AccountStore : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, IssuerRole, LabelRole, SecretRole };

    static inline const QString Service = QStringLiteral("varnok.authenticator.accounts");

    explicit AccountStore(QObject *parent = nullptr); // the platform's store, loads at once
    explicit AccountStore(std::unique_ptr<SecureItemStore> items, QObject *parent = nullptr);
    ~AccountStore() override;

    const QList<Totp::Account> &accounts() const { return accounts_; }
    int count() const { return int(accounts_.size()); }

    void add(const Totp::Account &account);
    void rename(const QString &id, const QString &name);
    void remove(const QString &id);

    // The message for the user when the stored list could not be read at start; else empty.
    QString startupFailure() const { return startupFailure_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    // A message for the user: a change could not be written to the secure item store.
    void storageFailed(const QString &message);

private:
    QList<Totp::Account> load();
    void save();
    bool reconcileBeforeFirstWrite();
    void replaceAll(QList<Totp::Account> accounts);
    void setField(qsizetype row, QString Totp::Account::*field, const QString &value, Role role);
    void serialised(std::function<void()> operation);

    std::unique_ptr<SecureItemStore> items_;
    QList<Totp::Account> accounts_;
    QString startupFailure_;
    // False while the stored item may hold accounts that this run never read: it must not be
    // overwritten before it is read again.
    bool storedListKnown_ = false;
    bool busy_ = false;
    QQueue<std::function<void()>> waiting_;
};

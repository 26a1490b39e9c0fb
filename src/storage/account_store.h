#pragma once

#include "item_store_jobs.h"
#include "secure_item_store.h"
#include "totp.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <memory>

// The one owner of the account list: a list model for the screens, read from the secure item
// store once when created and written back whole after every change. A change shows at once;
// its write follows on the store's worker thread, and what became of it comes back as signals.
class AccountStore final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role { IdRole = Qt::UserRole + 1, IssuerRole, LabelRole, SecretRole };

    static inline const QString Service = QStringLiteral("varnok.authenticator.accounts");

    explicit AccountStore(std::unique_ptr<SecureItemStore> items, QObject *parent = nullptr);
    explicit AccountStore(std::unique_ptr<ItemStoreJobs> jobs, QObject *parent = nullptr);
    // Waits for the writes still under way: every change is kept before the process ends.
    ~AccountStore() override;

    const QList<Totp::Account> &accounts() const { return accounts_; }
    int count() const { return int(accounts_.size()); }

    void add(const Totp::Account &account);
    // An id that a merge with the stored list replaced still names its account.
    void rename(const QString &id, const QString &name);
    void remove(const QString &id);

    // The storage message in force for the user: the stored list could not be read, or the
    // last change could not be saved. Empty once a write succeeds or the list reads again.
    QString failure() const { return failure_; }
    // Returns once every change made so far is written, or has failed.
    void finishWrites();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    // add() has put this account in the list, as a new row or over the one with its secret.
    void added(const QString &id);
    // A change could not be written to the secure item store, or it could not be read first.
    void storageFailed(const QString &message);
    // failure() has become empty.
    void storageRecovered();
    // The whole list as it was at some change has been written.
    void saved();

private:
    void load();
    void changed();
    void writeNext();
    void writeList();
    void readBeforeWrite();
    void reread(SecureItemStore::Copy copy);
    void backUpThenWrite(const QByteArray &unreadable);
    void attemptFailed();
    void fail(const QString &message);
    void recover();
    QString currentId(QString id) const;
    void replaceAll(QList<Totp::Account> accounts);
    void setField(qsizetype row, QString Totp::Account::*field, const QString &value, Role role);

    std::unique_ptr<ItemStoreJobs> jobs_;
    QList<Totp::Account> accounts_;
    QString failure_;
    // False while the stored item may hold accounts that this run never read: it must not be
    // overwritten before it is read again.
    bool storedListKnown_ = false;
    bool busy_ = false;  // a job for the list is under way
    bool dirty_ = false; // changed since the last attempt to write began
    QHash<QString, QString> renamedIds_;
};

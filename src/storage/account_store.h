#pragma once

#include "item_store_jobs.h"
#include "secure_item_store.h"
#include "totp.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>

// The one owner of the account list: a list model for the screens, read from the secure item
// store when created, read again when another program may have changed it, and written back
// whole after every change. Nothing waits for the store on the application's thread: a
// change shows at once, its write follows on the store's worker thread, and what became of it
// comes back as signals.
class AccountStore final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged FINAL)

public:
    enum Role { IdRole = Qt::UserRole + 1, IssuerRole, LabelRole, SecretRole };

    static inline const QString Service = QStringLiteral("varnok.authenticator.accounts");

    explicit AccountStore(std::unique_ptr<SecureItemStore> items, QObject *parent = nullptr);
    // Starts reading the stored list; opening() until it answers.
    explicit AccountStore(std::unique_ptr<ItemStoreJobs> jobs, QObject *parent = nullptr);
    // Waits for the writes still under way: every change is kept before the process ends.
    ~AccountStore() override;

    const QList<Totp::Account> &accounts() const { return accounts_; }
    int count() const { return int(accounts_.size()); }
    // The read at start has not answered yet (a provider's unlock prompt, a slow bus). Changes
    // made meanwhile show, and are stored once it has.
    bool opening() const { return opening_; }

    void add(const Totp::Account &account);
    // An id that a merge with the stored list replaced still names its account.
    void rename(const QString &id, const QString &name);
    void remove(const QString &id);

    // The storage message in force for the user: the stored list could not be read, or the
    // last change could not be saved. Empty once a write succeeds or the list reads again.
    QString failure() const { return failure_; }
    // Returns once the read at start has answered and every change made so far is written,
    // or has failed.
    void finishWrites();

    // Reads the stored list again, never asking the user anything, and shows what another
    // program stored; what cannot be read now is left as shown. It writes nothing of its own:
    // a change of the user's still to be saved is merged with what it found.
    void refresh();
    // The same, but only when the item changed since it was last read this way: for a
    // provider that announces no change of a secret.
    void refreshIfModified();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void openingChanged();
    // add() has put this account in the list, as a new row or over the one with its secret.
    void added(const QString &id);
    // A change could not be written to the secure item store, or it could not be read first.
    void storageFailed(const QString &message);
    // failure() has become empty.
    void storageRecovered();
    // The whole list as it was at some change has been written.
    void saved();

private:
    enum class Refresh { None, IfModified, Always };

    void open();
    void opened(SecureItemStore::Copy copy);
    void jobDone();
    void changed();
    void writeNext();
    void writeList();
    void written(SecureItemStore::Copy result, QByteArray json);
    void readBeforeWrite();
    void reread(SecureItemStore::Copy copy);
    void backUpThenWrite(const QByteArray &unreadable);
    void attemptFailed();
    void startRefresh(Refresh kind);
    void refreshed(SecureItemStore::Copy copy);
    void takeChangedElsewhere(QList<Totp::Account> stored);
    void setBase(std::optional<QByteArray> base);
    void fail(const QString &message);
    void recover();
    QString currentId(QString id) const;
    void show(QList<Totp::Account> accounts);
    void setField(qsizetype row, QString Totp::Account::*field, const QString &value, Role role);

    std::unique_ptr<ItemStoreJobs> jobs_;
    QList<Totp::Account> accounts_;
    QString failure_;
    bool opening_ = true;
    // False while the stored item may hold accounts that this run never read: it must not be
    // overwritten before it is read again.
    bool storedListKnown_ = false;
    // What the item holds as far as this run knows, once storedListKnown_ (no value: no item).
    // A write goes out only over exactly that, so nothing another program stored is lost.
    std::optional<QByteArray> base_;
    QByteArray version_;   // the item's version at the last look by refresh
    bool busy_ = false;    // a job for the list is under way
    bool dirty_ = false;   // changed since the last attempt to write began
    bool unsaved_ = false; // the list as shown has changes not yet written
    Refresh refreshWanted_ = Refresh::None;
    QHash<QString, QString> renamedIds_;
};

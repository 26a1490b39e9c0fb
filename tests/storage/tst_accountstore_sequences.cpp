#include "account_store.h"
#include "manual_item_store_jobs.h"
#include "memory_item_store.h"

#include <QSet>
#include <QTest>

#include <random>

// Random sequences of what a user, a provider and other programs do to the account store,
// replayable by seed: changes, links at start, restarts, a provider that locks, closes its
// database, fails calls or hands back a damaged item, another program writing, deleting or
// damaging the item while the app runs (each announced, or seen when the window is next
// activated), and store calls whose results arrive at any later point. After every step: no
// stored account is lost unless the user removed it (saved by the app, there before it
// started, or stored by another program), and no write goes out while a read is unresolved.
using Totp::Account;
using State = MemoryItemStore::State;

namespace {

const QString Service = AccountStore::Service;
constexpr int Sequences = 3000;
constexpr int StepsPerSequence = 40;

// Few secrets, so that enrolments often merge into an existing account.
const QStringList Secrets{"JBSWY3DPEHPK3PXP", "GEZDGNBVGY3TQOJQ", "MZXW6YTBOI", "KRUGKIDROVUWG2ZA",
                          "ONSWG4TFOQ"};

QSet<QString> secretsOf(const QList<Account> &accounts)
{
    QSet<QString> out;
    for (const Account &account : accounts)
        out.insert(account.secret);
    return out;
}

class Run {
public:
    explicit Run(quint32 seed)
        : random_(seed)
    {
    }

    // Empty when every invariant held; else what broke, with the steps that led there.
    QString play()
    {
        // Some stored list before the first start, or none.
        if (chance(0.7)) {
            QList<Account> stored;
            for (const QString &secret : Secrets) {
                if (chance(0.5))
                    stored.append(newAccount(secret));
            }
            state_->items.insert(Service, Totp::encodeAccounts(stored));
            mustKeep_ = secretsOf(stored);
        }
        state_->beforeCall = [this](const QString &call) { return injectedFault(call); };
        start();
        for (int step = 0; step < StepsPerSequence; ++step) {
            act();
            forgetSheetsOnAccountsGone();
            if (const QString broken = check(); !broken.isEmpty())
                return broken + QStringLiteral("\nsteps: ") + trace_.join(QStringLiteral("; "));
        }
        // A healthy provider again: the next change must bring the stored list in line.
        faultRate_ = 0;
        openRefusals_ = 0;
        state_->locked = false;
        state_->hasDefaultCollection = true;
        state_->openScript.clear();
        store_->add(newAccount(pick(Secrets)));
        store_->finishWrites();
        trace_.append(QStringLiteral("healthy add, finish"));
        if (QString broken = check(); !broken.isEmpty())
            return broken + QStringLiteral("\nsteps: ") + trace_.join(QStringLiteral("; "));
        const auto stored = Totp::decodeAccounts(state_->items.value(Service));
        if (!stored || *stored != store_->accounts())
            return QStringLiteral("the stored list differs from the list on screen\nsteps: ") +
                   trace_.join(QStringLiteral("; "));
        return {};
    }

    int steps() const { return int(trace_.size()); }

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    template <typename T> const T &pick(const QList<T> &from)
    {
        return from[std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(random_)];
    }

    Account newAccount(const QString &secret)
    {
        const QString n = QString::number(nextId_++);
        return {QStringLiteral("ID-") + n, QStringLiteral("Issuer"), QStringLiteral("label ") + n,
                secret};
    }

    int injectedFault(const QString &call)
    {
        if (call == QStringLiteral("open"))
            return chance(openRefusals_) ? SecureItemStore::Locked : SecureItemStore::Success;
        if (!chance(faultRate_))
            return SecureItemStore::Success;
        static const QList<int> faults{SecureItemStore::Failed, SecureItemStore::Locked,
                                       SecureItemStore::Unavailable};
        return pick(faults);
    }

    void start()
    {
        lifetimeStart_ = state_->calls.size();
        auto jobs =
            std::make_unique<ManualItemStoreJobs>(std::make_unique<MemoryItemStore>(state_));
        jobs_ = jobs.get();
        store_ = std::make_unique<AccountStore>(std::move(jobs));
        AccountStore *store = store_.get(); // still there while it finishes, in reset()
        QObject::connect(store, &AccountStore::saved, store, [this, store] {
            // Everything in the stored list now counts as saved, but for what the user has
            // removed since that write went out.
            if (const auto stored = Totp::decodeAccounts(state_->items.value(Service)))
                mustKeep_ |= secretsOf(*stored) & secretsOf(store->accounts());
        });
        for (const Account &account : store_->accounts())
            held_.insert(account.id, account.secret);
        // A link given at start goes in before anything else happens.
        if (chance(0.3)) {
            add();
            trace_.last().prepend(QStringLiteral("link at start: "));
        }
    }

    void add()
    {
        const Account account = newAccount(pick(Secrets));
        store_->add(account);
        removedHere_.remove(account.secret);
        // What the user now sees under this secret, with the id a sheet would hold.
        for (const Account &shown : store_->accounts()) {
            if (shown.secret == account.secret)
                held_.insert(shown.id, shown.secret);
        }
        trace_.append(QStringLiteral("add %1").arg(Secrets.indexOf(account.secret)));
    }

    // Acts on an id a sheet or dialog may hold: current, or one a merge has replaced since.
    void renameOrRemove(bool removing)
    {
        if (held_.isEmpty())
            return;
        QStringList ids = held_.keys();
        ids.sort(); // the same pick for a seed in every run, whatever the hash's order
        const QString id = pick(ids);
        const QString secret = held_.value(id);
        const bool shown = secretsOf(store_->accounts()).contains(secret);
        if (removing) {
            const QSet<QString> before = secretsOf(store_->accounts());
            store_->remove(id);
            const QSet<QString> gone = before - secretsOf(store_->accounts());
            mustKeep_ -= gone;
            removedHere_ |= gone;
            // A sheet on a removed account has nothing left to act on.
            for (auto it = held_.begin(); it != held_.end();)
                it = gone.contains(it.value()) ? held_.erase(it) : std::next(it);
            if (shown && !gone.contains(secret))
                idFault_ = QStringLiteral("remove of a held id left its account");
            trace_.append(QStringLiteral("remove %1").arg(id));
            return;
        }
        const QString name = QStringLiteral("name %1").arg(trace_.size());
        store_->rename(id, name);
        if (shown) {
            for (const Account &account : store_->accounts()) {
                if (account.secret == secret && account.label != name)
                    idFault_ = QStringLiteral("rename of a held id missed its account");
            }
        }
        trace_.append(QStringLiteral("rename %1").arg(id));
    }

    void act()
    {
        const int choice = std::uniform_int_distribution(0, 109)(random_);
        if (choice < 18) {
            add();
        } else if (choice < 26) {
            renameOrRemove(false);
        } else if (choice < 32) {
            renameOrRemove(true);
        } else if (choice < 52) {
            if (jobs_->queued() > 0) {
                jobs_->runNext();
                trace_.append(QStringLiteral("run"));
            }
        } else if (choice < 72) {
            if (jobs_->undelivered() > 0) {
                jobs_->deliverNext();
                trace_.append(QStringLiteral("deliver"));
            }
        } else if (choice < 78) {
            state_->locked = !state_->locked;
            trace_.append(state_->locked ? QStringLiteral("lock") : QStringLiteral("unlock"));
        } else if (choice < 82) {
            state_->hasDefaultCollection = !state_->hasDefaultCollection;
            trace_.append(state_->hasDefaultCollection ? QStringLiteral("open database")
                                                       : QStringLiteral("close database"));
        } else if (choice < 86) {
            faultRate_ = faultRate_ > 0 ? 0 : 0.3;
            trace_.append(QStringLiteral("faults %1").arg(faultRate_));
        } else if (choice < 93) {
            restart();
        } else if (choice < 100) {
            jobs_->finish();
            trace_.append(QStringLiteral("finish"));
        } else if (choice < 107) {
            elsewhere(choice);
        } else if (choice < 109) {
            store_->refreshIfModified();
            trace_.append(QStringLiteral("activated"));
        } else {
            store_->refresh();
            trace_.append(QStringLiteral("announced"));
        }
    }

    // A sheet or dialog open on an account that another program's change took off the screen
    // has nothing left to act on, even if that program stores the secret again later.
    void forgetSheetsOnAccountsGone()
    {
        const QSet<QString> shown = secretsOf(store_->accounts());
        for (auto it = held_.begin(); it != held_.end();)
            it = shown.contains(it.value()) ? std::next(it) : held_.erase(it);
    }

    // Another program changes the item while the app runs, with the provider unlocked.
    void elsewhere(int choice)
    {
        if (state_->locked || !state_->hasDefaultCollection)
            return;
        const QByteArray before = state_->items.value(Service);
        if (choice < 104) {
            QList<Account> list;
            for (const QString &secret : Secrets) {
                if (chance(0.5))
                    list.append(newAccount(secret));
            }
            state_->items.insert(Service, Totp::encodeAccounts(list));
            // What it stored is the user's now, but for what the user removed in the app and
            // the other program wrote back from an older copy.
            const QSet<QString> shown = secretsOf(store_->accounts());
            mustKeep_.clear();
            for (const QString &secret : secretsOf(list)) {
                if (shown.contains(secret) || !removedHere_.contains(secret))
                    mustKeep_.insert(secret);
            }
            trace_.append(QStringLiteral("written elsewhere"));
        } else if (choice < 106) {
            state_->items.remove(Service);
            mustKeep_.clear();
            trace_.append(QStringLiteral("deleted elsewhere"));
        } else {
            const QByteArray damaged = "damaged elsewhere " + QByteArray::number(trace_.size());
            state_->items.insert(Service, damaged);
            damaged_.append(damaged);
            mustKeep_.clear();
            trace_.append(QStringLiteral("damaged elsewhere"));
        }
        damaged_.removeAll(before); // replaced by the other program, not by the app
        // The provider announces most changes; the rest are seen on the window's activation.
        if (chance(0.7))
            store_->refresh();
    }

    void restart()
    {
        store_.reset(); // finishes its writes, faults and all
        QString what = QStringLiteral("restart");
        // Rarely the item is damaged while the app is closed: what it held is gone, but the
        // damaged bytes themselves must survive somewhere.
        if (chance(0.15)) {
            const QByteArray damaged = "damaged " + QByteArray::number(trace_.size());
            damaged_.removeAll(state_->items.value(Service)); // damaged over by us, not the app
            state_->items.insert(Service, damaged);
            damaged_.append(damaged);
            mustKeep_.clear();
            what += QStringLiteral(" after damage");
        }
        trace_.append(what);
        held_.clear(); // no sheet outlives the app
        start();
    }

    QString check()
    {
        if (!idFault_.isEmpty())
            return idFault_;
        // Every saved or pre-existing account is still stored, unless the user removed it.
        const QByteArray stored = state_->items.value(Service);
        const auto decoded = Totp::decodeAccounts(stored);
        if (!mustKeep_.isEmpty()) {
            if (!decoded)
                return QStringLiteral("the stored list became unreadable");
            const QSet<QString> lost = mustKeep_ - secretsOf(*decoded);
            if (!lost.isEmpty())
                return QStringLiteral("stored accounts were lost: %1 (stored now: %2)")
                    .arg(QStringList(lost.values()).join(u','), QString::fromUtf8(stored));
        }
        for (const QByteArray &bytes : damaged_) {
            if (!state_->items.values().contains(bytes))
                return QStringLiteral("a damaged item was replaced without a backup");
        }
        // No write of the list while the read at start is unresolved: after a start-up
        // read that failed, a read that succeeds (or surely finds nothing) must come first.
        bool unresolved = false;
        for (qsizetype i = lifetimeStart_; i < state_->calls.size(); ++i) {
            const QString &call = state_->calls[i];
            const int status = state_->statuses.value(i);
            const bool answered =
                status == SecureItemStore::Success || status == SecureItemStore::ItemNotFound;
            if (call == QStringLiteral("copy ") + Service) {
                if (i == lifetimeStart_ || answered)
                    unresolved = !answered;
            } else if (unresolved && (call == QStringLiteral("update ") + Service ||
                                      call == QStringLiteral("add ") + Service)) {
                return QStringLiteral("the list was written while its read was unresolved");
            }
        }
        return {};
    }

    std::mt19937 random_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    ManualItemStoreJobs *jobs_ = nullptr;
    std::unique_ptr<AccountStore> store_;
    QSet<QString> mustKeep_;       // secrets stored before, or reported saved since
    QSet<QString> removedHere_;    // secrets the user removed in the app, not added since
    QHash<QString, QString> held_; // ids a sheet or dialog may hold -> the secret they named
    QList<QByteArray> damaged_;    // damaged items planted while the app was closed
    qsizetype lifetimeStart_ = 0;  // the first call of the running store
    double faultRate_ = 0;
    double openRefusals_ = 0.5; // the user declining to open the database
    int nextId_ = 0;
    QString idFault_;
    QStringList trace_;
};

} // namespace

class TestAccountStoreSequences : public QObject {
    Q_OBJECT

private slots:
    void randomSequencesLoseNothing();
};

void TestAccountStoreSequences::randomSequencesLoseNothing()
{
    qint64 steps = 0;
    for (quint32 seed = 1; seed <= Sequences; ++seed) {
        Run run(seed);
        const QString broken = run.play();
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(broken)));
        steps += run.steps();
    }
    qInfo("%d sequences, %lld steps", Sequences, steps);
}

QTEST_GUILESS_MAIN(TestAccountStoreSequences)
#include "tst_accountstore_sequences.moc"

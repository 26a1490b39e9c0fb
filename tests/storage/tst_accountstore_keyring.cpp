#include "account_store.h"
#include "keyring_control.h"

#include <QSignalSpy>
#include <QTest>

using Totp::Account;

// The account store on the real Secret Service (the CTest fixture "keyring"): what a user's
// list goes through across restarts, a locked keyring and a damaged item.
class TestAccountStoreKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restartKeepsListAndOrder();
    void sameSecretMerges();
    void lockedKeyringLosesNothing();
    void changeAfterUnlockMergesWithStored();
    void undecodableItemIsBackedUp();

private:
    bool storeTwoThenLock();

    bool relock_ = false;
};

namespace {

const QString Service = AccountStore::Service;
const Account A{"ID-A", "ACME", "alice", "JBSWY3DPEHPK3PXP"};
const Account B{"ID-B", "Varnok", "bob", "GEZDGNBVGY3TQOJQ"};
const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};

QStringList labels(const QList<Account> &accounts)
{
    QStringList out;
    for (const Account &account : accounts)
        out.append(account.label);
    return out;
}

QStringList storedLabels()
{
    const auto data = KeyringControl::read(Service);
    const auto accounts = data ? Totp::decodeAccounts(*data) : std::nullopt;
    return accounts ? labels(*accounts) : QStringList{QStringLiteral("<unreadable>")};
}

} // namespace

void TestAccountStoreKeyring::initTestCase()
{
    QVERIFY2(KeyringControl::available(), "the keyring fixture is not running");
}

void TestAccountStoreKeyring::init()
{
    QVERIFY(KeyringControl::clearAll());
}

void TestAccountStoreKeyring::cleanup()
{
    if (relock_)
        QVERIFY(KeyringControl::unlock());
    relock_ = false;
}

void TestAccountStoreKeyring::restartKeepsListAndOrder()
{
    {
        AccountStore store;
        QVERIFY(store.accounts().isEmpty());
        QVERIFY(store.startupFailure().isEmpty()); // a first start says nothing
        for (const Account &account : {C, A, B})
            store.add(account);
        store.remove(A.id);
        store.add(A);
        store.rename(C.id, QStringLiteral("Carol"));
    }
    AccountStore again;
    QCOMPARE(labels(again.accounts()), (QStringList{"Carol", "bob", "alice"}));
    QCOMPARE(again.accounts()[1], B);
    QVERIFY(again.startupFailure().isEmpty());
}

void TestAccountStoreKeyring::sameSecretMerges()
{
    {
        AccountStore store;
        store.add(A);
        store.add(B);
        store.add(Account{"NEW", "Other", "alice again", A.secret});
    }
    AccountStore again;
    QCOMPARE(again.accounts().size(), 2);
    QCOMPARE(again.accounts()[0], (Account{A.id, "Other", "alice again", A.secret}));
}

// alice and bob stored, then the keyring locked (and unlocked again after the test).
bool TestAccountStoreKeyring::storeTwoThenLock()
{
    {
        AccountStore store;
        store.add(A);
        store.add(B);
    }
    relock_ = KeyringControl::lock();
    return relock_;
}

void TestAccountStoreKeyring::lockedKeyringLosesNothing()
{
    QVERIFY(storeTwoThenLock());
    {
        // The unlock prompt cannot be answered here, so the item stays locked.
        AccountStore store;
        QSignalSpy failures(&store, &AccountStore::storageFailed);
        QVERIFY(store.accounts().isEmpty());
        QCOMPARE(store.startupFailure(),
                 QStringLiteral("Saved accounts could not be read. They have not been changed."));
        store.add(C);
        QCOMPARE(labels(store.accounts()), QStringList{"carol"});
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.at(0).at(0).toString(),
                 QStringLiteral("This change could not be saved on this device."));
    }
    QVERIFY(KeyringControl::unlock());
    relock_ = false;
    AccountStore after;
    QCOMPARE(labels(after.accounts()), (QStringList{"alice", "bob"}));
}

void TestAccountStoreKeyring::changeAfterUnlockMergesWithStored()
{
    QVERIFY(storeTwoThenLock());
    AccountStore store;
    QVERIFY(!store.startupFailure().isEmpty());
    QVERIFY(KeyringControl::unlock()); // the user unlocks while the app runs
    relock_ = false;

    store.add(Account{"NEW", "Other", "bob renamed", B.secret});
    store.add(C);
    QCOMPARE(labels(store.accounts()), (QStringList{"alice", "bob renamed", "carol"}));
    QCOMPARE(store.accounts()[1].id, B.id);
    QCOMPARE(storedLabels(), (QStringList{"alice", "bob renamed", "carol"}));
}

void TestAccountStoreKeyring::undecodableItemIsBackedUp()
{
    const QByteArray damaged = R"([{"id":"X","issuer":"I","label":"L"}])"; // no secret
    QVERIFY(KeyringControl::write(Service, damaged));
    AccountStore store;
    QVERIFY(store.accounts().isEmpty());
    QVERIFY(!store.startupFailure().isEmpty());
    QCOMPARE(KeyringControl::read(Service), std::optional<QByteArray>(damaged)); // not yet

    store.add(A);
    QCOMPARE(storedLabels(), QStringList{"alice"});
    QStringList backups = KeyringControl::services();
    backups.removeOne(Service);
    QCOMPARE(backups.size(), 1);
    QVERIFY(backups.front().startsWith(Service + QStringLiteral(".backup-")));
    QCOMPARE(KeyringControl::read(backups.front()), std::optional<QByteArray>(damaged));
}

QTEST_GUILESS_MAIN(TestAccountStoreKeyring)
#include "tst_accountstore_keyring.moc"

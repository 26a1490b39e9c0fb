#include "account_store.h"
#include "keyring_control.h"
#include "secret_service_item_store.h"
#include "secret_service_watch.h"
#include "stored_list_calls.h"

#include <QSignalSpy>
#include <QTest>

using Totp::Account;

// The account store on a real Secret Service (the CTest fixtures "keyring", gnome-keyring, and
// "keepassxc"): what a user's list goes through across restarts, a locked keyring, a closed
// database and a damaged item.
class TestAccountStoreKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restartKeepsListAndOrder();
    void sameSecretMerges();
    void bracesInNamesSurviveRestart();
    void lockedKeyringLosesNothing();
    void changeAfterUnlockMergesWithStored();
    void closedDatabaseIsNeverWrittenOver();
    void undecodableItemIsBackedUp();
    void openingWaitsForNobody();
    void followsChangesElsewhere();
    void deletedElsewhereKeepsTheList();
    void unlockedElsewhereShowsTheList();

private:
    bool storeTwoThenLock();

    bool relock_ = false;
    bool reopen_ = false;
};

namespace {

const QString Service = AccountStore::Service;
const Account A{"ID-A", "ACME", "alice", "JBSWY3DPEHPK3PXP"};
const Account B{"ID-B", "Varnok", "bob", "GEZDGNBVGY3TQOJQ"};
const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};

// The labels in order, as one text: a failed comparison then shows both lists whole.
QString labels(const QList<Account> &accounts)
{
    QStringList out;
    for (const Account &account : accounts)
        out.append(account.label);
    return out.join(QStringLiteral(", "));
}

QString storedLabels()
{
    const auto data = KeyringControl::read(Service);
    const auto accounts = data ? Totp::decodeAccounts(*data) : std::nullopt;
    return accounts ? labels(*accounts) : QStringLiteral("<unreadable>");
}

bool isKeePassXC()
{
    return KeyringControl::provider() == QLatin1String("keepassxc");
}

// The user refuses the next unlock prompt. gnome-keyring has no display here, so its prompt
// fails at once by itself; KeePassXC's dialog is cancelled.
std::optional<KeyringControl::Background> refuseNextPrompt()
{
    if (!isKeePassXC())
        return std::nullopt;
    return KeyringControl::dismissPrompt();
}

// The user unlocks: by answering KeePassXC's next prompt, or, with no prompt to answer, by
// unlocking the keyring now.
std::optional<KeyringControl::Background> unlockAtNextPrompt()
{
    if (isKeePassXC())
        return KeyringControl::answerPrompt();
    if (!KeyringControl::unlock())
        qFatal("the keyring did not unlock");
    return std::nullopt;
}

bool finished(std::optional<KeyringControl::Background> &user)
{
    return !user || user->finish();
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
    if (relock_ || reopen_)
        QVERIFY(KeyringControl::unlock());
    relock_ = false;
    reopen_ = false;
}

void TestAccountStoreKeyring::restartKeepsListAndOrder()
{
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.finishWrites(); // the read at start
        QVERIFY(store.accounts().isEmpty());
        QVERIFY(store.failure().isEmpty()); // a first start says nothing
        for (const Account &account : {C, A, B})
            store.add(account);
        store.remove(A.id);
        store.add(A);
        store.rename(C.id, QStringLiteral("Carol"));
    }
    AccountStore again(std::make_unique<SecretServiceItemStore>());
    again.finishWrites(); // the read at start
    QCOMPARE(labels(again.accounts()), QStringLiteral("Carol, bob, alice"));
    QCOMPARE(again.accounts()[1], B);
    QVERIFY(again.failure().isEmpty());
}

void TestAccountStoreKeyring::sameSecretMerges()
{
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.finishWrites(); // the read at start
        store.add(A);
        store.add(B);
        store.add(Account{"NEW", "Other", "alice again", A.secret});
    }
    AccountStore again(std::make_unique<SecretServiceItemStore>());
    again.finishWrites(); // the read at start
    QCOMPARE(again.accounts().size(), 2);
    QCOMPARE(again.accounts()[0], (Account{A.id, "Other", "alice again", A.secret}));
}

// KeePassXC reads braces in a stored text as its placeholders: it expanded "{TITLE}" on every
// read, and refused a list holding a field reference while reporting it stored, empty, so the
// whole list was gone at the next start. The first add creates the item, the rename updates it.
void TestAccountStoreKeyring::bracesInNamesSurviveRestart()
{
    const Account braced{"ID-R", "{REF:P@I:0}", "{TITLE} {S:Notes} {DT_YEAR}", A.secret};
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.finishWrites(); // the read at start
        store.add(braced);
        store.add(B);
        store.finishWrites();
        QVERIFY(store.failure().isEmpty());
        store.rename(B.id, QStringLiteral("{USERNAME} {REF:U@I:0}"));
        store.finishWrites();
        QVERIFY(store.failure().isEmpty());
    }
    AccountStore again(std::make_unique<SecretServiceItemStore>());
    again.finishWrites(); // the read at start
    QVERIFY(again.failure().isEmpty());
    QCOMPARE(again.accounts().size(), 2);
    QCOMPARE(again.accounts()[0], braced);
    QCOMPARE(again.accounts()[1].label, QStringLiteral("{USERNAME} {REF:U@I:0}"));
}

// alice and bob stored, then the keyring locked (and unlocked again after the test).
bool TestAccountStoreKeyring::storeTwoThenLock()
{
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.finishWrites(); // the read at start
        store.add(A);
        store.add(B);
    }
    relock_ = KeyringControl::lock();
    return relock_;
}

// The user refuses every unlock prompt: the list stays unknown, nothing is written over it,
// and it is all there once unlocked. (KeePassXC answers a search of a locked database with no
// items: taken for "no item", the first add used to replace the whole list.)
void TestAccountStoreKeyring::lockedKeyringLosesNothing()
{
    QVERIFY(storeTwoThenLock());
    {
        auto user = refuseNextPrompt();
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.finishWrites(); // the read at start
        QVERIFY(finished(user));
        QSignalSpy failures(&store, &AccountStore::storageFailed);
        QVERIFY(store.accounts().isEmpty());
        QCOMPARE(store.failure(),
                 QStringLiteral("Saved accounts could not be read. They have not been changed."));

        user = refuseNextPrompt();
        store.add(C);
        QCOMPARE(labels(store.accounts()), QStringLiteral("carol"));
        store.finishWrites();
        QVERIFY(finished(user));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.at(0).at(0).toString(),
                 QStringLiteral("This change could not be saved on this device."));
    }
    QVERIFY(KeyringControl::unlock());
    relock_ = false;
    QCOMPARE(storedLabels(), QStringLiteral("alice, bob"));
    AccountStore after(std::make_unique<SecretServiceItemStore>());
    after.finishWrites(); // the read at start
    QCOMPARE(labels(after.accounts()), QStringLiteral("alice, bob"));
}

// Locked at start, then the user unlocks when the first change asks: the stored list comes
// first and this run's accounts are merged in after it.
void TestAccountStoreKeyring::changeAfterUnlockMergesWithStored()
{
    QVERIFY(storeTwoThenLock());
    auto user = refuseNextPrompt();
    AccountStore store(std::make_unique<SecretServiceItemStore>());
    store.finishWrites(); // the read at start
    QVERIFY(finished(user));
    QVERIFY(!store.failure().isEmpty());

    user = unlockAtNextPrompt();
    relock_ = false;
    store.add(Account{"NEW", "Other", "bob renamed", B.secret});
    store.add(C);
    store.finishWrites();
    QVERIFY(finished(user));
    QCOMPARE(labels(store.accounts()), QStringLiteral("alice, bob renamed, carol"));
    QCOMPARE(store.accounts()[1].id, B.id);
    QCOMPARE(storedLabels(), QStringLiteral("alice, bob renamed, carol"));
    QVERIFY(store.failure().isEmpty());
}

// KeePassXC with no database open has no collections at all. Before its first write the app
// asks it for one (KeePassXC offers to make a new database); refused, nothing is written, and
// once the user opens the database the next change merges with what it holds.
void TestAccountStoreKeyring::closedDatabaseIsNeverWrittenOver()
{
    if (!isKeePassXC())
        QSKIP("only KeePassXC closes its database");
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.finishWrites(); // the read at start
        store.add(A);
        store.add(B);
    }
    QCOMPARE(storedLabels(), QStringLiteral("alice, bob"));
    reopen_ = KeyringControl::closeDatabase();
    QVERIFY(reopen_);
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.finishWrites(); // the read at start
        QVERIFY(store.accounts().isEmpty());
        QVERIFY(!store.failure().isEmpty());

        auto user = refuseNextPrompt();
        store.add(C);
        store.finishWrites();
        QVERIFY(finished(user));
        QCOMPARE(store.failure(), QStringLiteral("This change could not be saved on this device."));

        // The user opens the database; the next change reads it before writing.
        QVERIFY(KeyringControl::unlock());
        reopen_ = false;
        QCOMPARE(storedLabels(), QStringLiteral("alice, bob")); // kept across both restarts
        store.rename(C.id, QStringLiteral("Carol"));
        store.finishWrites();
        QVERIFY(store.failure().isEmpty());
        QCOMPARE(labels(store.accounts()), QStringLiteral("alice, bob, Carol"));
    }
    QCOMPARE(storedLabels(), QStringLiteral("alice, bob, Carol"));
}

void TestAccountStoreKeyring::undecodableItemIsBackedUp()
{
    const QByteArray damaged = R"([{"id":"X","issuer":"I","label":"L"}])"; // no secret
    QVERIFY(KeyringControl::write(Service, damaged));
    AccountStore store(std::make_unique<SecretServiceItemStore>());
    store.finishWrites(); // the read at start
    QVERIFY(store.accounts().isEmpty());
    QVERIFY(!store.failure().isEmpty());
    QCOMPARE(KeyringControl::read(Service), std::optional<QByteArray>(damaged)); // not yet

    store.add(A);
    store.finishWrites();
    QCOMPARE(storedLabels(), QStringLiteral("alice"));
    QStringList backups = KeyringControl::services();
    backups.removeOne(Service);
    QCOMPARE(backups.size(), 1);
    QVERIFY(backups.front().startsWith(Service + QStringLiteral(".backup-")));
    QCOMPARE(KeyringControl::read(backups.front()), std::optional<QByteArray>(damaged));
}

namespace {

const QString ReadFailure =
    QStringLiteral("Saved accounts could not be read. They have not been changed.");

// A store that looks again whenever the Secret Service announces a change, as the app's does.
struct FollowingStore {
    AccountStore store{std::make_unique<SecretServiceItemStore>()};
    SecretServiceWatch watch;
    QSignalSpy saved{&store, &AccountStore::saved};

    FollowingStore()
    {
        store.finishWrites(); // the read at start
        QObject::connect(&watch, &SecretServiceWatch::changed, &store, &AccountStore::refresh);
    }
    // Gives announcements time to arrive, then waits for the looks they started.
    void settle()
    {
        QTest::qWait(500);
        store.finishWrites();
    }
};

} // namespace

// The read at start runs while the window shows: a provider that keeps it waiting (stopped
// here, or KeePassXC's unlock dialog) leaves the store answering, and the list comes in once
// the provider answers.
void TestAccountStoreKeyring::openingWaitsForNobody()
{
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        store.add(A);
        store.add(B);
    }
    QVERIFY(KeyringControl::pauseService());
    {
        AccountStore store(std::make_unique<SecretServiceItemStore>());
        QVERIFY(store.opening());
        QTest::qWait(300); // the event loop turns meanwhile
        QVERIFY(store.opening());
        QVERIFY(KeyringControl::resumeService());
        QTRY_VERIFY_WITH_TIMEOUT(!store.opening(), 30'000);
        QCOMPARE(labels(store.accounts()), QStringLiteral("alice, bob"));
    }
    if (!isKeePassXC())
        return; // gnome-keyring has no display here for its prompt
    relock_ = KeyringControl::lock();
    QVERIFY(relock_);
    auto user = KeyringControl::answerPrompt();
    AccountStore store(std::make_unique<SecretServiceItemStore>());
    QVERIFY(store.opening());
    QVERIFY(user.finish());
    relock_ = false;
    QTRY_VERIFY_WITH_TIMEOUT(!store.opening(), 30'000);
    QCOMPARE(labels(store.accounts()), QStringLiteral("alice, bob"));
    QVERIFY(store.failure().isEmpty());
}

// Another program stores a list while the app runs: in place, as the restore tool does
// (KeePassXC announces it; gnome-keyring does not, and the app looks when its window is
// activated), then as a new item after deleting the old one (announced by both). Following
// writes nothing.
void TestAccountStoreKeyring::followsChangesElsewhere()
{
    QVERIFY(KeyringControl::write(Service, Totp::encodeAccounts({A})));
    FollowingStore app;
    QVERIFY(app.watch.listening());
    QCOMPARE(labels(app.store.accounts()), QStringLiteral("alice"));

    SecretServiceItemStore restoreTool;
    QCOMPARE(StoredListCalls::write(restoreTool, Service, Totp::encodeAccounts({A, B})),
             SecureItemStore::Success);
    if (!isKeePassXC())
        app.store.refreshIfModified(); // the window activated
    QTRY_COMPARE(labels(app.store.accounts()), QStringLiteral("alice, bob"));

    QVERIFY(KeyringControl::clearAll());
    QVERIFY(KeyringControl::write(Service, Totp::encodeAccounts({C})));
    QTRY_COMPARE(labels(app.store.accounts()), QStringLiteral("carol"));
    QCOMPARE(app.store.accounts().front().secret, C.secret);
    app.settle();
    QVERIFY(app.store.failure().isEmpty());
    QCOMPARE(app.saved.size(), 0);
    QCOMPARE(storedLabels(), QStringLiteral("carol"));
}

// The item deleted by another program while the app holds accounts: they stay on screen, the
// user is told, nothing is written until the user changes something, and then all of it is.
void TestAccountStoreKeyring::deletedElsewhereKeepsTheList()
{
    QVERIFY(KeyringControl::write(Service, Totp::encodeAccounts({A, B})));
    FollowingStore app;
    QVERIFY(KeyringControl::clearAll());
    QTRY_COMPARE(app.store.failure(),
                 QStringLiteral("Another program removed these accounts from this device. Your "
                                "next change saves them again."));
    app.settle();
    QCOMPARE(labels(app.store.accounts()), QStringLiteral("alice, bob"));
    QCOMPARE(KeyringControl::read(Service), std::nullopt);
    QCOMPARE(app.saved.size(), 0);

    app.store.add(C);
    app.store.finishWrites();
    QCOMPARE(storedLabels(), QStringLiteral("alice, bob, carol"));
    QVERIFY(app.store.failure().isEmpty());
}

// Locked at start and unlocked later, by the user elsewhere: the list appears without a
// restart. Locked and unlocked again while the app runs, it writes nothing, shorter or not.
void TestAccountStoreKeyring::unlockedElsewhereShowsTheList()
{
    QVERIFY(storeTwoThenLock());
    auto user = refuseNextPrompt();
    FollowingStore app;
    QVERIFY(finished(user));
    QVERIFY(app.store.accounts().isEmpty());
    QCOMPARE(app.store.failure(), ReadFailure);

    QVERIFY(KeyringControl::unlock());
    relock_ = false;
    QTRY_COMPARE_WITH_TIMEOUT(labels(app.store.accounts()), QStringLiteral("alice, bob"), 15'000);
    QVERIFY(app.store.failure().isEmpty());

    relock_ = KeyringControl::lock();
    QVERIFY(relock_);
    app.settle();
    QCOMPARE(labels(app.store.accounts()), QStringLiteral("alice, bob"));
    QVERIFY(KeyringControl::unlock());
    relock_ = false;
    app.settle();
    QCOMPARE(labels(app.store.accounts()), QStringLiteral("alice, bob"));
    QCOMPARE(app.saved.size(), 0);
    QCOMPARE(storedLabels(), QStringLiteral("alice, bob"));
}

QTEST_GUILESS_MAIN(TestAccountStoreKeyring)
#include "tst_accountstore_keyring.moc"

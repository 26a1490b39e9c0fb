#include "account_store.h"
#include "manual_item_store_jobs.h"
#include "memory_item_store.h"
#include "stored_accounts.h"
#include "stored_list_calls.h"
#include "threaded_item_store_jobs.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>

using Totp::Account;
using State = MemoryItemStore::State;

namespace {

const QString Service = AccountStore::Service;
const Account A{"ID-A", "ACME", "alice", "JBSWY3DPEHPK3PXP"};
const Account B{"ID-B", "Varnok", "bob", "GEZDGNBVGY3TQOJQ"};
const QString ReadFailure =
    QStringLiteral("Saved accounts could not be read. They have not been changed.");
const QString SaveFailure = QStringLiteral("This change could not be saved on this device.");
const QString DeletedElsewhere = QStringLiteral(
    "Another program removed these accounts from this device. Your next change saves them again.");
constexpr int Other = SecureItemStore::Locked;
constexpr int Missing = SecureItemStore::ItemNotFound;

QStringList labels(const QList<Account> &accounts)
{
    QStringList out;
    for (const Account &account : accounts)
        out.append(account.label);
    return out;
}

// The labels of the list stored under `service`, or a marker for what is there instead.
QString storedLabels(const State &state, const QString &service = Service)
{
    if (!state.items.contains(service))
        return QStringLiteral("<none>");
    const auto decoded = Totp::decodeAccounts(state.items.value(service));
    return decoded ? labels(*decoded).join(u',') : QStringLiteral("<undecodable>");
}

QStringList backups(const State &state)
{
    QStringList out;
    for (const QString &service : state.items.keys()) {
        if (service != Service)
            out.append(service);
    }
    return out;
}

// A store whose jobs run only when the test says, or all at once with finishWrites(). It
// starts with its read at start answered, unless a test asks for it to be left waiting.
struct Fixture {
    explicit Fixture(const QList<Account> &stored = {})
        : state(itemsHolding(stored))
    {
    }

    std::shared_ptr<State> state;
    ManualItemStoreJobs *jobs = nullptr;
    std::unique_ptr<AccountStore> store;
    QString atStart; // the message in force right after start
    std::unique_ptr<QSignalSpy> failures;

    void start(bool opened = true)
    {
        auto owned =
            std::make_unique<ManualItemStoreJobs>(std::make_unique<MemoryItemStore>(state));
        jobs = owned.get();
        store = std::make_unique<AccountStore>(std::move(owned));
        if (opened)
            jobs->finish();
        atStart = store->failure();
        failures = std::make_unique<QSignalSpy>(store.get(), &AccountStore::storageFailed);
    }
    // Everything the user was told: the start-up message, then each failure signal.
    QStringList messages() const
    {
        QStringList out;
        if (!atStart.isEmpty())
            out.append(atStart);
        for (const QList<QVariant> &signal : *failures)
            out.append(signal.at(0).toString());
        return out;
    }
};

} // namespace

class TestAccountStore : public QObject {
    Q_OBJECT

private slots:
    void loadAndFirstWrite_data();
    void loadAndFirstWrite();
    void backupOfUndecodableItem();
    void addMergesBySecret();
    void renameRules();
    void removeAlwaysWrites();
    void orderSurvivesRestart();
    void modelSignals();
    void changesShowAtOnceAndShareTheNextWrite();
    void idsReplacedByAMergeStillName();
    void changeFromASlotDuringTheMergeWaitsForItsWrite();
    void messageLeavesWhenStorageRecovers();
    void backupNeverReplacesABackup_data();
    void backupNeverReplacesABackup();
    void workerKeepsTheApplicationThreadFree();
    void pendingWritesFinishBeforeTheStoreGoes();
    void changesMadeWhileOpeningWaitForTheRead();
    void refreshFollowsTheStore_data();
    void refreshFollowsTheStore();
    void unsavedChangeStaysToldAfterALook();
    void writeAfterAChangeElsewhereKeepsBoth_data();
    void writeAfterAChangeElsewhereKeepsBoth();
};

void TestAccountStore::loadAndFirstWrite_data()
{
    QTest::addColumn<QString>("stored");        // "", "A" or "bad": the item before start
    QTest::addColumn<QList<int>>("copyScript"); // load, then the read before the first write
    QTest::addColumn<QList<int>>("updateScript");
    QTest::addColumn<QList<int>>("addScript");
    QTest::addColumn<QString>("inMemory");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<int>>("openScript");

    const QString copy = "copy " + Service, update = "update " + Service, add = "add " + Service;
    const QString copyBackup = QStringLiteral("copy <backup>");
    const QString addBackup = QStringLiteral("add <backup>");
    using L = QList<int>;

    // The item read at start.
    QTest::newRow("read; update ok")
        << "A" << L{} << L{} << L{} << "alice,bob"
        << "alice,bob" << QStringList{copy, copy, update} << QStringList{} << L{};
    QTest::newRow("read; item gone, add ok")
        << "A" << L{} << L{Missing} << L{} << "alice,bob"
        << "alice,bob" << QStringList{copy, copy, update, add} << QStringList{} << L{};
    QTest::newRow("read; item gone, add fails")
        << "A" << L{} << L{Missing} << L{Other} << "alice,bob"
        << "alice" << QStringList{copy, copy, update, add} << QStringList{SaveFailure} << L{};
    QTest::newRow("read; update fails")
        << "A" << L{} << L{Other} << L{} << "alice,bob"
        << "alice" << QStringList{copy, copy, update} << QStringList{SaveFailure} << L{};

    // First start: no item.
    QTest::newRow("none; add ok") << "" << L{} << L{} << L{} << "bob"
                                  << "bob" << QStringList{copy, copy, add} << QStringList{} << L{};
    QTest::newRow("none; add fails")
        << "" << L{} << L{} << L{Other} << "bob"
        << "<none>" << QStringList{copy, copy, add} << QStringList{SaveFailure} << L{};
    QTest::newRow("none; the look before the write fails")
        << "" << L{0, Other} << L{} << L{} << "bob"
        << "<none>" << QStringList{copy, copy} << QStringList{SaveFailure} << L{};

    // The item did not decode at start: backed up, then replaced.
    QTest::newRow("undecodable; backed up")
        << "bad" << L{} << L{} << L{} << "bob"
        << "bob" << QStringList{copy, copy, copyBackup, addBackup, copy, update}
        << QStringList{ReadFailure} << L{};
    QTest::newRow("undecodable; backup fails: nothing written")
        << "bad" << L{} << L{} << L{Other} << "bob"
        << "<undecodable>" << QStringList{copy, copy, copyBackup, addBackup}
        << QStringList{ReadFailure, SaveFailure} << L{};

    // The item could not be read at start: read again before the first write.
    QTest::newRow("unreadable, then read: stored first")
        << "A" << L{Other} << L{} << L{} << "alice,bob"
        << "alice,bob" << QStringList{copy, copy, copy, update} << QStringList{ReadFailure} << L{};
    QTest::newRow("unreadable, still unreadable: nothing written")
        << "A" << L{Other, Other} << L{} << L{} << "bob"
        << "alice" << QStringList{copy, copy} << QStringList{ReadFailure, SaveFailure} << L{};
    // The look before the write still finds the item that a read reported gone.
    QTest::newRow("unreadable, then reported gone: nothing lost")
        << "A" << L{Other, Missing} << L{Missing} << L{} << "alice,bob"
        << "alice,bob" << QStringList{copy, copy, copy, copy, update, add}
        << QStringList{ReadFailure} << L{};
    QTest::newRow("unreadable, then undecodable")
        << "bad" << L{Other} << L{} << L{} << "bob"
        << "bob" << QStringList{copy, copy, copyBackup, addBackup, copy, update}
        << QStringList{ReadFailure} << L{};
    QTest::newRow("unreadable, then read; update fails")
        << "A" << L{Other} << L{Other} << L{} << "alice,bob"
        << "alice" << QStringList{copy, copy, copy, update} << QStringList{ReadFailure, SaveFailure}
        << L{};

    // No default collection at start (a password manager with its database closed): before
    // the first write the provider is asked to open one, and what it holds is read first.
    constexpr int NoCollection = SecureItemStore::NoDefaultCollection;
    const QString open = QStringLiteral("open");
    QTest::newRow("no collection, then opened: stored first")
        << "A" << L{NoCollection, NoCollection} << L{} << L{} << "alice,bob"
        << "alice,bob" << QStringList{copy, copy, open, copy, copy, update}
        << QStringList{ReadFailure} << L{};
    QTest::newRow("no collection, opening refused: nothing written")
        << "A" << L{NoCollection, NoCollection} << L{} << L{} << "bob"
        << "alice" << QStringList{copy, copy, open} << QStringList{ReadFailure, SaveFailure}
        << L{Other};
    QTest::newRow("no collection, still none once opened: nothing written")
        << "A" << L{NoCollection, NoCollection, NoCollection} << L{} << L{} << "bob"
        << "alice" << QStringList{copy, copy, open, copy} << QStringList{ReadFailure, SaveFailure}
        << L{};
}

void TestAccountStore::loadAndFirstWrite()
{
    QFETCH(QString, stored);
    QFETCH(QList<int>, copyScript);
    QFETCH(QList<int>, updateScript);
    QFETCH(QList<int>, addScript);
    QFETCH(QString, inMemory);
    QFETCH(QString, storedAfter);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, messages);
    QFETCH(QList<int>, openScript);

    Fixture f(stored == "A" ? QList{A} : QList<Account>{});
    if (stored == "bad")
        f.state->items.insert(Service, "[{\"id\":\"X\"}] not a list of accounts");
    f.state->copyScript = copyScript;
    f.state->updateScript = updateScript;
    f.state->addScript = addScript;
    f.state->openScript = openScript;

    f.start();
    f.store->add(B);
    f.store->finishWrites();

    QCOMPARE(labels(f.store->accounts()).join(u','), inMemory);
    QCOMPARE(storedLabels(*f.state), storedAfter);
    QStringList seen = f.state->calls;
    seen.replaceInStrings(
        QRegularExpression("^(copy|add) " + QRegularExpression::escape(Service) + "\\.backup-.*"),
        "\\1 <backup>");
    QCOMPARE(seen, calls);
    QCOMPARE(f.messages(), messages);
}

void TestAccountStore::backupOfUndecodableItem()
{
    Fixture f;
    const QByteArray garbage = "{\"not\": \"a list\"}";
    f.state->items.insert(Service, garbage);
    f.start();
    QVERIFY(f.store->accounts().isEmpty());
    f.store->add(B);
    f.store->finishWrites();
    f.store->add(A); // a second write backs up nothing
    f.store->finishWrites();

    const QStringList kept = backups(*f.state);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(QRegularExpression("^varnok\\.authenticator\\.accounts\\.backup-\\d{8}T\\d{6}Z$")
                 .match(kept.front())
                 .hasMatch(),
             qPrintable(kept.front()));
    QCOMPARE(f.state->items.value(kept.front()), garbage);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("bob,alice"));
    // At start, before the first write, and the look before each of the two writes.
    QCOMPARE(f.state->calls.count("copy " + Service), 4);
}

void TestAccountStore::addMergesBySecret()
{
    Fixture f({A, B});
    f.start();

    f.store->add(Account{"NEW-ID", "Other Co", "alice@work", A.secret});
    QCOMPARE(f.store->accounts().size(), 2);
    QCOMPARE(f.store->accounts()[0], (Account{A.id, "Other Co", "alice@work", A.secret}));

    // Only an exact secret matches: the same key with padding is another account.
    f.store->add(Account{"ID-C", "ACME", "padded", A.secret + "===="});
    QCOMPARE(labels(f.store->accounts()), (QStringList{"alice@work", "bob", "padded"}));
    f.store->finishWrites();
    QCOMPARE(Totp::decodeAccounts(f.state->items.value(Service)), f.store->accounts());
}

void TestAccountStore::renameRules()
{
    Fixture f({A, B});
    f.start();
    const int writesBefore = int(f.state->calls.count("update " + Service));

    f.store->rename(B.id, QStringLiteral(" \t\n"));
    f.store->rename(QStringLiteral("unknown"), QStringLiteral("x"));
    QCOMPARE(f.jobs->queued(), 0);
    f.store->finishWrites();
    QCOMPARE(f.state->calls.count("update " + Service), writesBefore);

    f.store->rename(B.id, QStringLiteral("  Bob at home \n"));
    f.store->finishWrites();
    QCOMPARE(f.store->accounts()[1], (Account{B.id, B.issuer, "Bob at home", B.secret}));
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,Bob at home"));
}

void TestAccountStore::removeAlwaysWrites()
{
    Fixture f({A, B});
    f.start();

    f.store->remove(QStringLiteral("unknown"));
    f.store->finishWrites();
    QCOMPARE(f.state->calls.count("update " + Service), 1);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,bob"));

    f.store->remove(A.id);
    QCOMPARE(labels(f.store->accounts()), QStringList{"bob"});
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), QStringLiteral("bob"));
}

void TestAccountStore::orderSurvivesRestart()
{
    Fixture f;
    f.start();
    const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};
    for (const Account &account : {B, C, A})
        f.store->add(account);
    f.store->remove(C.id);
    f.store->add(C);
    f.store.reset(); // going away, it finishes its writes

    Fixture again;
    again.state = f.state;
    again.start();
    QCOMPARE(again.store->accounts(), (QList<Account>{B, A, C}));
    QVERIFY(again.messages().isEmpty());
}

void TestAccountStore::modelSignals()
{
    Fixture f({A});
    f.start();
    AccountStore &store = *f.store;
    QCOMPARE(store.roleNames().value(AccountStore::SecretRole), QByteArray("secret"));
    QCOMPARE(store.data(store.index(0), AccountStore::LabelRole).toString(), A.label);

    QSignalSpy inserted(&store, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&store, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&store, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&store, &QAbstractItemModel::modelReset);
    QSignalSpy counted(&store, &AccountStore::countChanged);

    store.add(B);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    store.add(Account{"other", "New issuer", "new label", B.secret}); // merge: rows stay
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    store.remove(A.id);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(counted.size(), 2);
    QCOMPARE(reset.size(), 0);
}

// A change shows at once; while a write waits (on an unlock prompt, say) further changes
// wait too, and all of them go out together in the next write, never inside the first.
void TestAccountStore::changesShowAtOnceAndShareTheNextWrite()
{
    Fixture f;
    f.start();
    const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};
    f.store->add(A);
    QCOMPARE(f.jobs->queued(), 1);
    f.jobs->runNext(); // written, not yet reported

    f.store->add(B);
    f.store->add(C);
    f.store->rename(B.id, QStringLiteral("Bob"));
    f.store->remove(C.id);
    QCOMPARE(labels(f.store->accounts()), (QStringList{"alice", "Bob"}));
    QCOMPARE(f.jobs->queued(), 0);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice"));

    QSignalSpy saved(f.store.get(), &AccountStore::saved);
    f.jobs->deliverNext();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(f.jobs->queued(), 1);
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,Bob"));
    QCOMPARE(f.state->calls.count("add " + Service) + f.state->calls.count("update " + Service), 2);
    QCOMPARE(saved.size(), 2);
}

// An account enrolled again while the stored list was unreadable takes the stored id when the
// list reads again; a sheet or dialog opened before that still acts on it.
void TestAccountStore::idsReplacedByAMergeStillName()
{
    Fixture f({A, B});
    f.state->copyScript = {Other};
    f.start();
    const Account again{"THIS-RUN", "ACME", "alice again", A.secret};
    f.store->add(again); // the sheet for it is opened meanwhile, with id THIS-RUN
    f.store->finishWrites();
    QCOMPARE(f.store->accounts()[0].id, A.id);

    f.store->rename(again.id, QStringLiteral("Alice"));
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), QStringLiteral("Alice,bob"));
    f.store->remove(again.id);
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), QStringLiteral("bob"));
}

// The merge shows its rows and announces the recovery before its write goes out; a change
// made from a slot of either waits for that write instead of starting a second read.
void TestAccountStore::changeFromASlotDuringTheMergeWaitsForItsWrite()
{
    Fixture f({A});
    f.state->copyScript = {Other};
    f.start();
    const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};
    bool added = false;
    connect(f.store.get(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (!std::exchange(added, true))
            f.store->add(C);
    });
    f.store->add(B);
    f.jobs->runNext();
    f.jobs->deliverNext(); // the read: merged, and C added from the slot
    QVERIFY(added);
    QCOMPARE(f.jobs->queued(), 1);
    f.store->finishWrites();
    // At start, again before writing, and the look before each write (the one the merge makes
    // and the one for C).
    QCOMPARE(f.state->calls.count("copy " + Service), 4);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,bob,carol"));
}

// A storage message stays in force while storage fails, and goes once a write succeeds or
// the stored list reads again.
void TestAccountStore::messageLeavesWhenStorageRecovers()
{
    Fixture f({A});
    f.state->locked = true;
    f.start();
    QCOMPARE(f.store->failure(), ReadFailure);
    QSignalSpy recovered(f.store.get(), &AccountStore::storageRecovered);

    f.store->add(B); // still locked: nothing read, nothing written
    f.store->finishWrites();
    QCOMPARE(f.store->failure(), SaveFailure);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice"));

    f.state->locked = false; // the user unlocks
    f.store->rename(B.id, QStringLiteral("Bob"));
    f.store->finishWrites();
    QCOMPARE(f.store->failure(), QString());
    QCOMPARE(recovered.size(), 1);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,Bob"));

    f.state->updateScript = {Other};
    f.store->remove(A.id);
    f.store->finishWrites();
    QCOMPARE(f.store->failure(), SaveFailure);
    f.store->rename(B.id, QStringLiteral("bob"));
    f.store->finishWrites();
    QCOMPARE(f.store->failure(), QString());
    QCOMPARE(recovered.size(), 2);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("bob"));
}

void TestAccountStore::backupNeverReplacesABackup_data()
{
    QTest::addColumn<QStringList>("taken"); // suffixes already used: "" is the bare name
    QTest::addColumn<QList<int>>("copyScript");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("written"); // the suffix written, or "-" for none
    QTest::newRow("free") << QStringList{} << QList<int>{} << 0 << "";
    QTest::newRow("same second") << QStringList{""} << QList<int>{} << 0 << "-2";
    QTest::newRow("two before") << QStringList{"", "-2"} << QList<int>{} << 0 << "-3";
    QTest::newRow("cannot tell: nothing written")
        << QStringList{} << QList<int>{Other} << int(Other) << "-";
    QTest::newRow("second name cannot be told")
        << QStringList{""} << QList<int>{0, Other} << int(Other) << "-";
}

void TestAccountStore::backupNeverReplacesABackup()
{
    QFETCH(QStringList, taken);
    QFETCH(QList<int>, copyScript);
    QFETCH(int, status);
    QFETCH(QString, written);

    const QDateTime when(QDate(2026, 12, 16), QTime(4, 5, 6), Qt::UTC);
    const QString stem = Service + QStringLiteral(".backup-20261216T040506Z");
    auto state = std::make_shared<State>();
    for (const QString &suffix : taken)
        state->items.insert(stem + suffix, "older backup " + suffix.toUtf8());
    state->copyScript = copyScript;
    MemoryItemStore items(state);

    QCOMPARE(StoredListCalls::backUp(items, Service, "damaged", when), status);
    for (const QString &suffix : taken)
        QCOMPARE(state->items.value(stem + suffix), "older backup " + suffix.toUtf8());
    QCOMPARE(state->items.size(), taken.size() + (written == "-" ? 0 : 1));
    if (written != "-")
        QCOMPARE(state->items.value(stem + written), QByteArray("damaged"));
}

// On its worker thread a waiting store call leaves the application's thread free: timers run
// and the list changes at once, and nothing is written twice at the same time.
void TestAccountStore::workerKeepsTheApplicationThreadFree()
{
    auto state = std::make_shared<State>();
    QSemaphore prompt;
    std::atomic_int writing = 0;
    std::atomic_int deepest = 0;
    state->beforeCall = [&](const QString &call) {
        if (!call.startsWith(QStringLiteral("update")) && !call.startsWith(QStringLiteral("add")))
            return 0;
        deepest = std::max(deepest.load(), ++writing);
        prompt.acquire(); // the user has not answered yet
        --writing;
        return 0;
    };
    AccountStore store(std::make_unique<MemoryItemStore>(state));
    QSignalSpy saved(&store, &AccountStore::saved);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(5);

    store.add(A);
    QTRY_VERIFY(writing == 1);
    store.add(B);
    QCOMPARE(store.count(), 2);
    QTRY_VERIFY(ticks >= 5); // the event loop turns while the write waits

    prompt.release(2);
    QTRY_COMPARE(saved.size(), 2);
    QCOMPARE(deepest.load(), 1);
    QCOMPARE(storedLabels(*state), QStringLiteral("alice,bob"));
}

// A store that goes while a change waits for its write (the app quitting) writes it first.
void TestAccountStore::pendingWritesFinishBeforeTheStoreGoes()
{
    auto state = itemsHolding({A});
    state->copyScript = {Other}; // unread at start: the write needs a read first
    {
        AccountStore store(std::make_unique<MemoryItemStore>(state));
        store.add(B);
    }
    QCOMPARE(storedLabels(*state), QStringLiteral("alice,bob"));
}

// The read at start may wait on an unlock prompt: the store answers at once, an account added
// meanwhile shows, and nothing is written before the read has answered.
void TestAccountStore::changesMadeWhileOpeningWaitForTheRead()
{
    Fixture f({A});
    f.start(false);
    QVERIFY(f.store->opening());
    QSignalSpy opened(f.store.get(), &AccountStore::openingChanged);
    f.store->add(B);
    QCOMPARE(labels(f.store->accounts()), QStringList{"bob"});
    QCOMPARE(f.jobs->queued(), 1); // only the read
    f.jobs->runNext();
    f.jobs->deliverNext();
    QCOMPARE(opened.size(), 1);
    QVERIFY(!f.store->opening());
    QCOMPARE(labels(f.store->accounts()), (QStringList{"alice", "bob"}));
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,bob"));
}

using Outside = std::function<void(State &)>;

// What another program does to the item while the app runs, what the app shows after it
// looked again (having written nothing), and what is stored after the user's next change.
void TestAccountStore::refreshFollowsTheStore_data()
{
    QTest::addColumn<Outside>("outside");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedAfterChange");
    QTest::addColumn<int>("backupsAfterChange");

    const Account renamed{"ID-A", "ACME", "Alice at work", A.secret};
    QTest::newRow("an account added") << Outside([](State &s) {
        s.items.insert(Service, Totp::encodeAccounts({A, B}));
    }) << "alice,bob" << QString() << "alice,bob,carol"
                                      << 0;
    QTest::newRow("an account renamed")
        << Outside([=](State &s) { s.items.insert(Service, Totp::encodeAccounts({renamed})); })
        << "Alice at work" << QString() << "Alice at work,carol" << 0;
    QTest::newRow("the list emptied")
        << Outside([](State &s) { s.items.insert(Service, Totp::encodeAccounts({})); }) << ""
        << QString() << "carol" << 0;
    // The item deleted: what the user sees is what they have, and goes back in.
    QTest::newRow("the item deleted") << Outside([](State &s) { s.items.remove(Service); })
                                      << "alice" << DeletedElsewhere << "alice,carol" << 0;
    QTest::newRow("damaged") << Outside([](State &s) { s.items.insert(Service, "not a list"); })
                             << "alice" << ReadFailure << "alice,carol" << 1;
    // Not readable now: nothing changes and nothing is said.
    QTest::newRow("locked") << Outside([](State &s) { s.locked = true; }) << "alice" << QString()
                            << "alice,carol" << 0;
    QTest::newRow("database closed") << Outside([](State &s) { s.hasDefaultCollection = false; })
                                     << "alice" << QString() << "alice,carol" << 0;
    QTest::newRow("nothing") << Outside([](State &) {}) << "alice" << QString() << "alice,carol"
                             << 0;
}

void TestAccountStore::refreshFollowsTheStore()
{
    QFETCH(Outside, outside);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(QString, storedAfterChange);
    QFETCH(int, backupsAfterChange);

    Fixture f({A});
    f.start();
    outside(*f.state);
    const QByteArray storedBefore = f.state->items.value(Service);
    const qsizetype callsBefore = f.state->calls.size();
    f.store->refresh();
    f.store->finishWrites();
    QCOMPARE(labels(f.store->accounts()).join(u','), shown);
    QCOMPARE(f.store->failure(), message);
    QCOMPARE(f.state->calls.mid(callsBefore), QStringList{"peek " + Service});
    QCOMPARE(f.state->items.value(Service), storedBefore);

    // The provider is healthy again when the user next changes something.
    f.state->locked = false;
    f.state->hasDefaultCollection = true;
    const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};
    f.store->add(C);
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), storedAfterChange);
    QCOMPARE(labels(f.store->accounts()).join(u','), storedAfterChange);
    QCOMPARE(backups(*f.state).size(), backupsAfterChange);
    QCOMPARE(f.store->failure(), QString());
}

// A change that could not be saved is still unsaved after a look takes in another program's
// list: it shows merged with that list, the message stays, and the next change saves both.
void TestAccountStore::unsavedChangeStaysToldAfterALook()
{
    Fixture f({A});
    f.start();
    f.state->addScript = {Other};
    f.state->updateScript = {Other};
    f.store->add(B);
    f.store->finishWrites();
    QCOMPARE(f.store->failure(), SaveFailure);

    const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};
    f.state->items.insert(Service, Totp::encodeAccounts({A, C}));
    f.store->refresh();
    f.store->finishWrites();
    QCOMPARE(labels(f.store->accounts()), (QStringList{"alice", "carol", "bob"}));
    QCOMPARE(f.store->failure(), SaveFailure);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,carol"));

    f.store->rename(B.id, QStringLiteral("Bob"));
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,carol,Bob"));
    QCOMPARE(f.store->failure(), QString());
}

// Another program writes between this run's read and its write: the write does not go over
// it; this run's change is made again on what is stored.
void TestAccountStore::writeAfterAChangeElsewhereKeepsBoth_data()
{
    QTest::addColumn<QList<Account>>("before");
    QTest::addColumn<std::function<void(AccountStore &)>>("change");
    QTest::addColumn<QList<Account>>("elsewhere");
    QTest::addColumn<QString>("stored");

    const Account C{"ID-C", "Varnok", "carol", "MZXW6YTBOI======"};
    const Account D{"ID-D", "Varnok", "dave", "KRUGKIDROVUWG2ZA"};
    using Change = std::function<void(AccountStore &)>;
    QTest::newRow("added here and there") << QList{A} << Change([=](AccountStore &s) { s.add(B); })
                                          << QList{A, C} << "alice,carol,bob";
    QTest::newRow("removed here, added there")
        << QList{A, B} << Change([](AccountStore &s) { s.remove(A.id); }) << QList{A, B, C}
        << "bob,carol";
    QTest::newRow("renamed here, removed there: the edit stays")
        << QList{A, B} << Change([](AccountStore &s) { s.rename(A.id, "Alice"); }) << QList{B}
        << "bob,Alice";
    QTest::newRow("added here, removed there: the other stays removed")
        << QList{A, B} << Change([=](AccountStore &s) { s.add(D); }) << QList{B} << "bob,dave";
    QTest::newRow("the same account added on both sides")
        << QList{A} << Change([=](AccountStore &s) { s.add(C); }) << QList{A, C} << "alice,carol";
}

void TestAccountStore::writeAfterAChangeElsewhereKeepsBoth()
{
    QFETCH(QList<Account>, before);
    QFETCH(std::function<void(AccountStore &)>, change);
    QFETCH(QList<Account>, elsewhere);
    QFETCH(QString, stored);

    Fixture f(before);
    f.start();
    change(*f.store);
    f.state->items.insert(Service, Totp::encodeAccounts(elsewhere));
    f.store->finishWrites();
    QCOMPARE(storedLabels(*f.state), stored);
    QCOMPARE(labels(f.store->accounts()).join(u','), stored);
}

QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_accountstore.moc"

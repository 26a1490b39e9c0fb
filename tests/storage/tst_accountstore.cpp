#include "account_store.h"
#include "memory_item_store.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using Totp::Account;
using State = MemoryItemStore::State;

namespace {

const QString Service = AccountStore::Service;
const Account A{"ID-A", "ACME", "alice", "JBSWY3DPEHPK3PXP"};
const Account B{"ID-B", "Varnok", "bob", "GEZDGNBVGY3TQOJQ"};
const QString ReadFailure =
    QStringLiteral("Saved accounts could not be read. They have not been changed.");
const QString SaveFailure = QStringLiteral("This change could not be saved on this device.");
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

struct Fixture {
    std::shared_ptr<State> state = std::make_shared<State>();
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<QSignalSpy> failures;

    void start()
    {
        store = std::make_unique<AccountStore>(std::make_unique<MemoryItemStore>(state));
        failures = std::make_unique<QSignalSpy>(store.get(), &AccountStore::storageFailed);
    }
    // Everything the user was told: the start-up message, then each failure signal.
    QStringList messages() const
    {
        QStringList out;
        if (!store->startupFailure().isEmpty())
            out.append(store->startupFailure());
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
    void operationsArrivingDuringAWriteWaitTheirTurn();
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

    const QString copy = "copy " + Service, update = "update " + Service, add = "add " + Service;
    const QString addBackup = QStringLiteral("add <backup>");
    using L = QList<int>;

    // The item read at start.
    QTest::newRow("read; update ok") << "A" << L{} << L{} << L{} << "alice,bob"
                                     << "alice,bob" << QStringList{copy, update} << QStringList{};
    QTest::newRow("read; item gone, add ok")
        << "A" << L{} << L{Missing} << L{} << "alice,bob"
        << "alice,bob" << QStringList{copy, update, add} << QStringList{};
    QTest::newRow("read; item gone, add fails")
        << "A" << L{} << L{Missing} << L{Other} << "alice,bob"
        << "alice" << QStringList{copy, update, add} << QStringList{SaveFailure};
    QTest::newRow("read; update fails")
        << "A" << L{} << L{Other} << L{} << "alice,bob"
        << "alice" << QStringList{copy, update} << QStringList{SaveFailure};

    // First start: no item.
    QTest::newRow("none; add ok") << "" << L{} << L{} << L{} << "bob"
                                  << "bob" << QStringList{copy, update, add} << QStringList{};
    QTest::newRow("none; add fails")
        << "" << L{} << L{} << L{Other} << "bob"
        << "<none>" << QStringList{copy, update, add} << QStringList{SaveFailure};
    QTest::newRow("none; update fails")
        << "" << L{} << L{Other} << L{} << "bob"
        << "<none>" << QStringList{copy, update} << QStringList{SaveFailure};

    // The item did not decode at start: backed up, then replaced.
    QTest::newRow("undecodable; backed up")
        << "bad" << L{} << L{} << L{} << "bob"
        << "bob" << QStringList{copy, copy, addBackup, update} << QStringList{ReadFailure};
    QTest::newRow("undecodable; backup fails: nothing written")
        << "bad" << L{} << L{} << L{Other} << "bob"
        << "<undecodable>" << QStringList{copy, copy, addBackup}
        << QStringList{ReadFailure, SaveFailure};

    // The item could not be read at start: read again before the first write.
    QTest::newRow("unreadable, then read: stored first")
        << "A" << L{Other} << L{} << L{} << "alice,bob"
        << "alice,bob" << QStringList{copy, copy, update} << QStringList{ReadFailure};
    QTest::newRow("unreadable, still unreadable: nothing written")
        << "A" << L{Other, Other} << L{} << L{} << "bob"
        << "alice" << QStringList{copy, copy} << QStringList{ReadFailure, SaveFailure};
    QTest::newRow("unreadable, then gone")
        << "A" << L{Other, Missing} << L{Missing} << L{} << "bob"
        << "bob" << QStringList{copy, copy, update, add} << QStringList{ReadFailure};
    QTest::newRow("unreadable, then undecodable")
        << "bad" << L{Other} << L{} << L{} << "bob"
        << "bob" << QStringList{copy, copy, addBackup, update} << QStringList{ReadFailure};
    QTest::newRow("unreadable, then read; update fails")
        << "A" << L{Other} << L{Other} << L{} << "alice,bob"
        << "alice" << QStringList{copy, copy, update} << QStringList{ReadFailure, SaveFailure};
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

    Fixture f;
    if (stored == "A")
        f.state->items.insert(Service, Totp::encodeAccounts({A}));
    else if (stored == "bad")
        f.state->items.insert(Service, "[{\"id\":\"X\"}] not a list of accounts");
    f.state->copyScript = copyScript;
    f.state->updateScript = updateScript;
    f.state->addScript = addScript;

    f.start();
    f.store->add(B);

    QCOMPARE(labels(f.store->accounts()).join(u','), inMemory);
    QCOMPARE(storedLabels(*f.state), storedAfter);
    QStringList seen = f.state->calls;
    seen.replaceInStrings(
        QRegularExpression("^add " + QRegularExpression::escape(Service) + "\\.backup-.*"),
        "add <backup>");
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
    f.store->add(A); // a second write does not read or back up again

    const QStringList kept = backups(*f.state);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(QRegularExpression("^varnok\\.authenticator\\.accounts\\.backup-\\d{8}T\\d{6}Z$")
                 .match(kept.front())
                 .hasMatch(),
             qPrintable(kept.front()));
    QCOMPARE(f.state->items.value(kept.front()), garbage);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("bob,alice"));
    QCOMPARE(f.state->calls.count("copy " + Service), 2);
}

void TestAccountStore::addMergesBySecret()
{
    Fixture f;
    f.state->items.insert(Service, Totp::encodeAccounts({A, B}));
    f.start();

    f.store->add(Account{"NEW-ID", "Other Co", "alice@work", A.secret});
    QCOMPARE(f.store->accounts().size(), 2);
    QCOMPARE(f.store->accounts()[0], (Account{A.id, "Other Co", "alice@work", A.secret}));

    // Only an exact secret matches: the same key with padding is another account.
    f.store->add(Account{"ID-C", "ACME", "padded", A.secret + "===="});
    QCOMPARE(labels(f.store->accounts()), (QStringList{"alice@work", "bob", "padded"}));
    QCOMPARE(Totp::decodeAccounts(f.state->items.value(Service)), f.store->accounts());
}

void TestAccountStore::renameRules()
{
    Fixture f;
    f.state->items.insert(Service, Totp::encodeAccounts({A, B}));
    f.start();
    const int writesBefore = int(f.state->calls.count("update " + Service));

    f.store->rename(B.id, QStringLiteral(" \t\n"));
    f.store->rename(QStringLiteral("unknown"), QStringLiteral("x"));
    QCOMPARE(f.state->calls.count("update " + Service), writesBefore);

    f.store->rename(B.id, QStringLiteral("  Bob at home \n"));
    QCOMPARE(f.store->accounts()[1], (Account{B.id, B.issuer, "Bob at home", B.secret}));
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,Bob at home"));
}

void TestAccountStore::removeAlwaysWrites()
{
    Fixture f;
    f.state->items.insert(Service, Totp::encodeAccounts({A, B}));
    f.start();

    f.store->remove(QStringLiteral("unknown"));
    QCOMPARE(f.state->calls.count("update " + Service), 1);
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,bob"));

    f.store->remove(A.id);
    QCOMPARE(labels(f.store->accounts()), QStringList{"bob"});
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

    Fixture again;
    again.state = f.state;
    again.start();
    QCOMPARE(again.store->accounts(), (QList<Account>{B, A, C}));
    QVERIFY(again.messages().isEmpty());
}

void TestAccountStore::modelSignals()
{
    Fixture f;
    f.state->items.insert(Service, Totp::encodeAccounts({A}));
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

void TestAccountStore::operationsArrivingDuringAWriteWaitTheirTurn()
{
    // A write that waits (for a system prompt, say) lets events run; an add arriving then
    // must not start a second write inside the first one.
    Fixture f;
    f.start();
    int depth = 0;
    int deepest = 0;
    bool arrived = false;
    f.state->duringUpdate = [&] {
        deepest = std::max(deepest, ++depth);
        if (!arrived) {
            arrived = true;
            f.store->add(B);
            QCOMPARE(f.store->accounts().size(), 1); // not applied yet
        }
        --depth;
    };
    f.store->add(A);
    QCOMPARE(deepest, 1);
    QCOMPARE(labels(f.store->accounts()), (QStringList{"alice", "bob"}));
    QCOMPARE(storedLabels(*f.state), QStringLiteral("alice,bob"));
}

QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_accountstore.moc"

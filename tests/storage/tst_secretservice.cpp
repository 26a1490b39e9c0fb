#include "keyring_control.h"
#include "secret_service_item_store.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {
const QString Service = QStringLiteral("varnok.authenticator.accounts");
}

// The libsecret store against a real gnome-keyring on a private session bus (the CTest fixture
// "keyring"). KeyringControl reads and plants items without going through the store.
class TestSecretService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void missingItemIsNotFound();
    void addedBytesReadBackExactly_data();
    void addedBytesReadBackExactly();
    void plantedItemIsRead();
    void updateReplacesTheData();
    void servicesAreSeparate();
    void lockedItemIsLockedNotMissing();
    void lockedCollectionWithoutItemIsMissing();
    void missingServiceIsUnavailable();
    void eventsRunWhileACallWaits();

private:
    SecretServiceItemStore store_;
    bool restoreService_ = false; // a test changed the daemon: restart it unlocked afterwards
};

void TestSecretService::initTestCase()
{
    QVERIFY2(KeyringControl::available(),
             "needs the private keyring: run through ctest (fixture \"keyring\")");
}

void TestSecretService::init()
{
    QVERIFY(KeyringControl::clearAll());
}

void TestSecretService::cleanup()
{
    if (restoreService_) {
        KeyringControl::resumeService();
        QVERIFY(KeyringControl::unlock());
        restoreService_ = false;
    }
}

void TestSecretService::missingItemIsNotFound()
{
    const auto copy = store_.copyMatching(Service);
    QCOMPARE(copy.status, SecureItemStore::ItemNotFound);
    QVERIFY(copy.data.isEmpty());
    QCOMPARE(store_.update(Service, "[]"), SecureItemStore::ItemNotFound);
    QVERIFY(KeyringControl::services().isEmpty());
}

void TestSecretService::addedBytesReadBackExactly_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("json") << QByteArray(
        R"([{"id":"1","issuer":"ACME","label":"a@b","secret":"JBSW"}])");
    QTest::newRow("utf-8 beyond ascii") << QStringLiteral("[{\"label\":\"Zoë 東京 🔐\"}]").toUtf8();
    QTest::newRow("nul and 0xff") << QByteArray("a\0b\xff\xfe\x01", 6);
    QByteArray large(64 * 1024 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    QTest::newRow("64 KiB") << large;
}

void TestSecretService::addedBytesReadBackExactly()
{
    QFETCH(QByteArray, data);
    QCOMPARE(store_.add(Service, data), SecureItemStore::Success);

    const auto copy = store_.copyMatching(Service);
    QCOMPARE(copy.status, SecureItemStore::Success);
    QCOMPARE(copy.data, data);
    // Found under the schema name and attribute that standard tools search by.
    QCOMPARE(KeyringControl::read(Service), data);
    QCOMPARE(KeyringControl::services(), QStringList{Service});
}

void TestSecretService::plantedItemIsRead()
{
    QVERIFY(KeyringControl::write(Service, "[1]"));
    const auto copy = store_.copyMatching(Service);
    QCOMPARE(copy.status, SecureItemStore::Success);
    QCOMPARE(copy.data, QByteArray("[1]"));
}

void TestSecretService::updateReplacesTheData()
{
    QCOMPARE(store_.add(Service, "old"), SecureItemStore::Success);
    QCOMPARE(store_.update(Service, "new, and longer"), SecureItemStore::Success);
    QCOMPARE(store_.copyMatching(Service).data, QByteArray("new, and longer"));
    QCOMPARE(KeyringControl::read(Service), QByteArray("new, and longer"));
    QCOMPARE(KeyringControl::services(), QStringList{Service});
}

void TestSecretService::servicesAreSeparate()
{
    const QString other = Service + QStringLiteral(".other");
    QCOMPARE(store_.add(Service, "one"), SecureItemStore::Success);
    QCOMPARE(store_.update(other, "two"), SecureItemStore::ItemNotFound);
    QCOMPARE(store_.add(other, "two"), SecureItemStore::Success);
    QCOMPARE(store_.update(Service, "three"), SecureItemStore::Success);

    QCOMPARE(store_.copyMatching(Service).data, QByteArray("three"));
    QCOMPARE(store_.copyMatching(other).data, QByteArray("two"));
    QCOMPARE(KeyringControl::services(), (QStringList{Service, other}));
}

void TestSecretService::lockedItemIsLockedNotMissing()
{
    QVERIFY(KeyringControl::write(Service, "kept"));
    restoreService_ = true;
    QVERIFY(KeyringControl::lock());

    // No display: the unlock prompt fails at once and the item stays locked.
    const auto copy = store_.copyMatching(Service);
    QCOMPARE(copy.status, SecureItemStore::Locked);
    QVERIFY(copy.data.isEmpty());
    QCOMPARE(store_.update(Service, "lost"), SecureItemStore::Locked);
    QCOMPARE(store_.add(Service, "lost"), SecureItemStore::Locked);

    QVERIFY(KeyringControl::unlock());
    QCOMPARE(KeyringControl::read(Service), QByteArray("kept"));
    QCOMPARE(KeyringControl::services(), QStringList{Service});
    QCOMPARE(store_.copyMatching(Service).data, QByteArray("kept"));
}

void TestSecretService::lockedCollectionWithoutItemIsMissing()
{
    restoreService_ = true;
    QVERIFY(KeyringControl::lock());
    // Attributes stay searchable while locked, so "no item" is still a sure answer.
    QCOMPARE(store_.copyMatching(Service).status, SecureItemStore::ItemNotFound);
    QCOMPARE(store_.update(Service, "x"), SecureItemStore::ItemNotFound);
}

void TestSecretService::missingServiceIsUnavailable()
{
    QVERIFY(KeyringControl::write(Service, "kept"));
    restoreService_ = true;
    QVERIFY(KeyringControl::stopService());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(store_.copyMatching(Service).status, SecureItemStore::Unavailable);
    QCOMPARE(store_.update(Service, "lost"), SecureItemStore::Unavailable);
    QCOMPARE(store_.add(Service, "lost"), SecureItemStore::Unavailable);
    // Told at once, not after the D-Bus call timeout.
    QCOMPARE_LT(clock.elapsed(), 2000);

    QVERIFY(KeyringControl::unlock());
    QCOMPARE(KeyringControl::read(Service), QByteArray("kept"));
}

void TestSecretService::eventsRunWhileACallWaits()
{
    QVERIFY(KeyringControl::write(Service, "kept"));
    restoreService_ = true;
    QVERIFY(KeyringControl::pauseService());

    // The daemon answers only once a timer on this thread resumes it: the call can finish
    // promptly only if this thread keeps handling events while it waits.
    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);
    QTimer::singleShot(300, this, [] { KeyringControl::resumeService(); });

    const auto copy = store_.copyMatching(Service);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(copy.status, SecureItemStore::Success);
    QCOMPARE(copy.data, QByteArray("kept"));
    QCOMPARE_GE(elapsed, 300);
    QCOMPARE_LT(elapsed, 5000);
    QCOMPARE_GE(ticks, 10);
}

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secretservice.moc"

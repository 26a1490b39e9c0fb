#include "keyring_control.h"
#include "secret_service_item_store.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

namespace {
const QString Service = QStringLiteral("varnok.authenticator.accounts");

bool isKeePassXC()
{
    return KeyringControl::provider() == QLatin1String("keepassxc");
}
} // namespace

// The libsecret store against a real Secret Service on a private session bus: gnome-keyring
// (the CTest fixture "keyring") or KeePassXC (fixture "keepassxc"). KeyringControl reads and
// plants items without going through the store. gnome-keyring here has no display, so its
// unlock prompt fails at once; KeePassXC's dialog is cancelled or answered as a user would.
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
    void refusedUnlockIsLockedNotMissing_data();
    void refusedUnlockIsLockedNotMissing();
    void answeredUnlockReachesTheItem();
    void openDefaultCollection_data();
    void openDefaultCollection();
    void noDatabaseOpenIsNoDefaultCollection();
    void missingServiceIsUnavailable();
    void peekNeverPrompts_data();
    void peekNeverPrompts();
    void peekSkipsOnlyAnUnchangedItem();

private:
    // A store call during which the provider's unlock prompt is refused.
    template <typename Call> auto refusing(Call call)
    {
        // Stays empty for gnome-keyring, whose prompt fails without help. For KeePassXC the
        // dismissal must be under way before call(), which does not return to this thread while
        // the dialog is waiting.
        std::optional<KeyringControl::Background> dismiss;
        if (isKeePassXC())
            dismiss.emplace(KeyringControl::dismissPrompt());
        auto result = call();
        // Recorded for cleanup() to report: QVERIFY returns without a value, which a function that
        // returns the call's result cannot do.
        if (dismiss && !dismiss->finish())
            promptMissed_ = true;
        return result;
    }

    // Qt Test runs every test function on one object, so this same store has to keep working after
    // the service has been locked, stopped and restarted.
    SecretServiceItemStore store_;
    bool restoreService_ = false; // a test changed the service: restart it unlocked afterwards
    bool promptMissed_ = false;   // a prompt the test expected to refuse never showed
};

void TestSecretService::initTestCase()
{
    // A failure here ends the run before any test function, and so before init() empties a
    // keyring.
    QVERIFY2(KeyringControl::available(),
             "needs the private keyring: run through ctest (fixture \"keyring\")");
}

void TestSecretService::init()
{
    // Qt Test calls init() before each data row as well, so rows do not see each other's items.
    QVERIFY(KeyringControl::clearAll());
}

void TestSecretService::cleanup()
{
    // Both flags are cleared as they are read, and this one is taken first, because a failed
    // unlock below returns early and would otherwise leave it set for the next test.
    const bool promptMissed = std::exchange(promptMissed_, false);
    if (std::exchange(restoreService_, false))
        QVERIFY(KeyringControl::unlock());
    // Checked last, so that a missed prompt does not keep the keyring from being unlocked.
    QVERIFY2(!promptMissed, "the provider showed no unlock prompt to refuse");
}

void TestSecretService::missingItemIsNotFound()
{
    const auto copy = store_.copyMatching(Service);
    QCOMPARE(copy.status, SecureItemStore::ItemNotFound);
    QVERIFY(copy.data.isEmpty());
    // An update must not create the item; the empty service list below confirms that it did not.
    QCOMPARE(store_.update(Service, "[]"), SecureItemStore::ItemNotFound);
    QVERIFY(KeyringControl::services().isEmpty());
}

void TestSecretService::addedBytesReadBackExactly_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("json") << QByteArray(
        R"([{"id":"1","issuer":"ACME","label":"a@b","secret":"JBSW"}])");
    QTest::newRow("utf-8 beyond ascii") << QStringLiteral("[{\"label\":\"Zoë 東京 🔐\"}]").toUtf8();
    // The length is given because the constructor would otherwise stop at the nul after "a" and
    // keep one byte of the six.
    QTest::newRow("nul and 0xff") << QByteArray("a\0b\xff\xfe\x01", 6);
    // 65543 bytes running 0, 31, 62, 93, 124, 155 and so on. The pattern repeats every 251 bytes,
    // a prime, so it never lines up with power-of-two blocks and a lost or swapped block shows.
    // The 155 is a stray continuation byte, so this row is not valid UTF-8 and is skipped on
    // KeePassXC.
    QByteArray large(64 * 1024 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    QTest::newRow("64 KiB") << large;
    QByteArray text;
    // The current size goes into each label, so no two records are alike; the loop ends with the
    // first record that brings the text to 65536 bytes or more.
    while (text.size() < 64 * 1024)
        text += QStringLiteral("{\"label\":\"Zoë %1\"},").arg(text.size()).toUtf8();
    QTest::newRow("64 KiB of utf-8") << text;
}

void TestSecretService::addedBytesReadBackExactly()
{
    QFETCH(QByteArray, data);
    // The stored list is UTF-8 JSON, which every provider keeps as it is.
    if (isKeePassXC() && !QByteArrayView(data).isValidUtf8())
        QSKIP("KeePassXC keeps a text/plain secret as text: invalid UTF-8 comes back replaced");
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
    // Planted from outside, so the store must find an item it did not add itself.
    QVERIFY(KeyringControl::write(Service, "[1]"));
    const auto copy = store_.copyMatching(Service);
    QCOMPARE(copy.status, SecureItemStore::Success);
    QCOMPARE(copy.data, QByteArray("[1]"));
}

void TestSecretService::updateReplacesTheData()
{
    QCOMPARE(store_.add(Service, "old"), SecureItemStore::Success);
    // The new value is longer than the old one, so a write cut to the old length would show.
    QCOMPARE(store_.update(Service, "new, and longer"), SecureItemStore::Success);
    QCOMPARE(store_.copyMatching(Service).data, QByteArray("new, and longer"));
    QCOMPARE(KeyringControl::read(Service), QByteArray("new, and longer"));
    QCOMPARE(KeyringControl::services(), QStringList{Service});
}

void TestSecretService::servicesAreSeparate()
{
    // The second name begins with the first, so a lookup that matched by prefix would pick the
    // wrong item.
    const QString other = Service + QStringLiteral(".other");
    QCOMPARE(store_.add(Service, "one"), SecureItemStore::Success);
    // With only the first service stored, this must miss rather than overwrite "one".
    QCOMPARE(store_.update(other, "two"), SecureItemStore::ItemNotFound);
    QCOMPARE(store_.add(other, "two"), SecureItemStore::Success);
    QCOMPARE(store_.update(Service, "three"), SecureItemStore::Success);

    QCOMPARE(store_.copyMatching(Service).data, QByteArray("three"));
    QCOMPARE(store_.copyMatching(other).data, QByteArray("two"));
    QCOMPARE(KeyringControl::services(), (QStringList{Service, other}));
}

void TestSecretService::refusedUnlockIsLockedNotMissing_data()
{
    QTest::addColumn<bool>("planted");
    QTest::newRow("item stored") << true;
    // KeePassXC hides every item of a locked database, so an empty search proves nothing.
    QTest::newRow("no item") << false;
}

void TestSecretService::refusedUnlockIsLockedNotMissing()
{
    QFETCH(bool, planted);
    if (planted)
        QVERIFY(KeyringControl::write(Service, "kept"));
    // Set before lock(), so cleanup() unlocks even when a check fails between here and the unlock
    // below.
    restoreService_ = true;
    QVERIFY(KeyringControl::lock());

    // A refusal leaves the keyring locked, so each of the three calls meets a prompt of its own
    // and needs its own dismissal.
    const auto copy = refusing([this] { return store_.copyMatching(Service); });
    QCOMPARE(copy.status, SecureItemStore::Locked);
    QVERIFY(copy.data.isEmpty());
    QCOMPARE(refusing([this] { return store_.update(Service, "lost"); }), SecureItemStore::Locked);
    QCOMPARE(refusing([this] { return store_.add(Service, "lost"); }), SecureItemStore::Locked);

    QVERIFY(KeyringControl::unlock());
    // Neither write of "lost" may have landed: the planted row still holds "kept", and the other
    // row still holds nothing.
    QCOMPARE(KeyringControl::read(Service),
             planted ? std::optional<QByteArray>("kept") : std::nullopt);
    QCOMPARE(KeyringControl::services(), planted ? QStringList{Service} : QStringList{});
}

void TestSecretService::answeredUnlockReachesTheItem()
{
    if (!isKeePassXC())
        QSKIP("gnome-keyring here has no display to show its prompt on");
    QVERIFY(KeyringControl::write(Service, "kept"));
    restoreService_ = true;

    QVERIFY(KeyringControl::lock());
    // Started before the read, because copyMatching() keeps this thread busy until the prompt has
    // been answered.
    auto answer = KeyringControl::answerPrompt();
    const auto copy = store_.copyMatching(Service);
    // Checked ahead of the status, so a prompt that never showed is reported as such and not as a
    // wrong status.
    QVERIFY(answer.finish());
    QCOMPARE(copy.status, SecureItemStore::Success);
    QCOMPARE(copy.data, QByteArray("kept"));

    QVERIFY(KeyringControl::lock());
    // The keyring was locked again, so the update needs a second answer; the first was used up by
    // the read.
    answer = KeyringControl::answerPrompt();
    const int updated = store_.update(Service, "new");
    QVERIFY(answer.finish());
    QCOMPARE(updated, SecureItemStore::Success);
    QCOMPARE(KeyringControl::read(Service), QByteArray("new"));
    QCOMPARE(KeyringControl::services(), QStringList{Service});
}

void TestSecretService::openDefaultCollection_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("prompt refused") << false << SecureItemStore::Locked;
    QTest::newRow("prompt answered") << true << SecureItemStore::Success;
}

void TestSecretService::openDefaultCollection()
{
    QFETCH(bool, answer);
    QFETCH(int, status);
    if (answer && !isKeePassXC())
        QSKIP("gnome-keyring here has no display to show its prompt on");
    QVERIFY(KeyringControl::write(Service, "kept"));
    // With the keyring already open this succeeds with nobody on hand to answer a prompt.
    QCOMPARE(store_.openDefaultCollection(), SecureItemStore::Success);
    restoreService_ = true;
    QVERIFY(KeyringControl::lock());

    if (answer) {
        auto answered = KeyringControl::answerPrompt();
        QCOMPARE(store_.openDefaultCollection(), status);
        QVERIFY(answered.finish());
    } else {
        QCOMPARE(refusing([this] { return store_.openDefaultCollection(); }), status);
    }
    // Once open, the item reads back with no further prompt.
    if (status == SecureItemStore::Success)
        QCOMPARE(store_.copyMatching(Service).data, QByteArray("kept"));

    // The refused row leaves the keyring locked, and it has to be open before the item can be read
    // from outside.
    QVERIFY(KeyringControl::unlock());
    QCOMPARE(KeyringControl::read(Service), QByteArray("kept"));
}

void TestSecretService::noDatabaseOpenIsNoDefaultCollection()
{
    if (!isKeePassXC())
        QSKIP("gnome-keyring always has its session collection");
    QVERIFY(KeyringControl::write(Service, "kept"));
    restoreService_ = true;
    // The block below limits the safety net to two calls that should need no prompt, so whether
    // one showed is not checked. The refusing() call after it does require one.
    QVERIFY(KeyringControl::closeDatabase());
    {
        // KeePassXC answers a search with no database open by an empty unlock dialog: should
        // one show, it is cancelled rather than left to stall the test.
        const auto safetyNet = KeyringControl::dismissPrompt();
        const auto copy = store_.copyMatching(Service);
        QCOMPARE(copy.status, SecureItemStore::NoDefaultCollection);
        QVERIFY(copy.data.isEmpty());
        QCOMPARE(store_.update(Service, "lost"), SecureItemStore::NoDefaultCollection);
    }
    // Its answer to CreateCollection is the new-database wizard; cancelled, nothing opens.
    QCOMPARE(refusing([this] { return store_.openDefaultCollection(); }), SecureItemStore::Locked);

    QVERIFY(KeyringControl::unlock());
    // The item is intact once the database is open again, so the update to "lost" reached nothing.
    QCOMPARE(KeyringControl::read(Service), QByteArray("kept"));
}

void TestSecretService::missingServiceIsUnavailable()
{
    QVERIFY(KeyringControl::write(Service, "kept"));
    restoreService_ = true;
    QVERIFY(KeyringControl::stopService());

    // One clock spans all three calls, so a single call waiting out a D-Bus timeout, usually 25 s,
    // would break the 2 s limit.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(store_.copyMatching(Service).status, SecureItemStore::Unavailable);
    QCOMPARE(store_.update(Service, "lost"), SecureItemStore::Unavailable);
    QCOMPARE(store_.add(Service, "lost"), SecureItemStore::Unavailable);
    // Told at once, not after the D-Bus call timeout.
    QCOMPARE_LT(clock.elapsed(), 2000);

    // Brings the service back; the item must have outlived the stop and the refused writes.
    QVERIFY(KeyringControl::unlock());
    QCOMPARE(KeyringControl::read(Service), QByteArray("kept"));
}

void TestSecretService::peekNeverPrompts_data()
{
    QTest::addColumn<bool>("planted");
    QTest::newRow("item stored") << true;
    QTest::newRow("no item") << false;
}

// A look at the item while the collection is locked answers at once, with no prompt for the
// user (it would wait on KeePassXC's dialog) and never "no item".
void TestSecretService::peekNeverPrompts()
{
    QFETCH(bool, planted);
    if (planted)
        QVERIFY(KeyringControl::write(Service, "kept"));
    QCOMPARE(store_.peek(Service, {}).status,
             planted ? SecureItemStore::Success : SecureItemStore::ItemNotFound);
    restoreService_ = true;
    QVERIFY(KeyringControl::lock());
    const auto copy = store_.peek(Service, {});
    QCOMPARE(copy.status, SecureItemStore::Locked);
    QVERIFY(copy.data.isEmpty());
}

// The item's version stands for its secret: a look with it skips the secret while nothing
// changed, and reads a change made in place (which gnome-keyring announces nowhere), even in
// the same second.
void TestSecretService::peekSkipsOnlyAnUnchangedItem()
{
    QVERIFY(KeyringControl::write(Service, "one"));
    const auto fresh = store_.peek(Service, {});
    QCOMPARE(fresh.status, SecureItemStore::Success);
    QVERIFY2(fresh.version.isEmpty(), "a version from the second of a change is none");
    QTest::qWait(2100); // Modified counts whole seconds
    const auto settled = store_.peek(Service, {});
    QCOMPARE(settled.data, QByteArray("one"));
    QVERIFY(!settled.version.isEmpty());

    const auto same = store_.peek(Service, settled.version);
    QCOMPARE(same.status, SecureItemStore::Unchanged);
    QVERIFY(same.data.isEmpty());
    QCOMPARE(store_.update(Service, "two"), SecureItemStore::Success);
    const auto changed = store_.peek(Service, settled.version);
    QCOMPARE(changed.status, SecureItemStore::Success);
    QCOMPARE(changed.data, QByteArray("two"));
}

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secretservice.moc"

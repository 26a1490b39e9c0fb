/*
 * Plays the later launches against a SingleInstance that lives in the test process, over its real
 * socket in a temporary runtime folder. init() claims and listens but does not start delivery;
 * each test calls startDelivering() itself, which lets one of them send links before that point.
 * Delivered links gather in links_ and are counted by launch in contacts_, and both move on only
 * while the event loop runs, in qWait() or a QTRY macro.
 */
#include "link_connection.h"
#include "single_instance.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The one instance's side of later launches: what reaches the window, and how many launches
// it serves at once.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contacts_data();
    void contacts();
    void linksWaitForDelivery();
    void servesFewAtOnce();

private:
    void startDelivering();
    std::unique_ptr<QLocalSocket> connectClient();

    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<SingleInstance> instance_;
    QStringList links_;
    int contacts_ = 0;
};

void TestSingleInstance::init()
{
    links_.clear();
    contacts_ = 0;
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    instance_ = std::make_unique<SingleInstance>(runtime_->path());
    QVERIFY(instance_->claim());
    QVERIFY(instance_->listen());
}

void TestSingleInstance::cleanup()
{
    // The instance goes first, while the folder with its socket still exists.
    instance_.reset();
    runtime_.reset();
}

void TestSingleInstance::startDelivering()
{
    instance_->startDelivering([this](const QString &link) { links_.append(link); },
                               [this](const QString &) { ++contacts_; });
}

// Null when no connection is made within two seconds, so callers check the result. Success shows
// just that the socket accepted the connect: a client past the limit gets this far too and is
// dropped afterwards.
std::unique_ptr<QLocalSocket> TestSingleInstance::connectClient()
{
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(runtime_->filePath(QStringLiteral("varnok-authenticator.socket")));
    return client->waitForConnected(2000) ? std::move(client) : nullptr;
}

void TestSingleInstance::contacts_data()
{
    QTest::addColumn<QList<QByteArray>>("launches"); // what each client sends before leaving
    QTest::addColumn<QStringList>("expectedLinks");
    QTest::addColumn<int>("expectedContacts");
    using L = QList<QByteArray>;

    QTest::newRow("several links, one contact")
        << L{"a\nb\nc\n"} << QStringList{"a", "b", "c"} << 1;
    QTest::newRow("one contact per launch")
        << L{"a\n", "b\nc\n"} << QStringList{"a", "b", "c"} << 2;
    // The bare break that such a launch sends arrives as an empty link, not as no link.
    QTest::newRow("a launch without links") << L{"\n"} << QStringList{""} << 1;
    QTest::newRow("a silent client") << L{""} << QStringList{} << 0;
    QTest::newRow("an unfinished line") << L{"a"} << QStringList{} << 0;
}

void TestSingleInstance::contacts()
{
    QFETCH(QList<QByteArray>, launches);
    QFETCH(QStringList, expectedLinks);
    QFETCH(int, expectedContacts);
    startDelivering();

    // A last launch known to deliver: once its link is in, the ones before it are done with.
    launches.append("last\n");
    // This launch accounts for the + 1 in the count of contacts below.
    expectedLinks.append(QStringLiteral("last"));
    for (const QByteArray &message : std::as_const(launches)) {
        const auto client = connectClient();
        QVERIFY(client);
        client->write(message);
        // With an empty message nothing is pending and waitForBytesWritten() returns false, so
        // that row skips the call.
        QVERIFY(message.isEmpty() || client->waitForBytesWritten(2000));
        client->disconnectFromServer();
        // Each client is gone before the next connects, which keeps the order of the links
        // predictable.
        QTRY_COMPARE(client->state(), QLocalSocket::UnconnectedState);
    }
    QTRY_COMPARE(links_, expectedLinks);
    QTest::qWait(50);
    QCOMPARE(links_, expectedLinks);
    QCOMPARE(contacts_, expectedContacts + 1);
}

void TestSingleInstance::linksWaitForDelivery()
{
    const auto early = connectClient();
    QVERIFY(early);
    early->write("a\nb\n");
    QVERIFY(early->waitForBytesWritten(2000));
    early->disconnectFromServer();
    QTRY_COMPARE(early->state(), QLocalSocket::UnconnectedState);
    QTest::qWait(100); // read and held by now

    startDelivering();
    const auto late = connectClient();
    QVERIFY(late);
    late->write("c\n");
    QVERIFY(late->waitForBytesWritten(2000));
    // The held links have to come before the new one, in the order they were sent.
    QTRY_COMPARE(links_, (QStringList{"a", "b", "c"}));
}

void TestSingleInstance::servesFewAtOnce()
{
    startDelivering();
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // Silent clients take up every place; being connected is enough, with nothing sent.
    for (int i = 0; i < SingleInstance::MaxConnections; ++i) {
        idle.push_back(connectClient());
        QVERIFY(idle.back());
    }
    // Past the most, a client is turned away at once, the others kept.
    const auto turnedAway = connectClient();
    QVERIFY(turnedAway);
    QTRY_COMPARE(turnedAway->state(), QLocalSocket::UnconnectedState);
    for (const auto &client : idle)
        QCOMPARE(client->state(), QLocalSocket::ConnectedState);

    // One leaving frees its place.
    idle.front()->disconnectFromServer();
    QTRY_COMPARE(idle.front()->state(), QLocalSocket::UnconnectedState);
    QTest::qWait(100); // its end handled by now
    const auto next = connectClient();
    QVERIFY(next);
    next->write("next\n");
    QVERIFY(next->waitForBytesWritten(2000));
    QTRY_COMPARE(links_, QStringList{"next"});

    // Those that stay without finishing are ended, so they cannot hold the places.
    const int waitMs = int(LinkConnection::Deadline.count()) + 5000;
    for (const auto &client : idle)
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QLocalSocket::UnconnectedState, waitMs);
    // A client that delivered a whole line is ended as well if it does not leave.
    QTRY_COMPARE_WITH_TIMEOUT(next->state(), QLocalSocket::UnconnectedState, waitMs);
    QTest::qWait(100);
    std::vector<std::unique_ptr<QLocalSocket>> later;
    for (int i = 0; i < SingleInstance::MaxConnections; ++i) {
        // A full set of new clients, each delivering, shows that every place is free again.
        later.push_back(connectClient());
        QVERIFY(later.back());
        later.back()->write(QByteArray::number(i) + '\n');
        QVERIFY(later.back()->waitForBytesWritten(2000));
    }
    // Written out for a MaxConnections of 4; another value needs another list.
    QTRY_COMPARE(links_, (QStringList{"next", "0", "1", "2", "3"}));
    // One for "next" and one for each later client; the silent ones made no contact.
    QCOMPARE(contacts_, 1 + SingleInstance::MaxConnections);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

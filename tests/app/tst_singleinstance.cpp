#include "link_connection.h"
#include "single_instance.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What the process writes to stderr while one lives, which is where refusals are told.
class CapturedStderr {
public:
    CapturedStderr()
    {
        if (!file_.open())
            return;
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (saved_ >= 0)
            dup2(file_.handle(), STDERR_FILENO);
    }
    ~CapturedStderr()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    CapturedStderr(const CapturedStderr &) = delete;
    CapturedStderr &operator=(const CapturedStderr &) = delete;

    bool isValid() const { return saved_ >= 0; }
    QByteArray text()
    {
        std::fflush(stderr);
        QFile written(file_.fileName());
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// Lines of links with a distinct secret each, as a launch sends them.
QByteArray links(int first, int count)
{
    QByteArray message;
    for (int i = first; i < first + count; ++i)
        message += "otpauth://totp/a?secret=SECRET" + QByteArray::number(i) + '\n';
    return message;
}

QStringList linkList(int first, int count)
{
    return QString::fromUtf8(links(first, count)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// The one instance's side of later launches: what reaches the window, how many launches it
// serves at once, and how many links it takes from them.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contacts_data();
    void contacts();
    void linksWaitForDelivery();
    void servesFewAtOnce();
    void limitsLinksFromAllLaunches_data();
    void limitsLinksFromAllLaunches();
    void toldWhenTheWindowEmpties();

private:
    void startDelivering();
    bool startOnTestClock();
    std::unique_ptr<QLocalSocket> connectClient();
    bool launch(const QByteArray &message);

    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<SingleInstance> instance_;
    QStringList links_;
    int contacts_ = 0;
    std::chrono::steady_clock::time_point now_;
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

// The limit on links then runs on now_, which only the test moves.
bool TestSingleInstance::startOnTestClock()
{
    instance_.reset();
    now_ = std::chrono::steady_clock::time_point(100h);
    instance_ =
        std::make_unique<SingleInstance>(runtime_->path(), nullptr, [this] { return now_; });
    return instance_->claim() && instance_->listen();
}

// A launch that sends its message and leaves, then the instance's time to read it and see it go:
// launches that came all at once would be more than it serves.
bool TestSingleInstance::launch(const QByteArray &message)
{
    const auto client = connectClient();
    if (!client)
        return false;
    client->write(message);
    if (!client->waitForBytesWritten(2000))
        return false;
    client->disconnectFromServer();
    if (!QTest::qWaitFor([&] { return client->state() == QLocalSocket::UnconnectedState; }))
        return false;
    QTest::qWait(100);
    return true;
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

void TestSingleInstance::limitsLinksFromAllLaunches_data()
{
    QTest::addColumn<bool>("held"); // offered before delivery starts

    QTest::newRow("delivered") << false;
    QTest::newRow("held") << true;
}

// However many launches bring them, only so many links go in a window; those refused are told
// as one count once the window has emptied, without a word of the links themselves.
void TestSingleInstance::limitsLinksFromAllLaunches()
{
    QFETCH(bool, held);
    QVERIFY(startOnTestClock());
    CapturedStderr told;
    QVERIFY(told.isValid());
    if (!held)
        startDelivering();

    // More launches than are served at once, each with as many lines as one may send.
    const int launches = 5;
    const int perLaunch = int(LinkConnection::MaxLines);
    for (int i = 0; i < launches; ++i)
        QVERIFY(launch(links(i * perLaunch, perLaunch)));
    if (held)
        startDelivering();
    QCOMPARE(links_, linkList(0, LinkRateLimit::MaxLinks));

    // Still refused just before the first admitted leave, and nothing told mid-stretch.
    now_ += LinkRateLimit::Window - 1ms;
    QVERIFY(launch(links(launches * perLaunch, 1)));
    QCOMPARE(links_.size(), LinkRateLimit::MaxLinks);
    QCOMPARE(told.text(), QByteArray());

    now_ += 1ms;
    QVERIFY(launch("after\n"));
    QTRY_COMPARE(links_.size(), LinkRateLimit::MaxLinks + 1);
    QCOMPARE(links_.last(), QStringLiteral("after"));
    const int refused = launches * perLaunch + 1 - LinkRateLimit::MaxLinks;
    QCOMPARE(told.text(), "varnok-authenticator: " + QByteArray::number(refused) +
                              " links from other programs were refused: more than 32 a minute\n");
}

// With no later link to end it, the stretch is told when the window would be empty.
void TestSingleInstance::toldWhenTheWindowEmpties()
{
    QVERIFY(startOnTestClock());
    CapturedStderr told;
    QVERIFY(told.isValid());
    startDelivering();
    QVERIFY(launch(links(0, int(LinkConnection::MaxLines))));
    QVERIFY(launch(links(int(LinkConnection::MaxLines), int(LinkConnection::MaxLines))));
    QTRY_COMPARE(links_.size(), LinkRateLimit::MaxLinks);

    now_ += LinkRateLimit::Window - 300ms;
    QVERIFY(launch(links(LinkRateLimit::MaxLinks, 1)));
    QTRY_COMPARE(told.text(), QByteArray("varnok-authenticator: 1 link from another program was "
                                         "refused: more than 32 a minute\n"));
    QCOMPARE(links_.size(), LinkRateLimit::MaxLinks);

    // Told once: the next stretch starts from nothing.
    now_ += 300ms;
    QVERIFY(launch("after\n"));
    QTRY_COMPARE(links_.size(), LinkRateLimit::MaxLinks + 1);
    QTest::qWait(100);
    QCOMPARE(told.text(), QByteArray("varnok-authenticator: 1 link from another program was "
                                     "refused: more than 32 a minute\n"));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

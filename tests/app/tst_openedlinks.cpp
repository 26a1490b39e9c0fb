/*
 * Starts the built app as separate processes and judges them from outside: by the accounts found
 * in the keyring, by exit codes and by /proc. init() empties the keyring and makes a new runtime
 * folder, and launch() points each process there, so the launches of one test find each other's
 * socket and not that of a session in use. Because the processes run on their own, results are
 * polled with a time limit, and the check that nothing changed waits a fixed time first.
 */
#include "keyring_control.h"
#include "totp.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Launches of the real app with links, against the private keyring: one instance stores,
// later launches hand their links over and exit.
class TestOpenedLinks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstLaunchStoresItsLink();
    void laterLaunchForwardsAndExits();
    void refusedLinksChangeNothing();
    void linksLeaveTheProcessList_data();
    void linksLeaveTheProcessList();
    void recoversFromACrashedInstance();
    void simultaneousLaunchesLeaveOneWriter();

private:
    QProcess *launch(const QStringList &links);
    QString socketPath() const;
    bool waitForSocket();
    static QStringList storedLabels();

    std::unique_ptr<QTemporaryDir> runtime_;
    QList<QProcess *> processes_;
};

namespace {

const QString Service = QStringLiteral("varnok.authenticator.accounts");

// The label goes in as it stands, so the caller percent-encodes it. arg() fills both places in one
// pass, which keeps the "%20" of a label such as "bob%20again" from being read as a place marker.
QString enrolmentLink(const QString &label, const QString &secret)
{
    return QStringLiteral("otpauth://totp/ACME:%1?secret=%2&issuer=ACME").arg(label, secret);
}

} // namespace

void TestOpenedLinks::initTestCase()
{
    QVERIFY2(KeyringControl::available(), "the keyring fixture is not running");
}

void TestOpenedLinks::init()
{
    // Accounts are kept in the keyring, not in the runtime folder, so a new folder alone would
    // leave those of the test before.
    QVERIFY(KeyringControl::clearAll());
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestOpenedLinks::cleanup()
{
    // init() replaces runtime_ later, so the processes are ended before the folder they use goes
    // away. One that has already exited passes through without delay.
    for (QProcess *process : std::as_const(processes_)) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
    processes_.clear();
}

// Returns without waiting for the app to be up; callers wait for the socket, the exit or the
// stored accounts. The process is owned through processes_ and deleted by cleanup(), so callers
// must not delete it.
QProcess *TestOpenedLinks::launch(const QStringList &links)
{
    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(APP_PATH), links);
    processes_.append(process);
    return process;
}

QString TestOpenedLinks::socketPath() const
{
    return runtime_->filePath(QStringLiteral("varnok-authenticator.socket"));
}

// Tells that the first instance can be reached. Without this wait a second launch could overtake
// the first and become the instance itself.
bool TestOpenedLinks::waitForSocket()
{
    return QTest::qWaitFor([&] { return QFile::exists(socketPath()); }, 10000);
}

// Reads the keyring anew at each call, as polling needs. No entry and an entry that does not
// decode both give an empty list.
QStringList TestOpenedLinks::storedLabels()
{
    const auto data = KeyringControl::read(Service);
    const auto accounts = data ? Totp::decodeAccounts(*data) : std::nullopt;
    QStringList labels;
    for (const Totp::Account &account : accounts.value_or(QList<Totp::Account>{}))
        labels.append(account.label);
    return labels;
}

void TestOpenedLinks::firstLaunchStoresItsLink()
{
    QProcess *app = launch({enrolmentLink("alice", "JBFHX9CSUMMI2IFV")});
    QTRY_COMPARE_WITH_TIMEOUT(storedLabels(), QStringList{"alice"}, 10000);
    QCOMPARE(app->state(), QProcess::Running);
}

void TestOpenedLinks::laterLaunchForwardsAndExits()
{
    QProcess *first = launch({});
    QVERIFY(waitForSocket());

    QProcess *second =
        launch({enrolmentLink("bob", "GEZDGNBVGY3TQOJQ"), enrolmentLink("carol", "MZXW6YTBOI")});
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(storedLabels(), (QStringList{"bob", "carol"}), 10000);

    // The same link again: merged by its secret, in its first place.
    QProcess *third = launch({enrolmentLink("bob%20again", "GEZDGNBVGY3TQOJQ")});
    QVERIFY(third->waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(storedLabels(), (QStringList{"bob again", "carol"}), 10000);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestOpenedLinks::refusedLinksChangeNothing()
{
    launch({enrolmentLink("alice", "JBFHX9CSUMMI2IFV")});
    QTRY_COMPARE_WITH_TIMEOUT(storedLabels(), QStringList{"alice"}, 10000);
    // The stored bytes, not the labels, are compared later, so a change that leaves the labels
    // alike would show as well.
    const QByteArray before = KeyringControl::read(Service).value_or(QByteArray());

    // A line break inside refuses a link as a whole: no part of it may pass on its own.
    QProcess *second =
        launch({QStringLiteral("https://totp/x?secret=GEZDGNBVGY3TQOJQ"),
                QStringLiteral("otpauth://hotp/x?secret=GEZDGNBVGY3TQOJQ"),
                QString(100 * 1024, u'a'), "x\n" + enrolmentLink("mallory", "GEZDGNBVGY3TQOJQ"),
                "x\r" + enrolmentLink("mallory", "MZXW6YTBOI"),
                "x\u2028" + enrolmentLink("mallory", "MFRGGZDF")});
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitCode(), 0);
    // The launch may exit before the instance has handled what it sent, so an account wrongly
    // stored could turn up after the exit.
    QTest::qWait(300);
    QCOMPARE(KeyringControl::read(Service).value_or(QByteArray()), before);
}

void TestOpenedLinks::linksLeaveTheProcessList_data()
{
    QTest::addColumn<bool>("forwarding");
    QTest::newRow("the first instance") << false;
    QTest::newRow("a launch that forwards") << true;
}

// Every local user can read a process's arguments; a link holds a secret.
void TestOpenedLinks::linksLeaveTheProcessList()
{
    QFETCH(bool, forwarding);
    const QString secret = QStringLiteral("JBFHX9CSUMMI2IFV");
    if (forwarding) {
        launch({});
        QVERIFY(waitForSocket());
        // With the socket gone, the launch below keeps trying to reach the instance for a few
        // seconds: time enough to look at it.
        QVERIFY(QFile::remove(socketPath()));
    }
    QProcess *app = launch({enrolmentLink("alice", secret)});
    QVERIFY(app->waitForStarted());
    const QString cmdline = QStringLiteral("/proc/%1/cmdline").arg(app->processId());
    const QByteArray program = QByteArray(APP_PATH) + '\0';
    // Only a running process shows its program; one that has ended shows nothing.
    const auto scrubbed = [&] {
        QFile file(cmdline);
        const QByteArray shown = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return shown.startsWith(program) && !shown.contains(secret.toUtf8());
    };
    // Polled because the arguments are visible until the app has blanked them. A forwarding launch
    // has to be caught while it is still retrying, hence the short limit.
    QTRY_VERIFY_WITH_TIMEOUT(scrubbed(), 2500);
    if (!forwarding) {
        QTRY_COMPARE_WITH_TIMEOUT(storedLabels(), QStringList{"alice"}, 10000);
        QVERIFY(scrubbed());
    }
}

void TestOpenedLinks::recoversFromACrashedInstance()
{
    QProcess *crashed = launch({});
    QVERIFY(waitForSocket());
    ::kill(pid_t(crashed->processId()), SIGKILL); // leaves its lock file and socket behind
    // Collects the dead process, so its PID no longer exists when the next launch meets the
    // leftovers.
    QVERIFY(crashed->waitForFinished(5000));

    QProcess *next = launch({enrolmentLink("alice", "JBFHX9CSUMMI2IFV")});
    QTRY_COMPARE_WITH_TIMEOUT(storedLabels(), QStringList{"alice"}, 10000);
    QCOMPARE(next->state(), QProcess::Running);
}

void TestOpenedLinks::simultaneousLaunchesLeaveOneWriter()
{
    // Four different secrets, since links with the same secret merge into one account and the
    // count below would never reach four.
    const QStringList secrets{"JBFHX9CSUMMI2IFV", "GEZDGNBVGY3TQOJQ", "MZXW6YTBOI", "MFRGGZDF"};
    QList<QProcess *> launched;
    for (qsizetype i = 0; i < secrets.size(); ++i)
        launched.append(launch({enrolmentLink(QStringLiteral("user%1").arg(i), secrets[i])}));

    QTRY_COMPARE_WITH_TIMEOUT(storedLabels().size(), secrets.size(), 15000);
    int running = 0;
    for (QProcess *process : launched) {
        // state() can lag behind a process that has just ended, so half a second is allowed for
        // the exit. Whoever outlasts it counts as the instance.
        if (process->state() == QProcess::Running && !process->waitForFinished(500))
            ++running;
        else
            QCOMPARE(process->exitCode(), 0);
    }
    QCOMPARE(running, 1);
    // The stored order depends on which link arrives first, so the names are sorted before
    // comparing.
    QStringList labels = storedLabels();
    labels.sort();
    QCOMPARE(labels, (QStringList{"user0", "user1", "user2", "user3"}));
}

QTEST_GUILESS_MAIN(TestOpenedLinks)
#include "tst_openedlinks.moc"

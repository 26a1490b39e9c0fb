/*
 * Runs the screenshot portal path against a scripted portal in a separate process on the session
 * bus. A test starts that process, waits for its "ready" line, asks for a picture through a
 * grabber or a whole screen reader, and then compares the decoded text with the link in the
 * prepared picture. What the portal prints ("call ..." and "wrote ...") and what is left in the
 * answers folder show how often it was asked and whether its files were deleted. The bus name is
 * shared by the tests, so each portal has to be off the bus before the next test begins.
 */
#include "portal_screen_grabber.h"
#include "qr_decoder.h"
#include "qr_frames.h"
#include "screen_reader.h"
#include "x11_screen_grabber.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using QrFrames::Placed;

const QString Link =
    QStringLiteral("otpauth://totp/ACME:alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME");
const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");

// The scripted portal, served from a process of its own on this test's bus.
class Portal {
public:
    // Only starts the process and does not wait for it; call ready() before asking for a picture.
    explicit Portal(const QStringList &arguments)
    {
        process_.setProgram(QStringLiteral(SCREENSHOT_PORTAL));
        process_.setArguments(arguments);
        // Standard output stays readable here for lines(), while the portal's errors go straight
        // to the test's own output.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~Portal()
    {
        process_.kill();
        process_.waitForFinished();
        // Gone from the bus before the next test looks for it.
        (void)QTest::qWaitFor(
            [] {
                // The bus may drop the name slightly after the process has ended, so waiting for
                // the process alone is not enough. A timeout is ignored here.
                return !QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalName);
            },
            5000);
    }

    bool ready() { return waitForLine(QStringLiteral("ready")); }
    // The lines printed so far after "ready", one per call or picture.
    QStringList lines()
    {
        // Only complete lines are taken; a half-written one stays buffered for the next call.
        // Lines accumulate, "ready" among them, so callers filter by prefix and may call this
        // repeatedly without losing earlier output.
        while (process_.canReadLine())
            lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        return lines_;
    }

private:
    bool waitForLine(const QString &line)
    {
        return QTest::qWaitFor(
            [&] {
                // Gives the process up to 10 ms to deliver output on each turn. The whole list is
                // searched, so a line that came in earlier still counts.
                process_.waitForReadyRead(10);
                return lines().contains(line);
            },
            10000);
    }

    QProcess process_;
    QStringList lines_;
};

// An object without text becomes an empty string rather than being skipped, so an unread code
// still shows up in a comparison.
QStringList texts(const QList<DetectedObject> &objects)
{
    QStringList found;
    for (const DetectedObject &object : objects)
        found << object.text.value_or(QString());
    return found;
}

// The screens as nothing, as when the X server refuses to give them up.
class UnreadableScreens : public X11ScreenGrabber {
public:
    using X11ScreenGrabber::X11ScreenGrabber;
    int reads = 0;

protected:
    QImage grabScreens() override
    {
        ++reads;
        return {};
    }
};

// A screen reader on the portal, started, with what it reports.
struct PortalReader {
    PortalReader()
    {
        // The factory is set before the reader is made, and the spies are attached before start(),
        // so no signal goes by unseen. The factory outlasts this struct until cleanup() clears it.
        ScreenReader::setGrabberFactory([] { return std::make_unique<PortalScreenGrabber>(); });
        reader = std::make_unique<ScreenReader>();
        detected = std::make_unique<QSignalSpy>(reader.get(), &ScreenReader::detected);
        failed = std::make_unique<QSignalSpy>(reader.get(), &ScreenReader::failed);
        reader->start();
    }

    // Members are destroyed in reverse order, so both spies go before the reader they watch.
    std::unique_ptr<ScreenReader> reader;
    std::unique_ptr<QSignalSpy> detected;
    std::unique_ptr<QSignalSpy> failed;
};

} // namespace

class TestScreenPortal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void answeredPictureIsReadAndDeleted_data();
    void answeredPictureIsReadAndDeleted();
    void noPictureIsAFailure_data();
    void noPictureIsAFailure();
    void forgedAnswersAreIgnored();
    void unreadableScreensFallBackToThePortal();

private:
    QTemporaryDir dir_;
    QString png_;
};

void TestScreenPortal::initTestCase()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(dir_.isValid());
    png_ = dir_.filePath(QStringLiteral("screen.png"));
    QVERIFY(QrFrames::screen({1920, 1080}, {Placed{Link, {0.4, 0.5}, 270}}).save(png_));
    // The answers get a folder of their own, so the checks that it is empty are not disturbed by
    // the source picture beside it.
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("answers"))));
}

// Qt Test runs this after a failed test too, so a portal factory never carries over into the next
// one.
void TestScreenPortal::cleanup()
{
    ScreenReader::setGrabberFactory({});
}

void TestScreenPortal::answeredPictureIsReadAndDeleted_data()
{
    QTest::addColumn<bool>("early");
    QTest::addColumn<bool>("throughReader");
    QTest::newRow("grabber") << false << false;
    QTest::newRow("grabber, answer before the reply") << true << false;
    QTest::newRow("screen reader") << false << true;
}

void TestScreenPortal::answeredPictureIsReadAndDeleted()
{
    QFETCH(bool, early);
    QFETCH(bool, throughReader);
    const QDir answers(dir_.filePath(QStringLiteral("answers")));
    QStringList arguments{QStringLiteral("--answer"), png_, QStringLiteral("--into"),
                          answers.path()};
    if (early)
        arguments << QStringLiteral("--early");
    Portal portal(arguments);
    QVERIFY(portal.ready());

    QStringList found;
    if (throughReader) {
        PortalReader screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.detected->isEmpty(), 20000);
        screen.reader->stop();
        found = texts(screen.detected->first().at(0).value<QList<DetectedObject>>());
        QVERIFY(screen.failed->isEmpty());
    } else {
        PortalScreenGrabber grabber;
        QSignalSpy grabbed(&grabber, &ScreenGrabber::grabbed);
        QSignalSpy failed(&grabber, &ScreenGrabber::failed);
        grabber.grab();
        QTRY_VERIFY_WITH_TIMEOUT(!grabbed.isEmpty(), 20000);
        QVERIFY(failed.isEmpty());
        const QImage picture = grabbed.first().at(0).value<QImage>();
        // The same size as the picture saved in initTestCase(), so it was neither scaled nor
        // cropped on the way.
        QCOMPARE(picture.size(), QSize(1920, 1080));
        found = texts(QrDecoder().decode(picture));
    }
    QCOMPARE(found, QStringList{Link});

    const QStringList lines = portal.lines();
    const QStringList calls = lines.filter(QRegularExpression(QStringLiteral("^call ")));
    QVERIFY(!calls.isEmpty());
    // The first call must carry a one-word token and ask without interaction: "call abc1
    // interactive=false" matches, "call abc1 interactive=true" does not.
    QVERIFY2(QRegularExpression(QStringLiteral("^call \\w+ interactive=false$"))
                 .match(calls.first())
                 .hasMatch(),
             qPrintable(calls.first()));
    // Every picture the portal wrote is gone.
    QVERIFY(!lines.filter(QRegularExpression(QStringLiteral("^wrote "))).isEmpty());
    // The empty folder shows deletion only because the check above proved that something was
    // written.
    QCOMPARE(answers.entryList(QDir::Files), QStringList());
}

void TestScreenPortal::noPictureIsAFailure_data()
{
    QTest::addColumn<QStringList>("portal"); // empty: none on the bus
    QTest::addColumn<bool>("throughReader");
    // Two kinds of missing picture, each through both routes, give four rows.
    for (const bool throughReader : {false, true}) {
        const char *via = throughReader ? "screen reader" : "grabber";
        QTest::addRow("refused, %s", via)
            << QStringList{QStringLiteral("--refuse")} << throughReader;
        QTest::addRow("no portal, %s", via) << QStringList{} << throughReader;
    }
}

void TestScreenPortal::noPictureIsAFailure()
{
    QFETCH(QStringList, portal);
    QFETCH(bool, throughReader);
    // Constructing a Portal starts a process, so it is made only for the rows that want one.
    std::optional<Portal> served;
    if (!portal.isEmpty()) {
        served.emplace(portal);
        QVERIFY(served->ready());
    } else {
        // Holds only if the previous test's portal has left the bus, which its destructor waits
        // for.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalName));
    }

    if (throughReader) {
        PortalReader screen;
        QTRY_COMPARE_WITH_TIMEOUT(screen.failed->size(), 1, 30000);
        QVERIFY(!screen.reader->running());
        QVERIFY(screen.detected->isEmpty());
    } else {
        PortalScreenGrabber grabber;
        QSignalSpy grabbed(&grabber, &ScreenGrabber::grabbed);
        QSignalSpy failed(&grabber, &ScreenGrabber::failed);
        grabber.grab();
        // Never from within grab(): the caller connects after asking.
        QVERIFY(failed.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        QVERIFY(grabbed.isEmpty());
    }
    // Exactly one call: a refusal is final and the portal is not asked again.
    if (served)
        QCOMPARE(served->lines().filter(QRegularExpression(QStringLiteral("^call "))).size(), 1);
}

// Anyone on the bus can send a Response for our request's path: only the portal's own answer
// counts, and a forged one never gets a file of the forger's choosing deleted.
void TestScreenPortal::forgedAnswersAreIgnored()
{
    // A readable copy of the real picture, so the forged answer names a plausible file. If the
    // grabber took it for an answer, it would be deleted like one.
    const QString victim = dir_.filePath(QStringLiteral("keep.png"));
    QVERIFY(QFile::copy(png_, victim));
    const QDir answers(dir_.filePath(QStringLiteral("answers")));
    // The portal answers late enough for the forger to answer first.
    Portal portal({QStringLiteral("--answer"), png_, QStringLiteral("--into"), answers.path(),
                   QStringLiteral("--delay"), QStringLiteral("1500")});
    QVERIFY(portal.ready());

    QDBusConnection bus = QDBusConnection::sessionBus();
    // A connection of its own gives the forger a different unique bus name from the portal's.
    QDBusConnection forger =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("forger"));
    QVERIFY(forger.isConnected());
    PortalScreenGrabber grabber(bus);
    QSignalSpy grabbed(&grabber, &ScreenGrabber::grabbed);
    QSignalSpy failed(&grabber, &ScreenGrabber::failed);

    // The request path holds the caller's unique name without the colon and with dots as
    // underscores: ":1.42" becomes "1.42" and then "1_42". The grabber was given this same
    // connection, so the path fits its request.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    grabber.grab();
    // The portal prints the token as soon as it is called.
    QTRY_VERIFY_WITH_TIMEOUT(
        !portal.lines().filter(QRegularExpression(QStringLiteral("^call "))).isEmpty(), 10000);
    // Field 1 between spaces is the token: "call abc1 interactive=false" gives "abc1".
    const QString token = portal.lines()
                              .filter(QRegularExpression(QStringLiteral("^call ")))
                              .first()
                              .section(u' ', 1, 1);
    QDBusMessage forged = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token),
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    // Response code 0 means success, so the forgery has the form of a normal answer and differs
    // only in its sender.
    forged << 0u << QVariantMap{{QStringLiteral("uri"), QUrl::fromLocalFile(victim).toString()}};
    QVERIFY(forger.send(forged));

    QTRY_VERIFY_WITH_TIMEOUT(!grabbed.isEmpty(), 20000);
    QCOMPARE(grabbed.size(), 1);
    QVERIFY(failed.isEmpty());
    QVERIFY(QFile::exists(victim));
    QCOMPARE(texts(QrDecoder().decode(grabbed.first().at(0).value<QImage>())), QStringList{Link});
    // The portal's own file is deleted as usual while the forger's choice is kept.
    QCOMPARE(answers.entryList(QDir::Files), QStringList());
    // Qt keeps a named connection open until it is disconnected by that name.
    QDBusConnection::disconnectFromBus(QStringLiteral("forger"));
}

// Where the screens read as nothing the portal is asked instead, from then on.
void TestScreenPortal::unreadableScreensFallBackToThePortal()
{
    const QDir answers(dir_.filePath(QStringLiteral("answers")));
    Portal portal({QStringLiteral("--answer"), png_, QStringLiteral("--into"), answers.path()});
    QVERIFY(portal.ready());

    UnreadableScreens grabber([] { return std::make_unique<PortalScreenGrabber>(); });
    QSignalSpy grabbed(&grabber, &ScreenGrabber::grabbed);
    QSignalSpy failed(&grabber, &ScreenGrabber::failed);
    // The first round reads the screens, gets a null image and turns to the portal; the second
    // goes to the portal directly. That makes one read and two calls.
    for (int picture = 1; picture <= 2; ++picture) {
        grabber.grab();
        QTRY_COMPARE_WITH_TIMEOUT(grabbed.size(), picture, 20000);
        QCOMPARE(texts(QrDecoder().decode(grabbed.last().at(0).value<QImage>())),
                 QStringList{Link});
    }
    QVERIFY(failed.isEmpty());
    QVERIFY(grabber.usesFallback());
    QCOMPARE(grabber.reads, 1);
    QCOMPARE(portal.lines().filter(QRegularExpression(QStringLiteral("^call "))).size(), 2);
    QCOMPARE(answers.entryList(QDir::Files), QStringList());

    // Without a fallback, screens that read as nothing are a failure.
    UnreadableScreens alone(X11ScreenGrabber::Fallback{});
    QSignalSpy aloneFailed(&alone, &ScreenGrabber::failed);
    alone.grab();
    QTRY_COMPARE(aloneFailed.size(), 1);
}

QTEST_MAIN(TestScreenPortal)
#include "tst_screenportal.moc"

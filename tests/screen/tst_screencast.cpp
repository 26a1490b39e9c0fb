/*
 * Runs the screen cast grabber end to end against two helper processes: one publishes a picture as
 * a PipeWire stream and names its node, the other is a scripted portal that is told that node and
 * logs the calls it takes. startCast() starts the stream first, because the portal cannot be
 * started without a node. A test then drives a grabber with grab() and release(), waits on its
 * signals and reads from the log what the desktop was asked for. The log's path, the token store
 * and the process-wide stream opener are set afresh by init() for each test and data row; the
 * picture is made once and shared.
 */
#include "frame_reader.h"
#include "helper_process.h"
#include "pipewire_screen_stream.h"
#include "qr_frames.h"
#include "screen_cast_grabber.h"
#include "screen_reader.h"
#include "screen_scanner.h"
#include "scripted_screen_grabber.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Both drawn into the picture and compared with what the scanner reports, so one text is followed
// through the whole trip.
const QString Link = QStringLiteral("otpauth://totp/ACME:dana?secret=JBFHX9CSUMMI2IFV");
// Short enough for a test; the app waits 30 s.
constexpr int AnswerTimeout = 3000;

// A picture of a QR code as the producer publishes it.
QString codePicture(const QTemporaryDir &dir)
{
    // The file goes when the caller's temporary directory is destroyed, so the directory has to
    // outlive the processes that are given this path.
    const QString path = dir.filePath(QStringLiteral("code.png"));
    // The tests compare the size of a grabbed frame with this 800x600.
    QrFrames::screen(QSize(800, 600), {{Link, {0.5, 0.5}, 300}}).save(path);
    return path;
}

// The scripted portal's record of the calls it took.
QList<QJsonObject> calls(const QString &log, const QString &method)
{
    // Opened anew on each call, because the portal is another process that may still be writing.
    // That is what lets the tests poll this function with QTRY_COMPARE.
    QFile file(log);
    QList<QJsonObject> found;
    // No log yet counts as no calls, so a poll that starts too early simply tries again.
    if (!file.open(QIODevice::ReadOnly))
        return found;
    // One JSON object per line. The empty piece after the last newline, or a line only half
    // written, does not parse and gives an empty object, whose missing method equals none of the
    // names asked for.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject call = QJsonDocument::fromJson(line).object();
        if (call.value(QStringLiteral("method")).toString() == method)
            found.append(call);
    }
    return found;
}

// Keeps the restore token in memory in place of the app's own storage, so that a test can plant a
// token or read the one that was saved.
struct Tokens {
    QString stored;
    // Both functions capture `this`, so the object must stay at its address for as long as a
    // grabber holds them. init() assigns into tokens_, which leaves the address as it is.
    ScreenCastGrabber::Tokens store()
    {
        return {[this] { return stored; }, [this](const QString &token) { stored = token; }};
    }
};

} // namespace

// The portal's screen cast against a real PipeWire daemon: a producer of ours publishes a
// picture as a video stream, and a scripted portal on a private bus hands out its node.
class TestScreenCast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void codeInTheStreamIsFound();
    void restoreTokenOpensTheNextScan();
    void releaseClosesTheSession();
    void portalAnswerDecidesTheWay_data();
    void portalAnswerDecidesTheWay();
    void forgedAnswerIsIgnored();
    void badFramesAreNeverRead_data();
    void badFramesAreNeverRead();
    void missingPipeWireFails();

private:
    // The producer of the code's picture, with `arguments`, and a portal in `mode` handing out
    // its node; the portal is null when either did not start.
    struct Cast {
        // Declared first and so destroyed last: the portal goes before the stream whose node it
        // hands out. Tests declare the Cast before the grabber for the same reason, so the grabber
        // goes first of all.
        std::unique_ptr<HelperProcess> stream;
        std::unique_ptr<HelperProcess> portal;
    };
    Cast startCast(const QString &mode, const QStringList &arguments = {});
    std::unique_ptr<HelperProcess> startPortal(const QString &mode, const QString &node);
    std::unique_ptr<HelperProcess> startStream(const QStringList &arguments, QString *node);
    std::unique_ptr<ScreenCastGrabber> makeGrabber();

    QTemporaryDir dir_;
    QString picture_;
    // One path per test and data row, passed to the portal by startPortal() and read back through
    // calls().
    QString log_;
    Tokens tokens_;
};

void TestScreenCast::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The grabber is given QDBusConnection::sessionBus(), which takes its address from this
    // variable. A failure in initTestCase() makes Qt Test run none of the test functions.
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "a private bus is needed");
    picture_ = codePicture(dir_);
}

void TestScreenCast::init()
{
    // The opener is global and missingPipeWireFails() replaces it, so the real one is set again
    // before each test.
    setScreenStreamOpener(&openPipeWireScreenStream);
    // A token kept from the test before would be sent as restore_token, which
    // codeInTheStreamIsFound() requires to be absent.
    tokens_ = {};
    // The row's tag is added after the ending, with dashes for spaces: the row "no answer to
    // Start" logs to "portalAnswerDecidesTheWay.logno-answer-to-Start". A test without data has a
    // null tag and keeps the plain name.
    log_ = dir_.filePath(QStringLiteral("%1.log").arg(QTest::currentTestFunction()));
    if (const char *row = QTest::currentDataTag())
        log_ += QString::fromUtf8(row).replace(u' ', u'-');
    // The tests count calls over the whole file, so lines left under the same name by an earlier
    // run would add to the counts.
    QFile::remove(log_);
}

void TestScreenCast::cleanup()
{
    // Runs after a failed test too. The opener set by missingPipeWireFails() refers to a local
    // variable of that test and may not stay in place once the function has returned.
    setScreenStreamOpener({});
}

std::unique_ptr<HelperProcess> TestScreenCast::startPortal(const QString &mode, const QString &node)
{
    auto portal = std::make_unique<HelperProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(SCREENCAST_PORTAL), QStringLiteral("--node"), node,
                    QStringLiteral("--log"), log_, QStringLiteral("--mode"), mode,
                    QStringLiteral("--screenshot"), picture_});
    // Only a null string means failure here; an empty one is accepted. startStream() is stricter,
    // since an empty node could not be handed on.
    if (portal->waitFor(QStringLiteral("ready")).isNull())
        return nullptr;
    return portal;
}

// Writes `*node` in either case; when it comes out empty the process just started is destroyed on
// return and the caller gets null.
std::unique_ptr<HelperProcess> TestScreenCast::startStream(const QStringList &arguments,
                                                           QString *node)
{
    auto stream = std::make_unique<HelperProcess>(QStringLiteral(PICTURE_STREAM), arguments);
    *node = stream->waitFor(QStringLiteral("node "));
    // The move has to be written out: inside a conditional expression a local is not moved
    // implicitly, and a unique_ptr cannot be copied.
    return node->isEmpty() ? nullptr : std::move(stream);
}

TestScreenCast::Cast TestScreenCast::startCast(const QString &mode, const QStringList &arguments)
{
    Cast cast;
    QString node;
    // The picture's path goes last, after the options, as in "--fault short <picture>".
    cast.stream = startStream(QStringList(arguments) << picture_, &node);
    // Without a stream no portal is started, so a test that checks cast.portal has checked both.
    if (cast.stream)
        cast.portal = startPortal(mode, node);
    return cast;
}

std::unique_ptr<ScreenCastGrabber> TestScreenCast::makeGrabber()
{
    // The fallback's picture is 64x64 and the stream's 800x600, so the size of a grabbed image
    // tells which way it came.
    ScriptedScreenGrabber::Script screenshot{ScriptedScreenGrabber::Script::Answer::Picture,
                                             QImage(64, 64, QImage::Format_RGB32)};
    // Makes the fallback a one-shot grabber, so that continuous() is false once the grabber has
    // switched to it; portalAnswerDecidesTheWay() checks this.
    screenshot.continuous = false;
    // The script is captured by copy because the function that makes the fallback is kept by the
    // grabber, beyond the end of this one.
    auto grabber = std::make_unique<ScreenCastGrabber>(
        [screenshot] { return std::make_unique<ScriptedScreenGrabber>(screenshot); },
        QDBusConnection::sessionBus(), tokens_.store());
    grabber->setAnswerTimeout(AnswerTimeout);
    return grabber;
}

// The whole way: the code in the stream reaches the owner, what the app asked the desktop for
// is what it should, the desktop's token is kept and the session closes once the code is taken.
void TestScreenCast::codeInTheStreamIsFound()
{
    const Cast cast = startCast(QStringLiteral("ok"));
    QVERIFY(cast.portal);

    QStringList found;
    ScreenScanner scanner(std::make_unique<ScreenReader>(makeGrabber()));
    // Returning true accepts the text, and the wait below ends on handled().
    scanner.onFound = [&found](const QString &text) {
        found << text;
        return true;
    };
    bool failed = false;
    scanner.onFailure = [&failed] { failed = true; };
    scanner.start();
    // Ends on either outcome, so a failure shows at once and not after the full 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(scanner.handled() || failed, 20'000);
    QVERIFY(!failed);
    QCOMPARE(found, QStringList{Link});

    const QList<QJsonObject> selected = calls(log_, QStringLiteral("SelectSources"));
    QCOMPARE(selected.size(), 1);
    const QJsonObject options = selected.first().value(QStringLiteral("options")).toObject();
    QCOMPARE(options.value(QStringLiteral("types")).toInt(), 1);
    // The default of true makes a missing option fail as well: `multiple` has to be sent, and be
    // false. For the numbers around it toInt() gives 0 when the option is missing, which none of
    // them expects.
    QCOMPARE(options.value(QStringLiteral("multiple")).toBool(true), false);
    QCOMPARE(options.value(QStringLiteral("cursor_mode")).toInt(), 1);
    QCOMPARE(options.value(QStringLiteral("persist_mode")).toInt(), 2);
    // The token store is empty here, and then the option has to be left out, not sent empty.
    QVERIFY(!options.contains(QStringLiteral("restore_token")));
    QCOMPARE(tokens_.stored, QStringLiteral("token-1"));
    // The close is logged by another process, so it may show up a little after the scanner is
    // done.
    QTRY_COMPARE(calls(log_, QStringLiteral("Session.Close")).size(), 1);
}

void TestScreenCast::restoreTokenOpensTheNextScan()
{
    const Cast cast = startCast(QStringLiteral("ok"));
    QVERIFY(cast.portal);
    // Planted after init() has emptied the store; the grabber finds it through the functions made
    // by store().
    tokens_.stored = QStringLiteral("token-from-last-time");

    const auto grabber = makeGrabber();
    QSignalSpy grabbed(grabber.get(), &ScreenGrabber::grabbed);
    grabber->grab();
    QVERIFY(grabbed.wait(20'000));
    const QList<QJsonObject> selected = calls(log_, QStringLiteral("SelectSources"));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()
                 .value(QStringLiteral("options"))
                 .toObject()
                 .value(QStringLiteral("restore_token"))
                 .toString(),
             QStringLiteral("token-from-last-time"));
    // The desktop's new token replaces the one used.
    QCOMPARE(tokens_.stored, QStringLiteral("token-1"));
}

// Takes one grabber through three rounds: two frames from one session, a new session after
// release(), and a release before the portal's answer can be handled.
void TestScreenCast::releaseClosesTheSession()
{
    const Cast cast = startCast(QStringLiteral("ok"));
    QVERIFY(cast.portal);

    const auto grabber = makeGrabber();
    QSignalSpy grabbed(grabber.get(), &ScreenGrabber::grabbed);
    QSignalSpy failed(grabber.get(), &ScreenGrabber::failed);
    grabber->grab();
    QVERIFY(grabbed.wait(20'000));
    QCOMPARE(grabbed.first().first().value<QImage>().size(), QSize(800, 600));
    // Frames come while asked for.
    grabber->grab();
    // wait() counts only signals that arrive during the call, so this needs a second frame; the
    // first one does not satisfy it.
    QVERIFY(grabbed.wait(5000));

    grabber->release();
    QTRY_COMPARE(calls(log_, QStringLiteral("Session.Close")).size(), 1);
    // The next scan opens a session of its own, with the token the first one got.
    grabber->grab();
    QVERIFY(grabbed.wait(20'000));
    // The two grabs before the release shared one session and the grab after it opened the other,
    // which makes two.
    QCOMPARE(calls(log_, QStringLiteral("CreateSession")).size(), 2);
    QCOMPARE(calls(log_, QStringLiteral("SelectSources"))
                 .last()
                 .value(QStringLiteral("options"))
                 .toObject()
                 .value(QStringLiteral("restore_token"))
                 .toString(),
             QStringLiteral("token-1"));
    QCOMPARE(failed.size(), 0);

    // Released while the desktop still answers: that session is closed too.
    grabber->release();
    // The test does not return to its event loop between these two calls, so the release comes
    // while the opening is still under way.
    grabber->grab();
    grabber->release();
    // The counts are compared with each other, not with a number, and both are read again on each
    // try: the log may still be growing on either side.
    QTRY_COMPARE(calls(log_, QStringLiteral("Session.Close")).size(),
                 calls(log_, QStringLiteral("CreateSession")).size());
}

// A refusal, or no screen cast at all, leaves one screenshot per request; a portal that
// misbehaves leaves the screen unread. Whatever was opened is closed either way.
void TestScreenCast::portalAnswerDecidesTheWay_data()
{
    // `mode` goes to the portal script. `fallsBack` picks the outcome: true expects one picture
    // from the scripted grabber and no failure, false one failure and no picture.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("fallsBack");
    QTest::newRow("the user cancels the picker") << QStringLiteral("refuse") << true;
    QTest::newRow("the desktop ends the selection") << QStringLiteral("cancel-select") << true;
    QTest::newRow("no screen cast at all") << QStringLiteral("no-screencast") << true;
    QTest::newRow("streams of the wrong type") << QStringLiteral("wrong-shape") << false;
    QTest::newRow("an unknown response code") << QStringLiteral("unknown-code") << false;
    // No answer comes in this row, so only the grabber's own timeout can end it. The test
    // therefore waits AnswerTimeout + 5000 = 8000 ms.
    QTest::newRow("no answer to Start") << QStringLiteral("silent") << false;
}

void TestScreenCast::portalAnswerDecidesTheWay()
{
    QFETCH(QString, mode);
    QFETCH(bool, fallsBack);
    // No stream is published. The rows are expected to end before a frame is read, so the node's
    // number does not matter.
    const auto portal = startPortal(mode, QStringLiteral("1"));
    QVERIFY(portal);
    const auto grabber = makeGrabber();
    QSignalSpy grabbed(grabber.get(), &ScreenGrabber::grabbed);
    QSignalSpy failed(grabber.get(), &ScreenGrabber::failed);
    // The counter is static and shared by the scripted grabbers of all rows, so only its growth
    // says something about this one.
    const int before = ScriptedScreenGrabber::grabs();
    grabber->grab();
    QVERIFY((fallsBack ? grabbed : failed).wait(AnswerTimeout + 5000));
    QCOMPARE(grabbed.size(), fallsBack ? 1 : 0);
    QCOMPARE(failed.size(), fallsBack ? 0 : 1);
    QCOMPARE(grabber->usesFallback(), fallsBack);
    QCOMPARE(grabber->continuous(), !fallsBack);
    QCOMPARE(ScriptedScreenGrabber::grabs(), before + (fallsBack ? 1 : 0));
    // Also holds for a row in which no session is created: the log then has 0 of both calls.
    QTRY_COMPARE(calls(log_, QStringLiteral("Session.Close")).size(),
                 calls(log_, QStringLiteral("CreateSession")).size());
}

// Anyone on the bus may send a Response for the request's path; only the portal's counts.
void TestScreenCast::forgedAnswerIsIgnored()
{
    const Cast cast = startCast(QStringLiteral("other-sender"));
    QVERIFY(cast.portal);
    const auto grabber = makeGrabber();
    QSignalSpy grabbed(grabber.get(), &ScreenGrabber::grabbed);
    QSignalSpy failed(grabber.get(), &ScreenGrabber::failed);
    grabber->grab();
    QVERIFY(grabbed.wait(20'000));
    // The stream's size: a picture from the fallback would be 64x64.
    QCOMPARE(grabbed.first().first().value<QImage>().size(), QSize(800, 600));
    QCOMPARE(failed.size(), 0);
    QVERIFY(!grabber->usesFallback());
}

void TestScreenCast::badFramesAreNeverRead_data()
{
    // Options for the process that publishes the stream. The portal runs in its "ok" mode
    // throughout, so the frames are the only thing that differs between rows.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("chunk larger than its buffer")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("short")};
    QTest::newRow("chunk a row short")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("truncated")};
    QTest::newRow("stride beyond the buffer")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("stride")};
    QTest::newRow("offset at the end")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("offset")};
    QTest::newRow("empty chunks") << QStringList{QStringLiteral("--fault"),
                                                 QStringLiteral("empty")};
    QTest::newRow("a format not asked for")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("format")};
    // With no frame there is nothing to refuse, so the failure has to come from a wait that runs
    // out.
    QTest::newRow("no frame at all")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("stall"),
                       QStringLiteral("--stall-after"), QStringLiteral("0")};
}

void TestScreenCast::badFramesAreNeverRead()
{
    QFETCH(QStringList, arguments);
    const Cast cast = startCast(QStringLiteral("ok"), arguments);
    QVERIFY(cast.portal);
    const auto grabber = makeGrabber();
    QSignalSpy grabbed(grabber.get(), &ScreenGrabber::grabbed);
    QSignalSpy failed(grabber.get(), &ScreenGrabber::failed);
    grabber->grab();
    QVERIFY(failed.wait(AnswerTimeout + 10'000));
    QCOMPARE(grabbed.size(), 0);
    QTRY_COMPARE(calls(log_, QStringLiteral("Session.Close")).size(), 1);
}

void TestScreenCast::missingPipeWireFails()
{
    // Stream and portal both work here, which leaves the opener set below as the one step that
    // fails.
    const Cast cast = startCast(QStringLiteral("ok"));
    QVERIFY(cast.portal);
    bool opened = false;
    // Returns no stream, as when PipeWire cannot be used. It closes the descriptor it was given,
    // since there is no stream to pass it to.
    setScreenStreamOpener([&opened](int fd, quint32, ScreenStream::Handlers) {
        opened = true;
        ::close(fd);
        return std::unique_ptr<ScreenStream>();
    });
    const auto grabber = makeGrabber();
    QSignalSpy failed(grabber.get(), &ScreenGrabber::failed);
    grabber->grab();
    QVERIFY(failed.wait(AnswerTimeout + 5000));
    // Shows that the portal's part went through and the failure came at the stream. That is no
    // refusal by the user, so the fallback must stay unused.
    QVERIFY(opened);
    QVERIFY(!grabber->usesFallback());
}

QTEST_MAIN(TestScreenCast)
#include "tst_screencast.moc"

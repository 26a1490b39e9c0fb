#include "qr_frames.h"
#include "screen_reader.h"
#include "screen_scanner.h"
#include "scripted_screen_grabber.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Refused = QStringLiteral("otpauth://hotp/ACME:old?secret=MZXW6YTBOI");
const QString Accepted = QStringLiteral("otpauth://totp/ACME:carol?secret=MZXW6YTBOI");

// A scanner over a screen that shows `picture` at every grab, or refuses to be read.
struct Screen {
    explicit Screen(ScriptedScreenGrabber::Script script)
        : scanner(std::make_unique<ScreenReader>(std::make_unique<ScriptedScreenGrabber>(script)))
    {
        scanner.onFound = [this](const QString &text) {
            offered << text;
            return text == Accepted;
        };
        scanner.onFailure = [this] { ++failures; };
    }

    static Screen showing(const QList<QrFrames::Placed> &codes)
    {
        return Screen({ScriptedScreenGrabber::Script::Answer::Picture,
                       QrFrames::scene(QSize(1280, 720), codes)});
    }

    ScreenScanner scanner;
    QStringList offered;
    int failures = 0;
};

} // namespace

// The screen's scanner: what of the codes on screen reaches the owner, and when it stops.
class TestScreenScanner : public QObject {
    Q_OBJECT

private slots:
    void refusedCodeDoesNotHideTheNext();
    void onlyLinksAreOffered();
    void takenCodeStopsTheScreen();
    void unreadableScreenIsReportedOnce();
    void viewGoneEndsEverything();
    void grabInFlightOutlivesItsReader();
    void onRequestScreenIsReadOncePerPress();
    void takenCodeReleasesTheScreen();
};

void TestScreenScanner::refusedCodeDoesNotHideTheNext()
{
    Screen screen = Screen::showing({{Refused, {0.3, 0.5}, 300}, {Accepted, {0.7, 0.5}, 300}});
    screen.scanner.start();
    QTRY_VERIFY(screen.scanner.handled());
    QCOMPARE(screen.offered.last(), Accepted);
    QVERIFY(screen.offered.size() <= 2);
    QCOMPARE(screen.failures, 0);
}

void TestScreenScanner::onlyLinksAreOffered()
{
    Screen screen = Screen::showing({{QStringLiteral("https://example.com/admin")}});
    screen.scanner.start();
    const int before = ScriptedScreenGrabber::grabs();
    // Pictures go on being taken and read; nothing is offered.
    QTRY_VERIFY(ScriptedScreenGrabber::grabs() >= before + 3);
    QVERIFY(screen.offered.isEmpty());
    QVERIFY(!screen.scanner.handled());
}

void TestScreenScanner::takenCodeStopsTheScreen()
{
    Screen screen = Screen::showing({{Accepted}});
    screen.scanner.start();
    QTRY_VERIFY(screen.scanner.handled());
    const int grabs = ScriptedScreenGrabber::grabs();
    QTest::qWait(600);
    QCOMPARE(ScriptedScreenGrabber::grabs(), grabs);
    QCOMPARE(screen.offered, QStringList{Accepted});
}

void TestScreenScanner::unreadableScreenIsReportedOnce()
{
    Screen screen({ScriptedScreenGrabber::Script::Answer::Refusal, {}});
    screen.scanner.start();
    QTRY_COMPARE(screen.failures, 1);
    QVERIFY(screen.scanner.failed());
    QTest::qWait(300);
    QCOMPARE(screen.failures, 1);
}

void TestScreenScanner::viewGoneEndsEverything()
{
    Screen screen = Screen::showing({{Accepted}});
    screen.scanner.start();
    screen.scanner.viewGone();
    QTest::qWait(600);
    QVERIFY(screen.offered.isEmpty());
    QCOMPARE(screen.failures, 0);
}

// The portal's answer names a picture of the screen that only its grabber deletes: a reader
// that goes while a grab is out leaves the grabber to take the answer.
void TestScreenScanner::grabInFlightOutlivesItsReader()
{
    ScriptedScreenGrabber::Script screenshot;
    screenshot.continuous = false;
    auto grabber = std::make_unique<ScriptedScreenGrabber>(screenshot);
    QPointer<ScreenGrabber> left = grabber.get();
    {
        ScreenReader reader(std::move(grabber));
        reader.start(); // a grab that is never answered
    }
    QVERIFY(left);
    emit left->grabbed(QImage(8, 8, QImage::Format_RGB32));
    QTRY_VERIFY(!left);

    // An idle reader takes its grabber with it.
    auto idle = std::make_unique<ScriptedScreenGrabber>(ScriptedScreenGrabber::Script{});
    QPointer<ScreenGrabber> gone = idle.get();
    {
        ScreenReader reader(std::move(idle));
    }
    QVERIFY(!gone);

    // A stream's grab ends with its release: nothing is left waiting for it.
    auto stream = std::make_unique<ScriptedScreenGrabber>(ScriptedScreenGrabber::Script{});
    QPointer<ScreenGrabber> streamGone = stream.get();
    {
        ScreenReader reader(std::move(stream));
        reader.start();
    }
    QVERIFY(!streamGone);
}

// Where each picture shows on the desktop (a screenshot's flash), one is taken when the cover
// opens and one for each press after that; a loop would have taken one every 250 ms.
void TestScreenScanner::onRequestScreenIsReadOncePerPress()
{
    ScriptedScreenGrabber::Script script{ScriptedScreenGrabber::Script::Answer::Picture,
                                         QrFrames::scene(QSize(640, 360), {})};
    script.continuous = false;
    ScreenReader *reader = nullptr;
    auto owned = std::make_unique<ScreenReader>(std::make_unique<ScriptedScreenGrabber>(script));
    reader = owned.get();
    ScreenScanner scanner(std::move(owned));
    QSignalSpy offered(&scanner, &ScreenScanner::waitsForRequestChanged);
    const int before = ScriptedScreenGrabber::grabs();

    scanner.start();
    QTRY_VERIFY(scanner.waitsForRequest());
    QTest::qWait(1200);
    QCOMPARE(ScriptedScreenGrabber::grabs(), before + 1);

    scanner.readAgain();
    QVERIFY(!scanner.waitsForRequest());
    scanner.readAgain(); // a second press while the first is read adds nothing
    QTRY_VERIFY(scanner.waitsForRequest());
    QTest::qWait(600);
    QCOMPARE(ScriptedScreenGrabber::grabs(), before + 2);
    QVERIFY(offered.size() >= 3);

    reader->stop();
    QVERIFY(!scanner.waitsForRequest());
    scanner.readAgain();
    QTest::qWait(100);
    QCOMPARE(ScriptedScreenGrabber::grabs(), before + 2);
}

// What a screen cast opened for the cover closes once a code is taken.
void TestScreenScanner::takenCodeReleasesTheScreen()
{
    Screen screen = Screen::showing({{Accepted}});
    const int before = ScriptedScreenGrabber::releases();
    screen.scanner.start();
    QTRY_VERIFY(screen.scanner.handled());
    QVERIFY(ScriptedScreenGrabber::releases() > before);
}

QTEST_MAIN(TestScreenScanner)
#include "tst_screenscanner.moc"

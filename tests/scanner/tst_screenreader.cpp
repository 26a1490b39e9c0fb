/*
 * Tests the screen reader's loop of grabbing and decoding, first on a real X display and then with
 * scripted grabbers. For the display tests a window shows a generated picture, and the test waits
 * until the screen holds exactly those pixels before the reader starts, so a wrong result cannot
 * come from a half-drawn window. The scripted grabbers count their grabs, which shows that a
 * refusal ends the loop and that a new grab follows each decode. The fixture display must be set
 * up before the application object exists.
 */
#include "fixture_display.h"
#include "qr_frames.h"
#include "screen_grabber.h"
#include "screen_reader.h"
#include "scripted_screen_grabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

using QrFrames::Placed;

const QString Link =
    QStringLiteral("otpauth://totp/ACME:alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME");
const QString Other =
    QStringLiteral("otpauth://totp/Example:bob@example.org?secret=KRSXG5CTMVRXEZLU&issuer=Example");
// Both where the window is placed and where show() reads the screen back; the pictures are made in
// this size.
const QRect WindowArea(300, 150, 1100, 700);

// A plain window of ours showing a picture, somewhere on the screen.
class PictureWindow : public QRasterWindow {
public:
    explicit PictureWindow(QImage picture)
        : picture_(std::move(picture))
    {
        // Without a frame the picture's top left corner is the window's own, so no title bar or
        // border shifts the pixels that show() compares.
        setFlag(Qt::FramelessWindowHint);
        setGeometry(QRect(WindowArea.topLeft(), picture_.size()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

// Shows `picture` and waits until the X server holds it, pixel for pixel.
bool show(PictureWindow &window, const QImage &picture)
{
    window.show();
    // Exposure alone does not mean that the painted pixels have reached the screen, hence the
    // comparison that follows.
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QScreen *screen = QGuiApplication::primaryScreen();
    return QTest::qWaitFor(
        [&] {
            // Window 0 is the whole screen, so this reads what is really visible in the area,
            // including anything that might cover the window.
            const QImage onScreen = screen
                                        ->grabWindow(0, WindowArea.x(), WindowArea.y(),
                                                     picture.width(), picture.height())
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
            // Both sides are brought to one format, because images in different formats do not
            // compare equal even when they look the same.
            return onScreen == picture.convertToFormat(QImage::Format_RGB32);
        },
        10000);
}

QStringList texts(const QList<DetectedObject> &objects)
{
    QStringList found;
    for (const DetectedObject &object : objects)
        found << object.text.value_or(QString());
    return found;
}

} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsCodesOffTheScreen_data();
    void readsCodesOffTheScreen();
    void keepsReadingAnEmptyScreen();
    void stoppedReaderReportsNothing();
    void grabberFailureIsReportedOnce();
    void grabsOnlyAfterEachDecode();
};

// An empty factory leaves the reader with its default grabber; tests that need a scripted one set
// it themselves.
void TestScreenReader::init()
{
    ScreenReader::setGrabberFactory({});
}

void TestScreenReader::cleanup()
{
    ScreenReader::setGrabberFactory({});
}

void TestScreenReader::readsCodesOffTheScreen_data()
{
    QTest::addColumn<QList<Placed>>("codes");
    QTest::addColumn<bool>("dark");
    // Light-on-dark codes are read on the decoder's inverted turn, one picture later.
    QTest::addColumn<int>("pictures");
    // In the decoder's order: top to bottom.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("dark on light")
        << QList{Placed{Link, {0.5, 0.5}, 270}} << false << 1 << QStringList{Link};
    QTest::newRow("light on dark")
        << QList{Placed{Link, {0.5, 0.5}, 270}} << true << 2 << QStringList{Link};
    QTest::newRow("small, 3 pixels a module")
        << QList{Placed{Link, {0.3, 0.4}, 135}} << false << 1 << QStringList{Link};
    QTest::newRow("two codes") << QList{Placed{Link, {0.25, 0.3}, 270},
                                        Placed{Other, {0.75, 0.7}, 270}}
                               << false << 1 << QStringList{Link, Other};
    // Link is listed first and lies further left, but Other's 0.45 is above Link's 0.5, so Other
    // is expected first.
    QTest::newRow("two codes, the right one higher")
        << QList{Placed{Link, {0.25, 0.5}, 270}, Placed{Other, {0.75, 0.45}, 270}} << false << 1
        << QStringList{Other, Link};
}

void TestScreenReader::readsCodesOffTheScreen()
{
    QFETCH(QList<Placed>, codes);
    QFETCH(bool, dark);
    QFETCH(int, pictures);
    QFETCH(QStringList, expected);

    const QImage picture = QrFrames::screen(WindowArea.size(), codes, dark);
    PictureWindow window(picture);
    QVERIFY(show(window, picture));
    // Taken once the window is on screen, for the comparison at the end.
    const QPoint placed = window.position();

    ScreenReader reader;
    QSignalSpy detected(&reader, &ScreenReader::detected);
    QSignalSpy failed(&reader, &ScreenReader::failed);
    reader.start();
    QVERIFY(reader.running());
    QStringList found;
    // Waits for one delivery at a time and stops at the first that holds a code. With two pictures
    // allowed, an empty delivery 0 leads to a wait for delivery 1; with one allowed, an empty
    // delivery 0 leaves the result empty and the comparison fails.
    for (int picture = 0; picture < pictures && found.isEmpty(); ++picture) {
        QVERIFY(QTest::qWaitFor([&] { return detected.size() > picture; }, 20000));
        found = texts(detected.at(picture).at(0).value<QList<DetectedObject>>());
    }
    QCOMPARE(found, expected);
    QVERIFY(failed.isEmpty());
    // Our window was neither hidden nor moved to take the picture.
    QVERIFY(window.isExposed());
    QCOMPARE(window.position(), placed);
}

void TestScreenReader::keepsReadingAnEmptyScreen()
{
    const QImage picture = QrFrames::screen(WindowArea.size(), {});
    PictureWindow window(picture);
    QVERIFY(show(window, picture));

    ScreenReader reader;
    QSignalSpy detected(&reader, &ScreenReader::detected);
    QSignalSpy failed(&reader, &ScreenReader::failed);
    reader.start();
    // A screen without codes still gives a delivery for each picture read, with an empty list, and
    // counts neither as a failure nor as a reason to stop.
    QTRY_VERIFY_WITH_TIMEOUT(detected.size() >= 6, 30000);
    for (const QList<QVariant> &delivery : std::as_const(detected))
        QVERIFY(delivery.at(0).value<QList<DetectedObject>>().isEmpty());
    QVERIFY(failed.isEmpty());
    QVERIFY(reader.running());
}

void TestScreenReader::stoppedReaderReportsNothing()
{
    const QImage picture = QrFrames::screen(WindowArea.size(), {Placed{Link, {0.5, 0.5}, 270}});
    PictureWindow window(picture);
    QVERIFY(show(window, picture));

    ScreenReader reader;
    QSignalSpy detected(&reader, &ScreenReader::detected);
    reader.start();
    QTRY_VERIFY_WITH_TIMEOUT(!detected.isEmpty(), 20000);
    reader.stop();
    QVERIFY(!reader.running());
    // No events run between stop() and this count, so any delivery after it would come from a
    // reader that is already stopped.
    const qsizetype before = detected.size();
    // Longer than a few rounds of grabbing and decoding.
    QTest::qWait(1500);
    QCOMPARE(detected.size(), before);

    // Started again, it reads the screen as it is now.
    reader.start();
    QTRY_VERIFY_WITH_TIMEOUT(detected.size() > before, 20000);
    QCOMPARE(texts(detected.last().at(0).value<QList<DetectedObject>>()), QStringList{Link});
}

void TestScreenReader::grabberFailureIsReportedOnce()
{
    ScreenReader::setGrabberFactory([] {
        return std::make_unique<ScriptedScreenGrabber>(
            ScriptedScreenGrabber::Script{ScriptedScreenGrabber::Script::Answer::Refusal, {}});
    });
    // The count is static and shared by all scripted grabbers, so only the difference from here
    // belongs to this test.
    const int grabsBefore = ScriptedScreenGrabber::grabs();
    ScreenReader reader;
    QSignalSpy detected(&reader, &ScreenReader::detected);
    QSignalSpy failed(&reader, &ScreenReader::failed);
    reader.start();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(!reader.running());
    // Time for a retry to show itself; the reader must stay stopped, with one failure and one
    // grab.
    QTest::qWait(1000);
    QCOMPARE(failed.size(), 1);
    QVERIFY(detected.isEmpty());
    QCOMPARE(ScriptedScreenGrabber::grabs() - grabsBefore, 1);
}

// A picture is grabbed only once the one before it was decoded: never two in flight, never a
// picture dropped by a busy decoder.
void TestScreenReader::grabsOnlyAfterEachDecode()
{
    const QImage picture = QrFrames::screen({1920, 1080}, {Placed{Link, {0.6, 0.5}, 270}});
    // The picture is captured by value, so the stored factory does not depend on this function's
    // local.
    ScreenReader::setGrabberFactory([picture] {
        return std::make_unique<ScriptedScreenGrabber>(
            ScriptedScreenGrabber::Script{ScriptedScreenGrabber::Script::Answer::Picture, picture});
    });
    const int grabsBefore = ScriptedScreenGrabber::grabs();
    ScreenReader reader;
    QList<int> grabsAtDelivery;
    connect(&reader, &ScreenReader::detected, this, [&](const QList<DetectedObject> &objects) {
        // A failed comparison returns from the lambda only. It is still recorded as a test
        // failure, but that delivery adds no count.
        QCOMPARE(texts(objects), QStringList{Link});
        grabsAtDelivery << ScriptedScreenGrabber::grabs() - grabsBefore;
    });
    reader.start();
    QTRY_VERIFY_WITH_TIMEOUT(grabsAtDelivery.size() >= 4, 30000);
    reader.stop();
    // Delivery 0 must have seen one grab, delivery 1 two, and so on. A grab begun before the
    // decode was done would make the first count 2 instead of 1. More than four deliveries may
    // have come in, so all of them are checked.
    for (int delivery = 0; delivery < grabsAtDelivery.size(); ++delivery)
        QCOMPARE(grabsAtDelivery.at(delivery), delivery + 1);
}

int main(int argc, char **argv)
{
    // Qt connects to the display when the application object is built, so choosing the display
    // afterwards would have no effect. Without one no test runs and the program exits with 1.
    if (!useFixtureDisplay())
        return 1;
    QGuiApplication app(argc, argv);
    TestScreenReader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenreader.moc"

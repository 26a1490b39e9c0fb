/*
 * Checks the path from a picture to the decoded text, using codes drawn by the test instead of a
 * device. Frames enter either through the camera source's sink or straight into a FrameReader, are
 * decoded on its worker thread, and come back as a list of objects handled on the test's own
 * thread. Every wait therefore runs the event loop, since a delivery cannot arrive while this
 * thread blocks. The data-driven tests vary pixel format, size, placement and brightness, and the
 * rest use semaphores to hold the worker inside a decode and see what happens to input that comes
 * meanwhile.
 */
#include "frame_reader.h"
#include "qr_decoder.h"
#include "qr_frames.h"
#include "qt_camera_source.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

using Format = QVideoFrameFormat::PixelFormat;
using QrFrames::Placed;

const QString Link =
    QStringLiteral("otpauth://totp/ACME:alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME");
const QSize Hd(1280, 720);
const QSize FullHd(1920, 1080);

// The decoding path of the real camera, fed by hand: frames go into the sink the camera would
// write, through the reader's worker, and come back on this thread.
struct Camera {
    // The source gets the address of `preview`, which is declared before it and so is built first
    // and destroyed last. The handler captures `this`, so a Camera has to stay where it was built.
    Camera()
        : source(&preview)
    {
        source.setDetectionHandler(
            [this](const QList<DetectedObject> &objects) { deliveries.append(objects); });
        source.limitToQrCodes();
        source.showPreview();
    }

    // Shows `picture` until a delivery holds a code, at most `frames` times; the texts found.
    // Each time is a frame of its own, as from a camera: a sink ignores the same frame twice.
    QStringList readWithin(const QImage &picture, Format format, int frames)
    {
        // One frame is in flight at a time: the next is shown only after the last was delivered,
        // since a busy worker drops what it is given. A timeout returns the same empty list as
        // frames without a code, so callers also check the number of deliveries to tell the two
        // apart.
        for (int shown = 0; shown < frames; ++shown) {
            const qsizetype before = deliveries.size();
            source.frameInput()->setVideoFrame(QrFrames::frame(picture, format));
            if (!QTest::qWaitFor([&] { return deliveries.size() > before; }, 20000))
                return {};
            QStringList texts;
            // An object without text adds an empty string, which still makes the list non-empty
            // and ends the search. The caller's comparison then fails instead of the gap being
            // passed over.
            for (const DetectedObject &object : deliveries.last())
                texts << object.text.value_or(QString());
            if (!texts.isEmpty())
                return texts;
        }
        return {};
    }

    QVideoSink preview;
    QtCameraSource source;
    QList<QList<DetectedObject>> deliveries;
};

} // namespace

class TestQrDecoding : public QObject {
    Q_OBJECT

private slots:
    void readsCameraFrames_data();
    void readsCameraFrames();
    void emptyFramesAreDeliveredEmpty();
    void mainThreadNeverDecodes();
    void readsPictures_data();
    void readsPictures();
    void picturesWaitTheirTurnWithFrames();
};

// The `frames` column is an exact count, not just a limit: the test compares it with the number of
// deliveries. A dark page read from its first frame would fail its row just as one needing a third
// would.
void TestQrDecoding::readsCameraFrames_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QList<Placed>>("codes");
    QTest::addColumn<bool>("darkPage");
    QTest::addColumn<bool>("outOfFocus");
    // Plain codes are read from the first frame; light-on-dark ones take one frame more.
    QTest::addColumn<int>("frames");

    const QList<std::pair<const char *, Format>> formats = {
        {"YUYV", QVideoFrameFormat::Format_YUYV},     {"UYVY", QVideoFrameFormat::Format_UYVY},
        {"NV12", QVideoFrameFormat::Format_NV12},     {"I420", QVideoFrameFormat::Format_YUV420P},
        {"BGRA", QVideoFrameFormat::Format_BGRA8888}, {"XRGB", QVideoFrameFormat::Format_XRGB8888},
        {"RGBX", QVideoFrameFormat::Format_RGBX8888},
    };
    // Two sizes times seven formats give fourteen rows, named like "YUYV 1280x720". The rows after
    // them change one difficulty at a time on a single format.
    for (const QSize size : {Hd, FullHd}) {
        for (const auto &[name, format] : formats) {
            QTest::addRow("%s %dx%d", name, size.width(), size.height())
                << size << format << QList{Placed{Link}} << false << false << 1;
        }
    }
    // The whole text is expected back, leading words included; picking out the link is not the
    // decoder's work.
    QTest::newRow("leading words")
        << Hd << QVideoFrameFormat::Format_NV12 << QList{Placed{"Scan with your phone: " + Link}}
        << false << false << 1;
    QTest::newRow("two codes") << FullHd << QVideoFrameFormat::Format_NV12
                               << QList{Placed{Link, {0.28, 0.5}, 420},
                                        Placed{"https://example.com/help", {0.75, 0.5}, 420}}
                               << false << false << 1;
    QTest::newRow("turned 30 degrees")
        << Hd << QVideoFrameFormat::Format_YUYV << QList{Placed{Link, {0.5, 0.5}, 360, 30}} << false
        << false << 1;
    QTest::newRow("upside down, small")
        << FullHd << QVideoFrameFormat::Format_YUV420P << QList{Placed{Link, {0.3, 0.7}, 240, 180}}
        << false << false << 1;
    QTest::newRow("filling the frame")
        << FullHd << QVideoFrameFormat::Format_YUYV << QList{Placed{Link, {0.5, 0.5}, 1060}}
        << false << false << 1;
    QTest::newRow("out of focus") << Hd << QVideoFrameFormat::Format_NV12
                                  << QList{Placed{Link, {0.5, 0.5}, 420}} << false << true << 1;
    QTest::newRow("dark page, YUYV")
        << FullHd << QVideoFrameFormat::Format_YUYV << QList{Placed{Link}} << true << false << 2;
    QTest::newRow("dark page, BGRA")
        << Hd << QVideoFrameFormat::Format_BGRA8888 << QList{Placed{Link}} << true << false << 2;
}

void TestQrDecoding::readsCameraFrames()
{
    QFETCH(QSize, size);
    QFETCH(Format, format);
    QFETCH(QList<Placed>, codes);
    QFETCH(bool, darkPage);
    QFETCH(bool, outOfFocus);
    QFETCH(int, frames);

    QImage picture = QrFrames::scene(size, codes, darkPage);
    // For 1280x720 the picture shrinks to 427x240 and grows back to full size. Both steps need
    // smooth scaling: the first averages about three pixels into one, the second blends between
    // them, so edges turn into ramps.
    if (outOfFocus) {
        // Each module spread over its neighbours, as by a lens that has not settled.
        picture = picture.scaled(size / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Checked first, so that a format the helper cannot produce shows up here and not as a
    // 20-second wait for a delivery.
    QVERIFY(QrFrames::frame(picture, format).isValid());
    Camera camera;
    const QStringList texts = camera.readWithin(picture, format, frames);

    QSet<QString> expected;
    for (const Placed &code : codes)
        expected.insert(code.text);
    // The set ignores the order in which codes are found, but it would also hide a repeat: Link,
    // Link and the help address make the same set as one of each. The size check after it catches
    // that.
    QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()), expected);
    QCOMPARE(texts.size(), codes.size());
    QCOMPARE(camera.deliveries.size(), frames);
    // Every frame was also shown.
    QCOMPARE(camera.preview.videoFrame().size(), size);
}

// A frame without a code must still produce a delivery, an empty one. The empty result alone would
// also come from a timeout on the first frame, so the count of three is what proves each frame was
// answered.
void TestQrDecoding::emptyFramesAreDeliveredEmpty()
{
    Camera camera;
    QVERIFY(
        camera.readWithin(QrFrames::scene(Hd, {}), QVideoFrameFormat::Format_NV12, 3).isEmpty());
    QCOMPARE(camera.deliveries.size(), 3);
}

// A decoder that takes as long as the test says: frames meanwhile are dropped, and this thread
// keeps running its timers.
void TestQrDecoding::mainThreadNeverDecodes()
{
    // `started` tells this thread that the worker is inside the job, and `release` lets the job
    // finish. Each job that runs takes one permit of each, so every accepted read needs its own
    // pair.
    QSemaphore started;
    QSemaphore release;
    QList<QThread *> decodingThreads;
    const FrameReader::Job decode = [&](QrDecoder &) {
        decodingThreads << QThread::currentThread();
        started.release();
        release.acquire();
        return QList<DetectedObject>{{true, Link}};
    };
    FrameReader reader;
    QList<QList<DetectedObject>> deliveries;
    connect(&reader, &FrameReader::detected, this,
            [&](const QList<DetectedObject> &objects) { deliveries << objects; });

    reader.read(decode);
    // Only after this is the worker surely busy, which the exact count of dropped frames below
    // relies on.
    QVERIFY(started.tryAcquire(1, 20000));
    int ticks = 0;
    QTimer ticker;
    // Each tick offers one more frame while the worker is held, so ticks and dropped frames must
    // match one for one. The ticks themselves prove that this thread's event loop still runs.
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        reader.read(decode);
    });
    ticker.start(5);
    QTRY_VERIFY(ticks >= 5);
    ticker.stop();
    QCOMPARE(reader.droppedFrames(), ticks);
    QVERIFY(deliveries.isEmpty());

    release.release();
    QTRY_COMPARE(deliveries.size(), 1);
    QVERIFY(!reader.busy());
    // A second read after the delivery shows that the reader accepts work again. Two entries in
    // `decodingThreads` then prove that none of the dropped frames was kept and run later.
    reader.read(decode);
    QVERIFY(started.tryAcquire(1, 20000));
    release.release();
    QTRY_COMPARE(deliveries.size(), 2);
    QCOMPARE(decodingThreads.size(), 2);
    QVERIFY(!decodingThreads.contains(QThread::currentThread()));
    QCOMPARE(deliveries.first().first().text, Link);
}

namespace {

// A code drawn black on nothing, as image editors and web pages save them.
QImage transparentCode(int scale)
{
    // Scaling without smoothing keeps the modules hard-edged, so each pixel is plainly dark or
    // light. ARGB32 then gives the 32-bit pixels that the cast below expects. Light pixels become
    // transparent black and dark ones opaque black: the colour is the same everywhere and only
    // alpha carries the code, so a reader that ignored alpha would see a solid black square.
    const QImage code = QrFrames::code(Link);
    QImage picture = code.scaled(code.size() * scale).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRed(line[x]) ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 0, 255);
    }
    return picture;
}

} // namespace

// Pictures (screens, pasted and dropped images) in every form Qt holds them, through the
// reader's worker and the same decoder as frames.
void TestQrDecoding::readsPictures_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("pictures");

    const QImage screen = QrFrames::screen(FullHd, {Placed{Link, {0.6, 0.4}, 270}});
    const QList<std::pair<const char *, QImage::Format>> formats = {
        {"RGB32", QImage::Format_RGB32},
        {"ARGB32", QImage::Format_ARGB32},
        {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied},
        {"RGBA8888", QImage::Format_RGBA8888},
        {"RGB888", QImage::Format_RGB888},
        {"BGR888", QImage::Format_BGR888},
        {"Grayscale8", QImage::Format_Grayscale8},
        {"Grayscale16", QImage::Format_Grayscale16},
        {"RGB16", QImage::Format_RGB16},
        {"Indexed8", QImage::Format_Indexed8},
    };
    for (const auto &[name, format] : formats)
        QTest::newRow(name) << screen.convertToFormat(format) << 1;
    // Rows padded to a multiple of four bytes.
    for (const auto &[name, format] :
         {std::pair{"Grayscale8, odd width", QImage::Format_Grayscale8},
          std::pair{"RGB888, odd width", QImage::Format_RGB888}}) {
        // At 1001 pixels a Grayscale8 row has 1001 bytes and is stored in 1004, and an RGB888 row
        // has 3003 and is stored in 3004. Reading rows as if packed tightly would shift each one
        // further and skew the code.
        QTest::newRow(name) << QrFrames::screen({1001, 701}, {Placed{Link, {0.5, 0.5}, 270}})
                                   .convertToFormat(format)
                            << 1;
    }
    // The code's position, 0.6 and 0.4 of 1920x1080, is 1152 and 432, which lies inside the piece
    // cut out here.
    QTest::newRow("part of a picture")
        << screen.copy(QRect(900, 200, 700, 500)).convertToFormat(QImage::Format_RGB888) << 1;
    QTest::newRow("black on transparent") << transparentCode(6) << 1;
    QTest::newRow("monochrome") << QrFrames::code(Link)
                                       .scaled(QrFrames::code(Link).size() * 4)
                                       .convertToFormat(QImage::Format_Mono)
                                << 1;
    QTest::newRow("dark screen") << QrFrames::screen(FullHd, {Placed{Link, {0.3, 0.6}, 270}}, true)
                                 << 2;
}

void TestQrDecoding::readsPictures()
{
    QFETCH(QImage, picture);
    QFETCH(int, pictures);

    FrameReader reader;
    QList<QList<DetectedObject>> deliveries;
    connect(&reader, &FrameReader::detected, this,
            [&](const QList<DetectedObject> &objects) { deliveries << objects; });
    QStringList texts;
    // The next picture goes in only after the last was answered, so none is dropped. The same
    // image may be read twice, which the dark row needs: its first delivery is empty and its
    // second holds the text.
    for (int shown = 0; shown < pictures && texts.isEmpty(); ++shown) {
        reader.read(picture);
        QTRY_COMPARE_WITH_TIMEOUT(deliveries.size(), shown + 1, 20000);
        for (const DetectedObject &object : deliveries.last())
            texts << object.text.value_or(QString());
    }
    QCOMPARE(texts, QStringList{Link});
    QCOMPARE(deliveries.size(), pictures);
    QCOMPARE(reader.droppedFrames(), 0);
}

// Frames and pictures share the one worker: a picture that comes while a frame is decoded is
// dropped like a frame, and never decoded later.
void TestQrDecoding::picturesWaitTheirTurnWithFrames()
{
    QSemaphore started;
    QSemaphore release;
    QList<QThread *> pictureThreads;
    FrameReader reader([&](const QImage &picture) {
        pictureThreads << QThread::currentThread();
        return QList<DetectedObject>{{true, QString::number(picture.width())}};
    });
    QList<QList<DetectedObject>> deliveries;
    connect(&reader, &FrameReader::detected, this,
            [&](const QList<DetectedObject> &objects) { deliveries << objects; });

    reader.read([&](QrDecoder &) {
        started.release();
        release.acquire();
        return QList<DetectedObject>{};
    });
    QVERIFY(started.tryAcquire(1, 20000));
    // The drop is counted within the call itself, so no waiting is needed before the check. The
    // delivery that follows is empty because it belongs to the blocked frame job.
    reader.read(QImage(10, 10, QImage::Format_RGB32));
    QCOMPARE(reader.droppedFrames(), 1);
    release.release();
    QTRY_COMPARE(deliveries.size(), 1);
    QVERIFY(deliveries.first().isEmpty());

    reader.read(QImage(12, 10, QImage::Format_RGB32));
    QTRY_COMPARE(deliveries.size(), 2);
    QCOMPARE(deliveries.last().size(), 1);
    QCOMPARE(deliveries.last().first().text, QStringLiteral("12"));
    // One call in all: the picture of width 10 was not put aside for when the worker became free.
    QCOMPARE(pictureThreads.size(), 1);
    QVERIFY(pictureThreads.first() != QThread::currentThread());
}

QTEST_MAIN(TestQrDecoding)
#include "tst_qrdecoding.moc"

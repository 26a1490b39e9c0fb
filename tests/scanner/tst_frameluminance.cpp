#include "frame_luminance.h"

#include <QImage>
#include <QTest>

#include <ZXing/ImageView.h>

#include <array>
#include <vector>

namespace {

using Format = QVideoFrameFormat::PixelFormat;

constexpr int Width = 4;
constexpr int Height = 2;

// Distinct luma per pixel, never the neutral chroma value, so a wrong offset shows.
std::uint8_t lumaAt(int x, int y)
{
    return std::uint8_t(40 + 20 * (y * Width + x));
}

// The brightness the decoder sees at each pixel, row by row.
std::vector<int> seenBrightness(const QVideoFrame &frame)
{
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> inverted;
    const FrameLuminance luminance(frame, scratch);
    if (!luminance.view())
        return {};
    const Luminance grey = invertedLuminance(*luminance.view(), inverted);
    std::vector<int> seen;
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x)
            seen.push_back(255 - grey.data[std::ptrdiff_t(y) * grey.rowStride + x]);
    }
    return seen;
}

} // namespace

// Each camera pixel format read in place, checked against Qt's own conversion of the same
// frame: packed RGB by the colour Qt gives each pixel, YUV by the luma bytes Qt decodes.
class TestFrameLuminance : public QObject {
    Q_OBJECT

private slots:
    void packedRgb_data();
    void packedRgb();
    void yuv_data();
    void yuv();
};

void TestFrameLuminance::packedRgb_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("ARGB") << QVideoFrameFormat::Format_ARGB8888;
    QTest::newRow("XRGB") << QVideoFrameFormat::Format_XRGB8888;
    QTest::newRow("BGRA") << QVideoFrameFormat::Format_BGRA8888;
    QTest::newRow("BGRX") << QVideoFrameFormat::Format_BGRX8888;
    QTest::newRow("ABGR") << QVideoFrameFormat::Format_ABGR8888;
    QTest::newRow("XBGR") << QVideoFrameFormat::Format_XBGR8888;
    QTest::newRow("RGBA") << QVideoFrameFormat::Format_RGBA8888;
    QTest::newRow("RGBX") << QVideoFrameFormat::Format_RGBX8888;
}

void TestFrameLuminance::packedRgb()
{
    QFETCH(Format, format);
    QVideoFrame frame(QVideoFrameFormat(QSize(Width, Height), format));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    // Every byte differs from its neighbours; the alpha or filler byte is whichever Qt ignores
    // or takes as opaque, so all four bytes are set high enough to pass as opaque.
    for (int y = 0; y < Height; ++y) {
        uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < Width * 4; ++x)
            line[x] = uchar(255 - 7 * (y * Width * 4 + x) % 97);
    }
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Alpha first or last: keep it opaque so Qt's colour is not premultiplied.
            uchar *pixel = frame.bits(0) + y * frame.bytesPerLine(0) + 4 * x;
            const bool alphaFirst = format == QVideoFrameFormat::Format_ARGB8888 ||
                                    format == QVideoFrameFormat::Format_ABGR8888;
            const bool alphaLast = format == QVideoFrameFormat::Format_BGRA8888 ||
                                   format == QVideoFrameFormat::Format_RGBA8888;
            if (alphaFirst)
                pixel[0] = 255;
            if (alphaLast)
                pixel[3] = 255;
        }
    }
    frame.unmap();

    const QImage image = frame.toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(Width, Height));
    std::vector<int> expected;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const QRgb colour = image.pixel(x, y);
            expected.push_back(ZXing::RGBToLum(qRed(colour), qGreen(colour), qBlue(colour)));
        }
    }
    QCOMPARE(seenBrightness(frame), expected);
}

// Planar 4:2:2 is left out: Qt 6.4 sizes its planes wrongly for a frame it allocates itself.
void TestFrameLuminance::yuv_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV;
    QTest::newRow("UYVY") << QVideoFrameFormat::Format_UYVY;
    QTest::newRow("AYUV") << QVideoFrameFormat::Format_AYUV;
    QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12;
    QTest::newRow("NV21") << QVideoFrameFormat::Format_NV21;
    QTest::newRow("I420") << QVideoFrameFormat::Format_YUV420P;
    QTest::newRow("YV12") << QVideoFrameFormat::Format_YV12;
    QTest::newRow("Y8") << QVideoFrameFormat::Format_Y8;
    QTest::newRow("Y16") << QVideoFrameFormat::Format_Y16;
    QTest::newRow("P010") << QVideoFrameFormat::Format_P010;
}

void TestFrameLuminance::yuv()
{
    QFETCH(Format, format);
    QVideoFrame frame(QVideoFrameFormat(QSize(Width, Height), format));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    // Neutral chroma everywhere, then each luma sample where the format keeps it.
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::fill_n(frame.bits(plane), frame.mappedBytes(plane), uchar(128));
    for (int y = 0; y < Height; ++y) {
        uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < Width; ++x) {
            switch (format) {
            case QVideoFrameFormat::Format_YUYV:
                line[2 * x] = lumaAt(x, y);
                break;
            case QVideoFrameFormat::Format_UYVY:
                line[2 * x + 1] = lumaAt(x, y);
                break;
            case QVideoFrameFormat::Format_AYUV:
                line[4 * x] = 255;
                line[4 * x + 1] = lumaAt(x, y);
                break;
            case QVideoFrameFormat::Format_Y16:
            case QVideoFrameFormat::Format_P010:
                line[2 * x] = 0; // little-endian: the high byte carries the level
                line[2 * x + 1] = lumaAt(x, y);
                break;
            default:
                line[x] = lumaAt(x, y);
                break;
            }
        }
    }
    frame.unmap();

    std::vector<int> expected;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            expected.push_back(lumaAt(x, y));
    }
    QCOMPARE(seenBrightness(frame), expected);

    // The test's own layout, checked by Qt: grey levels rising with the luma written.
    const QImage image = frame.toImage().convertToFormat(QImage::Format_Grayscale8);
    QCOMPARE(image.size(), QSize(Width, Height));
    for (int i = 1; i < Width * Height; ++i) {
        const int x = i % Width, y = i / Width;
        const int previousX = (i - 1) % Width, previousY = (i - 1) / Width;
        QVERIFY2(qGray(image.pixel(x, y)) > qGray(image.pixel(previousX, previousY)),
                 qPrintable(QStringLiteral("pixel %1").arg(i)));
    }
}

QTEST_MAIN(TestFrameLuminance)
#include "tst_frameluminance.moc"

#include "screen_frame.h"

#include <QTest>

#include <array>
#include <limits>
#include <vector>

namespace {

using Layout = ScreenFrame::Layout;

// Red, green and blue of each of a 3x2 frame's pixels; white and black show the scale's ends.
constexpr std::array<std::array<int, 3>, 6> Colours = {
    {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {90, 140, 200}}};
constexpr int Width = 3;
constexpr int Height = 2;

// The bytes of each channel in memory, by layout: R, G, B and X (filler or alpha).
std::array<char, 4> order(Layout layout)
{
    switch (layout) {
    case Layout::Bgrx:
    case Layout::Bgra:
        return {'B', 'G', 'R', 'X'};
    case Layout::Rgbx:
    case Layout::Rgba:
        return {'R', 'G', 'B', 'X'};
    case Layout::Xrgb:
    case Layout::Argb:
        return {'X', 'R', 'G', 'B'};
    case Layout::Xbgr:
    case Layout::Abgr:
        return {'X', 'B', 'G', 'R'};
    case Layout::Rgb:
        return {'R', 'G', 'B', '-'};
    case Layout::Bgr:
        return {'B', 'G', 'R', '-'};
    }
    return {};
}

// The test frame in `layout`, each row padded to `stride` with bytes that must not be read.
std::vector<std::uint8_t> frameBytes(Layout layout, int stride)
{
    std::vector<std::uint8_t> bytes(std::size_t(stride) * Height, 0x5a);
    const int pixelBytes = bytesPerPixel(layout);
    for (int i = 0; i < Width * Height; ++i) {
        std::uint8_t *pixel = bytes.data() + (i / Width) * stride + (i % Width) * pixelBytes;
        for (int b = 0; b < pixelBytes; ++b) {
            switch (order(layout)[b]) {
            case 'R':
                pixel[b] = std::uint8_t(Colours[i][0]);
                break;
            case 'G':
                pixel[b] = std::uint8_t(Colours[i][1]);
                break;
            case 'B':
                pixel[b] = std::uint8_t(Colours[i][2]);
                break;
            default:
                pixel[b] = 0x7f;
                break; // filler or alpha: never part of the brightness
            }
        }
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(ScreenFrame::Layout)

// A screen cast frame's brightness, and the frames that claim more than their bytes hold.
class TestScreenFrame : public QObject {
    Q_OBJECT

private slots:
    void brightnessOfEachLayout_data();
    void brightnessOfEachLayout();
    void framesThatDoNotFitAreRefused_data();
    void framesThatDoNotFitAreRefused();
};

void TestScreenFrame::brightnessOfEachLayout_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("padding");
    const QList<std::pair<const char *, Layout>> layouts = {
        {"BGRx", Layout::Bgrx}, {"RGBx", Layout::Rgbx}, {"xRGB", Layout::Xrgb},
        {"xBGR", Layout::Xbgr}, {"BGRA", Layout::Bgra}, {"RGBA", Layout::Rgba},
        {"ARGB", Layout::Argb}, {"ABGR", Layout::Abgr}, {"RGB", Layout::Rgb},
        {"BGR", Layout::Bgr}};
    for (const auto &[name, layout] : layouts) {
        QTest::addRow("%s, packed rows", name) << layout << 0;
        QTest::addRow("%s, padded rows", name) << layout << 7;
    }
}

void TestScreenFrame::brightnessOfEachLayout()
{
    QFETCH(Layout, layout);
    QFETCH(int, padding);
    const int stride = Width * bytesPerPixel(layout) + padding;
    const std::vector<std::uint8_t> bytes = frameBytes(layout, stride);
    // The last row needs no padding after it: a producer may leave it out.
    const ScreenFrame frame{
        layout, Width, Height, stride, bytes.data(), bytes.size() - std::size_t(padding), 0};
    const std::optional<GreyPicture> grey = luminanceOf(frame);
    QVERIFY(grey);
    QCOMPARE(grey->width, Width);
    QCOMPARE(grey->height, Height);
    QCOMPARE(grey->pixels.size(), std::size_t(Width * Height));
    for (int i = 0; i < Width * Height; ++i) {
        // BT.601: 0.299 R + 0.587 G + 0.114 B, within rounding.
        const double expected =
            0.299 * Colours[i][0] + 0.587 * Colours[i][1] + 0.114 * Colours[i][2];
        QVERIFY2(std::abs(grey->pixels[i] - expected) <= 1.0,
                 qPrintable(QStringLiteral("pixel %1: %2, expected %3")
                                .arg(i)
                                .arg(grey->pixels[i])
                                .arg(expected)));
    }
    QCOMPARE(grey->pixels[0], 255);
    QCOMPARE(grey->pixels[1], 0);
}

void TestScreenFrame::framesThatDoNotFitAreRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("stride");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("read");

    // BGRx, 4 bytes a pixel: a 3x2 frame needs 12 + 12 bytes with a stride of 12.
    QTest::newRow("exact fit") << 3 << 2 << qint64(12) << qint64(24) << qint64(0) << true;
    QTest::newRow("after an offset") << 3 << 2 << qint64(12) << qint64(30) << qint64(6) << true;
    QTest::newRow("one byte short") << 3 << 2 << qint64(12) << qint64(23) << qint64(0) << false;
    QTest::newRow("offset past the rows")
        << 3 << 2 << qint64(12) << qint64(24) << qint64(1) << false;
    QTest::newRow("offset past the end")
        << 3 << 2 << qint64(12) << qint64(24) << qint64(25) << false;
    QTest::newRow("stride shorter than a row")
        << 3 << 2 << qint64(11) << qint64(24) << qint64(0) << false;
    QTest::newRow("negative stride") << 3 << 2 << qint64(-12) << qint64(24) << qint64(0) << false;
    QTest::newRow("stride that would overflow")
        << 3 << 2 << std::numeric_limits<qint64>::max() << qint64(24) << qint64(0) << false;
    QTest::newRow("zero-sized buffer") << 3 << 2 << qint64(12) << qint64(0) << qint64(0) << false;
    QTest::newRow("no width") << 0 << 2 << qint64(12) << qint64(24) << qint64(0) << false;
    QTest::newRow("negative height") << 3 << -2 << qint64(12) << qint64(24) << qint64(0) << false;
    QTest::newRow("wider than any screen")
        << MaxFrameSide + 1 << 1 << qint64(4) * (MaxFrameSide + 1) << qint64(4) * (MaxFrameSide + 1)
        << qint64(0) << false;
}

void TestScreenFrame::framesThatDoNotFitAreRefused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, stride);
    QFETCH(qint64, size);
    QFETCH(qint64, offset);
    QFETCH(bool, read);
    // The buffer is as large as the frame says it is, so that reading past `size` is caught by
    // the sanitizer too.
    std::vector<std::uint8_t> bytes(std::size_t(size), 0x80);
    const ScreenFrame frame{Layout::Bgrx,
                            width,
                            height,
                            stride,
                            bytes.empty() ? reinterpret_cast<const std::uint8_t *>("")
                                          : bytes.data(),
                            std::size_t(size),
                            std::size_t(offset)};
    QCOMPARE(luminanceOf(frame).has_value(), read);
}

QTEST_APPLESS_MAIN(TestScreenFrame)
#include "tst_screenframe.moc"

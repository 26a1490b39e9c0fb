/*
 * Checks the countdown ring by drawing it and looking at single pixels. onStroke() turns an angle
 * on the clock into the pixel at the middle of the stroke, and near() compares its colour with the
 * arc's or the track's. The data rows vary the fraction left, the angle and the pixel density; a
 * separate test makes sure that the centre and the corners stay transparent.
 */
#include "ring_picture.h"

#include <QTest>

#include <cmath>

namespace {

// Alpha 0.2 is about 51 of 255 while the arc is opaque, so alpha alone already tells the two apart
// in near().
const QColor Track = QColor::fromRgbF(0.965f, 0.945f, 0.906f, 0.2f);
const QColor Arc = QColor::fromRgbF(0.902f, 0.788f, 0.541f);
constexpr double Line = 4;

// The picture's pixel on the middle of the stroke, `degrees` clockwise from 12 o'clock.
QColor onStroke(const QImage &picture, double ratio, double degrees)
{
    // The stroke touches the picture's edge, so its middle lies half a line further in. At ratio 1
    // that is 31 - 2 = 29 pixels from the centre, at ratio 2 it is 62 - 4 = 58.
    const double radius = picture.width() / 2.0 - Line * ratio / 2;
    const double angle = qDegreesToRadians(degrees);
    // Sine for x and minus cosine for y, as the angle starts at the top and y grows downwards: 0
    // degrees at ratio 1 gives the pixel (31, 2).
    const double x = picture.width() / 2.0 + radius * std::sin(angle);
    const double y = picture.height() / 2.0 - radius * std::cos(angle);
    return picture.pixelColor(int(std::floor(x)), int(std::floor(y)));
}

// The margin of 3 in each channel leaves room for rounding to 8 bits when the colours are drawn
// and read back.
bool near(const QColor &shown, const QColor &expected)
{
    return std::abs(shown.red() - expected.red()) <= 3 &&
           std::abs(shown.green() - expected.green()) <= 3 &&
           std::abs(shown.blue() - expected.blue()) <= 3 &&
           std::abs(shown.alpha() - expected.alpha()) <= 3;
}

} // namespace

// The countdown's picture: where the arc is, where only the track shows, and nothing else.
class TestRingPicture : public QObject {
    Q_OBJECT

private slots:
    void arcRunsClockwiseFromTwelve_data();
    void arcRunsClockwiseFromTwelve();
    void nothingOffTheStroke();
};

void TestRingPicture::arcRunsClockwiseFromTwelve_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<bool>("onArc");

    QTest::newRow("full turn, 12 o'clock") << 1.0 << 1.0 << 0.0 << true;
    QTest::newRow("full turn, 9 o'clock") << 1.0 << 1.0 << 270.0 << true;
    QTest::newRow("a quarter, 1:30") << 1.0 << 0.25 << 45.0 << true;
    QTest::newRow("a quarter, 4:30") << 1.0 << 0.25 << 135.0 << false;
    QTest::newRow("a quarter, 10:30, not counter-clockwise") << 1.0 << 0.25 << 315.0 << false;
    QTest::newRow("three quarters, 7:30") << 1.0 << 0.75 << 225.0 << true;
    QTest::newRow("three quarters, 10:30") << 1.0 << 0.75 << 315.0 << false;
    // A thirtieth of a turn ends at 12 degrees. The round end adds half the line, 2 pixels at
    // radius 29 or about 4 degrees, so the arc still covers 14 degrees but not 30.
    QTest::newRow("a thirtieth, its round end") << 1.0 << 1.0 / 30 << 14.0 << true;
    QTest::newRow("a thirtieth, past its end") << 1.0 << 1.0 / 30 << 30.0 << false;
    // With nothing left not even the arc's round end may remain as a dot at the top.
    QTest::newRow("none left, 12 o'clock") << 1.0 << 0.0 << 0.0 << false;
    // A fraction out of range counts as the nearest end: -0.5 draws as 0 and 1.5 as a full turn.
    QTest::newRow("below zero, 12 o'clock") << 1.0 << -0.5 << 0.0 << false;
    QTest::newRow("above one, 6 o'clock") << 1.0 << 1.5 << 180.0 << true;
    QTest::newRow("twice as dense, a quarter, 1:30") << 2.0 << 0.25 << 45.0 << true;
    QTest::newRow("twice as dense, a quarter, 6 o'clock") << 2.0 << 0.25 << 180.0 << false;
}

void TestRingPicture::arcRunsClockwiseFromTwelve()
{
    QFETCH(double, ratio);
    QFETCH(double, fraction);
    QFETCH(double, degrees);
    QFETCH(bool, onArc);

    const QSize pixels = QSize(62, 62) * ratio;
    const QImage picture = ringPicture(pixels, ratio, fraction, Track, Arc, Line);
    QCOMPARE(picture.size(), pixels);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    const QColor pixel = onStroke(picture, ratio, degrees);
    QVERIFY2(near(pixel, onArc ? Arc : Track),
             qPrintable(
                 QStringLiteral("%1 at %2 degrees").arg(pixel.name(QColor::HexArgb)).arg(degrees)));
}

void TestRingPicture::nothingOffTheStroke()
{
    const QImage picture = ringPicture(QSize(62, 62), 1, 0.6, Track, Arc, Line);
    for (const QPoint at : {QPoint(31, 31), QPoint(0, 0), QPoint(61, 61), QPoint(31, 10)})
        QCOMPARE(qAlpha(picture.pixel(at)), 0);
    // The stroke is 4 wide and centred half a line inside the edge: it ends on the edge.
    QVERIFY(qAlpha(picture.pixel(31, 0)) > 0);
    // At the top the stroke reaches from 0 to 4 below the edge, so row 5 is already inside the
    // ring.
    QVERIFY(qAlpha(picture.pixel(31, 5)) == 0);
}

QTEST_GUILESS_MAIN(TestRingPicture)
#include "tst_ringpicture.moc"

#include "ring_picture.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// How much of a pixel a shape covers, from the signed distance of the pixel's centre to the
// shape's edge (negative inside): a one-pixel ramp across the edge.
double coverage(double distance)
{
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

// `colour` at `alpha` over `below`, both premultiplied.
QRgb over(const QColor &colour, double alpha, QRgb below)
{
    const double a = colour.alphaF() * alpha;
    const auto channel = [&](double mine, int theirs) {
        return qRound(mine * a * 255 + theirs * (1 - a));
    };
    return qRgba(channel(colour.redF(), qRed(below)), channel(colour.greenF(), qGreen(below)),
                 channel(colour.blueF(), qBlue(below)), qRound(a * 255 + qAlpha(below) * (1 - a)));
}

} // namespace

QImage ringPicture(const QSize &pixels, qreal ratio, double fraction, const QColor &track,
                   const QColor &arc, double lineWidth)
{
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    const double halfLine = lineWidth * ratio / 2;
    const double radius = std::min(pixels.width(), pixels.height()) / 2.0 - halfLine;
    if (radius <= 0)
        return picture;
    const double centreX = pixels.width() / 2.0;
    const double centreY = pixels.height() / 2.0;
    const double span = std::clamp(fraction, 0.0, 1.0) * 2 * M_PI;
    // The arc's round ends: centred on the circle at 12 o'clock and where the arc stops.
    const double startX = centreX, startY = centreY - radius;
    const double endX = centreX + radius * std::sin(span);
    const double endY = centreY - radius * std::cos(span);

    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const double dx = x + 0.5 - centreX;
            const double dy = y + 0.5 - centreY;
            const double fromCircle = std::abs(std::hypot(dx, dy) - radius) - halfLine;
            QRgb pixel = over(track, coverage(fromCircle), 0);
            if (span > 0) {
                // Clockwise from 12 o'clock, 0 up to 2 pi.
                double angle = std::atan2(dx, -dy);
                if (angle < 0)
                    angle += 2 * M_PI;
                const double fromArc =
                    angle <= span ? fromCircle
                                  : std::min(std::hypot(x + 0.5 - startX, y + 0.5 - startY),
                                             std::hypot(x + 0.5 - endX, y + 0.5 - endY)) -
                                        halfLine;
                pixel = over(arc, coverage(fromArc), pixel);
            }
            line[x] = pixel;
        }
    }
    return picture;
}

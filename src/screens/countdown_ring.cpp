#include "countdown_ring.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>

CountdownRing::CountdownRing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

namespace {

// Every card shows the same seconds left, so a tick needs at most a few distinct rings: draw
// each once and reuse it, instead of stroking antialiased circles for every card every second.
constexpr qsizetype MaxCachedRings = 64;

QString ringKey(const QSize &pixels, qreal ratio, double fraction, const QColor &track,
                const QColor &arc, double lineWidth)
{
    return QStringLiteral("%1x%2@%3:%4:%5:%6:%7")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(ratio)
        .arg(qRound(qBound(0.0, fraction, 1.0) * 360 * 16))
        .arg(track.rgba())
        .arg(arc.rgba())
        .arg(lineWidth);
}

void drawRing(QPainter *painter, const QRectF &bounds, double fraction, const QColor &track,
              const QColor &arc, double lineWidth)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The item is one line wider than the circle, so the centred stroke is not cut off.
    const qreal inset = lineWidth / 2;
    const QRectF circle = bounds.adjusted(inset, inset, -inset, -inset);
    painter->setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter->drawEllipse(circle);
    if (fraction <= 0)
        return;
    painter->setPen(QPen(arc, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    // QPainter counts sixteenths of a degree, counter-clockwise from 3 o'clock.
    constexpr int TwelveOClock = 90 * 16;
    painter->drawArc(circle, TwelveOClock, -qRound(qMin(fraction, 1.0) * 360 * 16));
}

} // namespace

void CountdownRing::paint(QPainter *painter)
{
    // Painting runs on the render thread; each such thread keeps its own rings.
    thread_local QHash<QString, QImage> rings;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * ratio).toSize();
    if (pixels.isEmpty())
        return;
    const QString key = ringKey(pixels, ratio, fraction_, trackColor_, arcColor_, lineWidth_);
    auto ring = rings.constFind(key);
    if (ring == rings.cend()) {
        if (rings.size() >= MaxCachedRings)
            rings.clear();
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        drawRing(&imagePainter, boundingRect(), fraction_, trackColor_, arcColor_, lineWidth_);
        imagePainter.end();
        ring = rings.insert(key, image);
    }
    painter->drawImage(QPointF(0, 0), *ring);
}

template <typename T> void CountdownRing::update(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
    QQuickPaintedItem::update();
}

void CountdownRing::setFraction(double fraction)
{
    update(fraction_, fraction);
}

void CountdownRing::setTrackColor(const QColor &color)
{
    update(trackColor_, color);
}

void CountdownRing::setArcColor(const QColor &color)
{
    update(arcColor_, color);
}

void CountdownRing::setLineWidth(double width)
{
    update(lineWidth_, width);
}

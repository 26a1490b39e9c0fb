#include "countdown_ring.h"

#include <QPainter>

CountdownRing::CountdownRing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CountdownRing::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The item is one line wider than the circle, so the centred stroke is not cut off.
    const qreal inset = lineWidth_ / 2;
    const QRectF circle = boundingRect().adjusted(inset, inset, -inset, -inset);
    QPen track(trackColor_, lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter->setPen(track);
    painter->drawEllipse(circle);
    if (fraction_ <= 0)
        return;
    QPen arc(arcColor_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter->setPen(arc);
    // QPainter counts sixteenths of a degree, counter-clockwise from 3 o'clock.
    constexpr int TwelveOClock = 90 * 16;
    painter->drawArc(circle, TwelveOClock, -qRound(qMin(fraction_, 1.0) * 360 * 16));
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

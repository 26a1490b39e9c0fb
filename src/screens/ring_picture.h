#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// The countdown ring as a picture of `pixels` at `ratio` device pixels per point: a full
// circle in `track`, and over it an arc in `arc` from 12 o'clock clockwise over `fraction` of
// the turn (clamped to 0..1), with round ends. Both are `lineWidth` points wide and centred on
// a circle half a line inside the picture's shorter side, antialiased. Drawn pixel by pixel,
// without QPainter, whose antialiased strokes hand tiny pictures like this one to a thread pool
// that is then started at launch and woken at every tick.
QImage ringPicture(const QSize &pixels, qreal ratio, double fraction, const QColor &track,
                   const QColor &arc, double lineWidth);

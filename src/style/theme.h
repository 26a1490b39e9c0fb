#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqml.h>

// The app's look in one place: its colours (sRGB at opacity 1 unless said), its type scale
// in pixels and its spacing scale. QML reads them as Theme.gold, Theme.codeSize, ...
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor bg READ bg CONSTANT)
    Q_PROPERTY(QColor card READ card CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor gold READ gold CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor copiedGreen READ copiedGreen CONSTANT)
    Q_PROPERTY(QColor ringTrack READ ringTrack CONSTANT)

    Q_PROPERTY(int titleSize MEMBER titleSize CONSTANT)
    Q_PROPERTY(int codeSize MEMBER codeSize CONSTANT)
    Q_PROPERTY(int labelSize MEMBER labelSize CONSTANT)
    Q_PROPERTY(int bodySize MEMBER bodySize CONSTANT)
    Q_PROPERTY(int calloutSize MEMBER calloutSize CONSTANT)
    Q_PROPERTY(int subheadSize MEMBER subheadSize CONSTANT)
    Q_PROPERTY(int footnoteSize MEMBER footnoteSize CONSTANT)
    Q_PROPERTY(int captionSize MEMBER captionSize CONSTANT)

    Q_PROPERTY(qreal screenMargin MEMBER screenMargin CONSTANT)
    Q_PROPERTY(qreal cardPadding MEMBER cardPadding CONSTANT)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
    Q_PROPERTY(qreal focusLine MEMBER focusLine CONSTANT)
    Q_PROPERTY(qreal readableWidth MEMBER readableWidth CONSTANT)
    Q_PROPERTY(qreal fieldRadius MEMBER fieldRadius CONSTANT)

public:
    using QObject::QObject;

    static QColor bg() { return QColor::fromRgbF(0.031f, 0.067f, 0.059f); }
    static QColor card() { return QColor::fromRgbF(0.09f, 0.188f, 0.157f); }
    static QColor ink() { return QColor::fromRgbF(0.965f, 0.945f, 0.906f); }
    static QColor muted() { return QColor::fromRgbF(0.718f, 0.667f, 0.596f); }
    static QColor gold() { return QColor::fromRgbF(0.902f, 0.788f, 0.541f); }
    static QColor danger() { return QColor::fromRgbF(0.906f, 0.698f, 0.643f); }
    // The "Copied" notice's own green, outside the six.
    static QColor copiedGreen() { return QColor::fromRgbF(0.561f, 0.808f, 0.69f); }
    // The countdown ring's full circle: ink, faint.
    static QColor ringTrack()
    {
        QColor track = ink();
        track.setAlphaF(0.2f);
        return track;
    }

    // Type, largest first: the screen's title, a card's code, a card's label, body text (sheets,
    // the cover, buttons), hints, secondary lines and card actions, the notice, a card's issuer.
    const int titleSize = 34;
    const int codeSize = 40;
    const int labelSize = 18;
    const int bodySize = 17;
    const int calloutSize = 16;
    const int subheadSize = 15;
    const int footnoteSize = 14;
    const int captionSize = 13;

    // Space: the screen's side margin (also inside sheets), inside a card, a card's corners,
    // between cards and between a card's parts, the keyboard focus mark's line, the widest the
    // screen's column grows on a wide window (lines of a readable length, cards that still
    // read as cards), and the corners of a text field.
    const qreal screenMargin = 22;
    const qreal cardPadding = 18;
    const qreal cardRadius = 22;
    const qreal gap = 12;
    const qreal focusLine = 2;
    const qreal readableWidth = 720;
    const qreal fieldRadius = 8;
};

#pragma once

#include <QObject>
#include <QtQml/qqml.h>

// Where the keyboard mark sits on an item that takes the keyboard: the corners it follows and
// how far outside the item's edges it is drawn. Only items that set it are marked, and one
// mark on the screen moves to whichever of them has the keyboard, so no item carries its own.
class FocusFrameAttached : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A FocusFrame is attached: FocusFrame.radius")
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged FINAL)
    Q_PROPERTY(qreal outset READ outset WRITE setOutset NOTIFY outsetChanged FINAL)

public:
    using QObject::QObject;

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    qreal outset() const { return outset_; }
    void setOutset(qreal outset);

signals:
    void radiusChanged();
    void outsetChanged();

private:
    qreal radius_ = 0;
    qreal outset_ = 0;
};

// `FocusFrame.radius: 6` and `FocusFrame.outset: 4` on an item ask for the mark.
class FocusFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FocusFrame only attaches to items")
    QML_ATTACHED(FocusFrameAttached)

public:
    static FocusFrameAttached *qmlAttachedProperties(QObject *object)
    {
        return new FocusFrameAttached(object);
    }
};

// Lets the mark ask about the item that has the keyboard: `FocusFrames.of(item)`.
class FocusFrames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The item's frame, or null when it asked for none (and for no item); never makes one.
    Q_INVOKABLE FocusFrameAttached *of(QObject *item) const;
};

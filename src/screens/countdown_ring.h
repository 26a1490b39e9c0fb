#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqml.h>

// The card's countdown: a faint full circle with an arc over it from 12 o'clock clockwise,
// covering `fraction` of the turn. The circle is the item inset by half a line on every side.
class CountdownRing : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double fraction MEMBER fraction_ WRITE setFraction NOTIFY changed)
    Q_PROPERTY(QColor trackColor MEMBER trackColor_ WRITE setTrackColor NOTIFY changed)
    Q_PROPERTY(QColor arcColor MEMBER arcColor_ WRITE setArcColor NOTIFY changed)
    Q_PROPERTY(double lineWidth MEMBER lineWidth_ WRITE setLineWidth NOTIFY changed)

public:
    explicit CountdownRing(QQuickItem *parent = nullptr);

    void setFraction(double fraction);
    void setTrackColor(const QColor &color);
    void setArcColor(const QColor &color);
    void setLineWidth(double width);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    template <typename T> void update(T &field, const T &value);

    double fraction_ = 1.0;
    QColor trackColor_;
    QColor arcColor_;
    double lineWidth_ = 4.0;
};

#include "countdown_ring.h"

#include "ring_picture.h"

#include <QHash>
#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <memory>

CountdownRing::CountdownRing(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

namespace {

// Every card shows the same seconds left, so a tick needs at most a few distinct rings: draw
// each once and reuse it. A card shows the picture itself, in a node of its own: no painter
// runs for a card.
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

// The ring's picture node and the texture it shows, which the node does not own: not every
// Qt version deletes an owned texture when it is replaced.
class RingNode final : public QSGNode {
public:
    explicit RingNode(QSGImageNode *image)
        : image(image)
    {
        appendChildNode(image);
    }

    QSGImageNode *image;
    std::unique_ptr<QSGTexture> texture;
    QString key;
};

} // namespace

QSGNode *CountdownRing::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<RingNode *>(old);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * ratio).toSize();
    if (window() == nullptr || pixels.isEmpty()) {
        if (node != nullptr)
            node->image->setRect(QRectF());
        return node;
    }
    if (node == nullptr) {
        node = new RingNode(window()->createImageNode());
        node->image->setFiltering(QSGTexture::Linear);
    }
    const QString key = ringKey(pixels, ratio, fraction_, trackColor_, arcColor_, lineWidth_);
    if (key != node->key) {
        // Updates run on the render thread; each such thread keeps its own rings.
        thread_local QHash<QString, QImage> rings;
        auto ring = rings.constFind(key);
        if (ring == rings.cend()) {
            if (rings.size() >= MaxCachedRings)
                rings.clear();
            ring = rings.insert(
                key, ringPicture(pixels, ratio, fraction_, trackColor_, arcColor_, lineWidth_));
        }
        std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(*ring));
        node->image->setTexture(texture.get());
        node->texture = std::move(texture);
        node->key = key;
    }
    node->image->setRect(boundingRect());
    return node;
}

void CountdownRing::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        QQuickItem::update();
}

// A window moved to a screen of another density needs the ring drawn at that density.
void CountdownRing::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        QQuickItem::update();
}

template <typename T> void CountdownRing::update(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
    QQuickItem::update();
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

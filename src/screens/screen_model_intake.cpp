#include "screen_model.h"

#include "frame_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>

namespace {

QString refusalMessage()
{
    return ScreenModel::tr("That is not a VarnokOrbiT QR code or setup key.");
}

// The first picture among local files, or a null image.
QImage pictureIn(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        if (QImage picture(url.toLocalFile()); !picture.isNull())
            return picture;
    }
    return {};
}

} // namespace

QVariantList ScreenModel::pasteKeys()
{
    QVariantList keys;
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Paste))
        keys.append(key.toString(QKeySequence::PortableText));
    return keys;
}

bool ScreenModel::onMainScreen() const
{
    return !scanning_ && !typing_ && !editing_.isPresent() && !pendingDelete_.isPresent();
}

void ScreenModel::paste()
{
    if (!onMainScreen())
        return;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr) {
        setError(refusalMessage());
    } else if (mime->hasImage()) {
        takeImage(qvariant_cast<QImage>(mime->imageData()));
    } else if (const QImage picture = pictureIn(mime->urls()); !picture.isNull()) {
        takeImage(picture); // a copied image file
    } else {
        takeText(mime->text());
    }
}

void ScreenModel::drop(const QList<QUrl> &urls, const QString &text)
{
    if (!onMainScreen())
        return;
    if (const QImage picture = pictureIn(urls); !picture.isNull())
        takeImage(picture);
    else
        takeText(text);
}

void ScreenModel::takeText(const QString &text)
{
    if (addLinkIn(text))
        clearError();
    else
        setError(refusalMessage());
}

// Decoded on a worker thread, as camera frames are: a large picture must not stall the window.
// The decoder alternates plain and inverted readings, so a picture gets both before it is
// refused.
void ScreenModel::takeImage(const QImage &image)
{
    if (image.isNull()) {
        setError(refusalMessage());
        return;
    }
    auto *reader = new FrameReader(this);
    auto tries = std::make_shared<int>(0);
    connect(reader, &FrameReader::detected, this,
            [this, reader, image, tries](const QList<DetectedObject> &objects) {
                for (const DetectedObject &object : objects) {
                    if (object.text && addLinkIn(*object.text)) {
                        clearError();
                        reader->deleteLater();
                        return;
                    }
                }
                if (objects.isEmpty() && ++*tries < 2) {
                    reader->read(image);
                    return;
                }
                setError(refusalMessage());
                reader->deleteLater();
            });
    reader->read(image);
}

#include "screen_model.h"

#include "frame_reader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

namespace {

QString refusalMessage()
{
    return ScreenModel::tr("That is not a VarnokOrbiT QR code or setup key.");
}

// The first local file among `urls` that is a plain file: a pipe or a device would keep the
// reader waiting.
QString firstFile(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    }
    return {};
}

// A shortcut's sequences as QML takes them.
QVariantList keysFor(QKeySequence::StandardKey action)
{
    QVariantList keys;
    for (const QKeySequence &key : QKeySequence::keyBindings(action))
        keys.append(key.toString(QKeySequence::PortableText));
    return keys;
}

} // namespace

QVariantList ScreenModel::pasteKeys()
{
    return keysFor(QKeySequence::Paste);
}

QVariantList ScreenModel::findKeys()
{
    return keysFor(QKeySequence::Find);
}

QVariantList ScreenModel::quitKeys()
{
    return keysFor(QKeySequence::Quit);
}

void ScreenModel::quit()
{
    QCoreApplication::quit();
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
    } else if (const QString file = firstFile(mime->urls()); !file.isEmpty()) {
        takeImageFile(file); // a copied image file
    } else {
        takeText(mime->text());
    }
}

void ScreenModel::drop(const QList<QUrl> &urls, const QString &text)
{
    if (!onMainScreen())
        return;
    if (const QString file = firstFile(urls); !file.isEmpty())
        takeImageFile(file);
    else
        takeText(text);
}

// Read off the application's thread: a large photo takes a while to unpack.
void ScreenModel::takeImageFile(const QString &path)
{
    QThreadPool::globalInstance()->start([self = QPointer(this), path] {
        QImage picture(path);
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [self, picture = std::move(picture)] {
                                      if (self)
                                          self->takeImage(picture);
                                  });
    });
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
                // Something was opened meanwhile: nothing is added or said behind it.
                if (!onMainScreen()) {
                    reader->deleteLater();
                    return;
                }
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

#include "code_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

CodeClipboard::~CodeClipboard()
{
    if (QGuiApplication::instance() != nullptr)
        forget(copies_);
}

quint64 CodeClipboard::copy(const QString &code)
{
    auto *data = new QMimeData;
    data->setText(code);
    // Read by the desktop's clipboard managers (KDE Klipper and others) to skip history.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data); // takes ownership
    copied_ = data;
    return ++copies_;
}

void CodeClipboard::forget(quint64 which)
{
    // The platform hands back our own data only while it still offers it: on X11 while the app
    // owns the selection, on Wayland while its source is the selection. Clearing withdraws the
    // offer, which on Wayland the compositor honours with or without the keyboard focus.
    if (which != copies_ || copied_.isNull())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->mimeData() == copied_.data())
        clipboard->clear();
    copied_.clear();
}

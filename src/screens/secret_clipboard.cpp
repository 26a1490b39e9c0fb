#include "secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void copySecretText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    // Read by the desktop's clipboard managers (KDE Klipper and others) to skip history.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data); // takes ownership
}

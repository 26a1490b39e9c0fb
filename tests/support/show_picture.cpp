// A window showing one picture, for tests that need something on a real desktop's screen: a PNG,
// or a QR code of a text drawn by the decoder library's own writer.
//
//     show_picture PNG
//     show_picture --qr [MODULE_PIXELS]     the code's text on stdin
//
// The code's text comes on stdin so that a link and its secret stay off the process list.

#include "qr_frames.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>
#include <utility>

namespace {

class PictureWindow : public QRasterWindow {
public:
    explicit PictureWindow(QImage picture)
        : picture_(std::move(picture))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // White around the picture adds to a code's quiet zone rather than eating into it.
        painter.fillRect(QRect(QPoint(), size()), Qt::white);
        // At its own size: scaled by the window, a code's modules would blur into each other.
        const QSizeF pictureSize = picture_.deviceIndependentSize();
        painter.drawImage(
            QPointF((width() - pictureSize.width()) / 2, (height() - pictureSize.height()) / 2),
            picture_);
    }

private:
    QImage picture_;
};

int usage()
{
    std::fputs("usage: show_picture PNG | show_picture --qr [MODULE_PIXELS] (text on stdin)\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() > 2)
        return usage();

    QImage picture;
    if (arguments.first() == QLatin1String("--qr")) {
        bool ok = true;
        const int module = arguments.size() == 2 ? arguments.at(1).toInt(&ok) : 8;
        if (!ok || module < 1 || module > 64)
            return usage();
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return usage();
        const QString text = QString::fromUtf8(input.readAll()).trimmed();
        if (text.isEmpty())
            return usage();
        const QImage code = QrFrames::code(text);
        picture = code.scaled(code.size() * module, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else if (arguments.size() == 1) {
        picture = QImage(arguments.first());
        if (picture.isNull()) {
            std::fprintf(stderr, "show_picture: cannot read %s\n", qPrintable(arguments.first()));
            return 1;
        }
    } else {
        return usage();
    }

    PictureWindow window(picture);
    window.setTitle(QStringLiteral("show_picture"));
    window.resize(picture.deviceIndependentSize().toSize());
    window.show();
    return app.exec();
}

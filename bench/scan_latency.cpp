// Time from a click on "Scan QR code" to the account in the keyring, with the code already on
// the screen, against the real app on a real X server. Run through bench/scan-benchmarks,
// which starts Xvfb and a private keyring.
//   scan_latency APP [RUNS]
// The floor, measured in the same run: one decode of the same screen picture by the decoder
// the app uses, on this thread.
#include "account_store.h"
#include "qr_decoder.h"
#include "qr_frames.h"
#include "secret_service_item_store.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// Read as the app reads it, on a fresh connection each time.
bool stored(const QByteArray &label)
{
    SecureItemStore::Copy copy = SecretServiceItemStore().copyMatching(AccountStore::Service);
    const bool found = copy.status == SecureItemStore::Success && copy.data.contains(label);
    copy.data.fill('\0');
    return found;
}

// A page on the right of the screen showing one QR code, as a browser shows the Admin page.
class Page : public QRasterWindow {
public:
    void show(const QString &text)
    {
        code_ = QrFrames::code(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), Qt::white);
        const int side = 300;
        painter.drawImage(QRect((width() - side) / 2, (height() - side) / 2, side, side), code_);
    }

private:
    QImage code_;
};

bool run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

QString appWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"),
                   QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                   QStringLiteral("^Varnok Authenticator$")});
    process.waitForFinished(20000);
    return QString::fromLatin1(process.readAllStandardOutput()).split(u'\n').value(0).trimmed();
}

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: scan_latency APP [RUNS]\n", stderr);
        return 2;
    }
    const QString appPath = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    Page page;
    page.setGeometry(screen.x() + 500, screen.y(), screen.width() - 500, screen.height());
    page.show(QStringLiteral("otpauth://totp/Bench:warm-up?secret=MZXW6YTBOI"));
    page.QRasterWindow::show();

    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess instance;
    instance.setProcessEnvironment(environment);
    instance.start(appPath, {});
    const QString window = appWindow();
    if (window.isEmpty()) {
        std::fputs("scan_latency: the app's window did not appear\n", stderr);
        return 1;
    }
    run({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
    settle(1000);

    QList<double> scans;
    QList<double> decodes;
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < runs; ++i) {
        const QByteArray label = "scan-" + stamp + "-" + QByteArray::number(i);
        QString secret;
        for (int n = i + 1, k = 0; k < 16; ++k, n /= 32)
            secret += QLatin1Char("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"[n % 32]);
        page.show(QStringLiteral("otpauth://totp/Bench:%1?secret=%2")
                      .arg(QString::fromLatin1(label), secret));
        settle(300);

        // The floor: what one picture of this screen costs the decoder.
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QrDecoder decoder;
        QElapsedTimer decodeTimer;
        decodeTimer.start();
        const auto found = decoder.decode(picture);
        decodes.append(double(decodeTimer.nsecsElapsed()) / 1e6);
        if (found.isEmpty())
            std::fputs("scan_latency: the decoder found no code on the screen\n", stderr);

        QElapsedTimer timer;
        timer.start();
        // "Scan QR code" sits centred near the bottom of the 390 x 844 window.
        run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("195"),
             QStringLiteral("769"), QStringLiteral("click"), QStringLiteral("1")});
        while (!stored(label)) {
            if (timer.elapsed() > 10000) {
                std::fputs("scan_latency: the account never arrived\n", stderr);
                return 1;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        scans.append(double(timer.nsecsElapsed()) / 1e6);
        settle(300);
    }
    instance.kill();
    instance.waitForFinished();

    const double scan = median(scans), decode = median(decodes);
    std::printf("screen %dx%d, %d runs\n", screen.width(), screen.height(), int(scans.size()));
    std::printf(
        "click on \"Scan QR code\" to stored account: median %.1f ms (min %.1f, max %.1f)\n", scan,
        *std::min_element(scans.cbegin(), scans.cend()),
        *std::max_element(scans.cbegin(), scans.cend()));
    std::printf("one decode of the same screen picture (floor): median %.1f ms\n", decode);
    std::printf("ratio scan / floor: %.1f\n", scan / decode);
    return 0;
}

// The screen scan through the desktop portal's screen cast, beside the X11 path on the same
// picture, each with the real app on a real X server. Run through bench/screencast-benchmarks,
// which starts Xvfb, a private keyring and PipeWire; the producer and the scripted portal are
// started here, afresh for each scan, so that each finds a new account.
//   screencast_latency APP PICTURE_STREAM PORTAL [RUNS]
// Two figures, both paths interleaved run by run:
//  - click on "Scan QR code" to the account in the keyring, against the floor of one decode of
//    the same picture by the decoder the app uses, on this thread;
//  - the app's CPU time while the cover stays open on a desktop with no code on it, over a few
//    windows taken in turn.
#include "account_store.h"
#include "helper_process.h"
#include "qr_decoder.h"
#include "qr_frames.h"
#include "secret_service_item_store.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A busy screen: the most frames a screen cast hands the app.
const QString Fps = QStringLiteral("30");
// The app waits 30 s for the portal; a scan that takes half that is broken, not slow.
constexpr int StoreTimeout = 15000;
constexpr int CpuWindow = 10000;
constexpr int IdleWindow = 3000;
// One window swings with what else the machine does: the median of a few, taken in turn.
constexpr int CpuRounds = 3;
// The app's window under Xvfb, and where its buttons are in it.
constexpr int WindowWidth = 390;
const QPoint ScanButton(195, 769);
const QPoint CloseButton(36, 24);

struct Failure {
    QString message;
};

// Waits without spinning: the app under test shares the cores with us.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString tail(const QString &path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("    (no %1)\n").arg(path);
    const QList<QByteArray> all = file.readAll().split('\n');
    QString text;
    for (qsizetype i = std::max<qsizetype>(0, all.size() - lines); i < all.size(); ++i) {
        if (!all[i].isEmpty())
            text += QStringLiteral("    ") + QString::fromUtf8(all[i]) + u'\n';
    }
    return text.isEmpty() ? QStringLiteral("    (empty)\n") : text;
}

// The producer's stream of one picture and the portal that hands out its node.
struct Cast {
    std::unique_ptr<HelperProcess> producer;
    std::unique_ptr<HelperProcess> portal;
    QString log;
};

Cast startCast(const QString &producer, const QString &portal, const QString &picture,
               const QString &log, QSize size)
{
    Cast cast;
    cast.log = log;
    cast.producer = std::make_unique<HelperProcess>(
        producer, QStringList{QStringLiteral("--fps"), Fps, picture});
    const QString node = cast.producer->waitFor(QStringLiteral("node "));
    if (node.isEmpty())
        throw Failure{QStringLiteral("picture_stream published no node")};
    // The last portal's name may take a moment to be let go.
    for (int attempt = 0; attempt < 3 && !cast.portal; ++attempt) {
        auto helper = std::make_unique<HelperProcess>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{portal, QStringLiteral("--node"), node, QStringLiteral("--size"),
                        QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                        QStringLiteral("--log"), log, QStringLiteral("--mode"),
                        QStringLiteral("ok")});
        if (!helper->waitFor(QStringLiteral("ready")).isNull())
            cast.portal = std::move(helper);
        else
            settle(200);
    }
    if (!cast.portal)
        throw Failure{QStringLiteral("the scripted portal did not come up")};
    return cast;
}

QList<QJsonObject> calls(const QString &log)
{
    QFile file(log);
    QList<QJsonObject> found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            found.append(QJsonDocument::fromJson(line).object());
    }
    return found;
}

bool called(const QString &log, const QString &method)
{
    const QList<QJsonObject> all = calls(log);
    return std::any_of(all.cbegin(), all.cend(), [&method](const QJsonObject &call) {
        return call.value(QStringLiteral("method")).toString() == method;
    });
}

// A desktop with nothing on it to find, or with one code right of the app's window.
QImage desktop(QSize size, const QString &link = {})
{
    if (link.isEmpty())
        return QrFrames::screen(size, {});
    return QrFrames::screen(size, {{link, {0.6, 0.5}, 300}});
}

// The picture on the X server's screen, over all of it, under the apps' windows.
class Page : public QRasterWindow {
public:
    void show(const QImage &picture)
    {
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QRect(QPoint(), size()), picture_);
    }

private:
    QImage picture_;
};

bool xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool done = process.waitForFinished(20000) && process.exitCode() == 0;
    if (output != nullptr)
        *output = QString::fromLatin1(process.readAllStandardOutput());
    return done;
}

// One instance of the app, with its own runtime and settings folders so that two run side by
// side and the real user's settings stay as they are.
class App {
public:
    App(const QString &program, const QString &name, bool screenCast, QPoint at,
        const QString &folder)
        : name_(name)
        , errors_(QDir(folder).filePath(name + QStringLiteral(".stderr")))
    {
        QDir(folder).mkpath(name + QStringLiteral("/run"));
        QDir(folder).mkpath(name + QStringLiteral("/config"));
        QFile::setPermissions(QDir(folder).filePath(name + QStringLiteral("/run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           QDir(folder).filePath(name + QStringLiteral("/run")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QDir(folder).filePath(name + QStringLiteral("/config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (screenCast)
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        else
            environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
        // PipeWire is reached through the portal's descriptor only, as in a sandbox.
        environment.remove(QStringLiteral("PIPEWIRE_RUNTIME_DIR"));
        environment.remove(QStringLiteral("PIPEWIRE_REMOTE"));
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(errors_);
        process_.start(program, {});
        if (!process_.waitForStarted(10000))
            throw Failure{QStringLiteral("the app (%1) did not start").arg(name)};
        QString found;
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(process_.processId()), QStringLiteral("--name"),
                 QStringLiteral("^Varnok Authenticator$")},
                &found);
        window_ = found.split(u'\n').value(0).trimmed();
        if (window_.isEmpty())
            throw Failure{QStringLiteral("the app's window (%1) did not appear").arg(name)};
        xdotool({QStringLiteral("windowmove"), window_, QString::number(at.x()),
                 QString::number(at.y())});
    }
    ~App()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    // Returns within a few milliseconds of the click reaching the X server: a timer started then
    // leaves out xdotool's start-up and the pause it takes after a click by default.
    void click(QPoint point) const
    {
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                      QStringLiteral("--window"), window_, QString::number(point.x()),
                      QString::number(point.y())}) ||
            !xdotool({QStringLiteral("click"), QStringLiteral("--delay"), QStringLiteral("0"),
                      QStringLiteral("1")}))
            throw Failure{QStringLiteral("xdotool could not click in the app (%1)").arg(name_)};
    }

    // utime + stime of every thread, in milliseconds, and per thread by its name.
    double cpu(QMap<QString, double> *threads = nullptr) const
    {
        const QString self = QStringLiteral("/proc/%1").arg(process_.processId());
        if (threads != nullptr) {
            threads->clear();
            QString own;
            ticks(self, &own);
            const QStringList tasks =
                QDir(self + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &task : tasks) {
                QString comm;
                const double used = ticks(self + QStringLiteral("/task/") + task, &comm);
                // Threads nobody named take the process's name.
                if (task == QString::number(process_.processId()))
                    comm = QStringLiteral("main");
                else if (comm == own)
                    comm = QStringLiteral("unnamed");
                (*threads)[comm] += used;
            }
        }
        return ticks(self, nullptr);
    }

    bool running() const { return process_.state() == QProcess::Running; }
    QString errors() const { return tail(errors_, 20); }
    QString name() const { return name_; }

private:
    static double ticks(const QString &path, QString *comm)
    {
        QFile file(path + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray stat = file.readAll();
        // The name is in parentheses and may hold spaces: the fields are counted after it.
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (comm != nullptr)
            *comm = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // Fields 14 and 15 of the line, counted from 3 here.
        if (fields.size() < 13)
            return 0;
        return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 /
               double(sysconf(_SC_CLK_TCK));
    }

    QString name_;
    QString errors_;
    QProcess process_;
    QString window_;
};

// Read as the app reads it, on a fresh connection each time.
bool stored(const QByteArray &label)
{
    SecureItemStore::Copy copy = SecretServiceItemStore().copyMatching(AccountStore::Service);
    const bool found = copy.status == SecureItemStore::Success && copy.data.contains(label);
    copy.data.fill('\0');
    return found;
}

// With a portal's log, also when the portal handed out the PipeWire descriptor: what comes
// before is the portal's part, what comes after PipeWire's and the decoder's.
double clickToStored(const App &app, const QByteArray &label, const QString &log = {},
                     double *handedOut = nullptr)
{
    app.click(ScanButton);
    QElapsedTimer timer;
    timer.start();
    while (!stored(label)) {
        if (handedOut != nullptr && *handedOut < 0 &&
            called(log, QStringLiteral("OpenPipeWireRemote")))
            *handedOut = double(timer.nsecsElapsed()) / 1e6;
        if (timer.elapsed() > StoreTimeout || !app.running())
            throw Failure{QStringLiteral("the account never arrived through the %1 path; the "
                                         "app's stderr:\n%2")
                              .arg(app.name(), app.errors())};
        QThread::msleep(2);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// What one picture of this screen costs the decoder.
double decodeTime(const QImage &picture)
{
    QrDecoder decoder;
    QElapsedTimer timer;
    timer.start();
    const auto found = decoder.decode(picture);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (found.isEmpty())
        throw Failure{QStringLiteral("the decoder found no code on the picture")};
    return elapsed;
}

// The screen cast, not the screenshot the app falls back on, and every step of it.
void expectScreenCast(const Cast &cast, const App &app)
{
    const QList<QJsonObject> all = calls(cast.log);
    QString problem;
    for (const QJsonObject &call : all) {
        const QString method = call.value(QStringLiteral("method")).toString();
        if (method == QLatin1String("Screenshot"))
            problem = QStringLiteral("the app fell back to the portal's Screenshot");
        else if (call.contains(QStringLiteral("error")))
            problem = QStringLiteral("the portal refused %1").arg(method);
    }
    for (const char *method : {"CreateSession", "SelectSources", "Start", "OpenPipeWireRemote"}) {
        if (problem.isEmpty() && !called(cast.log, QLatin1String(method)))
            problem = QStringLiteral("the app never called %1").arg(QLatin1String(method));
    }
    if (!problem.isEmpty())
        throw Failure{QStringLiteral("%1; the portal's log:\n%2the app's stderr:\n%3")
                          .arg(problem, tail(cast.log, 40), app.errors())};
}

// Whether the app's end of the screen cast is taking frames now, as PipeWire sees it.
bool streamRunning()
{
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    if (!dump.waitForFinished(10000))
        return false;
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    for (const QJsonValue &object : objects) {
        const QJsonObject info = object.toObject().value(QStringLiteral("info")).toObject();
        const QJsonObject props = info.value(QStringLiteral("props")).toObject();
        if (props.value(QStringLiteral("media.name")).toString() ==
                QLatin1String("varnok-screen") &&
            info.value(QStringLiteral("state")).toString() == QLatin1String("running"))
            return true;
    }
    return false;
}

struct Usage {
    double open = 0;
    double closed = 0;
    QList<std::pair<double, QString>> threads;
};

// The app's CPU with the cover open for CpuWindow, then with it closed again for IdleWindow.
Usage cpuWhileOpen(const App &app, const std::function<void()> &whileOpen)
{
    Usage usage;
    QMap<QString, double> before;
    QMap<QString, double> after;
    const double start = app.cpu(&before);
    settle(CpuWindow);
    const double end = app.cpu(&after);
    usage.open = end - start;
    for (auto thread = after.cbegin(); thread != after.cend(); ++thread) {
        const double used = thread.value() - before.value(thread.key());
        if (used > 0)
            usage.threads.append({used, thread.key()});
    }
    std::sort(usage.threads.begin(), usage.threads.end(), std::greater<>());
    if (whileOpen)
        whileOpen();
    app.click(CloseButton);
    settle(1000);
    const double idle = app.cpu();
    settle(IdleWindow);
    usage.closed = app.cpu() - idle;
    return usage;
}

// The screen cast's CPU window, on a fresh stream and portal: the stream must stay up, taking
// frames, until the cover is closed.
Usage castCpu(const App &app, const QString &producer, const QString &portal,
              const QString &picture, const QString &log, QSize size)
{
    const Cast stream = startCast(producer, portal, picture, log, size);
    settle(300);
    app.click(ScanButton);
    QElapsedTimer waited;
    waited.start();
    while (!called(stream.log, QStringLiteral("OpenPipeWireRemote"))) {
        if (waited.elapsed() > StoreTimeout)
            expectScreenCast(stream, app);
        settle(50);
    }
    // The stream's negotiation and first frames are start-up, not the steady state.
    settle(1000);
    bool flowing = false;
    const Usage usage = cpuWhileOpen(app, [&] {
        flowing = streamRunning();
        expectScreenCast(stream, app);
        // A session the app closed by itself was a scan that failed, not one that waited.
        if (called(stream.log, QStringLiteral("Session.Close")))
            throw Failure{QStringLiteral("the app ended the screen cast while the cover was "
                                         "open; its stderr:\n%1")
                              .arg(app.errors())};
    });
    if (!flowing)
        throw Failure{QStringLiteral("the app's stream was not running in PipeWire while the "
                                     "cover was open; its stderr:\n%1")
                          .arg(app.errors())};
    if (!called(stream.log, QStringLiteral("Session.Close")))
        throw Failure{QStringLiteral("the cover did not close: the session is still open")};
    return usage;
}

QString secret(int n)
{
    QString text;
    for (int k = 0; k < 16; ++k, n /= 32)
        text += QLatin1Char("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"[n % 32]);
    return text;
}

QString link(const QByteArray &label, int n)
{
    return QStringLiteral("otpauth://totp/Bench:%1?secret=%2")
        .arg(QString::fromLatin1(label), secret(n));
}

QList<double> opened(const QList<Usage> &usages)
{
    QList<double> values;
    for (const Usage &usage : usages)
        values.append(usage.open);
    return values;
}

QByteArray listed(const QList<double> &values)
{
    QByteArray text;
    for (const double value : values)
        text += ' ' + QByteArray::number(value, 'f', 0);
    return text;
}

void printUsage(const char *path, const Usage &usage)
{
    std::printf("%s: %.0f ms CPU in %.0f s (%.1f%% of one core); cover closed again: %.0f ms in "
                "%.0f s\n",
                path, usage.open, CpuWindow / 1000.0, usage.open / CpuWindow * 100, usage.closed,
                IdleWindow / 1000.0);
    for (qsizetype i = 0; i < std::min<qsizetype>(3, usage.threads.size()); ++i)
        std::printf("    thread %s: %.0f ms\n", qPrintable(usage.threads[i].second),
                    usage.threads[i].first);
}

int bench(int argc, char **argv)
{
    const QString appPath = QString::fromLocal8Bit(argv[1]);
    const QString producer = QString::fromLocal8Bit(argv[2]);
    const QString portal = QString::fromLocal8Bit(argv[3]);
    const int runs = argc > 4 ? std::atoi(argv[4]) : 10;
    QTemporaryDir folder;
    if (!folder.isValid() || runs < 1)
        throw Failure{QStringLiteral("no temporary folder, or no runs")};
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    const QImage empty = desktop(size);
    const QString emptyPath = folder.filePath(QStringLiteral("empty.png"));
    empty.save(emptyPath);

    Page page;
    page.setFlags(Qt::FramelessWindowHint);
    page.setGeometry(QRect(QPoint(), size));
    page.show(empty);
    page.QRasterWindow::show();
    settle(500);

    // Side by side, at both ends of the screen, the code between them.
    const App cast(appPath, QStringLiteral("screencast"), true, QPoint(0, 0), folder.path());
    const App x11(appPath, QStringLiteral("x11"), false, QPoint(size.width() - WindowWidth, 0),
                  folder.path());
    settle(1000);

    QList<double> casts;
    QList<double> handOuts;
    QList<double> plains;
    QList<double> decodes;
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < runs; ++i) {
        {
            const QByteArray label = "sc-" + stamp + "-" + QByteArray::number(i);
            const QImage picture = desktop(size, link(label, 2 * i + 1));
            const QString path =
                folder.filePath(QStringLiteral("%1.png").arg(QLatin1String(label)));
            picture.save(path);
            // Nothing on the X screen: a read of it would find no code.
            page.show(empty);
            decodes.append(decodeTime(picture));
            const Cast stream = startCast(
                producer, portal, path, folder.filePath(QString::fromLatin1(label + ".log")), size);
            settle(300);
            double handedOut = -1;
            casts.append(clickToStored(cast, label, stream.log, &handedOut));
            if (handedOut >= 0)
                handOuts.append(handedOut);
            settle(300);
            expectScreenCast(stream, cast);
        }
        {
            const QByteArray label = "xw-" + stamp + "-" + QByteArray::number(i);
            const QImage picture = desktop(size, link(label, 2 * i + 2));
            page.show(picture);
            settle(300);
            decodes.append(decodeTime(picture));
            plains.append(clickToStored(x11, label));
            settle(300);
        }
    }

    page.show(empty);
    QList<Usage> castUsages;
    QList<Usage> plainUsages;
    for (int round = 0; round < CpuRounds; ++round) {
        castUsages.append(castCpu(cast, producer, portal, emptyPath,
                                  folder.filePath(QStringLiteral("cpu-%1.log").arg(round)), size));
        x11.click(ScanButton);
        settle(1000);
        plainUsages.append(cpuWhileOpen(x11, {}));
    }

    const double cast50 = median(casts);
    const double plain50 = median(plains);
    const double decode50 = median(decodes);
    std::printf("screen %dx%d, %d runs of each path, interleaved; producer at %s fps\n",
                size.width(), size.height(), runs, qPrintable(Fps));
    std::printf("\nclick on \"Scan QR code\" to stored account\n");
    std::printf("  screen cast (portal + PipeWire): median %.1f ms (min %.1f, max %.1f)\n", cast50,
                *std::min_element(casts.cbegin(), casts.cend()),
                *std::max_element(casts.cbegin(), casts.cend()));
    if (!handOuts.isEmpty())
        std::printf(
            "    of which until the portal handed out PipeWire (as polled): median %.1f ms\n",
            median(handOuts));
    std::printf("  X11 (same picture on the X screen): median %.1f ms (min %.1f, max %.1f)\n",
                plain50, *std::min_element(plains.cbegin(), plains.cend()),
                *std::max_element(plains.cbegin(), plains.cend()));
    std::printf("  each run in order, ms: screen cast%s; X11%s\n", listed(casts).constData(),
                listed(plains).constData());
    std::printf("  one decode of the same picture (floor): median %.1f ms\n", decode50);
    std::printf("  ratio screen cast / floor: %.1f\n", cast50 / decode50);
    std::printf("  ratio X11 / floor: %.1f\n", plain50 / decode50);
    std::printf("  ratio screen cast / X11: %.2f\n", cast50 / plain50);
    std::printf("\nCPU of the app with the cover open, nothing to find: %d windows of %d s "
                "for each path, interleaved\n",
                CpuRounds, CpuWindow / 1000);
    for (int round = 0; round < CpuRounds; ++round) {
        printUsage("  screen cast", castUsages[round]);
        printUsage("  X11", plainUsages[round]);
    }
    const double castCpu50 = median(opened(castUsages));
    const double plainCpu50 = median(opened(plainUsages));
    std::printf("  median: screen cast %.0f ms, X11 %.0f ms (in %d s)\n", castCpu50, plainCpu50,
                CpuWindow / 1000);
    std::printf("  ratio screen cast / X11: %.2f\n", castCpu50 / plainCpu50);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fputs("usage: screencast_latency APP PICTURE_STREAM PORTAL [RUNS]\n", stderr);
        return 2;
    }
    try {
        return bench(argc, argv);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "screencast_latency: %s\n", qPrintable(failure.message));
        return 1;
    }
}

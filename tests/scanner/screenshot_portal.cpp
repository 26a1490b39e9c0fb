// The desktop portal's Screenshot interface as a test scripts it, on the session bus it is
// given. Each call is answered on the Request object the caller named with its handle_token:
//
//   screenshot_portal --answer PICTURE.png --into DIR [--early]
//       a fresh copy of PICTURE in DIR for every call (--early: the answer before the reply;
//       --delay MS: the answer that long after the reply, as when the portal asks the user)
//   screenshot_portal --refuse
//       every call cancelled, as when the user says no
//
// It prints "ready" once it owns the portal's name, then one line per call:
//   call TOKEN interactive=true|false
//   wrote FILE
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class ScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    QString picture; // empty: refuse
    QString into;
    bool early = false;
    int delay = 0;

public slots:
    QDBusObjectPath Screenshot(const QString &parentWindow, const QVariantMap &options)
    {
        Q_UNUSED(parentWindow);
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        say(QStringLiteral("call %1 interactive=%2")
                .arg(token, options.value(QStringLiteral("interactive")).toBool()
                                ? QStringLiteral("true")
                                : QStringLiteral("false")));
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString handle =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

        uint response = 1;
        QVariantMap results;
        if (!picture.isEmpty()) {
            const QString file =
                QDir(into).filePath(QStringLiteral("Screenshot-%1.png").arg(++shots_));
            if (QFile::copy(picture, file)) {
                response = 0;
                results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
                say(QStringLiteral("wrote ") + file);
            } else {
                response = 2;
            }
        }
        QDBusMessage answer = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        answer << response << results;

        setDelayedReply(true);
        const QDBusMessage reply =
            message().createReply(QVariant::fromValue(QDBusObjectPath(handle)));
        QDBusConnection bus = connection();
        if (early) {
            bus.send(answer);
            bus.send(reply);
        } else {
            bus.send(reply);
            QTimer::singleShot(delay, this, [bus, answer]() mutable { bus.send(answer); });
        }
        return {};
    }

private:
    int shots_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("answer"), QStringLiteral("Picture to answer with."),
                       QStringLiteral("png")});
    options.addOption(
        {QStringLiteral("into"), QStringLiteral("Folder for the answers."), QStringLiteral("dir")});
    options.addOption({QStringLiteral("early"), QStringLiteral("Answer before the reply.")});
    options.addOption(
        {QStringLiteral("delay"), QStringLiteral("Answer this late."), QStringLiteral("ms")});
    options.addOption({QStringLiteral("refuse"), QStringLiteral("Refuse every call.")});
    options.process(app);
    if (options.isSet(QStringLiteral("answer")) == options.isSet(QStringLiteral("refuse")))
        options.showHelp(2);

    ScreenshotPortal portal;
    portal.picture = options.value(QStringLiteral("answer"));
    portal.into = options.value(QStringLiteral("into"));
    portal.early = options.isSet(QStringLiteral("early"));
    portal.delay = options.value(QStringLiteral("delay")).toInt();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "screenshot_portal: cannot serve on the session bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "screenshot_portal.moc"

#include "account_store.h"
#include "opened_link.h"
#include "single_instance.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QStandardPaths>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Varnok_ScreensPlugin)

namespace {

// Every argument is a link offered to the app, as the desktop passes them (Exec=... %u).
QStringList offeredLinks(const QCoreApplication &app) {
    return app.arguments().mid(1);
}

int forwardToRunningInstance(int argc, char **argv, SingleInstance &instance) {
    const QCoreApplication app(argc, argv);
    if (instance.forward(offeredLinks(app))) return 0;
    std::fputs("varnok-authenticator: the running instance did not answer\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // Set before the lock is taken: the lock records it, so that a lock left by a crash is
    // told apart from a live instance even if its process id is reused.
    QCoreApplication::setApplicationName(QStringLiteral("varnok-authenticator"));
    QCoreApplication::setOrganizationName(QStringLiteral("Varnok"));
    QGuiApplication::setDesktopFileName(QStringLiteral("varnok-authenticator"));

    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!instance.claim()) return forwardToRunningInstance(argc, argv, instance);

    QGuiApplication app(argc, argv);
    if (!instance.listen())
        std::fputs("varnok-authenticator: links from later launches cannot be received\n", stderr);

    // Loads the stored list before the first frame.
    AccountStore store;
    QObject::connect(&instance, &SingleInstance::linkOffered, &store,
                     [&store](const QString &link) { handleOpenedLink(store, link); });
    for (const QString &link : offeredLinks(app))
        handleOpenedLink(store, link);
    instance.startDelivering();

    QQmlApplicationEngine engine;
    // Qt 6.4 has no loadFromModule: modules live under this resource path.
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Varnok/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject::connect(&instance, &SingleInstance::contacted, window, [window] {
        window->show();
        window->raise();
        window->requestActivate();
    });
    return app.exec();
}

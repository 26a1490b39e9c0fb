#include "account_store.h"
#include "instance_host.h"
#include "opened_link.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Varnok_ScannerPlugin)
Q_IMPORT_QML_PLUGIN(Varnok_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Varnok_StylePlugin)

// The one instance: the window, the store and the links that reach it.
extern "C" Q_DECL_EXPORT int varnokRunInstance(int argc, char **argv, InstanceHost &host)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("varnok-authenticator"));
    QGuiApplication app(argc, argv);
    if (!host.listen())
        std::fputs("varnok-authenticator: links from later launches cannot be received\n", stderr);

    // Loads the stored list before the first frame.
    AccountStore store;
    // Every argument is a link offered to the app, as the desktop passes them (Exec=... %u).
    for (const QString &link : app.arguments().mid(1))
        handleOpenedLink(store, link);

    QQmlApplicationEngine engine;
    // Qt 6.4 has no loadFromModule: modules live under this resource path.
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Varnok/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());

    host.startDelivering([&store](const QString &link) { handleOpenedLink(store, link); },
                         [window] {
                             window->show();
                             window->raise();
                             window->requestActivate();
                         });
    return app.exec();
}

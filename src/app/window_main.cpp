#include "account_store.h"
#include "camera_library.h"
#include "font_config_warm_up.h"
#include "instance_host.h"
#include "keyring_library.h"
#include "loaded_item_store.h"
#include "opened_link.h"
#include "prefetching_item_store.h"
#include "qml_modules.h"
#include "scene_graph.h"
#include "screen_model.h"
#include "screen_stream_library.h"
#include "secret_service_watch.h"
#include "translations.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>
#include <optional>

#include <cstdio>

namespace {

// Off unless asked for: the benchmarks time the list's arrival against the frames.
Q_LOGGING_CATEGORY(startupLog, "varnok.startup", QtWarningMsg)

} // namespace

// The one instance: the window, the store and the links that reach it.
extern "C" Q_DECL_EXPORT int varnokRunInstance(int argc, char **argv, InstanceHost &host)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("varnok-authenticator"));
    applySceneGraphChoice(chooseSceneGraph(&qEnvironmentVariableIsSet));
    // The stored list is read while Qt starts and the screens' QML compiles, so the first frame
    // usually shows it; the window never waits for it. The keyring's libraries load on that
    // read's thread.
    auto items = std::make_unique<PrefetchingItemStore>(
        std::make_unique<LoadedItemStore>(&loadKeyringStore), AccountStore::Service);
    std::optional<FontConfigWarmUp> fontConfig(std::in_place);
    QGuiApplication app(argc, argv);
    fontConfig.reset(); // ready before any text is laid out
    useTranslations(app);
    if (!host.listen())
        std::fputs("varnok-authenticator: links from later launches cannot be received\n", stderr);

    QQmlEngine engine;
    useAppQmlModules(engine);
    ScreenModel::setScannerPreparation(&loadCameraLibrary);
    useScreenStreamLibrary();
    QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Varnok/App/Main.qml")));

    AccountStore store(std::move(items));
    std::optional<SecretServiceWatch> watch; // started with the first frame
    QObject::connect(&store, &AccountStore::openingChanged, &store,
                     [] { qCInfo(startupLog, "accounts in place"); });
    // A temporary: the links, secrets and all, are gone once handled.
    for (const QString &link : host.takeLinks())
        handleOpenedLink(store, link);

    const std::unique_ptr<QObject> root(
        main.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (window == nullptr) {
        for (const QQmlError &error : main.errors())
            std::fprintf(stderr, "varnok-authenticator: %s\n", qPrintable(error.toString()));
        return 1;
    }

    host.startDelivering([&store](const QString &link) { handleOpenedLink(store, link); },
                         [window](const QString &activationToken) {
                             // Qt's Wayland shell takes the token from the environment when
                             // asked to activate; on X11 it is ignored.
                             if (!activationToken.isEmpty())
                                 qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
                             window->show();
                             window->raise();
                             window->requestActivate();
                             qunsetenv("XDG_ACTIVATION_TOKEN");
                         });

    // The list follows what other programs store. Some providers announce no change of a
    // secret, so coming back to the window looks too: the user may have just changed it.
    QObject::connect(window, &QWindow::activeChanged, &store, [window, &store] {
        if (window->isActive())
            store.refreshIfModified();
    });
    // After the first frame: subscribing costs the bus a few calls. A change made before the
    // watch listens is caught by one look once it does.
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = QObject::connect(
        window, &QQuickWindow::frameSwapped, &store,
        [firstFrame, &watch, &store] {
            QObject::disconnect(*firstFrame);
            if (watch)
                return;
            watch.emplace();
            QObject::connect(&*watch, &SecretServiceWatch::changed, &store, &AccountStore::refresh);
            store.refreshIfModified();
        },
        Qt::QueuedConnection);
    return app.exec();
}

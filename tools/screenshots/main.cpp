// Renders the main screen in each of its states to PNG files, at a phone's window size.
//   screenshots FOLDER        (with QT_QPA_PLATFORM=offscreen where there is no display)
#include "account_store.h"
#include "camera_module.h"
#include "memory_item_store.h"
#include "qml_modules.h"
#include "qr_frames.h"
#include "scanner_session.h"
#include "screen_model.h"
#include "screen_reader.h"
#include "scripted_camera_source.h"
#include "scripted_screen_grabber.h"
#include "still_camera.h"
#include "stored_accounts.h"
#include "translations.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// 1'699'999'980 starts a 30-second period: 27 s into it 3 s are left, 12 s into it 18.
constexpr double NearEnd = 1'700'000'007.25;
constexpr double MidPeriod = 1'699'999'992.25;

const QList<Totp::Account> Three = {
    {QStringLiteral("6F1D2C8A-3B4E-4F6A-9C1D-2E3F4A5B6C7D"), QStringLiteral("VarnokOrbiT"),
     QStringLiteral("alice@office"), QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ")},
    {QStringLiteral("0A9B8C7D-6E5F-4A3B-8C2D-1E0F9A8B7C6D"), QStringLiteral("Varnok"),
     QStringLiteral("Build server"), QStringLiteral("JBSWY3DPEHPK3PXP")},
    {QStringLiteral("D4C3B2A1-F0E9-4D8C-B7A6-958473625140"), QStringLiteral("ACME Lab"),
     QStringLiteral("bob"), QStringLiteral("MFRGGZDFMZTWQ2LKNNWG23TPOBYXE43U")},
};

struct Scene {
    const char *name;
    QList<Totp::Account> accounts;
    double now;
    std::function<void(ScreenModel &)> drive;
};

const QString &firstId()
{
    return Three.constFirst().id;
}

// Lets popups open and layouts settle; the screen model's own timer may tick meanwhile, which
// is why every picture is taken right after a tick to the scene's fixed instant.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
}

bool render(const Scene &scene, const QDir &folder)
{
    // The list lives in memory only: the pictures must never depend on, or touch, a keyring.
    AccountStore store(std::make_unique<MemoryItemStore>(itemsHolding(scene.accounts)));
    store.finishWrites(); // the read at start
    QQuickView view;
    useAppQmlModules(*view.engine());
    view.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(390, 844);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Screens/ContentView.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "screenshots: %s\n", qPrintable(error.toString()));
        return false;
    }
    view.show();
    auto *model = view.rootObject()->property("model").value<ScreenModel *>();
    if (model == nullptr) {
        std::fputs("screenshots: ContentView has no screen model\n", stderr);
        return false;
    }
    model->tick(scene.now);
    if (scene.drive)
        scene.drive(*model);
    settle();
    model->tick(scene.now);
    const QString path = folder.filePath(QString::fromLatin1(scene.name) + QStringLiteral(".png"));
    if (!view.grabWindow().save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // LANGUAGE picks the language; the tool has no translations built in, so
    // VARNOK_TRANSLATIONS_DIR names the build's .qm files.
    useTranslations(app);
    linkCameraModule();
    if (argc != 2) {
        std::fputs("usage: screenshots FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", argv[1]);
        return 1;
    }

    const QList<Scene> scenes = {
        {"1-empty", {}, NearEnd, {}},
        {"2-cards-near-end", Three, NearEnd, {}},
        {"2b-cards-mid-period", Three, MidPeriod, {}},
        // A refusal left behind by swiping the add sheet away, then a copy: message over notice.
        {"3-copied-with-message", Three, NearEnd,
         [](ScreenModel &m) {
             m.openSetupKeyEntry();
             m.addFromEntry();
             m.setTyping(false);
             m.copyCode(firstId());
         }},
        {"4-add-sheet-refused", Three, NearEnd,
         [](ScreenModel &m) {
             m.openSetupKeyEntry();
             m.setSetupKey(QStringLiteral("abc1"));
             m.addFromEntry();
         }},
        {"5-edit-sheet", Three, NearEnd, [](ScreenModel &m) { m.startEditing(firstId()); }},
        {"6-removal-dialog", Three, NearEnd, [](ScreenModel &m) { m.askToRemove(firstId()); }},
        {"7-scanner", Three, NearEnd, [](ScreenModel &m) { m.openScanner(); }},
        // A link read and refused: scanning goes on, with the reason under the hint.
        {"7a-scanner-refused-code", Three, NearEnd,
         [](ScreenModel &m) {
             m.openScanner();
             m.scanFound(
                 QStringLiteral("otpauth://hotp/VarnokOrbiT:alice?secret=JBSWY3DPEHPK3PXP"));
         }},
        // No camera: the screen is read alone. Last, as it leaves the cameras failing.
        {"7b-scanner-screen-only", Three, NearEnd,
         [](ScreenModel &m) {
             ScannerSession::setSourceFactory([](QObject *) {
                 ScriptedCameraSource::Script none;
                 none.hasCamera = false;
                 return std::make_unique<ScriptedCameraSource>(none);
             });
             m.openScanner();
         }},
        // The screen read by the desktop's screenshot, which shows on the desktop: one picture
        // as the cover opens, then one per press.
        {"7c-scanner-screenshot", Three, NearEnd,
         [](ScreenModel &m) {
             ScriptedScreenGrabber::Script screenshot{
                 ScriptedScreenGrabber::Script::Answer::Picture,
                 QImage(64, 64, QImage::Format_RGB32)};
             screenshot.picture.fill(Qt::white);
             screenshot.continuous = false;
             ScreenReader::setGrabberFactory(
                 [screenshot] { return std::make_unique<ScriptedScreenGrabber>(screenshot); });
             m.openScanner();
         }},
        // The desktop asks which screen to share, as a screen cast starts.
        {"7d-scanner-desktop-asks", Three, NearEnd,
         [](ScreenModel &m) {
             ScriptedScreenGrabber::Script cast;
             cast.asking = true;
             ScreenReader::setGrabberFactory(
                 [cast] { return std::make_unique<ScriptedScreenGrabber>(cast); });
             m.openScanner();
         }},
    };
    // The screen is read in every cover, but shows nothing the pictures depend on.
    ScreenReader::setGrabberFactory(
        [] { return std::make_unique<ScriptedScreenGrabber>(ScriptedScreenGrabber::Script{}); });
    // A landscape camera picture of a setup page, to show how the cover crops it.
    ScannerSession::setSourceFactory([](QObject *preview) {
        const QImage page = QrFrames::scene(
            {1280, 720},
            {{QStringLiteral("otpauth://totp/VarnokOrbiT:alice?secret=JBSWY3DPEHPK3PXP"),
              {0.5, 0.5},
              400}});
        return std::make_unique<StillCamera>(qobject_cast<QVideoSink *>(preview), page);
    });
    bool ok = true;
    for (const Scene &scene : scenes)
        ok = render(scene, folder) && ok;
    return ok ? 0 : 1;
}

#include "account_store.h"
#include "qr_frames.h"
#include "scanner_session.h"
#include "screen_reader.h"
#include "scripted_camera_source.h"
#include "scripted_screen_grabber.h"
#include "test_qml_modules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace {

struct ShownText {
    QPointF centre;
    QString text;
};

// A control that carries a title (a button, a field) is read as one text; what draws it inside
// is not read again.
void collectTexts(const QQuickItem *item, QList<ShownText> &found)
{
    if (!item->isVisible() || qFuzzyIsNull(item->opacity()))
        return;
    const QVariant text = item->property("text");
    if (text.metaType() == QMetaType::fromType<QString>()) {
        QString shown = text.toString();
        if (shown.isEmpty())
            shown = item->property("placeholderText").toString();
        if (!shown.isEmpty())
            found.append({item->mapToScene({item->width() / 2, item->height() / 2}), shown});
        return;
    }
    for (const QQuickItem *child : item->childItems())
        collectTexts(child, found);
}

// The camera every scanner view gets: scripted, so the cover can be driven without a device.
struct Cameras {
    ScriptedCameraSource::Script script;
    QPointer<ScriptedCameraSource> last;
    // The newest camera's steps, kept after it is gone.
    std::shared_ptr<QStringList> journal;
    int made = 0;
};

Cameras &cameras()
{
    static Cameras state;
    return state;
}

std::unique_ptr<CameraSource> makeScriptedCamera(QObject *)
{
    ScriptedCameraSource::Script script = cameras().script;
    script.journal = cameras().journal = std::make_shared<QStringList>();
    auto source = std::make_unique<ScriptedCameraSource>(script);
    cameras().last = source.get();
    ++cameras().made;
    return source;
}

} // namespace

// What the screens' QML tests cannot do themselves: read a store's accounts, script the camera
// and the screen, use the clipboard, and read the texts a screen shows in reading order.
class Fixtures : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QVariantList accountsOf(const AccountStore *store) const
    {
        QVariantList list;
        for (const Totp::Account &account : store->accounts()) {
            list.append(QVariantMap{{"id", account.id},
                                    {"issuer", account.issuer},
                                    {"label", account.label},
                                    {"secret", account.secret}});
        }
        return list;
    }

    // How the next cameras answer: keys status (a number), grant (absent: the prompt stays up),
    // hasCamera, inputMade, inputTaken, outputTaken. An empty map is a working camera.
    Q_INVOKABLE void scriptCamera(const QVariantMap &answers)
    {
        ScriptedCameraSource::Script script;
        script.status = CameraSource::Authorization(answers.value("status", 3).toInt());
        if (answers.contains("grant"))
            script.grant = answers.value("grant").toBool();
        script.hasCamera = answers.value("hasCamera", true).toBool();
        script.inputMade = answers.value("inputMade", true).toBool();
        script.inputTaken = answers.value("inputTaken", true).toBool();
        script.outputTaken = answers.value("outputTaken", true).toBool();
        cameras().script = script;
    }
    // What the screen shows the next scanners: keys fails (the screen cannot be read), code (a
    // picture of a QR code of that text), blank (a picture with no code), onRequest (read
    // once per request, as a desktop's screenshot is) and asking (the desktop asks the user which
    // screen to share). An empty map is a screen that never answers.
    Q_INVOKABLE void scriptScreen(const QVariantMap &answers)
    {
        ScriptedScreenGrabber::Script script;
        if (answers.value("fails").toBool()) {
            script.answer = ScriptedScreenGrabber::Script::Answer::Refusal;
        } else if (answers.contains("code")) {
            script.answer = ScriptedScreenGrabber::Script::Answer::Picture;
            script.picture =
                QrFrames::scene(QSize(1280, 720), {{answers.value("code").toString()}});
        } else if (answers.value("blank").toBool()) {
            script.answer = ScriptedScreenGrabber::Script::Answer::Picture;
            script.picture = QrFrames::scene(QSize(1280, 720), {});
        }
        script.continuous = !answers.value("onRequest").toBool();
        script.asking = answers.value("asking").toBool();
        ScreenReader::setGrabberFactory(
            [script] { return std::make_unique<ScriptedScreenGrabber>(script); });
    }
    Q_INVOKABLE int screenGrabs() const { return ScriptedScreenGrabber::grabs(); }
    // A code in front of the newest camera.
    Q_INVOKABLE void showCode(const QString &text) const
    {
        if (cameras().last)
            cameras().last->deliverText(text);
    }
    Q_INVOKABLE bool cameraRunning() const { return cameras().last && cameras().last->running(); }
    Q_INVOKABLE int camerasMade() const { return cameras().made; }
    Q_INVOKABLE QStringList cameraSteps() const
    {
        return cameras().journal ? *cameras().journal : QStringList();
    }

    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void setClipboardText(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
    }

    // The visible texts under an item (or a popup), top to bottom and, on one line, left to
    // right; an empty field gives its placeholder.
    Q_INVOKABLE QStringList shownTexts(QObject *itemOrPopup) const
    {
        auto *item = qobject_cast<QQuickItem *>(itemOrPopup);
        if (item == nullptr) {
            // A popup's own item holds its header, content and footer.
            const auto *content = itemOrPopup->property("contentItem").value<QQuickItem *>();
            item = content != nullptr ? content->parentItem() : nullptr;
        }
        QList<ShownText> found;
        if (item != nullptr)
            collectTexts(item, found);
        std::stable_sort(found.begin(), found.end(), [](const ShownText &a, const ShownText &b) {
            const qreal rowA = qRound(a.centre.y()), rowB = qRound(b.centre.y());
            return rowA != rowB ? rowA < rowB : a.centre.x() < b.centre.x();
        });
        QStringList texts;
        for (const ShownText &shown : found)
            texts.append(shown.text);
        return texts;
    }
};

namespace {

QObject *createFixtures(QQmlEngine *, QJSEngine *)
{
    return new Fixtures;
}

} // namespace

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        // One helper per engine: each test file gets a fresh one.
        qmlRegisterSingletonType<Fixtures>("VarnokTest", 1, 0, "Fixtures", &createFixtures);
        ScannerSession::setSourceFactory(&makeScriptedCamera);
    }

    void qmlEngineAvailable(QQmlEngine *engine) { useTestQmlModules(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_screens, Setup)

#include "tst_screens.moc"

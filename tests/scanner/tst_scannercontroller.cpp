/*
 * Tests the controller that takes a scanning view from permission through camera set-up to
 * offering a code to its owner. A scripted camera source stands in for the device: it logs each
 * step the controller asks for, answers as its script says, and lets a test deliver detections or
 * failures at will. The owner is played by the `onFound` and `onFailure` callbacks, whose calls
 * are recorded. Most tests load the view, let queued work run, cause an event, and then compare
 * the log, the offers and the reports. Several tests end the controller or its view at an awkward
 * moment and check that nothing more is reported.
 */
#include "scanner_controller.h"
#include "scripted_camera_source.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

namespace {

using Authorization = CameraSource::Authorization;
using Script = ScriptedCameraSource::Script;

const QString Link = QStringLiteral("otpauth://totp/ACME:alice?secret=JBFHX9CSUMMI2IFV");
// The steps of a set-up that succeeds, in order, after permission is settled. Tests compare the
// whole list, so a step added, left out or moved fails them; `receiver` and `qrOnly`, for example,
// must come before `start`.
const QStringList FullSetUp = {"camera",    "input",    "canAddInput", "addInput", "canAddOutput",
                               "addOutput", "receiver", "qrOnly",      "preview",  "start"};

// Queued work (the permission answer, the start of the camera) runs from the event loop.
void settle()
{
    // More than one round, because work run in one round may queue more, as when a permission
    // answer leads to the start of the camera.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// A controller over a scripted camera that records what it hands its owner.
struct Scanner {
    // The raw pointer is taken before ownership moves to the controller, so `source` is valid only
    // while the controller lives. The callbacks capture `this`, so a Scanner must not be moved or
    // copied.
    explicit Scanner(Script script = {})
    {
        auto owned = std::make_unique<ScriptedCameraSource>(script);
        source = owned.get();
        controller = std::make_unique<ScannerController>(std::move(owned));
        controller->onFound = [this](const QString &text) {
            offered << text;
            return answer;
        };
        controller->onFailure = [this](const QString &message) { failures << message; };
    }

    ScriptedCameraSource *source;
    std::unique_ptr<ScannerController> controller;
    QStringList offered;
    QStringList failures;
    // What the owner replies to an offer: false lets scanning go on, true takes the code and ends
    // it.
    bool answer = false;
};

// The first field is true for a readable code; the rows below that need an unreadable one build
// the object themselves.
DetectedObject code(const QString &text)
{
    return {true, text};
}

} // namespace

class TestScannerController : public QObject {
    Q_OBJECT

private slots:
    void setUpOutcomes_data();
    void setUpOutcomes();
    void requestAnsweredLater_data();
    void requestAnsweredLater();
    void whatIsOffered_data();
    void whatIsOffered();
    void answerNoOffersTheSameCodeAgain();
    void answerYesStopsAndEndsOffers();
    void noOfferWhileTheOwnerAnswers();
    void ownerMayCloseTheViewWhileAnswering();
    void absentActionsStaySilent();
    void cameraFailingWhileRunningIsReportedOnce();
    void noCameraToAskIsReported();
    void viewGoneEndsEverything();
    void closedBeforeThePermissionAnswer();
};

// Each row that fails lists the steps up to the one that went wrong, which shows that the
// controller goes no further. An empty `failure` means the camera must be running at the end.
// Statuses are plain numbers so that a row can also hold one the enumeration does not list.
void TestScannerController::setUpOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("grant"); // -1: no answer
    QTest::addColumn<bool>("hasCamera");
    QTest::addColumn<bool>("inputMade");
    QTest::addColumn<bool>("inputTaken");
    QTest::addColumn<bool>("outputTaken");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("failure");

    const QString permission = ScannerController::permissionMessage();
    const QString camera = ScannerController::cameraMessage();
    QTest::newRow("authorised") << 3 << -1 << true << true << true << true
                                << QStringList{"status"} + FullSetUp << QString();
    QTest::newRow("not determined, granted")
        << 0 << 1 << true << true << true << true << QStringList{"status", "request"} + FullSetUp
        << QString();
    QTest::newRow("not determined, refused")
        << 0 << 0 << true << true << true << true << QStringList{"status", "request"} << permission;
    QTest::newRow("restricted") << 1 << -1 << true << true << true << true << QStringList{"status"}
                                << permission;
    QTest::newRow("denied") << 2 << -1 << true << true << true << true << QStringList{"status"}
                            << permission;
    // An unknown status counts as a refusal: no prompt is made and the camera is not touched.
    QTest::newRow("a status not listed")
        << 7 << -1 << true << true << true << true << QStringList{"status"} << permission;
    QTest::newRow("no camera") << 3 << -1 << false << true << true << true
                               << QStringList{"status", "camera"} << camera;
    QTest::newRow("input cannot be made") << 3 << -1 << true << false << true << true
                                          << QStringList{"status", "camera", "input"} << camera;
    QTest::newRow("input refused")
        << 3 << -1 << true << true << false << true
        << QStringList{"status", "camera", "input", "canAddInput"} << camera;
    // A camera that could never find a code is reported, not left running black.
    QTest::newRow("output refused")
        << 3 << -1 << true << true << true << false
        << QStringList{"status", "camera", "input", "canAddInput", "addInput", "canAddOutput"}
        << camera;
}

void TestScannerController::setUpOutcomes()
{
    QFETCH(int, status);
    QFETCH(int, grant);
    QFETCH(bool, hasCamera);
    QFETCH(bool, inputMade);
    QFETCH(bool, inputTaken);
    QFETCH(bool, outputTaken);
    QFETCH(QStringList, steps);
    QFETCH(QString, failure);

    Script script;
    script.status = Authorization(status);
    // With -1 the script's grant stays unset, which is not the same as a refusal: 0 sets it to
    // false and 1 to true.
    if (grant >= 0)
        script.grant = grant == 1;
    script.hasCamera = hasCamera;
    script.inputMade = inputMade;
    script.inputTaken = inputTaken;
    script.outputTaken = outputTaken;
    Scanner scanner(script);

    scanner.controller->viewLoaded();
    settle();

    // The log shows how far set-up went, the failures that the owner heard exactly one message or
    // none, and `running` that the camera is on only when nothing failed.
    QCOMPARE(scanner.source->steps(), steps);
    QCOMPARE(scanner.failures, failure.isEmpty() ? QStringList() : QStringList{failure});
    QCOMPARE(scanner.source->running(), failure.isEmpty());
    QVERIFY(scanner.offered.isEmpty());
}

void TestScannerController::requestAnsweredLater_data()
{
    QTest::addColumn<bool>("granted");
    QTest::newRow("granted") << true;
    QTest::newRow("refused") << false;
}

// The prompt stays up as long as the user likes; the answer comes from another thread.
void TestScannerController::requestAnsweredLater()
{
    QFETCH(bool, granted);
    Script script;
    // No grant is scripted, so the request stays open until the test answers it. Up to then the
    // log must end at `request`, with neither a camera started nor a failure reported.
    script.status = Authorization::NotDetermined;
    Scanner scanner(script);

    scanner.controller->viewLoaded();
    settle();
    QCOMPARE(scanner.source->steps(), QStringList({"status", "request"}));
    QVERIFY(scanner.failures.isEmpty());

    scanner.source->answerRequest(granted);
    // The answer comes back through the event loop, so without this the checks would run before
    // the controller had heard it.
    settle();
    QCOMPARE(scanner.source->running(), granted);
    QCOMPARE(scanner.failures,
             granted ? QStringList() : QStringList{ScannerController::permissionMessage()});
}

void TestScannerController::whatIsOffered_data()
{
    QTest::addColumn<QList<DetectedObject>>("objects");
    QTest::addColumn<QStringList>("offered");

    const QString leading = "Scan this: " + Link;
    QTest::newRow("a link") << QList{code(Link)} << QStringList{Link};
    QTest::newRow("leading matter and trailing space, whole")
        << QList{code(leading + " \n")} << QStringList{leading + " \n"};
    QTest::newRow("scheme in capitals")
        << QList{code("OTPAUTH://totp/a?secret=JBFHX9CSUMMI2IFV")} << QStringList();
    QTest::newRow("no slashes") << QList{code("otpauth:totp/a?secret=JBFHX9CSUMMI2IFV")}
                                << QStringList();
    QTest::newRow("first of two") << QList{code(Link), code("https://example.com")}
                                  << QStringList{Link};
    // Only the first object of a delivery is considered. An unsuitable first one is not skipped in
    // favour of the next, even when that holds a good link.
    QTest::newRow("only the second acceptable")
        << QList{code("https://example.com"), code(Link)} << QStringList();
    QTest::newRow("first not a readable code")
        << QList{DetectedObject{false, Link}, code(Link)} << QStringList();
    QTest::newRow("first without text")
        << QList{DetectedObject{true, std::nullopt}, code(Link)} << QStringList();
    QTest::newRow("nothing in the frame") << QList<DetectedObject>() << QStringList();
}

void TestScannerController::whatIsOffered()
{
    QFETCH(QList<DetectedObject>, objects);
    QFETCH(QStringList, offered);
    Scanner scanner;
    scanner.controller->viewLoaded();
    settle();

    // A delivery reaches the owner within the call, so the offers can be compared at once. The
    // owner's default answer is no, hence the camera is still running.
    scanner.source->deliver(objects);
    QCOMPARE(scanner.offered, offered);
    QVERIFY(scanner.source->running());
}

// The controller does not remember a refused text: two deliveries of one link make two offers, and
// it is up to the owner to cope with repeats.
void TestScannerController::answerNoOffersTheSameCodeAgain()
{
    Scanner scanner;
    scanner.controller->viewLoaded();
    settle();

    scanner.source->deliverText(Link);
    scanner.source->deliverText(Link);
    QCOMPARE(scanner.offered, QStringList({Link, Link}));
    QVERIFY(scanner.source->running());
    QVERIFY(!scanner.controller->handled());
}

void TestScannerController::answerYesStopsAndEndsOffers()
{
    Scanner scanner;
    scanner.answer = true;
    scanner.controller->viewLoaded();
    settle();

    scanner.source->deliverText(Link);
    // The stop also happens within the delivery, before any event is processed. After it both a
    // detection and a failure are ignored, and the single `stop` in the log shows that the camera
    // is not stopped twice.
    QVERIFY(scanner.controller->handled());
    QVERIFY(!scanner.source->running());
    QCOMPARE(scanner.source->steps().last(), "stop");

    // Frames decoded before the camera stopped still arrive; they change nothing.
    scanner.source->deliverText(Link);
    scanner.source->fail();
    QCOMPARE(scanner.offered, QStringList{Link});
    QCOMPARE(scanner.source->steps().count("stop"), 1);
    QVERIFY(scanner.failures.isEmpty());
}

// A detection that arrives while the owner is still answering the last one (its answer may
// wait on events) is not offered: the owner never handles two codes at once.
void TestScannerController::noOfferWhileTheOwnerAnswers()
{
    Scanner scanner;
    scanner.controller->viewLoaded();
    settle();
    int depth = 0;
    int deepest = 0;
    // The owner here delivers another code from inside its first answer. Were that one offered,
    // the callback would be entered again and `deepest` would reach 2. Only the first call does
    // this, so the later delivery is a plain offer, and it shows that the block is lifted once the
    // answer returns.
    scanner.controller->onFound = [&](const QString &text) {
        deepest = std::max(deepest, ++depth);
        scanner.offered << text;
        if (scanner.offered.size() == 1)
            scanner.source->deliverText(Link + QStringLiteral("&second"));
        --depth;
        return false;
    };

    scanner.source->deliverText(Link);
    QCOMPARE(deepest, 1);
    QCOMPARE(scanner.offered, QStringList{Link});
    // Once answered, the next detection is offered as usual.
    scanner.source->deliverText(Link);
    QCOMPARE(scanner.offered, QStringList({Link, Link}));
}

// Taking a code closes the cover, and the cover owns the controller.
void TestScannerController::ownerMayCloseTheViewWhileAnswering()
{
    // Built by hand, since the callback has to delete the controller itself. The source is a
    // QObject, so the QPointer turns null when it is destroyed.
    auto owned = std::make_unique<ScriptedCameraSource>(Script{});
    QPointer<ScriptedCameraSource> source = owned.get();
    auto *controller = new ScannerController(std::move(owned));
    int calls = 0;
    controller->onFound = [&calls, controller](const QString &) {
        ++calls;
        // This destroys the callback's own owner while it is still being called, so nothing
        // captured may be used after this line. Likewise the controller must not touch its members
        // once the callback returns, even though the answer is yes.
        delete controller;
        return true;
    };
    controller->viewLoaded();
    settle();

    source->deliverText(Link);
    QCOMPARE(calls, 1);
    // The source went with the controller, although the delivery that led here was started from
    // that source.
    QVERIFY(source.isNull());
}

// With neither callback set, a refusal ends quietly after the status check. A good link that
// nobody can take does not count as handled, and the camera keeps running.
void TestScannerController::absentActionsStaySilent()
{
    Script denied;
    denied.status = Authorization::Denied;
    auto ownedRefused = std::make_unique<ScriptedCameraSource>(denied);
    ScriptedCameraSource *refusedSource = ownedRefused.get();
    ScannerController refused(std::move(ownedRefused));
    refused.viewLoaded();
    settle();
    QCOMPARE(refusedSource->steps(), QStringList{"status"});

    auto owned = std::make_unique<ScriptedCameraSource>(Script{});
    ScriptedCameraSource *source = owned.get();
    ScannerController running(std::move(owned));
    running.viewLoaded();
    settle();
    source->deliverText(Link);
    QVERIFY(!running.handled());
    QVERIFY(source->running());
}

void TestScannerController::cameraFailingWhileRunningIsReportedOnce()
{
    Scanner scanner;
    scanner.controller->viewLoaded();
    settle();

    // The second failure must add nothing: the first one has already ended the session for the
    // owner.
    scanner.source->fail();
    scanner.source->fail();
    QCOMPARE(scanner.failures, QStringList{ScannerController::cameraMessage()});
    // The owner has closed the view by now; frames decoded before the failure change nothing.
    scanner.source->deliverText(Link);
    QVERIFY(scanner.offered.isEmpty());
}

// No source at all, as when nothing offers a camera: the view hears so once it is in place,
// and leaving it is safe.
void TestScannerController::noCameraToAskIsReported()
{
    ScannerController controller(nullptr);
    QStringList failures;
    controller.onFailure = [&](const QString &message) { failures << message; };
    // There is no source to wait for, so the report comes within this call and no events need to
    // be run. The later `viewGone` has to cope with the missing source too.
    controller.viewLoaded();
    QCOMPARE(failures, QStringList{ScannerController::cameraMessage()});
    controller.viewGone();
    QVERIFY(controller.handled());
}

// The view can go while the controller waits to be deleted: from then on it is silent.
void TestScannerController::viewGoneEndsEverything()
{
    Scanner scanner;
    scanner.controller->viewLoaded();
    settle();

    // Leaving the view stops the camera at once but keeps the controller and its source alive,
    // which is why the test may still deliver and fail through it.
    scanner.controller->viewGone();
    QVERIFY(!scanner.source->running());
    scanner.source->deliverText(Link);
    scanner.source->fail();
    QVERIFY(scanner.offered.isEmpty());
    QVERIFY(scanner.failures.isEmpty());
}

// A cover closed while the prompt is up must not start a camera nobody sees.
void TestScannerController::closedBeforeThePermissionAnswer()
{
    Script script;
    script.status = Authorization::NotDetermined;
    auto owned = std::make_unique<ScriptedCameraSource>(script);
    ScriptedCameraSource *source = owned.get();
    auto controller = std::make_unique<ScannerController>(std::move(owned));
    bool reported = false;
    controller->onFailure = [&reported](const QString &) { reported = true; };
    controller->viewLoaded();
    // The completion is taken out of the source, so that it can be called after both the source
    // and the controller are gone.
    const CameraSource::Completion answer = source->takeRequest();
    QVERIFY(answer);

    controller.reset();
    // A refusal is used because it is the answer that would be reported. `reported` lives outside
    // the controller, so a late report would be seen here once the queued answer has had its turn.
    answer(false);
    settle();
    QVERIFY(!reported);
}

// These tests draw nothing, so a QCoreApplication is enough; it supplies the event loop that
// `settle` runs.
QTEST_GUILESS_MAIN(TestScannerController)
#include "tst_scannercontroller.moc"

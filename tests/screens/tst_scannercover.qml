pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Varnok.Style
import VarnokTest
import VarnokTest.Cases

// The cover over the main screen: its layers and bar, its four ways out, and what a scan does.
ScreenTestCase {
    id: testCase

    name: "ScannerCover"

    readonly property string link: "otpauth://totp/ACME:carol?secret=MZXW6YTBOI&issuer=ACME"
    readonly property string permissionMessage:
        "Camera access is off. Turn it on in Settings to scan a QR code."
    readonly property string cameraMessage: "This phone could not open the camera."
    readonly property string screenMessage: "This computer did not let the app read the screen."
    readonly property string refusal: "That is not a VarnokOrbiT QR code or setup key."
    readonly property var alice: ({ id: "ID-A", issuer: "ACME", label: "alice",
                                    secret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" })

    function init() {
        Fixtures.scriptCamera({});
        Fixtures.scriptScreen({});
    }

    function openCover(view) {
        const loader = findChild(view, "scannerCover");
        view.model.openScanner();
        tryVerify(() => loader.item !== null, 5000, "the cover is made");
        settle();
        return loader.item;
    }

    function coverOf(view) {
        return findChild(view, "scannerCover").item;
    }

    function labels(view) {
        return Fixtures.accountsOf(view.store).map(account => account.label);
    }

    function test_layers_and_bar() {
        const view = makeView([]);
        const cover = openCover(view);
        compare(cover.width, view.width);
        compare(cover.height, view.height);
        compare(Fixtures.shownTexts(cover),
                ["Close", "Setup key", "Hold the QR code inside the frame"]);

        const camera = findChild(cover, "camera");
        compare(camera.width, cover.width);
        compare(camera.height, cover.height);
        verify(Qt.colorEqual(camera.color, "black"));

        const close = findChild(cover, "close");
        const setupKey = findChild(cover, "setupKey");
        const hint = findChild(cover, "hint");
        const closeAt = close.mapToItem(cover, 0, 0);
        const setupKeyAt = setupKey.mapToItem(cover, 0, 0);
        const hintAt = hint.mapToItem(cover, 0, 0);
        compare(closeAt.x, 18);
        compare(closeAt.y, 12);
        compare(setupKeyAt.x + setupKey.width, cover.width - 18);
        compare(setupKeyAt.y + setupKey.height / 2, closeAt.y + close.height / 2);
        compare(hintAt.y + hint.height, cover.height - 36);
        fuzzyCompare(hintAt.x + hint.width / 2, cover.width / 2, 0.5);
        // As text: the palette's colours carry more precision than a QML colour keeps.
        compare(String(close.textColor), String(Theme.ink));
        compare(String(setupKey.textColor), String(Theme.gold));
        compare(String(hint.color), String(Theme.ink));

        // Back to front: the picture, the controls, the frame.
        const layers = Array.from(cover.children).filter(child => child.visible);
        verify(layers.indexOf(camera) < layers.indexOf(close.parent.parent));
        verify(layers[layers.length - 1].sideFraction !== undefined, "the frame is on top");
    }

    // A code taken as an account closes the cover, stops the camera and clears older messages.
    function test_a_scanned_link_is_added() {
        const view = makeView([alice]);
        view.model.openScanner();
        view.model.scanFailed(cameraMessage);
        openCover(view);
        tryVerify(() => Fixtures.cameraRunning(), 5000, "the camera runs");

        Fixtures.showCode("Scan me: " + link);
        compare(view.model.scanning, false);
        tryVerify(() => coverOf(view) === null);
        compare(Fixtures.cameraSteps().indexOf("stop"), Fixtures.cameraSteps().indexOf("start") + 1);
        compare(labels(view), ["alice", "carol"]);
        compare(view.model.error, "");
        verify(!findChild(view, "message").visible);
    }

    function test_refused_codes_keep_scanning_data() {
        return [
            { tag: "not a link", text: "https://example.com/admin", notice: "" },
            { tag: "scheme in capitals", text: "OTPAUTH://totp/ACME:carol?secret=MZXW6YTBOI",
              notice: "" },
            { tag: "counter-based", text: "otpauth://hotp/ACME:carol?secret=MZXW6YTBOI",
              notice: refusal },
        ];
    }

    // A link that is read but refused is told under the hint; scanning goes on.
    function test_refused_codes_keep_scanning(data) {
        const view = makeView([]);
        const cover = openCover(view);
        tryVerify(() => Fixtures.cameraRunning());
        Fixtures.showCode(data.text);
        verify(view.model.scanning);
        verify(Fixtures.cameraRunning());
        verify(coverOf(view) !== null);
        compare(view.model.error, "");
        compare(labels(view), []);
        const notice = findChild(cover, "notice");
        compare(notice.visible, data.notice !== "");
        compare(notice.text, data.notice);
    }

    // A code already on the screen is added as a scanned one is, without a camera.
    function test_a_code_on_the_screen_is_added() {
        Fixtures.scriptCamera({ hasCamera: false });
        Fixtures.scriptScreen({ code: link });
        const view = makeView([alice]);
        view.model.openScanner();
        tryCompare(view.model, "scanning", false, 5000);
        tryVerify(() => coverOf(view) === null);
        compare(labels(view), ["alice", "carol"]);
        compare(view.model.error, "");
    }

    function test_without_a_camera_the_screen_goes_on_data() {
        return [
            { tag: "denied", script: { status: 2 } },
            { tag: "refused at the prompt", script: { status: 0, grant: false } },
            { tag: "no camera", script: { hasCamera: false } },
            { tag: "output refused", script: { outputTaken: false } },
        ];
    }

    // A camera that cannot be used leaves the screen to read alone: the picture is the
    // background and the hint says where the code goes. Once the screen cannot be read
    // either, the cover closes and says so.
    function test_without_a_camera_the_screen_goes_on(data) {
        Fixtures.scriptCamera(data.script);
        const view = makeView([]);
        const cover = openCover(view);
        tryVerify(() => findChild(cover, "noCamera").visible);
        compare(String(findChild(cover, "noCamera").color), String(Theme.bg));
        compare(findChild(cover, "hint").text, "Show the QR code on this screen");
        verify(view.model.scanning);

        view.model.closeScanner();
        tryVerify(() => coverOf(view) === null);
        Fixtures.scriptScreen({ fails: true });
        view.model.openScanner();
        tryCompare(view.model, "scanning", false, 5000);
        tryVerify(() => coverOf(view) === null);
        const message = findChild(view, "message");
        verify(message.visible);
        compare(message.text, screenMessage);
    }

    // Where each picture of the screen shows on the desktop, the cover takes one as it opens and
    // one for each press of "Read the screen again", never more; a screen read continuously
    // offers no such control.
    function test_a_screenshot_per_press() {
        Fixtures.scriptCamera({ hasCamera: false });
        Fixtures.scriptScreen({ blank: true, onRequest: true });
        const view = makeView([]);
        const before = Fixtures.screenGrabs();
        const cover = openCover(view);
        const again = findChild(cover, "readAgain");
        tryVerify(() => again.visible);
        compare(again.text, "Read the screen again");
        wait(1000);
        compare(Fixtures.screenGrabs(), before + 1);
        mouseClick(again);
        tryVerify(() => Fixtures.screenGrabs() === before + 2);
        tryVerify(() => again.visible);
        wait(600);
        compare(Fixtures.screenGrabs(), before + 2);
        verify(view.model.scanning);

        view.model.closeScanner();
        tryVerify(() => coverOf(view) === null);
        Fixtures.scriptScreen({ blank: true });
        const streamed = openCover(view);
        tryVerify(() => Fixtures.screenGrabs() > before + 4);
        verify(!findChild(streamed, "readAgain").visible);
    }

    // While the desktop asks which screen to share, the hint says so, in full at the cover's
    // width, camera or not.
    function test_the_hint_names_the_desktops_question() {
        Fixtures.scriptScreen({ asking: true });
        const view = makeView([]);
        const cover = openCover(view);
        const hint = findChild(cover, "hint");
        tryCompare(hint, "text", "Choose the screen to share in your desktop's window");
        verify(hint.x >= 0 && hint.x + hint.width <= cover.width);
        verify(hint.contentWidth <= hint.width + 0.5);
    }

    // With a working camera, a screen that cannot be read changes nothing the user sees.
    function test_an_unreadable_screen_leaves_the_camera() {
        Fixtures.scriptScreen({ fails: true });
        const view = makeView([]);
        const cover = openCover(view);
        tryVerify(() => Fixtures.cameraRunning());
        wait(50);
        verify(view.model.scanning);
        verify(!findChild(cover, "noCamera").visible);
        compare(findChild(cover, "hint").text, "Hold the QR code inside the frame");
        Fixtures.showCode(link);
        compare(view.model.scanning, false);
        compare(labels(view), ["carol"]);
    }

    function test_leaving_data() {
        return [
            { tag: "Close", leave: cover => mouseClick(findChild(cover, "close")), typing: false },
            { tag: "Escape", leave: () => keyClick(Qt.Key_Escape), typing: false },
            { tag: "Setup key", leave: cover => mouseClick(findChild(cover, "setupKey")),
              typing: true },
        ];
    }

    // Each way out clears only `scanning` (and "Setup key" opens the add sheet); an older
    // message shows again afterwards.
    function test_leaving(data) {
        const view = makeView([]);
        view.model.openScanner();
        view.model.scanFailed("older");
        const cover = openCover(view);
        verify(!findChild(view, "message").visible);

        tryVerify(() => Fixtures.cameraRunning());
        data.leave(cover);
        compare(view.model.scanning, false);
        compare(view.model.typing, data.typing);
        compare(view.model.error, "older");
        tryVerify(() => coverOf(view) === null);
        tryVerify(() => Fixtures.cameraSteps().slice(-1)[0] === "stop", 5000, "the camera stops");
        if (data.typing) {
            tryVerify(() => findChild(view, "addSheet").opened);
        } else {
            verify(findChild(view, "message").visible);
        }
    }

    // The frame lets touches through to the cover; nothing reaches the main screen beneath.
    function test_touches_stay_on_the_cover() {
        const view = makeView([]);
        const cover = openCover(view);
        mouseClick(cover, cover.width / 2, cover.height / 2);
        const enterKey = findChild(view, "enterKey");
        const under = enterKey.mapToItem(cover, enterKey.width / 2, enterKey.height / 2);
        mouseClick(cover, under.x, under.y);
        verify(view.model.scanning);
        verify(!view.model.typing);

        // The bar's buttons work through the frame's square.
        mouseClick(findChild(cover, "close"));
        compare(view.model.scanning, false);
    }

    function test_each_opening_has_a_new_camera() {
        const view = makeView([]);
        const before = Fixtures.camerasMade();
        openCover(view);
        view.model.closeScanner();
        tryVerify(() => coverOf(view) === null);
        openCover(view);
        tryVerify(() => Fixtures.camerasMade() === before + 2);
    }
}

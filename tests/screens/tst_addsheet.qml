pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import VarnokTest
import VarnokTest.Cases

// The add-account sheet over the main screen: typing, refusal, adding and leaving.
ScreenTestCase {
    id: testCase

    name: "AddAccountSheet"

    readonly property string refusal: "That is not a VarnokOrbiT QR code or setup key."
    readonly property string addHint: "Type the key shown under the QR code, or paste the "
                                      + "otpauth link."
    readonly property var alice: ({ id: "ID-A", issuer: "ACME", label: "alice",
                                    secret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" })

    function click(item) {
        verify(item);
        settle();
        mouseClick(item);
    }

    function typeInto(field, text) {
        click(field);
        verify(field.activeFocus);
        for (const character of text)
            keyClick(character);
    }

    // Drags the sheet by its bar down past the bottom of the window.
    function swipeDown(sheet) {
        const x = testCase.width * 0.75;
        let y = testCase.height - sheet.height + 26;
        mousePress(testCase, x, y);
        for (; y < testCase.height - 4; y += 20)
            mouseMove(testCase, x, y);
        mouseRelease(testCase, x, testCase.height - 4);
    }

    function labels(view) {
        return Fixtures.accountsOf(view.store).map(account => account.label);
    }

    // Opened from the main screen's button, as the user does.
    function openAddSheet(view) {
        click(findChild(view, "enterKey"));
        const sheet = findChild(view, "addSheet");
        tryVerify(() => sheet.opened);
        // In place at once, its bottom on the window's bottom edge.
        compare(sheet.position, 1);
        compare(sheet.y + sheet.height, view.height);
        return sheet;
    }

    function test_add_sheet_texts() {
        const view = makeView([]);
        const sheet = openAddSheet(view);
        verify(view.model.typing);
        compare(Fixtures.shownTexts(sheet), ["Close", "Setup key", addHint, "Account name",
                                             "Setup key", "Add this account"]);
        const key = findChild(sheet, "setupKey");
        const hints = Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText;
        compare(key.inputMethodHints & hints, hints, "a key is typed exactly as shown");
        compare(findChild(sheet, "accountName").inputMethodHints & hints, 0);
    }

    // Refused: the message shows in the sheet under the fields, and the sheet stays.
    function test_add_with_empty_fields_is_refused() {
        const view = makeView([]);
        const sheet = openAddSheet(view);
        click(findChild(sheet, "add"));
        verify(sheet.opened);
        verify(view.model.typing);
        const message = findChild(sheet, "sheetMessage");
        settle();
        compare(Fixtures.shownTexts(sheet).slice(-3), ["Setup key", refusal, "Add this account"]);
        compareColour(message.color, 0.906, 0.698, 0.643, "danger");
        compare(view.store.count, 0);
        verify(!findChild(view, "message").visible, "the main screen leaves it to the sheet");
    }

    function test_add_a_typed_key() {
        const view = makeView([alice]);
        const sheet = openAddSheet(view);
        const name = findChild(sheet, "accountName");
        const key = findChild(sheet, "setupKey");
        typeInto(name, "Work");
        typeInto(key, "jbsw y3dp ehpk 3pxp");
        compare(view.model.accountName, "Work");
        compare(view.model.setupKey, "jbsw y3dp ehpk 3pxp");
        click(findChild(sheet, "add"));
        tryVerify(() => findChild(view, "addSheet") === null);
        verify(!view.model.typing);
        compare(labels(view), ["alice", "Work"]);
        compare(findChild(view, "list").count, 2);
        const again = openAddSheet(view);
        compare(findChild(again, "accountName").text, "", "the fields follow the emptied model");
        compare(findChild(again, "setupKey").text, "");
    }

    // In the sheet, Ctrl+V pastes into the focused field; the main screen does not take it.
    function test_paste_goes_to_the_field() {
        const view = makeView([]);
        const sheet = openAddSheet(view);
        const key = findChild(sheet, "setupKey");
        click(key);
        verify(key.activeFocus);
        Fixtures.setClipboardText("otpauth://totp/ACME:carol?secret=MZXW6YTBOI");
        keySequence(StandardKey.Paste);
        compare(view.model.setupKey, "otpauth://totp/ACME:carol?secret=MZXW6YTBOI");
        compare(view.store.count, 0);
        click(findChild(sheet, "add"));
        tryVerify(() => findChild(view, "addSheet") === null);
        compare(labels(view), ["carol"]);
    }

    // On the main screen, Ctrl+V adds a pasted link, and refuses anything else in the
    // message line.
    function test_paste_on_the_main_screen() {
        const view = makeView([]);
        Fixtures.setClipboardText("carol's key");
        keySequence(StandardKey.Paste);
        compare(view.model.error, refusal);
        Fixtures.setClipboardText("Link: otpauth://totp/ACME:carol?secret=MZXW6YTBOI");
        keySequence(StandardKey.Paste);
        compare(labels(view), ["carol"]);
        compare(view.model.error, "");
    }

    function test_leaving_the_add_sheet_data() {
        return [
            { tag: "Escape", keepsMessage: true, leave: sheet => keyClick(Qt.Key_Escape) },
            { tag: "swipe down", keepsMessage: true, leave: sheet => swipeDown(sheet) },
            { tag: "Close", keepsMessage: false,
              leave: sheet => click(findChild(sheet, "close")) },
        ];
    }

    // Typed text stays for next time whichever way; only "Close" clears the message.
    function test_leaving_the_add_sheet(data) {
        const view = makeView([alice]);
        let sheet = openAddSheet(view);
        typeInto(findChild(sheet, "accountName"), "Draft");
        typeInto(findChild(sheet, "setupKey"), "bad");
        click(findChild(sheet, "add"));
        compare(view.model.error, refusal);

        data.leave(sheet);
        tryVerify(() => findChild(view, "addSheet") === null);
        verify(!view.model.typing);
        compare(view.model.error, data.keepsMessage ? refusal : "");
        compare(findChild(view, "message").visible, data.keepsMessage);
        compare(view.model.accountName, "Draft");
        compare(view.model.setupKey, "bad");
        compare(labels(view), ["alice"]);

        sheet = openAddSheet(view);
        compare(findChild(sheet, "accountName").text, "Draft");
        compare(findChild(sheet, "setupKey").text, "bad");
        compare(findChild(sheet, "sheetMessage").visible, data.keepsMessage);
    }

    // A drag up from the window's bottom edge must not pull a sheet open behind the model's back.
    function test_edge_drag_opens_no_sheet() {
        const view = makeView([]);
        const x = testCase.width / 2;
        mousePress(testCase, x, testCase.height - 2);
        for (let y = testCase.height - 6; y > testCase.height / 3; y -= 20)
            mouseMove(testCase, x, y);
        const noneShown = findChild(view, "addSheet") === null && findChild(view, "editSheet") === null;
        mouseRelease(testCase, x, testCase.height / 3);
        verify(noneShown, "no sheet follows the drag");
    }
}

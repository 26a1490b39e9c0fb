pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import VarnokTest
import VarnokTest.Cases

// The header, the optional lines, the list or the empty state, and the two buttons.
ScreenTestCase {
    id: testCase

    name: "MainScreen"

    readonly property string explanation: "This app shows the 6-digit code. You type that code "
                                          + "on the computer. There is no PIN to enter here."
    readonly property string instruction: "Point the camera at the QR code in Admin."
    readonly property string refusal: "That is not a VarnokOrbiT QR code or setup key."
    readonly property var alice: ({ id: "ID-A", issuer: "ACME", label: "alice",
                                    secret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" })
    readonly property var bob: ({ id: "ID-B", issuer: "Varnok", label: "bob",
                                  secret: "JBSWY3DPEHPK3PXP" })

    function textItem(parent, text) {
        return Array.from(parent.children).find(child => child.text === text);
    }

    // Empty fields: the model refuses and leaves its message in `error`.
    function refuse(model) {
        model.addFromEntry();
        compare(model.error, refusal);
    }

    // While the stored list is read (a provider's unlock prompt is up), the list's place says
    // so, calmly, and the buttons work; once read, the list takes its place.
    function test_opening() {
        const store = CaseSupport.makeOpeningStore([alice]);
        const view = makeViewOver(store);
        const opening = findChild(view, "opening");
        verify(!findChild(view, "qrMark").visible, "no empty state over a list not yet read");
        tryVerify(() => opening.visible, 5000);
        compare(opening.text, "Opening your accounts…");
        compare(opening.Accessible.role, Accessible.StaticText);
        verify(findChild(view, "scan").enabled);
        verify(Fixtures.shownTexts(view).includes("Enter a setup key"));

        CaseSupport.answerRead(store);
        verify(!opening.visible);
        compare(store.count, 1);
        verify(findChild(view, "list").visible);
        verify(!findChild(view, "qrMark").visible);
    }

    // A right-to-left language turns the screen round: the ring goes left of the code, the
    // names and buttons start from the right, and the code's digits keep their order.
    function test_right_to_left() {
        CaseSupport.setRightToLeft(true);
        try {
            const view = makeView([alice]);
            const card = findChild(view, "list").itemAtIndex(0);
            verify(card);
            const code = findChild(card, "code");
            const ring = findChild(card, "countdown");
            const edit = findChild(card, "edit");
            const remove = findChild(card, "remove");
            const codeBox = code.mapToItem(view, 0, 0);
            const ringBox = ring.mapToItem(view, 0, 0);
            verify(ringBox.x + ring.width <= codeBox.x + code.width - code.contentWidth,
                   "the ring is left of the code's text");
            verify(remove.mapToItem(view, 0, 0).x < edit.mapToItem(view, 0, 0).x,
                   "Edit comes first, on the right");
            compare(code.text, "\u200e" + card.face.shownCode);
            verify(/^[0-9]{3} [0-9]{3}$/.test(card.face.shownCode));
            const scan = findChild(view, "scan");
            compare(scan.mapToItem(view, 0, 0).x, 22, "the buttons keep the column's margins");
        } finally {
            CaseSupport.setRightToLeft(false);
        }
    }

    function test_header_and_content_data() {
        return [
            { tag: "no accounts", accounts: [], hint: "Scan the code on the computer" },
            { tag: "accounts", accounts: [alice, bob], hint: "Tap a code to copy it" },
        ];
    }

    function test_header_and_content(data) {
        const view = makeView(data.accounts);
        const some = data.accounts.length > 0;
        const texts = Fixtures.shownTexts(view);
        compare(texts.slice(0, 3), ["Authenticator", data.hint, explanation]);
        compare(texts.slice(-2), ["Scan QR code", "Enter a setup key"]);
        compare(findChild(view, "list").visible, some);
        compare(findChild(view, "qrMark").visible, !some);
        if (!some)
            compare(texts.length, 6, "nothing but the instruction between header and buttons");
        verify(texts.includes(instruction) !== some);

        // Stacked with their paddings, inside the column's 22 on each side.
        const hint = findChild(view, "hint");
        const title = textItem(hint.parent, "Authenticator");
        const about = textItem(hint.parent, explanation);
        const content = some ? findChild(view, "list") : findChild(view, "qrMark").parent;
        compare(title.y, 18);
        compare(hint.y, title.y + title.height + 4);
        compare(about.y, hint.y + hint.height + 8);
        compare(content.y, about.y + about.height + 18);
        compare(content.mapToItem(view, 0, 0).x, 22);
        compare(content.width, view.width - 44);
    }

    // The mark and the instruction sit in the middle of the height between header and buttons.
    function test_empty_state_layout() {
        const view = makeView([]);
        const mark = findChild(view, "qrMark");
        compare(mark.width, 168);
        compare(mark.height, 168);
        const markCentre = mark.mapToItem(view, mark.width / 2, 0).x;
        fuzzyCompare(markCentre, view.width / 2, 0.5, "mark centred across");

        const empty = mark.parent;
        const text = textItem(empty, instruction);
        verify(text, "the instruction is in the empty state");
        compare(text.horizontalAlignment, Text.AlignHCenter);
        compare(text.width, empty.width - 24);
        compare(text.y, mark.y + mark.height + 28);
        const above = mark.y;
        const below = empty.height - (text.y + text.height);
        verify(above > 0);
        fuzzyCompare(above, below, 1, "equal space above and below");
        const scan = findChild(view, "scan");
        fuzzyCompare(empty.mapToItem(view, 0, empty.height).y, scan.y, 0.5, "down to the buttons");
    }

    function test_removing_the_last_account_shows_the_empty_state_at_once() {
        const view = makeView([alice]);
        view.model.askToRemove(alice.id);
        tryVerify(() => findChild(view, "removalDialog") !== null);
        const dialog = findChild(view, "removalDialog");
        tryVerify(() => dialog.opened);
        const remove = findChild(dialog.footer, "confirmRemove");
        settle();
        mouseClick(remove);
        compare(view.store.count, 0);
        compare(findChild(view, "hint").text, "Scan the code on the computer");
        verify(!findChild(view, "list").visible);
        verify(findChild(view, "qrMark").visible);
        verify(Fixtures.shownTexts(view).includes(instruction));
    }

    function test_message_line_data() {
        return [
            { tag: "over the main screen", shown: true,
              open: model => {}, close: model => {} },
            { tag: "under the add sheet", shown: false,
              open: model => model.openSetupKeyEntry(), close: model => model.typing = false },
            { tag: "under the scanner", shown: false,
              open: model => model.openScanner(), close: model => model.scanning = false },
        ];
    }

    // Under the explanation, above the list; hidden while a sheet or the cover shows it instead,
    // and back once that is dismissed with the message still set.
    function test_message_line(data) {
        const view = makeView([alice]);
        const list = findChild(view, "list");
        const message = findChild(view, "message");
        const top = list.y;
        verify(!message.visible);

        data.open(view.model);
        refuse(view.model);
        settle();
        compare(message.visible, data.shown);
        compare(list.y, data.shown ? top + message.height + 8 : top);

        data.close(view.model);
        settle();
        verify(message.visible);
        compare(message.text, refusal);
        compareColour(message.color, 0.906, 0.698, 0.643, "message");
        compare(message.y, top);
        compare(list.y, top + message.height + 8);
    }

    // The list starts lower and is shorter by the notice and its gap; the buttons stay put.
    function test_copied_notice_pushes_only_the_list() {
        const view = makeView([alice]);
        const list = findChild(view, "list");
        const notice = findChild(view, "notice");
        const scan = findChild(view, "scan");
        const enterKey = findChild(view, "enterKey");
        const before = { top: list.y, height: list.height, scan: scan.y, enterKey: enterKey.y };
        verify(!notice.visible);

        const started = Date.now();
        view.model.copyCode(alice.id);
        verify(view.model.copied);
        settle();
        verify(notice.visible);
        compare(notice.text, "Copied");
        compareColour(notice.color, 0.561, 0.808, 0.69, "notice");
        compare(notice.y, before.top);
        compare(list.y, before.top + notice.height + 8);
        compare(list.height, before.height - notice.height - 8);
        compare(scan.y, before.scan);
        compare(enterKey.y, before.enterKey);

        tryCompare(view.model, "copied", false, 3000);
        verify(Date.now() - started >= 1350, "the notice stays about 1.4 s");
        settle();
        verify(!notice.visible);
        compare(list.y, before.top);
        compare(list.height, before.height);
    }

    function test_message_above_notice() {
        const view = makeView([alice]);
        const list = findChild(view, "list");
        const message = findChild(view, "message");
        const notice = findChild(view, "notice");
        const top = list.y;
        refuse(view.model);
        view.model.copyCode(alice.id);
        settle();
        verify(message.visible && notice.visible);
        compare(message.y, top);
        compare(notice.y, message.y + message.height + 8);
        compare(list.y, notice.y + notice.height + 8);
    }
}

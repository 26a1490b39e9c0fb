pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import VarnokTest
import VarnokTest.Cases

// The whole screen without a mouse: Tab order, the focus mark, keys that act, sheets that take
// the keyboard and give it back, and overlays that keep it to themselves.
ScreenTestCase {
    id: testCase

    name: "Keyboard"

    readonly property var alice: ({ id: "ID-A", issuer: "ACME", label: "alice",
                                    secret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" })
    readonly property var bob: ({ id: "ID-B", issuer: "Varnok", label: "bob",
                                  secret: "JBSWY3DPEHPK3PXP" })

    function focused() {
        return testCase.Window.activeFocusItem;
    }

    function card(view, index) {
        return findChild(view, "list").itemAtIndex(index);
    }

    // Tabs from wherever the keyboard is until `target` has it; fails after `most` presses.
    function tabTo(target, most) {
        for (let presses = 0; presses < (most || 40) && focused() !== target; ++presses)
            keyClick(Qt.Key_Tab);
        compare(focused(), target, "reached by Tab");
    }

    function isInside(item, ancestor) {
        for (let walk = item; walk; walk = walk.parent) {
            if (walk === ancestor)
                return true;
        }
        return false;
    }

    // Every card, its Edit and Remove, then the two buttons; Shift+Tab walks back the same way.
    function test_tab_order() {
        const view = makeView([alice, bob]);
        const order = [card(view, 0), findChild(card(view, 0), "edit"),
                       findChild(card(view, 0), "remove"), card(view, 1),
                       findChild(card(view, 1), "edit"), findChild(card(view, 1), "remove"),
                       findChild(view, "scan"), findChild(view, "enterKey")];
        tabTo(order[0]);
        for (let step = 1; step < order.length; ++step) {
            keyClick(Qt.Key_Tab);
            compare(focused(), order[step], "Tab step " + step);
        }
        for (let step = order.length - 2; step >= 0; --step) {
            keyClick(Qt.Key_Backtab);
            compare(focused(), order[step], "Shift+Tab step " + step);
        }
    }

    // Cards made while the list scrolls back up stand first among its children as on screen:
    // Tab, and a screen reader, go down the cards as they are shown.
    function test_order_after_scrolling_back_data() {
        return [{ tag: "back to the top", to: 0 }, { tag: "part way up", to: 6 }];
    }

    function test_order_after_scrolling_back(data) {
        const accounts = [];
        for (let i = 0; i < 20; ++i)
            accounts.push({ id: "ID-" + i, issuer: "Issuer " + i, label: "user" + i,
                            secret: "JBSWY3DPEHPK3PX" + "ABCDEFGHIJKLMNOPQRST"[i] });
        const view = makeView(accounts);
        const list = findChild(view, "list");
        list.positionViewAtEnd();
        settle();
        // Up a little at a time, as a wheel scrolls, so cards are made above the others.
        list.positionViewAtIndex(data.to, ListView.Beginning);
        const target = list.contentY;
        list.positionViewAtEnd();
        settle();
        while (list.contentY > target) {
            list.contentY = Math.max(target, list.contentY - 60);
            settle();
        }
        const cards = Array.from(list.contentItem.children).filter(child => child.visible);
        verify(cards.length >= 3, "several cards are made");
        for (let i = 1; i < cards.length; ++i)
            verify(cards[i - 1].y < cards[i].y, "child " + i + " stands below child " + (i - 1));
        const first = list.indexAt(0, list.contentY + 1);
        tabTo(list.itemAtIndex(first));
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        compare(focused(), list.itemAtIndex(first + 1), "Tab goes on to the card below");
    }

    // The focused item shows the gold mark, on its own outline; nothing else does.
    function test_focus_mark_data() {
        return [{ tag: "card", name: "", radius: 22, outset: 0 },
                { tag: "Edit", name: "edit", radius: 6, outset: 4 },
                { tag: "Scan QR code", name: "scan", radius: 22, outset: 4 },
                { tag: "Enter a setup key", name: "enterKey", radius: 6, outset: 4 }];
    }

    function test_focus_mark(data) {
        const view = makeView([alice]);
        const target = data.name === "" ? card(view, 0)
                     : findChild(data.name === "edit" ? card(view, 0) : view, data.name);
        verify(target);
        compare(findChild(target, "focusMark"), null, "no mark before the keyboard comes");
        tabTo(target);
        const mark = findChild(target, "focusMark");
        verify(mark, "the mark is on the item with the keyboard");
        verify(mark.visible);
        // The stroke's centre line runs `outset` outside the item's edges.
        const stroke = findChild(mark, "stroke");
        compareColour(stroke.border.color, 0.902, 0.788, 0.541, "gold");
        const topLeft = stroke.mapToItem(target, stroke.border.width / 2, stroke.border.width / 2);
        fuzzyCompare(topLeft.x, -data.outset, 1e-9, "left");
        fuzzyCompare(topLeft.y, -data.outset, 1e-9, "top");
        fuzzyCompare(stroke.width - stroke.border.width, target.width + 2 * data.outset, 1e-9,
                     "width");
        fuzzyCompare(stroke.radius - stroke.border.width / 2, data.radius, 1e-9, "corners");
        keyClick(Qt.Key_Tab);
        compare(mark.parent, focused(), "the mark follows the keyboard");
        verify(mark.parent !== target);
        verify(mark.visible);
    }

    function test_enter_or_space_on_a_card_copies_data() {
        return [{ tag: "Space", key: Qt.Key_Space }, { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter }];
    }

    function test_enter_or_space_on_a_card_copies(data) {
        const view = makeView([alice]);
        Fixtures.setClipboardText("");
        tabTo(card(view, 0));
        keyClick(data.key);
        verify(view.model.copied);
        compare(Fixtures.clipboardText().length, 6);
    }

    // "Enter a setup key" from the keyboard: the name field takes what is typed, a Space goes
    // into the field, Escape closes the sheet and the keyboard is back on the button.
    function test_setup_key_sheet_by_keyboard() {
        const view = makeView([]);
        const button = findChild(view, "enterKey");
        tabTo(button);
        keyClick(Qt.Key_Space);
        const sheet = findChild(view, "addSheet");
        verify(sheet);
        tryVerify(() => sheet.opened);
        const name = findChild(sheet, "accountName");
        tryVerify(() => name.activeFocus, 2000, "the first field has the keyboard");
        compare(findChild(button, "focusMark"), null, "a field shows its cursor, not the mark");
        keyClick(Qt.Key_W);
        keyClick(Qt.Key_O);
        keyClick(Qt.Key_Space);
        keyClick(Qt.Key_K);
        compare(view.model.accountName, "wo k");
        verify(view.model.typing, "a Space does not close the sheet");
        keyClick(Qt.Key_Tab);
        verify(findChild(sheet, "setupKey").activeFocus);
        keyClick(Qt.Key_Escape);
        tryVerify(() => findChild(view, "addSheet") === null);
        verify(!view.model.typing);
        tryCompare(testCase.Window, "activeFocusItem", button);
    }

    // The edit sheet opens on the name, selected, so typing replaces it.
    function test_edit_sheet_replaces_the_name() {
        const view = makeView([alice]);
        const edit = findChild(card(view, 0), "edit");
        tabTo(edit);
        keyClick(Qt.Key_Return);
        const sheet = findChild(view, "editSheet");
        tryVerify(() => sheet && sheet.opened);
        const name = findChild(sheet, "editName");
        tryVerify(() => name.activeFocus);
        compare(name.selectedText, "alice");
        keyClick(Qt.Key_B);
        compare(view.model.editName, "b");
        keyClick(Qt.Key_Escape);
        tryVerify(() => findChild(view, "editSheet") === null);
        tryCompare(testCase.Window, "activeFocusItem", edit);
    }

    // While something is shown over the screen, Tab never leaves it; Escape closes it.
    function test_overlays_keep_the_keyboard_data() {
        return [
            { tag: "cover", open: view => view.model.openScanner(),
              shown: view => findChild(view, "scannerCover").item,
              isShown: view => view.model.scanning },
            { tag: "setup key sheet", open: view => view.model.openSetupKeyEntry(),
              shown: view => findChild(view, "addSheet").contentItem.parent,
              isShown: view => view.model.typing },
            { tag: "removal dialog", open: view => view.model.askToRemove(alice.id),
              shown: view => findChild(view, "removalDialog").contentItem.parent,
              isShown: view => view.model.removalShown },
        ];
    }

    function test_overlays_keep_the_keyboard(data) {
        Fixtures.scriptCamera({});
        Fixtures.scriptScreen({});
        const view = makeView([alice]);
        tabTo(findChild(view, "scan"));
        data.open(view);
        verify(data.isShown(view));
        const overlay = data.shown(view);
        verify(overlay);
        tryVerify(() => isInside(focused(), overlay), 2000, "the overlay has the keyboard");
        for (let press = 0; press < 12; ++press) {
            keyClick(press % 3 === 2 ? Qt.Key_Backtab : Qt.Key_Tab);
            verify(isInside(focused(), overlay), "Tab " + press + " stays in the overlay");
        }
        keyClick(Qt.Key_Escape);
        tryVerify(() => !data.isShown(view));
        tryCompare(testCase.Window, "activeFocusItem", findChild(view, "scan"));
    }
}

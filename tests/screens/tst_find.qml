pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import VarnokTest
import VarnokTest.Cases

// Typing on the main screen finds accounts: the field it opens, the keys in it and on the cards,
// where the keyboard goes back to, and the screen's column on a wide window.
ScreenTestCase {
    id: testCase

    name: "Find"

    readonly property var alice: ({ id: "ID-A", issuer: "ACME", label: "alice",
                                    secret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" })
    readonly property var bob: ({ id: "ID-B", issuer: "Globex", label: "bob",
                                  secret: "JBSWY3DPEHPK3PXP" })
    readonly property var olga: ({ id: "ID-O", issuer: "Örbit", label: "olga",
                                   secret: "MFRGGZDFMZTWQ2LK" })
    readonly property var chef: ({ id: "ID-C", issuer: "Café Nord", label: "chef",
                                   secret: "ONSWG4TFORZQ" })
    readonly property var four: [alice, bob, olga, chef]

    function focused() {
        return testCase.Window.activeFocusItem;
    }

    function list(view) {
        return findChild(view, "list");
    }

    function input(view) {
        return findChild(view, "findInput");
    }

    // The labels of the cards shown, top to bottom.
    function shownLabels(view) {
        settle();
        const labels = [];
        for (let row = 0; row < list(view).count; ++row)
            labels.push(Fixtures.shownTexts(list(view).itemAtIndex(row))[1]);
        return labels;
    }

    function type(text) {
        for (const character of text)
            keyClick(character);
    }

    function codeOn(card) {
        return findChild(card, "code").text.replace(" ", "");
    }

    function tabTo(target) {
        for (let presses = 0; presses < 40 && focused() !== target; ++presses)
            keyClick(Qt.Key_Tab);
        compare(focused(), target, "reached by Tab");
    }

    function test_typing_finds_data() {
        return [
            { tag: "a word of an issuer", typed: "glob", shown: ["bob"] },
            { tag: "case and accents ignored", typed: "ORBIT", shown: ["olga"] },
            { tag: "two words in any order", typed: "nord cafe", shown: ["chef"] },
            { tag: "in stored order", typed: "o", shown: ["bob", "olga", "chef"] },
        ];
    }

    // The first key opens the field with that character in it, the caret after it; the rest
    // go into the field, and only matching cards stay.
    function test_typing_finds(data) {
        const view = makeView(four);
        const field = findChild(view, "findField");
        verify(!field.visible);
        keyClick(data.typed[0]);
        verify(field.visible);
        verify(input(view).activeFocus, "the field has the keyboard");
        compare(input(view).text, data.typed[0]);
        compare(input(view).cursorPosition, 1);
        type(data.typed.slice(1));
        compare(view.model.findText, data.typed);
        compare(shownLabels(view), data.shown);
        // Above the list, which starts below it.
        verify(field.mapToItem(view, 0, field.height).y <= list(view).mapToItem(view, 0, 0).y);
    }

    function test_the_field_tells_a_screen_reader() {
        const view = makeView(four);
        keySequence(StandardKey.Find);
        verify(input(view).activeFocus, "Ctrl+F opens the field, empty");
        compare(input(view).text, "");
        compare(input(view).Accessible.name, "Find an account");
        compare(input(view).Accessible.description, "4 accounts match");
        type("bob");
        compare(input(view).Accessible.description, "1 account matches");
        type("z");
        compare(input(view).Accessible.description, "No accounts match");
    }

    function test_return_copies_the_first_shown() {
        const view = makeView(four);
        Fixtures.setClipboardText("");
        type("o");
        keyClick(Qt.Key_Return);
        verify(view.model.copied, "'Copied' shows, as after a click");
        compare(shownLabels(view)[0], "bob");
        compare(Fixtures.clipboardText(), codeOn(list(view).itemAtIndex(0)));
        verify(input(view).activeFocus, "the keyboard stays in the field");
    }

    // Down from the field to the shown cards and along them, Up back; Return on a card copies
    // that card's code, and typing there goes on in the field.
    function test_down_and_up_walk_the_shown_cards() {
        const view = makeView(four);
        type("o");
        settle();
        const cards = [0, 1, 2].map(row => list(view).itemAtIndex(row));
        keyClick(Qt.Key_Down);
        compare(focused(), cards[0]);
        keyClick(Qt.Key_Down);
        compare(focused(), cards[1]);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        compare(focused(), cards[2], "Down on the last card stays there");
        Fixtures.setClipboardText("");
        keyClick(Qt.Key_Return);
        compare(Fixtures.clipboardText(), codeOn(cards[2]));
        keyClick(Qt.Key_Up);
        keyClick(Qt.Key_Up);
        compare(focused(), cards[0]);
        keyClick(Qt.Key_Up);
        verify(input(view).activeFocus, "Up from the first card goes back to the field");
        keyClick(Qt.Key_Down);
        type("lg");
        verify(input(view).activeFocus, "typing on a card goes on in the field");
        compare(view.model.findText, "olg");
        compare(shownLabels(view), ["olga"]);
    }

    function test_no_match_line() {
        const view = makeView(four);
        const line = findChild(view, "noMatch");
        type("zz");
        compare(list(view).count, 0);
        verify(line.visible);
        compare(line.text, "No accounts match");
        compare(line.Accessible.role, Accessible.StaticText, "quiet: not an alert");
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        verify(view.model.finding, "an emptied field stays open");
        verify(!line.visible);
        compare(list(view).count, 4);
    }

    function test_closing_gives_the_keyboard_back_data() {
        return [
            { tag: "Escape, to the card it was on", from: "card", typed: "bob",
              close: () => keyClick(Qt.Key_Escape) },
            { tag: "Escape, to a card the filter took away", from: "card", typed: "zz",
              close: () => keyClick(Qt.Key_Escape) },
            { tag: "Backspace on an empty field", from: "card", typed: "z",
              close: () => { keyClick(Qt.Key_Backspace); keyClick(Qt.Key_Backspace); } },
            { tag: "Escape, to Scan QR code", from: "scan", typed: "a",
              close: () => keyClick(Qt.Key_Escape) },
        ];
    }

    function test_closing_gives_the_keyboard_back(data) {
        const view = makeView(four);
        const start = data.from === "card" ? list(view).itemAtIndex(1) : findChild(view, "scan");
        tabTo(start);
        type(data.typed);
        verify(input(view).activeFocus);
        data.close();
        verify(!view.model.finding);
        compare(list(view).count, 4, "the whole list is back");
        settle();
        const back = data.from === "card" ? list(view).itemAtIndex(1) : findChild(view, "scan");
        compare(focused(), back);
        const texts = Fixtures.shownTexts(back);
        compare(data.from === "card" ? texts[1] : texts[0],
                data.from === "card" ? "bob" : "Scan QR code");
    }

    // Adding an account ends the search, so the new card is there to be seen, scrolled to.
    function test_an_added_account_closes_the_field() {
        const many = [];
        for (let i = 0; i < 12; ++i)
            many.push({ id: "ID-" + i, issuer: "Issuer " + i, label: "user" + i,
                        secret: "JBSWY3DPEHPK3PX" + "ABCDEFGHIJKL"[i] });
        const view = makeView(many);
        type("user1");
        compare(list(view).count, 3); // user1, user10, user11
        // Ctrl+V in the field pastes into the field; the window's paste is the model's.
        Fixtures.setClipboardText("otpauth://totp/New:dave?secret=ONSWG4TFORZQ&issuer=New");
        view.model.paste();
        verify(!view.model.finding);
        compare(list(view).count, 13);
        settle();
        const added = list(view).itemAtIndex(12);
        verify(added, "the new card is made");
        compare(Fixtures.shownTexts(added)[1], "dave");
        const top = added.mapToItem(list(view), 0, 0).y;
        verify(top >= 0 && top + added.height <= list(view).height + 0.5, "and in view");
    }

    function test_nothing_to_find_in_an_empty_list() {
        const view = makeView([]);
        keyClick("a");
        verify(!view.model.finding);
        keySequence(StandardKey.Find);
        verify(!view.model.finding);
    }

    function test_wide_window_data() {
        return [{ tag: "phone", width: 390, column: 346 },
                { tag: "just past readable", width: 800, column: 720 },
                { tag: "1600 x 900", width: 1600, column: 720 }];
    }

    // Past a readable width the column stops growing and sits in the middle; what is read
    // and the order of the keyboard stay as they are at a phone's width.
    function test_wide_window(data) {
        const view = makeView([alice, bob]);
        const readingOrder = Fixtures.shownTexts(view);
        view.width = data.width;
        view.height = 900;
        settle();
        const first = list(view).itemAtIndex(0);
        compare(first.width, data.column);
        const left = first.mapToItem(view, 0, 0).x;
        fuzzyCompare(left, (data.width - data.column) / 2, 0.5, "centred");
        compare(findChild(view, "scan").width, data.column);
        compare(Fixtures.shownTexts(view), readingOrder);
        tabTo(first);
        const order = [first, findChild(first, "edit"), findChild(first, "remove"),
                       list(view).itemAtIndex(1)];
        for (let step = 1; step < order.length; ++step) {
            keyClick(Qt.Key_Tab);
            compare(focused(), order[step], "Tab step " + step);
        }
    }
}

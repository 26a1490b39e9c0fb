pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import VarnokTest
import VarnokTest.Cases

// The edit sheet and the removal dialog: renaming, and every way out of a removal.
ScreenTestCase {
    id: testCase

    name: "EditAndRemove"

    readonly property string editHint: "Change the name, or remove this account and scan the "
                                       + "computer again."
    readonly property string removalMessage: "You can scan the computer or enter the setup key "
                                             + "again after it is removed."
    readonly property var alice: ({ id: "ID-A", issuer: "ACME", label: "alice",
                                    secret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" })
    readonly property var bob: ({ id: "ID-B", issuer: "Varnok", label: "bob",
                                  secret: "JBSWY3DPEHPK3PXP" })

    function click(item) {
        verify(item);
        settle();
        mouseClick(item);
    }

    function labels(view) {
        return Fixtures.accountsOf(view.store).map(account => account.label);
    }

    function openEditSheet(view, index) {
        click(findChild(findChild(view, "list").itemAtIndex(index), "edit"));
        const sheet = findChild(view, "editSheet");
        tryVerify(() => sheet.opened);
        // In place at once, its bottom on the window's bottom edge.
        compare(sheet.position, 1);
        compare(sheet.y + sheet.height, view.height);
        return sheet;
    }

    function openRemovalDialog(view, index) {
        click(findChild(findChild(view, "list").itemAtIndex(index), "remove"));
        const dialog = findChild(view, "removalDialog");
        tryVerify(() => dialog.opened);
        return dialog;
    }

    function test_edit_sheet_texts() {
        const view = makeView([bob, alice]);
        const sheet = openEditSheet(view, 1);
        compare(view.model.editing.id, alice.id);
        compare(Fixtures.shownTexts(sheet), ["Close", "Edit account", editHint, "alice",
                                             "Save name", "Remove this account"]);
        compare(findChild(sheet, "editName").placeholderText, "Account name");
        const remove = findChild(sheet, "removeAccount").contentItem;
        compareColour(remove.color, 0.906, 0.698, 0.643, "danger");
    }

    function rename(field, text) {
        click(field);
        keySequence(StandardKey.SelectAll);
        for (const character of text)
            keyClick(character);
    }

    function test_leaving_the_edit_sheet_data() {
        return [
            { tag: "Close", leave: sheet => click(findChild(sheet, "close")) },
            { tag: "Escape", leave: sheet => keyClick(Qt.Key_Escape) },
        ];
    }

    // Nothing is renamed, and the next edit starts from the stored label, not the typed text.
    function test_leaving_the_edit_sheet(data) {
        const view = makeView([bob, alice]);
        let sheet = openEditSheet(view, 1);
        rename(findChild(sheet, "editName"), "Abandoned");
        data.leave(sheet);
        tryVerify(() => findChild(view, "editSheet") === null);
        verify(!view.model.editorShown);
        compare(labels(view), ["bob", "alice"]);

        sheet = openEditSheet(view, 0);
        compare(findChild(sheet, "editName").text, "bob");
    }

    function test_save_name_data() {
        return [
            { tag: "new name", typed: "Alice W", labels: ["bob", "Alice W"] },
            { tag: "blank name", typed: "   ", labels: ["bob", "alice"] },
        ];
    }

    function test_save_name(data) {
        const view = makeView([bob, alice]);
        const sheet = openEditSheet(view, 1);
        rename(findChild(sheet, "editName"), data.typed);
        compare(view.model.editName, data.typed);
        click(findChild(sheet, "save"));
        tryVerify(() => findChild(view, "editSheet") === null);
        verify(!view.model.editorShown);
        compare(labels(view), data.labels);
        const card = findChild(view, "list").itemAtIndex(1);
        compare(Fixtures.shownTexts(card)[1], data.labels[1], "the card shows the stored name");
    }

    // Handed over to the dialog, which opens over the main screen for the same account;
    // "Cancel" there goes back to the main screen, not to the sheet.
    function test_remove_from_the_edit_sheet() {
        const view = makeView([bob, alice]);
        const sheet = openEditSheet(view, 1);
        click(findChild(sheet, "removeAccount"));
        tryVerify(() => findChild(view, "editSheet") === null);
        verify(!view.model.editorShown);
        const dialog = findChild(view, "removalDialog");
        tryVerify(() => dialog.opened);
        compare(view.model.pendingDelete.id, alice.id);
        compare(labels(view), ["bob", "alice"]);

        click(findChild(dialog, "cancelRemove"));
        tryVerify(() => findChild(view, "removalDialog") === null);
        verify(findChild(view, "editSheet") === null);
        verify(!view.model.editorShown && !view.model.pendingDelete.present);
        compare(labels(view), ["bob", "alice"]);
    }

    function test_removal_dialog_texts() {
        const dialog = openRemovalDialog(makeView([bob, alice]), 1);
        compare(Fixtures.shownTexts(dialog), ["Remove this account?", removalMessage, "Remove",
                                              "Cancel"]);
    }

    function test_removal_choice_data() {
        return [
            { tag: "Remove", labels: ["bob"],
              choose: (view, dialog) => click(findChild(dialog, "confirmRemove")) },
            { tag: "Cancel", labels: ["bob", "alice"],
              choose: (view, dialog) => click(findChild(dialog, "cancelRemove")) },
            // Over the other card's padding: the click closes the dialog and copies nothing.
            { tag: "click outside", labels: ["bob", "alice"],
              choose: (view, dialog) => {
                  const card = findChild(view, "list").itemAtIndex(0);
                  mouseClick(card, card.width / 2, 9);
              } },
            { tag: "Escape", labels: ["bob", "alice"],
              choose: (view, dialog) => keyClick(Qt.Key_Escape) },
        ];
    }

    function test_removal_choice(data) {
        const view = makeView([bob, alice]);
        const dialog = openRemovalDialog(view, 1);
        Fixtures.setClipboardText("untouched");
        data.choose(view, dialog);
        tryVerify(() => findChild(view, "removalDialog") === null);
        verify(!view.model.pendingDelete.present);
        compare(labels(view), data.labels);
        compare(findChild(view, "list").count, data.labels.length);
        compare(Fixtures.clipboardText(), "untouched");
        verify(!view.model.copied);
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// The find field over the list. What is typed narrows the cards; Return copies the first one's
// code, Down goes on to the cards, Escape (or Backspace once it is empty) closes it. Built on
// Qt Quick alone, so the controls' module stays off the start-up path.
Rectangle {
    id: root

    required property ScreenModel model
    readonly property real padding: 10

    // Down from the field.
    signal toCards

    // Gives the field the keyboard, with the caret after what it holds.
    function takeKeyboard() {
        input.forceActiveFocus();
        input.cursorPosition = input.length;
    }

    implicitHeight: input.implicitHeight + 2 * padding
    radius: Theme.fieldRadius
    color: Theme.card
    border.width: 1
    border.color: input.activeFocus ? Theme.ink : Theme.muted

    TextInput {
        id: input

        objectName: "findInput"
        anchors.fill: parent
        anchors.margins: root.padding
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        text: root.model.findText
        onTextEdited: root.model.findText = text
        font.pixelSize: Theme.bodySize
        color: Theme.ink
        selectionColor: Theme.ink
        selectedTextColor: Theme.card
        selectByMouse: true
        Accessible.role: Accessible.EditableText
        Accessible.searchEdit: true
        Accessible.name: placeholder.text
        // Changes with every key, and a screen reader says it: how many accounts are shown.
        Accessible.description: root.model.findSummary
        Keys.onReturnPressed: root.model.copyFirstShown()
        Keys.onEnterPressed: root.model.copyFirstShown()
        Keys.onEscapePressed: root.model.closeFind()
        Keys.onDownPressed: root.toCards()
        Keys.onPressed: event => {
            event.accepted = event.key === Qt.Key_Backspace && root.model.closeFindIfEmpty();
        }
    }
    Text {
        id: placeholder

        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.length === 0
        text: qsTr("Find an account")
        font: input.font
        color: Theme.muted
        Accessible.ignored: true
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// Every removal passes through here. Closing it any other way (Escape, a click outside)
// writes the pending account back to absent and removes nothing.
Dialog {
    id: root

    required property ScreenModel model

    objectName: "removalDialog"

    readonly property bool shown: model.removalShown

    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 48, 340) : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    enter: Transition {}
    exit: Transition {}
    title: qsTr("Remove this account?")

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: model.removalShown = false
    // The keyboard starts on the choice that removes nothing.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)

    // The screen's own dark colour with an outline, so the dialog stands apart from the cards.
    background: Rectangle {
        color: Theme.bg
        radius: 14
        border.width: 1
        border.color: Theme.muted
    }
    header: Text {
        padding: 20
        bottomPadding: 4
        text: root.title
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        color: Theme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Text {
        width: root.availableWidth
        text: qsTr("You can scan the computer or enter the setup key again after it is removed.")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.muted
    }

    footer: RowLayout {
        spacing: 0

        TextAction {
            objectName: "confirmRemove"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            text: qsTr("Remove")
            font.pixelSize: Theme.bodySize
            textColor: Theme.danger
            onClicked: root.model.confirmRemove()
        }
        TextAction {
            id: cancel

            objectName: "cancelRemove"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            text: qsTr("Cancel")
            font.pixelSize: Theme.bodySize
            onClicked: root.model.cancelRemove()
        }
    }
}

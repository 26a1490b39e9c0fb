pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// The top of the main screen: title, hint and explanation, then the lines that come and go
// (the message, "Copied", the find field), which push the list down.
Column {
    id: root

    required property ScreenModel model
    required property bool hasAccounts
    readonly property alias findField: findField

    // Down from the find field.
    signal toCards

    topPadding: 18

    Text {
        width: parent.width
        text: qsTr("Authenticator")
        wrapMode: Text.Wrap
        font.pixelSize: Theme.titleSize
        font.weight: Font.Medium
        font.family: "serif"
        color: Theme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item {
        width: 1
        height: 4
    }
    Text {
        objectName: "hint"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        width: parent.width
        text: root.hasAccounts ? qsTr("Tap a code to copy it")
                               : qsTr("Scan the code on the computer")
        wrapMode: Text.Wrap
        font.pixelSize: Theme.calloutSize
        color: Theme.muted
    }
    Item {
        width: 1
        height: 8
    }
    Text {
        width: parent.width
        text: qsTr("This app shows the 6-digit code. You type that code on the computer. There is no PIN to enter here.")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        wrapMode: Text.Wrap
        font.pixelSize: Theme.subheadSize
        color: Theme.muted
    }
    Item {
        width: 1
        height: 18
    }
    Text {
        id: message

        objectName: "message"
        width: parent.width
        visible: root.model.error !== "" && !root.model.scanning && !root.model.typing
        text: root.model.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.subheadSize
        color: Theme.danger
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Item {
        width: 1
        height: 8
        visible: message.visible
    }
    Text {
        id: notice

        objectName: "notice"
        width: parent.width
        visible: root.model.copied
        text: qsTr("Copied")
        font.pixelSize: Theme.footnoteSize
        color: Theme.copiedGreen
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Item {
        width: 1
        height: 8
        visible: notice.visible
    }
    FindField {
        id: findField

        objectName: "findField"
        width: parent.width
        visible: root.model.finding
        model: root.model
        onToCards: root.toCards()
    }
    Item {
        width: 1
        height: Theme.gap
        visible: findField.visible
    }
}

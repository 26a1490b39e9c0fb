pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// Enrolment by hand: a typed setup key with a name, or a pasted otpauth link.
Sheet {
    id: root

    required property ScreenModel model

    objectName: "addSheet"

    shown: model.typing
    title: qsTr("Setup key")
    onDismissed: model.typing = false
    onCloseClicked: model.closeSetupKeyEntry()
    firstField: accountName

    Text {
        Layout.fillWidth: true
        text: qsTr("Type the key shown under the QR code, or paste the otpauth link.")
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
        color: Theme.muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    SheetField {
        id: accountName

        objectName: "accountName"
        placeholderText: qsTr("Account name")
        text: root.model.accountName
        onTextEdited: root.model.accountName = text
    }
    SheetField {
        objectName: "setupKey"
        placeholderText: qsTr("Setup key")
        // No capitals and no corrections: a key is typed exactly as shown.
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        text: root.model.setupKey
        onTextEdited: root.model.setupKey = text
    }
    Text {
        objectName: "sheetMessage"
        Layout.fillWidth: true
        visible: root.model.error !== ""
        text: root.model.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
        color: Theme.danger
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    GoldButtonStyle {
        objectName: "add"
        Layout.fillWidth: true
        text: qsTr("Add this account")
        onClicked: root.model.addFromEntry()
    }
    Item {
        Layout.fillHeight: true
    }
}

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
    sheetColor: model.bg
    titleColor: model.ink
    actionColor: model.gold
    onDismissed: model.typing = false
    onCloseClicked: model.closeSetupKeyEntry()
    firstField: accountName

    Text {
        Layout.fillWidth: true
        text: qsTr("Type the key shown under the QR code, or paste the otpauth link.")
        wrapMode: Text.Wrap
        font.pixelSize: root.bodyPixelSize
        color: root.model.muted
    }
    SheetField {
        id: accountName

        objectName: "accountName"
        placeholderText: qsTr("Account name")
        text: root.model.accountName
        onTextEdited: root.model.accountName = text
        textColor: root.model.ink
        placeholderColor: root.model.muted
        fillColor: root.model.card
    }
    SheetField {
        objectName: "setupKey"
        placeholderText: qsTr("Setup key")
        // No capitals and no corrections: a key is typed exactly as shown.
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        text: root.model.setupKey
        onTextEdited: root.model.setupKey = text
        textColor: root.model.ink
        placeholderColor: root.model.muted
        fillColor: root.model.card
    }
    Text {
        objectName: "sheetMessage"
        Layout.fillWidth: true
        visible: root.model.error !== ""
        text: root.model.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: root.bodyPixelSize
        color: root.model.danger
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    GoldButtonStyle {
        objectName: "add"
        text: qsTr("Add this account")
        onClicked: root.model.addFromEntry()
    }
    Item {
        Layout.fillHeight: true
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// A new name for the account in `editing`, or the way to its removal.
Sheet {
    id: root

    required property ScreenModel model

    objectName: "editSheet"

    shown: model.editorShown
    large: false
    title: qsTr("Edit account")
    onDismissed: model.editorShown = false
    onCloseClicked: model.closeEditor()
    firstField: editName
    selectFirstField: true

    Text {
        Layout.fillWidth: true
        text: qsTr("Change the name, or remove this account and scan the computer again.")
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
        color: Theme.muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    SheetField {
        id: editName

        objectName: "editName"
        placeholderText: qsTr("Account name")
        text: root.model.editName
        onTextEdited: root.model.editName = text
    }
    GoldButtonStyle {
        objectName: "save"
        Layout.fillWidth: true
        text: qsTr("Save name")
        onClicked: root.model.saveName()
    }
    TextAction {
        objectName: "removeAccount"
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        text: qsTr("Remove this account")
        font.pixelSize: Theme.calloutSize
        textColor: Theme.danger
        onClicked: root.model.removeFromEditor()
    }
    Item {
        Layout.fillHeight: true
    }
}

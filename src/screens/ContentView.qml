pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// The app's one screen: header, the account cards or the empty state, and the two ways to add
// an account. All state and actions are the screen model's.
Rectangle {
    id: root

    required property AccountStore store
    readonly property ScreenModel model: screenModel
    readonly property bool hasAccounts: store.count > 0
    // While the cover, a sheet or the dialog is up, nothing under it takes the keyboard.
    readonly property bool overlaid: screenModel.scanning || screenModel.typing
                                     || screenModel.editorShown || screenModel.removalShown
    // The last item on the screen that had the keyboard, to give it back after an overlay.
    property Item focusOnScreen: null

    color: Theme.bg

    ScreenModel {
        id: screenModel

        store: root.store
    }

    Window.onActiveFocusItemChanged: {
        for (let item = Window.activeFocusItem; item && item !== root; item = item.parent) {
            if (item === column) {
                focusOnScreen = Window.activeFocusItem;
                return;
            }
        }
    }

    // Placed by anchors and positioners, not layouts, so that no layout module is loaded to
    // show the first frame.
    Item {
        id: column

        anchors.fill: parent
        enabled: !root.overlaid
        onEnabledChanged: if (enabled && root.focusOnScreen) root.focusOnScreen.forceActiveFocus()
        anchors.leftMargin: Theme.screenMargin
        anchors.rightMargin: Theme.screenMargin

        Column {
            id: header

            width: parent.width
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
                visible: screenModel.error !== "" && !screenModel.scanning && !screenModel.typing
                text: screenModel.error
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
                visible: screenModel.copied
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
        }

        ListView {
            id: list

            objectName: "list"
            anchors.top: header.bottom
            anchors.bottom: scan.top
            width: parent.width
            visible: root.hasAccounts
            clip: true
            spacing: Theme.gap
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            model: root.store
            // Shown while the list moves; no fading, as nothing on this screen animates.
            Rectangle {
                objectName: "scrollIndicator"
                parent: list
                x: list.width - width - 2
                y: 2 + list.visibleArea.yPosition * (list.height - 4)
                width: 3
                height: list.visibleArea.heightRatio * (list.height - 4)
                radius: 1.5
                color: Theme.muted
                visible: list.moving
            }

            delegate: AccountRow {
                required property string id
                required property int index

                width: list.width
                now: screenModel.now
                onCopy: screenModel.copyCode(id)
                onEdit: screenModel.startEditing(id)
                onRemove: screenModel.askToRemove(id)
                // Tab walks the cards beyond the visible ones: each comes into view in turn.
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
            }
        }

        EmptyState {
            anchors.top: header.bottom
            anchors.bottom: scan.top
            width: parent.width
            visible: !root.hasAccounts
        }

        GoldButtonStyle {
            id: scan

            objectName: "scan"
            anchors.bottom: enterKey.top
            anchors.bottomMargin: 14
            width: parent.width
            text: qsTr("Scan QR code")
            onClicked: screenModel.openScanner()
        }
        TextAction {
            id: enterKey

            objectName: "enterKey"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Enter a setup key")
            font.pixelSize: Theme.calloutSize
            onClicked: screenModel.openSetupKeyEntry()
        }
    }

    // Where the keyboard is, on the screen and over it alike.
    FocusMark {
        target: root.Window.activeFocusItem
    }

    // A link, or a picture of its QR code, pasted or dropped on the main screen; the model
    // ignores both while something is shown over it.
    Shortcut {
        sequences: screenModel.pasteKeys
        onActivated: screenModel.paste()
    }
    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        onDropped: drop => {
            screenModel.drop(drop.urls, drop.text);
            drop.accept();
        }
    }

    // The cover, the sheets and the dialog are made each time they open, and loaded by address
    // so that none of them, nor the camera's modules and the controls they use, is on the
    // start-up path.
    Loader {
        objectName: "scannerCover"
        anchors.fill: parent
        active: screenModel.scanning
        focus: active
        Component.onCompleted: setSource("ScannerCover.qml", { model: screenModel })
    }
    Loader {
        active: screenModel.typing
        Component.onCompleted: setSource("AddAccountSheet.qml", { model: screenModel, parent: root })
    }
    Loader {
        active: screenModel.editorShown
        Component.onCompleted: setSource("EditAccountSheet.qml", { model: screenModel, parent: root })
    }
    Loader {
        active: screenModel.removalShown
        Component.onCompleted: setSource("RemovalDialog.qml", { model: screenModel, parent: root })
    }
}

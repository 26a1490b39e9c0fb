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
    // Where the keyboard was when the find field opened, given back when it closes: the item,
    // or, when the filter took that card away, the card in its row.
    property Item focusBeforeFind: null
    property int rowBeforeFind: -1

    function isInside(item, ancestor) {
        for (let walk = item; walk; walk = walk.parent) {
            if (walk === ancestor)
                return true;
        }
        return false;
    }

    color: Theme.bg
    // A right-to-left language turns the screen round: anchors, rows and text alignment.
    LayoutMirroring.enabled: TextDirection.rightToLeft
    LayoutMirroring.childrenInherit: true
    // Keys that no item on the screen took: a character starts or goes on with a search,
    // Escape ends it.
    focus: true
    Keys.onPressed: event => {
        if (screenModel.typeToFind(event.text, event.modifiers)) {
            event.accepted = true;
            header.findField.takeKeyboard();
        }
    }
    Keys.onEscapePressed: screenModel.closeFind()

    ScreenModel {
        id: screenModel

        store: root.store
    }

    Connections {
        target: screenModel

        function onFindingChanged() {
            if (screenModel.finding) {
                root.focusBeforeFind = root.focusOnScreen;
                root.rowBeforeFind = list.rowOf(root.focusOnScreen);
                header.findField.takeKeyboard();
            } else if (!root.focusOnScreen || root.isInside(root.focusOnScreen, header.findField)) {
                // The cards the filter took away go now, not at the next frame, so that one
                // of them is not handed the keyboard just before it is destroyed.
                list.forceLayout();
                const item = root.focusBeforeFind;
                const back = item && item.visible && root.isInside(item, column) ? item : null;
                root.focusOnScreen = back;
                if (root.overlaid)
                    return;
                if (back)
                    back.forceActiveFocus();
                else if (!list.focusCard(root.rowBeforeFind))
                    root.forceActiveFocus();
            }
        }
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

        // On a wide window the column stays narrow enough to read, in the middle.
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 2 * Theme.screenMargin, Theme.readableWidth)
        enabled: !root.overlaid
        onEnabledChanged: if (enabled && root.focusOnScreen) root.focusOnScreen.forceActiveFocus()

        ScreenHeader {
            id: header

            width: parent.width
            model: screenModel
            hasAccounts: root.hasAccounts
            onToCards: list.focusCard(0)
        }

        AccountList {
            id: list

            anchors.top: header.bottom
            anchors.bottom: scan.top
            width: parent.width
            visible: root.hasAccounts
            screenModel: screenModel
            onLeftAtTop: if (screenModel.finding) header.findField.takeKeyboard()
        }

        Text {
            objectName: "noMatch"
            anchors.top: header.bottom
            anchors.topMargin: Theme.gap
            width: parent.width
            visible: screenModel.finding && screenModel.shownCount === 0
            text: qsTr("No accounts match")
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.calloutSize
            color: Theme.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        EmptyState {
            anchors.top: header.bottom
            anchors.bottom: scan.top
            width: parent.width
            // Not while the stored list is still being read: it may hold accounts.
            visible: !root.hasAccounts && !root.store.opening
        }

        Text {
            objectName: "opening"
            anchors.top: header.bottom
            anchors.topMargin: Theme.gap
            width: parent.width
            visible: screenModel.waitingShown && !root.hasAccounts
            text: qsTr("Opening your accounts…")
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.calloutSize
            color: Theme.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
    Shortcut {
        sequences: screenModel.quitKeys
        onActivated: screenModel.quit()
    }
    Shortcut {
        sequences: screenModel.findKeys
        onActivated: {
            screenModel.openFind();
            if (screenModel.finding)
                header.findField.takeKeyboard();
        }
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

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Varnok.Scanner
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// The full-window camera cover: the live picture, the "Close" and "Setup key" bar, the hint and
// the target frame. It is made afresh each time it opens, so each opening gets a new camera.
Item {
    id: root

    required property ScreenModel model
    readonly property real barSideMargin: 18
    readonly property real barTopMargin: 12
    readonly property real hintBottomMargin: 36
    readonly property real spacing: 8

    focus: true
    Keys.onEscapePressed: model.closeScanner()

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    // Nothing under the cover takes a touch while it is up.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    QRScannerView {
        id: camera

        objectName: "camera"
        anchors.fill: parent
        actions: root.model.scannerActions
    }
    // With no camera the screen is read alone: nothing to show but the background.
    Rectangle {
        objectName: "noCamera"
        anchors.fill: parent
        visible: !camera.session.cameraWorking
        color: Theme.bg
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: root.spacing

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: root.barTopMargin
            Layout.leftMargin: root.barSideMargin
            Layout.rightMargin: root.barSideMargin
            spacing: root.spacing

            TextAction {
                objectName: "close"
                text: qsTr("Close")
                font.pixelSize: Theme.bodySize
                font.weight: Font.Normal
                textColor: Theme.ink
                onClicked: root.model.closeScanner()
            }
            Item {
                Layout.fillWidth: true
            }
            TextAction {
                objectName: "setupKey"
                text: qsTr("Setup key")
                font.pixelSize: Theme.bodySize
                font.weight: Font.Normal
                textColor: Theme.gold
                onClicked: root.model.switchToSetupKey()
            }
        }
        Item {
            Layout.fillHeight: true
        }
        Text {
            objectName: "hint"
            Layout.fillWidth: true
            Layout.leftMargin: root.barSideMargin
            Layout.rightMargin: root.barSideMargin
            Layout.bottomMargin: notice.visible || readAgain.visible ? 0 : root.hintBottomMargin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: camera.session.screenAsking
                  ? qsTr("Choose the screen to share in your desktop's window")
                  : camera.session.cameraWorking ? qsTr("Hold the QR code inside the frame")
                                                 : qsTr("Show the QR code on this screen")
            font.pixelSize: Theme.bodySize
            color: Theme.ink
        }
        // Where each picture of the screen shows on the desktop, the next is the user's to ask.
        TextAction {
            id: readAgain

            objectName: "readAgain"
            visible: camera.session.screenOnRequest
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: notice.visible ? 0 : root.hintBottomMargin
            text: qsTr("Read the screen again")
            font.pixelSize: Theme.bodySize
            font.weight: Font.Normal
            textColor: Theme.gold
            onClicked: camera.session.readScreenAgain()
        }
        // A code was read but refused: scanning goes on, and the user knows it was seen.
        Text {
            id: notice

            objectName: "notice"
            visible: text.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: root.barSideMargin
            Layout.rightMargin: root.barSideMargin
            Layout.bottomMargin: root.hintBottomMargin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.model.scanNotice
            font.pixelSize: Theme.bodySize
            color: Theme.danger
        }
    }

    ScannerFrame {
        anchors.fill: parent
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style

// With no accounts: the QR mark and the instruction, centred in the height they are given.
Item {
    id: root

    readonly property real markSize: 168
    readonly property real gap: 28

    QrMark {
        id: mark

        objectName: "qrMark"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (root.height - root.markSize - root.gap - instruction.height) / 2)
        width: root.markSize
        height: root.markSize
    }
    Text {
        id: instruction

        x: 12
        anchors.top: mark.bottom
        anchors.topMargin: root.gap
        width: root.width - 24
        text: qsTr("Point the camera at the QR code in Admin.")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.calloutSize
        color: Theme.muted
    }
}

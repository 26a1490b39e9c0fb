pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Varnok.Style

// With no accounts: the QR mark and the instruction, centred in the height they are given.
ColumnLayout {
    id: root

    readonly property real markSize: 168

    spacing: 0

    Item {
        Layout.fillHeight: true
    }
    QrMark {
        objectName: "qrMark"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: root.markSize
        Layout.preferredHeight: root.markSize
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 28
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        text: qsTr("Point the camera at the QR code in Admin.")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.calloutSize
        color: Theme.muted
    }
    Item {
        Layout.fillHeight: true
    }
}

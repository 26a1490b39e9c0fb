pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style

// A plain text button: its title in the given colour, dimmed while held.
Pressable {
    id: root

    property color textColor: Theme.gold
    readonly property real pressedOpacity: 0.5
    readonly property alias contentItem: label

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    font.weight: Font.Medium
    opacity: down ? pressedOpacity : 1

    Text {
        id: label

        width: root.width
        height: root.height
        text: root.text
        font: root.font
        color: root.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

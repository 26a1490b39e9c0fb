pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style // Qt 6.4 does not show a module its own C++ types without it

// The primary action: a full-width gold slab that dims while held.
Pressable {
    id: root

    readonly property real slabHeight: 56
    readonly property real cornerRadius: 18
    readonly property real pressedOpacity: 0.82
    readonly property alias background: fill
    readonly property alias contentItem: label

    // A long title keeps clear of the rounded corners.
    implicitWidth: label.implicitWidth + 2 * cornerRadius
    implicitHeight: slabHeight
    focusRadius: cornerRadius + 4

    font.pixelSize: Theme.bodySize
    font.weight: Font.DemiBold
    opacity: down ? pressedOpacity : 1

    Rectangle {
        id: fill

        width: root.width
        height: root.height
        color: Theme.gold
        radius: root.cornerRadius
    }
    Text {
        id: label

        x: root.cornerRadius
        width: root.width - 2 * root.cornerRadius
        height: root.height
        text: root.text
        font: root.font
        color: Theme.bg
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}

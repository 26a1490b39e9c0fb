pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style // Qt 6.4 does not show a module its own C++ types without it

// A gold rounded outline whose stroke is centred on this item's edges. A Rectangle paints its
// border inside its own edge, so the painted one is grown by half the line on every side.
Item {
    id: root

    required property real cornerRadius
    required property real lineWidth

    Rectangle {
        objectName: "stroke"
        anchors.fill: parent
        anchors.margins: -root.lineWidth / 2
        radius: root.cornerRadius + root.lineWidth / 2
        color: "transparent"
        border.color: Theme.gold
        border.width: root.lineWidth
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style // Qt 6.4 does not show a module its own C++ types without it

// The target square over the camera picture, centred in whatever area it is given. Nothing in it
// takes input, so touches reach the cover's controls beneath.
Item {
    id: root

    readonly property real sideFraction: 0.72
    readonly property real cornerRadius: 28
    readonly property real lineWidth: 3

    // The square's stroke centre line, in this item's coordinates.
    readonly property real side: sideFraction * Math.min(width, height)
    readonly property real frameX: (width - side) / 2
    readonly property real frameY: (height - side) / 2

    // Disabled, so not even a handler added here later can take a touch meant for what is beneath.
    enabled: false

    Outline {
        x: root.frameX
        y: root.frameY
        width: root.side
        height: root.side
        cornerRadius: root.cornerRadius
        lineWidth: root.lineWidth
    }
}

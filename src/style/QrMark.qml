pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style // Qt 6.4 does not show a module its own C++ types without it

// The main screen's scan illustration: a rounded outline on the whole frame it is given, which
// need not be square.
Item {
    id: root

    readonly property real cornerRadius: 28
    readonly property real lineWidth: 3

    Outline {
        anchors.fill: parent
        cornerRadius: root.cornerRadius
        lineWidth: root.lineWidth
    }
}

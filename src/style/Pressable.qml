pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style // Qt 6.4 does not show a module its own C++ types without it

// What makes a button, without the controls library, so that the main screen loads nothing
// beyond Qt Quick: a title, a click from the mouse, from Space or Enter while it has keyboard
// focus, or from an assistive tool, and whether it is held down. Looks are the user's.
Item {
    id: root

    property string text
    property font font
    // The focus mark's corners, for a mark that follows the button's own shape.
    property real focusRadius: 6
    readonly property alias pressed: mouse.pressed
    readonly property bool down: pressed

    signal clicked

    activeFocusOnTab: true
    // The keyboard's mark, a little outside the button; a click does not bring it.
    FocusFrame.radius: focusRadius
    FocusFrame.outset: 4
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    MouseArea {
        id: mouse

        anchors.fill: parent
        onClicked: root.clicked()
    }
}

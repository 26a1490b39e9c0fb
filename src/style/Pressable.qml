pragma ComponentBehavior: Bound
import QtQuick

// What makes a button, without the controls library, so that the main screen loads nothing
// beyond Qt Quick: a title, a click from the mouse, from Space or Enter while it has keyboard
// focus, or from an assistive tool, and whether it is held down. Looks are the user's.
Item {
    id: root

    property string text
    property font font
    readonly property alias pressed: mouse.pressed
    readonly property bool down: pressed

    signal clicked

    activeFocusOnTab: true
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

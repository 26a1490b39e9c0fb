pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Style // Qt 6.4 does not show a module its own C++ types without it

// The screen's one keyboard mark, in gold. It lives inside the item that has the keyboard, when
// that item set a FocusFrame, so it scrolls, moves and fades with it; elsewhere it is nowhere.
Outline {
    id: root

    // Where the keyboard is: the window's active focus item, given by whoever places the mark.
    required property Item target
    readonly property FocusFrameAttached frame: FocusFrames.of(target)

    objectName: "focusMark"
    parent: frame ? target : null
    visible: frame !== null
    z: 1
    anchors.fill: parent
    anchors.margins: frame ? -frame.outset : 0
    cornerRadius: frame ? frame.radius : 0
    lineWidth: Theme.focusLine
}

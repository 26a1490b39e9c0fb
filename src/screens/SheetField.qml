pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Style

// A one-line text field with a rounded border; its title shows while it is empty.
TextField {
    id: root


    Layout.fillWidth: true
    font.pixelSize: Theme.bodySize
    color: Theme.ink
    placeholderTextColor: Theme.muted
    // Selected text in the screen's own colours, inverted.
    selectionColor: Theme.ink
    selectedTextColor: Theme.card
    Accessible.name: placeholderText

    background: Rectangle {
        implicitHeight: 40
        radius: Theme.fieldRadius
        color: Theme.card
        border.width: 1
        border.color: root.activeFocus ? Theme.ink : Theme.muted
    }
}

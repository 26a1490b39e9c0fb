pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A one-line text field with a rounded border; its title shows while it is empty.
TextField {
    id: root

    required property color textColor
    required property color placeholderColor
    required property color fillColor

    Layout.fillWidth: true
    font.pixelSize: 17
    color: textColor
    placeholderTextColor: placeholderColor
    // Selected text in the screen's own colours, inverted.
    selectionColor: textColor
    selectedTextColor: fillColor
    Accessible.name: placeholderText

    background: Rectangle {
        implicitHeight: 40
        radius: 8
        color: root.fillColor
        border.width: 1
        border.color: root.activeFocus ? root.textColor : root.placeholderColor
    }
}

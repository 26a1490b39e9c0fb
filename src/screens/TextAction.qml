pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T

// A plain text button: its title in the given colour, dimmed while held.
T.Button {
    id: root

    required property color textColor
    readonly property real pressedOpacity: 0.5

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 0
    font.weight: Font.Medium
    opacity: down ? pressedOpacity : 1
    Accessible.name: text

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

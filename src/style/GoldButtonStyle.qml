pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Varnok.Style // Qt 6.4 does not show a module its own C++ types without it

// The primary action: a full-width gold slab that dims while held. Built on the template so no
// style's own pressed colours, transitions or focus frame come with it.
T.Button {
    id: root

    readonly property real slabHeight: 56
    readonly property real cornerRadius: 18
    readonly property real labelPixelSize: 17
    readonly property real pressedOpacity: 0.82

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: slabHeight
    Layout.fillWidth: true

    // Keeps a long title clear of the rounded corners.
    horizontalPadding: cornerRadius
    font.pixelSize: labelPixelSize
    font.weight: Font.DemiBold
    opacity: down ? pressedOpacity : 1

    contentItem: Text {
        text: root.text
        font: root.font
        color: StyleColours.bg
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        color: StyleColours.gold
        radius: root.cornerRadius
    }
}

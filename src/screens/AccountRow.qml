pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// One account's card: issuer, label, the current code and the period's countdown. A tap on the
// card copies the code; its two buttons edit and remove.
Rectangle {
    id: root

    required property string issuer
    required property string label
    required property string secret
    required property double now

    signal copy
    signal edit
    signal remove

    readonly property real ringSize: 58
    readonly property real ringLine: 4
    readonly property rowFace face: RowFaces.at(secret, now)

    implicitHeight: Math.max(content.implicitHeight, root.ringSize) + 2 * Theme.cardPadding
    color: Theme.card
    radius: Theme.cardRadius
    Accessible.role: Accessible.Button
    Accessible.name: face.spokenCard(issuer, label)
    Accessible.onPressAction: root.copy()
    Accessible.focusable: true
    activeFocusOnTab: true
    // The keyboard's mark is on the card itself, so Space or Enter copies its code.
    FocusFrame.radius: radius
    Keys.onSpacePressed: root.copy()
    Keys.onReturnPressed: root.copy()
    Keys.onEnterPressed: root.copy()

    // Behind the content: the buttons on top take their own taps, everything else copies.
    MouseArea {
        anchors.fill: parent
        onClicked: root.copy()
    }


    // The words on the left, the countdown on the right, both centred down the card.
    Column {
        id: content

        anchors.left: parent.left
        anchors.right: countdown.left
        anchors.leftMargin: Theme.cardPadding
        anchors.rightMargin: Theme.gap
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        // Aligned to the start of the card explicitly, so that a right-to-left language puts
        // them on the right, whatever script the names are in.
        Text {
            width: parent.width
            text: root.issuer
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.captionSize
            font.weight: Font.Medium
            color: Theme.gold
        }
        Text {
            width: parent.width
            text: root.label
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.labelSize
            font.family: "serif"
            color: Theme.ink
        }
        Text {
            objectName: "code"
            width: parent.width
            topPadding: 4
            horizontalAlignment: Text.AlignLeft
            // Digits alone take the paragraph's direction: in a right-to-left language a
            // left-to-right mark keeps the two groups in the order the user types them.
            text: (TextDirection.rightToLeft ? "\u200e" : "")
                  + root.face.shownCode
            font.pixelSize: Theme.codeSize
            font.weight: Font.Medium
            font.family: "monospace"
            color: root.face.nearEnd ? Theme.danger : Theme.ink
        }
        Row {
            anchors.left: parent.left
            topPadding: 6
            spacing: 16

            TextAction {
                objectName: "edit"
                text: qsTr("Edit")
                font.pixelSize: Theme.subheadSize
                onClicked: root.edit()
            }
            TextAction {
                objectName: "remove"
                text: qsTr("Remove")
                font.pixelSize: Theme.subheadSize
                onClicked: root.remove()
            }
        }
    }

    Item {
        id: countdown

        objectName: "countdown"
        anchors.right: parent.right
        anchors.rightMargin: Theme.cardPadding
        anchors.verticalCenter: parent.verticalCenter
        width: root.ringSize
        height: root.ringSize

        CountdownRing {
            objectName: "ring"
            anchors.centerIn: parent
            width: root.ringSize + root.ringLine
            height: width
            lineWidth: root.ringLine
            fraction: root.face.arcFraction
            trackColor: Theme.ringTrack
            arcColor: root.face.nearEnd ? Theme.danger : Theme.gold
        }
        Text {
            objectName: "secondsLeft"
            anchors.centerIn: parent
            text: String(root.face.secondsLeft)
            font.pixelSize: Theme.calloutSize
            font.family: "monospace"
            color: Theme.ink
        }
    }
}

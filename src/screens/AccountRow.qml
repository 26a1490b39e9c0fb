pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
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
    required property color cardColor
    required property color ink
    required property color gold
    required property color danger

    signal copy
    signal edit
    signal remove

    readonly property real padding: 18
    readonly property real ringSize: 58
    readonly property real ringLine: 4
    readonly property real trackOpacity: 0.2
    readonly property rowFace face: RowFaces.at(secret, now)

    implicitHeight: content.implicitHeight + 2 * padding
    color: cardColor
    radius: 22
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("%1, %2, code %3, %n seconds left", "", face.secondsLeft)
                     .arg(issuer).arg(label).arg(face.spokenCode)
    Accessible.onPressAction: root.copy()
    Accessible.focusable: true
    activeFocusOnTab: true
    Keys.onSpacePressed: root.copy()
    Keys.onReturnPressed: root.copy()
    Keys.onEnterPressed: root.copy()

    // Behind the content: the buttons on top take their own taps, everything else copies.
    MouseArea {
        anchors.fill: parent
        onClicked: root.copy()
    }

    // Where the keyboard is: the card itself, so Space or Enter copies its code.
    Outline {
        objectName: "focusMark"
        anchors.fill: parent
        z: 1
        cornerRadius: root.radius
        lineWidth: 2
        visible: root.activeFocus
    }

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.margins: root.padding
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                Layout.fillWidth: true
                text: root.issuer
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.weight: Font.Medium
                color: root.gold
            }
            Text {
                Layout.fillWidth: true
                text: root.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 18
                font.family: "serif"
                color: root.ink
            }
            Text {
                objectName: "code"
                Layout.topMargin: 4
                text: root.face.shownCode
                font.pixelSize: 40
                font.weight: Font.Medium
                font.family: "monospace"
                color: root.face.nearEnd ? root.danger : root.ink
            }
            RowLayout {
                Layout.topMargin: 6
                spacing: 16

                TextAction {
                    objectName: "edit"
                    text: qsTr("Edit")
                    font.pixelSize: 15
                    textColor: root.gold
                    onClicked: root.edit()
                }
                TextAction {
                    objectName: "remove"
                    text: qsTr("Remove")
                    font.pixelSize: 15
                    textColor: root.gold
                    onClicked: root.remove()
                }
            }
        }

        Item {
            objectName: "countdown"
            Layout.preferredWidth: root.ringSize
            Layout.preferredHeight: root.ringSize

            CountdownRing {
                objectName: "ring"
                anchors.centerIn: parent
                width: root.ringSize + root.ringLine
                height: width
                lineWidth: root.ringLine
                fraction: root.face.arcFraction
                trackColor: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, root.trackOpacity)
                arcColor: root.face.nearEnd ? root.danger : root.gold
            }
            Text {
                objectName: "secondsLeft"
                anchors.centerIn: parent
                text: qsTr("%1").arg(root.face.secondsLeft)
                font.pixelSize: 16
                font.family: "monospace"
                color: root.ink
            }
        }
    }
}

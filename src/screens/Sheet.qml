pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Style

// A sheet over the main screen: shown exactly while `shown` holds, with a bar of its title and
// a "Close" button. The user may also swipe it down, press Escape or click outside; then it
// reports `dismissed` and the owner writes the field back, nothing more.
Drawer {
    id: root

    required property bool shown
    required property string title
    property bool large: true
    // Takes the keyboard when the sheet opens; selected first where the text is to be replaced.
    property SheetField firstField: null
    property bool selectFirstField: false
    default property alias content: body.data

    readonly property real largeFraction: 0.92
    readonly property real mediumFraction: 0.5
    readonly property real cornerRadius: 12

    signal dismissed
    signal closeClicked

    edge: Qt.BottomEdge
    // Opened by the model only: a drag up from the window edge must not pull it out.
    dragMargin: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height * (large ? largeFraction : mediumFraction) : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Nothing on these screens animates: the sheet is in place at once. The drawer stands
    // where its position says, which only a transition sets.
    enter: Transition {
        NumberAnimation {
            property: "position"
            to: 1
            duration: 0
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "position"
            to: 0
            duration: 0
        }
    }

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: dismissed()
    onOpened: {
        if (!firstField)
            return;
        firstField.forceActiveFocus(Qt.TabFocusReason);
        if (selectFirstField)
            firstField.selectAll();
    }

    // Rounded at the top only: the sheet runs into the window's bottom edge.
    background: Item {
        Rectangle {
            anchors.fill: parent
            color: Theme.bg
            radius: root.cornerRadius
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: root.cornerRadius
            color: Theme.bg
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52

            TextAction {
                objectName: "close"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Close")
                font.pixelSize: Theme.bodySize
                font.weight: Font.Normal
                onClicked: root.closeClicked()
            }
            Text {
                anchors.centerIn: parent
                text: root.title
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        ColumnLayout {
            id: body

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: Theme.screenMargin
            spacing: 14
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it

// The main screen: the title and the accounts in stored order.
Rectangle {
    id: root

    required property AccountStore store

    color: "white"

    Column {
        id: header

        x: 22
        y: 18
        width: parent.width - 44
        spacing: 4

        Text {
            text: qsTr("Authenticator")
            font.pixelSize: 34
        }
        Text {
            width: parent.width
            text: root.store.count > 0 ? qsTr("Tap a code to copy it")
                                       : qsTr("Scan the code on the computer")
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
    }

    ListView {
        anchors {
            top: header.bottom
            topMargin: 18
            left: header.left
            right: header.right
            bottom: parent.bottom
        }
        clip: true
        spacing: 12
        currentIndex: -1
        model: root.store
        delegate: Column {
            required property string issuer
            required property string label

            Text {
                text: parent.issuer
                font.pixelSize: 15
            }
            Text {
                text: parent.label
                font.pixelSize: 17
            }
        }
    }
}

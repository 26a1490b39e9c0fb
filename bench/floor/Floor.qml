import QtQuick

Rectangle {
    color: "#0b0d10"

    Text {
        anchors.centerIn: parent
        text: "Authenticator"
        font.pixelSize: 34
        color: "#f4efe6"
    }
}

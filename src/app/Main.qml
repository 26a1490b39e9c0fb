import QtQuick
import Varnok.Screens

Window {
    id: window

    required property AccountStore store

    width: 390
    height: 844
    visible: true
    title: qsTr("Varnok Authenticator")

    ContentView {
        anchors.fill: parent
        store: window.store
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtMultimedia
import Varnok.Scanner // Qt 6.4 does not show a module its own C++ types without it

// The live camera picture, filling the view and cropped where it overflows, with the controller
// behind it. The actions given when it is first shown are the ones it keeps.
Rectangle {
    id: root

    required property scannerActions actions
    readonly property alias session: session

    // Wherever no picture covers the view, as before the camera starts or when it cannot.
    color: "black"

    VideoOutput {
        id: picture

        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
    }

    ScannerSession {
        id: session

        objectName: "scannerSession"
        actions: root.actions
        preview: picture.videoSink
        shown: root.visible && root.Window.window !== null
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtMultimedia
import Varnok.Camera
import Varnok.Scanner // Qt 6.4 does not show a module its own C++ types without it

// The live camera picture, filling the view and cropped where it overflows, with the controller
// behind it. The actions given when it is first shown are the ones it keeps.
Rectangle {
    id: root

    required property scannerActions actions
    readonly property alias session: session
    // The software scene graph cannot draw VideoOutput's shaders; it paints the frames instead.
    readonly property bool paintsPicture: root.GraphicsInfo.api === GraphicsInfo.Software

    // Wherever no picture covers the view, as before the camera starts or when it cannot.
    color: "black"

    CameraPicture {
        id: paintedPicture

        anchors.fill: parent
        visible: root.paintsPicture
    }
    VideoOutput {
        id: shadedPicture

        anchors.fill: parent
        visible: !root.paintsPicture
        fillMode: VideoOutput.PreserveAspectCrop
    }

    SystemCamera {
        id: systemCamera
    }

    ScannerSession {
        id: session

        objectName: "scannerSession"
        actions: root.actions
        camera: systemCamera
        preview: root.paintsPicture ? paintedPicture.videoSink : shadedPicture.videoSink
        // The camera starts once the renderer is known, and keeps the sink it started with.
        shown: root.visible && root.GraphicsInfo.api !== GraphicsInfo.Unknown
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Varnok.Style
import VarnokTest.Cases

VarnokTestCase {
    id: testCase

    name: "Marks"
    width: 900
    height: 900

    Component {
        id: qrMark

        QrMark {}
    }

    Component {
        id: scannerFrame

        ScannerFrame {}
    }

    Component {
        id: clickSpy

        SignalSpy {
            signalName: "clicked"
        }
    }

    Component {
        id: buttonUnderFrame

        Item {
            property alias button: button
            property alias frame: frame

            width: 300
            height: 300

            Button {
                id: button

                anchors.fill: parent
                text: "Beneath"
            }
            ScannerFrame {
                id: frame

                anchors.fill: parent
            }
        }
    }

    // The painted line as the stroke's centre line in the mark's own coordinates, checked for
    // the gold 3-wide stroke with nothing filled.
    function drawnOutline(mark) {
        const stroke = findChild(mark, "stroke");
        verify(stroke, "the mark draws a stroke");
        compareColour(stroke.border.color, 0.902, 0.788, 0.541, "stroke");
        compare(stroke.border.width, 3);
        compare(stroke.color.a, 0, "nothing is filled");

        // A Rectangle's border lies inside its edge; its centre line is half a line further in.
        const half = stroke.border.width / 2;
        const corner = stroke.mapToItem(mark, half, half);
        return { x: corner.x, y: corner.y, width: stroke.width - 2 * half,
                 height: stroke.height - 2 * half, radius: stroke.radius - half };
    }

    function compareOutline(actual, x, y, width, height) {
        fuzzyCompare(actual.x, x, 1e-9, "x");
        fuzzyCompare(actual.y, y, 1e-9, "y");
        fuzzyCompare(actual.width, width, 1e-9, "width");
        fuzzyCompare(actual.height, height, 1e-9, "height");
        fuzzyCompare(actual.radius, 28, 1e-9, "corner radius");
    }

    function test_qr_mark_fills_its_frame_data() {
        return [
            { tag: "wide", width: 300, height: 120 },
            { tag: "tall", width: 120, height: 300 },
        ];
    }

    function test_qr_mark_fills_its_frame(data) {
        const mark = createTemporaryObject(qrMark, testCase,
                                           { width: data.width, height: data.height });
        verify(mark);
        compareOutline(drawnOutline(mark), 0, 0, data.width, data.height);
    }

    function test_scanner_frame_square_data() {
        return [
            { tag: "phone 390x844", width: 390, height: 844, side: 280.8, x: 54.6, y: 281.6 },
            { tag: "300x200", width: 300, height: 200, side: 144, x: 78, y: 28 },
            { tag: "square 100", width: 100, height: 100, side: 72, x: 14, y: 14 },
            { tag: "landscape 844x390", width: 844, height: 390, side: 280.8, x: 281.6, y: 54.6 },
        ];
    }

    // The exposed square is the one drawn, and both match the worked sizes.
    function test_scanner_frame_square(data) {
        const frame = createTemporaryObject(scannerFrame, testCase,
                                            { width: data.width, height: data.height });
        verify(frame);
        fuzzyCompare(frame.side, data.side, 1e-9, "side");
        fuzzyCompare(frame.frameX, data.x, 1e-9, "frameX");
        fuzzyCompare(frame.frameY, data.y, 1e-9, "frameY");
        compareOutline(drawnOutline(frame), data.x, data.y, data.side, data.side);
    }

    function test_scanner_frame_follows_resizing() {
        const frame = createTemporaryObject(scannerFrame, testCase, { width: 300, height: 200 });
        verify(frame);
        frame.width = 100;
        compareOutline(drawnOutline(frame), (100 - 72) / 2, (200 - 72) / 2, 72, 72);
    }

    function test_scanner_frame_lets_clicks_through_data() {
        return [
            { tag: "inside the square", at: f => Qt.point(f.width / 2, f.height / 2) },
            { tag: "on the line", at: f => Qt.point(f.frameX, f.height / 2) },
            { tag: "outside the square", at: f => Qt.point(f.frameX / 2, f.frameY / 2) },
        ];
    }

    function test_scanner_frame_lets_clicks_through(data) {
        const scene = createTemporaryObject(buttonUnderFrame, testCase);
        verify(scene);
        const spy = createTemporaryObject(clickSpy, testCase, { target: scene.button });
        const point = data.at(scene.frame);
        mouseClick(scene.frame, point.x, point.y);
        compare(spy.count, 1);
    }
}

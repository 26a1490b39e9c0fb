pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtTest
import Varnok.Style
import VarnokTest.Cases

VarnokTestCase {
    id: testCase

    name: "GoldButtonStyle"
    width: 400
    height: 400

    readonly property real containerWidth: 320

    Component {
        id: columnWithButton

        ColumnLayout {
            property alias button: button

            width: testCase.containerWidth

            GoldButtonStyle {
                id: button

                Layout.fillWidth: true
            }
        }
    }

    SignalSpy {
        id: clickSpy

        signalName: "clicked"
    }

    function makeButton(title) {
        const column = createTemporaryObject(columnWithButton, testCase);
        verify(column);
        column.button.text = title;
        return column.button;
    }

    function test_slab_data() {
        return [
            { tag: "short title", title: "Scan QR code", elided: false },
            { tag: "empty title", title: "", elided: false },
            { tag: "very long title",
              title: "Enter the setup key shown on the computer's Admin page ".repeat(6),
              elided: true },
        ];
    }

    // The slab keeps its size whatever the title; a long one is cut short inside it.
    function test_slab(data) {
        const button = makeButton(data.title);
        compare(button.width, containerWidth);
        compare(button.height, 56);

        const label = button.contentItem;
        verify(label.x >= 0);
        verify(label.x + label.width <= button.width);
        fuzzyCompare(label.x + label.width / 2, button.width / 2, 0.001, "label centred across");
        fuzzyCompare(label.y + label.height / 2, button.height / 2, 0.001, "label centred down");
        compare(label.horizontalAlignment, Text.AlignHCenter);
        compare(label.verticalAlignment, Text.AlignVCenter);
        compare(label.truncated, data.elided);
        compare(label.text, data.title);
    }

    function test_look() {
        const button = makeButton("Add");
        const fill = button.background;
        compare(fill.x, 0);
        compare(fill.y, 0);
        compare(fill.width, button.width);
        compare(fill.height, button.height);
        compare(fill.radius, 18);
        compareColour(fill.color, 0.902, 0.788, 0.541, "fill");

        const label = button.contentItem;
        compareColour(label.color, 0.031, 0.067, 0.059, "label");
        compare(label.font.pixelSize, 17);
        compare(label.font.weight, Font.DemiBold);
        compare(button.opacity, 1);
    }

    // compare, not tryCompare: the dimming must not be animated.
    function test_press_dims_the_whole_button() {
        const button = makeButton("Scan QR code");
        clickSpy.clear();
        clickSpy.target = button;

        mousePress(button);
        verify(button.pressed);
        compare(button.opacity, 0.82);
        compare(button.background.opacity, 1);
        compare(button.contentItem.opacity, 1);
        compare(clickSpy.count, 0);

        mouseRelease(button);
        verify(!button.pressed);
        compare(button.opacity, 1);
        compare(clickSpy.count, 1);
    }
}

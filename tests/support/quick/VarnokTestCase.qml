import QtQuick
import QtTest
import VarnokTest.Cases // Qt 6.4 does not show a module its own C++ types without it

// A test case that is shown, with the checks the Quick tests share.
TestCase {
    id: root

    visible: true // a TestCase is hidden by default, and hidden items take no clicks
    when: windowShown

    function settle() {
        verify(CaseSupport.settle(root), "the window is laid out");
    }

    // Components of the design's sRGB values, to a 16-bit colour's precision; opaque unless
    // `alpha` says otherwise.
    function compareColour(actual, red, green, blue, what, alpha) {
        fuzzyCompare(actual.r, red, 0.001, what + " red");
        fuzzyCompare(actual.g, green, 0.001, what + " green");
        fuzzyCompare(actual.b, blue, 0.001, what + " blue");
        if (alpha === undefined)
            compare(actual.a, 1, what + " opacity");
        else
            fuzzyCompare(actual.a, alpha, 0.001, what + " opacity");
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Screens
import VarnokTest.Cases

// A test case at a phone's window size over the app's main screen.
VarnokTestCase {
    id: root

    width: 390
    height: 844

    Component {
        id: contentView

        ContentView {}
    }

    // The main screen over a store of its own holding `accounts` (each with id, issuer, label
    // and secret), laid out. It goes at the end of the test function.
    function makeView(accounts) {
        return makeViewOver(CaseSupport.makeStore(accounts));
    }

    function makeViewOver(store) {
        const view = createTemporaryObject(contentView, root, {
            store: store, width: root.width, height: root.height
        });
        verify(view);
        settle();
        return view;
    }
}

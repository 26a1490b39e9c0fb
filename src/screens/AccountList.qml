pragma ComponentBehavior: Bound
import QtQuick
import Varnok.Screens // Qt 6.4 does not show a module its own C++ types without it
import Varnok.Style

// The cards of the accounts the find field lets through, in stored order; only the ones in
// view are made. Down and Up walk the cards; Up from the first leaves the list.
ListView {
    id: list

    required property ScreenModel screenModel

    // Up on the first card.
    signal leftAtTop

    // Brings card `index` into view and gives it the keyboard; false when there is none.
    function focusCard(index) {
        if (index < 0 || index >= count)
            return false;
        positionViewAtIndex(index, ListView.Contain);
        const card = itemAtIndex(index);
        if (card)
            card.forceActiveFocus();
        return card !== null;
    }

    // The row of the card that holds `item`, or -1 when it is not on a card.
    function rowOf(item) {
        for (let walk = item; walk; walk = walk.parent) {
            if (walk.parent === contentItem) {
                const centre = walk.mapToItem(contentItem, walk.width / 2, walk.height / 2);
                return indexAt(centre.x, centre.y);
            }
        }
        return -1;
    }

    objectName: "list"
    clip: true
    spacing: Theme.gap
    currentIndex: -1
    boundsBehavior: Flickable.StopAtBounds
    model: screenModel.shownAccounts

    Connections {
        target: list.screenModel

        function onAccountAdded(row) {
            list.positionViewAtIndex(row, ListView.Contain);
        }
    }

    // Shown while the list moves; no fading, as nothing on this screen animates.
    Rectangle {
        objectName: "scrollIndicator"
        parent: list
        x: list.width - width - 2
        y: 2 + list.visibleArea.yPosition * (list.height - 4)
        width: 3
        height: list.visibleArea.heightRatio * (list.height - 4)
        radius: 1.5
        color: Theme.muted
        visible: list.moving
    }

    delegate: AccountRow {
        id: card

        required property string id
        required property int index

        width: list.width
        now: list.screenModel.now
        onCopy: list.screenModel.copyCode(id)
        onEdit: list.screenModel.startEditing(id)
        onRemove: list.screenModel.askToRemove(id)
        Keys.onDownPressed: list.focusCard(index + 1)
        Keys.onUpPressed: {
            if (!list.focusCard(index - 1))
                list.leftAtTop();
        }
        // Tab walks the cards beyond the visible ones: each comes into view in turn.
        onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
        // Tab and a screen reader follow the cards in the order they stand.
        Component.onCompleted: ReadingOrder.place(card)
        onYChanged: ReadingOrder.place(card)
    }
}

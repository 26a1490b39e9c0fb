/*
 * Restacks an item among its parent's children so that their order follows their y, and leaves it
 * alone when both neighbours already agree.
 */
#include "reading_order.h"

void ReadingOrder::place(QQuickItem *item)
{
    QQuickItem *parent = item != nullptr ? item->parentItem() : nullptr;
    if (parent == nullptr)
        return;
    const QList<QQuickItem *> siblings = parent->childItems();
    const qsizetype at = siblings.indexOf(item);
    // With siblings at 0, 80 and 160 and an item at 40 added last, 160 before it fails this test,
    // so it moves before 80.
    const bool afterPrevious = at == 0 || siblings[at - 1]->y() <= item->y();
    const bool beforeNext = at == siblings.size() - 1 || siblings[at + 1]->y() >= item->y();
    if (afterPrevious && beforeNext)
        return;
    // The first sibling that stands lower goes after it; with none, it goes last.
    QQuickItem *lower = nullptr;
    for (QQuickItem *sibling : siblings) {
        if (sibling != item && sibling->y() > item->y()) {
            lower = sibling;
            break;
        }
    }
    if (lower != nullptr)
        item->stackBefore(lower);
    else if (siblings.last() != item)
        item->stackAfter(siblings.last());
}

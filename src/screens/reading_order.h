#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqml.h>

// Keeps a list's cards in their children's list in the order they stand on screen. A list makes
// cards as they scroll into view, and one made while scrolling up is added after the others;
// the order of children is the order in which Tab walks them and a screen reader reads them.
class ReadingOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // Moves `item` among its siblings to where its position puts it, top to bottom.
    Q_INVOKABLE static void place(QQuickItem *item);
};

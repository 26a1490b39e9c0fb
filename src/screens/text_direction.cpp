/*
 * Reports the application's current layout direction to QML and passes its change signal on,
 * caching nothing.
 */
#include "text_direction.h"

#include <QGuiApplication>

TextDirection::TextDirection(QObject *parent)
    : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::layoutDirectionChanged, this,
            &TextDirection::rightToLeftChanged);
}

bool TextDirection::rightToLeft() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

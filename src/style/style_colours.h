#pragma once

#include "palette.h"

#include <QObject>
#include <QtQml/qqml.h>

// The colours the drawn marks and the primary button build for themselves, for QML.
class StyleColours : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor gold READ gold CONSTANT)
    Q_PROPERTY(QColor bg READ bg CONSTANT)

public:
    using QObject::QObject;
    static QColor gold() { return Palette::gold(); }
    static QColor bg() { return Palette::bg(); }
};

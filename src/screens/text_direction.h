#pragma once

#include <QObject>
#include <QtQml/qqml.h>

// Whether the app's language reads right to left, as the translation in use says: the screens
// mirror their layout by it (`TextDirection.rightToLeft`).
class TextDirection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY rightToLeftChanged FINAL)

public:
    explicit TextDirection(QObject *parent = nullptr);
    bool rightToLeft() const;

signals:
    void rightToLeftChanged();
};

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

// What an account card shows at an instant: the grouped code and the countdown of the
// 30-second period. Worked out here so that tests reach it; the card only draws it.
class RowFace {
    Q_GADGET
    QML_VALUE_TYPE(rowFace)
    Q_PROPERTY(QString shownCode MEMBER shownCode CONSTANT)
    Q_PROPERTY(int secondsLeft MEMBER secondsLeft CONSTANT)
    Q_PROPERTY(bool nearEnd MEMBER nearEnd CONSTANT)
    Q_PROPERTY(double arcFraction MEMBER arcFraction CONSTANT)
    Q_PROPERTY(QString spokenCode MEMBER spokenCode CONSTANT)

public:
    QString shownCode = QStringLiteral("--- ---"); // "123 456", or "--- ---" without a code
    int secondsLeft = 30;                          // 30 down to 1
    bool nearEnd = false;                          // 5 or fewer seconds left
    double arcFraction = 1.0;                      // secondsLeft / 30
    QString spokenCode;                            // "2 8 7 0 8 2": read out digit by digit

    static RowFace at(const QString &secret, double now);
    // What a screen reader says for the card: "ACME, alice, code 2 8 7 0 8 2, 14 seconds left".
    // Issuer and label are taken as they are, even when they hold a "%1".
    Q_INVOKABLE QString spokenCard(const QString &issuer, const QString &label) const;
};

// Lets a card ask for its face: `RowFaces.at(secret, now)`.
class RowFaces : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE RowFace at(const QString &secret, double now) const
    {
        return RowFace::at(secret, now);
    }
};

/*
 * Turns a secret and an instant into the texts and numbers a card draws, then builds the spoken
 * line from them. The code and the countdown come from the same instant, so they agree.
 */
#include "row_face.h"

#include "totp.h"

#include <QCoreApplication>

namespace {

constexpr int NearEndFrom = 5; // seconds left

} // namespace

QString RowFace::spokenCard(const QString &issuer, const QString &label) const
{
    const QString left =
        secondsLeft == 1
            ? QCoreApplication::translate("RowFace", "1 second left")
            : QCoreApplication::translate("RowFace", "%n seconds left", nullptr, secondsLeft);
    const QString code = QCoreApplication::translate("RowFace", "code %1").arg(spokenCode);
    return QStringList{issuer, label, code, left}.join(QStringLiteral(", "));
}

RowFace RowFace::at(const QString &secret, double now)
{
    RowFace face;
    const QString code = Totp::code(secret, now);
    // Both calls need a code of at least three characters.
    face.shownCode = code.first(3) + u' ' + code.sliced(3);
    if (code.front().isDigit()) {
        QStringList digits;
        for (QChar digit : code)
            digits.append(digit);
        face.spokenCode = digits.join(u' ');
    } else {
        face.spokenCode = QCoreApplication::translate("RowFace", "not available");
    }
    face.secondsLeft = Totp::secondsLeft(now);
    face.nearEnd = face.secondsLeft <= NearEndFrom;
    // With 12 of 30 seconds left the arc covers 0.4 of the turn.
    face.arcFraction = double(face.secondsLeft) / double(Totp::Period);
    return face;
}

#include "row_face.h"

#include "totp.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr qint64 Period = 30;
constexpr qint64 NearEndAfter = 24; // elapsed seconds; 25 and more leave 5 or fewer

// Whole seconds since 1970, truncated toward zero. The clock never gives an instant outside
// the 64-bit range or before 1970; such a value counts as the start of a period.
qint64 elapsedInPeriod(double now)
{
    if (!std::isfinite(now) || now >= 9.2e18 || now <= -9.2e18)
        return 0;
    const qint64 elapsed = static_cast<qint64>(now) % Period;
    return elapsed < 0 ? elapsed + Period : elapsed;
}

} // namespace

QString RowFace::spokenCard(const QString &issuer, const QString &label) const
{
    const QString left =
        secondsLeft == 1
            ? QCoreApplication::translate("RowFace", "1 second left")
            : QCoreApplication::translate("RowFace", "%1 seconds left").arg(secondsLeft);
    const QString code = QCoreApplication::translate("RowFace", "code %1").arg(spokenCode);
    return QStringList{issuer, label, code, left}.join(QStringLiteral(", "));
}

RowFace RowFace::at(const QString &secret, double now)
{
    RowFace face;
    const QString code = Totp::code(secret, now);
    face.shownCode = code.first(3) + u' ' + code.sliced(3);
    if (code.front().isDigit()) {
        QStringList digits;
        for (QChar digit : code)
            digits.append(digit);
        face.spokenCode = digits.join(u' ');
    } else {
        face.spokenCode = QCoreApplication::translate("RowFace", "not available");
    }
    const qint64 elapsed = elapsedInPeriod(now);
    face.secondsLeft = int(Period - elapsed);
    face.nearEnd = elapsed > NearEndAfter;
    face.arcFraction = double(face.secondsLeft) / double(Period);
    return face;
}

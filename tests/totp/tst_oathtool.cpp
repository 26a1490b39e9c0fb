#include "totp.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

// Differential test against oathtool: codes for random secrets at random instants.
// The seed is printed so that a failure can be replayed with VARNOK_DIFF_SEED.
class TestOathtool : public QObject {
    Q_OBJECT

private slots:
    void matchesOathtool();
};

namespace {

QString base32(const QByteArray &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString out;
    quint64 buffer = 0;
    int bits = 0;
    for (char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    if (bits > 0)
        out += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    while (out.size() % 8 != 0)
        out += u'=';
    return out;
}

QString oathtoolCode(const QString &secret, qint64 time)
{
    QProcess process;
    process.start(QStringLiteral(OATHTOOL_PATH),
                  {QStringLiteral("--totp"), QStringLiteral("--base32"),
                   QStringLiteral("--now=@%1").arg(time), secret});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QStringLiteral("oathtool failed: ") +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// The forms a user may hold the same secret in: padded or not, any case, grouped with spaces.
QString variant(const QString &padded, quint32 choice)
{
    QString text = padded;
    if (choice & 1)
        text.remove(u'=');
    if (choice & 2)
        text = text.toLower();
    if (choice & 4) {
        for (qsizetype i = text.size() - 4; i > 0; i -= 4)
            text.insert(i, u' ');
    }
    return text;
}

} // namespace

void TestOathtool::matchesOathtool()
{
    const QByteArray seedText = qgetenv("VARNOK_DIFF_SEED");
    const quint32 seed =
        seedText.isEmpty() ? QRandomGenerator::system()->generate() : seedText.toUInt();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);

    constexpr int Cases = 120;
    for (int i = 0; i < Cases; ++i) {
        QByteArray key(random.bounded(10, 81), Qt::Uninitialized);
        for (char &byte : key)
            byte = char(random.bounded(256));
        const QString padded = base32(key);
        // Up to the year 2500, and the start of the epoch for small counters.
        const qint64 time = i < 4 ? i * 29 : random.bounded(Q_INT64_C(16725225600));
        const double now = double(time) + random.bounded(1.0);

        const QString ours = Totp::code(variant(padded, random.generate()), now);
        const QString theirs = oathtoolCode(padded, time);
        QVERIFY2(ours == theirs,
                 qPrintable(QStringLiteral("case %1 (key length %2, time %3): %4 vs %5")
                                .arg(i)
                                .arg(key.size())
                                .arg(time)
                                .arg(ours, theirs)));
    }
}

QTEST_APPLESS_MAIN(TestOathtool)
#include "tst_oathtool.moc"

/*
 * Checks how codes are made: Totp::hotp turns a Base32 secret and a 64-bit counter into an
 * optional six-digit text, and Totp::code does so for a time in seconds, giving six dashes where
 * no code can be made. The published values for hotp come first and later tests lean on them:
 * periodBoundaries compares code with hotp, so it tests just the step from time to counter.
 * Totp::secondsLeft is checked apart from the codes.
 */
#include "totp.h"

#include <QTest>

#include <limits>

namespace {
// RFC 4226 appendix D and RFC 6238 appendix B: the ASCII key "12345678901234567890".
const QString RfcSecret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
} // namespace

class TestCodes : public QObject {
    Q_OBJECT

private slots:
    void rfc4226_data();
    void rfc4226();
    void rfc6238_data();
    void rfc6238();
    void periodBoundaries_data();
    void periodBoundaries();
    void unusableSecret_data();
    void unusableSecret();
    void unrepresentableInstant_data();
    void unrepresentableInstant();
    void secondsLeft_data();
    void secondsLeft();
    void secretFormsGiveTheSameCode();
};

void TestCodes::rfc4226_data()
{
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QString>("expected");
    // Indexed by counter, so the order matters. values[1], 287082, is also the code expected at 59
    // s further down, as 59 / 30 = 1.
    const char *values[] = {"755224", "287082", "359152", "969429", "338314",
                            "254676", "287922", "162583", "399871", "520489"};
    for (qint64 counter = 0; counter < 10; ++counter)
        QTest::addRow("counter %lld", counter) << counter << QString::fromLatin1(values[counter]);
    // Beyond the appendix: the counter's two's-complement pattern (values from an independent
    // HMAC implementation).
    QTest::newRow("counter -1") << qint64(-1) << "094451";
    QTest::newRow("counter max") << std::numeric_limits<qint64>::max() << "181742";
    QTest::newRow("counter min") << std::numeric_limits<qint64>::min() << "959616";
}

void TestCodes::rfc4226()
{
    QFETCH(qint64, counter);
    QFETCH(QString, expected);
    QCOMPARE(Totp::hotp(RfcSecret, counter), std::optional<QString>(expected));
}

void TestCodes::rfc6238_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("expected");
    // The SHA-1 rows; the code is the last six of the eight digits listed there.
    QTest::newRow("59") << 59.0 << "287082";
    // The expected codes are text because a leading zero counts: as a number this one would be
    // 81804.
    QTest::newRow("1111111109") << 1111111109.0 << "081804";
    QTest::newRow("1111111111") << 1111111111.0 << "050471";
    QTest::newRow("1234567890") << 1234567890.0 << "005924";
    QTest::newRow("2000000000") << 2000000000.0 << "279037";
    QTest::newRow("20000000000") << 20000000000.0 << "353130";
}

void TestCodes::rfc6238()
{
    QFETCH(double, time);
    QFETCH(QString, expected);
    QCOMPARE(Totp::code(RfcSecret, time), expected);
}

void TestCodes::periodBoundaries_data()
{
    QTest::addColumn<double>("time");
    // Rows must supply exactly the column's type, hence the qint64(...) around each counter; a
    // plain int would stop the test.
    QTest::addColumn<qint64>("counter");
    QTest::newRow("epoch") << 0.0 << qint64(0);
    QTest::newRow("just before 30 s") << 29.999 << qint64(0);
    QTest::newRow("30 s") << 30.0 << qint64(1);
    // Cut to 59, and 59 / 30 = 1; rounding to 60 would give counter 2.
    QTest::newRow("fractions are cut") << 59.9999 << qint64(1);
    // -29.9 is cut to -29, and -29 / 30 = 0 in integer division; rounding down would give -1.
    QTest::newRow("before 1970 truncates toward zero") << -29.9 << qint64(0);
    QTest::newRow("-30 s") << -30.0 << qint64(-1);
    QTest::newRow("-59 s") << -59.0 << qint64(-1);
    QTest::newRow("-60 s") << -60.0 << qint64(-2);
}

void TestCodes::periodBoundaries()
{
    QFETCH(double, time);
    QFETCH(qint64, counter);
    QCOMPARE(Totp::code(RfcSecret, time), *Totp::hotp(RfcSecret, counter));
}

void TestCodes::unusableSecret_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("empty") << "";
    QTest::newRow("only padding") << "========";
    // Five bits make no byte. The text decodes, but to an empty key, and hotp refuses that just as
    // it refuses undecodable text.
    QTest::newRow("one character, no byte") << "G";
    QTest::newRow("digit 1") << "GEZDGNBV1Y3TQOJQ";
    QTest::newRow("line break") << "GEZDGNBVGY3TQOJQ\n";
}

void TestCodes::unusableSecret()
{
    QFETCH(QString, secret);
    QCOMPARE(Totp::hotp(secret, 1), std::nullopt);
    QCOMPARE(Totp::code(secret, 1700000000.0), QStringLiteral("------"));
}

void TestCodes::unrepresentableInstant_data()
{
    QTest::addColumn<double>("time");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    // One past the largest qint64, 2^63 - 1. Converting such a double to qint64 is undefined in
    // C++, so the range has to be checked before the conversion.
    QTest::newRow("2^63") << 9223372036854775808.0;
    QTest::newRow("-2^64") << -18446744073709551616.0;
}

void TestCodes::unrepresentableInstant()
{
    QFETCH(double, time);
    QCOMPARE(Totp::code(RfcSecret, time), QStringLiteral("------"));
    QCOMPARE(Totp::secondsLeft(time), int(Totp::Period)); // as at a period's start
}

// Whole seconds, truncated toward zero, counted down within the period that holds them.
void TestCodes::secondsLeft_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("left");
    QTest::newRow("1970") << 0.0 << 30;
    // Cut to 29, so 30 - 29 = 1: the count runs from 30 down to 1 and does not reach 0.
    QTest::newRow("last fraction of a period") << 29.999 << 1;
    QTest::newRow("next period") << 30.0 << 30;
    QTest::newRow("RFC 6238's 59 s") << 59.0 << 1;
    QTest::newRow("2^62 s") << 4611686018427387904.0 << 26; // 2^62 = 4 mod 30
    QTest::newRow("just before 1970 truncates to 0") << -0.5 << 30;
    // -1 counts as second 29 of the period before the epoch, so 30 - 29 = 1 is left; the plain C++
    // remainder, -1, would give 31.
    QTest::newRow("a second before 1970") << -1.0 << 1;
}

void TestCodes::secondsLeft()
{
    QFETCH(double, time);
    QFETCH(int, left);
    QCOMPARE(Totp::secondsLeft(time), left);
}

void TestCodes::secretFormsGiveTheSameCode()
{
    const QString expected = Totp::code(RfcSecret, 1234567890.0);
    QCOMPARE(Totp::code(RfcSecret.toLower(), 1234567890.0), expected);
    QCOMPARE(Totp::code(QStringLiteral("GEZD GNBV GY3T QOJQ GEZD GNBV GY3T QOJQ"), 1234567890.0),
             expected);
    // The most negative instant that still fits a 64-bit count of seconds is usable.
    QCOMPARE(Totp::code(RfcSecret, -9223372036854775808.0).size(), 6);
}

QTEST_APPLESS_MAIN(TestCodes)
#include "tst_codes.moc"

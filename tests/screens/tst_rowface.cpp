/*
 * Checks what a card shows and speaks for a secret at a given moment. The time is passed to
 * RowFace::at() as a number, so the tests need no clock and each row has a fixed answer. The first
 * test covers the grouped code and the countdown, the second the sentence made from them for a
 * screen reader.
 */
#include "row_face.h"

#include <QTest>

namespace {

// RFC 6238's SHA-1 key: at 59 s the code is 287082, with 1 second left.
const QString RfcSecret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
// For rows that are only about the countdown: their `shown` is empty, and the code is then checked
// for its shape alone.
const QString OtherSecret = QStringLiteral("JBFHX9CSUMMI2IFV");

} // namespace

// What a card shows and says at an instant: its grouped code, the countdown and its colour turn.
class TestRowFace : public QObject {
    Q_OBJECT

private slots:
    void rowFace_data();
    void rowFace();
    void spokenCard_data();
    void spokenCard();
};

void TestRowFace::rowFace_data()
{
    QTest::addColumn<double>("now");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("nearEnd");
    // On the boundary the new period counts, with 30 seconds left and not 0.
    QTest::newRow("boundary: full ring") << 60.0 << OtherSecret << "" << 30 << false;
    QTest::newRow("6 left") << 84.0 << OtherSecret << "" << 6 << false;
    // The colour turns at 5 seconds left; at 6, in the row above, it has not yet.
    QTest::newRow("5 left") << 85.0 << OtherSecret << "" << 5 << true;
    // 89.999 is cut to 89, which leaves 1 second. Rounded to 90 it would show a new period with
    // 30.
    QTest::newRow("1 left, truncated not rounded") << 89.999 << OtherSecret << "" << 1 << true;
    QTest::newRow("grouped code") << 59.0 << RfcSecret << "287 082" << 1 << true;
    // 1234567890 is a multiple of 30, so a period has just begun.
    QTest::newRow("leading zeros kept") << 1234567890.0 << RfcSecret << "005 924" << 30 << false;
    // 0, 1, 8 and 9 are not in the Base32 alphabet, so there is no code. The dashes keep the 3 + 1
    // + 3 shape and the countdown runs on.
    QTest::newRow("no code") << 85.0 << "0189"
                             << "--- ---" << 5 << true;
}

void TestRowFace::rowFace()
{
    QFETCH(double, now);
    QFETCH(QString, secret);
    QFETCH(QString, shown);
    QFETCH(int, left);
    QFETCH(bool, nearEnd);
    const RowFace face = RowFace::at(secret, now);
    QCOMPARE(face.secondsLeft, left);
    QCOMPARE(face.nearEnd, nearEnd);
    // The arc follows the whole seconds, not the exact time: 6 left gives 0.2.
    QCOMPARE(face.arcFraction, left / 30.0);
    QCOMPARE(face.shownCode.size(), 7);
    QCOMPARE(face.shownCode[3], u' ');
    if (!shown.isEmpty())
        QCOMPARE(face.shownCode, shown);
}

// A name and issuer are read as typed, even with "%1" in them; one second is singular.
void TestRowFace::spokenCard_data()
{
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<double>("now");
    QTest::addColumn<QString>("spoken");
    // 45 and 59 lie in the same period, 30 to 60, so both rows speak the same code.
    QTest::newRow("plain") << "ACME"
                           << "alice" << RfcSecret << 45.0
                           << "ACME, alice, code 2 8 7 0 8 2, 15 seconds left";
    QTest::newRow("one second") << "ACME"
                                << "alice" << RfcSecret << 59.0
                                << "ACME, alice, code 2 8 7 0 8 2, 1 second left";
    // With chained arg() calls a "%1" brought in by the issuer or label would be replaced by the
    // next text; here it has to survive.
    QTest::newRow("placeholders in the texts")
        << "Initech 100%"
        << "%1 ops %2" << RfcSecret << 45.0
        << "Initech 100%, %1 ops %2, code 2 8 7 0 8 2, 15 seconds left";
    QTest::newRow("no code") << "Old"
                             << "carol"
                             << "0189" << 45.0 << "Old, carol, code not available, 15 seconds left";
}

void TestRowFace::spokenCard()
{
    QFETCH(QString, issuer);
    QFETCH(QString, label);
    QFETCH(QString, secret);
    QFETCH(double, now);
    QFETCH(QString, spoken);
    QCOMPARE(RowFace::at(secret, now).spokenCard(issuer, label), spoken);
}

QTEST_APPLESS_MAIN(TestRowFace)
#include "tst_rowface.moc"

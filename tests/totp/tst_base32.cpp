/*
 * Checks Totp::decodeBase32, which turns Base32 text into an optional QByteArray: set, though
 * possibly empty, for text it accepts and std::nullopt for text it refuses. Each test is paired
 * with a _data slot that fills a table; Qt Test runs that slot first, then the test once per row,
 * and QFETCH takes the row's values by column name. The tables separate what is skipped (spaces
 * and =) from what refuses the whole text.
 */
#include "totp.h"

#include <QTest>

using Totp::decodeBase32;

class TestBase32 : public QObject {
    Q_OBJECT

private slots:
    void rfc4648Vectors_data();
    void rfc4648Vectors();
    void ignoredCharacters_data();
    void ignoredCharacters();
    void refused_data();
    void refused();
    void lengths_data();
    void lengths();
    void beyondAscii_data();
    void beyondAscii();
};

void TestBase32::rfc4648Vectors_data()
{
    QTest::addColumn<QString>("padded");
    // A bare string literal in a row is stored as a QString, so the bytes must be wrapped in
    // QByteArray to match this column's type.
    QTest::addColumn<QByteArray>("bytes");
    // RFC 4648 section 10.
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("f") << "MY======" << QByteArray("f");
    QTest::newRow("fo") << "MZXQ====" << QByteArray("fo");
    QTest::newRow("foo") << "MZXW6===" << QByteArray("foo");
    QTest::newRow("foob") << "MZXW6YQ=" << QByteArray("foob");
    QTest::newRow("fooba") << "MZXW6YTB" << QByteArray("fooba");
    QTest::newRow("foobar") << "MZXW6YTBOI======" << QByteArray("foobar");
}

void TestBase32::rfc4648Vectors()
{
    QFETCH(QString, padded);
    QFETCH(QByteArray, bytes);
    QString unpadded = padded;
    unpadded.remove(u'=');
    QString mixed = padded;
    // Lowering every second character gives a form with both cases in it: MZXW6YTB becomes
    // mZxW6YtB.
    for (qsizetype i = 0; i < mixed.size(); i += 2)
        mixed[i] = mixed[i].toLower();

    for (const QString &form : {padded, unpadded, padded.toLower(), unpadded.toLower(), mixed}) {
        const auto decoded = decodeBase32(form);
        QVERIFY2(decoded.has_value(), qPrintable(form));
        QCOMPARE(*decoded, bytes);
    }
}

void TestBase32::ignoredCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("spaces around") << "  MZXW6YTBOI  ";
    QTest::newRow("spaces inside") << "MZX W6Y TBO I";
    QTest::newRow("padding first") << "======MZXW6YTBOI";
    QTest::newRow("padding inside") << "MZ=XW6=YTB==OI";
    QTest::newRow("both mixed") << "= MZXW 6YT=B OI =";
}

void TestBase32::ignoredCharacters()
{
    QFETCH(QString, text);
    QCOMPARE(decodeBase32(text), std::optional<QByteArray>("foobar"));
}

void TestBase32::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("tab") << "MZXW\t6YTB";
    QTest::newRow("line feed at end") << "MZXW6YTB\n";
    QTest::newRow("carriage return first") << "\rMZXW6YTB";
    QTest::newRow("hyphen") << "MZXW-6YTB";
    // The alphabet is A to Z and 2 to 7, so 0, 1, 8 and 9 lie outside it and are not read as
    // look-alike letters.
    QTest::newRow("digit 0") << "MZXW0YTB";
    QTest::newRow("digit 1") << "MZXW1YTB";
    QTest::newRow("digit 8") << "MZXW8YTB";
    QTest::newRow("digit 9") << "MZXW9YTB";
    QTest::newRow("no-break space") << QString::fromUtf8("MZXW\u00A06YTB");
    QTest::newRow("accented letter") << QString::fromUtf8("MZXW\u00C96YTB");
    QTest::newRow("combining mark on a letter") << QString::fromUtf8("MZXWA\u0301YTB");
    QTest::newRow("fullwidth letter") << QString::fromUtf8("MZXW\uFF21YTB");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
}

void TestBase32::refused()
{
    QFETCH(QString, text);
    QCOMPARE(decodeBase32(text), std::nullopt);
}

void TestBase32::lengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("one character: no byte") << "A" << QByteArray();
    QTest::newRow("only padding and spaces") << "== = ==" << QByteArray();
    // Ten bits give one byte; the last two bits, 01 here, are dropped.
    QTest::newRow("two characters: one byte") << "AB" << QByteArray::fromHex("00");
    QTest::newRow("eight characters: five bytes")
        << "ABCDEFGH" << QByteArray::fromHex("00443214c7");
    // 7 is 11111 where the usual 6 is 11110; 25 bits make three bytes, and the odd last bit is not
    // checked.
    QTest::newRow("non-zero leftover bits dropped") << "MZXW7" << QByteArray("foo");
    QTest::newRow("all ones") << "77777777" << QByteArray::fromHex("ffffffffff");
}

void TestBase32::lengths()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(decodeBase32(text), std::optional<QByteArray>(bytes));
}

void TestBase32::beyondAscii_data()
{
    // Unicode upper-casing comes first, so letters whose upper case is in the alphabet count.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sameAs");
    // One character becomes two, so upper-casing has to work on the whole string; a one-to-one
    // conversion would miss this.
    QTest::newRow("sharp s is SS") << QString::fromUtf8("MZXW6YTBOI\u00DF") << "MZXW6YTBOISS";
    // The A brings the text to ten bits; S alone would decode to no byte and the comparison would
    // prove little.
    QTest::newRow("long s is S") << QString::fromUtf8("\u017FA") << "SA";
    QTest::newRow("dotless i is I") << QString::fromUtf8("\u0131A") << "IA";
    QTest::newRow("Kelvin sign is K") << QString::fromUtf8("\u212AA") << "KA";
}

void TestBase32::beyondAscii()
{
    QFETCH(QString, text);
    QFETCH(QString, sameAs);
    const auto expected = decodeBase32(sameAs);
    // Without this check two refusals, both std::nullopt, would compare equal and pass.
    QVERIFY(expected.has_value());
    QCOMPARE(decodeBase32(text), expected);
}

QTEST_APPLESS_MAIN(TestBase32)
#include "tst_base32.moc"

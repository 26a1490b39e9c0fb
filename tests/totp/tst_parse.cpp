#include "totp.h"

#include <QRegularExpression>
#include <QTest>

namespace {
const QString Secret = QStringLiteral("JBFHX9CSUMMI2IFV");
const QString Link = QStringLiteral("otpauth://totp/ACME:john@example.com?secret=JBFHX9CSUMMI2IFV");
} // namespace

class TestParse : public QObject {
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void freshIds();
    void givenIdSource();
};

void TestParse::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("secret");

    auto row = [](const char *name, const QString &text, const QString &issuer,
                  const QString &label, const QString &secret = Secret) {
        QTest::newRow(name) << text << issuer << label << secret;
    };
    const QString base = QStringLiteral("otpauth://totp");
    const QString query = QStringLiteral("?secret=JBFHX9CSUMMI2IFV");

    // The ACME before the colon in the path is dropped, not used as issuer; without an issuer item
    // the default Varnok stands.
    row("plain link", Link, "Varnok", "john@example.com");
    row("issuer given", Link + "&issuer=ACME", "ACME", "john@example.com");
    row("surrounding white space and line breaks", "\n\t " + Link + " \r\n", "Varnok",
        "john@example.com");

    // The secret.
    row("lower case and spaces in the secret", base + "/a?secret=jbsw%20y3dp ehpk3pxp", "Varnok",
        "a");
    row("first secret wins", base + "/a?secret=JBSWY3DP&secret=GEZDGNBV", "Varnok", "a",
        "JBSWY3DP");
    // Decoding ignores padding, yet the stored secret keeps it; spaces are taken out and letters
    // made upper case, as the first row of this group shows.
    row("padding kept", base + "/a?secret=JBSWY3DPEE======", "Varnok", "a", "JBSWY3DPEE======");
    // The first = ends the item name and the other four are the value. That is not blank, so it is
    // accepted, though it holds no key bytes.
    row("only padding", base + "/a?secret=====", "Varnok", "a", "====");
    row("secret trimmed", base + "/a?secret=%0A%20JBFHX9CSUMMI2IFV%09", "Varnok", "a");
    row("percent-encoded secret", base + "/a?secret=%4A%42SWY3DPEHPK3PXP", "Varnok", "a");
    row("extra items ignored", base + "/a" + query + "&image=x&counter=3", "Varnok", "a");

    // Items that ask for the codes this app makes: 6 digits, 30 seconds, SHA-1.
    row("our codes asked for", base + "/a" + query + "&digits=6&period=30&algorithm=SHA1", "Varnok",
        "a");
    row("algorithm in any case", base + "/a" + query + "&algorithm=sha1", "Varnok", "a");
    // Values are decoded and trimmed, and the period is compared as a number: %206%0A becomes 6,
    // and 030 equals 30.
    row("encoded and padded values", base + "/a" + query + "&digits=%206%0A&period=030", "Varnok",
        "a");
    row("empty values ask for nothing",
        base + "/a" + query + "&digits=&period&algorithm=", "Varnok", "a");

    // The issuer.
    row("other issuer", base + "/a" + query + "&issuer=Example%20Co", "Example Co", "a");
    row("issuer of spaces", base + "/a" + query + "&issuer=%20%20", "Varnok", "a");
    row("issuer without value", base + "/a" + query + "&issuer", "Varnok", "a");
    row("issuer trimmed", base + "/a" + query + "&issuer=%20ACME%0A", "ACME", "a");
    // A + is not read as a space, unlike in form-encoded queries.
    row("plus stays plus", base + "/a" + query + "&issuer=A+B", "A+B", "a");
    row("first issuer wins", base + "/a" + query + "&issuer=One&issuer=Two", "One", "a");
    row("issuer name is case-sensitive", base + "/a" + query + "&Issuer=ACME", "Varnok", "a");
    row("fragment is not query", base + "/a" + query + "&issuer=ACME#issuer=Other", "ACME", "a");

    // The label.
    row("label after colon", base + "/ACME:john" + query, "Varnok", "john");
    row("spaces and tabs around label", base + "/ACME:%20%09john%20" + query, "Varnok", "john");
    row("line breaks are not trimmed from the label", base + "/ACME:%0Ajohn" + query, "Varnok",
        "\njohn");
    row("no colon: whole path, untrimmed", base + "/%20john%20" + query, "Varnok", " john ");
    row("several colons", base + "/a:b:c" + query, "Varnok", "b:c");
    row("encoded colon", base + "/ACME%3Ajohn" + query, "Varnok", "john");
    // The path is decoded twice: %253A becomes %3A, then a colon, which splits off the label.
    row("twice-encoded colon", base + "/ACME%253Ajohn" + query, "Varnok", "john");
    row("twice-encoded percent", base + "/50%2525%20off" + query, "Varnok", "50% off");
    // The first decoding gives "50% off", where no hex digits follow the %; the second then fails
    // and the first result is kept.
    row("second decoding fails on a stray percent", base + "/50%25%20off" + query, "Varnok",
        "50% off");
    // A path with nothing after its colon gives an empty label; the fallback Admin is for a path
    // that is absent or holds nothing but slashes.
    row("ends at its colon", base + "/ACME:" + query, "Varnok", "");
    row("no path", base + query, "Varnok", "Admin");
    row("only slashes", base + "///" + query, "Varnok", "Admin");
    row("slashes stripped", base + "//a:b//" + query, "Varnok", "b");
    // Slashes are stripped after decoding, so an encoded one goes as well.
    row("encoded slashes stripped", base + "/%2Fjohn%2F" + query, "Varnok", "john");
    row("UTF-8 label", base + "/Z%C3%BCrich" + query, "Varnok", QString::fromUtf8("Zürich"));

    // Read leniently: raw spaces and letters beyond ASCII, as printed by some setup pages.
    row("raw spaces", base + "/ACME Co:john doe" + query + "&issuer=ACME Co", "ACME Co",
        "john doe");
    row("raw non-ASCII", base + QString::fromUtf8("/Bäckerei:anna") + query, "Varnok", "anna");
    // %FF is a well-formed escape but not UTF-8. It passes because the image item is not read; the
    // same value in period is refused.
    row("value that is not UTF-8 in an unused item", base + "/a" + query + "&image=%FF", "Varnok",
        "a");

    // Authority parts other than the host do not matter.
    row("user info and port", "otpauth://me@totp:443/a" + query, "Varnok", "a");
}

void TestParse::accepted()
{
    QFETCH(QString, text);
    QFETCH(QString, issuer);
    QFETCH(QString, label);
    QFETCH(QString, secret);
    const auto account = Totp::parse(text);
    QVERIFY(account.has_value());
    QCOMPARE(account->issuer, issuer);
    QCOMPARE(account->label, label);
    QCOMPARE(account->secret, secret);
}

void TestParse::refused_data()
{
    QTest::addColumn<QString>("text");
    const QString query = QStringLiteral("?secret=JBFHX9CSUMMI2IFV");
    QTest::newRow("empty") << "";
    QTest::newRow("bare key") << Secret;
    QTest::newRow("host hotp") << "otpauth://hotp/a" + query;
    QTest::newRow("no // after scheme") << "otpauth:totp/a" + query;
    QTest::newRow("upper-case scheme") << "OTPAUTH://totp/a" + query;
    QTest::newRow("upper-case host") << "otpauth://TOTP/a" + query;
    QTest::newRow("other scheme") << "https://totp/a" + query;
    QTest::newRow("scheme with a space") << "otp auth://totp/a" + query;
    QTest::newRow("no secret") << "otpauth://totp/a?issuer=ACME";
    QTest::newRow("no query") << "otpauth://totp/a";
    QTest::newRow("secret without value") << "otpauth://totp/a?secret";
    QTest::newRow("secret empty") << "otpauth://totp/a?secret=&issuer=A";
    QTest::newRow("secret of spaces") << "otpauth://totp/a?secret=%20%20%20";
    // Hyphens are refused in a link's secret, whereas parseSetupKey removes them from a typed key.
    QTest::newRow("secret with hyphen") << "otpauth://totp/a?secret=JBSW-Y3DP-EHPK-3PXP";
    QTest::newRow("plus is not a space") << "otpauth://totp/a?secret=JBSWY3DP+EHPK3PXP";
    QTest::newRow("secret with 1") << "otpauth://totp/a?secret=JBRUF4RFHVWA9RB8";
    QTest::newRow("capitalised item name") << "otpauth://totp/a?Secret=JBFHX9CSUMMI2IFV";
    // There is no fallback: the first secret decides even when a later one is valid.
    QTest::newRow("first secret is bad") << "otpauth://totp/a?secret=0&secret=JBSWY3DP";
    QTest::newRow("secret not UTF-8") << "otpauth://totp/a?secret=JBSW%FF";
    QTest::newRow("malformed escape in path") << "otpauth://totp/a%G1" + query;
    // A malformed escape refuses the whole link even in an item that is not used; compare %FF in
    // image, which is accepted.
    QTest::newRow("stray percent at end") << "otpauth://totp/a" + query + "&x=%";
    QTest::newRow("path not UTF-8") << "otpauth://totp/%C3" + query;
    QTest::newRow("line break inside") << "otpauth://totp/a\nb" + query;
    QTest::newRow("bad port") << "otpauth://totp:x/a" + query;
    QTest::newRow("empty host") << "otpauth:///a" + query;
    // Codes this app does not make would never be accepted by the server.
    QTest::newRow("8 digits") << "otpauth://totp/a" + query + "&digits=8";
    QTest::newRow("60 seconds") << "otpauth://totp/a" + query + "&period=60";
    QTest::newRow("SHA256") << "otpauth://totp/a" + query + "&algorithm=SHA256";
    QTest::newRow("SHA-1 spelt with a hyphen") << "otpauth://totp/a" + query + "&algorithm=SHA-1";
    // A later digits item is checked too, unlike secret and issuer, where the first one wins.
    QTest::newRow("second digits item asks for 8")
        << "otpauth://totp/a" + query + "&digits=6&digits=8";
    QTest::newRow("digits not a whole number") << "otpauth://totp/a" + query + "&digits=6.0";
    // The + is kept as a character, and a signed number is refused even though its value would be
    // 6.
    QTest::newRow("digits with a sign") << "otpauth://totp/a" + query + "&digits=+6";
    QTest::newRow("period not UTF-8") << "otpauth://totp/a" + query + "&period=%FF";
}

void TestParse::refused()
{
    QFETCH(QString, text);
    QCOMPARE(Totp::parse(text), std::nullopt);
}

void TestParse::freshIds()
{
    // The form of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, A or
    // B. Lower-case digits would not match.
    const QRegularExpression uuidV4(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    const auto first = Totp::parse(Link);
    const auto second = Totp::parse(Link);
    QVERIFY(first && second);
    QVERIFY2(uuidV4.match(first->id).hasMatch(), qPrintable(first->id));
    QVERIFY2(uuidV4.match(second->id).hasMatch(), qPrintable(second->id));
    QCOMPARE_NE(first->id, second->id);
}

void TestParse::givenIdSource()
{
    int drawn = 0;
    // Captures drawn by reference, so each call shows in the count and the ids run 1, 2 and so on;
    // the order of the calls below therefore matters.
    const Totp::IdSource counter = [&] { return QString::number(++drawn); };
    QCOMPARE(Totp::parse(Link, counter)->id, QStringLiteral("1"));
    QCOMPARE(Totp::parse(QStringLiteral("otpauth://hotp/a?secret=AAAA"), counter), std::nullopt);
    QCOMPARE(drawn, 1); // no id is drawn for a refused text
    QCOMPARE(Totp::parseSetupKey({}, Secret, {}, counter)->id, QStringLiteral("2"));
}

// Makes a main() without an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestParse)
#include "tst_parse.moc"

/*
 * Pins down how accounts are written to JSON and read back. Data-driven cases send varied accounts
 * through encoding and decoding, and broken input through decoding alone, which must yield
 * nullopt. Other tests fix the exact bytes written, the leniency in reading and what counts as
 * equal. The round trip leans on that equality, so a looser comparison would weaken it too.
 */
#include "totp.h"

#include <QTest>

using Totp::Account;

// Needed for Account to serve as a test data column and be fetched by QFETCH.
Q_DECLARE_METATYPE(Totp::Account)

class TestAccountJson : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void writtenForm();
    void readingIgnoresOrderAndExtraMembers();
    void refused_data();
    void refused();
    void equality();
};

void TestAccountJson::roundTrip_data()
{
    QTest::addColumn<Account>("account");
    const QString id = QStringLiteral("0F8E3C1A-5B6D-4E7F-8A9B-0C1D2E3F4A5B");
    QTest::newRow("ascii") << Account{id, "ACME", "john@example.com", "JBSWY3DPEHPK3PXP"};
    QTest::newRow("non-ASCII letters") << Account{id, QString::fromUtf8("Bäckerei Müller"),
                                                  QString::fromUtf8("Zoë 🐧 日本"), "JBSWY3DP"};
    QTest::newRow("quotes, backslashes, slashes")
        << Account{id, "say \"hi\"", "C:\\Users\\me / you", "JBSWY3DP"};
    QTest::newRow("control characters and separators")
        << Account{id, "tab\there", QString::fromUtf8("line\nbreak\u2028\u0000end"), "JBSWY3DP"};
    QTest::newRow("braces, as in a password manager's placeholders")
        << Account{id, "{REF:P@I:0}", "{TITLE} {S:Notes} }{ \\{", "JBSWY3DP"};
    // Empty texts are valid values, unlike a missing member, which the refused cases cover.
    QTest::newRow("empty texts") << Account{"", "", "", ""};
    QTest::newRow("not validated: any id, any secret")
        << Account{"not-a-uuid", "x", "y", "0189 -not base32"};
}

void TestAccountJson::roundTrip()
{
    QFETCH(Account, account);
    // The second, fixed account shows that the order is kept and that odd texts in the first do
    // not spill into the next.
    const QList<Account> list{account, Account{"B", "b", "b", "BBBBBBBB"}};
    const auto decoded = Totp::decodeAccounts(Totp::encodeAccounts(list));
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->size(), 2);
    QVERIFY((*decoded)[0] == account);
    QVERIFY((*decoded)[1] == list[1]);
    // A single account also has to survive on its own, outside a list.
    QCOMPARE(Totp::accountFromJson(Totp::toJson(account)).value(), account);
}

void TestAccountJson::writtenForm()
{
    const QList<Account> accounts{{"1", "ACME", "me", "JBSWY3DP"}, {"2", "Ü", "a\"b", "GE"}};
    // Compares whole bytes: members in the order id, issuer, label, secret, no spaces, and
    // non-ASCII letters as plain UTF-8. Ü is the two bytes C3 9C, put in an ordinary literal
    // because a raw one would keep the escapes as text.
    QCOMPARE(Totp::encodeAccounts(accounts),
             QByteArray(R"([{"id":"1","issuer":"ACME","label":"me","secret":"JBSWY3DP"},)"
                        R"({"id":"2","issuer":")"
                        "\xC3\x9C"
                        R"(","label":"a\"b","secret":"GE"}])"));
    QCOMPARE(Totp::encodeAccounts({}), QByteArray("[]"));
    // Braces in texts are escaped: a stored text is no template for a password manager.
    QCOMPARE(Totp::encodeAccounts({{"{x}", "{REF:P@I:0}", "a\\{b}", "S"}}),
             QByteArray(R"([{"id":"\u007bx\u007d","issuer":"\u007bREF:P@I:0\u007d",)"
                        R"("label":"a\\\u007bb\u007d","secret":"S"}])"));
}

void TestAccountJson::readingIgnoresOrderAndExtraMembers()
{
    const auto decoded = Totp::decodeAccounts(
        R"([{"secret":"S","extra":{"n":1},"label":"L","digits":8,"issuer":"I","id":"X"}])");
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->size(), 1);
    QCOMPARE(decoded->front(), (Account{"X", "I", "L", "S"}));
    // Writing the list again drops the unknown members and restores the fixed order.
    QCOMPARE(Totp::encodeAccounts(*decoded),
             QByteArray(R"([{"id":"X","issuer":"I","label":"L","secret":"S"}])"));
    // An empty array is a valid list of no accounts, distinct from the nullopt that empty input
    // gives.
    QCOMPARE(Totp::decodeAccounts("[]"), std::optional<QList<Account>>(QList<Account>{}));
}

void TestAccountJson::refused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("varnok");
    QTest::newRow("object, not array")
        << QByteArray(R"({"id":"X","issuer":"I","label":"L","secret":"S"})");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("trailing garbage")
        << QByteArray(R"([{"id":"X","issuer":"I","label":"L","secret":"S"}] x)");
    QTest::newRow("element not an object") << QByteArray(R"(["X"])");
    QTest::newRow("missing secret") << QByteArray(R"([{"id":"X","issuer":"I","label":"L"}])");
    QTest::newRow("label null") << QByteArray(
        R"([{"id":"X","issuer":"I","label":null,"secret":"S"}])");
    QTest::newRow("id a number") << QByteArray(
        R"([{"id":7,"issuer":"I","label":"L","secret":"S"}])");
    QTest::newRow("issuer a bool")
        << QByteArray(R"([{"id":"X","issuer":true,"label":"L","secret":"S"}])");
    QTest::newRow("secret an array")
        << QByteArray(R"([{"id":"X","issuer":"I","label":"L","secret":["S"]}])");
    // The first element is valid, yet no partial list is returned.
    QTest::newRow("one bad element fails the list")
        << QByteArray(R"([{"id":"X","issuer":"I","label":"L","secret":"S"},{"id":"Y"}])");
    // The byte FF cannot occur in UTF-8. An ordinary literal is used because a raw string would
    // hold the escape as four characters.
    QTest::newRow("not UTF-8") << QByteArray(
        "[{\"id\":\"\xff\",\"issuer\":\"I\",\"label\":\"L\",\"secret\":\"S\"}]");
    // The object is complete and only the closing bracket is absent, so a reader that stops after
    // the last element would wrongly accept it.
    QTest::newRow("truncated") << QByteArray(
        R"([{"id":"X","issuer":"I","label":"L","secret":"S"})");
}

void TestAccountJson::refused()
{
    QFETCH(QByteArray, data);
    QCOMPARE(Totp::decodeAccounts(data), std::nullopt);
}

void TestAccountJson::equality()
{
    const Account account{"X", "ACME", "me", "JBSWY3DP"};
    // The copy keeps the id and changes only the label, which shows that equality looks beyond the
    // id.
    Account renamed = account;
    renamed.label = "you";
    QVERIFY(!(account == renamed));
    QCOMPARE(renamed.id, account.id);

    // Canonically equivalent forms are equal; compatibility forms are not.
    const Account composed{"X", QString::fromUtf8("Caf\u00E9"), "me", "JBSWY3DP"};
    // Here é is an e followed by a combining accent, five code units against four in the composed
    // form. A plain QString comparison would call them different, so equality has to normalize.
    const Account decomposed{"X", QString::fromUtf8("Cafe\u0301"), "me", "JBSWY3DP"};
    QVERIFY(composed == decomposed);
    // The single character U+FB01 becomes "fi" only under compatibility normalization, so this
    // fails if equality uses NFKC or NFKD in place of the canonical forms.
    const Account ligature{"X", "ACME", QString::fromUtf8("\uFB01"), "JBSWY3DP"};
    QVERIFY(!(ligature == Account{"X", "ACME", "fi", "JBSWY3DP"}));
    // Secrets are compared with case, although Base32 decoders often ignore it.
    QVERIFY(!(account == Account{"X", "ACME", "me", "jbswy3dp"}));
}

// Runs without an application object, so tests added here cannot count on an event loop.
QTEST_APPLESS_MAIN(TestAccountJson)
#include "tst_accountjson.moc"

/*
 * Checks Totp::parseSetupKey, which builds an account from a name, a typed key and an issuer
 * instead of a link. The key is trimmed, freed of spaces and hyphens and made upper case; what is
 * left must have at least eight characters, drawn from the Base32 alphabet and =. One table
 * compares the resulting label, issuer and secret, the other expects std::nullopt. A blank name or
 * issuer does not refuse the account but gets a default.
 */
#include "totp.h"

#include <QTest>

class TestSetupKey : public QObject {
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

void TestSetupKey::accepted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("expectedLabel");
    QTest::addColumn<QString>("expectedIssuer");
    QTest::addColumn<QString>("expectedSecret");

    QTest::newRow("grouped, lower case, hyphens") << "Work"
                                                  << "jbsw y3dp-ehpk 3pxp"
                                                  << "Varnok"
                                                  << "Work"
                                                  << "Varnok"
                                                  << "JBSWY3DPEHPK3PXP";
    QTest::newRow("eight characters") << "a"
                                      << "JBSWY3DP"
                                      << "Varnok"
                                      << "a"
                                      << "Varnok"
                                      << "JBSWY3DP";
    // The length is counted after the separators are gone: 15 characters are given, and the eight
    // left are just enough.
    QTest::newRow("eight after hyphens and spaces go") << "a"
                                                       << "J-B-S W-Y-3 D-P"
                                                       << "Varnok"
                                                       << "a"
                                                       << "Varnok"
                                                       << "JBSWY3DP";
    // Tabs and line breaks are allowed at the ends only; refused_data has a tab inside the key.
    QTest::newRow("white space and line breaks around the key") << "a"
                                                                << "\n\t JBSWY3DP \r\n"
                                                                << "Varnok"
                                                                << "a"
                                                                << "Varnok"
                                                                << "JBSWY3DP";
    // Accepted because = passes both the length and the character check, though it decodes to no
    // bytes and Totp::hotp gives no code for such a secret.
    QTest::newRow("only padding, eight of it") << "a"
                                               << "========"
                                               << "Varnok"
                                               << "a"
                                               << "Varnok"
                                               << "========";
    QTest::newRow("padding counts toward eight") << "a"
                                                 << "JBSWY3=="
                                                 << "Varnok"
                                                 << "a"
                                                 << "Varnok"
                                                 << "JBSWY3==";
    // Seven characters are given and the sharp s becomes two, so the length must be taken after
    // upper-casing for this key to reach eight.
    QTest::newRow("sharp s upper-cases to SS")
        << "a" << QString::fromUtf8("jbswy3\u00DF") << "Varnok"
        << "a"
        << "Varnok"
        << "JBSWY3SS";
    // Account stands in for a name of nothing but white space; a link without a label gets Admin
    // instead.
    QTest::newRow("blank name") << " \t\n"
                                << "JBSWY3DP"
                                << "Varnok"
                                << "Account"
                                << "Varnok"
                                << "JBSWY3DP";
    QTest::newRow("name trimmed") << "  Work laptop \n"
                                  << "JBSWY3DP"
                                  << "Varnok"
                                  << "Work laptop"
                                  << "Varnok"
                                  << "JBSWY3DP";
    // The rows above pass Varnok themselves, so it takes this row and the next to show that it is
    // also the default.
    QTest::newRow("empty issuer") << "a"
                                  << "JBSWY3DP"
                                  << ""
                                  << "a"
                                  << "Varnok"
                                  << "JBSWY3DP";
    QTest::newRow("blank issuer") << "a"
                                  << "JBSWY3DP"
                                  << " \n"
                                  << "a"
                                  << "Varnok"
                                  << "JBSWY3DP";
    // An issuer that is not blank keeps its outer spaces, whereas parse trims the one in a link.
    QTest::newRow("issuer kept as given") << "a"
                                          << "JBSWY3DP"
                                          << " ACME "
                                          << "a"
                                          << " ACME "
                                          << "JBSWY3DP";
}

void TestSetupKey::accepted()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, issuer);
    QFETCH(QString, expectedLabel);
    QFETCH(QString, expectedIssuer);
    QFETCH(QString, expectedSecret);
    const auto account = Totp::parseSetupKey(name, key, issuer);
    QVERIFY(account.has_value());
    QCOMPARE(account->label, expectedLabel);
    QCOMPARE(account->issuer, expectedIssuer);
    QCOMPARE(account->secret, expectedSecret);
    // The length of a UUID in text form without braces: 32 digits and 4 hyphens.
    QCOMPARE(account->id.size(), 36);
}

void TestSetupKey::refused_data()
{
    // One column is enough: the test passes the same usable name and issuer each time, so the key
    // alone decides.
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "";
    QTest::newRow("seven characters") << "JBSWY3D";
    // Ten characters are given, but only the seven of JBSWY3D are left to count.
    QTest::newRow("seven after hyphens and spaces go") << "JB-SW Y3-D";
    QTest::newRow("seven of padding") << "=======";
    // Here and in the next three rows the length is a sufficient eight, so it is the last digit
    // that refuses the key.
    QTest::newRow("digit 0") << "JBSWY3D0";
    QTest::newRow("digit 1") << "JBSWY3D1";
    QTest::newRow("digit 8") << "JBSWY3D8";
    QTest::newRow("digit 9") << "JBSWY3D9";
    QTest::newRow("tab inside") << "JBSW\tY3DP";
    // Only the plain space is a separator inside the key; this one stays in it and is not Base32.
    QTest::newRow("no-break space inside") << QString::fromUtf8("JBSW\u00A0Y3DP");
    QTest::newRow("accented letters") << QString::fromUtf8("JBSWY3D\u00C9");
    QTest::newRow("a link") << "otpauth://totp/a?secret=JBSWY3DP";
    // Eight code units but seven user-perceived characters, and not Base32 either.
    QTest::newRow("combining mark") << QString::fromUtf8("JBSWY3E\u0301");
}

void TestSetupKey::refused()
{
    QFETCH(QString, key);
    QCOMPARE(Totp::parseSetupKey(QStringLiteral("name"), key, QStringLiteral("Varnok")),
             std::nullopt);
}

QTEST_APPLESS_MAIN(TestSetupKey)
#include "tst_setupkey.moc"

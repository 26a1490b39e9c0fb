/*
 * Tests how typed text is cut into folded words and matched against an account's issuer and name.
 * One table of rows goes the whole way, folding the account and asking a query built from the
 * typed text; the other looks at the query's word list alone, which helps to tell a wrong split
 * from a wrong match. The rows share no state and need no application object.
 */
#include "find_query.h"

#include <QTest>

// What the find field's words find: each word in the issuer or the name, in any order, with
// case and accents ignored.
class TestFindQuery : public QObject {
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void words_data();
    void words();
};

void TestFindQuery::matches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("found");
    QTest::newRow("empty query finds all") << ""
                                           << "ACME"
                                           << "alice" << true;
    // Spaces and tabs give no words, so no word is left that could be missing, and the account
    // matches as with empty text.
    QTest::newRow("only spaces find all") << " \t "
                                          << "ACME"
                                          << "alice" << true;
    QTest::newRow("part of the issuer") << "cm"
                                        << "ACME"
                                        << "alice" << true;
    QTest::newRow("part of the name") << "lic"
                                      << "ACME"
                                      << "alice" << true;
    QTest::newRow("case ignored") << "aLiCe"
                                  << "ACME"
                                  << "ALICE@example.com" << true;
    QTest::newRow("accent ignored in the account") << "orbit"
                                                   << "Örbit"
                                                   << "x" << true;
    QTest::newRow("accent ignored in the query") << "cafè"
                                                 << "Cafe"
                                                 << "x" << true;
    // One side has é as a single code point, the other as e followed by the combining accent
    // U+0301; both have to fold to a plain e.
    QTest::newRow("precomposed against decomposed") << "caf\u00e9"
                                                    << "Cafe\u0301"
                                                    << "x" << true;
    QTest::newRow("sharp s as ss") << "strasse"
                                   << "Straße"
                                   << "x" << true;
    QTest::newRow("sharp s typed") << "straße"
                                   << "STRASSE"
                                   << "x" << true;
    QTest::newRow("o with stroke") << "bjorn"
                                   << "Bjørn"
                                   << "x" << true;
    // U+FB03 is one character for ffi, so folding has to turn one stored character into three
    // letters before office can be found.
    QTest::newRow("ligature letters") << "office"
                                      << "o\ufb03ce"
                                      << "x" << true;
    QTest::newRow("full-width letters") << "acme"
                                        << "\uff21\uff23\uff2d\uff25"
                                        << "x" << true;
    QTest::newRow("two words, any order") << "alice acme"
                                          << "ACME"
                                          << "alice" << true;
    QTest::newRow("two words, one missing") << "alice globex"
                                            << "ACME"
                                            << "alice" << false;
    // ACME and alice joined without a break would give acmealice, which contains mealice; the
    // folded account therefore has to keep the two apart.
    QTest::newRow("a word across issuer and name") << "mealice"
                                                   << "ACME"
                                                   << "alice" << false;
    QTest::newRow("not there") << "bob"
                               << "ACME"
                               << "alice" << false;
    QTest::newRow("an accent typed does not widen") << "ö"
                                                    << "Orbit"
                                                    << "x" << true;
    QTest::newRow("other scripts, case folded") << "σοφια"
                                                << "ΣΟΦΙΑ"
                                                << "x" << true;
    // This character takes two UTF-16 units in a QString, so folding that looked at single units
    // could lose or damage it.
    QTest::newRow("outside the basic plane") << "\U0001D400"
                                             << "x"
                                             << "\U0001D400" << true;
}

void TestFindQuery::matches()
{
    QFETCH(QString, typed);
    QFETCH(QString, issuer);
    QFETCH(QString, label);
    QFETCH(bool, found);
    // Both sides are folded: the typed text when the query is built, the account by foldAccount.
    // Comparing one folded side with raw text would fail the rows on case and accents.
    QCOMPARE(FindQuery(typed).matches(FindQuery::foldAccount(issuer, label)), found);
}

void TestFindQuery::words_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("none") << "" << QStringList{};
    QTest::newRow("spaces around and between") << "  Foo \t bar  " << QStringList{"foo", "bar"};
    QTest::newRow("no-break space parts words") << "a\u00a0b" << QStringList{"a", "b"};
    QTest::newRow("folded") << "ÉCOLE" << QStringList{"ecole"};
}

void TestFindQuery::words()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    QCOMPARE(FindQuery(typed).words(), words);
}

QTEST_APPLESS_MAIN(TestFindQuery)
#include "tst_findquery.moc"

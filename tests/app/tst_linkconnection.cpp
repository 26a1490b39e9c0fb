/*
 * Drives LinkConnection from both ends: real local sockets write raw bytes to a server in a
 * temporary folder, and the static message() is compared with the exact bytes it must build.
 * init() starts a fresh server for every test row and turns the signals of a connection into
 * entries in offered_, tokens_ and contacts_, which the tests then poll. Client and server share
 * one thread, so the server reads nothing until a test lets the event loop run, through qWait() or
 * a QTRY macro.
 */
#include "link_connection.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// What a client can make the running instance do: offer whole lines, a few, for a short
// while, and nothing more.
class TestLinkConnection : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lines_data();
    void lines();
    void message_data();
    void message();
    void messageReadsBackAsItsLinks();
    void activationTokenGoesFirst_data();
    void activationTokenGoesFirst();

private:
    QTemporaryDir folder_;
    std::unique_ptr<QLocalServer> server_;
    QStringList offered_;
    QStringList tokens_;
    int contacts_ = 0;
};

namespace {

// Short, so that a row about a lingering client ends quickly; far above what a row that
// writes and leaves needs.
constexpr auto TestDeadline = 1500ms;

// Numbers from zero and ends every line with a break: three with the prefix "l" give
// "l0\nl1\nl2\n". stringsOf() numbers the same way without breaks, so sent bytes and expected
// links can be built from one count.
QByteArray linesOf(qsizetype count, const QByteArray &prefix)
{
    QByteArray lines;
    for (qsizetype i = 0; i < count; ++i)
        lines += prefix + QByteArray::number(i) + '\n';
    return lines;
}

QStringList stringsOf(qsizetype count, const QString &prefix)
{
    QStringList strings;
    for (qsizetype i = 0; i < count; ++i)
        strings.append(prefix + QString::number(i));
    return strings;
}

} // namespace

void TestLinkConnection::init()
{
    offered_.clear();
    tokens_.clear();
    contacts_ = 0;
    server_ = std::make_unique<QLocalServer>();
    QVERIFY(server_->listen(folder_.filePath(QStringLiteral("socket"))));
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        // The socket from nextPendingConnection() is a child of the server, so it lives no longer
        // than server_.
        auto *connection =
            new LinkConnection(server_->nextPendingConnection(), server_.get(), TestDeadline);
        connect(connection, &LinkConnection::linkOffered, this,
                [this](const QString &link) { offered_.append(link); });
        connect(connection, &LinkConnection::contacted, this, [this](const QString &token) {
            ++contacts_;
            tokens_.append(token);
        });
    });
}

void TestLinkConnection::cleanup()
{
    // The folder outlives the single rows, so each one listens on the same path. Closing the
    // server removes its socket file, which would otherwise make the next listen() fail.
    server_.reset();
}

void TestLinkConnection::lines_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<bool>("serverEnds"); // else the client leaves after writing
    QTest::addColumn<QStringList>("expected");
    // MaxLine counts the bytes before the break: this many and a break are taken, one byte more is
    // not.
    const QByteArray longest(LinkConnection::MaxLine, 'a');
    const qsizetype most = LinkConnection::MaxLines;
    using W = QList<QByteArray>;

    QTest::newRow("one line") << W{"otpauth://totp/a?secret=AAAA\n"} << false
                              << QStringList{"otpauth://totp/a?secret=AAAA"};
    QTest::newRow("several in one write")
        << W{"one\ntwo\n\nthree\n"} << false << QStringList{"one", "two", "", "three"};
    QTest::newRow("a line over several writes") << W{"otp", "auth://to", "tp\nnext", "\n"} << false
                                                << QStringList{"otpauth://totp", "next"};
    QTest::newRow("UTF-8") << W{"Z\xc3\xbcrich\n"} << false
                           << QStringList{QString::fromUtf8("Zürich")};
    QTest::newRow("longest line kept")
        << W{longest + "\n"} << false << QStringList{QString(longest)};
    // The third write passes the limit with no break in sight. The long line and what follows it
    // are lost, while "before" stays offered.
    QTest::newRow("longer line ends the connection")
        << W{"before\n", longest, "b", "\nafter\n"} << true << QStringList{"before"};
    QTest::newRow("longer line in one write ends the connection")
        << W{"before\n" + longest + "b\nafter\n"} << true << QStringList{"before"};
    QTest::newRow("unfinished last line dropped")
        << W{"done\nnot done"} << false << QStringList{"done"};
    QTest::newRow("most lines kept") << W{linesOf(most, "l")} << false << stringsOf(most, "l");
    QTest::newRow("a line past the most ends the connection")
        << W{linesOf(most, "l") + "over\n" + "more\n"} << true << stringsOf(most, "l");
    // "l15" is written out by hand, so this row fits a MaxLines of 16: linesOf(15) ends at l14,
    // l15 is the sixteenth line and "over" the seventeenth, split across two writes.
    QTest::newRow("past the most over several writes")
        << W{linesOf(most - 1, "l"), "l15\no", "ver\n"} << true << stringsOf(most, "l");
    // An empty line uses up a place like any other, so breaks alone reach the limit, and each one
    // arrives as an empty link.
    QTest::newRow("empty lines count too")
        << W{QByteArray(most, '\n') + "over\n"} << true << QStringList(most, QString());
    // The same bytes as in the unfinished row, but here the client does not leave: the deadline
    // has to end the connection, and the unfinished line is still not offered.
    QTest::newRow("a client that stays is ended")
        << W{"done\nnot done"} << true << QStringList{"done"};
    QTest::newRow("a silent client that stays is ended") << W{} << true << QStringList{};
}

void TestLinkConnection::lines()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(bool, serverEnds);
    QFETCH(QStringList, expected);

    QLocalSocket client;
    client.connectToServer(server_->fullServerName());
    QVERIFY(client.waitForConnected(2000));
    for (const QByteArray &chunk : writes) {
        client.write(chunk);
        // Once the server has ended the connection, writing after that may fail.
        QVERIFY(client.waitForBytesWritten(2000) || serverEnds);
        QTest::qWait(5); // let the server read each chunk on its own
    }
    // In these rows the client does not hang up, so the server has to. QTRY_COMPARE polls for five
    // seconds by default, well above TestDeadline.
    if (serverEnds)
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    else
        client.disconnectFromServer();
    QTRY_COMPARE(offered_, expected);
    QTest::qWait(50); // nothing more arrives once the connection is gone
    QCOMPARE(offered_, expected);
    // Whoever reached the instance, the window comes up once, and only for one that delivered.
    QCOMPARE(contacts_, expected.isEmpty() ? 0 : 1);
}

void TestLinkConnection::message_data()
{
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QByteArray>("expected");
    const QString link = QStringLiteral("otpauth://totp/ACME:a?secret=JBFHX9CSUMMI2IFV");
    const QByteArray line = link.toUtf8() + '\n';
    // Padded to exactly MaxLine; being ASCII, its characters and UTF-8 bytes count the same.
    // tooLong is one byte over.
    const QString longest = QString(LinkConnection::MaxLine - link.size(), u'a') + link;
    const QString tooLong = u'a' + longest;
    const qsizetype most = LinkConnection::MaxLines;

    QTest::newRow("one") << QStringList{link} << line;
    QTest::newRow("each on its own line") << QStringList{link, "b"} << line + "b\n";
    // A client that delivers no line makes no contact, so a launch without links has to send at
    // least an empty one.
    QTest::newRow("none asks for the window") << QStringList{} << QByteArray("\n");
    QTest::newRow("UTF-8") << QStringList{QString::fromUtf8("Zürich")}
                           << QByteArray("Z\xc3\xbcrich\n");
    QTest::newRow("spaces and breaks trimmed at both ends")
        << QStringList{" \t\r\n" + link + "\n\r\n \u2028\u00a0"} << line;
    QTest::newRow("spaces inside kept") << QStringList{"otpauth://totp/a b?secret=A\tB"}
                                        << QByteArray("otpauth://totp/a b?secret=A\tB\n");
    // Split at the break, the part after it would arrive as a link of its own.
    for (const char16_t lineBreak : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'}) {
        QTest::addRow("break U+%04X inside drops it whole", unsigned(lineBreak))
            << QStringList{"garbage" + QString(QChar(lineBreak)) + link, "b"} << QByteArray("b\n");
    }
    QTest::newRow("only a break inside left: asks for the window")
        << QStringList{"a\r\nb"} << QByteArray("\n");
    QTest::newRow("longest kept") << QStringList{longest} << longest.toUtf8() + '\n';
    // Each of these characters takes two bytes in UTF-8. With a limit of 100, 51 of them would
    // make 102 bytes: too long, though far fewer than 100 characters.
    QTest::newRow("longest in UTF-8 bytes counted")
        << QStringList{QString(LinkConnection::MaxLine / 2 + 1, QChar(u'\u00fc')), "b"}
        << QByteArray("b\n");
    QTest::newRow("longer left out, the rest sent") << QStringList{tooLong, link} << line;
    QTest::newRow("past the most left out")
        << (stringsOf(most, "l") << "over") << linesOf(most, "l");
    // The refused link stands first: if it took a place, the last of the valid ones would be
    // missing.
    QTest::newRow("left out ones do not count towards the most")
        << (QStringList{"a\nb"} << stringsOf(most, "l")) << linesOf(most, "l");
}

void TestLinkConnection::message()
{
    QFETCH(QStringList, links);
    QFETCH(QByteArray, expected);
    QCOMPARE(LinkConnection::message(links), expected);
}

// What a launch sends is what the instance takes in full, at the limits too.
void TestLinkConnection::messageReadsBackAsItsLinks()
{
    QStringList links = stringsOf(LinkConnection::MaxLines - 1, "l");
    links.append(QString(LinkConnection::MaxLine, u'a'));

    QLocalSocket client;
    client.connectToServer(server_->fullServerName());
    QVERIFY(client.waitForConnected(2000));
    client.write(LinkConnection::message(links));
    QVERIFY(client.waitForBytesWritten(2000));
    client.disconnectFromServer();
    QTRY_COMPARE(offered_, links);
    QCOMPARE(contacts_, 1);
}

// An empty expected token means that the launch still makes contact, just without a token; it does
// not mean that nothing arrives.
void TestLinkConnection::activationTokenGoesFirst_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("links");
    const QString link = QStringLiteral("otpauth://totp/a?secret=A");
    const QString token = QStringLiteral("sway-7f3a_b.c:9");

    QTest::newRow("with links") << LinkConnection::message({link}, token) << token
                                << QStringList{link};
    QTest::newRow("alone, it still asks for the window")
        << LinkConnection::message({}, token) << token << QStringList{};
    QTest::newRow("longest kept") << LinkConnection::message(
                                         {link}, QString(LinkConnection::MaxToken, u'x'))
                                  << QString(LinkConnection::MaxToken, u'x') << QStringList{link};
    // Not a token the desktop hands out: the launch goes on without one.
    for (const QString &bad :
         {QStringLiteral("two words"), QStringLiteral("café"),
          QString(LinkConnection::MaxToken + 1, u'x'), QStringLiteral("tab\there")}) {
        QTest::addRow("refused by the sender: %s", qPrintable(bad.left(12)))
            << LinkConnection::message({link}, bad) << QString() << QStringList{link};
    }
    // Written by hand, because message() leaves such a token out and the receiver's own check
    // would go untested.
    QTest::newRow("refused by the receiver: a space inside")
        << QByteArray("#activation-token a b\n") + link.toUtf8() + '\n'
        << QString() << QStringList{link};
    // Only the first line may carry it, and a token line is never a link.
    QTest::newRow("after a link: neither token nor link")
        << link.toUtf8() + "\n#activation-token abc\n"
        << QString() << QStringList{link};
}

void TestLinkConnection::activationTokenGoesFirst()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, token);
    QFETCH(QStringList, links);
    QLocalSocket client;
    client.connectToServer(server_->fullServerName());
    QVERIFY(client.waitForConnected(2000));
    client.write(sent);
    QVERIFY(client.waitForBytesWritten(2000));
    client.disconnectFromServer();
    // Waits for the contact and not for links, since a token sent alone brings none.
    QTRY_COMPARE(contacts_, 1);
    QTest::qWait(50);
    // The list has one entry even when the token is empty, so this also shows that the launch made
    // contact just once.
    QCOMPARE(tokens_, QStringList{token});
    QCOMPARE(offered_, links);
}

QTEST_GUILESS_MAIN(TestLinkConnection)
#include "tst_linkconnection.moc"

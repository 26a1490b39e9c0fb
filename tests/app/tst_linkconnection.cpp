#include "link_connection.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// What a client can make the running instance do: offer whole lines, nothing more.
class TestLinkConnection : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lines_data();
    void lines();

private:
    QTemporaryDir folder_;
    std::unique_ptr<QLocalServer> server_;
    QStringList offered_;
};

void TestLinkConnection::init()
{
    offered_.clear();
    server_ = std::make_unique<QLocalServer>();
    QVERIFY(server_->listen(folder_.filePath(QStringLiteral("socket"))));
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        auto *connection = new LinkConnection(server_->nextPendingConnection(), server_.get());
        connect(connection, &LinkConnection::linkOffered, this,
                [this](const QString &link) { offered_.append(link); });
    });
}

void TestLinkConnection::cleanup()
{
    server_.reset();
}

void TestLinkConnection::lines_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("expected");
    const QByteArray longest(LinkConnection::MaxLine, 'a');
    using W = QList<QByteArray>;

    QTest::newRow("one line") << W{"otpauth://totp/a?secret=AAAA\n"}
                              << QStringList{"otpauth://totp/a?secret=AAAA"};
    QTest::newRow("several in one write")
        << W{"one\ntwo\n\nthree\n"} << QStringList{"one", "two", "", "three"};
    QTest::newRow("a line over several writes")
        << W{"otp", "auth://to", "tp\nnext", "\n"} << QStringList{"otpauth://totp", "next"};
    QTest::newRow("UTF-8") << W{"Z\xc3\xbcrich\n"} << QStringList{QString::fromUtf8("Zürich")};
    QTest::newRow("longest line kept") << W{longest + "\n"} << QStringList{QString(longest)};
    QTest::newRow("longer line dropped, next kept")
        << W{longest, "b", "bbb\nafter\n"} << QStringList{"after"};
    QTest::newRow("unfinished last line dropped") << W{"done\nnot done"} << QStringList{"done"};
}

void TestLinkConnection::lines()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, expected);

    QLocalSocket client;
    client.connectToServer(server_->fullServerName());
    QVERIFY(client.waitForConnected(2000));
    for (const QByteArray &chunk : writes) {
        client.write(chunk);
        QVERIFY(client.waitForBytesWritten(2000));
        QTest::qWait(5); // let the server read each chunk on its own
    }
    client.disconnectFromServer();
    QTRY_COMPARE(offered_, expected);
    QTest::qWait(50); // nothing more arrives once the client is gone
    QCOMPARE(offered_, expected);
}

QTEST_GUILESS_MAIN(TestLinkConnection)
#include "tst_linkconnection.moc"

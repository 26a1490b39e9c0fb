#include "process_arguments.h"

#include <QProcess>
#include <QTest>

#include <vector>

// The launcher's arguments hold secrets: taken once, they are gone from the process memory
// that the process list shows.
class TestProcessArguments : public QObject {
    Q_OBJECT

private slots:
    void takes_data();
    void takes();
    void goneFromTheProcessList_data();
    void goneFromTheProcessList();

private:
    static void addArgumentRows();
};

void TestProcessArguments::addArgumentRows()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("none") << QStringList{};
    QTest::newRow("one link") << QStringList{"otpauth://totp/ACME:a?secret=JBSWY3DPEHPK3PXP"};
    QTest::newRow("several, one empty")
        << QStringList{"otpauth://totp/a?secret=GEZDGNBVGY3TQOJQ", "", "second secret MZXW6YTBOI"};
    QTest::newRow("UTF-8") << QStringList{
        QString::fromUtf8("otpauth://totp/Zürich?secret=MFRGGZDF")};
}

void TestProcessArguments::takes_data()
{
    addArgumentRows();
}

// Laid out as the kernel lays out a process's arguments: one block, each ended by a zero.
void TestProcessArguments::takes()
{
    QFETCH(QStringList, arguments);
    QByteArray block = "/usr/bin/program";
    block += '\0';
    std::vector<qsizetype> starts{0};
    for (const QString &argument : std::as_const(arguments)) {
        starts.push_back(block.size());
        block += argument.toUtf8() + '\0';
    }
    std::vector<char *> argv;
    for (const qsizetype start : starts)
        argv.push_back(block.data() + start);
    argv.push_back(nullptr);

    QCOMPARE(takeArguments(int(starts.size()), argv.data()), arguments);
    // The program name stays; every other byte is zero, and argv still points where it did.
    QCOMPARE(QByteArray(block.constData()), QByteArray("/usr/bin/program"));
    const QByteArray rest = block.sliced(starts.front() + sizeof("/usr/bin/program"));
    QCOMPARE(rest, QByteArray(rest.size(), '\0'));
    for (size_t i = 0; i < starts.size(); ++i)
        QCOMPARE(argv[i], block.data() + starts[i]);
}

void TestProcessArguments::goneFromTheProcessList_data()
{
    addArgumentRows();
}

// A real process, whose arguments the kernel keeps where /proc/PID/cmdline reads them.
void TestProcessArguments::goneFromTheProcessList()
{
    QFETCH(QStringList, arguments);
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(PRINT_ARGUMENTS_PATH), arguments);
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);

    QList<QByteArray> lines = helper.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), arguments.size() + 2); // the cmdline, the arguments, then nothing
    QCOMPARE(lines.takeLast(), QByteArray());
    const QByteArray cmdline = QByteArray::fromHex(lines.takeFirst());
    QStringList taken;
    for (const QByteArray &line : std::as_const(lines))
        taken.append(QString::fromUtf8(line));
    QCOMPARE(taken, arguments);

    const QByteArray program = QByteArray(PRINT_ARGUMENTS_PATH) + '\0';
    QVERIFY(cmdline.startsWith(program));
    const QByteArray rest = cmdline.sliced(program.size());
    QCOMPARE(rest, QByteArray(rest.size(), '\0'));
    qsizetype argumentBytes = 0;
    for (const QString &argument : std::as_const(arguments))
        argumentBytes += argument.toUtf8().size() + 1;
    QCOMPARE(rest.size(), argumentBytes); // blanked in place, not cut off
}

QTEST_GUILESS_MAIN(TestProcessArguments)
#include "tst_processarguments.moc"

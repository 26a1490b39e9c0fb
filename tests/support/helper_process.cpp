/*
 * Runs a program beside a test, scans its standard output for an awaited line, and stops it on
 * destruction.
 */
#include "helper_process.h"

#include <QElapsedTimer>

HelperProcess::HelperProcess(const QString &program, const QStringList &arguments)
{
    // The program's errors go straight to the test's own stderr, which leaves only standard output
    // for waitFor() to scan.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
}

HelperProcess::~HelperProcess()
{
    process_.terminate();
    // Each wait is capped at 3 s, so destruction takes about 6 s at worst.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString HelperProcess::waitFor(const QString &prefix)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20'000) {
        // Buffered lines are drained before the state is checked, so a line printed just before
        // the program ended is still found.
        while (process_.canReadLine()) {
            // Lines that do not match are consumed for good, so successive calls must ask for
            // prefixes in the order the program prints them.
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        }
        if (process_.state() == QProcess::NotRunning)
            return {};
        // Waits in short slices, so that the 20 s limit and the program's end are noticed even
        // when it prints nothing.
        process_.waitForReadyRead(200);
    }
    return {};
}

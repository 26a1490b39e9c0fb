#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A program a test or benchmark runs beside it (a producer, a scripted portal) that prints a
// line once it is ready. Stopped when this goes: asked first, killed if it lingers.
class HelperProcess {
public:
    HelperProcess(const QString &program, const QStringList &arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // The rest of the first line that starts with `prefix`; empty when none comes in 20 s or
    // the program ends first.
    QString waitFor(const QString &prefix);

private:
    QProcess process_;
};

/*
 * Copies the display and the authority file path of a fixture X server into the environment, where
 * X clients look when they connect.
 */
#include "fixture_display.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

bool useFixtureDisplay()
{
    // Unset or empty means no fixture is in use: the environment stays as it is, and that counts
    // as success.
    const QString dir = qEnvironmentVariable("VARNOK_XSERVER_DIR");
    if (dir.isEmpty())
        return true;
    QFile display(dir + QStringLiteral("/display"));
    if (!display.open(QIODevice::ReadOnly)) {
        qCritical("no X server in %s: run scripts/xserver start first", qPrintable(dir));
        return false;
    }
    // Trimmed because a trailing newline in the file would become part of the display name.
    qputenv("DISPLAY", display.readAll().trimmed());
    qputenv("XAUTHORITY", QFile::encodeName(dir + QStringLiteral("/xauthority")));
    return true;
}

#pragma once

#include <QStringList>

// The arguments after the program name, decoded as Qt decodes them. Their bytes are then
// zeroed in place: /proc/PID/cmdline shows the argument strings themselves to every local
// user for as long as the process runs, and a link holds a secret.
QStringList takeArguments(int argc, char **argv);

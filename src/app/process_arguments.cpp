/*
 * Decodes each argument into a QString first, then wipes the original bytes in place.
 */
#include "process_arguments.h"

#include "wipe.h"

#include <cstring>

QStringList takeArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
        Totp::wipe(argv[i], std::strlen(argv[i]));
    }
    return arguments;
}

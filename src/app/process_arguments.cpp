#include "process_arguments.h"

#include <cstring>

QStringList takeArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
        std::memset(argv[i], 0, std::strlen(argv[i]));
    }
    return arguments;
}

// Takes its own arguments as the launcher does, then prints what it took and what the process
// list now shows for it: /proc/self/cmdline as hex on the first line, then one taken argument a
// line.
#include "process_arguments.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    const QStringList taken = takeArguments(argc, argv);
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return 1;
    QByteArray out = cmdline.readAll().toHex() + '\n';
    for (const QString &argument : taken)
        out += argument.toUtf8() + '\n';
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0
                                                                                             : 1;
}

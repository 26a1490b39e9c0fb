// Time from starting `varnok-authenticator LINK` while an instance runs to the account being
// in the keyring. Run through bench/keyring-benchmarks, which starts a private keyring.
//   link_latency APP [RUNS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cstdio>

namespace {

const SecretSchema *schema()
{
    // Built once, on the first call. The braces zero the whole struct, and the entry left empty
    // after "service" is what ends the attribute list for libsecret.
    static const SecretSchema s = [] {
        SecretSchema v{};
        v.name = "varnok.authenticator";
        v.flags = SECRET_SCHEMA_NONE;
        v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return v;
    }();
    return &s;
}

// Fetches the accounts item afresh and looks for the label anywhere in its bytes. Label "...-1" is
// also part of "...-10", but runs count upwards, so the longer one is not stored yet when the
// shorter is awaited.
bool stored(const QByteArray &label)
{
    gsize length = 0;
    SecretValue *value = secret_password_lookup_binary_sync(
        schema(), nullptr, nullptr, "service", "varnok.authenticator.accounts", nullptr);
    // No error is asked for, so a failed lookup and a missing item both read as "not there yet",
    // and the caller polls again.
    if (value == nullptr)
        return false;
    const bool found = QByteArray(secret_value_get(value, &length)).contains(label);
    secret_value_unref(value);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: link_latency APP [RUNS]\n", stderr);
        return 2;
    }
    const QString appPath = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;

    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The socket is awaited in this folder, and the later launches get the same environment, so
    // they reach this instance and not one in the user's own session.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess primary;
    primary.setProcessEnvironment(environment);
    primary.start(appPath, {});
    const QString socket = runtime.filePath(QStringLiteral("varnok-authenticator.socket"));
    while (!QFile::exists(socket))
        QThread::msleep(5);
    QThread::msleep(500); // let it finish loading

    QList<double> milliseconds;
    // Keeps labels distinct from those an earlier invocation left in the same keyring.
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < runs; ++i) {
        const QByteArray label = "latency-" + stamp + "-" + QByteArray::number(i);
        QString secret;
        // Writes i + 1 in base 32, lowest digit first, so each run has its own secret: run 0 gives
        // B and fifteen As, run 31 (n = 32) gives AB and fourteen As.
        for (int n = i + 1, k = 0; k < 16; ++k, n /= 32)
            secret += QLatin1Char("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"[n % 32]);
        const QString link = QStringLiteral("otpauth://totp/Bench:%1?secret=%2")
                                 .arg(QString::fromLatin1(label), secret);
        QElapsedTimer timer;
        timer.start();
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(appPath, {link});
        // Each poll is a blocking lookup, so the figure is only as fine as one lookup takes.
        while (!stored(label)) {
            if (timer.elapsed() > 10000) {
                std::fputs("link_latency: the account never arrived\n", stderr);
                return 1;
            }
        }
        milliseconds.append(double(timer.nsecsElapsed()) / 1e6);
        // The time is already taken, so the second process's exit is not counted in it.
        second.waitForFinished(5000);
        if (second.exitCode() != 0)
            std::fputs("link_latency: the forwarding launch failed\n", stderr);
    }
    primary.kill();
    primary.waitForFinished();

    // The median is read by index: with 20 runs it is element 10, the upper of the two middle
    // values.
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("link to stored account: median %.1f ms, min %.1f ms, max %.1f ms over %d runs\n",
                milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back(),
                int(milliseconds.size()));
    return 0;
}

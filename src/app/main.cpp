#include "instance_host.h"
#include "process_arguments.h"
#include "single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

#include <cstdio>
#include <dlfcn.h>

// The launcher. Only the one instance loads the window side (Qt Quick and all it pulls in);
// a launch that hands its links to a running instance stays a small Qt Core process, which
// keeps opening a link from the browser quick.
namespace {

int forwardToRunningInstance(int argc, char **argv, SingleInstance &instance,
                             const QStringList &links)
{
    const QCoreApplication app(argc, argv);
    // The desktop's permission for this launch to raise a window, handed to the one that is up.
    if (instance.forward(links, qEnvironmentVariable("XDG_ACTIVATION_TOKEN")))
        return 0;
    std::fputs("varnok-authenticator: the running instance did not answer\n", stderr);
    return 1;
}

// Next to the launcher in a build, in the app's own library folder once installed. By full
// path: a run path would not apply when a sanitizer's dlopen stands in between.
RunInstance loadWindowSide()
{
    const QString launcherFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const char *folder : {".", VARNOK_UI_LIBRARY_FOLDER}) {
        const QByteArray path = QFile::encodeName(launcherFolder + u'/' + QLatin1String(folder) +
                                                  QStringLiteral("/libvarnok-authenticator-ui.so"));
        if (void *library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL))
            return reinterpret_cast<RunInstance>(dlsym(library, RunInstanceSymbol));
    }
    std::fprintf(stderr, "varnok-authenticator: %s\n", dlerror());
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Every argument is a link offered to the app, as the desktop passes them (Exec=... %u).
    // Taken before anything else: until then the process list shows them, secrets and all.
    QStringList links = takeArguments(argc, argv);
    // Qt is given none of them: they are links, not options, and their bytes are gone now.
    int qtArgc = 1;

    // Set before the lock is taken: the lock records it, so that a lock left by a crash is
    // told apart from a live instance even if its process id is reused.
    QCoreApplication::setApplicationName(QStringLiteral("varnok-authenticator"));
    QCoreApplication::setOrganizationName(QStringLiteral("Varnok"));

    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!instance.claim())
        return forwardToRunningInstance(qtArgc, argv, instance, links);
    instance.setLinks(std::move(links)); // held once, and let go when the window side takes them
    const RunInstance run = loadWindowSide();
    return run != nullptr ? run(qtArgc, argv, instance) : 1;
}

#include "account_store.h"
#include "instance_host.h"
#include "keyring_library.h"
#include "loaded_item_store.h"
#include "prefetching_item_store.h"
#include "private_library.h"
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

constexpr const char *WindowLibrary = "libvarnok-authenticator-ui.so";

int forwardToRunningInstance(int argc, char **argv, SingleInstance &instance,
                             const QStringList &links)
{
    const QCoreApplication app(argc, argv);
    if (instance.forward(links))
        return 0;
    std::fputs("varnok-authenticator: the running instance did not answer\n", stderr);
    return 1;
}

// Next to the launcher in a build, in the app's own library folder once installed: the first
// of the two that holds the window side. Empty when neither does.
QByteArray privateLibraryFolder()
{
    const QString launcherFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const char *folder : {".", VARNOK_UI_LIBRARY_FOLDER}) {
        const QString path = launcherFolder + u'/' + QLatin1String(folder) + u'/';
        if (QFileInfo::exists(path + QLatin1String(WindowLibrary)))
            return QFile::encodeName(path);
    }
    std::fprintf(stderr, "varnok-authenticator: %s is not installed\n", WindowLibrary);
    return {};
}

RunInstance loadWindowSide(const QByteArray &folder)
{
    void *library = openPrivateLibrary(folder, WindowLibrary);
    return library != nullptr ? reinterpret_cast<RunInstance>(dlsym(library, RunInstanceSymbol))
                              : nullptr;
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

    // The accounts are read from here on, on a thread of their own, while the window side loads
    // on this one, so that the first frame can show them; the keyring's libraries load on that
    // thread too. Only the one instance reads: a forwarding launch never touches the keyring.
    const QByteArray libraries = privateLibraryFolder();
    if (libraries.isEmpty())
        return 1;
    auto items = std::make_unique<PrefetchingItemStore>(
        std::make_unique<LoadedItemStore>([libraries] { return loadKeyringStore(libraries); }),
        AccountStore::Service);
    const RunInstance run = loadWindowSide(libraries);
    return run != nullptr ? run(qtArgc, argv, instance, std::move(items)) : 1;
}

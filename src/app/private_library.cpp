/*
 * Asks the dynamic loader which binary holds this code, then opens a named library from that
 * binary's folder by full path.
 */
#include "private_library.h"

#include <QByteArray>

#include <cstdio>
#include <dlfcn.h>

namespace {

QByteArray libraryFolder()
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&libraryFolder), &self) == 0 || self.dli_fname == nullptr)
        return {};
    QByteArray path(self.dli_fname);
    // Keeps the slash, so a file name can be appended: "/opt/a/b.so" becomes "/opt/a/". With no
    // slash, lastIndexOf gives -1 and the path ends up empty.
    path.truncate(path.lastIndexOf('/') + 1);
    return path;
}

} // namespace

void *openPrivateLibrary(const char *fileName)
{
    const QByteArray folder = libraryFolder();
    if (folder.isEmpty()) {
        std::fputs("varnok-authenticator: no library folder\n", stderr);
        return nullptr;
    }
    void *library = dlopen((folder + fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        std::fprintf(stderr, "varnok-authenticator: %s\n", dlerror());
    return library;
}

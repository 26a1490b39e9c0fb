#include "private_library.h"

#include <cstdio>
#include <dlfcn.h>

QByteArray ownLibraryFolder()
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&ownLibraryFolder), &self) == 0 ||
        self.dli_fname == nullptr)
        return {};
    QByteArray path(self.dli_fname);
    path.truncate(path.lastIndexOf('/') + 1);
    return path;
}

void *openPrivateLibrary(const QByteArray &folder, const char *fileName)
{
    if (folder.isEmpty()) {
        std::fputs("varnok-authenticator: no library folder\n", stderr);
        return nullptr;
    }
    void *library = dlopen((folder + fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        std::fprintf(stderr, "varnok-authenticator: %s\n", dlerror());
    return library;
}

#include "camera_library.h"

#include <QByteArray>

#include <cstdio>
#include <dlfcn.h>

namespace {

// Beside this library, whether in a build folder or installed: found by its full path, since
// a run path would not apply when a sanitizer's dlopen stands in between.
QByteArray cameraLibraryPath()
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&cameraLibraryPath), &self) == 0 ||
        self.dli_fname == nullptr)
        return {};
    QByteArray path(self.dli_fname);
    path.truncate(path.lastIndexOf('/') + 1);
    return path + "libvarnok-authenticator-camera.so";
}

} // namespace

bool loadCameraLibrary()
{
    static const bool loaded = [] {
        const QByteArray path = cameraLibraryPath();
        if (!path.isEmpty() && dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL) != nullptr)
            return true;
        std::fprintf(stderr, "varnok-authenticator: %s\n",
                     path.isEmpty() ? "no library folder" : dlerror());
        return false;
    }();
    return loaded;
}

/*
 * Opens the keyring library, finds its maker function and gives the caller ownership of the store
 * it makes.
 */
#include "keyring_library.h"

#include "private_library.h"

#include <cstdio>
#include <dlfcn.h>

std::unique_ptr<SecureItemStore> loadKeyringStore()
{
    void *library = openPrivateLibrary("libvarnok-authenticator-keyring.so");
    if (library == nullptr)
        return nullptr;
    using Maker = SecureItemStore *();
    // dlsym matches the exact symbol, so the library must export it unmangled.
    auto *make = reinterpret_cast<Maker *>(dlsym(library, "varnokMakeItemStore"));
    if (make == nullptr) {
        std::fprintf(stderr, "varnok-authenticator: %s\n", dlerror());
        return nullptr;
    }
    return std::unique_ptr<SecureItemStore>(make());
}

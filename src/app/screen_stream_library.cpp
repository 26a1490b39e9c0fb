/*
 * Registers an opener that loads the screen cast library on its first call and forwards each
 * request to the function looked up in it.
 */
#include "screen_stream_library.h"

#include "private_library.h"
#include "screen_stream.h"

#include <dlfcn.h>
#include <unistd.h>

namespace {

OpenScreenStreamFunction openFunction()
{
    // The static runs this once and keeps a failure too, so a library that did not open is not
    // tried again.
    static const auto function = [] {
        void *library = openPrivateLibrary("libvarnok-authenticator-screencast.so");
        return library == nullptr ? nullptr
                                  : reinterpret_cast<OpenScreenStreamFunction>(
                                        dlsym(library, VARNOK_OPEN_SCREEN_STREAM));
    }();
    return function;
}

} // namespace

void useScreenStreamLibrary()
{
    setScreenStreamOpener([](int fd, quint32 node, ScreenStream::Handlers handlers) {
        const OpenScreenStreamFunction open = openFunction();
        // With no function to pass fd to, it is closed here, or the descriptor would leak.
        if (open == nullptr) {
            ::close(fd);
            return std::unique_ptr<ScreenStream>();
        }
        return std::unique_ptr<ScreenStream>(open(fd, node, &handlers));
    });
}

/*
 * Holds the process-wide opener in a function-local static, empty until one is set.
 */
#include "screen_stream.h"

namespace {

ScreenStreamOpener &opener()
{
    static ScreenStreamOpener function;
    return function;
}

} // namespace

void setScreenStreamOpener(ScreenStreamOpener function)
{
    opener() = std::move(function);
}

const ScreenStreamOpener &screenStreamOpener()
{
    return opener();
}

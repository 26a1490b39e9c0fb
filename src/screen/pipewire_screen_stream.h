#pragma once

#include "screen_stream.h"

// A screen cast's frames through libpipewire: what the stream library exports, and what tests
// link in directly.
std::unique_ptr<ScreenStream> openPipeWireScreenStream(int fd, quint32 node,
                                                       ScreenStream::Handlers handlers);

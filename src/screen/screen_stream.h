#pragma once

#include <QImage>
#include <QtGlobal>

#include <functional>
#include <memory>

// The frames of one screen cast, read from PipeWire in memory buffers on PipeWire's own thread.
// PipeWire lives in a library of its own that is loaded only when a scan needs it.
class ScreenStream {
public:
    struct Handlers {
        // The frame asked for with wantFrame(), as brightness (QImage::Format_Grayscale8).
        // Called on the stream's thread.
        std::function<void(QImage picture)> frame;
        // The stream ended or cannot go on. Called on the stream's thread, at most once.
        std::function<void()> failed;
    };

    // Returns once the stream's thread has ended: no handler runs after it.
    virtual ~ScreenStream() = default;
    // The next good frame to arrive goes to `frame`. Frames nobody asked for, and frames that do
    // not hold what they claim, are given back unread.
    virtual void wantFrame() = 0;
};

// Opens node `node` on the PipeWire connection `fd`, which it takes over. Null when PipeWire
// cannot be used here.
using ScreenStreamOpener =
    std::function<std::unique_ptr<ScreenStream>(int fd, quint32 node, ScreenStream::Handlers)>;

// The opener screen casts use. The app sets one that loads PipeWire's library; tests set the
// one they link. Without one, no screen cast is tried.
void setScreenStreamOpener(ScreenStreamOpener opener);
const ScreenStreamOpener &screenStreamOpener();

// What the stream library exports, by this name.
using OpenScreenStreamFunction = ScreenStream *(*)(int fd, quint32 node,
                                                   ScreenStream::Handlers *handlers);
#define VARNOK_OPEN_SCREEN_STREAM "varnok_open_screen_stream"

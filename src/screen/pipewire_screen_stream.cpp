/*
 * Receives a screen cast from PipeWire and turns the frames asked for into grey pictures. open()
 * builds loop, context, core and stream in that order and offers the formats it can read; the one
 * agreed on arrives in takeFormat(), and process() then sees every buffer. wantFrame() raises an
 * atomic flag that only a frame read successfully lowers, so buffers in between go back unread.
 * Pictures and the single failure report reach the owner through the handlers, called from inside
 * PipeWire's callbacks.
 */
#include "pipewire_screen_stream.h"

#include "screen_frame.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Must cover the same ten formats that open() offers: one offered but missing here could be agreed
// on, and then no frame would be read.
std::optional<ScreenFrame::Layout> layoutOf(std::uint32_t format)
{
    using Layout = ScreenFrame::Layout;
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
        return Layout::Bgrx;
    case SPA_VIDEO_FORMAT_RGBx:
        return Layout::Rgbx;
    case SPA_VIDEO_FORMAT_xRGB:
        return Layout::Xrgb;
    case SPA_VIDEO_FORMAT_xBGR:
        return Layout::Xbgr;
    case SPA_VIDEO_FORMAT_BGRA:
        return Layout::Bgra;
    case SPA_VIDEO_FORMAT_RGBA:
        return Layout::Rgba;
    case SPA_VIDEO_FORMAT_ARGB:
        return Layout::Argb;
    case SPA_VIDEO_FORMAT_ABGR:
        return Layout::Abgr;
    case SPA_VIDEO_FORMAT_RGB:
        return Layout::Rgb;
    case SPA_VIDEO_FORMAT_BGR:
        return Layout::Bgr;
    default:
        return std::nullopt;
    }
}

class PipeWireScreenStream final : public ScreenStream {
public:
    explicit PipeWireScreenStream(Handlers handlers)
        : handlers_(std::move(handlers))
    {
    }
    ~PipeWireScreenStream() override;

    bool open(int fd, quint32 node);
    void wantFrame() override { wanted_.store(true); }

    // PipeWire's callbacks, on the stream's thread.
    static void stateChanged(void *data, pw_stream_state old, pw_stream_state state,
                             const char *error);
    static void paramChanged(void *data, std::uint32_t id, const spa_pod *param);
    static void process(void *data);
    static void coreError(void *data, std::uint32_t id, int seq, int result, const char *message);

private:
    void takeFormat(const spa_pod *param);
    void read(const spa_buffer &buffer);
    void fail();

    // Called without a test for an empty one, so both must be set.
    Handlers handlers_;
    pw_thread_loop *loop_ = nullptr;
    pw_context *context_ = nullptr;
    pw_core *core_ = nullptr;
    pw_stream *stream_ = nullptr;
    // PipeWire links these hooks into its own listener lists, so they must stay at one address
    // while the core and the stream exist.
    spa_hook coreListener_{};
    spa_hook streamListener_{};
    // Raised by wantFrame() on the caller's thread and lowered by read() on the stream's, hence
    // atomic.
    std::atomic<bool> wanted_{false};
    // On the stream's thread only.
    std::optional<ScreenFrame::Layout> layout_;
    int width_ = 0;
    int height_ = 0;
    bool streaming_ = false;
    bool failed_ = false;
};

// PipeWire keeps the pointer to this table rather than a copy, so it has to outlive every stream.
const pw_stream_events StreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &PipeWireScreenStream::stateChanged;
    events.param_changed = &PipeWireScreenStream::paramChanged;
    events.process = &PipeWireScreenStream::process;
    return events;
}();

const pw_core_events CoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = &PipeWireScreenStream::coreError;
    return events;
}();

// Also cleans up after an open() that stopped half way, hence the null tests. Each object was made
// from the next one down, so they go in reverse order. The loop must not be locked by this thread
// here, or stopping it would wait for ever.
PipeWireScreenStream::~PipeWireScreenStream()
{
    // Once the thread has stopped, nothing of ours runs on it: the rest is torn down here.
    if (loop_ != nullptr)
        pw_thread_loop_stop(loop_);
    if (stream_ != nullptr)
        pw_stream_destroy(stream_);
    if (core_ != nullptr)
        pw_core_disconnect(core_);
    if (context_ != nullptr)
        pw_context_destroy(context_);
    if (loop_ != nullptr)
        pw_thread_loop_destroy(loop_);
}

// On failure it returns at once and leaves what was already made to the destructor. The descriptor
// is used up either way.
bool PipeWireScreenStream::open(int fd, quint32 node)
{
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("varnok-screen", nullptr);
    if (loop_ != nullptr)
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    // A loop that could not be made leaves context_ null too, so this test covers both. The
    // descriptor is closed by hand only here, before PipeWire has been given it.
    if (context_ == nullptr || pw_thread_loop_start(loop_) < 0) {
        ::close(fd);
        return false;
    }
    // The loop's thread is already running. Holding its lock keeps callbacks out until core_,
    // stream_ and the listeners are all in place.
    pw_thread_loop_lock(loop_);
    // Takes over the descriptor even when it fails, so closing it again below would be a second
    // close.
    core_ = pw_context_connect_fd(context_, fd, nullptr, 0);
    if (core_ == nullptr) {
        pw_thread_loop_unlock(loop_);
        return false;
    }
    pw_core_add_listener(core_, &coreListener_, &CoreEvents, this);
    stream_ = pw_stream_new(core_, "varnok-screen",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                              "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (stream_ == nullptr) {
        pw_thread_loop_unlock(loop_);
        return false;
    }
    pw_stream_add_listener(stream_, &streamListener_, &StreamEvents, this);

    // Packed 8-bit RGB only: every desktop offers one, and each reads straight to brightness.
    std::uint8_t space[1024];
    // The builder writes into the fixed space above and does not grow it; a longer offer needs a
    // larger array. The finished pod lies inside it, so it must live until pw_stream_connect()
    // returns.
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, space, sizeof(space));
    spa_pod_frame frame{};
    spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_frame choice{};
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Enum, 0);
    // The first value of an Enum choice is its default and the alternatives follow, which is why
    // BGRx stands here twice.
    const std::uint32_t formats[] = {
        SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_xRGB,
        SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_ARGB,
        SPA_VIDEO_FORMAT_ABGR, SPA_VIDEO_FORMAT_RGB,  SPA_VIDEO_FORMAT_BGR};
    for (const std::uint32_t format : formats)
        spa_pod_builder_id(&builder, format);
    spa_pod_builder_pop(&builder, &choice);
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_size, 0);
    // A Range choice takes its default, minimum and maximum in that order: 1920x1080 is only a
    // preference, and any size from 1x1 up to MaxFrameSide each way is accepted.
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_rectangle(&builder, 1920, 1080);
    spa_pod_builder_rectangle(&builder, 1, 1);
    spa_pod_builder_rectangle(&builder, MaxFrameSide, MaxFrameSide);
    spa_pod_builder_pop(&builder, &choice);
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&builder, 30, 1);
    // The minimum of 0/1 admits producers with a variable rate, which state their rate as zero.
    spa_pod_builder_fraction(&builder, 0, 1);
    spa_pod_builder_fraction(&builder, 1000, 1);
    spa_pod_builder_pop(&builder, &choice);
    const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_pop(&builder, &frame))};

    // MAP_BUFFERS makes PipeWire map the memory, so read() finds a pointer in the plane. As
    // RT_PROCESS is not asked for, process() runs on the loop's thread like the other callbacks,
    // and the format fields need no lock.
    const int result = pw_stream_connect(
        stream_, PW_DIRECTION_INPUT, node,
        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    pw_thread_loop_unlock(loop_);
    // Success means only that connecting has begun; a later error arrives through stateChanged().
    return result >= 0;
}

void PipeWireScreenStream::stateChanged(void *data, pw_stream_state, pw_stream_state state,
                                        const char *)
{
    auto *self = static_cast<PipeWireScreenStream *>(data);
    // Remembered because a stream that was never streaming may be unconnected without anything
    // having ended.
    if (state == PW_STREAM_STATE_STREAMING)
        self->streaming_ = true;
    // The desktop ended the cast (the user stopped sharing) or the stream broke.
    if (state == PW_STREAM_STATE_ERROR ||
        (state == PW_STREAM_STATE_UNCONNECTED && self->streaming_))
        self->fail();
}

void PipeWireScreenStream::paramChanged(void *data, std::uint32_t id, const spa_pod *param)
{
    // The param is null when a format is being cleared, and there is nothing to parse then.
    if (id == SPA_PARAM_Format && param != nullptr)
        static_cast<PipeWireScreenStream *>(data)->takeFormat(param);
}

void PipeWireScreenStream::takeFormat(const spa_pod *param)
{
    std::uint32_t mediaType = 0;
    std::uint32_t mediaSubtype = 0;
    spa_video_info_raw info{};
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
        spa_format_video_raw_parse(param, &info) < 0) {
        // With no layout, process() returns every buffer unread until a usable format arrives.
        layout_.reset();
        return;
    }
    // A format not asked for is never read.
    layout_ = layoutOf(info.format);
    // Clamped before the conversion to int, where a huge value could turn negative: 4294967295
    // becomes MaxFrameSide + 1. The extra one keeps an oversized frame distinguishable from one
    // exactly at the limit.
    width_ = int(std::min<std::uint32_t>(info.size.width, MaxFrameSide + 1));
    height_ = int(std::min<std::uint32_t>(info.size.height, MaxFrameSide + 1));

    // Buffers in memory only: a GPU buffer would have to be copied back through the GPU.
    std::uint8_t space[256];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, space, sizeof(space));
    spa_pod_frame frame{};
    spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_dataType, 0);
    // A mask with one bit for each accepted data type, not a single type number.
    spa_pod_builder_int(&builder, (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
    const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_pop(&builder, &frame))};
    pw_stream_update_params(stream_, params, 1);
}

void PipeWireScreenStream::process(void *data)
{
    auto *self = static_cast<PipeWireScreenStream *>(data);
    pw_buffer *buffer = pw_stream_dequeue_buffer(self->stream_);
    if (buffer == nullptr)
        return;
    if (self->wanted_.load() && self->layout_ && buffer->buffer != nullptr)
        self->read(*buffer->buffer);
    // Each buffer dequeued goes back, wanted or not, or the producer would run out of them. It
    // goes back only after read(), which uses its memory.
    pw_stream_queue_buffer(self->stream_, buffer);
}

// Every early return leaves wanted_ raised, so a buffer that cannot be used costs nothing but
// time: the next one is tried for the same request.
void PipeWireScreenStream::read(const spa_buffer &buffer)
{
    if (buffer.n_datas < 1 || buffer.datas == nullptr)
        return;
    const spa_data &plane = buffer.datas[0];
    if ((plane.type != SPA_DATA_MemFd && plane.type != SPA_DATA_MemPtr) || plane.data == nullptr ||
        plane.chunk == nullptr || plane.chunk->size == 0 ||
        (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0)
        return;
    const spa_chunk &chunk = *plane.chunk;
    ScreenFrame frame;
    frame.layout = *layout_;
    frame.width = width_;
    frame.height = height_;
    // A producer that leaves the stride out packs its rows.
    frame.stride =
        chunk.stride != 0 ? chunk.stride : std::int64_t(width_) * bytesPerPixel(frame.layout);
    frame.data = static_cast<const std::uint8_t *>(plane.data);
    frame.offset = chunk.offset;
    // Only the bytes the chunk says it filled; a chunk that claims more than its buffer holds
    // describes some other frame than the one in hand.
    const std::uint64_t filled = std::uint64_t(chunk.offset) + chunk.size;
    // The sum is made in 64 bits: in 32, an offset of 4294967295 and a size of 1 would wrap to 0
    // and pass this test.
    if (filled > plane.maxsize)
        return;
    // Counted from the start of data, not from the offset: an offset of 64 with 1000 bytes filled
    // gives 1064.
    frame.size = filled;
    const std::optional<GreyPicture> grey = luminanceOf(frame);
    if (!grey)
        return;
    QImage picture(grey->width, grey->height, QImage::Format_Grayscale8);
    if (picture.isNull())
        return;
    // Copied row by row because QImage pads its lines to four bytes while the grey pixels are
    // packed: at a width of 1366, rows start 1366 bytes apart in one and 1368 in the other.
    for (int y = 0; y < grey->height; ++y)
        std::copy_n(grey->pixels.data() + std::size_t(y) * grey->width, grey->width,
                    picture.scanLine(y));
    // Lowered before the handler runs, so a wantFrame() made from inside it is kept.
    wanted_.store(false);
    handlers_.frame(std::move(picture));
}

void PipeWireScreenStream::coreError(void *data, std::uint32_t id, int, int, const char *)
{
    // Errors on other ids concern single objects; one on the core means the connection itself is
    // in trouble.
    if (id == PW_ID_CORE)
        static_cast<PipeWireScreenStream *>(data)->fail();
}

void PipeWireScreenStream::fail()
{
    // A stream error and a core error may both follow from one breakdown; the owner hears of the
    // first only.
    if (std::exchange(failed_, true))
        return;
    handlers_.failed();
}

} // namespace

// The loop runs before this returns, so a handler may be called before the caller holds the
// stream.
std::unique_ptr<ScreenStream> openPipeWireScreenStream(int fd, quint32 node,
                                                       ScreenStream::Handlers handlers)
{
    auto stream = std::make_unique<PipeWireScreenStream>(std::move(handlers));
    if (!stream->open(fd, node))
        return nullptr;
    return stream;
}

// C linkage and default visibility export the plain name. The caller owns the returned stream,
// null on failure; handlers must not be null, and what it points to is moved from.
extern "C" __attribute__((visibility("default"))) ScreenStream *
varnok_open_screen_stream(int fd, quint32 node, ScreenStream::Handlers *handlers)
{
    return openPipeWireScreenStream(fd, node, std::move(*handlers)).release();
}

// A PipeWire video source showing one picture, so that the screen scanner's stream consumer can
// be tested against a real daemon without a desktop. It prints "node N" once the stream has a
// node, then sends frames until it is stopped.
//
//     picture_stream [--format F] [--fps N] [--size WxH] [--row-padding N] [--blank]
//                    [--memory fd|ptr] [--fault KIND] [--stall-after N] [PNG]
//
// The faults put in each frame what a broken or hostile producer might: chunk sizes, strides and
// offsets that do not fit the buffer, empty chunks, a stream that stops, a format nobody asked
// for. PipeWire hands chunks on as they are, so the consumer sees exactly these.

#include <pipewire/pipewire.h>
#include <spa/param/buffers.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/param/video/raw.h>
#include <spa/pod/builder.h>

#include <QImage>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr char usage[] =
    "usage: picture_stream [--format F] [--fps N] [--size WxH] [--row-padding N] [--blank]\n"
    "                      [--memory fd|ptr] [--fault KIND] [--stall-after N] [PNG]\n"
    "  F: BGRx (default), RGBx, BGRA, RGBA, xRGB, xBGR, ARGB, ABGR, RGB, BGR\n"
    "  --memory: memfds of our own, as a compositor sends (default), or memory the daemon\n"
    "            allocates, which consumers get as plain pointers\n"
    "  KIND: short     chunk size larger than the buffer\n"
    "        truncated chunk size a row short of stride * height\n"
    "        stride    chunk stride twice the real one, so stride * height > size\n"
    "        offset    chunk offset at the end of the buffer\n"
    "        empty     chunk size 0\n"
    "        stall     --stall-after frames (default 3) of plain colour, then nothing\n"
    "        format    offers YUY2 only, which a screen consumer does not ask for\n"
    "  --blank sends a plain colour; without PNG, --size (default 640x480) sets its size\n";

// One kind per run. Short to Empty falsify the chunk in fill(), Stall stops the timer in
// onProcess(), and Format makes main() swap the picture for a YUY2 frame.
enum class Fault { None, Short, Truncated, Stride, Offset, Empty, Stall, Format };

// The name is what --format accepts, and its length is the number of bytes in a pixel: 4 for BGRx,
// 3 for RGB.
struct Layout {
    std::string_view name;
    spa_video_format format;
};

// SPA's names spell the bytes in memory order, so a name is also the recipe for packing it.
constexpr std::array<Layout, 10> layouts{{
    {"BGRx", SPA_VIDEO_FORMAT_BGRx},
    {"RGBx", SPA_VIDEO_FORMAT_RGBx},
    {"BGRA", SPA_VIDEO_FORMAT_BGRA},
    {"RGBA", SPA_VIDEO_FORMAT_RGBA},
    {"xRGB", SPA_VIDEO_FORMAT_xRGB},
    {"xBGR", SPA_VIDEO_FORMAT_xBGR},
    {"ARGB", SPA_VIDEO_FORMAT_ARGB},
    {"ABGR", SPA_VIDEO_FORMAT_ABGR},
    {"RGB", SPA_VIDEO_FORMAT_RGB},
    {"BGR", SPA_VIDEO_FORMAT_BGR},
}};

// width and height count only when no PNG is given; otherwise the picture sets the size.
struct Options {
    std::string picture;
    Layout layout = layouts[0];
    unsigned fps = 10;
    unsigned width = 640;
    unsigned height = 480;
    unsigned rowPadding = 0;
    spa_data_type memory = SPA_DATA_MemFd;
    bool blank = false;
    Fault fault = Fault::None;
    unsigned stallAfter = 3;
};

// The whole text must be a number. An empty text, "-1", "10x" and a value too large for unsigned
// all give nullopt.
std::optional<unsigned> number(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Fault> fault(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, Fault>, 7> faults{{
        {"short", Fault::Short},
        {"truncated", Fault::Truncated},
        {"stride", Fault::Stride},
        {"offset", Fault::Offset},
        {"empty", Fault::Empty},
        {"stall", Fault::Stall},
        {"format", Fault::Format},
    }};
    for (const auto &[faultName, value] : faults) {
        if (faultName == name)
            return value;
    }
    return std::nullopt;
}

// Gives nullopt for anything it does not understand, and main() then prints the usage. An option
// given twice keeps its later value, but a second picture path is an error.
std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? argv[i + 1] : "";
        if (arg == "--blank") {
            options.blank = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            if (!options.picture.empty())
                return std::nullopt;
            options.picture = arg;
            continue;
        }
        // --blank was handled above, and the options from here on take a value, so one at the end
        // of the line is rejected. The step past the value happens even if it starts with dashes.
        if (!hasValue)
            return std::nullopt;
        ++i;
        if (arg == "--format") {
            const Layout *found = nullptr;
            for (const Layout &layout : layouts) {
                if (layout.name == value)
                    found = &layout;
            }
            if (found == nullptr)
                return std::nullopt;
            options.layout = *found;
        } else if (arg == "--fps") {
            const auto fps = number(value);
            // Zero is refused because startTimer() divides by the rate.
            if (!fps || *fps == 0 || *fps > 120)
                return std::nullopt;
            options.fps = *fps;
        } else if (arg == "--size") {
            const auto x = value.find('x');
            const auto width = number(value.substr(0, x));
            // "640x480" splits at index 3. Without an x, the width is read from the whole text and
            // the missing height causes the rejection.
            const auto height = x == value.npos ? std::nullopt : number(value.substr(x + 1));
            // The largest frame --size can ask for, 4 bytes a pixel with 4096 bytes of row
            // padding, is (32768 + 4096) * 8192 = 301989888 bytes, which fits the int32_t in
            // bufferParam().
            if (!width || !height || *width == 0 || *height == 0 || *width > 8192 || *height > 8192)
                return std::nullopt;
            options.width = *width;
            options.height = *height;
        } else if (arg == "--row-padding") {
            const auto padding = number(value);
            if (!padding || *padding > 4096)
                return std::nullopt;
            options.rowPadding = *padding;
        } else if (arg == "--memory") {
            if (value != "fd" && value != "ptr")
                return std::nullopt;
            options.memory = value == "fd" ? SPA_DATA_MemFd : SPA_DATA_MemPtr;
        } else if (arg == "--fault") {
            const auto kind = fault(value);
            if (!kind)
                return std::nullopt;
            options.fault = *kind;
        } else if (arg == "--stall-after") {
            // Zero is allowed: with the stall fault, the timer is then never started and no frame
            // is sent.
            const auto frames = number(value);
            if (!frames)
                return std::nullopt;
            options.stallAfter = *frames;
        } else {
            return std::nullopt;
        }
    }
    // A stall sends plain colour and so needs no picture. The other faults need a PNG or --blank,
    // even format, which takes only the size from it.
    if (options.picture.empty() && !options.blank && options.fault != Fault::Stall)
        return std::nullopt;
    return options;
}

// One frame, packed as the stream sends it.
struct Frame {
    spa_video_format format = SPA_VIDEO_FORMAT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes from the start of one row to the start of the next, rounding and padding included.
    uint32_t stride = 0;
    // A single plane of stride * height bytes. Its size is also the buffer size asked for and the
    // size of each memfd.
    std::vector<uint8_t> bytes;
};

// Converts to RGBA8888 first, so that each input pixel is the bytes R, G, B, A in that order
// whatever the source format or the machine's byte order.
Frame pack(const QImage &source, const Layout &layout, unsigned rowPadding)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const auto width = static_cast<uint32_t>(image.width());
    const auto height = static_cast<uint32_t>(image.height());
    const auto pixelSize = static_cast<uint32_t>(layout.name.size());
    // Rows are rounded up to 4 bytes before the padding is added. An RGB row 5 pixels wide takes
    // 15 bytes, rounded to 16; with a row padding of 8 the stride is 24.
    Frame frame{layout.format, width, height, (width * pixelSize + 3) / 4 * 4 + rowPadding, {}};
    frame.bytes.assign(static_cast<size_t>(frame.stride) * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uchar *in = image.constScanLine(static_cast<int>(y));
        // Computed afresh for each row, because the pixels end before the stride does when there
        // is rounding or padding.
        uint8_t *out = frame.bytes.data() + static_cast<size_t>(y) * frame.stride;
        // Padding bytes stay zero, as some compositors send them, so that a consumer taking them
        // for alpha sees a transparent picture instead of passing by luck.
        for (uint32_t x = 0; x < width; ++x, in += 4) {
            // An input pixel of 10, 20, 30, 255 becomes 30, 20, 10, 0 as BGRx and 0, 10, 20, 30 as
            // xRGB.
            for (const char channel : layout.name) {
                switch (channel) {
                case 'R':
                    *out = in[0];
                    break;
                case 'G':
                    *out = in[1];
                    break;
                case 'B':
                    *out = in[2];
                    break;
                case 'A':
                    *out = in[3];
                    break;
                default:
                    break;
                }
                // Steps on for an x as well, so that the channels after it land in their own
                // bytes.
                ++out;
            }
        }
    }
    return frame;
}

// YUY2 takes 2 bytes a pixel, so a width of 5 gives 10 bytes, rounded up to a stride of 12. With
// 0x80 in luma and chroma alike the frame is an even grey. Row padding is not applied here.
Frame packedYuy2(uint32_t width, uint32_t height)
{
    const uint32_t stride = (width * 2 + 3) / 4 * 4;
    return {SPA_VIDEO_FORMAT_YUY2, width, height, stride,
            std::vector<uint8_t>(static_cast<size_t>(stride) * height, 0x80)};
}

// libpipewire's loop calls are macros built on GNU statement expressions, which clang's
// -Wpedantic reports where they are expanded.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#pragma clang diagnostic ignored "-Wgnu-zero-variadic-macro-arguments"
#endif
// The last argument makes the first time relative to now. Null for both times disarms the timer,
// which is how stopTimer() uses it.
void setTimer(pw_loop *loop, spa_source *timer, timespec *first, timespec *every)
{
    pw_loop_update_timer(loop, timer, first, every, false);
}

// The new timer is not armed; it first fires after startTimer().
spa_source *addTimer(pw_loop *loop, spa_source_timer_func_t onTimer, void *data)
{
    return pw_loop_add_timer(loop, onTimer, data);
}

// The loop calls onSignal from its own thread, not inside a signal handler, so the callback may
// use ordinary functions.
void addSignal(pw_loop *loop, int signalNumber, spa_source_signal_func_t onSignal, void *data)
{
    pw_loop_add_signal(loop, signalNumber, onSignal, data);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The state that the stream and loop callbacks share. They get its address as their data pointer,
// so it must stay in place while they can run. They all run on the main loop's thread, so nothing
// here is locked.
struct Producer {
    Options options;
    // Sets the offered format and the buffer sizes, even when the blank frame is the one being
    // sent.
    Frame picture;
    // White, in the layout asked for. It matches the picture's size and format except under the
    // format fault, where the picture is YUY2.
    Frame blank;
    pw_main_loop *loop = nullptr;
    pw_stream *stream = nullptr;
    spa_source *timer = nullptr;
    // Destroying the stream reports a disconnection, which is no failure then.
    bool stopping = false;
    // Keeps the node line to one, however often the stream pauses again.
    bool announced = false;
    // Set by onTimer() and cleared by onProcess() once it has a buffer. Ticks do not add up: two
    // before a frame goes out still give one frame.
    bool due = false;
    // Frames queued so far. It is not reset when the stream pauses, so a stall lasts and sequence
    // numbers go on for the next consumer.
    unsigned sent = 0;
    int exitCode = 0;

    void startTimer()
    {
        // 10 frames a second give 100000000 ns, stored as 0 s and 100000000 ns; 1 a second gives 1
        // s and 0 ns. The split is needed because the nanoseconds of a timespec must stay below a
        // second.
        const long interval = 1'000'000'000L / options.fps;
        // One nanosecond means "at once". Zero would disarm the timer instead.
        timespec first{0, 1};
        timespec every{interval / 1'000'000'000L, interval % 1'000'000'000L};
        setTimer(pw_main_loop_get_loop(loop), timer, &first, &every);
    }

    void stopTimer() { setTimer(pw_main_loop_get_loop(loop), timer, nullptr, nullptr); }

    // Only asks the loop to quit, so a callback must return by itself after calling this. main()
    // then cleans up and returns the exit code.
    void fail(const char *what)
    {
        if (stopping)
            return;
        std::fprintf(stderr, "picture_stream: %s\n", what);
        exitCode = 1;
        pw_main_loop_quit(loop);
    }
};

// Each property holds one fixed value, so a consumer can only take this format or refuse it. The
// pod returned lies in the builder's storage, which must outlive its use.
const spa_pod *enumFormat(spa_pod_builder *builder, const Frame &frame, unsigned fps)
{
    spa_pod_frame object;
    spa_pod_builder_push_object(builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(builder, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(builder, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(builder, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(builder, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_id(builder, frame.format);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_rectangle(builder, frame.width, frame.height);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_fraction(builder, fps, 1);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(builder, &object));
}

// Describes the buffers the link should have. The size and stride are those of the picture, in a
// single block because the formats used here keep all channels in one plane. The pod lies in the
// builder's storage.
const spa_pod *bufferParam(spa_pod_builder *builder, const Frame &frame, spa_data_type memory)
{
    spa_pod_frame object;
    spa_pod_frame choice;
    spa_pod_builder_push_object(builder, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(builder, SPA_PARAM_BUFFERS_buffers, 0);
    // The values of a range are the default, the minimum and the maximum: 4 buffers wanted, 2 to
    // 16 accepted.
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_int(builder, 4);
    spa_pod_builder_int(builder, 2);
    spa_pod_builder_int(builder, 16);
    spa_pod_builder_pop(builder, &choice);
    spa_pod_builder_prop(builder, SPA_PARAM_BUFFERS_blocks, 0);
    spa_pod_builder_int(builder, 1);
    spa_pod_builder_prop(builder, SPA_PARAM_BUFFERS_size, 0);
    spa_pod_builder_int(builder, static_cast<int32_t>(frame.bytes.size()));
    spa_pod_builder_prop(builder, SPA_PARAM_BUFFERS_stride, 0);
    spa_pod_builder_int(builder, static_cast<int32_t>(frame.stride));
    // Shared memory only: the consumer under test maps what it gets and must never be handed
    // a DMA-BUF.
    spa_pod_builder_prop(builder, SPA_PARAM_BUFFERS_dataType, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Flags, 0);
    // The property is a mask with one bit for each memory type, so the type's number is shifted
    // into its bit. Setting one bit leaves the link no other type.
    spa_pod_builder_int(builder, 1 << memory);
    spa_pod_builder_pop(builder, &choice);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(builder, &object));
}

// Asks for room in each buffer for the header in which fill() puts the time and the sequence
// number.
const spa_pod *headerMeta(spa_pod_builder *builder)
{
    spa_pod_frame object;
    spa_pod_builder_push_object(builder, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    spa_pod_builder_prop(builder, SPA_PARAM_META_type, 0);
    spa_pod_builder_id(builder, SPA_META_Header);
    spa_pod_builder_prop(builder, SPA_PARAM_META_size, 0);
    spa_pod_builder_int(builder, sizeof(spa_meta_header));
    return static_cast<const spa_pod *>(spa_pod_builder_pop(builder, &object));
}

void onStateChanged(void *data, pw_stream_state, pw_stream_state state, const char *error)
{
    auto *producer = static_cast<Producer *>(data);
    switch (state) {
    case PW_STREAM_STATE_ERROR:
        producer->fail(error != nullptr ? error : "stream error");
        return;
    case PW_STREAM_STATE_UNCONNECTED:
        producer->fail("disconnected from PipeWire");
        return;
    // The stream comes here when it is ready and again when a consumer stops taking frames. The
    // node id is asked for here, and if it is not valid yet, the next pause tries again.
    case PW_STREAM_STATE_PAUSED:
        if (!producer->announced) {
            const uint32_t node = pw_stream_get_node_id(producer->stream);
            if (node != SPA_ID_INVALID) {
                std::printf("node %u\n", node);
                // Output to a pipe is held back until its buffer is full, so without the flush a
                // test waiting for this line would not see it.
                std::fflush(stdout);
                producer->announced = true;
            }
        }
        producer->stopTimer();
        return;
    case PW_STREAM_STATE_STREAMING:
        // Once a stall has sent its frames, the timer stays off, even if a consumer pauses and
        // resumes the stream or another one links.
        if (producer->options.fault != Fault::Stall ||
            producer->sent < producer->options.stallAfter)
            producer->startTimer();
        return;
    case PW_STREAM_STATE_CONNECTING:
        return;
    }
}

// Answers the agreed format with the buffers and metadata wanted, which has to happen before
// buffers can be set up and onAddBuffer() called. A null param means that the format was cleared,
// so there is nothing to answer.
void onParamChanged(void *data, uint32_t id, const spa_pod *param)
{
    auto *producer = static_cast<Producer *>(data);
    if (param == nullptr || id != SPA_PARAM_Format)
        return;
    // Only one fixed format was offered, so a format set at all is that one.
    std::array<uint8_t, 1024> storage{};
    spa_pod_builder builder;
    spa_pod_builder_init(&builder, storage.data(), storage.size());
    // Both pods are built into the same storage, one after the other; a braced list is evaluated
    // from left to right.
    std::array<const spa_pod *, 2> params{
        bufferParam(&builder, producer->picture, producer->options.memory), headerMeta(&builder)};
    pw_stream_update_params(producer->stream, params.data(), params.size());
}

// Copies the frame and describes it correctly first, then lets the fault falsify one field of the
// chunk. The pixel bytes are the same with or without a chunk fault.
void fill(Producer &producer, spa_buffer *buffer)
{
    spa_data &data = buffer->datas[0];
    const Options &options = producer.options;
    // The format fault overrules --blank, because the blank frame is not in YUY2. A stall sends
    // the blank frame even when a PNG was given.
    const bool blank =
        (options.blank || options.fault == Fault::Stall) && options.fault != Fault::Format;
    const Frame &frame = blank ? producer.blank : producer.picture;
    // Never copies past the end of the buffer. If the buffer is smaller than the frame, the rest
    // is dropped and the chunk size tells the shorter length.
    const size_t size = std::min<size_t>(frame.bytes.size(), data.maxsize);
    std::memcpy(data.data, frame.bytes.data(), size);

    spa_chunk &chunk = *data.chunk;
    chunk.offset = 0;
    chunk.size = static_cast<uint32_t>(size);
    chunk.stride = static_cast<int32_t>(frame.stride);
    chunk.flags = SPA_CHUNK_FLAG_NONE;
    switch (options.fault) {
    case Fault::Short:
        // For 640x480 BGRx in a memfd, the buffer has 1228800 bytes and the chunk claims 1231360,
        // one row of 2560 too many.
        chunk.size = data.maxsize + frame.stride;
        break;
    case Fault::Truncated:
        // The same frame claims 2560 * 479 = 1226240 bytes, so its last row is missing.
        chunk.size = frame.stride * (frame.height - 1);
        break;
    case Fault::Stride:
        // The stride becomes 5120 while the size stays 1228800, but 480 such rows would need
        // 2457600 bytes.
        chunk.stride = static_cast<int32_t>(frame.stride * 2);
        break;
    case Fault::Offset:
        // The size stays that of the frame, so all the bytes the chunk points to lie beyond the
        // buffer.
        chunk.offset = data.maxsize;
        break;
    case Fault::Empty:
        chunk.size = 0;
        break;
    case Fault::None:
    case Fault::Stall:
    case Fault::Format:
        break;
    }

    auto *header = static_cast<spa_meta_header *>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    // Null when the buffer has no header metadata; the frame is then sent without a time or
    // number.
    if (header != nullptr) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        header->flags = 0;
        header->offset = 0;
        header->pts = SPA_TIMESPEC_TO_NSEC(&now);
        header->dts_offset = 0;
        // Starts at 0, as onProcess() raises the count only after the buffer is queued.
        header->seq = producer.sent;
    }
}

// Supplies the memory for each new buffer, as the stream is connected with
// PW_STREAM_FLAG_ALLOC_BUFFERS when memfds are used. With --memory ptr the daemon allocates, and
// there is nothing to do.
void onAddBuffer(void *data, pw_buffer *buffer)
{
    auto *producer = static_cast<Producer *>(data);
    if (producer->options.memory != SPA_DATA_MemFd)
        return;
    spa_data &plane = buffer->buffer->datas[0];
    // Until set here, the type holds the kinds of memory the link allows.
    if ((plane.type & (1u << SPA_DATA_MemFd)) == 0) {
        producer->fail("the link does not take memfd buffers");
        return;
    }
    const auto size = static_cast<uint32_t>(producer->picture.bytes.size());
    // Sealing has to be allowed at creation, or adding the seals below would fail.
    const int fd = memfd_create("picture_stream", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, size) < 0) {
        if (fd >= 0)
            close(fd);
        producer->fail("cannot make a memfd");
        return;
    }
    // The size must be set before this, as the seals fix it for good, for the consumer as well. A
    // mapping on either side can then not lose its pages to a shrinking file. Writing stays
    // possible because buffers are reused for later frames.
    fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
    // Shared, so that what fill() writes here reaches the consumer through the descriptor.
    void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        producer->fail("cannot map a memfd");
        return;
    }
    // From here the type names one kind of memory instead of a mask, and onRemoveBuffer() relies
    // on that to know its own buffers.
    plane.type = SPA_DATA_MemFd;
    plane.flags = SPA_DATA_FLAG_READWRITE;
    plane.fd = fd;
    plane.mapoffset = 0;
    plane.maxsize = size;
    plane.data = mapped;
}

// Undoes onAddBuffer() for one buffer. Memory of another type was not made here and is left alone.
// maxsize must still be the mapped size, since munmap() uses it.
void onRemoveBuffer(void *, pw_buffer *buffer)
{
    spa_data &plane = buffer->buffer->datas[0];
    if (plane.type != SPA_DATA_MemFd || plane.data == nullptr)
        return;
    munmap(plane.data, plane.maxsize);
    close(static_cast<int>(plane.fd));
    plane.data = nullptr;
}

void onProcess(void *data)
{
    auto *producer = static_cast<Producer *>(data);
    // A stream that is not driving is called every graph cycle; send only at our own rate.
    if (!producer->due)
        return;
    pw_buffer *buffer = pw_stream_dequeue_buffer(producer->stream);
    // The frame stays due when no buffer is free, so the next cycle tries again.
    if (buffer == nullptr)
        return;
    producer->due = false;
    if (buffer->buffer->n_datas < 1 || buffer->buffer->datas[0].data == nullptr) {
        producer->fail("a buffer came without mapped memory");
        return;
    }
    fill(*producer, buffer->buffer);
    pw_stream_queue_buffer(producer->stream, buffer);
    ++producer->sent;
    // With the default of 3, the third frame raises the count to 3 and stops the timer. No frame
    // falls due after that, but the stream stays connected and the program keeps running until it
    // is stopped.
    if (producer->options.fault == Fault::Stall && producer->sent >= producer->options.stallAfter) {
        producer->stopTimer();
        std::fprintf(stderr, "picture_stream: stalled after %u frames\n", producer->sent);
    }
}

void onTimer(void *data, uint64_t)
{
    auto *producer = static_cast<Producer *>(data);
    producer->due = true;
    // When this stream drives the graph, a cycle starts only if it is triggered here. Otherwise
    // another node sets the pace, and onProcess() finds the frame due in its next cycle.
    if (pw_stream_is_driving(producer->stream))
        pw_stream_trigger_process(producer->stream);
}

// Leaves the exit code alone, so stopping a stream that had no failure returns 0.
void onSignal(void *data, int)
{
    pw_main_loop_quit(static_cast<Producer *>(data)->loop);
}

} // namespace

// Checks the arguments and packs the frames before touching PipeWire, then runs the loop until a
// signal or a failure ends it. Returns 2 for bad arguments or an unreadable picture, 1 when the
// stream fails and 0 after a normal stop.
int main(int argc, char **argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fputs(usage, stderr);
        return 2;
    }

    Producer producer;
    producer.options = *options;
    QImage image;
    if (!options->picture.empty()) {
        if (!image.load(QString::fromStdString(options->picture))) {
            std::fprintf(stderr, "picture_stream: cannot read %s\n", options->picture.c_str());
            return 2;
        }
    } else {
        // Its pixels are never set or read; without a PNG only the size is used.
        image = QImage(static_cast<int>(options->width), static_cast<int>(options->height),
                       QImage::Format_RGBA8888);
    }
    QImage plain(image.size(), QImage::Format_RGBA8888);
    plain.fill(Qt::white);
    producer.blank = pack(plain, options->layout, options->rowPadding);
    // The format fault comes first, so it replaces the pixels of a PNG too and keeps only its
    // size. Without a picture, the blank frame serves as both.
    producer.picture =
        options->fault == Fault::Format ? packedYuy2(static_cast<uint32_t>(image.width()),
                                                     static_cast<uint32_t>(image.height()))
        : options->picture.empty()      ? producer.blank
                                        : pack(image, options->layout, options->rowPadding);

    pw_init(&argc, &argv);
    producer.loop = pw_main_loop_new(nullptr);
    pw_loop *loop = pw_main_loop_get_loop(producer.loop);
    addSignal(loop, SIGINT, onSignal, &producer);
    addSignal(loop, SIGTERM, onSignal, &producer);
    // Made before the stream is connected, because state changes start and stop it.
    producer.timer = addTimer(loop, onTimer, &producer);

    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onStateChanged;
    events.param_changed = onParamChanged;
    events.process = onProcess;
    events.add_buffer = onAddBuffer;
    events.remove_buffer = onRemoveBuffer;
    // A screen's stream as a compositor publishes it: a video source that is linked to whoever
    // asks for its node, never linked anywhere by itself.
    producer.stream =
        pw_stream_new_simple(loop, "picture_stream",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_ROLE,
                                               "Screen", PW_KEY_MEDIA_CLASS, "Video/Source",
                                               PW_KEY_NODE_NAME, "varnok-picture-stream", nullptr),
                             &events, &producer);
    if (producer.stream == nullptr) {
        std::fprintf(stderr, "picture_stream: cannot create a stream: %s\n", std::strerror(errno));
        return 1;
    }

    std::array<uint8_t, 1024> storage{};
    spa_pod_builder builder;
    spa_pod_builder_init(&builder, storage.data(), storage.size());
    const spa_pod *format = enumFormat(&builder, producer.picture, options->fps);
    // Either onAddBuffer() brings the memory, or the stream maps what the daemon allocated, so
    // that fill() has a pointer to write to.
    const pw_stream_flags memory = options->memory == SPA_DATA_MemFd ? PW_STREAM_FLAG_ALLOC_BUFFERS
                                                                     : PW_STREAM_FLAG_MAP_BUFFERS;
    // The driver flag lets the timer set the pace of the graph. Without a flag for realtime
    // processing, onProcess() runs on the main loop like the other callbacks.
    const int connected =
        pw_stream_connect(producer.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | memory), &format, 1);
    if (connected < 0) {
        // A failed connect returns a negative errno value, so the sign is turned for strerror().
        std::fprintf(stderr, "picture_stream: cannot connect: %s\n", std::strerror(-connected));
        return 1;
    }

    pw_main_loop_run(producer.loop);
    producer.stopping = true;

    // The stream goes before its loop: destroying it still calls back, to remove buffers and
    // report the new state, and those callbacks use the producer and its loop.
    pw_stream_destroy(producer.stream);
    pw_main_loop_destroy(producer.loop);
    pw_deinit();
    return producer.exitCode;
}

// A program that opens the camera as other programs do: it loads the module by path.
//   vcam-test-consumer <module> list
//       prints each offered type as "type <format> <width>x<height> <interval>".
//   vcam-test-consumer <module> read <format|-> <width> <height> <frames> <file>
//       chooses that type ("-": the current one), prints "current ..." and reads <frames>
//       samples into <file> (raw video in NUT, whose stream ffprobe reads), one line per sample:
//       "sample <n> <microseconds since the first> <width>x<height> <format> <first luma byte>
//       <its start> <the previous sample's return>", the last two in microseconds on the same
//       scale (the start is the camera's due time: with no stream clock given, its clock is the
//       monotonic one; the return is when this program handed the previous sample back, -1 for
//       the first), and keeps the last sample in <file>.last; "done" at the end.
//   Standard input "stop" ends the reading early.
#include "talvo-vcam.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Entry points of the module under test, filled by bind in main. canUnload takes no camera, so it
// can still be asked after the last one is released.
struct Api {
    tvc_vcam_t *(*create)();
    unsigned long (*release)(tvc_vcam_t *);
    int (*count)(tvc_vcam_t *);
    bool (*at)(tvc_vcam_t *, int, tvc_vcam_type *);
    bool (*current)(tvc_vcam_t *, tvc_vcam_type *);
    bool (*set)(tvc_vcam_t *, const tvc_vcam_type *);
    bool (*connect)(tvc_vcam_t *, tvc_vcam_sink_cb, void *);
    void (*disconnect)(tvc_vcam_t *);
    int (*pause)(tvc_vcam_t *);
    int (*run)(tvc_vcam_t *);
    int (*stop)(tvc_vcam_t *);
    bool (*canUnload)();
};

// T is deduced from the field, so the address is cast to the type that Api declares; dlsym knows
// nothing of signatures, so a field has to match the module's function by hand. False means that
// the symbol is missing.
template <typename T> bool bind(void *library, const char *name, T &function)
{
    function = reinterpret_cast<T>(dlsym(library, name));
    return function != nullptr;
}

// Any format other than I420 and YUY2 is taken as NV12, so a new camera format needs its own case
// here.
AVPixelFormat pixelFormat(int format)
{
    switch (format) {
    case TVC_VCAM_I420: return AV_PIX_FMT_YUV420P;
    case TVC_VCAM_YUY2: return AV_PIX_FMT_YUYV422;
    default: return AV_PIX_FMT_NV12;
    }
}

// State shared by main and the sample callback. main fills wanted, type, output and stream before
// it connects; from then on got and stopped are accessed under lock while samples may arrive.
struct Reader {
    std::mutex lock;
    std::condition_variable done;
    long wanted = 0, got = 0;
    std::chrono::steady_clock::time_point first, returned;
    tvc_vcam_type type{};
    AVFormatContext *output = nullptr;
    AVStream *stream = nullptr;
    std::vector<uint8_t> last;
    bool stopped = false;
};

void onSample(void *param, const tvc_vcam_sample *sample)
{
    auto *reader = static_cast<Reader *>(param);
    std::lock_guard<std::mutex> guard(reader->lock);
    // Samples beyond the wanted count, or after main has set stopped, leave the file, the count
    // and the last picture untouched.
    if (reader->got >= reader->wanted || reader->stopped)
        return;
    // The type is kept between samples, since new_type may be null; the printed size and the size
    // check below rely on the kept one.
    if (sample->new_type)
        reader->type = *sample->new_type;
    const auto now = std::chrono::steady_clock::now();
    // Must be set before the times are computed, as they are all relative to it; the first sample
    // therefore prints 0.
    if (reader->got == 0)
        reader->first = now;
    ++reader->got;
    const auto sinceFirst = [reader](std::chrono::steady_clock::time_point t) {
        return long(std::chrono::duration_cast<std::chrono::microseconds>(t - reader->first).count());
    };
    // The start is divided by 10 to get microseconds, then taken relative to the first arrival.
    // With a start of 50000000 and a first arrival at 4990000 microseconds it prints 5000000 -
    // 4990000 = 10000; a sample due before the first arrival prints a negative number.
    const long first = long(
        std::chrono::duration_cast<std::chrono::microseconds>(reader->first.time_since_epoch()).count());
    std::printf("sample %ld %ld %dx%d %d %d %ld %ld\n", reader->got, sinceFirst(now), reader->type.width,
                reader->type.height, reader->type.format, sample->size ? sample->data[0] : -1,
                long(sample->start / 10) - first, reader->got == 1 ? -1L : sinceFirst(reader->returned));
    std::fflush(stdout);
    // Copied because main writes the picture to disk only after the camera has been stopped.
    reader->last.assign(sample->data, sample->data + sample->size);
    // The NUT header fixed the picture size, so a sample of another size is counted and kept as
    // the last one but not written to the stream.
    if (reader->output && reader->type.width == reader->stream->codecpar->width
        && reader->type.height == reader->stream->codecpar->height) {
        AVPacket *packet = av_packet_alloc();
        if (packet && av_new_packet(packet, int(sample->size)) == 0) {
            std::memcpy(packet->data, sample->data, sample->size);
            // Time stamps count samples at a nominal 30 per second, not arrival times. A sample
            // that is not written leaves a gap in them.
            packet->pts = reader->got - 1;
            packet->dts = packet->pts;
            packet->duration = 1;
            packet->stream_index = 0;
            packet->flags |= AV_PKT_FLAG_KEY;
            // Writing the header may replace the stream's time base, so the stamps are converted:
            // at 1/90000, stamp 2 becomes 6000.
            av_packet_rescale_ts(packet, AVRational{1, 30}, reader->stream->time_base);
            av_interleaved_write_frame(reader->output, packet);
        }
        // The write call has taken over the packet's data, so this frees the emptied packet; it
        // also covers a failed allocation, where the pointer is null.
        av_packet_free(&packet);
    }
    if (reader->got >= reader->wanted)
        reader->done.notify_all();
    // Taken last, so it includes the time spent printing and writing; the next sample's line
    // reports it.
    reader->returned = std::chrono::steady_clock::now();
}

// Needs reader.type to be final, because the size and format go into the header here.
bool openOutput(Reader &reader, const char *file)
{
    if (avformat_alloc_output_context2(&reader.output, nullptr, "nut", file) < 0)
        return false;
    reader.stream = avformat_new_stream(reader.output, nullptr);
    AVCodecParameters *par = reader.stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->width = reader.type.width;
    par->height = reader.type.height;
    par->format = pixelFormat(reader.type.format);
    // Raw video has no header of its own, so the tag tells a reader of the file the pixel layout.
    par->codec_tag = avcodec_pix_fmt_to_codec_tag(AVPixelFormat(par->format));
    reader.stream->time_base = AVRational{1, 30};
    return avio_open(&reader.output->pb, file, AVIO_FLAG_WRITE) >= 0 && avformat_write_header(reader.output, nullptr) >= 0;
}

} // namespace

// Exit codes tell the failing step: 1 arguments, 3 load, 4 missing symbol, 5 create, 6 type not
// offered, 7 output file, 8 connect or start.
int main(int argc, char **argv)
{
    if (argc < 3)
        return 1;
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("no library: %s\n", dlerror());
        return 3;
    }
    Api api{};
    if (!bind(library, "tvc_vcam_create", api.create) || !bind(library, "tvc_vcam_release", api.release)
        || !bind(library, "tvc_vcam_type_count", api.count) || !bind(library, "tvc_vcam_type_at", api.at)
        || !bind(library, "tvc_vcam_current_type", api.current) || !bind(library, "tvc_vcam_set_type", api.set)
        || !bind(library, "tvc_vcam_connect", api.connect) || !bind(library, "tvc_vcam_disconnect", api.disconnect)
        || !bind(library, "tvc_vcam_pause", api.pause) || !bind(library, "tvc_vcam_run", api.run)
        || !bind(library, "tvc_vcam_stop", api.stop) || !bind(library, "tvc_vcam_can_unload_now", api.canUnload))
        return 4;
    tvc_vcam_t *camera = api.create();
    if (!camera)
        return 5;
    int result = 0;
    const std::string mode = argv[2];
    if (mode == "list") {
        const int count = api.count(camera);
        for (int i = 0; i < count; ++i) {
            tvc_vcam_type type{};
            if (api.at(camera, i, &type))
                std::printf("type %d %dx%d %lld\n", type.format, type.width, type.height, (long long)type.interval);
        }
    } else if (mode == "read" && argc >= 8) {
        // The camera gets a pointer to this local, so it must be stopped and disconnected before
        // the block ends.
        Reader reader;
        api.current(camera, &reader.type);
        if (std::strcmp(argv[3], "-") != 0) {
            tvc_vcam_type wanted{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), reader.type.interval};
            bool chosen = false;
            // Format and size decide the match, not the interval. The offered type itself is set,
            // with the camera's own interval, and a refused one lets the search go on.
            for (int i = 0, count = api.count(camera); i < count && !chosen; ++i) {
                tvc_vcam_type offered{};
                if (api.at(camera, i, &offered) && offered.format == wanted.format && offered.width == wanted.width
                    && offered.height == wanted.height)
                    chosen = api.set(camera, &offered);
            }
            if (!chosen) {
                std::printf("type not offered\n");
                api.release(camera);
                return 6;
            }
            api.current(camera, &reader.type);
        }
        std::printf("current %d %dx%d %lld\n", reader.type.format, reader.type.width, reader.type.height,
                    (long long)reader.type.interval);
        std::fflush(stdout);
        reader.wanted = std::atol(argv[6]);
        if (!openOutput(reader, argv[7]))
            result = 7;
        // The output is open by now because onSample uses it. The calls run in the order connect,
        // pause, run, and the first failure skips the rest.
        if (!result && (!api.connect(camera, onSample, &reader) || api.pause(camera) != 0 || api.run(camera) != 0))
            result = 8;
        if (!result) {
            std::unique_lock<std::mutex> guard(reader.lock);
            // The lock is held only to look at the count and is released while polling, or
            // onSample would block. The 50 ms limit bounds how late the last sample is noticed.
            while (reader.got < reader.wanted) {
                guard.unlock();
                pollfd in{0, POLLIN, 0};
                if (poll(&in, 1, 50) > 0) {
                    char text[16] = {};
                    // End of input ends the reading as "stop" does; other text is consumed and
                    // ignored. The buffer is zeroed and read one byte short, so it stays
                    // terminated.
                    if (read(0, text, sizeof text - 1) <= 0 || std::strncmp(text, "stop", 4) == 0) {
                        guard.lock();
                        reader.stopped = true;
                        break;
                    }
                }
                guard.lock();
            }
        }
        // Both calls also run after a failed start, and come before the trailer because onSample
        // writes to the same output.
        api.stop(camera);
        api.disconnect(camera);
        if (reader.output) {
            av_write_trailer(reader.output);
            avio_closep(&reader.output->pb);
            avformat_free_context(reader.output);
        }
        // Written even when no sample came; the file is then empty.
        if (std::FILE *last = std::fopen((std::string(argv[7]) + ".last").c_str(), "wb")) {
            std::fwrite(reader.last.data(), 1, reader.last.size(), last);
            std::fclose(last);
        }
    } else {
        result = 1;
    }
    api.release(camera);
    // Asked after the release but before dlclose, while the function is still mapped. These lines
    // also appear after failures 7 and 8, so only the exit code shows success.
    std::printf("unload %d\n", api.canUnload() ? 1 : 0);
    std::printf("done\n");
    std::fflush(stdout);
    dlclose(library);
    return result;
}

/*
 * Copies one live stream to several targets, with one thread for each accepted target. start()
 * files a Copy under the broadcast's seq and launches run(), which repeats copyOnce() with short
 * pauses, so a lost source or target is simply opened again. stop() and the destructor take the
 * copies out of the map under the mutex, set their stopping flags and join the threads outside the
 * lock. That flag is read by the loops here and by libavformat's blocking calls.
 */
#include "RelayForwarder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <chrono>
#include <cstdio>

namespace {

// libavformat polls this during blocking network calls; a non-zero answer aborts the call, so a
// stop need not wait for a silent peer.
int interrupted(void *opaque)
{
    return static_cast<std::atomic<bool> *>(opaque)->load() ? 1 : 0;
}

// The address without its key, for the log: everything before the last '/'.
std::string withoutKey(const std::string &address)
{
    // "base/app/key" becomes "base/app/…"; an address without a slash is not shown at all, since
    // it cannot be told apart from a key.
    const auto slash = address.rfind('/');
    return slash == std::string::npos ? std::string("(an address)") : address.substr(0, slash) + "/…";
}

// One pass: opens the source and the target and copies packets until either ends or the copy
// is stopped. Whether any packet was written.
bool copyOnce(std::atomic<bool> &stopping, const std::string &source, const std::string &target)
{
    AVFormatContext *input = avformat_alloc_context();
    if (!input)
        return false;
    // The context is allocated by hand so that the callback is in place before the open, which can
    // itself block for long.
    input->interrupt_callback = {interrupted, &stopping};
    AVDictionary *options = nullptr;
    // Listening on a stream that has not begun yet: nginx holds the player until it does.
    av_dict_set(&options, "rtmp_live", "live", 0);
    // A failed open frees the context itself, so only the options are left to free here.
    if (avformat_open_input(&input, source.c_str(), nullptr, &options) < 0) {
        av_dict_free(&options);
        return false;
    }
    av_dict_free(&options);
    bool wrote = false;
    AVFormatContext *output = nullptr;
    if (avformat_find_stream_info(input, nullptr) >= 0
        && avformat_alloc_output_context2(&output, nullptr, "flv", target.c_str()) >= 0 && output) {
        output->interrupt_callback = {interrupted, &stopping};
        // Input index to output index, -1 for streams left out. Data, video, audio gives -1, 0, 1.
        std::vector<int> mapped(input->nb_streams, -1);
        int count = 0;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVCodecParameters *parameters = input->streams[i]->codecpar;
            if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            AVStream *stream = avformat_new_stream(output, nullptr);
            if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
                break;
            // A tag from the source's container may not suit FLV; zero lets the muxer choose its
            // own.
            stream->codecpar->codec_tag = 0;
            mapped[i] = count++;
        }
        AVIOInterruptCB callback{interrupted, &stopping};
        if (count > 0 && avio_open2(&output->pb, target.c_str(), AVIO_FLAG_WRITE, &callback, nullptr) >= 0) {
            // The target is no file: the header's length and size are never written back.
            AVDictionary *muxing = nullptr;
            av_dict_set(&muxing, "flvflags", "no_duration_filesize", 0);
            const bool headed = avformat_write_header(output, &muxing) >= 0;
            av_dict_free(&muxing);
            if (headed) {
                AVPacket *packet = av_packet_alloc();
                while (packet && !stopping.load() && av_read_frame(input, packet) >= 0) {
                    const int index = packet->stream_index;
                    if (index >= 0 && unsigned(index) < mapped.size() && mapped[index] >= 0) {
                        // The output time base is read after the header is written, because the
                        // muxer may change it there. 3600 ticks of 1/90000 become 40 of 1/1000.
                        av_packet_rescale_ts(packet, input->streams[index]->time_base,
                                             output->streams[mapped[index]]->time_base);
                        packet->stream_index = mapped[index];
                        packet->pos = -1;
                        // The call takes over the packet's reference, so the unref afterwards
                        // finds it blank.
                        if (av_interleaved_write_frame(output, packet) < 0) {
                            av_packet_unref(packet);
                            break;
                        }
                        wrote = true;
                    }
                    av_packet_unref(packet);
                }
                av_packet_free(&packet);
                // Reached only after a successful header, which the trailer requires.
                av_write_trailer(output);
            }
            avio_closep(&output->pb);
        }
    }
    // Freeing the context does not close its I/O, hence the avio_closep before; a null output is
    // accepted.
    avformat_free_context(output);
    avformat_close_input(&input);
    return wrote;
}

} // namespace

RelayForwarder::~RelayForwarder()
{
    // Every flag is set before the first join, so the threads wind down together rather than one
    // after another.
    std::map<std::string, std::vector<std::unique_ptr<Copy>>> copies;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copies.swap(m_copies);
    }
    for (auto &[seq, list] : copies)
        for (auto &copy : list)
            copy->stopping = true;
    for (auto &[seq, list] : copies)
        for (auto &copy : list)
            if (copy->thread.joinable())
                copy->thread.join();
}

void RelayForwarder::start(const std::string &seq, const std::string &source, const std::vector<std::string> &targets)
{
    // libavformat's own lines would repeat every try while a target is away; the copy says it once.
    av_log_set_level(AV_LOG_QUIET);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto &list = m_copies[seq];
    for (const std::string &target : targets) {
        // A target equal to the source would publish the stream onto itself.
        if (target.empty() || target == source)
            continue;
        auto copy = std::make_unique<Copy>();
        // The thread holds a bare pointer to the Copy. It stays valid when the list grows, as the
        // Copy lives on the heap, and the Copy is destroyed only after its thread is joined.
        copy->thread = std::thread(&RelayForwarder::run, copy.get(), source, target);
        list.push_back(std::move(copy));
    }
}

// Blocks until the threads have ended; an unknown seq returns at once.
void RelayForwarder::stop(const std::string &seq)
{
    std::vector<std::unique_ptr<Copy>> list;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_copies.find(seq);
        if (found == m_copies.end())
            return;
        list.swap(found->second);
        m_copies.erase(found);
    }
    for (auto &copy : list)
        copy->stopping = true;
    for (auto &copy : list)
        if (copy->thread.joinable())
            copy->thread.join();
}

void RelayForwarder::run(Copy *copy, std::string source, std::string target)
{
    bool reported = false;
    while (!copy->stopping.load()) {
        // A pass that wrote something ends the outage, so the next failure is reported anew.
        if (copyOnce(copy->stopping, source, target)) {
            reported = false;
        } else if (!reported && !copy->stopping.load()) {
            // Said once per outage: the source may simply not have begun yet.
            std::fprintf(stderr, "talvo-services: no stream forwarded to %s yet, trying again\n",
                         withoutKey(target).c_str());
            reported = true;
        }
        // Half a second between tries, cut short by a stop.
        for (int i = 0; i < 10 && !copy->stopping.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

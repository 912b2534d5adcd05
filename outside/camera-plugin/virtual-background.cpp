/*
 * Turns the studio's background settings into JSON for the renderer's segmentation filter and into
 * a picture or video frame drawn behind the person. Keys read from the settings reach the frame
 * path through Apply, which only stores them under the lock; Compose takes them over at its next
 * frame. Compose opens a file again only when the resolved name or the play mode changes, asks the
 * decoder for the picture due at the given time and blends it in by the frame's alpha. The lock
 * covers that handover alone: the open file, the decoder and the failure flag have no lock, so
 * Compose and TakeFailure must run on one thread.
 */
#include "virtual-background.h"

#include <nlohmann/json.hpp>

#include <util/base.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// ---- the keys

SegmentationKeys SegmentationKeys::read(obs_data_t *settings)
{
    SegmentationKeys keys;
    keys.selectType = int(obs_data_get_int(settings, "background_select_type"));
    keys.tempOrigin = obs_data_get_int(settings, "is_temp_origin") == 1;
    keys.blurEnable = obs_data_get_bool(settings, "blur_enable");
    keys.blur = int(obs_data_get_int(settings, "blur"));
    keys.motion = obs_data_get_bool(settings, "motion");
    keys.path = obs_data_get_string(settings, "path");
    keys.stillPath = obs_data_get_string(settings, "stop_motion_file_path");
    const char *src[] = {"src_rect_x", "src_rect_y", "src_rect_cx", "src_rect_cy"};
    const char *dst[] = {"dst_rect_x", "dst_rect_y", "dst_rect_cx", "dst_rect_cy"};
    // Rectangles that were never sent show the whole picture on the whole frame.
    if (obs_data_has_user_value(settings, "src_rect_cx"))
        for (int i = 0; i < 4; ++i)
            keys.src[i] = obs_data_get_double(settings, src[i]);
    // The width key stands for the whole rectangle: once it is set, all four values are read, and
    // one that was left out no longer keeps the member's initial value.
    if (obs_data_has_user_value(settings, "dst_rect_cx"))
        for (int i = 0; i < 4; ++i)
            keys.dst[i] = obs_data_get_double(settings, dst[i]);
    keys.horizontalFlip = obs_data_get_bool(settings, "horizontal_flip");
    keys.verticalFlip = obs_data_get_bool(settings, "vertical_flip");
    return keys;
}

// Works on the effective type, in which a pressed preview overrides the selection. Type 3 gives
// vb_enable true and mode 2 without blur; a value outside 1 to 3, say 7, gives vb_enable false and
// mode 0.
std::string SegmentationKeys::rendererSettings(std::uint64_t generation) const
{
    // While the preview is pressed the studio sends origin without blur: the values say it.
    const int type = tempOrigin ? 1 : selectType;
    nlohmann::json settings;
    settings["vb_enable"] = type >= 1 && type <= 3;
    settings["vb_select_type"] = type == 1 ? 1 : type == 2 || type == 3 ? 2 : 0;
    settings["blur_enable"] = type == 1 && !tempOrigin && blurEnable;
    // The amount is sent even when blur_enable is false; 140 goes out as 100 and -5 as 0.
    settings["blur"] = tempOrigin ? 0 : std::clamp(blur, 0, 100);
    if (generation > 0)
        settings["generation"] = generation;
    return settings.dump();
}

// Looks at neither the selection nor tempOrigin, so it can be true while backgroundFile is empty;
// callers have to check the file as well.
bool SegmentationKeys::playsVideo() const
{
    return motion && !path.empty();
}

std::string SegmentationKeys::backgroundFile() const
{
    if (tempOrigin || selectType != 3)
        return std::string();
    if (playsVideo())
        return resolveConfigPath(path);
    return resolveConfigPath(stillPath.empty() ? path : stillPath);
}

// With HOME=/home/u and no XDG_CONFIG_HOME, "bg/a.png" becomes "/home/u/.config/bg/a.png"; an
// XDG_CONFIG_HOME set to nothing counts as unset. An empty path stays empty, because Compose reads
// that as no background.
std::string resolveConfigPath(const std::string &path)
{
    if (path.empty() || path.front() == '/')
        return path;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base = config && *config ? config : std::string();
    if (base.empty()) {
        const char *home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/" + path;
}

// ---- the decoder

struct BackgroundPicture::Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scaler = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    bool play = false;
    bool still = false;
    bool haveFrame = false;
    double timeBase = 0;
    // Time in seconds of the picture now in pixels; below zero until a picture has given a time.
    double framePts = -1;
    // The clock time at which the video's second 0 falls; 0 means the clock has not been tied to
    // the video yet.
    std::uint64_t startNs = 0;
    int width = 0;
    int height = 0;
    // BGRA rows of exactly width * 4 bytes without padding, which Composite relies on when it
    // steps through the picture.
    std::vector<std::uint8_t> pixels;

    // Each of these calls accepts a null pointer, so a decoder that Open gave up on halfway is
    // released here too.
    ~Decoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // The next decoded picture into pixels; false at the end or on an error.
    bool Next()
    {
        // Asks the decoder for a picture first and feeds it a packet only when none is ready,
        // since one packet may give no picture or several.
        while (true) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                Convert();
                av_frame_unref(frame);
                return true;
            }
            if (got == AVERROR_EOF)
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                // At the end of the file a null packet makes the decoder hand out the pictures it
                // still holds; after those it reports AVERROR_EOF, which ends the loop.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            // Every packet read holds a reference, also one of another stream that was not sent
            // on, and must be released before the next read.
            av_packet_unref(packet);
        }
    }

    void Convert()
    {
        // Source and target have the same size, so only the pixel format changes here; fitting to
        // the frame is left to Composite. The cached context is replaced by itself when size or
        // format changes within the stream.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                      nullptr);
        if (!scaler)
            return;
        width = frame->width;
        height = frame->height;
        pixels.resize(std::size_t(width) * height * 4);
        std::uint8_t *planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
        int lines[4] = {width * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, lines);
        const std::int64_t pts = frame->best_effort_timestamp;
        // Ticks become seconds: 3000 ticks of 1/90000 give 0.033. A picture without a timestamp is
        // placed 1/30 second after the one before.
        framePts = pts == AV_NOPTS_VALUE ? framePts + 1.0 / 30 : double(pts) * timeBase;
        haveFrame = true;
    }

    bool Rewind()
    {
        if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // A decoder that has reached its end gives nothing more until it is flushed, so seeking
        // alone would not restart the video.
        avcodec_flush_buffers(codec);
        return true;
    }
};

// Defaulted here and not in the header, because unique_ptr needs the complete Decoder to destroy
// it.
BackgroundPicture::BackgroundPicture() = default;
BackgroundPicture::~BackgroundPicture() = default;

void BackgroundPicture::Close()
{
    m.reset();
}

// Builds the decoder in a local and moves it into m only after a first picture was decoded. The
// old one is closed before that, so a failed Open leaves nothing open.
bool BackgroundPicture::Open(const std::string &file, bool play)
{
    Close();
    auto d = std::make_unique<Decoder>();
    if (avformat_open_input(&d->format, file.c_str(), nullptr, nullptr) < 0
        || avformat_find_stream_info(d->format, nullptr) < 0) {
        blog(LOG_WARNING, "[dshow_input] background '%s' does not open", file.c_str());
        return false;
    }
    const AVCodec *decoder = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d->stream < 0 || !decoder) {
        blog(LOG_WARNING, "[dshow_input] background '%s' holds no picture", file.c_str());
        return false;
    }
    AVStream *stream = d->format->streams[d->stream];
    d->codec = avcodec_alloc_context3(decoder);
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->codec || !d->packet || !d->frame || avcodec_parameters_to_context(d->codec, stream->codecpar) < 0
        || avcodec_open2(d->codec, decoder, nullptr) < 0)
        return false;
    // Must be set before the first Next, whose Convert multiplies by it.
    d->timeBase = av_q2d(stream->time_base);
    d->play = play;
    if (!d->Next()) {
        blog(LOG_WARNING, "[dshow_input] background '%s' gives no picture", file.c_str());
        return false;
    }
    // A still (or a video that is not played) keeps its first picture.
    d->still = !play;
    m = std::move(d);
    return true;
}

// The pointer leads into the decoder's own buffer and holds only until the next Current, Open or
// Close.
const std::uint8_t *BackgroundPicture::Current(std::uint64_t nowNs, int &width, int &height)
{
    if (!m || !m->haveFrame)
        return nullptr;
    if (!m->still) {
        // Ties the clock so that the first picture is due at once: with a picture at 0.5 s and now
        // at 10 s, second 0 falls at 9.5 s.
        if (!m->startNs)
            m->startNs = nowNs - std::uint64_t(std::max(0.0, m->framePts) * 1e9);
        const double elapsed = double(nowNs - m->startNs) / 1e9;
        // Pictures until the clock; at the end the video starts again.
        int steps = 0;
        // Decodes at most eight pictures a call, so a video that has fallen far behind catches up
        // over several frames instead of holding one up.
        while (m->framePts < elapsed && steps++ < 8) {
            if (!m->Next()) {
                // A file that cannot be started again freezes on its last picture; otherwise the
                // clock is tied anew to the first picture of the next round.
                if (!m->Rewind() || !m->Next()) {
                    m->still = true;
                    break;
                }
                m->startNs = nowNs - std::uint64_t(std::max(0.0, m->framePts) * 1e9);
                break;
            }
        }
    }
    width = m->width;
    height = m->height;
    return m->pixels.data();
}

// ---- compositing

void VirtualBackground::Apply(const SegmentationKeys &keys)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_keys = keys;
    m_changed = true;
}

void VirtualBackground::Compose(std::uint8_t *pixels, int width, int height, int pitch, std::uint64_t nowNs)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_changed) {
            // Copied so that the slow work below runs without the lock and Apply never waits for a
            // file to open. Of several commands between two frames only the newest is seen.
            m_shown = m_keys;
            m_changed = false;
        }
    }
    const std::string file = m_shown.backgroundFile();
    const bool plays = m_shown.playsVideo();
    // New rectangles or flips alone do not get in here, so they take effect without restarting a
    // running video.
    if (file != m_openFile || plays != m_openPlays) {
        // Remembered before the open is tried: a file that fails is not tried again on each frame,
        // and its failure is raised once.
        m_openFile = file;
        m_openPlays = plays;
        m_opened = !file.empty() && m_picture.Open(file, plays);
        m_failed = !file.empty() && !m_opened;
        if (file.empty())
            m_picture.Close();
    }
    if (!m_opened)
        return;
    int pictureWidth = 0, pictureHeight = 0;
    const std::uint8_t *picture = m_picture.Current(nowNs, pictureWidth, pictureHeight);
    if (picture)
        Composite(pixels, width, height, pitch, picture, pictureWidth, pictureHeight, m_shown);
}

bool VirtualBackground::TakeFailure(std::string &path, std::string &stillPath)
{
    const bool failed = m_failed;
    m_failed = false;
    if (failed) {
        path = m_shown.path;
        stillPath = m_shown.stillPath;
    }
    return failed;
}

namespace {

// For each of count frame pixels along one axis: the picture pixel drawn there, or -1 outside dst.
std::vector<int> axisMap(int count, int pictureCount, double dstStart, double dstSize, double srcStart,
                         double srcSize, bool flip)
{
    // Example with 4 frame pixels, 8 picture pixels and full rectangles: the centres 0.125, 0.375,
    // 0.625 and 0.875 give 1, 3, 5 and 7, and with flip 7, 5, 3 and 1.
    std::vector<int> map(std::size_t(count), -1);
    if (dstSize <= 0 || srcSize <= 0 || pictureCount <= 0)
        return map;
    for (int i = 0; i < count; ++i) {
        const double f = (i + 0.5) / count;
        double t = (f - dstStart) / dstSize;
        if (t < 0 || t >= 1)
            continue;
        if (flip)
            t = 1 - t;
        const double s = (srcStart + t * srcSize) * pictureCount;
        // A source rectangle that reaches beyond the picture repeats its edge pixels instead of
        // reading outside it.
        map[std::size_t(i)] = std::clamp(int(std::floor(s)), 0, pictureCount - 1);
    }
    return map;
}

} // namespace

void VirtualBackground::Composite(std::uint8_t *pixels, int width, int height, int pitch,
                                  const std::uint8_t *picture, int pictureWidth, int pictureHeight,
                                  const SegmentationKeys &keys)
{
    // Columns and rows map independently, so the positions are worked out once per axis and not
    // for every pixel.
    const std::vector<int> columns =
        axisMap(width, pictureWidth, keys.dst[0], keys.dst[2], keys.src[0], keys.src[2], keys.horizontalFlip);
    const std::vector<int> rows =
        axisMap(height, pictureHeight, keys.dst[1], keys.dst[3], keys.src[1], keys.src[3], keys.verticalFlip);
    for (int y = 0; y < height; ++y) {
        if (rows[std::size_t(y)] < 0)
            continue;
        std::uint8_t *out = pixels + std::size_t(y) * pitch;
        const std::uint8_t *in = picture + std::size_t(rows[std::size_t(y)]) * pictureWidth * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const int column = columns[std::size_t(x)];
            if (column < 0)
                continue;
            const std::uint8_t *bg = in + std::size_t(column) * 4;
            const unsigned a = out[3];
            const unsigned b = 255 - a;
            // Adding 127 before the division rounds to the nearest value: 200 over 100 at alpha
            // 128 is (25600 + 12700 + 127) / 255 = 150. The frame's colours are taken as not yet
            // multiplied by alpha.
            out[0] = std::uint8_t((out[0] * a + bg[0] * b + 127) / 255);
            out[1] = std::uint8_t((out[1] * a + bg[1] * b + 127) / 255);
            out[2] = std::uint8_t((out[2] * a + bg[2] * b + 127) / 255);
            out[3] = 255;
        }
    }
}

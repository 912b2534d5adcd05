#pragma once
// FFmpeg pieces of the synthetic cameras: lavfi pictures and tones, the encoders that turn them
// into MJPEG, H.264, AAC or AC-3, and a transport-stream muxer with chosen packet ids.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace DShow {

// One lavfi source chain ending in a buffer sink.
class LavfiGraph {
public:
    LavfiGraph() = default;
    ~LavfiGraph();
    LavfiGraph(const LavfiGraph &) = delete;
    LavfiGraph &operator=(const LavfiGraph &) = delete;

    // A video chain: picture (a lavfi source, with or without options) at that size, rate and
    // pixel format. A picture that names its own "[out]" is a whole graph, taken as it is: it
    // gives that size, rate and format itself (a file's picture over a canvas, say).
    bool OpenVideo(const std::string &picture, int width, int height, AVRational rate, AVPixelFormat format);
    // A tone: sine at frequency, in frames of frameSize samples (0: as the source gives them).
    bool OpenAudio(double frequency, int sampleRate, int channels, AVSampleFormat format, int frameSize);
    // The next frame, owned by the graph until the next call; null at a failure.
    AVFrame *Next();
    const std::string &Error() const { return m_error; }

private:
    bool Build(const std::string &description, bool video, int frameSize);

    AVFilterGraph *m_graph = nullptr;
    AVFilterContext *m_sink = nullptr;
    AVFrame *m_frame = nullptr;
    std::string m_error;
};

struct EncodedPacket {
    std::vector<uint8_t> data;
    int64_t pts = 0;
    int64_t duration = 0;
    bool key = false;
};

class Encoder {
public:
    Encoder() = default;
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    bool OpenVideo(AVCodecID codec, int width, int height, AVRational rate, AVPixelFormat format);
    bool OpenAudio(AVCodecID codec, int sampleRate, int channels);
    // Encodes a frame (null drains) and appends what comes out.
    bool Encode(AVFrame *frame, std::vector<EncodedPacket> &packets);
    AVCodecContext *Context() const { return m_context; }
    int FrameSize() const { return m_context ? m_context->frame_size : 0; }

private:
    bool Alloc(const AVCodec *codec);

    AVCodecContext *m_context = nullptr;
    AVPacket *m_packet = nullptr;
};

// Muxes one video and one audio stream into MPEG-TS bytes in memory.
class TsMuxer {
public:
    TsMuxer() = default;
    ~TsMuxer();
    TsMuxer(const TsMuxer &) = delete;
    TsMuxer &operator=(const TsMuxer &) = delete;

    bool Open(const AVCodecContext *video, int videoPid, const AVCodecContext *audio, int audioPid);
    bool Write(const EncodedPacket &packet, bool video);
    // The bytes written since the last call.
    std::vector<uint8_t> Take();

private:
    static int WriteBytes(void *opaque, uint8_t *data, int size);

    AVFormatContext *m_context = nullptr;
    AVIOContext *m_io = nullptr;
    AVRational m_videoBase{1, 1}, m_audioBase{1, 1};
    std::vector<uint8_t> m_bytes;
    bool m_headerWritten = false;
};

} // namespace DShow

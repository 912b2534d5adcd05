/*
 * Makes synthetic pictures and tones with FFmpeg and carries them through to encoded packets and
 * transport-stream bytes. A filter graph is built from a text description and yields raw frames
 * one by one, an encoder turns each frame into zero or more packets, and the muxer rescales their
 * times and collects its output in memory. Each stage must be opened with success before it is
 * used, and the muxer takes its stream parameters from opened encoder contexts. Failures come back
 * as false or null.
 */
#include "LavfiSource.h"

#include <utility>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace DShow {

LavfiGraph::~LavfiGraph()
{
    av_frame_free(&m_frame);
    avfilter_graph_free(&m_graph);
}

// Creates the sink first, then parses the description so that its open end links to the sink, then
// configures the whole graph. Any earlier graph and frame are freed first, so an object can be
// opened again.
bool LavfiGraph::Build(const std::string &description, bool video, int frameSize)
{
    avfilter_graph_free(&m_graph);
    av_frame_free(&m_frame);
    m_graph = avfilter_graph_alloc();
    m_frame = av_frame_alloc();
    if (!m_graph || !m_frame) {
        m_error = "out of memory";
        return false;
    }
    // Has to be set before the first filter is added to the graph.
    m_graph->nb_threads = 1;
    const AVFilter *sinkFilter = avfilter_get_by_name(video ? "buffersink" : "abuffersink");
    int ret = avfilter_graph_create_filter(&m_sink, sinkFilter, "out", nullptr, nullptr, m_graph);
    AVFilterInOut *outputs = nullptr;
    AVFilterInOut *inputs = avfilter_inout_alloc();
    if (ret >= 0 && inputs) {
        // The parser treats a last output without a label as "[out]", so this name joins both
        // plain chains and graphs that write "[out]" themselves.
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        ret = avfilter_graph_parse_ptr(m_graph, description.c_str(), &inputs, &outputs, nullptr);
    }
    // The parser leaves here whatever it did not link, so both lists are freed on success and on
    // failure.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (ret >= 0)
        ret = avfilter_graph_config(m_graph, nullptr);
    if (ret < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(ret, text, sizeof text);
        m_error = "lavfi \"" + description + "\": " + text;
        // This frees the sink as well and sets m_graph to null, which is what makes Next return
        // null instead of touching m_sink.
        avfilter_graph_free(&m_graph);
        return false;
    }
    // Makes the sink regroup samples into frames of this length, which encoders with a fixed frame
    // size, such as AAC, need. It acts on the sink's configured link, so it comes after the
    // configuration.
    if (!video && frameSize > 0)
        av_buffersink_set_frame_size(m_sink, unsigned(frameSize));
    return true;
}

bool LavfiGraph::OpenVideo(const std::string &picture, int width, int height, AVRational rate, AVPixelFormat format)
{
    if (picture.find("[out]") != std::string::npos)
        return Build(picture, true, 0);
    const std::string source = picture.empty() ? "testsrc2" : picture;
    const std::string rateText = std::to_string(rate.num) + "/" + std::to_string(rate.den);
    std::string sized;
    if (source.find("{w}") != std::string::npos || source.find("{h}") != std::string::npos ||
        source.find("{rate}") != std::string::npos) {
        // A picture that sizes itself from the capability chosen.
        sized = source;
        // "color=s={w}x{h}:r={rate}" at 640x480 and 30/1 becomes "color=s=640x480:r=30/1". The
        // search goes on behind the inserted value, so inserted text is not scanned again.
        for (const auto &[token, value] : {std::pair<std::string, std::string>{"{w}", std::to_string(width)},
                                           {"{h}", std::to_string(height)}, {"{rate}", rateText}})
            for (size_t at = sized.find(token); at != std::string::npos; at = sized.find(token, at + value.size()))
                sized.replace(at, token.size(), value);
    } else {
        // The first option follows '=' and later ones ':'. "testsrc2" becomes
        // "testsrc2=size=1280x720:rate=30/1", while a source that already has options gets
        // ":size=..." added.
        const char joiner = source.find('=') == std::string::npos ? '=' : ':';
        sized = source + joiner + "size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + rateText;
    }
    // The closing format filter converts whatever the source produces, so the frames match the
    // pixel format the encoder was opened with.
    return Build(sized + ",format=pix_fmts=" + av_get_pix_fmt_name(format), true, 0);
}

bool LavfiGraph::OpenAudio(double frequency, int sampleRate, int channels, AVSampleFormat format, int frameSize)
{
    // 440 Hz is written as "440.000000". A channel count other than 1 gives stereo.
    const std::string description = "sine=frequency=" + std::to_string(frequency) +
                                    ":sample_rate=" + std::to_string(sampleRate) +
                                    ",aformat=sample_fmts=" + av_get_sample_fmt_name(format) +
                                    ":channel_layouts=" + (channels == 1 ? "mono" : "stereo");
    return Build(description, false, frameSize);
}

AVFrame *LavfiGraph::Next()
{
    if (!m_graph)
        return nullptr;
    // Releases the data of the frame handed out last time, so a caller that needs it longer must
    // take its own reference or copy.
    av_frame_unref(m_frame);
    const int ret = av_buffersink_get_frame(m_sink, m_frame);
    return ret < 0 ? nullptr : m_frame;
}

Encoder::~Encoder()
{
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

// When only one of the two allocations succeeds, the destructor still frees it.
bool Encoder::Alloc(const AVCodec *codec)
{
    if (!codec)
        return false;
    m_context = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    return m_context && m_packet;
}

bool Encoder::OpenVideo(AVCodecID codecId, int width, int height, AVRational rate, AVPixelFormat format)
{
    // libx264 is preferred for H.264 because the private options below are its own; without it,
    // FFmpeg's default encoder for the id is taken.
    const AVCodec *codec = codecId == AV_CODEC_ID_H264 ? avcodec_find_encoder_by_name("libx264") : nullptr;
    if (!Alloc(codec ? codec : avcodec_find_encoder(codecId)))
        return false;
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = format;
    // The inverse of the rate, so one tick is one frame: 30000/1001 frames per second gives
    // 1001/30000.
    m_context->time_base = AVRational{rate.den, rate.num};
    m_context->framerate = rate;
    m_context->thread_count = 1;
    if (codecId == AV_CODEC_ID_MJPEG) {
        // MJPEG runs at a constant quantiser of 4, scaled to FFmpeg's lambda units, instead of a
        // target bit rate.
        m_context->flags |= AV_CODEC_FLAG_QSCALE;
        m_context->global_quality = FF_QP2LAMBDA * 4;
    } else {
        m_context->gop_size = 30;
        // Without B-frames packets leave in display order, which TsMuxer::Write relies on when it
        // sets dts equal to pts.
        m_context->max_b_frames = 0;
        m_context->bit_rate = 2000000;
        // The results are not checked, so an encoder that lacks these options is still opened.
        // repeat-headers puts the parameter sets before each key frame, so a decoder can join in
        // mid-stream.
        av_opt_set(m_context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
        av_opt_set(m_context->priv_data, "x264-params", "repeat-headers=1:log=-1", 0);
    }
    // codec is null when the encoder was found by id; FFmpeg then uses the one the context was
    // allocated with.
    return avcodec_open2(m_context, codec, nullptr) >= 0;
}

bool Encoder::OpenAudio(AVCodecID codecId, int sampleRate, int channels)
{
    const AVCodec *codec = avcodec_find_encoder(codecId);
    if (!Alloc(codec))
        return false;
    m_context->sample_rate = sampleRate;
    // Frames sent to this encoder must be planar float, so the tone graph has to be opened with
    // the same format.
    m_context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&m_context->ch_layout, channels);
    m_context->time_base = AVRational{1, sampleRate};
    m_context->bit_rate = 128000;
    return avcodec_open2(m_context, codec, nullptr) >= 0;
}

bool Encoder::Encode(AVFrame *frame, std::vector<EncodedPacket> &packets)
{
    if (!m_context)
        return false;
    if (avcodec_send_frame(m_context, frame) < 0)
        return false;
    for (;;) {
        const int ret = avcodec_receive_packet(m_context, m_packet);
        // Neither is a failure: EAGAIN means the encoder wants another frame first, and EOF means
        // a drain is complete. After a drain it accepts no further frames.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return false;
        EncodedPacket packet;
        // The bytes are copied out because m_packet is reused for the next round.
        packet.data.assign(m_packet->data, m_packet->data + m_packet->size);
        packet.pts = m_packet->pts;
        packet.duration = m_packet->duration;
        packet.key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        packets.push_back(std::move(packet));
        av_packet_unref(m_packet);
    }
}

TsMuxer::~TsMuxer()
{
    if (m_context) {
        // The trailer still writes through m_io into m_bytes, so it must come before both are
        // released, and FFmpeg allows it only after a written header.
        if (m_headerWritten)
            av_write_trailer(m_context);
        avformat_free_context(m_context);
    }
    if (m_io) {
        // FFmpeg may have replaced the buffer given in Open, so the current one is freed through
        // m_io. Freeing the format context does not release it.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

// opaque is the muxer that Open passed as this, so the object must stay at its address while m_io
// exists.
int TsMuxer::WriteBytes(void *opaque, uint8_t *data, int size)
{
    auto *self = static_cast<TsMuxer *>(opaque);
    self->m_bytes.insert(self->m_bytes.end(), data, data + size);
    return size;
}

bool TsMuxer::Open(const AVCodecContext *video, int videoPid, const AVCodecContext *audio, int audioPid)
{
    if (avformat_alloc_output_context2(&m_context, nullptr, "mpegts", nullptr) < 0 || !m_context)
        return false;
    // Room for 64 transport packets of 188 bytes, 12032 bytes in all.
    const int bufferSize = 188 * 64;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    m_io = buffer ? avio_alloc_context(buffer, bufferSize, 1, this, nullptr, &TsMuxer::WriteBytes, nullptr) : nullptr;
    if (!m_io) {
        // Once m_io exists it holds the buffer; before that the buffer must be freed here.
        av_free(buffer);
        return false;
    }
    m_context->pb = m_io;
    // Video is created first and so has index 0, with audio at 1; Write picks its stream by these
    // numbers.
    AVStream *vs = avformat_new_stream(m_context, nullptr);
    AVStream *as = audio ? avformat_new_stream(m_context, nullptr) : nullptr;
    if (!vs || (audio && !as))
        return false;
    avcodec_parameters_from_context(vs->codecpar, video);
    // The mpegts muxer takes the stream id as the packet id.
    vs->id = videoPid;
    vs->time_base = video->time_base;
    if (as) {
        avcodec_parameters_from_context(as->codecpar, audio);
        as->id = audioPid;
        as->time_base = audio->time_base;
    }
    if (avformat_write_header(m_context, nullptr) < 0)
        return false;
    m_headerWritten = true;
    // Writing the header may replace the streams' time bases, so the encoders' own are kept for
    // rescaling in Write.
    m_videoBase = video->time_base;
    m_audioBase = audio ? audio->time_base : AVRational{1, 1};
    return true;
}

bool TsMuxer::Write(const EncodedPacket &encoded, bool video)
{
    if (!m_headerWritten || (!video && m_context->nb_streams < 2))
        return false;
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    if (av_new_packet(packet, int(encoded.data.size())) < 0) {
        av_packet_free(&packet);
        return false;
    }
    std::memcpy(packet->data, encoded.data.data(), encoded.data.size());
    packet->stream_index = video ? 0 : 1;
    AVStream *stream = m_context->streams[packet->stream_index];
    const AVRational from = video ? m_videoBase : m_audioBase;
    // With a 1/30 encoder base and a 1/90000 stream base, pts 1 becomes 3000. One value serves as
    // both times, which holds only for packets that are not reordered.
    packet->pts = packet->dts = av_rescale_q(encoded.pts, from, stream->time_base);
    packet->duration = av_rescale_q(encoded.duration, from, stream->time_base);
    if (encoded.key)
        packet->flags |= AV_PKT_FLAG_KEY;
    const bool ok = av_write_frame(m_context, packet) >= 0;
    av_packet_free(&packet);
    // Moves what the io buffer holds into m_bytes now, so that Take does not have to wait until
    // the buffer is full.
    avio_flush(m_io);
    return ok;
}

std::vector<uint8_t> TsMuxer::Take()
{
    std::vector<uint8_t> bytes;
    // The swap hands the bytes over without a copy and leaves m_bytes empty for the next writes.
    bytes.swap(m_bytes);
    return bytes;
}

} // namespace DShow

/*
 * Splits a device's transport stream into packets for its own output pins. Run connects the
 * transport pin to Feed, which queues the bytes, and starts a thread in Demux, where libavformat
 * pulls them back out through Read. Each packet goes to the connected pins mapped to its stream's
 * id. The mutex guards the byte queue but not the pin list, so pins have to be created and mapped
 * before Run.
 */
#include "TsDemuxer.h"

#include "DShowLog.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace DShow {

namespace {
// What the reader may buffer before the stream is read on (a stalled reader drops the oldest).
constexpr size_t kMaxQueued = 8 * 1024 * 1024;
} // namespace

class TsDemuxer::Pin : public OutputPin {
public:
    Pin(const AM_MEDIA_TYPE &type, std::string name) : m_type(type), m_name(std::move(name)) {}

    GUID MajorType() const override { return m_type->majortype; }
    std::string Name() const override { return m_name; }
    bool HasStreamConfig() const override { return false; }
    HRESULT GetCapabilities(std::vector<PinCapability> &) override { return E_NOTIMPL; }
    HRESULT EnumMediaTypes(std::vector<OwnedMediaType> &types) override
    {
        types.push_back(m_type);
        return S_OK;
    }
    HRESULT GetFormat(OwnedMediaType &type) override
    {
        type = m_type;
        return S_OK;
    }
    HRESULT SetFormat(const AM_MEDIA_TYPE &) override { return E_NOTIMPL; }
    void Send(MediaSample &sample) { Deliver(sample); }

    OwnedMediaType m_type;
    std::string m_name;
    // Stays -1 until MapPacketId is called; no stream has that id, so an unmapped pin receives
    // nothing.
    int64_t m_packetId = -1;
};

TsDemuxer::TsDemuxer(std::shared_ptr<SourceFilter> device, OutputPin *transportPin)
    : m_device(std::move(device)), m_transportPin(transportPin)
{
}

TsDemuxer::~TsDemuxer()
{
    // The thread has to be joined before the members it uses go away, and the pin's callback
    // captures this object, so it is disconnected as well.
    Stop();
    if (m_transportPin)
        m_transportPin->Disconnect();
}

std::u16string TsDemuxer::Name() const
{
    return m_device->Name();
}

std::u16string TsDemuxer::Path() const
{
    return m_device->Path();
}

std::vector<OutputPin *> TsDemuxer::Pins()
{
    std::vector<OutputPin *> pins;
    for (auto &pin : m_pins)
        pins.push_back(pin.get());
    return pins;
}

bool TsDemuxer::CreateOutputPin(const AM_MEDIA_TYPE &type, const std::string &name)
{
    // Names are unique here, so a second pin of the same name is refused and the first stays as it
    // is.
    if (FindPinByName(name))
        return false;
    m_pins.push_back(std::make_unique<Pin>(type, name));
    return true;
}

// Accepts only pins of this demuxer and gives E_NOINTERFACE for others; mapping a pin again
// replaces its former id.
HRESULT TsDemuxer::MapPacketId(OutputPin *pin, uint32_t packetId)
{
    for (auto &own : m_pins) {
        if (own.get() == pin) {
            own->m_packetId = packetId;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

void TsDemuxer::Feed(const MediaSample &sample)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes.insert(m_bytes.end(), sample.data, sample.data + sample.size);
        // The limit counts bytes, not packets: with 8,388,000 queued and 1,316 arriving, the
        // oldest 708 are dropped.
        if (m_bytes.size() > kMaxQueued)
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + long(m_bytes.size() - kMaxQueued));
    }
    m_ready.notify_one();
}

int TsDemuxer::Read(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<TsDemuxer *>(opaque);
    std::unique_lock<std::mutex> lock(self->m_mutex);
    // Blocks the demux thread until bytes arrive or Stop sets the flag. The end is tested first,
    // so bytes still queued at a stop are discarded.
    self->m_ready.wait(lock, [self] { return self->m_ended || !self->m_bytes.empty(); });
    if (self->m_ended)
        return AVERROR_EOF;
    const size_t count = std::min(self->m_bytes.size(), size_t(size));
    std::copy_n(self->m_bytes.begin(), count, buffer);
    self->m_bytes.erase(self->m_bytes.begin(), self->m_bytes.begin() + long(count));
    return int(count);
}

HRESULT TsDemuxer::Run()
{
    // A thread that has finished by itself is still joinable, so Stop has to come before another
    // start.
    if (m_thread.joinable())
        return S_OK;
    if (!m_transportPin)
        return E_FAIL;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = false;
        m_bytes.clear();
    }
    // Connected before the device runs, so that its first bytes are queued too.
    m_transportPin->Connect([this](MediaSample &sample) { Feed(sample); });
    const HRESULT hr = m_device->Run();
    if (FAILED(hr))
        return hr;
    m_thread = std::thread([this] { Demux(); });
    return S_OK;
}

void TsDemuxer::Stop()
{
    m_device->Stop();
    {
        // Setting the flag under the lock keeps Read from missing the wake-up between its test and
        // its wait. The join means Stop must not be called from the demux thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
    }
    m_ready.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TsDemuxer::Demux()
{
    const int bufferSize = 188 * 64;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    AVIOContext *io = buffer ? avio_alloc_context(buffer, bufferSize, 0, this, &TsDemuxer::Read, nullptr, nullptr) : nullptr;
    AVFormatContext *context = avformat_alloc_context();
    if (!io || !context) {
        av_free(buffer);
        avformat_free_context(context);
        ReportError(E_OUTOFMEMORY);
        return;
    }
    context->pb = io;
    // Tells libavformat that the I/O context is ours, so closing the input leaves it to be freed
    // below.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->probesize = 188 * 400;
    int ret = avformat_open_input(&context, nullptr, av_find_input_format("mpegts"), nullptr);
    if (ret < 0) {
        // The context is freed by a failed open.
        if (!m_ended)
            LogWarningHr("Demuxer: could not read the transport stream", HResultFromAv(ret));
        // Freed through the context, not the local pointer, because libavformat may have replaced
        // the buffer.
        av_freep(&io->buffer);
        avio_context_free(&io);
        if (!m_ended)
            ReportError(HResultFromAv(ret));
        return;
    }
    AVPacket *packet = av_packet_alloc();
    // One origin for all streams, in 100 ns units, keeps audio and video aligned: if video starts
    // at 1 s and audio at 1.05 s, they get 0 and 500,000.
    int64_t first = AV_NOPTS_VALUE;
    while (packet && (ret = av_read_frame(context, packet)) >= 0) {
        const AVStream *stream = context->streams[packet->stream_index];
        for (auto &pin : m_pins) {
            if (pin->m_packetId != stream->id || !pin->Connected())
                continue;
            MediaSample sample;
            // The sample only borrows the packet's memory, which is released once all pins have
            // been served.
            sample.data = packet->data;
            sample.size = size_t(packet->size);
            if (packet->pts != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE)
                    first = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 10000000});
                sample.timesValid = true;
                sample.start = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 10000000}) - first;
                sample.stop = sample.start + av_rescale_q(packet->duration, stream->time_base, AVRational{1, 10000000});
            }
            pin->Send(sample);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The input is closed first, since it still refers to the I/O context freed after it.
    avformat_close_input(&context);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace DShow

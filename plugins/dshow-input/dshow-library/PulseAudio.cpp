/*
 * Lists PulseAudio sources, captures from one of them as a filter with a single output pin, and
 * plays samples on the default output. Each task opens its own PulseConnection, which holds a
 * threaded loop and a context. Code outside the loop's thread takes the loop lock around stream
 * and context calls, while the callbacks run on that thread with the lock held. Captured data goes
 * from OnRead through the pin's Send to whatever is connected. Both Stop methods release the
 * stream under the lock, then unlock and destroy the connection.
 */
#include "PulseAudio.h"

#include "DShowLog.h"
#include "Text.h"

#include <pulse/pulseaudio.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace DShow {

namespace {

// Waits on the loop (locked) until done() or the time is up.
template<typename Done> bool WaitLocked(pa_threaded_mainloop *loop, int timeoutMs, Done done)
{
    // Call with the lock held and not from the loop's own thread. The condition is polled about
    // every 2 ms; the lock is given up during the pause so that the loop can run the callbacks
    // that change the state. The condition is tested before the clock, so one that already holds
    // succeeds even with a time-out of 0.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // Woken by the callbacks' signal; the time-out is checked on every wake.
        pa_threaded_mainloop_unlock(loop);
        struct timespec pause {0, 2000000};
        nanosleep(&pause, nullptr);
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}

uint16_t BitsOf(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_S16LE: return 16;
    case PA_SAMPLE_S24LE: return 24;
    // Every other format counts as 32 bits, which TypeOf turns into IEEE float. A source with
    // 32-bit integer samples is thus offered as float, and PulseAudio converts because Run opens
    // the stream with the offered format.
    default: return 32;
    }
}

OwnedMediaType TypeOf(const pa_sample_spec &spec)
{
    const uint16_t bits = BitsOf(spec.format);
    return MakeAudioMediaType(bits == 32 ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM, spec.rate, bits, spec.channels);
}

// The way back from a wave format to a PulseAudio one, and the test both SetFormat methods rely
// on. Only 16 and 24 bit PCM and 32 bit float pass; spec may be partly written when the result is
// false.
bool SpecOf(const AM_MEDIA_TYPE &type, pa_sample_spec &spec)
{
    const WAVEFORMATEX *wfx = GetWaveFormat(type);
    // The channel limit is checked before the count is narrowed to 8 bits below, where 258 would
    // turn into 2.
    if (!wfx || wfx->nChannels == 0 || wfx->nChannels > PA_CHANNELS_MAX || wfx->nSamplesPerSec == 0)
        return false;
    if (wfx->wFormatTag == WAVE_FORMAT_PCM && wfx->wBitsPerSample == 16)
        spec.format = PA_SAMPLE_S16LE;
    else if (wfx->wFormatTag == WAVE_FORMAT_PCM && wfx->wBitsPerSample == 24)
        spec.format = PA_SAMPLE_S24LE;
    else if (wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wfx->wBitsPerSample == 32)
        spec.format = PA_SAMPLE_FLOAT32LE;
    else
        return false;
    spec.rate = wfx->nSamplesPerSec;
    spec.channels = uint8_t(wfx->nChannels);
    return pa_sample_spec_valid(&spec) != 0;
}

} // namespace

// Also cleans up after a Connect that failed half-way. The loop's thread is stopped first, so the
// context can be released without the lock; the loop goes last because the context uses its API.
// The caller must not hold the lock here.
PulseConnection::~PulseConnection()
{
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

// Meant for one call per object, since it overwrites the loop and the context. A failure leaves
// what was made to the destructor.
bool PulseConnection::Connect(const char *clientName, int timeoutMs)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), clientName);
    if (!m_context)
        return false;
    // No server is started when none is running. The loop's thread doesn't run yet, so no lock is
    // needed up to here.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    const bool ready = WaitLocked(m_loop, timeoutMs, [this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        // A failed or terminated context ends the wait early instead of using up the time-out.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    // The wait also succeeds on a failed context, so the state has to be read again.
    const bool ok = ready && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

std::vector<PulseSourceInfo> ListPulseSources()
{
    PulseConnection connection;
    if (!connection.Connect("TalvoCast devices", 3000))
        return {};
    struct State {
        std::vector<PulseSourceInfo> sources;
        bool done = false;
    } state;
    pa_threaded_mainloop_lock(connection.Loop());
    pa_operation *operation = pa_context_get_source_info_list(
        connection.Context(),
        [](pa_context *, const pa_source_info *info, int eol, void *data) {
            auto *s = static_cast<State *>(data);
            // Non-zero at the end of the list and on an error; info holds no source then, so this
            // comes before any use of it.
            if (eol) {
                s->done = true;
                return;
            }
            PulseSourceInfo source;
            source.name = info->name ? info->name : "";
            // A source without a description shows its name instead.
            source.description = info->description ? info->description : source.name;
            source.spec = info->sample_spec;
            if (const char *sysfs = pa_proplist_gets(info->proplist, "sysfs.path"))
                source.sysfsPath = sysfs;
            s->sources.push_back(std::move(source));
        },
        &state);
    if (operation) {
        WaitLocked(connection.Loop(), 3000, [&state] { return state.done; });
        pa_operation_unref(operation);
    }
    pa_threaded_mainloop_unlock(connection.Loop());
    return state.sources;
}

// The filter's only pin. It keeps the chosen format and fragment size, which Run reads when it
// opens the stream, so later changes wait for the next Run.
class PulseSourceFilter::Pin : public OutputPin {
public:
    explicit Pin(PulseSourceFilter *filter) : m_filter(filter) {}

    GUID MajorType() const override { return MEDIATYPE_Audio; }
    std::string Name() const override { return "Capture"; }

    HRESULT GetCapabilities(std::vector<PinCapability> &caps) override
    {
        // Offers the source's own rate and channel count twice, as 16 bit PCM and as float,
        // whatever its native format is.
        for (pa_sample_format_t format : {PA_SAMPLE_S16LE, PA_SAMPLE_FLOAT32LE}) {
            pa_sample_spec spec = m_filter->m_info.spec;
            spec.format = format;
            PinCapability cap;
            cap.type = TypeOf(spec);
            cap.hasCaps = true;
            cap.audio.MinimumChannels = 1;
            // At least stereo: a mono source reports 2, one with six channels reports 6.
            cap.audio.MaximumChannels = std::max<int32_t>(2, spec.channels);
            cap.audio.ChannelsGranularity = 1;
            cap.audio.MinimumSampleFrequency = 8000;
            cap.audio.MaximumSampleFrequency = 192000;
            cap.audio.SampleFrequencyGranularity = 1;
            caps.push_back(std::move(cap));
        }
        return S_OK;
    }

    HRESULT EnumMediaTypes(std::vector<OwnedMediaType> &types) override
    {
        types.push_back(TypeOf(m_filter->m_info.spec));
        return S_OK;
    }

    HRESULT GetFormat(OwnedMediaType &type) override
    {
        // Until SetFormat has accepted a type, the format follows the source.
        type = m_set ? m_current : TypeOf(m_filter->m_info.spec);
        return S_OK;
    }

    HRESULT SetFormat(const AM_MEDIA_TYPE &type) override
    {
        pa_sample_spec spec{};
        if (!SpecOf(type, spec))
            return E_INVALIDARG;
        m_current = type;
        m_set = true;
        return S_OK;
    }

    bool NegotiatesBuffers() const override { return true; }
    bool SuggestBufferSize(uint32_t bytes) override
    {
        // In bytes; 0 makes Run fall back to 10 ms of audio.
        m_fragment = bytes;
        return true;
    }

    void Send(MediaSample &sample) { Deliver(sample); }
    uint32_t Fragment() const { return m_fragment; }

private:
    PulseSourceFilter *m_filter;
    OwnedMediaType m_current;
    bool m_set = false;
    uint32_t m_fragment = 0;
};

PulseSourceFilter::PulseSourceFilter(PulseSourceInfo info) : m_info(std::move(info)), m_pin(std::make_unique<Pin>(this)) {}

PulseSourceFilter::~PulseSourceFilter()
{
    // The callbacks hold a pointer to this object, so the stream must be gone before the members
    // are destroyed.
    Stop();
}

std::u16string PulseSourceFilter::Name() const
{
    return FromUtf8(m_info.description);
}

std::u16string PulseSourceFilter::Path() const
{
    // The server's name for the source, the same string Run uses to open it; Name gives the
    // readable description.
    return FromUtf8(m_info.name);
}

std::vector<OutputPin *> PulseSourceFilter::Pins()
{
    return {m_pin.get()};
}

// Runs on the loop's thread. Times count frames since Run, not clock time: at 48000 Hz, 1024
// frames run from 0 to 213333 and the next 1024 to 426666. Both ends come from the running total,
// so rounding doesn't add up and each start equals the previous stop.
void PulseSourceFilter::OnRead(pa_stream *stream, size_t, void *data)
{
    auto *self = static_cast<PulseSourceFilter *>(data);
    const void *bytes = nullptr;
    size_t size = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &bytes, &size) < 0)
            return;
        // Nothing is buffered, and an empty peek must not be followed by a drop.
        if (size == 0)
            return;
        if (bytes) {
            MediaSample sample;
            // Borrowed from the stream and valid only until pa_stream_drop below.
            sample.data = static_cast<unsigned char *>(const_cast<void *>(bytes));
            sample.size = size;
            sample.timesValid = true;
            sample.start = int64_t(self->m_frames * 10000000 / self->m_rate);
            self->m_frames += size / self->m_frameBytes;
            sample.stop = int64_t(self->m_frames * 10000000 / self->m_rate);
            self->m_pin->Send(sample);
        } else {
            // A hole: time goes on.
            self->m_frames += size / self->m_frameBytes;
        }
        pa_stream_drop(stream);
    }
}

void PulseSourceFilter::OnState(pa_stream *stream, void *data)
{
    auto *self = static_cast<PulseSourceFilter *>(data);
    // While Run is still starting, m_running is false and the failure comes back as Run's result
    // instead of a report.
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED && self->m_running)
        self->ReportError(HResultFromErrno(EIO));
}

HRESULT PulseSourceFilter::Run()
{
    // Without a connected pin this succeeds and opens nothing.
    if (m_running || !m_pin->Connected())
        return S_OK;
    OwnedMediaType type;
    m_pin->GetFormat(type);
    pa_sample_spec spec{};
    if (!SpecOf(type.get(), spec))
        return E_INVALIDARG;
    m_connection = std::make_unique<PulseConnection>();
    if (!m_connection->Connect("TalvoCast capture", 5000)) {
        m_connection.reset();
        return HResultFromErrno(ENODEV);
    }
    // Set before the callbacks are installed, because OnRead divides by the rate and the frame
    // size.
    m_rate = spec.rate;
    m_frameBytes = uint32_t(pa_frame_size(&spec));
    m_frames = 0;
    pa_threaded_mainloop_lock(m_connection->Loop());
    m_stream = pa_stream_new(m_connection->Context(), "capture", &spec, nullptr);
    HRESULT result = m_stream ? S_OK : E_FAIL;
    if (m_stream) {
        pa_stream_set_read_callback(m_stream, &PulseSourceFilter::OnRead, this);
        pa_stream_set_state_callback(m_stream, &PulseSourceFilter::OnState, this);
        pa_buffer_attr attr;
        // The value -1 leaves a field to the server. Only the fragment size is chosen: 10 ms of
        // stereo float at 48000 Hz is 480 * 8 = 3840 bytes.
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = m_pin->Fragment() ? m_pin->Fragment() : uint32_t(pa_usec_to_bytes(10000, &spec));
        if (pa_stream_connect_record(m_stream, m_info.name.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            result = HResultFromErrno(ENODEV);
        } else {
            WaitLocked(m_connection->Loop(), 5000, [this] {
                const pa_stream_state_t state = pa_stream_get_state(m_stream);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            });
            // Covers the time-out as well as a stream that failed.
            if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
                result = HResultFromErrno(ENODEV);
        }
    }
    m_running = SUCCEEDED(result);
    pa_threaded_mainloop_unlock(m_connection->Loop());
    // Called after the unlock, since Stop takes the lock itself and then destroys the loop.
    if (FAILED(result))
        Stop();
    return result;
}

// Can be repeated, and also clears up a failed Run. It must not be called from a callback, because
// destroying the connection stops the thread that callback runs on.
void PulseSourceFilter::Stop()
{
    if (!m_connection)
        return;
    pa_threaded_mainloop_lock(m_connection->Loop());
    m_running = false;
    if (m_stream) {
        // Detached before the disconnect, so that ending the stream can't call back into the
        // filter.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    pa_threaded_mainloop_unlock(m_connection->Loop());
    m_connection.reset();
}

PulseRenderer::~PulseRenderer()
{
    Stop();
}

bool PulseRenderer::SetFormat(const AM_MEDIA_TYPE &type)
{
    pa_sample_spec spec{};
    if (!SpecOf(type, spec))
        return false;
    // Stored only when valid, so a refused type keeps the earlier format. A stream that is already
    // open is not changed.
    m_spec = spec;
    m_formatSet = true;
    return true;
}

HRESULT PulseRenderer::Run()
{
    if (m_connection)
        return S_OK;
    if (!m_formatSet)
        return E_INVALIDARG;
    m_connection = std::make_unique<PulseConnection>();
    if (!m_connection->Connect("TalvoCast renderer", 5000)) {
        m_connection.reset();
        return HResultFromErrno(ENODEV);
    }
    pa_threaded_mainloop_lock(m_connection->Loop());
    m_stream = pa_stream_new(m_connection->Context(), "playback", &m_spec, nullptr);
    // Stands when the stream can't be made or its connection is refused at once; a later failure
    // gives ENODEV.
    HRESULT result = E_FAIL;
    // The null device name selects the default output, and the null attributes leave buffering to
    // the server.
    if (m_stream && pa_stream_connect_playback(m_stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) >= 0) {
        WaitLocked(m_connection->Loop(), 5000, [this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        result = pa_stream_get_state(m_stream) == PA_STREAM_READY ? S_OK : HResultFromErrno(ENODEV);
    }
    pa_threaded_mainloop_unlock(m_connection->Loop());
    if (FAILED(result))
        Stop();
    return result;
}

void PulseRenderer::Stop()
{
    if (!m_connection)
        return;
    pa_threaded_mainloop_lock(m_connection->Loop());
    if (m_stream) {
        // Audio still queued is not played out first.
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    pa_threaded_mainloop_unlock(m_connection->Loop());
    m_connection.reset();
}

void PulseRenderer::Receive(const MediaSample &sample)
{
    if (!m_connection || !m_stream || !sample.data || sample.size == 0)
        return;
    pa_threaded_mainloop_lock(m_connection->Loop());
    // The write appends at the current position, and the sample's times play no part. With no free
    // callback PulseAudio copies the data, so the caller may reuse it on return. Samples that
    // arrive while the stream isn't ready are dropped.
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pa_stream_write(m_stream, sample.data, sample.size, nullptr, 0, PA_SEEK_RELATIVE);
    pa_threaded_mainloop_unlock(m_connection->Loop());
}

} // namespace DShow

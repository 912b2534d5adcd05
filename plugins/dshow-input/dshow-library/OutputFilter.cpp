/*
 * Builds video media types and moves frames from the filter's owner to one connected sink through
 * a pool of fixed-size samples. Connecting, or changing the format while connected, leads to
 * PrepareAllocator, which picks the pool and sizes its buffers from the current type. A frame then
 * takes two steps, AcquireSampleBuffer and DeliverSample, which DeliverFrame joins for data held
 * in planes. The pin holds at most one sample between those steps. Connecting leaves the pool
 * uncommitted; Pause commits it when the filter leaves Stopped.
 */
#include "OutputFilter.h"

#include <algorithm>
#include <cstring>

namespace DShow {

// Refuses instead of growing the buffer; after a refusal the earlier length still stands.
bool OutputSample::SetActualDataLength(size_t length)
{
    if (length > m_data.size())
        return false;
    m_length = length;
    return true;
}

// Refused while committed, because the existing buffers were sized from the old properties. At
// least one buffer is required, while a buffer size of 0 is accepted.
HRESULT SampleAllocator::SetProperties(const AllocatorProperties &request, AllocatorProperties *actual)
{
    if (m_committed)
        return VFW_E_ALREADY_CONNECTED;
    if (request.buffers <= 0 || request.bufferSize < 0)
        return E_INVALIDARG;
    m_props = request;
    if (actual)
        *actual = m_props;
    return S_OK;
}

HRESULT SampleAllocator::Commit()
{
    if (m_committed)
        return S_OK;
    // Destroys the samples of the previous commit, so a sample pointer obtained before it must not
    // be used afterwards.
    m_samples.clear();
    m_free.clear();
    for (long i = 0; i < m_props.buffers; ++i) {
        auto sample = std::make_unique<OutputSample>();
        sample->m_data.resize(size_t(m_props.bufferSize));
        // m_samples owns each sample; m_free only lists the ones that are not handed out.
        m_free.push_back(sample.get());
        m_samples.push_back(std::move(sample));
    }
    m_committed = true;
    return S_OK;
}

// Only stops GetBuffer. The buffers stay allocated until the next Commit or destruction, so a
// sample still out can be read and given back.
HRESULT SampleAllocator::Decommit()
{
    m_committed = false;
    return S_OK;
}

HRESULT SampleAllocator::GetBuffer(OutputSample **sample)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    if (!m_committed || m_free.empty())
        return E_FAIL;
    *sample = m_free.back();
    // The sample released last is handed out first. Its length and media type are cleared, but
    // flags and times keep their old values until the pin sets them.
    m_free.pop_back();
    (*sample)->m_length = 0;
    (*sample)->mediaType.reset();
    return S_OK;
}

void SampleAllocator::ReleaseBuffer(OutputSample *sample)
{
    if (sample)
        m_free.push_back(sample);
}

OwnedMediaType BuildVideoMediaType(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval)
{
    OwnedMediaType type;
    // With 12 bits per pixel, 1280 x 720 gives 12 * 921600 / 8 = 1382400 bytes.
    const int32_t frameSize = (VideoFormatBits(format) * cx * cy) / 8;
    type->majortype = MEDIATYPE_Video;
    type->subtype = VideoFormatToSubType(format);
    type->bFixedSizeSamples = true;
    type->bTemporalCompression = false;
    type->lSampleSize = uint32_t(frameSize);
    type->formattype = FORMAT_VideoInfo;
    // On failure the caller gets a type without a format block, for which
    // Format<VIDEOINFOHEADER>() returns null.
    if (!type.AllocFormat(sizeof(VIDEOINFOHEADER)))
        return type;
    VIDEOINFOHEADER *vih = type.Format<VIDEOINFOHEADER>();
    vih->rcSource = RECT{0, 0, cx, cy};
    vih->rcTarget = vih->rcSource;
    vih->AvgTimePerFrame = interval;
    // The interval is in 100 ns units, so 1382400 bytes every 400000 units is 34560000 bytes and
    // 276480000 bits per second. An interval of 0 gives a rate of 0 instead of a division by zero.
    const uint64_t perSecond = interval ? uint64_t(uint32_t(frameSize)) * 10000000ull / uint64_t(interval) : 0;
    vih->dwBitRate = uint32_t(perSecond * 8);
    BITMAPINFOHEADER &bmi = vih->bmiHeader;
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = cx;
    bmi.biHeight = cy;
    bmi.biPlanes = uint16_t(VideoFormatPlanes(format));
    bmi.biBitCount = uint16_t(VideoFormatBits(format));
    bmi.biCompression = VideoFormatToFourCC(format);
    bmi.biSizeImage = uint32_t(frameSize);
    return type;
}

// ---- pin

OutputFilterPin::OutputFilterPin(OutputFilter *filter, VideoFormat format, int32_t cx, int32_t cy,
                                 REFERENCE_TIME interval)
    : m_filter(filter)
{
    // The first format becomes both an offered type and the current one. No sink is connected yet,
    // so ChangeFormat only records it.
    AddFormat(format, cx, cy, interval);
    ChangeFormat(format, cx, cy, interval);
}

OutputFilterPin::~OutputFilterPin()
{
    ReleaseSample();
    if (m_allocator)
        m_allocator->Decommit();
}

// Has to run while m_allocator is still the pool that handed the sample out; that is why callers
// release before they replace or drop the allocator.
void OutputFilterPin::ReleaseSample()
{
    if (m_sample && m_allocator)
        m_allocator->ReleaseBuffer(m_sample);
    m_sample = nullptr;
}

// Refused only while Running; a paused filter may connect. The sink is asked to accept the current
// type, whatever the caller proposes.
HRESULT OutputFilterPin::Connect(IOutputSink *sink, const AM_MEDIA_TYPE *)
{
    if (m_filter->GetState() == OutputFilterState::Running)
        return VFW_E_NOT_STOPPED;
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!sink || FAILED(sink->ReceiveConnection(m_current.get())) || !PrepareAllocator(sink, true))
        return E_FAIL;
    // Set last, so a failed attempt leaves the pin unconnected. PrepareAllocator therefore takes
    // the sink as an argument.
    m_connected = sink;
    return S_OK;
}

HRESULT OutputFilterPin::Disconnect()
{
    if (!m_connected)
        return S_FALSE;
    ReleaseSample();
    if (m_allocator)
        m_allocator->Decommit();
    m_allocator.reset();
    m_connected = nullptr;
    return S_OK;
}

HRESULT OutputFilterPin::ConnectedTo(IOutputSink **sink) const
{
    if (!sink)
        return E_POINTER;
    *sink = m_connected;
    return m_connected ? S_OK : VFW_E_NOT_CONNECTED;
}

// Without a connection the caller's record is left untouched.
HRESULT OutputFilterPin::ConnectionMediaType(AM_MEDIA_TYPE *type) const
{
    if (!m_connected)
        return VFW_E_NOT_CONNECTED;
    return CopyMediaType(type, m_current);
}

std::string OutputFilterPin::Name() const
{
    return m_current->majortype == MEDIATYPE_Video ? "Video Output" : "Audio Output";
}

// Records the state for Flushing() and nothing else; FlushDownstream is what reaches the sink.
HRESULT OutputFilterPin::BeginFlush()
{
    m_flushing = true;
    return S_OK;
}

HRESULT OutputFilterPin::EndFlush()
{
    m_flushing = false;
    return S_OK;
}

void OutputFilterPin::FlushDownstream()
{
    if (!m_connected)
        return;
    m_connected->BeginFlush();
    m_connected->EndFlush();
}

HRESULT OutputFilterPin::SetFormat(const AM_MEDIA_TYPE *type)
{
    if (!type)
        return VFW_E_INVALIDMEDIATYPE;
    m_current = *type;
    if (type->majortype == MEDIATYPE_Video)
        GetMediaTypeVFormat(*type, m_format);
    // A block shorter than VIDEOINFOHEADER, such as a plain WAVEFORMATEX, gives null here, and
    // size and interval keep their earlier values.
    if (const VIDEOINFOHEADER *vih = m_current.Format<VIDEOINFOHEADER>()) {
        m_cx = vih->bmiHeader.biWidth;
        m_cy = vih->bmiHeader.biHeight;
        m_interval = vih->AvgTimePerFrame;
    }
    return S_OK;
}

HRESULT OutputFilterPin::GetFormat(OwnedMediaType *type) const
{
    if (!type)
        return E_POINTER;
    *type = m_current;
    return S_OK;
}

HRESULT OutputFilterPin::GetNumberOfCapabilities(int *count, int *size) const
{
    if (!count || !size)
        return E_POINTER;
    *count = int(m_offered.size());
    *size = 128;
    return S_OK;
}

HRESULT OutputFilterPin::GetStreamCaps(int index, OwnedMediaType *type, VIDEO_STREAM_CONFIG_CAPS *caps) const
{
    if (!type || !caps)
        return E_POINTER;
    // Tested before the negative case, so a caller can count up until S_FALSE. With three types,
    // index 3 gives S_FALSE and -1 gives E_INVALIDARG; with none, index 0 already gives S_FALSE.
    if (index > int(m_offered.size()) - 1)
        return S_FALSE;
    if (index < 0)
        return E_INVALIDARG;
    *type = m_offered[size_t(index)];
    const VIDEOINFOHEADER *vih = type->Format<VIDEOINFOHEADER>();
    *caps = VIDEO_STREAM_CONFIG_CAPS();
    if (!vih)
        return S_OK;
    const int32_t w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
    // Each offered type stands for one exact size and rate, so every minimum equals its maximum.
    caps->MinOutputSizeCX = caps->MaxOutputSizeCX = w;
    caps->MinOutputSizeCY = caps->MaxOutputSizeCY = h;
    caps->CropGranularityX = w;
    caps->CropGranularityY = h;
    caps->MinFrameInterval = caps->MaxFrameInterval = vih->AvgTimePerFrame;
    caps->MinBitsPerSecond = caps->MaxBitsPerSecond = int32_t(vih->dwBitRate);
    return S_OK;
}

HRESULT OutputFilterPin::GetPinCategory(GUID *data, uint32_t dataSize, uint32_t *returned) const
{
    if (!data && !returned)
        return E_POINTER;
    // Written before the size check, so a caller can pass null data to learn the size, and also
    // learns it when its buffer is too short.
    if (returned)
        *returned = sizeof(GUID);
    if (!data)
        return S_OK;
    if (dataSize < sizeof(GUID))
        return E_UNEXPECTED;
    *data = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

void OutputFilterPin::AddFormat(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval)
{
    m_offered.push_back(BuildVideoMediaType(format, cx, cy, interval));
}

bool OutputFilterPin::ChangeFormat(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval)
{
    // Rebuilt even when nothing differs, which replaces a type stored by SetFormat. The comparison
    // below only decides whether the sink and the buffers are affected.
    m_current = BuildVideoMediaType(format, cx, cy, interval);
    if (cx == m_cx && cy == m_cy && interval == m_interval && format == m_format)
        return true;
    m_format = format;
    m_cx = cx;
    m_cy = cy;
    m_interval = interval;
    if (!m_connected)
        return true;
    // Makes the next acquired sample carry the new type. An unconnected pin doesn't need this,
    // since Connect passes the current type to the sink.
    m_mediaTypeChanged = true;
    return PrepareAllocator(m_connected, false);
}

// Chooses, sizes and announces the pool for target. m_current and m_format must already hold the
// new format. When a step after the old pool is dropped fails, the pin has no allocator and
// AcquireSampleBuffer returns false.
bool OutputFilterPin::PrepareAllocator(IOutputSink *target, bool connecting)
{
    if (!target->HasMemInput())
        return false;
    ReleaseSample();
    if (m_allocator) {
        // Comes before the sink is asked, because a sink may return the same allocator again and
        // SetProperties fails on a committed one.
        m_allocator->Decommit();
        m_allocator.reset();
    }
    std::shared_ptr<SampleAllocator> allocator;
    const HRESULT got = target->GetAllocator(allocator);
    if (got == VFW_E_NO_ALLOCATOR)
        allocator = std::make_shared<SampleAllocator>();
    else if (FAILED(got) || !allocator)
        return false;

    const VIDEOINFOHEADER *vih = m_current.Format<VIDEOINFOHEADER>();
    m_bufferSize = vih ? (VideoFormatBits(m_format) * vih->bmiHeader.biHeight * vih->bmiHeader.biWidth) / 8 : 0;

    AllocatorProperties props;
    const HRESULT asked = target->GetAllocatorRequirements(props);
    if (asked == E_NOTIMPL) {
        props.buffers = 4;
        props.align = 32;
        props.prefix = 0;
    } else if (FAILED(asked)) {
        return false;
    }
    // Replaces any size the sink asked for; only its count, alignment and prefix are kept.
    props.bufferSize = m_bufferSize;
    if (FAILED(allocator->SetProperties(props)))
        return false;
    // A format change can happen while frames flow, so the new pool must be usable at once. On
    // connecting, the commit is left to Pause.
    if (!connecting && FAILED(allocator->Commit()))
        return false;
    m_allocator = allocator;
    target->NotifyAllocator(m_allocator, false);
    return true;
}

bool OutputFilterPin::AcquireSampleBuffer(unsigned char **data)
{
    if (!m_connected || !m_connected->HasMemInput() || !m_allocator || !data)
        return false;
    // Acquiring twice without delivering gives the first sample back, so its data pointer is no
    // longer the caller's.
    ReleaseSample();
    OutputSample *sample = nullptr;
    if (FAILED(m_allocator->GetBuffer(&sample)))
        return false;
    if (!sample->SetActualDataLength(size_t(m_bufferSize))) {
        m_allocator->ReleaseBuffer(sample);
        return false;
    }
    sample->discontinuity = false;
    sample->preroll = false;
    // Cleared only once a sample really carries the type, so a failed acquire leaves it for the
    // next one.
    if (m_mediaTypeChanged) {
        sample->mediaType = std::make_unique<OwnedMediaType>(m_current);
        m_mediaTypeChanged = false;
    }
    m_sample = sample;
    *data = sample->Data();
    return true;
}

void OutputFilterPin::DeliverSample(REFERENCE_TIME start, REFERENCE_TIME stop)
{
    if (!m_connected || !m_sample)
        return;
    if (m_connected->HasMemInput()) {
        m_sample->mediaStart = start;
        m_sample->mediaStop = stop;
        m_sample->start = start;
        m_sample->stop = stop;
        // The sample returns to the pool right after this call, so the sink may use the reference
        // only until Receive returns.
        m_connected->Receive(*m_sample);
    }
    ReleaseSample();
}

bool OutputFilterPin::DeliverFrame(const unsigned char *const planes[], const size_t sizes[], REFERENCE_TIME start,
                                   REFERENCE_TIME stop)
{
    size_t total = 0;
    int count = 0;
    // The list ends at the first size of 0 or after eight entries, so a shorter array needs a
    // closing 0. Sizes {921600, 460800, 0} give two planes and 1382400 bytes.
    for (; count < 8 && sizes[count]; ++count)
        total += sizes[count];
    // A frame larger than the sample would write past its buffer.
    if (total > size_t(std::max<long>(m_bufferSize, 0)))
        return false;
    unsigned char *data = nullptr;
    if (!AcquireSampleBuffer(&data))
        return false;
    // Planes are packed one behind the other, with no padding between them.
    for (int i = 0; i < count; ++i) {
        std::memcpy(data, planes[i], sizes[i]);
        data += sizes[i];
    }
    DeliverSample(start, stop);
    return true;
}

// ---- filter

OutputFilter::OutputFilter(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval)
    : m_pin(std::make_unique<OutputFilterPin>(this, format, cx, cy, interval))
{
}

OutputFilter::~OutputFilter() = default;

HRESULT OutputFilter::Stop()
{
    // Flushes only when leaving Paused or Running. The pool stays committed, which makes the
    // Commit of the next Pause a no-op.
    if (m_state != OutputFilterState::Stopped)
        m_pin->FlushDownstream();
    m_state = OutputFilterState::Stopped;
    return S_OK;
}

HRESULT OutputFilter::Pause()
{
    if (m_pin->Allocator() && m_state == OutputFilterState::Stopped)
        m_pin->Allocator()->Commit();
    m_state = OutputFilterState::Paused;
    return S_OK;
}

// Commits nothing, so after a new connection Pause has to come first or no sample can be acquired.
HRESULT OutputFilter::Run()
{
    m_state = OutputFilterState::Running;
    return S_OK;
}

HRESULT OutputFilter::FindPin(const char16_t *id, OutputFilterPin **pin)
{
#ifdef DSHOW_OUTPUT_FILTER_NO_FINDPIN
    (void)id;
    (void)pin;
    return E_NOTIMPL;
#else
    if (!id || !pin)
        return E_POINTER;
    // Compares the characters; comparing the two pointers would only compare addresses.
    if (std::u16string(id) == OutputFilterPin::Id()) {
        *pin = m_pin.get();
        return S_OK;
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
#endif
}

std::u16string OutputFilter::QueryFilterInfo() const
{
    return DisplayName().substr(0, 127);
}

} // namespace DShow

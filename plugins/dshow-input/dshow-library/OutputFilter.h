#pragma once
// DShow::OutputFilter: a source filter with one output pin that offers uncompressed video types,
// connects to a downstream sink through that sink's (or its own) sample allocator, and lets its
// owner fill one sample at a time and push it downstream with the times the owner chooses. It has
// no thread and no clock of its own. The virtual camera builds on it.
//
// The pin is DShow::OutputFilterPin: DShow::OutputPin is the device side's pin (Filter.h).
#include "MediaType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DShow {

// The pin category a capture pin reports through its property set.
constexpr GUID PIN_CATEGORY_CAPTURE{0xFB6C4281, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

struct AllocatorProperties {
    long buffers = 0;
    long bufferSize = 0;
    long align = 0;
    long prefix = 0;
};

// One buffer of an allocator, handed out by GetBuffer and back to it when released.
class DSHOW_EXPORT OutputSample {
public:
    unsigned char *Data() { return m_data.data(); }
    size_t Capacity() const { return m_data.size(); }
    size_t ActualDataLength() const { return m_length; }
    bool SetActualDataLength(size_t length);
    bool discontinuity = false;
    bool preroll = false;
    REFERENCE_TIME start = 0, stop = 0;           // SetTime
    REFERENCE_TIME mediaStart = 0, mediaStop = 0; // SetMediaTime
    // The new media type the first sample after a format change carries.
    std::unique_ptr<OwnedMediaType> mediaType;

private:
    friend class SampleAllocator;
    std::vector<unsigned char> m_data;
    size_t m_length = 0;
};

// A fixed set of equal buffers; GetBuffer fails while it is not committed or all are out.
class DSHOW_EXPORT SampleAllocator {
public:
    HRESULT SetProperties(const AllocatorProperties &request, AllocatorProperties *actual = nullptr);
    HRESULT Commit();
    HRESULT Decommit();
    bool Committed() const { return m_committed; }
    // The sample goes back with ReleaseBuffer.
    HRESULT GetBuffer(OutputSample **sample);
    void ReleaseBuffer(OutputSample *sample);
    const AllocatorProperties &Properties() const { return m_props; }

private:
    AllocatorProperties m_props;
    bool m_committed = false;
    std::vector<std::unique_ptr<OutputSample>> m_samples;
    std::vector<OutputSample *> m_free;
};

// What the output pin connects to: the input pin's form.
class IOutputSink {
public:
    virtual ~IOutputSink() = default;
    // Whether the sink takes samples at all (an input pin without a memory input cannot).
    virtual bool HasMemInput() const { return true; }
    virtual HRESULT ReceiveConnection(const AM_MEDIA_TYPE &type) = 0;
    // The sink's own allocator, or VFW_E_NO_ALLOCATOR for the pin's.
    virtual HRESULT GetAllocator(std::shared_ptr<SampleAllocator> &) { return VFW_E_NO_ALLOCATOR; }
    // E_NOTIMPL: no requirements (4 buffers, alignment 32).
    virtual HRESULT GetAllocatorRequirements(AllocatorProperties &) { return E_NOTIMPL; }
    virtual void NotifyAllocator(const std::shared_ptr<SampleAllocator> &, bool /*readOnly*/) {}
    virtual HRESULT Receive(OutputSample &sample) = 0;
    virtual void BeginFlush() {}
    virtual void EndFlush() {}
};

class OutputFilter;

class DSHOW_EXPORT OutputFilterPin {
public:
    OutputFilterPin(OutputFilter *filter, VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval);
    ~OutputFilterPin();
    OutputFilterPin(const OutputFilterPin &) = delete;
    OutputFilterPin &operator=(const OutputFilterPin &) = delete;

    HRESULT Connect(IOutputSink *sink, const AM_MEDIA_TYPE *proposed = nullptr);
    HRESULT Disconnect();
    HRESULT ConnectedTo(IOutputSink **sink) const;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE *type) const;
    // "Video Output" for a video type, else "Audio Output".
    std::string Name() const;
    static const char16_t *Id() { return u"Output Pin"; }
    HRESULT QueryAccept(const AM_MEDIA_TYPE *) const { return S_OK; }
    std::vector<OwnedMediaType> EnumMediaTypes() const { return m_offered; }
    HRESULT BeginFlush();
    HRESULT EndFlush();
    bool Flushing() const { return m_flushing; }

    // The stream configuration.
    HRESULT SetFormat(const AM_MEDIA_TYPE *type);
    HRESULT GetFormat(OwnedMediaType *type) const;
    HRESULT GetNumberOfCapabilities(int *count, int *size) const;
    HRESULT GetStreamCaps(int index, OwnedMediaType *type, VIDEO_STREAM_CONFIG_CAPS *caps) const;

    // The pin category property: PIN_CATEGORY_CAPTURE.
    HRESULT GetPinCategory(GUID *data, uint32_t dataSize, uint32_t *returned) const;

    void AddFormat(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval);
    bool ChangeFormat(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval);
    bool AcquireSampleBuffer(unsigned char **data);
    void DeliverSample(REFERENCE_TIME start, REFERENCE_TIME stop);
    // False when the planes do not fit the sample buffer; nothing is delivered then.
    bool DeliverFrame(const unsigned char *const planes[], const size_t sizes[], REFERENCE_TIME start,
                      REFERENCE_TIME stop);
    void FlushDownstream();
    SampleAllocator *Allocator() const { return m_allocator.get(); }
    long BufferSize() const { return m_bufferSize; }
    bool MediaTypeChanged() const { return m_mediaTypeChanged; }

    VideoFormat CurrentFormat() const { return m_format; }
    int32_t CurrentWidth() const { return m_cx; }
    int32_t CurrentHeight() const { return m_cy; }
    REFERENCE_TIME CurrentInterval() const { return m_interval; }

private:
    bool PrepareAllocator(IOutputSink *target, bool connecting);
    void ReleaseSample();

    std::vector<OwnedMediaType> m_offered;
    OwnedMediaType m_current;
    VideoFormat m_format = VideoFormat::Any;
    REFERENCE_TIME m_interval = 0;
    int32_t m_cx = 0, m_cy = 0;
    bool m_mediaTypeChanged = false;
    IOutputSink *m_connected = nullptr;
    OutputFilter *m_filter;
    bool m_flushing = false;
    std::shared_ptr<SampleAllocator> m_allocator;
    OutputSample *m_sample = nullptr;
    long m_bufferSize = 0;
};

enum class OutputFilterState : int32_t { Stopped = 0, Paused = 1, Running = 2 };

class DSHOW_EXPORT OutputFilter {
public:
    OutputFilter(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval);
    virtual ~OutputFilter();
    OutputFilter(const OutputFilter &) = delete;
    OutputFilter &operator=(const OutputFilter &) = delete;

    virtual HRESULT Stop();
    virtual HRESULT Pause();
    virtual HRESULT Run();
    OutputFilterState GetState() const { return m_state; }
    // "Output Pin" finds the pin. A build with DSHOW_OUTPUT_FILTER_NO_FINDPIN (the virtual camera)
    // answers E_NOTIMPL.
    HRESULT FindPin(const char16_t *id, OutputFilterPin **pin);
    // DisplayName cut to 127 characters.
    std::u16string QueryFilterInfo() const;
    virtual std::u16string DisplayName() const { return u"Output Filter"; }
    // AM_FILTER_MISC_FLAGS_IS_SOURCE.
    static constexpr uint32_t MiscFlags() { return 2; }

    OutputFilterPin &Pin() { return *m_pin; }
    void AddFormat(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval)
    {
        m_pin->AddFormat(format, cx, cy, interval);
    }
    bool ChangeFormat(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval)
    {
        return m_pin->ChangeFormat(format, cx, cy, interval);
    }
    bool AcquireSampleBuffer(unsigned char **data) { return m_pin->AcquireSampleBuffer(data); }
    void DeliverSample(REFERENCE_TIME start, REFERENCE_TIME stop) { m_pin->DeliverSample(start, stop); }
    bool DeliverFrame(const unsigned char *const planes[], const size_t sizes[], REFERENCE_TIME start,
                      REFERENCE_TIME stop)
    {
        return m_pin->DeliverFrame(planes, sizes, start, stop);
    }
    VideoFormat CurrentFormat() const { return m_pin->CurrentFormat(); }
    int32_t CurrentWidth() const { return m_pin->CurrentWidth(); }
    int32_t CurrentHeight() const { return m_pin->CurrentHeight(); }
    REFERENCE_TIME CurrentInterval() const { return m_pin->CurrentInterval(); }

private:
    OutputFilterState m_state = OutputFilterState::Stopped;
    std::unique_ptr<OutputFilterPin> m_pin;
};

// The offered type of one format: fixed-size samples of (bits x cx x cy) / 8 bytes.
DSHOW_EXPORT OwnedMediaType BuildVideoMediaType(VideoFormat format, int32_t cx, int32_t cy, REFERENCE_TIME interval);

} // namespace DShow

#pragma once
// The device side of a capture chain: a source filter (a camera node, a synthetic camera, a
// PulseAudio source, the transport-stream demultiplexer) with its output pins, and the samples
// they hand downstream. Every backend implements these; the chain code never sees which one.

#include "DeviceConfig.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DShow {

// One buffer of a stream, lent to the receiver for the duration of the call (never copied).
struct MediaSample {
    unsigned char *data = nullptr;
    size_t size = 0;
    bool timesValid = false;
    int64_t start = 0;
    int64_t stop = 0;
    // Set on the first sample of a new format (a mid-stream change).
    const AM_MEDIA_TYPE *newType = nullptr;
};

using SampleSink = std::function<void(MediaSample &sample)>;

enum class PinKind {
    Capture,   // a capture pin of its major type
    Named,     // a pin known by its name only ("TS Out")
};

class DSHOW_EXPORT OutputPin {
public:
    virtual ~OutputPin() = default;
    virtual GUID MajorType() const = 0;
    virtual PinKind Kind() const { return PinKind::Capture; }
    virtual std::string Name() const = 0;
    // Whether the pin can report and set its formats (a stream configuration).
    virtual bool HasStreamConfig() const { return true; }
    // The capability list; E_NOTIMPL when the pin only lists media types.
    virtual HRESULT GetCapabilities(std::vector<PinCapability> &caps) = 0;
    virtual HRESULT EnumMediaTypes(std::vector<OwnedMediaType> &types) = 0;
    // The current format; E_NOTIMPL when the pin cannot tell.
    virtual HRESULT GetFormat(OwnedMediaType &type) = 0;
    virtual HRESULT SetFormat(const AM_MEDIA_TYPE &type) = 0;
    // Whether the pin takes buffering suggestions at all.
    virtual bool NegotiatesBuffers() const { return false; }
    // Audio buffering as bytes per delivered buffer; false when the pin refuses the suggestion.
    virtual bool SuggestBufferSize(uint32_t) { return false; }

    // The type the pin delivers now: the set format, else its current one, else its first.
    HRESULT ConnectionType(OwnedMediaType &type);
    void Connect(SampleSink sink) { m_sink = std::move(sink); }
    void Disconnect() { m_sink = nullptr; }
    bool Connected() const { return bool(m_sink); }

protected:
    void Deliver(MediaSample &sample)
    {
        if (m_sink)
            m_sink(sample);
    }

private:
    SampleSink m_sink;
};

class DSHOW_EXPORT SourceFilter {
public:
    virtual ~SourceFilter() = default;
    virtual std::u16string Name() const = 0;
    virtual std::u16string Path() const = 0;
    virtual std::vector<OutputPin *> Pins() = 0;
    // Starts the streams of the connected pins; EBUSY (as a result code) when held elsewhere.
    virtual HRESULT Run() = 0;
    virtual void Stop() = 0;
    // A stream failure of a running filter (never a removal, which comes as a device event).
    void SetErrorSink(std::function<void(HRESULT)> sink) { m_errorSink = std::move(sink); }

    virtual std::vector<DeviceControl> Controls() { return {}; }
    virtual bool SetControl(uint32_t, int64_t) { return false; }
    virtual std::vector<DeviceInput> Inputs() { return {}; }
    virtual int CurrentInput() { return -1; }
    virtual bool SelectInput(uint32_t) { return false; }

    OutputPin *FindPin(const GUID &major, PinKind kind = PinKind::Capture);
    OutputPin *FindPinByName(const std::string &name);

protected:
    void ReportError(HRESULT hr)
    {
        if (m_errorSink)
            m_errorSink(hr);
    }

private:
    std::function<void(HRESULT)> m_errorSink;
};

} // namespace DShow

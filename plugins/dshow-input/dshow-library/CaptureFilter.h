#pragma once
// The sink at the end of every capture chain: one input pin that accepts one major type and
// subtype and hands each received sample, on the delivering thread and without a copy, to a
// callback.

#include "Filter.h"

#include <atomic>

namespace DShow {

struct CapturePinInfo {
    std::function<void(MediaSample &sample)> sampleCallback;
    GUID expectedMajorType = GUID_NULL;
    GUID expectedSubType = GUID_NULL;
};

enum class FilterState : int32_t { Stopped = 0, Paused = 1, Running = 2 };

class CaptureFilter;

class DSHOW_EXPORT CapturePin {
public:
    CapturePin(CaptureFilter *filter, const CapturePinInfo &info);

    // S_OK, or S_FALSE when the type is not of the expected kind; a connected pin records an
    // accepted type as its connection type (a format change upstream).
    HRESULT QueryAccept(const AM_MEDIA_TYPE *type);
    // An input pin only answers whether it would connect.
    HRESULT Connect(const AM_MEDIA_TYPE *type) const;
    HRESULT ReceiveConnection(const AM_MEDIA_TYPE *type);
    HRESULT Disconnect();
    bool IsConnected() const { return m_connected; }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE *type) const;
    // "Video Capture" or "Audio Capture".
    std::string Name() const;
    HRESULT BeginFlush();
    HRESULT EndFlush();
    // S_FALSE while flushing; a null sample is answered S_OK.
    HRESULT Receive(MediaSample *sample);
    HRESULT ReceiveMultiple(MediaSample **samples, long count, long *processed);
    // The acceptance rule of Connect and QueryAccept.
    bool IsAcceptableType(const AM_MEDIA_TYPE &type) const;

    const GUID &ExpectedMajorType() const { return m_info.expectedMajorType; }
    const GUID &ExpectedSubType() const { return m_info.expectedSubType; }

private:
    CaptureFilter *m_filter;
    CapturePinInfo m_info;
    bool m_connected = false;
    OwnedMediaType m_connectionType;
    std::atomic<bool> m_flushing{false};
};

class DSHOW_EXPORT CaptureFilter {
public:
    explicit CaptureFilter(const CapturePinInfo &info);
    CaptureFilter(const CaptureFilter &) = delete;
    CaptureFilter &operator=(const CaptureFilter &) = delete;

    CapturePin &Pin() { return m_pin; }
    HRESULT Stop();
    HRESULT Pause();
    HRESULT Run();
    FilterState GetState() const { return m_state.load(); }
    // "Capture Pin" finds the pin; any other id VFW_E_NOT_FOUND, a null id E_POINTER.
    HRESULT FindPin(const char16_t *id, CapturePin **pin);
    static const char *FilterName() { return "Capture Filter"; }

private:
    std::atomic<FilterState> m_state{FilterState::Stopped};
    CapturePin m_pin;
};

} // namespace DShow

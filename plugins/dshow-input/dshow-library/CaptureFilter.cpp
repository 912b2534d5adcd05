/*
 * The receiving end of a capture graph: one filter with a single input pin that passes samples to
 * a callback. The pin checks an offered media type against its CapturePinInfo, keeps the agreed
 * type while connected, and asks the filter for its state before connecting. The filter's state
 * only guards connections; delivery depends on flushing alone.
 */
#include "CaptureFilter.h"

#include <string>

namespace DShow {

CapturePin::CapturePin(CaptureFilter *filter, const CapturePinInfo &info) : m_filter(filter), m_info(info)
{
    m_connectionType->majortype = info.expectedMajorType;
}

// A type without a format block passes here, so callers compare the major type themselves. Video
// with a block needs a nonzero width and height; a negative height is accepted.
bool CapturePin::IsAcceptableType(const AM_MEDIA_TYPE &type) const
{
    if (!type.pbFormat)
        return true;
    if (type.subtype != m_info.expectedSubType || type.majortype != m_info.expectedMajorType)
        return false;
    if (m_info.expectedMajorType != MEDIATYPE_Video)
        return true;
    const BITMAPINFOHEADER *bmi = GetBitmapInfoHeader(type);
    return bmi && bmi->biHeight != 0 && bmi->biWidth != 0;
}

// Refusal is S_FALSE, which SUCCEEDED() takes for success, so compare the result with S_OK.
HRESULT CapturePin::QueryAccept(const AM_MEDIA_TYPE *type)
{
    if (!type)
        return E_POINTER;
    if (type->majortype != m_info.expectedMajorType || !IsAcceptableType(*type))
        return S_FALSE;
    // On a live connection, accepting a type also switches to it, so the format can change without
    // reconnecting.
    if (m_connected)
        m_connectionType = *type;
    return S_OK;
}

HRESULT CapturePin::Connect(const AM_MEDIA_TYPE *type) const
{
    if (m_filter->GetState() == FilterState::Running)
        return VFW_E_NOT_STOPPED;
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!type)
        return S_OK;
    // GUID_NULL leaves the major type open and is let through; the full check comes in
    // ReceiveConnection.
    if (type->majortype != GUID_NULL && type->majortype != m_info.expectedMajorType)
        return S_FALSE;
    if (type->majortype == m_info.expectedMajorType && !IsAcceptableType(*type))
        return S_FALSE;
    return S_OK;
}

HRESULT CapturePin::ReceiveConnection(const AM_MEDIA_TYPE *type)
{
    if (m_filter->GetState() != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    if (!type)
        return E_POINTER;
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    if (QueryAccept(type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Set only after QueryAccept has agreed, so a refused type leaves the pin unconnected.
    m_connected = true;
    m_connectionType = *type;
    return S_OK;
}

HRESULT CapturePin::Disconnect()
{
    if (!m_connected)
        return S_FALSE;
    // The old type stays stored, but ConnectionMediaType refuses to return it until the next
    // connection.
    m_connected = false;
    return S_OK;
}

HRESULT CapturePin::ConnectionMediaType(AM_MEDIA_TYPE *type) const
{
    if (!m_connected)
        return VFW_E_NOT_CONNECTED;
    if (!type)
        return E_POINTER;
    // Frees what the caller's structure holds, so it must be initialised before the call.
    FreeMediaTypeContents(*type);
    return CopyMediaType(type, &m_connectionType.get());
}

std::string CapturePin::Name() const
{
    return m_info.expectedMajorType == MEDIATYPE_Video ? "Video Capture" : "Audio Capture";
}

HRESULT CapturePin::BeginFlush()
{
    m_flushing = true;
    return S_OK;
}

HRESULT CapturePin::EndFlush()
{
    m_flushing = false;
    return S_OK;
}

HRESULT CapturePin::Receive(MediaSample *sample)
{
    if (m_flushing)
        return S_FALSE;
    if (!sample)
        return S_OK;
    // The callback runs on the thread that delivers the sample and holds up that delivery until it
    // returns.
    if (m_info.sampleCallback)
        m_info.sampleCallback(*sample);
    return S_OK;
}

// Flushing is tested once for the whole batch. Null entries are skipped but still counted in
// processed.
HRESULT CapturePin::ReceiveMultiple(MediaSample **samples, long count, long *processed)
{
    if (m_flushing)
        return S_FALSE;
    for (long i = 0; samples && i < count; ++i) {
        if (samples[i] && m_info.sampleCallback)
            m_info.sampleCallback(*samples[i]);
    }
    if (processed)
        *processed = count;
    return S_OK;
}

CaptureFilter::CaptureFilter(const CapturePinInfo &info) : m_pin(this, info) {}

HRESULT CaptureFilter::Stop()
{
    m_state = FilterState::Stopped;
    return S_OK;
}

HRESULT CaptureFilter::Pause()
{
    m_state = FilterState::Paused;
    return S_OK;
}

HRESULT CaptureFilter::Run()
{
    m_state = FilterState::Running;
    return S_OK;
}

// The pin returned is a member of the filter, so it must not be deleted or used after the filter
// is gone.
HRESULT CaptureFilter::FindPin(const char16_t *id, CapturePin **pin)
{
    if (!id || !pin)
        return E_POINTER;
    if (std::u16string(id) == u"Capture Pin") {
        *pin = &m_pin;
        return S_OK;
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

} // namespace DShow

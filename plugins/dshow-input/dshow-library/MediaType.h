#pragma once
// Media types as the capture library describes them: the video and audio format enumerations,
// the media-type record with its format block, the value type that owns that block, and the
// tables between formats, subtypes, four-character codes, bits and planes.

#include "DShowTypes.h"

#include <memory>

namespace DShow {

enum class VideoFormat : int32_t {
    Any = 0,
    Unknown = 1,
    ARGB = 100,
    XRGB = 101,
    RGB24 = 102,
    I420 = 200,
    NV12 = 201,
    YV12 = 202,
    Y800 = 203,
    P010 = 204,
    YVYU = 300,
    YUY2 = 301,
    UYVY = 302,
    HDYC = 303,
    MJPEG = 400,
    H264 = 401,
};

enum class AudioFormat : int32_t {
    Any = 0,
    Unknown = 1,
    Wave16bit = 100,
    WaveFloat = 101,
    AAC = 200,
    AC3 = 201,
    MPGA = 202,
};

// A media type record. The format block is malloc'ed; pUnk is shared, as an interface reference.
struct AM_MEDIA_TYPE {
    GUID majortype = GUID_NULL;
    GUID subtype = GUID_NULL;
    bool bFixedSizeSamples = false;
    bool bTemporalCompression = false;
    uint32_t lSampleSize = 0;
    GUID formattype = GUID_NULL;
    std::shared_ptr<void> pUnk;
    uint32_t cbFormat = 0;
    uint8_t *pbFormat = nullptr;
};

// S_FALSE for a null pointer; E_OUTOFMEMORY (block null, size 0) when the block cannot be made.
// A source block of size 0 is shared, not copied.
DSHOW_EXPORT HRESULT CopyMediaType(AM_MEDIA_TYPE *destination, const AM_MEDIA_TYPE *source);
// Frees a block of non-zero size and drops pUnk; a block of size 0 is left alone.
DSHOW_EXPORT void FreeMediaTypeContents(AM_MEDIA_TYPE &type);

// A media type that owns its format block: copies never share it.
class DSHOW_EXPORT OwnedMediaType {
public:
    OwnedMediaType() = default;
    OwnedMediaType(const AM_MEDIA_TYPE &type) { CopyMediaType(&m_type, &type); }
    OwnedMediaType(const OwnedMediaType &other) : OwnedMediaType(other.m_type) {}
    OwnedMediaType(OwnedMediaType &&other) noexcept : m_type(other.m_type)
    {
        other.m_type.pUnk.reset();
        other.m_type.cbFormat = 0;
        other.m_type.pbFormat = nullptr;
    }
    ~OwnedMediaType() { FreeMediaTypeContents(m_type); }
    OwnedMediaType &operator=(const AM_MEDIA_TYPE &type);
    OwnedMediaType &operator=(const OwnedMediaType &other) { return *this = other.m_type; }
    OwnedMediaType &operator=(OwnedMediaType &&other) noexcept;

    AM_MEDIA_TYPE *operator->() { return &m_type; }
    const AM_MEDIA_TYPE *operator->() const { return &m_type; }
    AM_MEDIA_TYPE &get() { return m_type; }
    const AM_MEDIA_TYPE &get() const { return m_type; }
    operator AM_MEDIA_TYPE *() { return &m_type; }
    operator const AM_MEDIA_TYPE *() const { return &m_type; }

    // Replaces the format block by a zeroed one of that size (false when it cannot be made).
    bool AllocFormat(uint32_t size);
    template<typename T> T *Format() { return m_type.cbFormat >= sizeof(T) ? reinterpret_cast<T *>(m_type.pbFormat) : nullptr; }
    template<typename T> const T *Format() const
    {
        return m_type.cbFormat >= sizeof(T) ? reinterpret_cast<const T *>(m_type.pbFormat) : nullptr;
    }

private:
    AM_MEDIA_TYPE m_type;
};

// The bitmap header of a video-info or video-info-2 block; null for other formats.
DSHOW_EXPORT BITMAPINFOHEADER *GetBitmapInfoHeader(const AM_MEDIA_TYPE &type);
// The wave header of a wave-format block of at least its size; null otherwise.
DSHOW_EXPORT WAVEFORMATEX *GetWaveFormat(const AM_MEDIA_TYPE &type);
DSHOW_EXPORT bool GetMediaTypeVFormat(const AM_MEDIA_TYPE &type, VideoFormat &format);
DSHOW_EXPORT bool FourCCToVideoFormat(uint32_t code, VideoFormat &format);
DSHOW_EXPORT uint32_t VideoFormatToFourCC(VideoFormat format);
DSHOW_EXPORT GUID VideoFormatToSubType(VideoFormat format);
DSHOW_EXPORT int VideoFormatBits(VideoFormat format);
DSHOW_EXPORT int VideoFormatPlanes(VideoFormat format);

// A video type with a video-info block (interval in 100 ns; negative height for top-down RGB).
DSHOW_EXPORT OwnedMediaType MakeVideoMediaType(VideoFormat format, int32_t width, int32_t height,
                                               REFERENCE_TIME interval);
// A wave type: PCM for 16 and 24 bits, IEEE float for 32, or one of the encoded tags.
DSHOW_EXPORT OwnedMediaType MakeAudioMediaType(uint16_t formatTag, uint32_t rate, uint16_t bits, uint16_t channels);
DSHOW_EXPORT const char *VideoFormatName(VideoFormat format);
// The audio format's name, or nullptr for a value the enumeration does not name.
DSHOW_EXPORT const char *AudioFormatName(AudioFormat format);

} // namespace DShow

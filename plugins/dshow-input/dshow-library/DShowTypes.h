#pragma once
// The record types the capture library keeps from its Windows design: result codes, GUIDs and the
// packed format blocks (bitmap, video-info and wave headers laid out byte for byte as on Windows).

#include "dshow-library_global.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace DShow {

// A result code: 0 success, 1 "false", negative values failures. Failed system calls carry their
// errno as 0x8007xxxx; FFmpeg failures keep their negative AVERROR value.
using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002);
constexpr HRESULT E_POINTER = int32_t(0x80004003);
constexpr HRESULT E_FAIL = int32_t(0x80004005);
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000E);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = int32_t(0x80040200);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = int32_t(0x80040204);
constexpr HRESULT VFW_E_NOT_CONNECTED = int32_t(0x80040209);
constexpr HRESULT VFW_E_NO_ALLOCATOR = int32_t(0x8004020A);
constexpr HRESULT VFW_E_NOT_FOUND = int32_t(0x80040216);
constexpr HRESULT VFW_E_CANNOT_RENDER = int32_t(0x80040218);
constexpr HRESULT VFW_E_NOT_STOPPED = int32_t(0x80040224);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = int32_t(0x8004022A);
// What a busy device answers on Windows; EBUSY maps onto the first's meaning here.
constexpr HRESULT HR_NO_SYSTEM_RESOURCES = int32_t(0x800705AA);
constexpr HRESULT HR_GEN_FAILURE = int32_t(0x8007001F);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// errno as a result code (facility 7, as Windows wraps its system errors).
constexpr HRESULT HResultFromErrno(int error) { return int32_t(0x80070000u | (uint32_t(error) & 0xFFFFu)); }
// An FFmpeg error (negative): AVERROR(errno) becomes the errno code, other codes stay as they are.
DSHOW_EXPORT HRESULT HResultFromAv(int averror);

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
DSHOW_EXPORT bool operator==(const GUID &a, const GUID &b);
inline bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }
DSHOW_EXPORT std::string GuidToString(const GUID &guid);

constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
// {code, 0000-0010-8000-00AA00389B71}: the subtype of a four-character code or a wave format tag.
constexpr GUID FourCCGuid(uint32_t code) { return GUID{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}; }

constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID MEDIATYPE_Video = FourCCGuid(MakeFourCC('v', 'i', 'd', 's'));
constexpr GUID MEDIATYPE_Audio = FourCCGuid(MakeFourCC('a', 'u', 'd', 's'));
constexpr GUID MEDIATYPE_Stream{0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB24{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB32{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_ARGB32{0x773C9AC0, 0x3274, 0x11D0, {0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01}};
constexpr GUID MEDIASUBTYPE_IYUV = FourCCGuid(MakeFourCC('I', 'Y', 'U', 'V'));
constexpr GUID MEDIASUBTYPE_YVYU = FourCCGuid(MakeFourCC('Y', 'V', 'Y', 'U'));
constexpr GUID MEDIASUBTYPE_YUY2 = FourCCGuid(MakeFourCC('Y', 'U', 'Y', '2'));
constexpr GUID MEDIASUBTYPE_UYVY = FourCCGuid(MakeFourCC('U', 'Y', 'V', 'Y'));
constexpr GUID MEDIASUBTYPE_H264 = FourCCGuid(MakeFourCC('H', '2', '6', '4'));
constexpr GUID MEDIASUBTYPE_MPEG2_TRANSPORT{0xE06D8023, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID MEDIASUBTYPE_PCM = FourCCGuid(0x0001);
constexpr GUID MEDIASUBTYPE_IEEE_FLOAT = FourCCGuid(0x0003);
constexpr GUID FORMAT_VideoInfo{0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID FORMAT_VideoInfo2{0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
constexpr GUID FORMAT_WaveFormatEx{0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr uint16_t WAVE_FORMAT_MPEG = 0x0050;
constexpr uint16_t WAVE_FORMAT_RAW_AAC1 = 0x00FF;
constexpr uint16_t WAVE_FORMAT_DOLBY_AC3 = 0x2000;

using REFERENCE_TIME = int64_t;

#pragma pack(push, 1)
struct RECT {
    int32_t left, top, right, bottom;
};

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

struct VIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    uint32_t dwInterlaceFlags;
    uint32_t dwCopyProtectFlags;
    uint32_t dwPictAspectRatioX;
    uint32_t dwPictAspectRatioY;
    uint32_t dwControlFlags;
    uint32_t dwReserved2;
    BITMAPINFOHEADER bmiHeader;
};

struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(VIDEOINFOHEADER) == 88);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48);
static_assert(sizeof(VIDEOINFOHEADER2) == 112);
static_assert(sizeof(WAVEFORMATEX) == 18);

// The capability records a device reports for one media type.
struct VIDEO_STREAM_CONFIG_CAPS {
    int32_t MinOutputSizeCX = 0, MinOutputSizeCY = 0;
    int32_t MaxOutputSizeCX = 0, MaxOutputSizeCY = 0;
    int32_t OutputGranularityX = 0, OutputGranularityY = 0;
    REFERENCE_TIME MinFrameInterval = 0, MaxFrameInterval = 0;
    // What an output pin also reports of its types.
    int32_t CropGranularityX = 0, CropGranularityY = 0;
    int32_t MinBitsPerSecond = 0, MaxBitsPerSecond = 0;
};

struct AUDIO_STREAM_CONFIG_CAPS {
    int32_t MinimumChannels = 0, MaximumChannels = 0, ChannelsGranularity = 0;
    int32_t MinimumSampleFrequency = 0, MaximumSampleFrequency = 0, SampleFrequencyGranularity = 0;
};

} // namespace DShow

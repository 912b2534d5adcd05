/*
 * Creates, copies and releases media type descriptions and translates between subtype GUIDs,
 * FourCC codes and the library's format enums. Incoming types are matched by subtype first and by
 * the bitmap header's compression code second, while outgoing ones are filled from a single table
 * of format rows. The format block behind a type is always allocated with malloc or calloc,
 * because one shared function releases it with free. A nonzero cbFormat marks a block to be freed,
 * so size and pointer must change together.
 */
#include "MediaType.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace DShow {

bool operator==(const GUID &a, const GUID &b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string GuidToString(const GUID &g)
{
    // The text is 38 characters with its braces, plus the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// Overwrites the destination without freeing what it held, so the caller must release an old
// format block first. The plain fields are copied as a whole, then the block is duplicated so that
// both sides own their own.
HRESULT CopyMediaType(AM_MEDIA_TYPE *destination, const AM_MEDIA_TYPE *source)
{
    // Nothing was copied in this case; a caller that has to know must compare with S_OK.
    if (!destination || !source)
        return S_FALSE;
    *destination = *source;
    if (source->cbFormat != 0 && source->pbFormat) {
        destination->pbFormat = static_cast<uint8_t *>(std::malloc(source->cbFormat));
        if (!destination->pbFormat) {
            // malloc gave null, so the size is cleared as well and the destination reads as a type
            // without a format block.
            destination->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(destination->pbFormat, source->pbFormat, source->cbFormat);
    }
    return S_OK;
}

void FreeMediaTypeContents(AM_MEDIA_TYPE &type)
{
    if (type.cbFormat != 0) {
        std::free(type.pbFormat);
        type.cbFormat = 0;
        type.pbFormat = nullptr;
    }
    type.pUnk.reset();
}

OwnedMediaType &OwnedMediaType::operator=(const AM_MEDIA_TYPE &type)
{
    // Without this test the block would be freed before it is copied from.
    if (&type == &m_type)
        return *this;
    FreeMediaTypeContents(m_type);
    // The result has no way out of an assignment; if memory runs out, the other fields are copied
    // and the format is empty.
    CopyMediaType(&m_type, &type);
    return *this;
}

OwnedMediaType &OwnedMediaType::operator=(OwnedMediaType &&other) noexcept
{
    if (&other != this) {
        FreeMediaTypeContents(m_type);
        m_type = other.m_type;
        // The block now belongs to this object, so the source is cleared without freeing;
        // otherwise both destructors would release it.
        other.m_type.pUnk.reset();
        other.m_type.cbFormat = 0;
        other.m_type.pbFormat = nullptr;
    }
    return *this;
}

bool OwnedMediaType::AllocFormat(uint32_t size)
{
    // Zero-filled, so fields a caller does not set read as 0. The new block is obtained before the
    // old one is freed, so a failure leaves the type as it was.
    auto *block = static_cast<uint8_t *>(std::calloc(1, size ? size : 1));
    if (!block)
        return false;
    if (m_type.cbFormat != 0)
        std::free(m_type.pbFormat);
    m_type.pbFormat = block;
    m_type.cbFormat = size;
    return true;
}

BITMAPINFOHEADER *GetBitmapInfoHeader(const AM_MEDIA_TYPE &type)
{
    if (!type.pbFormat)
        return nullptr;
    // The size test keeps a block that is too short for its declared structure from being read
    // past its end. The returned pointer leads into the type's own block and is lost when that is
    // freed or replaced.
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<VIDEOINFOHEADER *>(type.pbFormat)->bmiHeader;
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<VIDEOINFOHEADER2 *>(type.pbFormat)->bmiHeader;
    return nullptr;
}

WAVEFORMATEX *GetWaveFormat(const AM_MEDIA_TYPE &type)
{
    // A larger block is accepted, since compressed formats may append their own data after the
    // structure.
    if (type.formattype != FORMAT_WaveFormatEx || !type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX))
        return nullptr;
    return reinterpret_cast<WAVEFORMATEX *>(type.pbFormat);
}

bool GetMediaTypeVFormat(const AM_MEDIA_TYPE &type, VideoFormat &format)
{
    if (type.majortype != MEDIATYPE_Video)
        return false;
    // From here on a false result leaves Unknown in format, while for a type that is not video the
    // caller's value stays untouched.
    format = VideoFormat::Unknown;
    const GUID &s = type.subtype;
    struct Entry {
        GUID subtype;
        VideoFormat format;
    };
    // RGB24 and RGB32 both come out as XRGB, so a caller that needs the 24-bit layout must look at
    // the subtype itself. HDYC has no entry and is recognised only through the header code below.
    static const Entry table[] = {
        {MEDIASUBTYPE_RGB24, VideoFormat::XRGB},
        {MEDIASUBTYPE_RGB32, VideoFormat::XRGB},
        {MEDIASUBTYPE_ARGB32, VideoFormat::ARGB},
        {FourCCGuid(MakeFourCC('I', '4', '2', '0')), VideoFormat::I420},
        {MEDIASUBTYPE_IYUV, VideoFormat::I420},
        {FourCCGuid(MakeFourCC('Y', 'V', '1', '2')), VideoFormat::YV12},
        {FourCCGuid(MakeFourCC('N', 'V', '1', '2')), VideoFormat::NV12},
        {FourCCGuid(MakeFourCC('Y', '8', '0', '0')), VideoFormat::Y800},
        {FourCCGuid(MakeFourCC('P', '0', '1', '0')), VideoFormat::P010},
        {MEDIASUBTYPE_YVYU, VideoFormat::YVYU},
        {MEDIASUBTYPE_YUY2, VideoFormat::YUY2},
        {MEDIASUBTYPE_UYVY, VideoFormat::UYVY},
        {MEDIASUBTYPE_H264, VideoFormat::H264},
        {FourCCGuid(MakeFourCC('M', 'J', 'P', 'G')), VideoFormat::MJPEG},
    };
    for (const Entry &entry : table) {
        if (entry.subtype == s) {
            format = entry.format;
            return true;
        }
    }
    // An unlisted subtype whose header says 'HDYC' gives HDYC. A code of 0 matches no entry, so
    // the result is false.
    if (const BITMAPINFOHEADER *header = GetBitmapInfoHeader(type))
        return FourCCToVideoFormat(header->biCompression, format);
    return false;
}

bool FourCCToVideoFormat(uint32_t code, VideoFormat &format)
{
    struct Entry {
        uint32_t code;
        VideoFormat format;
    };
    // Several codes share a format, so going back is not exact: 'IYUV' and 'I420' both give I420,
    // which VideoFormatToFourCC turns into 'I420' alone. On a miss format is not written.
    static const Entry table[] = {
        {MakeFourCC('Y', '8', '0', '0'), VideoFormat::Y800}, {MakeFourCC('I', '4', '2', '0'), VideoFormat::I420},
        {MakeFourCC('I', 'Y', 'U', 'V'), VideoFormat::I420}, {MakeFourCC('N', 'V', '1', '2'), VideoFormat::NV12},
        {MakeFourCC('Y', 'V', '1', '2'), VideoFormat::YV12}, {MakeFourCC('R', 'G', 'B', '2'), VideoFormat::XRGB},
        {MakeFourCC('R', 'G', 'B', '4'), VideoFormat::XRGB}, {MakeFourCC('Y', 'U', 'Y', '2'), VideoFormat::YUY2},
        {MakeFourCC('H', '2', '6', '4'), VideoFormat::H264}, {MakeFourCC('A', 'R', 'G', 'B'), VideoFormat::ARGB},
        {MakeFourCC('H', 'D', 'Y', 'C'), VideoFormat::HDYC}, {MakeFourCC('M', 'J', 'P', 'G'), VideoFormat::MJPEG},
        {MakeFourCC('Y', 'V', 'Y', 'U'), VideoFormat::YVYU}, {MakeFourCC('U', 'Y', 'V', 'Y'), VideoFormat::UYVY},
    };
    for (const Entry &entry : table) {
        if (entry.code == code) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

namespace {

struct FormatRow {
    VideoFormat format;
    GUID subtype;
    uint32_t fourcc;
    // Bits per pixel over all planes: I420 has 8 for luma and 4 for its two quarter-size chroma
    // planes, so 12. With 0, MakeVideoMediaType computes an image size of 0.
    int bits;
    int planes;
};

// Gives a pointer into a static table, valid for the whole run, or null for a format with no row.
// Any, Unknown and RGB24 have none, so the accessors below return their zero values for them.
const FormatRow *FindRow(VideoFormat format)
{
    static const FormatRow rows[] = {
        {VideoFormat::ARGB, MEDIASUBTYPE_ARGB32, MakeFourCC('A', 'R', 'G', 'B'), 32, 1},
        {VideoFormat::XRGB, MEDIASUBTYPE_RGB32, MakeFourCC('R', 'G', 'B', '4'), 32, 1},
        {VideoFormat::I420, FourCCGuid(MakeFourCC('I', '4', '2', '0')), MakeFourCC('I', '4', '2', '0'), 12, 3},
        {VideoFormat::NV12, FourCCGuid(MakeFourCC('N', 'V', '1', '2')), MakeFourCC('N', 'V', '1', '2'), 12, 2},
        {VideoFormat::YV12, FourCCGuid(MakeFourCC('Y', 'V', '1', '2')), MakeFourCC('Y', 'V', '1', '2'), 12, 2},
        {VideoFormat::Y800, FourCCGuid(MakeFourCC('Y', '8', '0', '0')), MakeFourCC('Y', '8', '0', '0'), 8, 1},
        {VideoFormat::P010, FourCCGuid(MakeFourCC('P', '0', '1', '0')), MakeFourCC('P', '0', '1', '0'), 0, 0},
        {VideoFormat::YVYU, MEDIASUBTYPE_YVYU, MakeFourCC('Y', 'V', 'Y', 'U'), 16, 1},
        {VideoFormat::YUY2, MEDIASUBTYPE_YUY2, MakeFourCC('Y', 'U', 'Y', '2'), 16, 1},
        {VideoFormat::UYVY, MEDIASUBTYPE_UYVY, MakeFourCC('U', 'Y', 'V', 'Y'), 16, 1},
        {VideoFormat::HDYC, GUID_NULL, MakeFourCC('H', 'D', 'Y', 'C'), 0, 0},
        {VideoFormat::MJPEG, FourCCGuid(MakeFourCC('M', 'J', 'P', 'G')), MakeFourCC('M', 'J', 'P', 'G'), 0, 0},
        {VideoFormat::H264, MEDIASUBTYPE_H264, MakeFourCC('H', '2', '6', '4'), 0, 0},
    };
    for (const FormatRow &row : rows) {
        if (row.format == format)
            return &row;
    }
    return nullptr;
}

} // namespace

uint32_t VideoFormatToFourCC(VideoFormat format)
{
    const FormatRow *row = FindRow(format);
    return row ? row->fourcc : 0;
}

// GUID_NULL comes back both for formats without a row and for HDYC, whose row holds it.
GUID VideoFormatToSubType(VideoFormat format)
{
    const FormatRow *row = FindRow(format);
    return row ? row->subtype : GUID_NULL;
}

int VideoFormatBits(VideoFormat format)
{
    const FormatRow *row = FindRow(format);
    return row ? row->bits : 0;
}

int VideoFormatPlanes(VideoFormat format)
{
    const FormatRow *row = FindRow(format);
    return row ? row->planes : 0;
}

OwnedMediaType MakeVideoMediaType(VideoFormat format, int32_t width, int32_t height, REFERENCE_TIME interval)
{
    OwnedMediaType type;
    type->majortype = MEDIATYPE_Video;
    // RGB24 has no table row, so its subtype is chosen here and its bit count further down.
    type->subtype = format == VideoFormat::RGB24 ? MEDIASUBTYPE_RGB24 : VideoFormatToSubType(format);
    type->formattype = FORMAT_VideoInfo;
    const bool compressed = format == VideoFormat::MJPEG || format == VideoFormat::H264;
    type->bTemporalCompression = compressed;
    type->bFixedSizeSamples = !compressed;
    if (!type.AllocFormat(sizeof(VIDEOINFOHEADER)))
        return type;
    VIDEOINFOHEADER *vih = type.Format<VIDEOINFOHEADER>();
    const int bits = format == VideoFormat::RGB24 ? 24 : VideoFormatBits(format);
    // A negative height marks a top-down picture; sizes need the absolute value, while biHeight
    // below keeps the sign. Widening first avoids overflow when the smallest int32_t is negated.
    const int64_t absHeight = height < 0 ? -int64_t(height) : height;
    // 1280x720 in YUY2 is 921600 pixels of 16 bits, so 1843200 bytes. MJPEG and H264 have 0 bits
    // in the table and get size 0.
    const uint32_t size = uint32_t(int64_t(width) * absHeight * bits / 8);
    vih->rcSource = RECT{0, 0, width, int32_t(absHeight)};
    vih->rcTarget = vih->rcSource;
    vih->AvgTimePerFrame = interval;
    // The interval counts units of 100 ns, 10000000 to the second. 1843200 bytes at an interval of
    // 400000 (25 frames per second) give 368640000 bits per second. The product needs 64 bits, and
    // an interval of 0 must not reach the division.
    vih->dwBitRate = interval > 0 ? uint32_t(uint64_t(size) * 8 * 10000000 / uint64_t(interval)) : 0;
    BITMAPINFOHEADER &bmi = vih->bmiHeader;
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = width;
    bmi.biHeight = height;
    // Formats whose row says 0 planes, such as MJPEG, are written with 1.
    bmi.biPlanes = uint16_t(VideoFormatPlanes(format) ? VideoFormatPlanes(format) : 1);
    bmi.biBitCount = uint16_t(bits);
    // Uncompressed RGB is marked by 0 in a bitmap header, so XRGB must not write its table code
    // 'RGB4' here.
    bmi.biCompression = format == VideoFormat::XRGB || format == VideoFormat::RGB24 ? 0 : VideoFormatToFourCC(format);
    bmi.biSizeImage = size;
    type->lSampleSize = size;
    return type;
}

OwnedMediaType MakeAudioMediaType(uint16_t formatTag, uint32_t rate, uint16_t bits, uint16_t channels)
{
    OwnedMediaType type;
    type->majortype = MEDIATYPE_Audio;
    // The wave format tag goes through the same conversion to a GUID as a FourCC code.
    type->subtype = FourCCGuid(formatTag);
    type->formattype = FORMAT_WaveFormatEx;
    const bool pcm = formatTag == WAVE_FORMAT_PCM || formatTag == WAVE_FORMAT_IEEE_FLOAT;
    type->bFixedSizeSamples = pcm;
    type->bTemporalCompression = !pcm;
    if (!type.AllocFormat(sizeof(WAVEFORMATEX)))
        return type;
    WAVEFORMATEX *wfx = type.Format<WAVEFORMATEX>();
    wfx->wFormatTag = formatTag;
    wfx->nChannels = channels;
    wfx->nSamplesPerSec = rate;
    wfx->wBitsPerSample = bits;
    if (pcm) {
        // 16-bit stereo gives 4 bytes for each sample frame, and at 48000 Hz 192000 bytes per
        // second. For compressed tags both fields stay 0 from the zeroed block.
        wfx->nBlockAlign = uint16_t(bits * channels / 8);
        wfx->nAvgBytesPerSec = wfx->nBlockAlign * rate;
        type->lSampleSize = wfx->nBlockAlign;
    }
    return type;
}

const char *VideoFormatName(VideoFormat format)
{
    switch (format) {
    case VideoFormat::Any: return "Any";
    case VideoFormat::Unknown: return "Unknown";
    case VideoFormat::ARGB: return "ARGB";
    case VideoFormat::XRGB: return "XRGB";
    case VideoFormat::RGB24: return "RGB24";
    case VideoFormat::I420: return "I420";
    case VideoFormat::NV12: return "NV12";
    case VideoFormat::YV12: return "YV12";
    case VideoFormat::Y800: return "Y800";
    case VideoFormat::P010: return "P010";
    case VideoFormat::YVYU: return "YVYU";
    case VideoFormat::YUY2: return "YUY2";
    case VideoFormat::UYVY: return "UYVY";
    case VideoFormat::HDYC: return "HDYC";
    case VideoFormat::MJPEG: return "MJPEG";
    case VideoFormat::H264: return "H264";
    }
    // Reached only by a value outside the enumerators listed. With no default case, compilers can
    // warn when a new enumerator has no name here.
    return "Unknown";
}

const char *AudioFormatName(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Any: return "Any";
    case AudioFormat::Unknown: return "Unknown";
    case AudioFormat::Wave16bit: return "Wave16bit";
    case AudioFormat::WaveFloat: return "WaveFloat";
    case AudioFormat::AAC: return "AAC";
    case AudioFormat::AC3: return "AC3";
    case AudioFormat::MPGA: return "MPGA";
    }
    // Unlike VideoFormatName this gives null for an unlisted value, so a caller must check before
    // using it as a string.
    return nullptr;
}

} // namespace DShow

// Media types and their format tables, the capture sink's acceptance and delivery, and the
// library log's line forms.

#include "CaptureFilter.h"
#include "DShowLog.h"
#include "MediaType.h"
#include "Text.h"
#include "V4L2Filter.h"
#include "TestEnvironment.h"

#include <linux/videodev2.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cstring>

#include <QtTest>

using namespace DShow;

// Lets VideoFormat be used as a test data column and in QFETCH. The macro has to stand outside any
// namespace and before the first such use.
Q_DECLARE_METATYPE(DShow::VideoFormat)

namespace {

// Builds a video type with a VIDEOINFOHEADER block. Subtype and compression are separate
// arguments, so a test can make them disagree. A negative height describes a top-down picture.
OwnedMediaType VideoType(const GUID &subtype, uint32_t compression, int32_t width = 640, int32_t height = 480)
{
    OwnedMediaType type;
    type->majortype = MEDIATYPE_Video;
    type->subtype = subtype;
    type->formattype = FORMAT_VideoInfo;
    // The block must be allocated before Format() is used to fill it.
    type.AllocFormat(sizeof(VIDEOINFOHEADER));
    VIDEOINFOHEADER *vih = type.Format<VIDEOINFOHEADER>();
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biCompression = compression;
    return type;
}

struct LogLine {
    LogType type;
    std::u16string text;
};
std::vector<LogLine> g_lines;

// Counts the call through param and keeps a copy of the text. Whoever registers this function must
// pass the address of an int that lives as long as the registration.
void Collect(LogType type, const char16_t *message, void *param)
{
    ++*static_cast<int *>(param);
    g_lines.push_back({type, message});
}

} // namespace

class tst_formats : public QObject {
    Q_OBJECT

private slots:
    void init() { g_lines.clear(); }
    // The param given to SetLogCallback points at a local variable of the test. Taking the
    // callback out after each test, also a failed one, keeps later log lines from writing to it.
    void cleanup() { SetLogCallback(nullptr, nullptr); }

    void videoFormatOfType_data();
    void videoFormatOfType();
    void audioTypeLeavesTheFormatAlone();
    void formatTables();
    void sharedBlockOfAZeroSizedFormat();
    void v4l2PixelFormats_data();
    void v4l2PixelFormats();

    void sinkAcceptance_data();
    void sinkAcceptance();
    void sinkStatesAndFlushing();
    void sinkRecordsAFormatChange();

    void logWithoutCallbackIsSilent();
    void logLineOfAFailedCall();
    void overlongMessageIsCutOnACharacterBoundary();
};

void tst_formats::videoFormatOfType_data()
{
    QTest::addColumn<quint32>("subtypeCode");
    // When false, the subtype is RGB24's fixed GUID and subtypeCode is not used.
    QTest::addColumn<bool>("fourccSubtype");
    QTest::addColumn<quint32>("compression");
    QTest::addColumn<bool>("wave");
    QTest::addColumn<bool>("found");
    QTest::addColumn<VideoFormat>("format");
    QTest::newRow("RGB24 reads XRGB") << 0u << false << 0u << false << true << VideoFormat::XRGB;
    QTest::newRow("YUY2") << MakeFourCC('Y', 'U', 'Y', '2') << true << 0u << false << true << VideoFormat::YUY2;
    QTest::newRow("IYUV reads I420") << MakeFourCC('I', 'Y', 'U', 'V') << true << 0u << false << true << VideoFormat::I420;
    // ABCD is no known subtype, so the lookup goes on to biCompression, which names HDYC.
    QTest::newRow("HDYC by biCompression") << MakeFourCC('A', 'B', 'C', 'D') << true << MakeFourCC('H', 'D', 'Y', 'C')
                                           << false << true << VideoFormat::HDYC;
    // The fallback to biCompression does not cover every format: P010 is not found that way, and
    // the result becomes Unknown.
    QTest::newRow("P010 by biCompression fails") << MakeFourCC('A', 'B', 'C', 'D') << true
                                                 << MakeFourCC('P', '0', '1', '0') << false << false
                                                 << VideoFormat::Unknown;
    QTest::newRow("wave block fails") << MakeFourCC('A', 'B', 'C', 'D') << true << 0u << true << false
                                      << VideoFormat::Unknown;
}

void tst_formats::videoFormatOfType()
{
    QFETCH(quint32, subtypeCode);
    QFETCH(bool, fourccSubtype);
    QFETCH(quint32, compression);
    QFETCH(bool, wave);
    QFETCH(bool, found);
    QFETCH(VideoFormat, format);
    OwnedMediaType type = VideoType(fourccSubtype ? FourCCGuid(subtypeCode) : MEDIASUBTYPE_RGB24, compression);
    if (wave)
        type->formattype = FORMAT_WaveFormatEx;
    // Starts with a value no row expects, so the Unknown of the failing rows must have been
    // written by the call.
    VideoFormat result = VideoFormat::Any;
    QCOMPARE(GetMediaTypeVFormat(type.get(), result), found);
    QCOMPARE(result, format);
}

void tst_formats::audioTypeLeavesTheFormatAlone()
{
    OwnedMediaType type = MakeAudioMediaType(WAVE_FORMAT_PCM, 48000, 16, 2);
    VideoFormat result = VideoFormat::NV12;
    QVERIFY(!GetMediaTypeVFormat(type.get(), result));
    // An audio type is refused without touching the result. That differs from a video type that is
    // not recognised, where Unknown is written.
    QCOMPARE(result, VideoFormat::NV12);
}

void tst_formats::formatTables()
{
    // HDYC has a FOURCC but no subtype, so the two lookups give different answers for the same
    // format.
    QCOMPARE(VideoFormatToSubType(VideoFormat::HDYC), GUID_NULL);
    QCOMPARE(VideoFormatToFourCC(VideoFormat::HDYC), MakeFourCC('H', 'D', 'Y', 'C'));
    QCOMPARE(VideoFormatToFourCC(VideoFormat::XRGB), MakeFourCC('R', 'G', 'B', '4'));
    // NV12 has 8 bits of luma per pixel and 4 bits of chroma on average.
    QCOMPARE(VideoFormatBits(VideoFormat::NV12), 12);
    QCOMPARE(VideoFormatPlanes(VideoFormat::YV12), 2);
    QCOMPARE(VideoFormatPlanes(VideoFormat::I420), 3);
    // A compressed format has no fixed number of bits per pixel, and the table gives 0.
    QCOMPARE(VideoFormatBits(VideoFormat::MJPEG), 0);
    QCOMPARE(VideoFormatToSubType(VideoFormat::RGB24), GUID_NULL);
    // The FOURCC rule: the code's bytes little-endian, then the fixed tail.
    QCOMPARE(QString::fromStdString(GuidToString(VideoFormatToSubType(VideoFormat::NV12))),
             QStringLiteral("{3231564E-0000-0010-8000-00AA00389B71}"));
    // These sizes are the Windows layouts: 48 bytes of rectangles, rates and interval plus a
    // 40-byte BITMAPINFOHEADER make 88. WAVEFORMATEX is 18 bytes only when packed; ordinary
    // alignment would make it 20.
    QCOMPARE(sizeof(VIDEOINFOHEADER), size_t(88));
    QCOMPARE(sizeof(WAVEFORMATEX), size_t(18));
}

void tst_formats::sharedBlockOfAZeroSizedFormat()
{
    static uint8_t block[8] = {1, 2, 3};
    AM_MEDIA_TYPE source;
    source.majortype = MEDIATYPE_Video;
    source.pbFormat = block;
    // A pointer with size 0 marks a block the type does not own. The copy takes over the pointer
    // itself, and freeing the copy's contents must leave the static block alone.
    source.cbFormat = 0;
    AM_MEDIA_TYPE copy;
    QCOMPARE(CopyMediaType(&copy, &source), S_OK);
    QCOMPARE(copy.pbFormat, block);
    FreeMediaTypeContents(copy);
    QCOMPARE(block[1], uint8_t(2));
    QCOMPARE(CopyMediaType(nullptr, &source), S_FALSE);

    // A block of its own size is deep-copied: the copies never share it.
    OwnedMediaType a = VideoType(MEDIASUBTYPE_YUY2, 0);
    OwnedMediaType b = a;
    QVERIFY(a->pbFormat != b->pbFormat);
    b.Format<VIDEOINFOHEADER>()->bmiHeader.biWidth = 1;
    QCOMPARE(a.Format<VIDEOINFOHEADER>()->bmiHeader.biWidth, 640);
}

void tst_formats::v4l2PixelFormats_data()
{
    QTest::addColumn<quint32>("pixel");
    QTest::addColumn<bool>("known");
    QTest::addColumn<VideoFormat>("format");
    // The enum's numeric value is checked as well, so renumbering VideoFormat fails here even if
    // the names still match.
    QTest::addColumn<int>("value");
    QTest::newRow("YUYV") << quint32(V4L2_PIX_FMT_YUYV) << true << VideoFormat::YUY2 << 301;
    QTest::newRow("UYVY") << quint32(V4L2_PIX_FMT_UYVY) << true << VideoFormat::UYVY << 302;
    QTest::newRow("YVYU") << quint32(V4L2_PIX_FMT_YVYU) << true << VideoFormat::YVYU << 300;
    QTest::newRow("NV12") << quint32(V4L2_PIX_FMT_NV12) << true << VideoFormat::NV12 << 201;
    QTest::newRow("YU12") << quint32(V4L2_PIX_FMT_YUV420) << true << VideoFormat::I420 << 200;
    QTest::newRow("YV12") << quint32(V4L2_PIX_FMT_YVU420) << true << VideoFormat::YV12 << 202;
    QTest::newRow("GREY") << quint32(V4L2_PIX_FMT_GREY) << true << VideoFormat::Y800 << 203;
    // XBGR32 is stored in memory as B, G, R, X, which is what XRGB means as a little-endian 32-bit
    // value.
    QTest::newRow("XR24") << quint32(V4L2_PIX_FMT_XBGR32) << true << VideoFormat::XRGB << 101;
    QTest::newRow("MJPG") << quint32(V4L2_PIX_FMT_MJPEG) << true << VideoFormat::MJPEG << 400;
    QTest::newRow("H264") << quint32(V4L2_PIX_FMT_H264) << true << VideoFormat::H264 << 401;
    // A pixel format without a counterpart returns false and leaves the result at Any, unlike
    // GetMediaTypeVFormat, which writes Unknown for a video type it does not know.
    QTest::newRow("MPEG") << quint32(V4L2_PIX_FMT_MPEG) << false << VideoFormat::Any << 0;
    QTest::newRow("RGB3") << quint32(V4L2_PIX_FMT_RGB24) << false << VideoFormat::Any << 0;
}

void tst_formats::v4l2PixelFormats()
{
    QFETCH(quint32, pixel);
    QFETCH(bool, known);
    QFETCH(VideoFormat, format);
    QFETCH(int, value);
    VideoFormat result = VideoFormat::Any;
    QCOMPARE(V4L2ToVideoFormat(pixel, result), known);
    QCOMPARE(result, format);
    QCOMPARE(int(result), value);
}

void tst_formats::sinkAcceptance_data()
{
    QTest::addColumn<bool>("otherSubtype");
    QTest::addColumn<bool>("withBlock");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The pin refuses the same type in two ways: QueryAccept answers S_FALSE, while
    // ReceiveConnection returns an error code.
    QTest::addColumn<int>("queryAccept");
    QTest::addColumn<int>("receiveConnection");
    QTest::newRow("expected type") << false << true << 640 << 480 << S_OK << S_OK;
    QTest::newRow("top-down height") << false << true << 640 << -480 << S_OK << S_OK;
    QTest::newRow("width 0") << false << true << 0 << 480 << S_FALSE << VFW_E_TYPE_NOT_ACCEPTED;
    QTest::newRow("other subtype") << true << true << 640 << 480 << S_FALSE << VFW_E_TYPE_NOT_ACCEPTED;
    // A differing subtype is refused only when the type carries a format block; without one the
    // same subtype is accepted.
    QTest::newRow("other subtype, no block") << true << false << 640 << 480 << S_OK << S_OK;
}

void tst_formats::sinkAcceptance()
{
    QFETCH(bool, otherSubtype);
    QFETCH(bool, withBlock);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, queryAccept);
    QFETCH(int, receiveConnection);
    CaptureFilter filter(CapturePinInfo{[](MediaSample &) {}, MEDIATYPE_Video, MEDIASUBTYPE_YUY2});
    OwnedMediaType type = VideoType(otherSubtype ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YUY2, 0, width, height);
    if (!withBlock) {
        FreeMediaTypeContents(type.get());
    }
    // QueryAccept is asked first, while the pin is still unconnected, because an accepted
    // ReceiveConnection connects it.
    QCOMPARE(int(filter.Pin().QueryAccept(&type.get())), queryAccept);
    QCOMPARE(int(filter.Pin().ReceiveConnection(&type.get())), receiveConnection);
}

void tst_formats::sinkStatesAndFlushing()
{
    int delivered = 0;
    CaptureFilter filter(CapturePinInfo{[&delivered](MediaSample &) { ++delivered; }, MEDIATYPE_Video, MEDIASUBTYPE_YUY2});
    OwnedMediaType type = VideoType(MEDIASUBTYPE_YUY2, 0);
    CapturePin *pin = nullptr;
    QCOMPARE(filter.FindPin(u"Capture Pin", &pin), S_OK);
    QCOMPARE(pin, &filter.Pin());
    QCOMPARE(filter.FindPin(u"Other", &pin), VFW_E_NOT_FOUND);
    // The name differs from the id "Capture Pin" that FindPin looks for.
    QCOMPARE(filter.Pin().Name(), std::string("Video Capture"));

    // A paused filter refuses ReceiveConnection but still takes Connect; a running one refuses
    // Connect too.
    filter.Pause();
    QCOMPARE(filter.Pin().ReceiveConnection(&type.get()), VFW_E_NOT_STOPPED);
    QCOMPARE(filter.Pin().Connect(&type.get()), S_OK);
    AM_MEDIA_TYPE nullMajor;
    QCOMPARE(filter.Pin().Connect(&nullMajor), S_OK);
    filter.Run();
    QCOMPARE(filter.Pin().Connect(&type.get()), VFW_E_NOT_STOPPED);
    filter.Stop();
    // This succeeds although Connect returned S_OK twice above, so Connect alone does not make the
    // connection. Only the repeated ReceiveConnection finds the pin connected.
    QCOMPARE(filter.Pin().ReceiveConnection(&type.get()), S_OK);
    QCOMPARE(filter.Pin().ReceiveConnection(&type.get()), VFW_E_ALREADY_CONNECTED);

    uint8_t byte = 7;
    MediaSample sample;
    sample.data = &byte;
    sample.size = 1;
    // The filter is stopped at this point and the sample is still delivered. Only flushing holds
    // samples back.
    QCOMPARE(filter.Pin().Receive(&sample), S_OK);
    filter.Pin().BeginFlush();
    QCOMPARE(filter.Pin().Receive(&sample), S_FALSE);
    filter.Pin().EndFlush();
    MediaSample *samples[] = {&sample, nullptr, &sample};
    long processed = 0;
    QCOMPARE(filter.Pin().ReceiveMultiple(samples, 3, &processed), S_OK);
    QCOMPARE(processed, 3L);
    // One sample from the first Receive, none during the flush, and two from the array make 3. The
    // null entry is counted as processed but does not reach the callback.
    QCOMPARE(delivered, 3);
    QCOMPARE(filter.Pin().Receive(nullptr), S_OK);
    QCOMPARE(delivered, 3);

    QCOMPARE(filter.Pin().Disconnect(), S_OK);
    // Disconnecting twice is no error; the second call answers S_FALSE because nothing is
    // connected.
    QCOMPARE(filter.Pin().Disconnect(), S_FALSE);
    AM_MEDIA_TYPE out;
    QCOMPARE(filter.Pin().ConnectionMediaType(&out), VFW_E_NOT_CONNECTED);
}

void tst_formats::sinkRecordsAFormatChange()
{
    CaptureFilter filter(CapturePinInfo{[](MediaSample &) {}, MEDIATYPE_Video, MEDIASUBTYPE_YUY2});
    OwnedMediaType small = VideoType(MEDIASUBTYPE_YUY2, 0, 640, 480);
    OwnedMediaType large = VideoType(MEDIASUBTYPE_YUY2, 0, 1280, 720);
    QCOMPARE(filter.Pin().ReceiveConnection(&small.get()), S_OK);
    // On a connected pin QueryAccept does more than answer: an accepted type replaces the
    // connection's type, which is how a change of size in mid-stream gets recorded.
    QCOMPARE(filter.Pin().QueryAccept(&large.get()), S_OK);
    OwnedMediaType current;
    QCOMPARE(filter.Pin().ConnectionMediaType(&current.get()), S_OK);
    QCOMPARE(GetBitmapInfoHeader(current.get())->biWidth, 1280);
}

void tst_formats::logWithoutCallbackIsSilent()
{
    SetLogCallback(nullptr, nullptr);
    LogError("nobody hears %d", 1);
    LogWarningHr("nobody hears", E_FAIL);
    QVERIFY(g_lines.empty());
}

void tst_formats::logLineOfAFailedCall()
{
    int calls = 0;
    SetLogCallback(&Collect, &calls);
    LogWarningHr("Run failed", E_FAIL);
    // errno 16 (EBUSY) is put into the low bits of 0x80070000, giving 0x80070010, and the text is
    // the one strerror has for it.
    LogErrorHr("Could not open", HResultFromErrno(EBUSY));
    QCOMPARE(calls, 2);
    QCOMPARE(g_lines[0].type, LogType::Warning);
    QCOMPARE(ToUtf8(g_lines[0].text), std::string("Run failed (0x80004005): ") + FormatSystemMessage(E_FAIL));
    QVERIFY(!FormatSystemMessage(E_FAIL).empty());
    QCOMPARE(g_lines[1].type, LogType::Error);
    QCOMPARE(ToUtf8(g_lines[1].text), std::string("Could not open (0x80070010): ") + std::strerror(EBUSY));
    // An FFmpeg code carries FFmpeg's own text.
    QCOMPARE(FormatSystemMessage(HResultFromAv(AVERROR_EOF)), std::string("End of file"));
}

void tst_formats::overlongMessageIsCutOnACharacterBoundary()
{
    int calls = 0;
    SetLogCallback(&Collect, &calls);
    // 4094 ASCII characters, then characters outside the BMP (two units each).
    std::string text(4094, 'a');
    // Each of these characters needs a surrogate pair. A line holds 4095 units, so after 4094
    // letters only half a pair would fit; it is left out and the line ends at 4094.
    for (int i = 0; i < 10; ++i)
        text += "\xF0\x9F\x98\x80";
    LogInfo("%s", text.c_str());
    QCOMPARE(calls, 1);
    const std::u16string &line = g_lines[0].text;
    QCOMPARE(line.size(), size_t(4094));
    QVERIFY(line.back() == u'a');
    // One letter fewer leaves room for exactly one pair: 4093 + 2 = 4095 units. The last unit, at
    // index 4094, is then the second half of that pair, in the range 0xDC00 to 0xDFFF.
    std::string short1 = std::string(4093, 'b') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
    LogInfo("%s", short1.c_str());
    QCOMPARE(g_lines[1].text.size(), size_t(4095));
    QVERIFY(g_lines[1].text[4094] >= 0xDC00 && g_lines[1].text[4094] < 0xE000);
}

TVC_TEST_MAIN_APP(QCoreApplication, tst_formats)
#include "tst_formats.moc"

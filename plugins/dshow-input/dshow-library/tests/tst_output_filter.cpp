// The output filter against a downstream sink of the test's own: the offered type's figures,
// connection rules, capability bounds, format changes marking the next sample, frames copied
// plane by plane, an oversized frame refused, and the flush on Stop.
#include "OutputFilter.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace DShow;

namespace {

// Records what the pin passes downstream, so a test can inspect it after DeliverFrame returns.
// received, carriedType and starts gain one entry per sample and share an index: entry 0 of each
// describes the first frame that arrived.
class Sink : public IOutputSink {
public:
    HRESULT ReceiveConnection(const AM_MEDIA_TYPE &type) override
    {
        offered = type;
        return S_OK;
    }
    HRESULT Receive(OutputSample &sample) override
    {
        // Copies the bytes, so the record does not depend on the sample's buffer after Receive
        // returns. The actual data length sets the size, so the record shows how much the frame
        // filled, not how much the buffer could hold.
        received.emplace_back(sample.Data(), sample.Data() + sample.ActualDataLength());
        // Only the presence of a type on the sample is kept. That is enough to see which samples
        // announce a format change.
        carriedType.push_back(sample.mediaType != nullptr);
        starts.push_back(sample.start);
        return S_OK;
    }
    void BeginFlush() override { ++flushes; }
    OwnedMediaType offered;
    std::vector<std::vector<unsigned char>> received;
    std::vector<bool> carriedType;
    std::vector<REFERENCE_TIME> starts;
    int flushes = 0;
};

} // namespace

// Declared in a .cpp file, so the moc output has to be included at the end for the private slots
// to be found and run.
class TestOutputFilter : public QObject {
    Q_OBJECT
private slots:
    void offeredType()
    {
        OutputFilter filter(VideoFormat::NV12, 8, 8, 333333);
        const std::vector<OwnedMediaType> types = filter.Pin().EnumMediaTypes();
        QCOMPARE(types.size(), size_t(1));
        const VIDEOINFOHEADER *vih = types[0].Format<VIDEOINFOHEADER>();
        QVERIFY(vih);
        // An 8x8 NV12 frame is 64 bytes of luma plus 32 of interleaved chroma, 96 in all, which is
        // 12 bits per pixel.
        QCOMPARE(types[0]->lSampleSize, 96u);
        QCOMPARE(vih->bmiHeader.biSizeImage, 96u);
        QCOMPARE(int(vih->bmiHeader.biPlanes), 2);
        QCOMPARE(int(vih->bmiHeader.biBitCount), 12);
        // Frames last 333333 units of 100 ns, so 96 bytes per frame give 960000000 / 333333 = 2880
        // bytes per second after truncation, and 23040 bits.
        QCOMPARE(vih->dwBitRate, uint32_t((96ull * 10000000ull / 333333ull) * 8));
        QVERIFY(types[0]->bFixedSizeSamples);
        QCOMPARE(QByteArray(filter.Pin().Name().c_str()), QByteArray("Video Output"));
        QVERIFY(filter.QueryFilterInfo() == u"Output Filter");

        OutputFilterPin *pin = nullptr;
        // The id used for lookup differs from the pin's display name, "Video Output". It must
        // match in full: the shorter "Output" below finds nothing.
        QCOMPARE(filter.FindPin(u"Output Pin", &pin), S_OK);
        QCOMPARE(pin, &filter.Pin());
        QCOMPARE(filter.FindPin(u"Output", &pin), VFW_E_NOT_FOUND);
        QCOMPARE(filter.FindPin(nullptr, &pin), E_POINTER);

        GUID category{};
        uint32_t returned = 0;
        // A null buffer turns the call into a size query, answered with the 16 bytes of a GUID. A
        // real buffer of only 8 bytes is refused, and the returned size is optional.
        QCOMPARE(filter.Pin().GetPinCategory(nullptr, 0, &returned), S_OK);
        QCOMPARE(returned, 16u);
        QCOMPARE(filter.Pin().GetPinCategory(&category, 8, &returned), E_UNEXPECTED);
        QCOMPARE(filter.Pin().GetPinCategory(&category, 16, nullptr), S_OK);
        QVERIFY(category == PIN_CATEGORY_CAPTURE);
    }

    void capabilities()
    {
        OutputFilter filter(VideoFormat::NV12, 8, 8, 333333);
        filter.AddFormat(VideoFormat::I420, 16, 8, 166666);
        int count = 0, size = 0;
        QCOMPARE(filter.Pin().GetNumberOfCapabilities(&count, &size), S_OK);
        QCOMPARE(count, 2);
        QCOMPARE(size, 128);
        OwnedMediaType type;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // Index 2 is one past the last entry and gives S_FALSE, the end of the list. A negative
        // index is an error instead.
        QCOMPARE(filter.Pin().GetStreamCaps(2, &type, &caps), S_FALSE);
        QCOMPARE(filter.Pin().GetStreamCaps(-1, &type, &caps), E_INVALIDARG);
        QCOMPARE(filter.Pin().GetStreamCaps(1, nullptr, &caps), E_POINTER);
        QCOMPARE(filter.Pin().GetStreamCaps(1, &type, &caps), S_OK);
        // Entry 1 is the 16x8 format added above. Its bounds are fixed to that one size, so the
        // vertical crop step equals the height, 8.
        QCOMPARE(caps.MaxOutputSizeCX, 16);
        QCOMPARE(caps.CropGranularityY, 8);
        QCOMPARE(caps.MinFrameInterval, REFERENCE_TIME(166666));
    }

    void connectAndDeliver()
    {
        OutputFilter filter(VideoFormat::NV12, 8, 8, 333333);
        Sink sink;
        QCOMPARE(filter.Pin().Disconnect(), S_FALSE);
        filter.Run();
        // A pin connects only while its filter is stopped, so the Stop below has to come before
        // the first successful Connect.
        QCOMPARE(filter.Pin().Connect(&sink), VFW_E_NOT_STOPPED);
        filter.Stop();
        // A proposed type is ignored: the current one is offered.
        const OwnedMediaType other = BuildVideoMediaType(VideoFormat::YUY2, 4, 4, 1);
        QCOMPARE(filter.Pin().Connect(&sink, other), S_OK);
        QCOMPARE(filter.Pin().Connect(&sink), VFW_E_ALREADY_CONNECTED);
        QCOMPARE(sink.offered->subtype, VideoFormatToSubType(VideoFormat::NV12));
        QCOMPARE(filter.Pin().Allocator()->Properties().buffers, 4L);
        QCOMPARE(filter.Pin().BufferSize(), 96L);
        unsigned char *data = nullptr;
        QVERIFY(!filter.AcquireSampleBuffer(&data)); // not committed until Pause
        filter.Pause();
        filter.Run();

        // Same values change nothing.
        QVERIFY(filter.ChangeFormat(VideoFormat::NV12, 8, 8, 333333));
        QVERIFY(!filter.Pin().MediaTypeChanged());

        std::vector<unsigned char> y(64, 1), uv(32, 2), big(97, 3);
        // The plane list ends at a null pointer. The matching size of 0 is only a filler.
        const unsigned char *planes[] = {y.data(), uv.data(), nullptr};
        size_t sizes[] = {64, 32, 0};
        QVERIFY(filter.DeliverFrame(planes, sizes, 10, 20));
        QCOMPARE(sink.received.size(), size_t(1));
        QCOMPARE(sink.received[0].size(), size_t(96));
        // Planes are packed back to back: bytes 0 to 63 come from y and 64 to 95 from uv, so these
        // two checks sit on either side of the seam.
        QCOMPARE(int(sink.received[0][63]), 1);
        QCOMPARE(int(sink.received[0][64]), 2);
        QCOMPARE(sink.starts[0], REFERENCE_TIME(10));
        QVERIFY(!sink.carriedType[0]);

        const unsigned char *tooBig[] = {big.data(), nullptr};
        size_t bigSizes[] = {97, 0};
        // 97 bytes do not fit the 96-byte buffer. The frame is dropped whole, and the sink sees no
        // truncated sample.
        QVERIFY(!filter.DeliverFrame(tooBig, bigSizes, 30, 40));
        QCOMPARE(sink.received.size(), size_t(1));

        // A new size marks the next sample only.
        QVERIFY(filter.ChangeFormat(VideoFormat::NV12, 16, 16, 333333));
        QVERIFY(filter.Pin().MediaTypeChanged());
        // 16 x 16 x 3 / 2 = 384. The buffers grow while the filter is running and still connected.
        QCOMPARE(filter.Pin().BufferSize(), 384L);
        std::vector<unsigned char> frame(384, 5);
        const unsigned char *one[] = {frame.data(), nullptr};
        size_t oneSize[] = {384, 0};
        QVERIFY(filter.DeliverFrame(one, oneSize, 50, 60));
        QVERIFY(filter.DeliverFrame(one, oneSize, 60, 70));
        // The first entry is the 8x8 frame and the other two are 16x16. The oversized frame left
        // no entry, and the type is sent once, with the first frame of the new size.
        QCOMPARE(sink.carriedType, std::vector<bool>({false, true, false}));
        QVERIFY(!filter.Pin().MediaTypeChanged());

        filter.Stop();
        // The earlier Stop ran before any sink was connected, so this one accounts for the single
        // flush.
        QCOMPARE(sink.flushes, 1);
        QCOMPARE(filter.Pin().Disconnect(), S_OK);
        QVERIFY(!filter.AcquireSampleBuffer(&data));
    }

    void setFormat()
    {
        OutputFilter filter(VideoFormat::NV12, 8, 8, 333333);
        QCOMPARE(filter.Pin().SetFormat(nullptr), VFW_E_INVALIDMEDIATYPE);
        const OwnedMediaType type = BuildVideoMediaType(VideoFormat::I420, 32, 16, 166666);
        QCOMPARE(filter.Pin().SetFormat(type), S_OK);
        // Setting the pin's format moves the filter's own current format, size and interval too.
        // The pin then still enumerates a single type.
        QCOMPARE(filter.CurrentFormat(), VideoFormat::I420);
        QCOMPARE(filter.CurrentWidth(), 32);
        QCOMPARE(filter.CurrentInterval(), REFERENCE_TIME(166666));
        QCOMPARE(filter.Pin().EnumMediaTypes().size(), size_t(1));
    }
};

TVC_TEST_APPLESS_MAIN(TestOutputFilter)
#include "tst_output_filter.moc"

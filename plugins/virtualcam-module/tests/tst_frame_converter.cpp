// The nearest-neighbour converter: copies, de-interleaving, scaling picks and the YUY2 rows.
#include "TestEnvironment.h"
#include "frame-converter.h"
#include "vcam-test-pattern.h"

#include <QtTest>

// The cases build an NV12 source with vcamtest::pattern, convert it and look up single bytes by
// the position they should have come from. Sizes go to convert with the destination first, then
// the source.
class TestFrameConverter : public QObject {
    Q_OBJECT

    static std::vector<uint8_t> convert(int format, int dcx, int dcy, int scx, int scy, const std::vector<uint8_t> &src)
    {
        frame_converter converter;
        frame_converter_set(&converter, format, dcx, dcy, scx, scy);
        // The filler makes a byte that the converter leaves unwritten differ from the expected
        // one, unless 0xAB is expected there.
        std::vector<uint8_t> out(frame_converter_size(format, dcx, dcy), 0xAB);
        frame_converter_convert(&converter, out.data(), src.data());
        return out;
    }

private slots:
    void equalSizes()
    {
        const std::vector<uint8_t> src = vcamtest::pattern(64, 32, 9);
        QVERIFY(convert(FRAME_CONVERTER_NV12, 64, 32, 64, 32, src) == src);

        const std::vector<uint8_t> i420 = convert(FRAME_CONVERTER_I420, 64, 32, 64, 32, src);
        QVERIFY(std::equal(src.begin(), src.begin() + 64 * 32, i420.begin()));
        // Luma takes 64 * 32 = 2048 bytes, followed by 512 interleaved pairs. In I420 the first
        // bytes of the pairs form a plane at 2048 and the second bytes one at 2560.
        const uint8_t *uv = src.data() + 64 * 32, *cb = i420.data() + 64 * 32, *cr = cb + 32 * 16;
        for (int k = 0; k < 32 * 16; ++k) {
            QCOMPARE(cb[k], uv[2 * k]);
            QCOMPARE(cr[k], uv[2 * k + 1]);
        }
    }

    void yuy2ByteForByte()
    {
        // 4x2: luma 10..13 and 20..23, chroma pairs (50, 60), (51, 61).
        const std::vector<uint8_t> src{10, 11, 12, 13, 20, 21, 22, 23, 50, 60, 51, 61};
        // Each pair of pixels becomes luma, first chroma, luma, second chroma. The source has one
        // chroma row for two luma rows, so 50, 60, 51, 61 appear in both output rows.
        const std::vector<uint8_t> expected{10, 50, 11, 60, 12, 51, 13, 61, 20, 50, 21, 60, 22, 51, 23, 61};
        QVERIFY(convert(FRAME_CONVERTER_YUY2, 4, 2, 4, 2, src) == expected);
    }

    void upscaleRepeatsInBlocks_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("NV12") << int(FRAME_CONVERTER_NV12);
        QTest::newRow("I420") << int(FRAME_CONVERTER_I420);
        QTest::newRow("YUY2") << int(FRAME_CONVERTER_YUY2);
    }
    void upscaleRepeatsInBlocks()
    {
        QFETCH(int, format);
        const int scx = 640, scy = 480, dcx = 1280, dcy = 960;
        const std::vector<uint8_t> src = vcamtest::pattern(scx, scy, 1);
        const std::vector<uint8_t> out = convert(format, dcx, dcy, scx, scy, src);
        // The equal-size output serves as the chroma reference, so the chroma check below shows
        // only that scaling picks the right sample of it.
        const std::vector<uint8_t> same = convert(format, scx, scy, scx, scy, src);
        // Luma: every source sample fills a 2x2 block.
        for (int y = 0; y < dcy; y += 37)
            for (int x = 0; x < dcx; x += 13) {
                // The steps 37 and 13 are odd, so both even and odd positions are visited, and
                // with them all four corners of a 2x2 block.
                const uint8_t source = src[size_t(y / 2) * scx + size_t(x / 2)];
                const uint8_t got = format == FRAME_CONVERTER_YUY2 ? out[size_t(y) * dcx * 2 + size_t(x) * 2]
                                                                   : out[size_t(y) * dcx + size_t(x)];
                QCOMPARE(got, source);
            }
        // Chroma: output chroma at (row, pair) equals the equal-size output at (row / 2, pair / 2).
        if (format == FRAME_CONVERTER_YUY2) {
            // x / 4 is the source pair, and x & 1 selects its first or second chroma byte. For x =
            // 7 that is pair 1, second byte: output byte 15 of the row must equal reference byte
            // 7.
            for (int y = 0; y < dcy; y += 31)
                for (int x = 0; x < dcx; x += 7)
                    QCOMPARE(out[size_t(y) * dcx * 2 + size_t(x) * 2 + 1],
                             same[size_t(y / 2) * scx * 2 + size_t((x / 4) * 2 + (x & 1)) * 2 + 1]);
        } else {
            const uint8_t *c = out.data() + dcx * dcy, *s = same.data() + scx * scy;
            const int rowBytes = format == FRAME_CONVERTER_I420 ? dcx / 2 : dcx;
            const int srcRowBytes = format == FRAME_CONVERTER_I420 ? scx / 2 : scx;
            // Distance in bytes between two samples of the same component: 1 in a separate plane,
            // 2 in interleaved pairs. The loop therefore compares the first component in both
            // formats.
            const int unit = format == FRAME_CONVERTER_I420 ? 1 : 2;
            for (int r = 0; r < dcy / 2; r += 11)
                for (int k = 0; k < dcx / 2; k += 5)
                    QCOMPARE(c[size_t(r) * rowBytes + size_t(k) * unit],
                             s[size_t(r / 2) * srcRowBytes + size_t(k / 2) * unit]);
        }
    }

    void downscalePicksEverySecond()
    {
        const std::vector<uint8_t> src = vcamtest::pattern(1920, 1080, 2);
        const std::vector<uint8_t> out = convert(FRAME_CONVERTER_NV12, 960, 540, 1920, 1080, src);
        for (int y = 0; y < 540; y += 17)
            for (int x = 0; x < 960; x += 23)
                QCOMPARE(out[size_t(y) * 960 + size_t(x)], src[size_t(2 * y) * 1920 + size_t(2 * x)]);
        const uint8_t *c = out.data() + 960 * 540, *s = src.data() + 1920 * 1080;
        for (int r = 0; r < 270; r += 13)
            for (int k = 0; k < 480; k += 19) {
                // Pairs are picked whole: output pair k comes from source pair 2k, four bytes
                // further per step. For k = 19, output bytes 38 and 39 come from source bytes 76
                // and 77.
                QCOMPARE(c[size_t(r) * 960 + 2 * size_t(k)], s[size_t(2 * r) * 1920 + 4 * size_t(k)]);
                QCOMPARE(c[size_t(r) * 960 + 2 * size_t(k) + 1], s[size_t(2 * r) * 1920 + 4 * size_t(k) + 1]);
            }
    }
};

TVC_TEST_GUILESS_MAIN(TestFrameConverter)
#include "tst_frame_converter.moc"

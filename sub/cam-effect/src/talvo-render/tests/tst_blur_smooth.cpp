// The Gaussian blur and the skin smoothing passes, drawn on the GPU and read back against
// CPU references of the same taps and weights.
#include "RenderTestGpu.h"
#include "TVCGaussBlurPass.h"
#include "TVCSkinSmoothPass.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <random>

namespace {

// The side is odd, so the middle line has 48 pixels on either side and a blur of it can be checked
// for symmetry.
constexpr int kSide = 97, kMid = 48;

// Black, with a white column and a white row through the middle.
Picture cross()
{
    Picture p(kSide, kSide);
    for (int i = 0; i < kSide; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            p.at(kMid, i)[ch] = 255;
            p.at(i, kMid)[ch] = 255;
        }
        p.at(kMid, i)[3] = p.at(i, kMid)[3] = 255;
    }
    // Makes the black background opaque too, so that the blur spreads colour while alpha stays the
    // same everywhere.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            p.at(x, y)[3] = 255;
    return p;
}

// Smooth shading, a hard edge and noise: what skin smoothing sees.
Picture noisyFace(int w, int h)
{
    Picture p(w, h);
    // The fixed seed repeats the same noise on each run. The exact values may differ between
    // standard libraries, which does no harm because the references are computed from the same
    // picture.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At 64 x 48 the left half runs from 170 to 217 and the right half from 76 to 91, so
            // the edge in the middle is far larger than the noise of 12.
            const int base = x < w / 2 ? 170 + y : 60 + x / 2;
            for (int ch = 0; ch < 3; ++ch)
                p.at(x, y)[ch] = toByte(float(base + noise(random) - 10 * ch));
            p.at(x, y)[3] = 255;
        }
    return p;
}

// One direction of the bilateral filter. Results go to a new picture, so later pixels still read
// unfiltered neighbours. The tests run it across first and then down, feeding the first result
// into the second pass.
Picture cpuBilateralPass(const Picture &in, bool horizontal)
{
    float spatial[5];
    TVCBilateralPass::SpatialWeights(spatial);
    Picture out(in.w, in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            float sum[4] = {}, total = 0;
            for (int i = -2; i <= 2; ++i) {
                // At the borders the taps reach up to two pixels outside the picture, so they are
                // read through fetch.
                const int sx = horizontal ? x + i : x, sy = horizontal ? y : y + i;
                float d2 = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    const float d = (fetch(in, sx, sy, ch) - fetch(in, x, y, ch)) / 255.f;
                    d2 += d * d;
                }
                // Neighbours of a different colour count for less. A difference of 0.1 in one
                // channel scales the weight by exp(-0.5), about 0.61, while 100 levels in all
                // three channels make it practically zero, which keeps the hard edge.
                const float w = spatial[i + 2] * std::exp(-d2 / (2.f * 0.1f * 0.1f));
                for (int ch = 0; ch < 4; ++ch)
                    sum[ch] += w * fetch(in, sx, sy, ch);
                total += w;
            }
            // The spatial weights add up to only about 0.15, so the sum has to be divided by the
            // total. The centre tap has no colour difference and keeps its full weight, so the
            // total can't be 0.
            for (int ch = 0; ch < 4; ++ch)
                out.at(x, y)[ch] = toByte(sum[ch] / total);
        }
    return out;
}

// The span of the row's lit pixels.
int extent(const Picture &p, int row)
{
    // Counts from the first lit pixel to the last, with any gaps included, and gives 0 for a dark
    // row.
    int first = -1, last = -1;
    for (int x = 0; x < p.w; ++x)
        if (p.c(x, row, 0) > 0) {
            if (first < 0)
                first = x;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

class tst_blur_smooth : public QObject {
    Q_OBJECT
    CountingGpu gpu;
    // Carries the blurred width from one data row to the next. It starts at 1, the width of the
    // unblurred column.
    int lastExtent = 1;

private slots:
    // Runs once before the tests. They share this device and its draw counter, and the log capture
    // stays on until cleanupTestCase.
    void initTestCase()
    {
        QVERIFY(gpu.start());
        tracelog::testing::startCapture();
    }

    void gaussImpulseResponse_data()
    {
        QTest::addColumn<int>("strength");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    void gaussImpulseResponse()
    {
        QFETCH(int, strength);
        TVCGaussBlurPass blur;
        QVERIFY(blur.Init());
        const Picture in = cross();
        auto src = upload(in);
        auto dst = target(kSide, kSide);
        blur.SetBlurParams(1.f / kSide, 1.f / kSide, strength);
        // The strength is stored scaled, so 2 becomes 0.12.
        QCOMPARE(blur.BlurParams().strength, float(strength) * 0.06f);
        blur.Render(src.get(), dst.get(), false);
        const Picture out = readPicture(*dst);
        const Picture reference = cpuGaussBlur(in, strength);
        QVERIFY2(maxDiff(out, reference) <= 1, qPrintable(QString::number(maxDiff(out, reference))));
        // Row 0 sees only the blurred column: symmetric about it, and wider with the strength.
        for (int d = 1; d < kMid; ++d)
            QCOMPARE(out.c(kMid - d, 0, 1), out.c(kMid + d, 0, 1));
        QVERIFY(std::abs(extent(out, 0) - extent(reference, 0)) <= 2);
        // Rows run in order of strength: each is wider than the last.
        QVERIFY2(extent(out, 0) > lastExtent, qPrintable(QString::number(extent(out, 0))));
        lastExtent = extent(out, 0);
        // The peak has to fall from 255 to below 64 and still be brighter than a point 6 px per
        // strength step away, 18 px at strength 3.
        QVERIFY(out.c(kMid, 0, 0) < 64 && out.c(kMid, 0, 0) > out.c(kMid + strength * 6, 0, 0));
        // The source ends holding the last horizontal result, not the input.
        QVERIFY(maxDiff(readPicture(*src), in) > 100);
    }

    void gaussStrengthZeroAndMissingTarget()
    {
        TVCGaussBlurPass blur;
        QVERIFY(blur.Init());
        const Picture in = noisyFace(40, 30);
        auto src = upload(in);
        auto dst = target(40, 30);
        blur.SetBlurParams(1.f / 40, 1.f / 30, 0);
        // The counter keeps running across tests, so draws are measured as a difference.
        const int before = gpu.counting->draws;
        blur.Render(src.get(), dst.get(), false);
        // Strength 0 takes no shortcut: all six draws are made, and the picture still has to come
        // out byte for byte the same.
        QCOMPARE(gpu.counting->draws - before, 6);
        QCOMPARE(maxDiff(readPicture(*dst), in), 0);

        blur.SetBlurParams(1.f / 40, 1.f / 30, 4);
        // A fresh upload is needed because Render uses its source as working space.
        auto untouched = upload(in);
        const int drawn = gpu.counting->draws;
        blur.Render(untouched.get(), nullptr, false);
        // With no target the call has to stop before its first draw, or the source would already
        // have been overwritten.
        QCOMPARE(gpu.counting->draws - drawn, 0);
        QCOMPARE(maxDiff(readPicture(*untouched), in), 0);
    }

    void bilateralBlock()
    {
        float w[5];
        TVCBilateralPass::SpatialWeights(w);
        QCOMPARE(w[2], 0.0306876916f);
        QCOMPARE(w[1], 0.0305970348f);
        QCOMPARE(w[0], 0.0303266644f);
        QCOMPARE(w[3], w[1]);
        QCOMPARE(w[4], w[0]);
        // The shader finds the block's fields by byte offset, so moving or inserting one ahead of
        // these would make it read wrong values.
        QCOMPARE(offsetof(TVCBilateralParams, rangeSigma), size_t(12));
        QCOMPARE(offsetof(TVCBilateralParams, weights), size_t(16));
    }

    void smoothZeroGivesTheBilateralResult()
    {
        TVCSkinSmoothPass smooth;
        QVERIFY(smooth.Init());
        QCOMPARE(smooth.SetParams(R"({"smooth":0})"), 0);
        QCOMPARE(smooth.Strength(), 0.f);
        const Picture in = noisyFace(64, 48);
        auto src = upload(in);
        auto dst = target(64, 48);
        smooth.Render(src.get(), dst.get(), true);
        const Picture out = readPicture(*dst);
        const Picture reference = cpuBilateralPass(cpuBilateralPass(in, true), false);
        // Two levels are allowed because both passes round to bytes. The next check makes sure the
        // filter changed the picture at all.
        QVERIFY2(maxDiff(out, reference) <= 2, qPrintable(QString::number(maxDiff(out, reference))));
        QVERIFY(maxDiff(out, in) > 4);
        // Unlike the Gaussian blur, this pass leaves its source as it was.
        QCOMPARE(maxDiff(readPicture(*src), in), 0);
    }

    void smoothSettings()
    {
        TVCSkinSmoothPass smooth;
        QVERIFY(smooth.Init());
        QCOMPARE(smooth.SetParams(R"({"smooth":0.25})"), 0);
        QCOMPARE(smooth.Strength(), 0.25f);
        tracelog::testing::clearCaptured();
        // All three texts keep the earlier 0.25, and together they log a single line.
        for (const char *bad : {"not json", R"({"smooth":"much"})", "[1,2]"})
            QCOMPARE(smooth.SetParams(bad), 0);
        QCOMPARE(smooth.Strength(), 0.25f);
        QCOMPARE(loggedLines("SkinSmoothPass settings ignored"), 1);
        // Valid settings without "smooth" do not keep the old value; they set the strength to 1.
        QCOMPARE(smooth.SetParams("{}"), 0);
        QCOMPARE(smooth.Strength(), 1.f);

        // At strength 1 the process draw changes the smoothed picture.
        const Picture in = noisyFace(64, 48);
        auto src = upload(in);
        auto dst = target(64, 48);
        smooth.Render(src.get(), dst.get(), true);
        const Picture bilateral = cpuBilateralPass(cpuBilateralPass(in, true), false);
        QVERIFY(maxDiff(readPicture(*dst), bilateral) > 8);
    }

    void smoothInputOfAnotherSize()
    {
        TVCSkinSmoothPass smooth;
        QVERIFY(smooth.Init());
        smooth.SetParams(R"({"smooth":0})");
        auto src = upload(noisyFace(64, 48));
        auto dst = target(32, 24);
        dst->name = "small target";
        const int before = gpu.counting->draws;
        smooth.Render(src.get(), dst.get(), true);
        // At strength 0 there is one draw for each bilateral direction and none after them.
        QCOMPARE(gpu.counting->draws - before, 2);
        // The block holds the target's size and the direction of the second draw, while the
        // texture between the two draws has the source's size.
        QCOMPARE(smooth.Bilateral().Params().width, 32);
        QCOMPARE(smooth.Bilateral().Params().height, 24);
        QCOMPARE(smooth.Bilateral().Params().direction, 1);
        QVERIFY(smooth.TempTexture());
        QCOMPARE(smooth.TempTexture()->width, 64u);
        QCOMPARE(smooth.TempTexture()->height, 48u);
        const Picture out = readPicture(*dst);
        QCOMPARE(out.w, 32);
        // The picture is halved, so x = 4 and x = 28 show source columns near 9 and 57, with
        // values of about 195 and 88. The limit of 120 lies between them.
        QVERIFY(out.c(4, 12, 0) > 120 && out.c(28, 12, 0) < 120);
    }

    void cleanupTestCase() { tracelog::testing::stopCapture(); }
};

TVC_TEST_GUILESS_MAIN(tst_blur_smooth)
#include "tst_blur_smooth.moc"

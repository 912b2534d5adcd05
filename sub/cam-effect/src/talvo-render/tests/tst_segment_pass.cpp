// The background pass with masks given to it, drawn and read back against a CPU composite,
// and the segmentation detector over the face SDK.
#include "RenderTestGpu.h"
#include "TVCMaskHold.h"
#include "TVCSegmentPass.h"
#include "TVCSenseTime.h"
#include "TVCSensetimeDetection.h"
#include "TestPaths.h"

#include "st_mobile_human_action.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The two sides differ so that a swapped width and height shows up in the tests. The sizes also
// keep the gradients in frame() within a byte: 63 * 4 = 252 and 47 * 5 = 235.
constexpr int kW = 64, kH = 48;

// Gives each place its own colour so that a shifted or flipped picture fails the comparison: the
// first channel rises with x, the second with y. The third is a checkerboard of 4x4 squares, whose
// hard edges are what a blur visibly changes. The picture is opaque, so any other alpha in a
// result comes from the pass.
Picture frame()
{
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unsigned char *c = p.at(x, y);
            c[0] = toByte(float(x * 4));
            c[1] = toByte(float(y * 5));
            c[2] = ((x / 4 + y / 4) % 2) ? 230 : 30;
            c[3] = 255;
        }
    return p;
}

// Person on the left, background on the right, a soft edge between.
std::vector<std::uint8_t> maskBytes(int w, int h)
{
    std::vector<std::uint8_t> m(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[size_t(y) * w + x] = toByte(std::clamp((w * 0.6f - x) * 40.f, 0.f, 255.f));
    return m;
}

// The person over the background layer.
Picture composite(const Picture &person, const Picture &background, const std::vector<std::uint8_t> &mask)
{
    Picture out(person.w, person.h);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const float a = mask[size_t(y) * out.w + x] / 255.f;
            for (int ch = 0; ch < 3; ++ch)
                out.at(x, y)[ch] = toByte(person.c(x, y, ch) * a + background.c(x, y, ch) * (1 - a));
            out.at(x, y)[3] = 255;
        }
    return out;
}

} // namespace

// The slots share one GPU device and one mask, while each builds its own pass or detector, so
// settings and textures do not carry over between them. The face SDK's singleton and the log
// capture do carry over: slots that count log lines clear the capture first.
class tst_segment_pass : public QObject {
    Q_OBJECT
    CountingGpu gpu;
    // A member because modes() needs the very bytes that give() handed to the pass, both to build
    // its reference and to check the alpha.
    std::vector<std::uint8_t> mask = maskBytes(kW, kH);

    // Hands over the shared mask with a row length equal to its width, so without padding. Returns
    // what UpdateTexture says, which the callers check before they draw.
    bool give(TVCSegmentPass &pass)
    {
        TVCMaskImage image {mask.data(), kW, kH, kW};
        return pass.UpdateTexture(&image);
    }

private slots:
    // A failure here makes Qt Test skip the other slots, so they can take the device for granted.
    // The log capture starts here as well, since loggedLines() in the later slots counts from it.
    void initTestCase()
    {
        QVERIFY(gpu.start());
        tracelog::testing::startCapture();
    }

    void modes_data()
    {
        // Each row gives the JSON settings, the mode they must lead to and the blur expected in
        // the picture. In "blur off" the strength is 3 but the expected blur is 0: a strength
        // without blur_enable must not alter the background.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("blur"); // blur steps in texels; 0 without blur
        QTest::newRow("copy") << QByteArray(R"({"vb_select_type":0})") << 0 << 0;
        QTest::newRow("portrait") << QByteArray(R"({"vb_select_type":2})") << 2 << 0;
        QTest::newRow("defaults") << QByteArray("{}") << 1 << 0;
        QTest::newRow("blur off") << QByteArray(R"({"vb_select_type":1,"blur":3})") << 1 << 0;
        QTest::newRow("blur on") << QByteArray(R"({"vb_select_type":1,"blur":2,"blur_enable":true})") << 1 << 2;
    }
    // Draws one frame per settings row and judges it by mode: 0 must hand the frame through, 2
    // must put the mask into alpha, and 1 must match the CPU composite.
    void modes()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, mode);
        QFETCH(int, blur);
        TVCSegmentPass pass;
        QVERIFY(pass.Init());
        QCOMPARE(pass.SetParams(settings.toStdString()), 0);
        QCOMPARE(pass.Mode(), mode);
        // Only mode 0 can do without a mask, so it is the one mode in which the caller may leave
        // out the detection.
        QCOMPARE(pass.NeedsDetection(), mode != 0);
        if (settings == "{}") {
            QCOMPARE(pass.BlurStrength(), 1);
            QVERIFY(!pass.BlurEnabled());
        }
        QVERIFY(give(pass));
        const Picture in = frame();
        auto src = upload(in);
        auto dst = target(kW, kH);
        // Read just before Process, so that the difference counts this frame's draws and not those
        // of earlier rows, which share the device.
        const int before = gpu.counting->draws;
        pass.Process(src.get(), dst.get());
        const Picture out = readPicture(*dst);
        if (mode == 0) {
            // The copy must come about without a single draw and be exact, hence a tolerance of 0
            // where the drawn modes are allowed rounding.
            QCOMPARE(gpu.counting->draws - before, 0);
            QCOMPARE(maxDiff(out, in), 0);
        } else if (mode == 2) {
            // The colour stays that of the frame, not multiplied by the mask: where the mask is 0
            // the first channel must still be the input's. One step of tolerance covers the
            // rounding.
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    QVERIFY(std::abs(out.c(x, y, 3) - mask[size_t(y) * kW + x]) <= 1);
                    QVERIFY(std::abs(out.c(x, y, 0) - in.c(x, y, 0)) <= 1);
                }
        } else {
            // Without blur both layers are the same frame, so the composite equals the input
            // whatever the mask says. Only the blurred row shows that the mask weighs the layers
            // the right way round.
            const Picture background = blur ? cpuGaussBlur(in, blur) : in;
            const Picture reference = composite(in, background, mask);
            QVERIFY2(maxDiff(out, reference) <= 3, qPrintable(QString::number(maxDiff(out, reference))));
            // Guards against a blur that does nothing: the checkerboard jumps between 30 and 230,
            // so blurring it must move some background pixel by more than 40.
            if (blur)
                QVERIFY(maxDiff(out, in) > 40);
            // The blur works on copies of its own: the source keeps the frame.
            QCOMPARE(maxDiff(readPicture(*src), in), 0);
        }
    }

    // Settings are taken whole or not at all. The third bad text has a valid mode 1 beside a blur
    // of the wrong type, and the mode must still be 2 afterwards. SetParams returns 0 for bad text
    // too, so the return value does not tell a caller that the settings were refused; five
    // refusals leave one log line.
    void settingsThatDoNotParseChangeNothing()
    {
        TVCSegmentPass pass;
        pass.SetParams(R"({"vb_select_type":2,"blur":5,"blur_enable":true})");
        tracelog::testing::clearCaptured();
        for (const char *bad : {"{", R"({"vb_select_type":"1"})", R"({"vb_select_type":1,"blur":"x"})",
                                R"({"blur_enable":1})", "42"})
            QCOMPARE(pass.SetParams(bad), 0);
        QCOMPARE(pass.Mode(), 2);
        QCOMPARE(pass.BlurStrength(), 5);
        QVERIFY(pass.BlurEnabled());
        QCOMPARE(loggedLines("SegmentPass settings ignored"), 1);
    }

    // Covers the refusal of missing masks and the replacement of the pass's own textures when the
    // mask or the frame changes size. The two sizes are independent: the last frame is 32x16 under
    // a mask of 32x20.
    void masksAndTextures()
    {
        TVCSegmentPass pass;
        QVERIFY(pass.Init());
        QVERIFY(!pass.UpdateTexture(nullptr));
        TVCMaskImage none {nullptr, kW, kH, kW};
        QVERIFY(!pass.UpdateTexture(&none));
        QVERIFY(give(pass));
        const TVCTexture2D *first = pass.MaskTexture();
        QVERIFY(first && first->width == std::uint32_t(kW));
        // A new mask size replaces the texture; the padded rows of a stride are skipped.
        std::vector<std::uint8_t> padded(size_t(40) * 20, 255);
        // 32 pixels wide with 40 bytes a row: 640 of the 800 bytes are mask, and the last 8 of
        // each row are padding. Reading it as packed would shear the mask.
        TVCMaskImage wide {padded.data(), 32, 20, 40};
        QVERIFY(pass.UpdateTexture(&wide));
        QCOMPARE(pass.MaskTexture()->width, 32u);
        // A new frame size replaces the background layer on the next frame.
        pass.SetParams("{}");
        auto a = upload(frame());
        auto out = target(kW, kH);
        pass.Process(a.get(), out.get());
        QCOMPARE(pass.BackgroundTexture()->width, std::uint32_t(kW));
        // Every byte is 255, so person and background are both white and the blend must give 255
        // whatever the mask's weight. The pixel check below thus tests the new layer and not the
        // mask.
        auto b = upload(Picture(32, 16, char(255)));
        auto out2 = target(32, 16);
        pass.Process(b.get(), out2.get());
        QCOMPARE(pass.BackgroundTexture()->width, 32u);
        QCOMPARE(readPicture(*out2).c(3, 3, 1), 255);
    }

    // Runs the detector on a real portrait, then takes the SDK away and gives it back to check the
    // failure path and its logging.
    void detectorOnThePortrait()
    {
        TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(FACESDK_RUNTIME_CHECK));
        TVCSenseTime::GetInstance()->STRuntimeCheck(tvc::test::treePathUtf8(FACESDK_MODEL_DIR "/.."));
        TVCFeatureDetection front;
        // The Init that makes the SDK ready returns 4; later ones, on this front or another,
        // return 0. Both values mean success here, so a caller must not take nonzero for failure.
        QCOMPARE(front.Init(2), 4);
        QVERIFY(front.Valid());
        QCOMPARE(front.Init(2), 0);
        // A second front after the SDK is ready is usable too.
        TVCFeatureDetection second;
        QCOMPARE(second.Init(2), 0);
        QVERIFY(second.Valid());

        // Detect is given no row length, so the rows must be packed. ARGB32 has four bytes a pixel
        // and Qt's rows are aligned to four, so no padding arises.
        const QImage img = QImage(QStringLiteral(FACESDK_PICTURES "/astronaut.png")).convertToFormat(QImage::Format_ARGB32);
        const std::uint8_t *m = front.Detect(img.constBits(), img.width(), img.height(), 0);
        QVERIFY(m);
        QCOMPARE(front.MaskWidth(), img.width());
        QCOMPARE(front.MaskHeight(), img.height());
        QCOMPARE(int(m[0]), 0);
        // With a height divisible by 4 this is the middle column a quarter of the way down, on the
        // person; index 0 is the corner, in the background. The mask is packed, one byte a pixel.
        QCOMPARE(int(m[img.width() / 2 + img.width() * img.height() / 4]) , 255);

        // Without the SDK's handle every detection fails; the run logs one line.
        const auto kept = TVCSenseTime::m_sense_time;
        TVCSenseTime::m_sense_time = std::make_shared<TVCSenseTime>();
        tracelog::testing::clearCaptured();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!front.Detect(img.constBits(), img.width(), img.height(), 0));
        QCOMPARE(loggedLines("Segmentation error happened, error code:-2"), 1);
        TVCSenseTime::m_sense_time = kept;
        // One success in between ends the run of failures, so the next failure is logged anew. The
        // count of 2 below is the line of the five failures plus this later one.
        QVERIFY(front.Detect(img.constBits(), img.width(), img.height(), 0));
        TVCSenseTime::m_sense_time = std::make_shared<TVCSenseTime>();
        QVERIFY(!front.Detect(img.constBits(), img.width(), img.height(), 0));
        QCOMPARE(loggedLines("Segmentation error happened"), 2);
        TVCSenseTime::m_sense_time = kept;
    }

    // The model folder without the networks: the segmentation is made all the same, cuts with
    // GrabCut (which needs a frontal face: the man in profile is not found) and says so once;
    // with them it says it runs the network, which finds him.
    void networksOrGrabCut_data()
    {
        QTest::addColumn<bool>("networks");
        QTest::newRow("networks missing") << false;
        QTest::newRow("networks there") << true;
    }
    // Builds a model folder for each row and runs the segmentation straight through the SDK's C
    // interface, so that the result's score can be read.
    void networksOrGrabCut()
    {
        QFETCH(bool, networks);
        TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(FACESDK_RUNTIME_CHECK));
        const QString models = tvc::test::treePath(FACESDK_MODEL_DIR "/");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("beauty"));
        for (const char *file : {"M_Segment_small_Human_1_4.12.11.model", "selfie_segmentation.onnx",
                                 "selfie_segmentation_landscape.onnx"}) {
            // The .model file is copied in both rows and the two .onnx files only with networks,
            // so the networks are the sole difference between the rows.
            if (networks || QString(file).endsWith(".model"))
                QVERIFY(QFile::copy(models + file, dir.path() + "/beauty/" + file));
        }
        tracelog::testing::clearCaptured();
        // An instance of its own, not the singleton: that one may already be set up with the full
        // model folder by an earlier slot.
        TVCSenseTime sdk;
        sdk.STRuntimeCheck(dir.path().toStdString());
        QVERIFY(sdk.SegmentInit());
        QCOMPARE(loggedLines("No segmentation network: the person is cut out with GrabCut"), networks ? 0 : 1);
        QCOMPARE(loggedLines("Segmentation with the trained network (2 shapes)"), networks ? 1 : 0);
        QImage frame(640, 360, QImage::Format_ARGB32);
        frame.fill(QColor(120, 120, 120));
        // The square picture covers columns 140 to 499 of the grey frame. The painter is a
        // temporary that ends with this statement, so the drawing is complete before the pixels
        // are read.
        QPainter(&frame).drawImage(QRect(140, 0, 360, 360),
                                   QImage(QStringLiteral(FACESDK_PICTURES "/camera.png")));
        st_mobile_human_action_t r;
        QCOMPARE(st_mobile_human_action_detect(sdk.STGetSegmentationHandle(), frame.constBits(), ST_PIX_FMT_BGRA8888, 640,
                                               360, int(frame.bytesPerLine()), ST_CLOCKWISE_ROTATE_0, 0x10000, &r),
                 ST_OK);
        QVERIFY(r.p_background);
        // The background mask is there in both rows; the score tells whether a person was found, 1
        // with the networks and 0 with GrabCut. Callers have to look at the score, not just at the
        // pointer.
        QCOMPARE(r.p_background->score, networks ? 1.f : 0.f);
    }

    // The detector's masks through the hold, a frame every 100 ms: the person, the face turned
    // away, a second person beside (in other colours), then nobody. The first person's box is
    // covered all along until the hold after the last face runs out, then nothing is left.
    void maskHoldsThePersonOverFrames()
    {
        TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(FACESDK_RUNTIME_CHECK));
        TVCSenseTime::GetInstance()->STRuntimeCheck(tvc::test::treePathUtf8(FACESDK_MODEL_DIR "/.."));
        TVCFeatureDetection detection;
        const int init = detection.Init(2);
        // Takes both results: 4 if this slot is run alone and makes the SDK ready, 0 if
        // detectorOnThePortrait has done so before.
        QVERIFY(init == 0 || init == 4);
        const QImage astronaut = QImage(QStringLiteral(FACESDK_PICTURES "/astronaut.png")).convertToFormat(QImage::Format_ARGB32);
        // The two pictures meet without overlapping, columns 20 to 439 and 440 to 959, and fit the
        // 960x540 frame. The boxes below are offsets within the scaled portrait; the second face
        // is the first scaled by 520 / 420, for example 151 to 187.
        const QRect first(20, 120, 420, 420), second(440, 20, 520, 520);
        const QRect body(first.x() + 50, first.y() + 277, 150, 120); // the suit below the shoulder
        const QRect face(first.x() + 151, first.y() + 59, 67, 75);
        const QRect secondFace(second.x() + 187, second.y() + 73, 83, 93);
        // Part of the box in which the mask is at least half on. The loops include right() and
        // bottom() because QRect counts these as inside. For the body box of 150 * 120 = 18000
        // pixels, 0.9 means 16200.
        const auto share = [](const std::vector<std::uint8_t> &m, int w, const QRect &r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += m[size_t(y) * w + x] >= 128;
            return double(n) / (r.width() * r.height());
        };
        TVCMaskHold hold;
        QImage frame(960, 540, QImage::Format_ARGB32);
        const std::int64_t lastFace = 200;
        // Faces are shown at 0, 100 and 200 ms, and from 300 ms on the frame is empty. The loop
        // runs on until hold and fade have both passed, so that the end state is reached as well.
        for (std::int64_t t = 0; t <= lastFace + TVCMaskHold::kHoldMs + TVCMaskHold::kFadeMs; t += 100) {
            frame.fill(QColor(70, 70, 80));
            QPainter painter(&frame);
            if (t <= lastFace)
                painter.drawImage(first, astronaut);
            if (t == 100) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(120, 85, 40)); // the back of the head
                // Grown on all sides to 91x111 around the 67x75 face, so that no part of the face
                // is left for the detector to find.
                painter.drawEllipse(face.adjusted(-12, -20, 12, 16));
            }
            if (t == lastFace)
                painter.drawImage(second, astronaut.rgbSwapped());
            // The painter must have finished before the detector reads the frame's pixels.
            painter.end();
            const std::uint8_t *m = detection.Detect(frame.constBits(), frame.width(), frame.height(), 0);
            QVERIFY(m);
            QCOMPARE(detection.MaskWidth(), 960);
            // At 100 ms the detector itself reports no person, so the cover demanded below for
            // that frame must come from the hold.
            QCOMPARE(detection.MaskHasPerson(), t == 0 || t == lastFace);
            hold.Update(m, detection.MaskWidth(), detection.MaskHeight(), detection.MaskHasPerson(), t);
            const std::vector<std::uint8_t> *shown = nullptr;
            hold.Current(t, shown);
            QVERIFY(shown);
            const QString at = QStringLiteral("at %1 ms: body %2, face %3, second face %4")
                                   .arg(t)
                                   .arg(share(*shown, 960, body))
                                   .arg(share(*shown, 960, face))
                                   .arg(share(*shown, 960, secondFace));
            // While the hold lasts, the last good mask has to stand almost whole. During the fade
            // nothing is demanded, and at its end both boxes must be empty, though Current still
            // hands out a mask.
            if (t <= lastFace + TVCMaskHold::kHoldMs) {
                QVERIFY2(share(*shown, 960, body) >= 0.9 && share(*shown, 960, face) >= 0.95, qPrintable(at));
                if (t >= lastFace)
                    QVERIFY2(share(*shown, 960, secondFace) >= 0.95, qPrintable(at));
            } else if (t >= lastFace + TVCMaskHold::kHoldMs + TVCMaskHold::kFadeMs) {
                QVERIFY2(share(*shown, 960, body) == 0 && share(*shown, 960, secondFace) == 0, qPrintable(at));
            }
        }
    }

    void cleanupTestCase() { tracelog::testing::stopCapture(); }
};

TVC_TEST_GUILESS_MAIN(tst_segment_pass)
#include "tst_segment_pass.moc"

// The filter manager: stage order, filters made once, result codes, the scale copies and face
// selection, drawn on the GPU with the face SDK over real portraits.
#include "RenderTestGpu.h"
#include "TVCDefaultPass.h"
#include "TVCFilterMgr.h"
#include "TVCIRender.h"
#include "TVCMixBeautyPass.h"
#include "TVCRenderData.h"
#include "TVCSegmentPass.h"
#include "TVCSenseTime.h"
#include "TVCSkinSmoothPass.h"
#include "TVCStatistics.h"
#include "MaskReference.h"
#include "TestPortrait.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <chrono>

namespace {

constexpr int kW = 64, kH = 48;
constexpr std::chrono::milliseconds kWait {60000};

// Grey with a red block in the top-left corner.
Picture marker()
{
    Picture p(kW, kH, char(90));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            p.at(x, y)[3] = 255;
            if (x < 12 && y < 8)
                p.at(x, y)[2] = 250;
        }
    return p;
}

// Which corner holds the red block: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
int corner(const Picture &p)
{
    const int xs[2] = {2, p.w - 3}, ys[2] = {2, p.h - 3};
    for (int i = 0; i < 4; ++i)
        if (p.c(xs[i % 2], ys[i / 2], 2) > 200)
            return i;
    return -1;
}

// The output's alpha against a frame's reference silhouette.
double alphaIou(const Picture &out, const QImage &reference)
{
    QByteArray alpha(out.w * out.h, 0);
    for (int i = 0; i < out.w * out.h; ++i)
        alpha[i] = out.px[i * 4 + 3];
    return mask_reference::intersectionOverUnion(reinterpret_cast<const std::uint8_t *>(alpha.constData()), out.w, out.h,
                                                 out.w, reference);
}

// The reference's person, shrunk by `margin` pixels: where the person is sure to be.
QImage inner(const QImage &reference, int margin)
{
    QImage out = reference.copy();
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            bool all = reference.constScanLine(y)[x] >= 160;
            for (int d = -margin; d <= margin && all; d += margin)
                for (int e = -margin; e <= margin && all; e += margin) {
                    const int yy = std::clamp(y + d, 0, reference.height() - 1), xx = std::clamp(x + e, 0, reference.width() - 1);
                    all = reference.constScanLine(yy)[xx] >= 160;
                }
            out.scanLine(y)[x] = all ? 255 : 0;
        }
    return out;
}

} // namespace

class tst_filter_mgr : public QObject {
    Q_OBJECT
    CountingGpu gpu;
    TVCRenderData data;

    Picture renderOnce(TVCFilterMgr &mgr, const Picture &in)
    {
        auto src = upload(in);
        auto dst = target(in.w, in.h);
        if (!mgr.RenderFilters(&data, dst.get(), src.get(), false, false))
            return Picture();
        return readPicture(*dst);
    }
    // A frame hands the workers their copies; the next one is drawn with what they found. The
    // copies that one handed are done before it returns: the detectors' state is the process's,
    // and the next manager's frames must not meet a detection of this one's.
    Picture renderWithDetections(TVCFilterMgr &mgr, const Picture &in)
    {
        renderOnce(mgr, in);
        if (!mgr.WaitForDetections(kWait))
            return Picture();
        const Picture out = renderOnce(mgr, in);
        return mgr.WaitForDetections(kWait) ? out : Picture();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(gpu.start());
        data.handler = gpu.handler;
        data.defaultPass = std::make_shared<TVCDefaultPass>();
        QVERIFY(data.defaultPass->Init());
        TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(FACESDK_RUNTIME_CHECK));
        TVCSenseTime::GetInstance()->STRuntimeCheck(tvc::test::treePathUtf8(FACESDK_MODEL_DIR "/.."));
        tracelog::testing::startCapture();
    }

    void mirrorFirstFlipLast_data()
    {
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("expected");
        for (int filter : {0, 2, 4}) {
            const QByteArray f = QByteArray::number(filter);
            QTest::newRow("plain " + f) << false << false << filter << 0;
            QTest::newRow("mirror " + f) << true << false << filter << 1;
            QTest::newRow("flip " + f) << false << true << filter << 2;
            QTest::newRow("both " + f) << true << true << filter << 3;
        }
    }
    void mirrorFirstFlipLast()
    {
        QFETCH(bool, mirror);
        QFETCH(bool, flip);
        QFETCH(int, filter);
        QFETCH(int, expected);
        TVCFilterMgr mgr;
        mgr.Initialize("");
        if (filter)
            QCOMPARE(mgr.EnableFilter(filter, filter == 4 ? R"({"vb_select_type":0})" : "{}"), 0);
        const Picture in = marker();
        auto src = upload(in);
        auto dst = target(kW, kH);
        QVERIFY(mgr.RenderFilters(&data, dst.get(), src.get(), flip, mirror));
        const Picture out = readPicture(*dst);
        QCOMPARE(corner(out), expected);
        // The filters saw the mirrored frame, never the flipped one.
        QCOMPARE(corner(readPicture(*src)), mirror ? 1 : 0);
        if (!mirror && !flip)
            QCOMPARE(maxDiff(out, in), 0); // no filter and skin smooth alone: an exact copy
        QVERIFY(!mgr.RenderFilters(nullptr, dst.get(), src.get(), flip, mirror));
        QVERIFY(!mgr.RenderFilters(&data, nullptr, src.get(), flip, mirror));
        QVERIFY(!mgr.RenderFilters(&data, dst.get(), nullptr, flip, mirror));
    }

    void beautyThenSmooth()
    {
        TVCFilterMgr mgr;
        mgr.Initialize("");
        const std::int32_t beauty = mgr.EnableFilter(1, R"({"category":"Sharp"})");
        QVERIFY2(beauty == 4 || beauty == 6, qPrintable(QString::number(beauty)));
        QCOMPARE(mgr.EnableFilter(2, R"({"smooth":0.5})"), 0);
        QCOMPARE(mgr.EnabledFilters(), 3u);
        Picture in(kW, kH);
        for (int i = 0; i < in.px.size(); ++i)
            in.px[i] = char((i * 37) % 251);
        auto src = upload(in);
        auto dst = target(kW, kH);
        const int before = gpu.counting->draws;
        QVERIFY(mgr.RenderFilters(&data, dst.get(), src.get(), false, false));
        // Beauty (no faces: a copy), then the bilateral pair and the process draw.
        QCOMPARE(gpu.counting->draws - before, 4);
        TVCSkinSmoothPass alone;
        QVERIFY(alone.Init());
        alone.SetParams(R"({"smooth":0.5})");
        auto src2 = upload(in);
        auto dst2 = target(kW, kH);
        alone.Render(src2.get(), dst2.get(), true);
        QCOMPARE(maxDiff(readPicture(*dst), readPicture(*dst2)), 0);
    }

    void beautyWorksOnTheFaceMakersResult()
    {
        TVCFilterMgr mgr;
        mgr.Initialize("");
        QCOMPARE(mgr.EnableFilter(8, "{}"), 0);
        // Beauty at strength 0 reshapes nothing: what it passes on is what it was given.
        const char *still = R"({"chin":0,"cheek":0,"cheekbone":0,"nose":0,"eyes":0})";
        const std::int32_t beauty = mgr.EnableFilter(1, still);
        QVERIFY(beauty == 4 || beauty == 6);
        const QImage img = portrait().scaled(256, 256);
        const Picture in = fromImage(img);
        const Picture out = renderWithDetections(mgr, in);

        // The face maker alone on the same faces: its smoothing and whitening are what beauty
        // received and passed on.
        TVCMixBeautyPass alone;
        QVERIFY(alone.Init());
        alone.SetParams("{}");
        TVCFilterMgr finder;
        finder.EnableFilter(1, "{}");
        auto probe = upload(in);
        QVERIFY(finder.DetectOnTexture(probe.get(), 1.f));
        QVERIFY(finder.WaitForDetections(kWait));
        auto src2 = upload(in);
        auto dst2 = target(256, 256);
        alone.RenderFaces(finder.Faces(), src2.get(), dst2.get());
        const Picture faceMaker = readPicture(*dst2);
        QVERIFY(maxDiff(faceMaker, in) > 4);
        QVERIFY(!finder.Faces().empty());
        QVERIFY2(maxDiff(out, faceMaker) <= 2, qPrintable(QString::number(maxDiff(out, faceMaker))));
        QVERIFY(maxDiff(out, in) > 4);
    }

    void resultCodesAndRegistration()
    {
        TVCFilterMgr mgr;
        mgr.Initialize("");
        tracelog::testing::clearCaptured();
        QCOMPARE(mgr.EnableFilter(16, "{}"), 2);
        QCOMPARE(mgr.EnabledFilters(), 0u);
        QCOMPARE(loggedLines("TVCFilterMgr Filter type[none] invalid"), 1);
        QCOMPARE(TVCFilterMgr::GetFilterName(16), std::string("none"));
        QCOMPARE(TVCFilterMgr::GetFilterName(4), std::string("segmentation"));

        mgr.DisableFilter(2);
        QCOMPARE(mgr.EnabledFilters(), 0u);
        QCOMPARE(loggedLines("TVCFilterMgr Disable filter[skin smooth], enabled_filters[0]"), 1);
        QVERIFY(!mgr.IsRegistered(2));

        gpu.counting->takeCreators();
        QCOMPARE(mgr.EnableFilter(2, R"({"smooth":0.5})"), 0);
        // The pass was made on the handler's own thread, not on the one enabling it.
        const auto creators = gpu.counting->takeCreators();
        QVERIFY(!creators.empty());
        QVERIFY(!creators.count(std::this_thread::get_id()));
        const auto first = mgr.Filter(2);
        QCOMPARE(mgr.EnableFilter(2, R"({"smooth":0.75})"), 0);
        QCOMPARE(mgr.Filter(2), first);
        QCOMPARE(loggedLines("Smooth filter valid"), 1);
        QCOMPARE(std::static_pointer_cast<TVCSkinSmoothPass>(first)->Strength(), 0.75f);
        // Bad settings: the filter is on, answers 0 and keeps what it had.
        QCOMPARE(mgr.EnableFilter(2, "{oops"), 0);
        QCOMPARE(std::static_pointer_cast<TVCSkinSmoothPass>(first)->Strength(), 0.75f);
        QCOMPARE(mgr.EnableFilter(4, R"({"vb_select_type":"x"})"), 0);
        QCOMPARE(mgr.EnabledFilters(), 6u);
        mgr.DisableFilter(2);
        QCOMPARE(mgr.EnabledFilters(), 4u);
        QCOMPARE(mgr.Filter(2), first);
        mgr.UnInitialize();
        QCOMPARE(mgr.EnabledFilters(), 0u);
        QVERIFY(!mgr.IsRegistered(2));
    }

    void landmarkScale_data()
    {
        QTest::addColumn<uint>("w");
        QTest::addColumn<uint>("h");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<uint>("sw");
        QTest::addColumn<uint>("sh");
        QTest::addColumn<float>("scale");
        QTest::newRow("1080p") << 1920u << 1080u << true << 1280u << 720u << 0.6667f;
        QTest::newRow("2160p") << 3840u << 2160u << true << 1920u << 1080u << 0.5f;
        QTest::newRow("720p") << 1280u << 720u << false << 0u << 0u << 1.f;
        QTest::newRow("1280x1024") << 1280u << 1024u << true << 900u << 720u << 0.703125f;
        QTest::newRow("portrait 1080x1920") << 1080u << 1920u << true << 720u << 1280u << 0.6667f;
    }
    void landmarkScale()
    {
        QFETCH(uint, w);
        QFETCH(uint, h);
        QFETCH(bool, scaled);
        QFETCH(uint, sw);
        QFETCH(uint, sh);
        QFETCH(float, scale);
        std::uint32_t gw = 0, gh = 0;
        float gs = 1.f;
        QCOMPARE(TVCFilterMgr::LandmarkScaleSize(w, h, gw, gh, gs), scaled);
        if (scaled) {
            QCOMPARE(gw, sw);
            QCOMPARE(gh, sh);
            QVERIFY(std::abs(gs - scale) < 1e-4f);
        }
    }

    // The segmentation's picture keeps the frame's proportions whatever its size (landscape,
    // portrait, 4:3, odd sizes, thin strips): both sides scaled alike within a pixel's rounding,
    // never larger than the frame, the longer side at most 960 and never below 640 for a frame
    // above that, and none of its sides empty.
    void segmentationScale()
    {
        QStringList wrong;
        const auto check = [&wrong](std::uint32_t w, std::uint32_t h) {
            std::uint32_t sw = 0, sh = 0;
            TVCFilterMgr::SegmentationScaleSize(w, h, sw, sh);
            const std::uint32_t longSide = std::max(w, h);
            const std::uint32_t scaledLong = std::max(sw, sh);
            const double factor = double(scaledLong) / double(longSide);
            const bool proportional = std::abs(double(sw) - double(w) * factor) <= 1.0
                && std::abs(double(sh) - double(h) * factor) <= 1.0 && (w >= h) == (sw >= sh);
            const bool bounded = sw >= 1 && sh >= 1 && sw <= w && sh <= h && scaledLong <= 960
                && scaledLong >= std::min<std::uint32_t>(longSide, 640);
            if (!proportional || !bounded)
                wrong << QStringLiteral("%1x%2 -> %3x%4").arg(w).arg(h).arg(sw).arg(sh);
        };
        for (std::uint32_t w : {1u, 2u, 3u, 17u, 320u, 639u, 640u, 641u, 959u, 960u, 961u, 1280u, 1366u, 1920u, 2560u, 3840u})
            for (std::uint32_t h : {1u, 5u, 200u, 360u, 480u, 540u, 720u, 768u, 1024u, 1080u, 1920u, 2160u})
                check(w, h);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    }

    void sevenPortraitsKeepTheFiveWidest()
    {
        const QImage head = portrait().copy(165, 40, 120, 150);
        QImage mosaic(1280, 720, QImage::Format_ARGB32);
        mosaic.fill(QColor(40, 40, 40));
        const double scales[7] = {2.4, 1.6, 2.2, 1.7, 2.0, 1.8, 1.9};
        QVector<QRect> tiles;
        QPainter painter(&mosaic);
        int x = 0, y = 0;
        for (double s : scales) {
            const QSize size(int(120 * s), int(150 * s));
            if (x + size.width() > 1280) {
                x = 0;
                y = 360;
            }
            tiles << QRect(QPoint(x, y), size);
            painter.drawImage(tiles.back(), head);
            x += size.width() + 8;
        }
        painter.end();
        TVCFilterMgr mgr;
        // A manager made after others still finds the face detector usable.
        const std::int32_t on = mgr.EnableFilter(1, "{}");
        QVERIFY(on == 4 || on == 6);
        auto texture = upload(fromImage(mosaic));
        QVERIFY(mgr.DetectOnTexture(texture.get(), 1.f));
        QVERIFY(mgr.WaitForDetections(kWait));
        QCOMPARE(int(mgr.Faces().size()), 5);
        // The two narrowest tiles (scales 1.6 and 1.7) lost their faces.
        for (const TVCFaceInfo &face : mgr.Faces()) {
            const Vec2 c = face.Point(46); // the nose tip
            const QPoint p(int(c.x), int(c.y));
            QVERIFY(!tiles[1].contains(p) && !tiles[3].contains(p));
        }
    }

    void segmentationThroughTheFrame()
    {
        const mask_reference::Frame f =
            mask_reference::compose("astronaut.png", QSize(640, 360), QRect(140, 0, 360, 360), Qt::black);
        const QImage &frame = f.picture;
        TVCFilterMgr mgr;
        mgr.Initialize("");
        QCOMPARE(mgr.EnableFilter(4, R"({"vb_select_type":2})"), 0);
        // The first frame goes out as it came: its mask is still being made.
        const Picture in = fromImage(frame);
        auto src = upload(in);
        auto dst = target(640, 360);
        QVERIFY(mgr.RenderFilters(&data, dst.get(), src.get(), false, false));
        QCOMPARE(maxDiff(readPicture(*dst), in), 0);
        QVERIFY(mgr.SegmentationScaleTexture());
        QCOMPARE(mgr.SegmentationScaleTexture()->width, 640u);
        QVERIFY(mgr.WaitForDetections(kWait));
        const Picture out = renderOnce(mgr, in);
        QVERIFY(out.c(298, 91, 3) >= 250); // the face
        QVERIFY(alphaIou(out, f.reference) >= 0.85);
    }

    // The mask on the test photographs in frames of several sizes and proportions (the camera's
    // whole frame, as the renderer gets it): its intersection over union with the reference
    // silhouette. A 4:3 and a portrait frame keep their proportions, a person far from a 1080p
    // camera (a face of about 100 pixels) keeps the body, and a man in profile (no frontal face)
    // is found.
    void maskCoversThePerson_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("least");
        QTest::addColumn<QRect>("second"); // a second astronaut, in other colours (0 wide: none)
        QTest::newRow("astronaut, 640x360, grey") << "astronaut.png" << QSize(640, 360) << QRect(140, 0, 360, 360)
                                                  << QColor(90, 90, 90) << 0.85 << QRect();
        QTest::newRow("two people, 960x540") << "astronaut.png" << QSize(960, 540) << QRect(40, 60, 420, 420)
                                             << QColor(90, 90, 90) << 0.75 << QRect(520, 120, 360, 360);
        QTest::newRow("Grace Hopper, 4:3, blue") << "grace_hopper.jpg" << QSize(640, 480) << QRect(100, 0, 410, 480)
                                                 << QColor(40, 90, 200) << 0.85 << QRect();
        QTest::newRow("astronaut, 1280x1024, green") << "astronaut.png" << QSize(1280, 1024) << QRect(340, 224, 800, 800)
                                                     << QColor(0, 160, 0) << 0.85 << QRect();
        QTest::newRow("Grace Hopper, portrait 1080x1920, dark")
            << "grace_hopper.jpg" << QSize(1080, 1920) << QRect(0, 654, 1080, 1266) << QColor(20, 20, 20) << 0.85 << QRect();
        QTest::newRow("astronaut far from a 1920x1080 camera")
            << "astronaut.png" << QSize(1920, 1080) << QRect(1240, 600, 480, 480) << QColor(90, 90, 90) << 0.75 << QRect();
        QTest::newRow("man at a camera in profile, 960x540")
            << "camera.png" << QSize(960, 540) << QRect(0, 0, 540, 540) << QColor(120, 120, 120) << 0.8 << QRect();
    }
    void maskCoversThePerson()
    {
        QFETCH(QString, photo);
        QFETCH(QSize, frame);
        QFETCH(QRect, place);
        QFETCH(QColor, background);
        QFETCH(double, least);
        QFETCH(QRect, second);
        mask_reference::Frame f = mask_reference::compose(photo, frame, place, background);
        if (!second.isEmpty())
            mask_reference::addSecond(f, photo, second);
        TVCFilterMgr mgr;
        mgr.Initialize("");
        QCOMPARE(mgr.EnableFilter(4, R"({"vb_select_type":2})"), 0);
        const Picture out = renderWithDetections(mgr, fromImage(f.picture));
        QCOMPARE(out.w, frame.width());
        const double score = alphaIou(out, f.reference);
        qInfo("intersection over union %.3f", score);
        QVERIFY2(score >= least, qPrintable(QString::number(score)));
    }

    // A person far from a 1920x1080 camera in every mode: removed (the person alone, under
    // which the camera source draws a picture or nothing), and blurred (the person as the frame
    // has them, the background blurred), with the face worker's faces (beauty on) and without.
    void farPersonInEveryMode_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("beauty");
        for (const bool beauty : {false, true}) {
            const QByteArray with = beauty ? ", with beauty" : "";
            QTest::newRow("removed" + with) << QStringLiteral(R"({"vb_select_type":2})") << beauty;
            QTest::newRow("blurred" + with) << QStringLiteral(R"({"vb_select_type":1,"blur_enable":true,"blur":8})")
                                            << beauty;
        }
    }
    void farPersonInEveryMode()
    {
        QFETCH(QString, settings);
        QFETCH(bool, beauty);
        const mask_reference::Frame f = mask_reference::compose("astronaut.png", QSize(1920, 1080),
                                                                QRect(1240, 600, 480, 480), QColor(90, 90, 90));
        // A ground with detail, so that a blur shows.
        QImage picture = f.picture;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                if (f.reference.constScanLine(y)[x] < 96 && !QRect(1240, 600, 480, 480).contains(x, y))
                    picture.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(200, 200, 200) : qRgb(40, 40, 40));
        TVCFilterMgr mgr;
        mgr.Initialize("");
        if (beauty) {
            const std::int32_t on = mgr.EnableFilter(1, R"({"chin":0,"cheek":0,"cheekbone":0,"nose":0,"eyes":0})");
            QVERIFY(on == 4 || on == 6);
        }
        QCOMPARE(mgr.EnableFilter(4, settings.toStdString()), 0);
        const Picture in = fromImage(picture);
        renderWithDetections(mgr, in); // the faces, then the mask from them
        const Picture out = renderWithDetections(mgr, in);
        const QImage sure = inner(f.reference, 6);
        long long person = 0, kept = 0, ground = 0, changed = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                const int d = std::abs(out.c(x, y, 0) - in.c(x, y, 0)) + std::abs(out.c(x, y, 1) - in.c(x, y, 1))
                              + std::abs(out.c(x, y, 2) - in.c(x, y, 2));
                if (sure.constScanLine(y)[x] >= 160) {
                    ++person;
                    kept += out.c(x, y, 3) >= 200 && d < 40;
                } else if (x < 1100 && y < 500) {
                    ++ground;
                    changed += settings.contains("blur") ? d >= 60 : out.c(x, y, 3) < 56;
                }
            }
        const QString text = QStringLiteral("person kept %1, ground changed %2")
                                 .arg(double(kept) / person)
                                 .arg(double(changed) / ground);
        QVERIFY2(double(kept) / person >= 0.85, qPrintable(text));
        QVERIFY2(double(changed) / ground >= 0.5, qPrintable(text)); // the control: the effect is there
    }

    // Beauty before the background: the person's region keeps the person as it does without
    // beauty.
    void personStaysWithBeauty_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("backgroundFirst");
        QTest::newRow("removed") << QStringLiteral(R"({"vb_select_type":2})") << false;
        QTest::newRow("removed, beauty switched on after it") << QStringLiteral(R"({"vb_select_type":2})") << true;
        QTest::newRow("blurred background") << QStringLiteral(R"({"vb_select_type":1,"blur_enable":true,"blur":4})")
                                            << false;
    }
    void personStaysWithBeauty()
    {
        QFETCH(QString, settings);
        QFETCH(bool, backgroundFirst);
        const mask_reference::Frame f =
            mask_reference::compose("astronaut.png", QSize(640, 360), QRect(140, 0, 360, 360), QColor(0, 160, 0));
        const QImage &frame = f.picture;
        const QImage sure = inner(f.reference, 4);
        const QRect person(260, 40, 120, 160); // the face, the hair and the neck
        double share[2] = {0, 0};
        for (int beautyOn = 0; beautyOn < 2; ++beautyOn) {
            TVCFilterMgr mgr;
            mgr.Initialize("");
            if (backgroundFirst) {
                QCOMPARE(mgr.EnableFilter(4, settings.toStdString()), 0);
                renderWithDetections(mgr, fromImage(frame));
            }
            if (beautyOn) {
                const std::int32_t beauty = mgr.EnableFilter(1, R"({"category":"Sharp"})");
                QVERIFY(beauty == 4 || beauty == 6);
                QCOMPARE(mgr.EnableFilter(2, R"({"smooth":0.5})"), 0);
            }
            if (!backgroundFirst)
                QCOMPARE(mgr.EnableFilter(4, settings.toStdString()), 0);
            const Picture out = renderWithDetections(mgr, fromImage(frame));
            QCOMPARE(out.w, 640);
            int same = 0, all = 0;
            for (int y = person.top(); y <= person.bottom(); ++y)
                for (int x = person.left(); x <= person.right(); ++x) {
                    if (sure.constScanLine(y)[x] < 160)
                        continue;
                    const QRgb in = frame.pixel(x, y);
                    const bool opaque = out.c(x, y, 3) >= 200;
                    same += opaque && std::abs(out.c(x, y, 2) - qRed(in)) + std::abs(out.c(x, y, 1) - qGreen(in)) < 120;
                    ++all;
                }
            share[beautyOn] = double(same) / all;
        }
        QVERIFY2(share[0] >= 0.9, qPrintable(QString::number(share[0])));
        QVERIFY2(share[1] >= 0.9, qPrintable(QString::number(share[1])));
    }

    // 1280x720 and 1920x1080 frames are both segmented on a 960x540 copy: a mask made from a
    // frame of the one size never reaches a frame of the other.
    void noMaskFromAnotherSize()
    {
        QImage small(1280, 720, QImage::Format_ARGB32);
        small.fill(QColor(60, 60, 60));
        QPainter(&small).drawImage(QRect(400, 80, 640, 640), portrait());
        Picture large(1920, 1080, char(90));
        for (int i = 3; i < large.px.size(); i += 4)
            large.px[i] = char(255);
        for (const bool resized : {false, true}) {
            TVCFilterMgr mgr;
            mgr.Initialize("");
            QCOMPARE(mgr.EnableFilter(4, R"({"vb_select_type":2})"), 0);
            // The first frame's copy goes to the worker; its mask is done, not yet taken.
            renderOnce(mgr, fromImage(small));
            QVERIFY(mgr.WaitForDetections(kWait));
            if (!resized) {
                // The control: the mask cuts a frame of its own size.
                const Picture masked = renderOnce(mgr, fromImage(small));
                QCOMPARE(masked.c(20, 20, 3), 0);
                QVERIFY(masked.c(681, 245, 3) >= 250);
                QVERIFY(mgr.WaitForDetections(kWait));
                continue;
            }
            const Picture out = renderOnce(mgr, large);
            QCOMPARE(out.w, 1920);
            QCOMPARE(mgr.SegmentationScaleTexture()->width, 960u);
            QCOMPARE(maxDiff(out, large), 0); // passed on unchanged: no mask of its own yet
            QVERIFY(mgr.WaitForDetections(kWait));
        }
    }

    void scaleCopiesAndTimings()
    {
        TVCFilterMgr mgr;
        mgr.Initialize("");
        const std::int32_t beauty = mgr.EnableFilter(1, "{}");
        QVERIFY(beauty == 4 || beauty == 6);
        QCOMPARE(mgr.EnableFilter(2, "{}"), 0);
        QCOMPARE(mgr.EnableFilter(4, R"({"blur_enable":true})"), 0);
        PrintStatistics(); // starts the counts afresh
        QImage frame(1920, 1080, QImage::Format_ARGB32);
        frame.fill(QColor(60, 60, 60));
        QPainter(&frame).drawImage(QRect(660, 180, 600, 600), portrait());
        auto src = upload(fromImage(frame));
        auto dst = target(1920, 1080);
        QVERIFY(mgr.RenderFilters(&data, dst.get(), src.get(), false, false));
        QVERIFY(mgr.WaitForDetections(kWait));
        // Landmarks on a 1280x720 copy, the mask on a 960x540 one.
        QVERIFY(mgr.LandmarkScaleTexture());
        QCOMPARE(mgr.LandmarkScaleTexture()->width, 1280u);
        QCOMPARE(mgr.LandmarkScaleTexture()->height, 720u);
        QCOMPARE(mgr.SegmentationScaleTexture()->width, 960u);
        QCOMPARE(mgr.SegmentationScaleTexture()->height, 540u);
        tracelog::testing::clearCaptured();
        PrintStatistics();
        for (const char *name : {"landmark detection for beauty", "beauty filter render",
                                 "background segmentation filter render", "segmentation data preparation",
                                 "feature_detection::BackgroundDetection"})
            QVERIFY2(loggedLines(std::string("[") + name + "] count [1]") == 1, name);
        QCOMPARE(loggedLines("[render face maker for beauty] count [1]"), 0);

        // A frame small enough is read at full size: the landmark copy goes.
        auto small = upload(Picture(640, 360, char(80)));
        auto smallTarget = target(640, 360);
        QVERIFY(mgr.RenderFilters(&data, smallTarget.get(), small.get(), false, false));
        QVERIFY(!mgr.LandmarkScaleTexture());
        QCOMPARE(mgr.SegmentationScaleTexture()->width, 640u);
    }

    void cleanupTestCase() { tracelog::testing::stopCapture(); }
};

TVC_TEST_MAIN(tst_filter_mgr)
#include "tst_filter_mgr.moc"

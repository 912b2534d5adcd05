// The beauty pass (entries computed from faces and presets, its shader read back), the skin mask,
// whiten, detail mask and advanced smooth passes, all read back from the GPU.
#include "TVCAdvSmoothPass.h"
#include "GpuTestSupport.h"
#include "TVCBeautyPass.h"
#include "TVCRenderData.h"
#include "TVCRenderObj.h"
#include "TVCDetailMaskPass.h"
#include "TVCSkinMaskPass.h"
#include "TVCWhitenPass.h"
#include "tracelog-testing.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPolygonF>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Landmark pixels are divided by these sizes to get the entries' coordinates, so x = 100 becomes
// 100/256. The frame is twice as wide as high, which is the aspect of 2 checked further down.
constexpr int kW = 256, kH = 128;

// A face whose eye tails lie 40 px apart around (cx, cy); every other landmark sits at the centre.
TVCFaceInfo makeFace(float cx, float cy, int id = 0)
{
    // The record starts zeroed, so whatever is not filled in below reads as 0. Landmark i takes 8
    // bytes from offset 20, x before y, which puts the end of the 106 points at byte 868. The id
    // sits apart from them at 1308.
    std::vector<unsigned char> e(TVCFaceInfo::kElementSize, 0);
    for (int i = 0; i < 106; ++i) {
        float x = cx, y = cy;
        // Points 52 and 61 are the eye tails. Moving them 20 px each way gives the 40 px distance
        // that the expected sizes in the tests are built on.
        if (i == 52)
            x -= 20;
        if (i == 61)
            x += 20;
        // Points 2 and 30 lie 100 px apart, so a measure taken between them differs from the 40 px
        // of the eye tails.
        if (i == 2)
            x -= 50;
        if (i == 30)
            x += 50;
        // The floats are copied as bytes because the buffer is a plain byte array, with no float
        // objects in it to assign to.
        std::memcpy(e.data() + 20 + i * 8, &x, 4);
        std::memcpy(e.data() + 24 + i * 8, &y, 4);
    }
    std::memcpy(e.data() + 1308, &id, 4);
    return TVCFaceInfo(e.data(), kW, kH);
}

// The face model's mean shape over a box of `side` px at (x0, y0), in a frame of w x h.
TVCFaceInfo meanFace(float x0, float y0, float side, int w, int h)
{
    // If the model can't be opened or parsed, the array is empty and every landmark stays at (0,
    // 0). The detail mask test would then stop at its check for a minimum covered area.
    QFile f(tvc::test::treePath(FACESDK_MODEL_DIR "/M_SenseME_Face_Video_5.3.3.model"));
    f.open(QIODevice::ReadOnly);
    const QJsonArray shape = QJsonDocument::fromJson(f.readAll()).object().value("template").toArray();
    std::vector<unsigned char> e(TVCFaceInfo::kElementSize, 0);
    // The limit of 106 keeps a longer template from writing past the landmark block.
    for (int i = 0; i < shape.size() && i < 106; ++i) {
        // The template holds fractions of the box. With x0 = 20 and side = 220, a value of 0.5
        // lands at x = 130.
        const float x = x0 + side * float(shape[i].toArray()[0].toDouble());
        const float y = y0 + side * float(shape[i].toArray()[1].toDouble());
        std::memcpy(e.data() + 20 + i * 8, &x, 4);
        std::memcpy(e.data() + 24 + i * 8, &y, 4);
    }
    return TVCFaceInfo(e.data(), w, h);
}

// Builds the JSON of one item. `extra` is pasted in straight after the last number, so a caller
// has to start it with a comma. A diameterX of 3 eye-tail distances gives makeFace's face a
// horizontal radius of 1.5 * 40 = 60 px.
QByteArray item(const char *type, double shiftX, double scale, const char *extra = "")
{
    return QByteArray("{\"item\":{\"type\":\"") + type + "\",\"center\":\"centerOfEyes\",\"diameterType\":\"betweenEyeTails\","
           "\"diameterX\":3,\"diameterY\":3,\"shiftX\":" + QByteArray::number(shiftX) + ",\"bulgeScale\":"
           + QByteArray::number(scale) + extra + "}}";
}

// Writes the items as the single model "eyes" of beauty/1.json and returns the folder to load. The
// default ID "Sharp" is the preset taken when the settings name no category. `dir` has to outlive
// the pass, because the pass can read the folder again later and QTemporaryDir deletes it on
// destruction.
QString presetFolder(QTemporaryDir &dir, const QByteArray &items, const char *id = "Sharp")
{
    QDir().mkpath(dir.filePath("beauty"));
    QFile f(dir.filePath("beauty/1.json"));
    f.open(QIODevice::WriteOnly);
    // The file is flushed and closed when `f` goes out of scope at the return, before a caller can
    // load it.
    f.write(QByteArray("{\"ID\":\"") + id + "\",\"models\":[{\"ID\":\"eyes\",\"items\":[" + items + "]}]}");
    return dir.path();
}

// Light grey with a dark square of side `side` centred on (128, 64).
QByteArray squarePicture(int side)
{
    QByteArray px(kW * kH * 4, char(200));
    // Pixel centres lie at x + 0.5, so the test is doubled to stay in whole numbers. With side 16,
    // |2x - 255| < 16 holds for x = 120 to 135, exactly 16 columns, and for y = 56 to 71 in the
    // same way. Only three bytes are darkened, so alpha stays 200.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (std::abs(2 * x + 1 - 256) < side && std::abs(2 * y + 1 - 128) < side)
                std::memset(px.data() + (y * kW + x) * 4, 20, 3);
    return px;
}

bool dark(const QByteArray &px, int x, int y)
{
    // 110 is halfway between the square's 20 and the background's 200, so a resampled edge pixel
    // counts as dark when the square makes up more than half of it. The cast matters because char
    // may be signed, and 200 would then read as -56.
    return static_cast<unsigned char>(px[(y * kW + x) * 4]) < 110;
}

} // namespace

// Qt Test runs each private slot as a test. The first three check numbers computed on the CPU. The
// others each start their own TestGpu, so no test relies on textures or device state left by
// another.
class tst_beauty_pass : public QObject {
    Q_OBJECT
private slots:
    // Works out one entry by hand and compares it field by field with what ComputeBeautyEntry
    // writes for an item whose settings are nearly all non-zero.
    void entryFloats()
    {
        TVCBeautyItem it;
        it.type = "shift";
        it.center = "centerOfEyes";
        it.diameterType = "betweenEyeTails";
        it.diameterX = 2;
        it.diameterY = 1;
        it.shiftX = 0.25f;
        it.shiftY = 0.5f;
        it.centerOffsetX = 0.5f;
        it.centerOffsetY = 0.25f;
        it.angleDegrees = 30;
        it.bulgeScale = 2;
        it.bulgeGradient = 0.3f;
        TVCFaceInfo face = makeFace(100, 32);
        // The head's rotation enters twice: z turns offsets and the entry's own axes within the
        // picture, while the cosines of y and x shorten horizontal and vertical sizes.
        const Vec3 r = face.InverseHeadRotation();
        TVCBeautyEntry e;
        // Filling the entry with a known byte first lets the test tell a field that was written
        // from one that was left alone.
        std::memset(&e, 0x7f, sizeof(e));
        ComputeBeautyEntry(e, face, it, 0.8f);
        // The eye-tail distance as a fraction of the frame's width, 40/256 = 0.15625. It is the
        // unit for all the item's sizes, the vertical ones included.
        const float d = 40.f / kW;
        // The vertical offset changes sign because entry centres count upwards from the bottom
        // edge: y = 32 of 128 gives 1 - 0.25 = 0.75.
        const float ox = 0.5f * d, oy = -0.25f * d;
        QCOMPARE(e.kind, 1);
        // The item's scale times the model's strength, 2 * 0.8.
        QCOMPARE(e.strength, 1.6f);
        QCOMPARE(e.gradient, 0.3f);
        QVERIFY(qFuzzyCompare(e.center[0], 100.f / kW + std::cos(r.z) * ox - std::sin(r.z) * oy));
        QVERIFY(qFuzzyCompare(e.center[1], 1.f - 32.f / kH + std::sin(r.z) * ox + std::cos(r.z) * oy));
        // A radius is half the item's diameter: 2 gives 1 unit across and 1 gives 0.5 down.
        QVERIFY(qFuzzyCompare(e.radius[0], 1.f * d * std::cos(r.y)));
        QVERIFY(qFuzzyCompare(e.radius[1], 0.5f * d * std::cos(r.x)));
        QVERIFY(qFuzzyCompare(e.shift[0], 0.25f * 0.8f * d * std::cos(r.y)));
        // The vertical shift carries two factors that the horizontal one lacks. With the cosines
        // at 1, shiftX = 0.25 gives 0.03125, while shiftY = 0.5 gives 0.0625 * 2 * 3.16049385,
        // about 0.395.
        QVERIFY(qFuzzyCompare(e.shift[1], 0.5f * 0.8f * d * std::cos(r.x) * 2.f * 3.16049385f));
        // The item's angle is converted from degrees to radians and taken off the head's roll.
        const float theta = r.z - 30.f * 0.017453292f;
        QVERIFY(qFuzzyCompare(e.rotation[0], std::cos(theta)));
        // Elements 0, 1 and 4 hold a plane rotation, and the checks on 2, 10 and 15 show the rest
        // of the 4 x 4 matrix as identity values.
        QVERIFY(qFuzzyCompare(e.rotation[1], -std::sin(theta)));
        QVERIFY(qFuzzyCompare(e.rotation[4], std::sin(theta)));
        QCOMPARE(e.rotation[10], 1.f);
        QCOMPARE(e.rotation[15], 1.f);
        QCOMPARE(e.rotation[2], 0.f);
        // Comparing raw bits shows that the function fills the entry field by field and leaves the
        // unused one as it found it.
        std::uint32_t untouched;
        std::memcpy(&untouched, &e.unused0, 4);
        QCOMPARE(untouched, 0x7f7f7f7fu);

        it.type = "Bulge"; // letter case matters: still a shift
        ComputeBeautyEntry(e, face, it, 0.8f);
        QCOMPARE(e.kind, 1);
        it.type = "bulge";
        // An unknown measure has a length of zero. The entry is still written with its kind, but
        // its radius and shift collapse to 0.
        it.diameterType = "noSuchMeasure";
        ComputeBeautyEntry(e, face, it, 0.8f);
        QCOMPARE(e.kind, 0);
        QCOMPARE(e.radius[0], 0.f);
        QCOMPARE(e.shift[1], 0.f);
    }

    // Sixty items on two faces would make 120 entries, and 100 are kept. Items form the outer loop
    // and faces the inner one, so item i fills entries 2i and 2i + 1.
    void entriesAreCutAtOneHundredInOrder()
    {
        QByteArray items;
        // Each item gets its own shift, 0.01 * i, so an entry's shift tells which item it came
        // from.
        for (int i = 0; i < 60; ++i)
            items += (i ? "," : "") + item("shift", 0.01 * i, 1);
        QTemporaryDir dir;
        TVCBeautyPass pass(presetFolder(dir, items).toStdString());
        QCOMPARE(pass.SetParams(R"({"eyes":1})"), 4);
        pass.UpdateFaces({makeFace(60, 64, 0), makeFace(180, 64, 1)});
        const TVCBeautyParams &p = pass.Params();
        QCOMPARE(p.count, 100);
        QCOMPARE(p.aspect, 2.f);
        QVERIFY(p.entries[0].center[0] < 0.5f && p.entries[1].center[0] > 0.5f);   // faces alternate
        QVERIFY(qFuzzyCompare(p.entries[99].shift[0], p.entries[98].shift[0])); // item 49, both faces
        // Entry 97 belongs to item 48 with shift 0.48, and entry 99 to item 49 with 0.49. The cut
        // therefore drops the tail of the list and leaves its order alone.
        QVERIFY(p.entries[99].shift[0] > p.entries[97].shift[0]);

        // No face: the block stays as it was.
        pass.UpdateFaces({});
        QCOMPARE(pass.Params().count, 100);
        // A model whose strength is 0 is still written, with no shift.
        QCOMPARE(pass.SetParams(R"({"eyes":0})"), 4);
        pass.UpdateFaces({makeFace(60, 64)});
        // One face brings the count down from 100 to 60, under the limit. Entry 59 is then the
        // last item, whose own shift is 0.59, so the zero can only come from the strength.
        QCOMPARE(pass.Params().count, 60);
        QCOMPARE(pass.Params().entries[59].shift[0], 0.f);
    }

    // SetParams returns 4 when the settings in force lead to a preset in the folder and 6 when
    // their category has none.
    void settings()
    {
        QTemporaryDir dir;
        TVCBeautyPass pass(presetFolder(dir, item("bulge", 0, 0.3)).toStdString());
        QCOMPARE(pass.SetParams("{}"), 4);
        tracelog::testing::startCapture();
        // The capture is emptied so that only lines logged by the two bad texts are counted.
        tracelog::testing::clearCaptured();
        QCOMPARE(pass.SetParams("{broken"), 4); // the previous settings stay
        QCOMPARE(pass.SetParams("[1,"), 4);
        int lines = 0;
        for (const auto &r : tracelog::testing::captured())
            lines += r.message.find("not JSON") != std::string::npos ? 1 : 0;
        QCOMPARE(lines, 1); // logged once for a run of bad texts
        tracelog::testing::stopCapture();
        QCOMPARE(pass.SetParams(R"({"category":"Round"})"), 6);
        // The bad text leaves "Round" in force, so the result is still that of a missing preset
        // and not the default's 4.
        QCOMPARE(pass.SetParams("{broken"), 6);
        // The folder is read again after a miss.
        QCOMPARE(pass.SetParams(R"({"category":"Sharp"})"), 4);
        QCOMPARE(pass.SetParams(R"({"category":7})"), 4); // not a string: the default
    }

    // Every draw here follows the same order: SetParams, UpdateFaces, UpdateBuffers, Render.
    // UpdateFaces computes the entries with the strength in force at that moment, so the faces are
    // passed again after each change of strength.
    void shaderReadBack()
    {
        TestGpu gpu;
        QVERIFY(gpu.start());
        const QByteArray square = squarePicture(16);
        TVCTexture2D source(kW, kH, kTextureFormatBGRA, true, false, "Source");
        TVCTexture2D target(kW, kH, kTextureFormatBGRA, false, true, "Target");
        QVERIFY(WriteTexture(&source, square.constData(), kW, kH, kW * 4, false));

        // Strength 0 leaves the picture as it is.
        QTemporaryDir bulgeDir;
        TVCBeautyPass bulge(presetFolder(bulgeDir, item("bulge", 0, 0.3)).toStdString());
        QVERIFY(bulge.Init());
        QCOMPARE(bulge.SetParams(R"({"eyes":0})"), 4);
        bulge.UpdateFaces({makeFace(128, 64)});
        bulge.UpdateBuffers();
        bulge.Render(&source, &target, true);
        // The comparison is exact for every byte, alpha included, so even a rounding step in the
        // shader would show.
        QCOMPARE(readBack(target).toHex(), square.toHex());

        // A bulge of 0.3 magnifies the square's middle by 1/0.7: its edges move out by 3 px.
        QCOMPARE(bulge.SetParams(R"({"eyes":1})"), 4);
        bulge.UpdateFaces({makeFace(128, 64)});
        bulge.UpdateBuffers();
        bulge.Render(&source, &target, true);
        QByteArray out = readBack(target);
        // These pixels are light in the source, which covers 120 to 135 across and 56 to 71 down.
        // Finding them dark afterwards can only mean that the square grew.
        QVERIFY(!dark(square, 137, 64) && !dark(square, 128, 73));
        // The half width of 8 px becomes 8/0.7, about 11.4, so the square reaches from 116.6 to
        // 139.4 across and from 52.6 to 75.4 down. 118 and 137 fall inside it, while 142 falls
        // outside.
        QVERIFY(dark(out, 137, 64) && dark(out, 118, 64) && dark(out, 128, 73) && dark(out, 128, 54));
        QVERIFY(!dark(out, 142, 64) && !dark(out, 128, 78));
        // Both points are more than 100 px from the face's centre, well beyond the 60 px radius,
        // and have to stay light.
        QVERIFY(!dark(out, 10, 10) && !dark(out, 250, 120));

        // A shift moves a bar by the entry's shift in pixels.
        const QByteArray bar = squarePicture(4);
        QVERIFY(WriteTexture(&source, bar.constData(), kW, kH, kW * 4, false));
        QTemporaryDir shiftDir;
        TVCBeautyPass shift(presetFolder(shiftDir, item("shift", 0.25, 1)).toStdString());
        QVERIFY(shift.Init());
        QCOMPARE(shift.SetParams(R"({"eyes":1})"), 4);
        shift.UpdateFaces({makeFace(128, 64)});
        shift.UpdateBuffers();
        shift.Render(&source, &target, true);
        out = readBack(target);
        // The bar's position is the mean of its dark pixel centres, which lets the test measure a
        // move without relying on a single edge pixel.
        double sum = 0, n = 0;
        for (int x = 0; x < kW; ++x)
            if (dark(out, x, 64)) {
                sum += x + 0.5;
                ++n;
            }
        // Without a dark pixel the mean would be 0/0, so a bar that has vanished is caught first.
        QVERIFY(n > 0);
        // The entry's shift is a fraction of the width. 0.25 * 40/256 * 256 is 10 px for a head
        // facing forward, which puts the bar near 138.
        const double expected = 128.0 + shift.Params().entries[0].shift[0] * kW;
        QVERIFY2(std::fabs(sum / n - expected) <= 1.0, qPrintable(QString("%1 vs %2").arg(sum / n).arg(expected)));
        // Requires a move much larger than the 1 px tolerance above, so a picture that had not
        // moved could not pass.
        QVERIFY(expected - 128.0 > 8.0);
    }

    void skinMaskAndWhiten()
    {
        TestGpu gpu;
        QVERIFY(gpu.start());
        // Left half a skin tone (RGB 224, 172, 140), right half blue; BGRA in memory.
        constexpr int w = 64, h = 32;
        QByteArray px(w * h * 4, char(255));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char *p = reinterpret_cast<unsigned char *>(px.data()) + (y * w + x) * 4;
                const bool skin = x < w / 2;
                p[0] = skin ? 140 : 200;
                p[1] = skin ? 172 : 60;
                p[2] = skin ? 224 : 40;
            }
        TVCTexture2D source(w, h, kTextureFormatBGRA, true, false, "Source");
        TVCTexture2D target(w, h, kTextureFormatBGRA, false, true, "Target");
        QVERIFY(WriteTexture(&source, px.constData(), w, h, w * 4, false));

        TVCSkinMaskPass maskPass;
        QVERIFY(maskPass.Init());
        // A missing source is refused before any mask is created. The first successful call
        // creates it.
        QVERIFY(!maskPass.RenderMask(nullptr));
        QVERIFY(!maskPass.mask);
        QVERIFY(maskPass.RenderMask(&source));
        // Reads one channel as 0 to 255. Channels follow memory order, so c = 0 is blue and c = 2
        // is red.
        const auto at = [](const QByteArray &b, int width, int x, int y, int c) {
            return int(static_cast<unsigned char>(b[(y * width + x) * 4 + c]));
        };
        const QByteArray mask = readBack(*maskPass.mask);
        // Both sample points lie well away from the colour border at x = 32, so filtering across
        // it can't affect them.
        QCOMPARE(at(mask, w, 5, 5, 0), 255);
        QCOMPARE(at(mask, w, 50, 20, 0), 0);

        TVCWhitenPass whiten;
        QVERIFY(whiten.Init());
        QCOMPARE(whiten.strength, 0.f);
        QVERIFY(whiten.RenderWhiten(&source, maskPass.mask.get(), &target, true));
        QCOMPARE(readBack(target).toHex(), px.toHex()); // strength 0: unchanged
        whiten.strength = 0.6f;
        QVERIFY(whiten.RenderWhiten(&source, maskPass.mask.get(), &target, true));
        const QByteArray out = readBack(target);
        const auto luma = [&](const QByteArray &b, int x, int y) {
            // Weights in blue, green, red order. The skin tone starts at about 183.9, so it has to
            // come out above 193.9.
            return 0.114 * at(b, w, x, y, 0) + 0.587 * at(b, w, x, y, 1) + 0.299 * at(b, w, x, y, 2);
        };
        QVERIFY(luma(out, 5, 5) > luma(px, 5, 5) + 10);
        // Where the mask is 0 the pixel has to keep its four bytes exactly, even with whitening
        // on.
        QCOMPARE(out.mid((20 * w + 50) * 4, 4).toHex(), px.mid((20 * w + 50) * 4, 4).toHex());
        QVERIFY(!whiten.RenderWhiten(&source, nullptr, &target, true));

        // The mask follows the frame's size.
        TVCTexture2D small(32, 16, kTextureFormatBGRA, true, false, "Small");
        // Nothing was written to this texture, as only the size of the resulting mask is checked.
        QVERIFY(maskPass.RenderMask(&small));
        QCOMPARE(maskPass.mask->width, 32u);
        QCOMPARE(maskPass.mask->height, 16u);
    }
    // Draws the same triangles twice, once through the pass and once with QPainter, and compares
    // the covered areas. The two rasterisers may treat edge pixels differently, so the measure is
    // overlap and not equality.
    void detailMaskCoversTheTriangles()
    {
        TestGpu gpu;
        QVERIFY(gpu.start());
        constexpr int w = 512, h = 384;
        QByteArray white(w * h * 4, char(255));
        TVCTexture2D source(w, h, kTextureFormatBGRA, true, false, "Source");
        QVERIFY(WriteTexture(&source, white.constData(), w, h, w * 4, false));
        TVCDetailMaskPass pass;
        QVERIFY(pass.Init());
        QVERIFY(!pass.RenderFaces({}, nullptr));
        // The two boxes span x = 20 to 240 and 270 to 490, so the faces sit side by side and both
        // have to be drawn.
        const std::vector<TVCFaceInfo> faces = {meanFace(20, 0, 220, w, h), meanFace(270, 40, 220, w, h)};
        QVERIFY(pass.RenderFaces(faces, &source));
        QCOMPARE(pass.mask->width, unsigned(w));
        const QByteArray mask = readBack(*pass.mask);

        QImage expected(w, h, QImage::Format_ARGB32);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            // A pen would add an outline and make every triangle larger than its three points.
            // Antialiasing is off by default, so a pixel is either set or not.
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            for (const auto &face : faces)
                for (int t = 0; t < 34; ++t) {
                    QPolygonF tri;
                    for (int k = 0; k < 3; ++k) {
                        // The table lists three landmark indices per triangle, so triangle t
                        // starts at t * 3 and 34 triangles use 102 indices.
                        const Vec2 v = face.Point(int(TVCDetailMaskPass::kTriangles[t * 3 + k]));
                        tri << QPointF(v.x, v.y);
                    }
                    p.drawPolygon(tri);
                }
        }
        // Intersection and union of the two areas, counted in pixels.
        int both = 0, either = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool gpuSet = static_cast<unsigned char>(mask[(y * w + x) * 4 + 3]) > 127;
                const bool qtSet = qAlpha(expected.pixel(x, y)) > 127;
                both += gpuSet && qtSet;
                either += gpuSet || qtSet;
            }
        // Keeps the division below from being 0/0, and stops two nearly empty pictures from
        // passing as a match.
        QVERIFY(either > 2000);
        QVERIFY2(double(both) / either >= 0.99, qPrintable(QString("IoU %1").arg(double(both) / either)));

        // No faces: nothing drawn, nothing cleared.
        QVERIFY(pass.RenderFaces({}, &source));
        QCOMPARE(readBack(*pass.mask).toHex(), mask.toHex());
        // Another frame size replaces the mask.
        TVCTexture2D small(64, 32, kTextureFormatBGRA, true, false, "Small");
        QVERIFY(pass.RenderFaces({}, &small));
        QCOMPARE(pass.mask->width, 64u);
        QCOMPARE(pass.mask->height, 32u);
    }
    // The same noisy picture fills both halves and all of it is marked as skin, so the detail mask
    // alone decides which half may change.
    void advancedSmoothKeepsDetail()
    {
        TestGpu gpu;
        QVERIFY(gpu.start());
        constexpr int w = 64, h = 32;
        // A skin tone with noise; the right half is marked as detail (alpha 255 in the mask).
        std::mt19937 random(3);
        QByteArray px(w * h * 4, char(255)), detail(w * h * 4, '\0'), skin(w * h * 4, char(255));
        for (int i = 0; i < w * h; ++i) {
            // The remainder is 0 to 20, so the noise is -10 to 10 and none of the channels leaves
            // the byte range.
            const int noise = int(random() % 21) - 10;
            px[i * 4 + 0] = char(140 + noise);
            px[i * 4 + 1] = char(172 + noise);
            px[i * 4 + 2] = char(224 + noise / 2);
            if (i % w >= w / 2)
                std::memset(detail.data() + i * 4, 255, 4);
        }
        TVCTexture2D source(w, h, kTextureFormatBGRA, true, false, "Source");
        TVCTexture2D skinMask(w, h, kTextureFormatBGRA, true, false, "Skin");
        TVCTexture2D detailMask(w, h, kTextureFormatBGRA, true, false, "Detail");
        TVCTexture2D target(w, h, kTextureFormatBGRA, false, true, "Target");
        QVERIFY(WriteTexture(&source, px.constData(), w, h, w * 4, false));
        QVERIFY(WriteTexture(&skinMask, skin.constData(), w, h, w * 4, false));
        QVERIFY(WriteTexture(&detailMask, detail.constData(), w, h, w * 4, false));
        TVCAdvSmoothPass pass;
        QVERIFY(pass.Init());
        pass.RenderSmooth(&source, &skinMask, &detailMask, &target, true);
        QCOMPARE(readBack(target).toHex(), px.toHex()); // strength 0
        pass.SetStrength(1.f);
        pass.RenderSmooth(&source, &skinMask, &detailMask, &target, true);
        const QByteArray out = readBack(target);
        // Variance of the green channel as the mean of squares minus the square of the mean. Rows
        // 4 to 27 are used, which keeps clear of the frame's top and bottom.
        const auto variance = [&](const QByteArray &b, int x0, int x1) {
            double sum = 0, sq = 0, n = 0;
            for (int y = 4; y < h - 4; ++y)
                for (int x = x0; x < x1; ++x) {
                    const double v = static_cast<unsigned char>(b[(y * w + x) * 4 + 1]);
                    sum += v;
                    sq += v * v;
                    ++n;
                }
            return sq / n - (sum / n) * (sum / n);
        };
        // Columns 4 to 27 stay 4 px away from both the frame's edge and the detail border at 32,
        // so the samples are not mixed with either. Smoothing has to at least halve the variance.
        QVERIFY2(variance(out, 4, 28) < variance(px, 4, 28) * 0.5,
                 qPrintable(QString("%1 vs %2").arg(variance(out, 4, 28)).arg(variance(px, 4, 28))));
        for (int y = 0; y < h; ++y)
            QCOMPARE(out.mid((y * w + w / 2) * 4, w * 2).toHex(), px.mid((y * w + w / 2) * 4, w * 2).toHex());

        TVCTexture2D large(1920, 1080, kTextureFormatBGRA, false, true, "Large");
        // Only the parameters matter here. The target is still 64 x 32, so 1/1920 and 1/1080 show
        // that the texel size is taken from the source.
        pass.RenderSmooth(&large, &skinMask, &detailMask, &target, true);
        QVERIFY(qFuzzyCompare(pass.params.texelWidth, 0.000520833f));
        QVERIFY(qFuzzyCompare(pass.params.texelHeight, 0.000925926f));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
// Without it the class's meta-object would be undefined when linking.
TVC_TEST_MAIN(tst_beauty_pass)
#include "tst_beauty_pass.moc"

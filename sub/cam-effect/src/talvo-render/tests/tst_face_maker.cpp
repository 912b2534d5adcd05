// The face maker: the golden-ratio models measured on a model face, the model image loaded
// through the real face SDK and pictures, the per-frame entries, and the whole chain of masks,
// smoothing, whitening and reshaping read back from the GPU.
#include "HttpTestServer.h"
#include "TVCCircleBeautyPass.h"
#include "GpuTestSupport.h"
#include "TVCMixBeautyPass.h"
#include "TVCRenderObj.h"
#include "TVCSTHelper.h"
#include "TVCSenseTime.h"
#include "tracelog-testing.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

const QString kPictures = QStringLiteral(FACESDK_PICTURES);

// ARGB32 lies in memory as B, G, R, A on little-endian machines, which lets the bytes go straight
// into the BGRA textures below. A missing file gives a null image.
QImage picture(const QString &name)
{
    return QImage(kPictures + "/" + name).convertToFormat(QImage::Format_ARGB32);
}

// Counts matching log lines since the last clearCaptured.
int countLines(const std::string &text)
{
    int n = 0;
    for (const auto &r : tracelog::testing::captured())
        n += r.type == "log" && r.message.find(text) != std::string::npos ? 1 : 0;
    return n;
}

QImage twoPortraits()
{
    const QImage one = picture("astronaut.png");
    QImage two(one.width() * 2, one.height(), QImage::Format_ARGB32);
    QPainter p(&two);
    p.drawImage(0, 0, one);
    p.drawImage(one.width(), 0, one);
    return two;
}

// Finds the faces with a helper of its own. CheckImageLandmark must be called first and answers 4
// when the still-image detector is ready; any other answer gives an empty list, which the callers'
// checks on the face count catch.
std::vector<TVCFaceInfo> detect(const QImage &img)
{
    TVCSTHelper helper;
    if (helper.CheckImageLandmark() != 4)
        return {};
    return helper.DetectImageLandmarks(img.constBits(), img.width(), img.height(), 1.f, int(img.bytesPerLine()));
}

// The pointer leads into the given vector, so it is good only until that vector is assigned or
// changed. A missing id gives a null pointer.
const TVCBeautyModel *findModel(const std::vector<TVCBeautyModel> &models, const std::string &id)
{
    for (const auto &m : models)
        if (m.id == id)
            return &m;
    return nullptr;
}

QStringList modelIds(const std::vector<TVCBeautyModel> &models)
{
    QStringList ids;
    for (const auto &m : models)
        ids << QString::fromStdString(m.id);
    return ids;
}

// Moves a landmark sideways and keeps its height.
void setX(TVCFaceInfo &face, int i, float x)
{
    face.SetLandmark(i, Vec2(x, face.Point(i).y));
}

// Mean brightness of a rectangle in tightly packed BGRA pixels, w pixels to a row. QRect's right
// and bottom belong to the rectangle, hence the <= in the loops. The rectangle must not be empty
// and must lie inside the picture.
double meanLuma(const QByteArray &px, int w, const QRect &r)
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const auto *p = reinterpret_cast<const unsigned char *>(px.constData()) + (y * w + x) * 4;
            sum += 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
        }
    return sum / (r.width() * r.height());
}

} // namespace

// The slots run in order, and withoutDetector sets up the face SDK that detect() and the model
// images need later. A later slot run alone by name lacks that setup.
class tst_face_maker : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_astronaut = kPictures + "/astronaut.png";

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!picture("astronaut.png").isNull(), "test pictures missing: run scripts/setup.sh");
        tracelog::testing::startCapture();
    }

    // First: no face SDK instance exists yet.
    void withoutDetector()
    {
        TVCCircleBeautyPass pass;
        // With no SDK instance the code is 1. The path is remembered all the same, but no faces
        // are kept and the pass is not ready.
        QCOMPARE(pass.SetModelImage(m_astronaut.toStdString()), 1);
        QVERIFY(!pass.IsModelReady());
        QCOMPARE(pass.ModelImagePath(), m_astronaut.toStdString());
        QVERIFY(pass.ModelFaces().empty());

        // The face SDK for the rest of the run.
        const QString probe = m_dir.filePath("probe");
        QFile f(probe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$1: true\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program has to be set before STRuntimeCheck below runs it. It reports any feature it
        // is asked about as present.
        TVCSenseTime::SetRuntimeCheckProgram(probe.toStdString());
        // STRuntimeCheck appends "/beauty/" to the folder it gets, so it is given the parent of
        // the model folder.
        QDir models(tvc::test::treePath(FACESDK_MODEL_DIR));
        QVERIFY(models.cdUp());
        TVCSenseTime::GetInstance()->STRuntimeCheck(models.path().toStdString());
    }

    void goldenRatioModelsOfThePortrait()
    {
        auto faces = detect(picture("astronaut.png"));
        QCOMPARE(int(faces.size()), 1);
        TVCFaceInfo face = faces[0];
        // The displacement points that the contour is built from are filled here, so this comes
        // before MakeGoldenRatioModels.
        QVERIFY(face.PrepareModel(0.6f, 2.88f));
        const auto models = MakeGoldenRatioModels(face, 0.6f, 1.4f);
        const QStringList ids = modelIds(models);
        // The contour comes first and nose and mouth come last. Eye models may stand in between,
        // depending on the face, so they are not checked here.
        QCOMPARE(ids.first(), QStringLiteral("two circle model"));
        QCOMPARE(ids.mid(ids.size() - 3), (QStringList{"nose width", "nose length", "mouth"}));

        // The contour: 13 pairs, each item then its opposite across the face.
        const TVCBeautyModel &contour = models[0];
        QCOMPARE(contour.initialStrength, 1.5f);
        QCOMPARE(int(contour.items.size()), 26);
        // Point j faces point 32 - j, for example 0 and 32 or 15 and 17. Points 1, 8 and 14 are
        // left out with their opposites, and 16 would face itself.
        const int js[] = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15};
        const auto &delta = face.DisplacementPoints();
        for (int k = 0; k < 13; ++k) {
            const TVCBeautyItem &it = contour.items[size_t(2 * k)];
            const TVCBeautyItem &op = contour.items[size_t(2 * k + 1)];
            const int j = js[k];
            QCOMPARE(it.center, "pos_" + std::to_string(j));
            QCOMPARE(op.center, "pos_" + std::to_string(32 - j));
            QCOMPARE(it.type, std::string("shift"));
            QCOMPARE(it.diameterType, std::string("betweenEyeTails"));
            QVERIFY(it.angleDegrees >= 0.f && it.angleDegrees <= 180.f);
            // The opposite item mirrors the direction: 30 degrees on one side is 150 on the other.
            QCOMPARE(op.angleDegrees, 180.f - it.angleDegrees);
            // The sideways shift measures how uneven the two sides are. Displacements of 0.02 and
            // -0.02 add up to 0 and move nothing; 0.05 and -0.02 give 0.03, and the opposite item
            // gets -0.03.
            QCOMPARE(it.shiftX, std::fabs(delta[size_t(32 - j)].x + delta[size_t(j)].x));
            QCOMPARE(op.shiftX, -it.shiftX);
            // The opposite item's centre is moved by half of that item's own shift: a shift of
            // -0.03 gives an offset of -0.015.
            QCOMPARE(op.centerOffsetX, -0.5f * it.shiftX);
            // Vertically both sides move the same way, by a hundredth of the displacement of point
            // j.
            QCOMPARE(it.shiftY, 0.01f * delta[size_t(j)].y);
            QCOMPARE(op.shiftY, it.shiftY);
            QCOMPARE(op.centerOffsetY, 0.5f * it.shiftY);
            QCOMPARE(it.bulgeScale, 0.f);
        }
        // Indices outside the 113 prepared points give an angle of 0.
        QCOMPARE(ContourAngle(face, -1), 0.f);
        QCOMPARE(ContourAngle(face, 113), 0.f);
    }

    void goldenRatioMeasures()
    {
        // The portrait's prepared face with the measured landmarks set to round numbers: face
        // width 100, eyes 10 wide with their inner corners 20 apart, nose 20 wide, mouth 64.72.
        auto faces = detect(picture("astronaut.png"));
        QCOMPARE(int(faces.size()), 1);
        TVCFaceInfo face = faces[0];
        QVERIFY(face.PrepareModel(0.6f, 2.88f));
        // Points 0 and 32 bound the face, 52 to 55 and 58 to 61 the eyes, 82 and 83 the nose, 84
        // and 90 the mouth. The gap between the eyes is 160 - 140 = 20, a fifth of the face's 100.
        const std::pair<int, float> xs[] = {{0, 100}, {32, 200}, {52, 130}, {55, 140}, {58, 160}, {61, 170},
                                            {82, 140}, {83, 160}, {84, 100}, {90, 164.72f}};
        for (const auto &p : xs)
            setX(face, p.first, p.second);
        // Heights matter for the nose's length: points 34 and 41 lie at y = 100 and point 49 at y
        // = 150, which gives 50.
        face.SetLandmark(34, Vec2(120, 100));
        face.SetLandmark(41, Vec2(180, 100));
        face.SetLandmark(49, Vec2(150, 150));
        face.SetLandmark(52, Vec2(130, 120));
        face.SetLandmark(61, Vec2(170, 120));
        // Put level with point 84, so the mouth's length is the plain difference in x, 64.72.
        face.SetLandmark(90, Vec2(164.72f, face.Point(84).y));

        auto models = MakeGoldenRatioModels(face, 0.6f, 1.4f);
        // Inner eye corners exactly a fifth of the face apart: no eye-distance model.
        QCOMPARE(modelIds(models),
                 (QStringList{"two circle model", "eyes_scale", "nose width", "nose length", "mouth"}));
        const TVCBeautyModel *eyes = findModel(models, "eyes_scale");
        QCOMPARE(int(eyes->items.size()), 4);
        QCOMPARE(eyes->items[0].center, std::string("leftEye"));
        QCOMPARE(eyes->items[1].center, std::string("rightEye")); // the mirrored twin follows
        QCOMPARE(eyes->items[2].angleDegrees, 90.f);
        QCOMPARE(eyes->items[2].diameterType, std::string("eyeWidth"));
        QCOMPARE(eyes->items[0].bulgeGradient, 0.5f); // half the target width: enlarged
        const TVCBeautyModel *nose = findModel(models, "nose width");
        QCOMPARE(int(nose->items.size()), 3);
        QVERIFY(std::fabs(nose->items[0].bulgeGradient - 0.128771f) < 1e-5f);
        QCOMPARE(nose->items[1].center, std::string("leftNose"));
        // The two side items pull the nose's edges by the same amount in opposite directions.
        QVERIFY(std::fabs(nose->items[1].shiftX + 0.025f) < 1e-6f);
        QVERIFY(std::fabs(nose->items[2].shiftX - 0.025f) < 1e-6f);
        const TVCBeautyModel *length = findModel(models, "nose length");
        // The nose is 50 long, while its width of 20 asks for 2 * 20 / 0.6 = 66.67. The
        // difference, -16.67, is divided by the 40 between the outer eye corners and scaled by
        // 0.05, which gives about -0.0208.
        QVERIFY(std::fabs(length->items[0].shiftY - (50.f - 2.f * 20.f / 0.6f) / 40.f * 0.05f) < 1e-6f);
        // The mouth's 64.72 is twice 32.36, which is 1.618 times the nose's width of 20.
        QVERIFY(std::fabs(findModel(models, "mouth")->items[0].bulgeGradient + 0.5f) < 1e-4f); // twice as wide

        // An eye wider than a fifth: no eye-size model; the inner corners apart: an eye shift.
        setX(face, 52, 115);
        setX(face, 58, 161);
        // Assigning the vector ends the pointers taken from it above, so the models are looked up
        // again below.
        models = MakeGoldenRatioModels(face, 0.6f, 1.4f);
        QCOMPARE(modelIds(models), (QStringList{"two circle model", "eyes_distance", "nose width", "nose length",
                                                "mouth"}));
        const TVCBeautyModel *distance = findModel(models, "eyes_distance");
        QCOMPARE(int(distance->items.size()), 2);
        // The left eye's centre should lie at 100 + 20 + 12.5 = 132.5, that is the face's edge, a
        // fifth of the face and half an eye. It lies at 127.5, so it moves right by 5, divided by
        // the 55 between the outer eye corners.
        QVERIFY(std::fabs(distance->items[0].shiftX - (20.f + 100.f + 12.5f - 127.5f) / 55.f) < 1e-6f);
        QCOMPARE(distance->items[1].shiftX, -distance->items[0].shiftX);

        // No face width or no nose: no models rather than infinite ones.
        setX(face, 32, 100);
        QVERIFY(MakeGoldenRatioModels(face, 0.6f, 1.4f).empty());
        // The face's width is restored first, so the empty result below comes from the nose alone.
        setX(face, 32, 200);
        setX(face, 83, 140);
        QVERIFY(MakeGoldenRatioModels(face, 0.6f, 1.4f).empty());
    }

    void modelImageCodes()
    {
        // The name ends in .png but the content is text, so the file is found and fails when read
        // as a picture.
        QFile text(m_dir.filePath("notes.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("only words, no picture\n");
        text.close();

        TVCCircleBeautyPass pass;
        QCOMPARE(pass.SetModelImage(m_astronaut.toStdString()), 0);
        QVERIFY(pass.IsModelReady());
        QCOMPARE(int(pass.ModelFaces().size()), 1);
        // Holds on to the preset so that it can be compared after a load that fails.
        const auto preset = pass.Preset();
        QCOMPARE(preset->id, std::string("golden ratio"));
        QCOMPARE(preset->name, std::string("golden ratio"));
        QCOMPARE(int(preset->models[0].items.size()), 26);

        tracelog::testing::clearCaptured();
        // Code 8 stands for a path without a file, and the faces from the last good load stay.
        // Codes further on replace them: 9, for a file that is no picture, leaves none, and 11
        // leaves the rejected face.
        QCOMPARE(pass.SetModelImage(m_dir.filePath("none.png").toStdString()), 8);
        QVERIFY(!pass.IsModelReady());
        QCOMPARE(int(pass.ModelFaces().size()), 1); // left as they were
        QCOMPARE(pass.Preset(), preset);           // still held, not drawn
        QCOMPARE(countLines("Get model face info failed"), 1);
        QCOMPARE(pass.SetModelImage(m_dir.path().toStdString()), 8); // a folder is no picture file

        QCOMPARE(pass.SetModelImage(text.fileName().toStdString()), 9);
        QVERIFY(pass.ModelFaces().empty());
        // This picture opens but yields no model: code 10.
        QCOMPARE(pass.SetModelImage((kPictures + "/chelsea.png").toStdString()), 10);
        QVERIFY(!pass.IsModelReady());

        // The portrait narrowed and stretched reads as a head nodding by more than 20 degrees.
        const QImage nod = picture("astronaut.png").scaled(307, 665, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(nod.save(m_dir.filePath("nod.png")));
        tracelog::testing::clearCaptured();
        QCOMPARE(pass.SetModelImage(m_dir.filePath("nod.png").toStdString()), 11);
        QVERIFY(!pass.IsModelReady());
        // The face was found and is kept for inspection, yet its pitch makes it unusable as a
        // model, so the pass is not ready.
        QCOMPARE(int(pass.ModelFaces().size()), 1);
        QVERIFY(pass.ModelFaces()[0].Pitch() > 20.f);
        QCOMPARE(countLines("rotation info: pitch:"), 1);
        QCOMPARE(countLines("Get model face info failed"), 1);

        // Two portraits: the first face found is the model.
        const QImage two = twoPortraits();
        const QString twoPath = m_dir.filePath("two.png");
        QVERIFY(two.save(twoPath));
        // More than one face is no error: both are kept, and the model is ready.
        QCOMPARE(pass.SetModelImage(twoPath.toStdString()), 0);
        QCOMPARE(int(pass.ModelFaces().size()), 2);
        QVERIFY(pass.IsModelReady());

        // A second pass finds the still-image detector that the first one made.
        TVCCircleBeautyPass other;
        QCOMPARE(other.SetModelImage(m_astronaut.toStdString()), 0);
    }

    void addressesAreNotFetched()
    {
        // A local file whose path reads as an address: the image loader opens files only.
        QFile png(m_astronaut);
        QVERIFY(png.open(QIODevice::ReadOnly));
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        // The server would hand out a proper portrait. If the address were fetched, the load could
        // succeed and the request count would show it.
        server.route("GET", "/face.png", tvc::test::HttpTestResponse::ok(png.readAll(), "image/png"));
        const QString address = server.urlString("/face.png");
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // Builds the folders that the address names when read as a relative path; a double slash
        // counts as a single one there. Without the copied file the call would end at 8, the code
        // for a missing file, and show nothing about the loader.
        QVERIFY(QDir().mkpath(QFileInfo(address).path()));
        QVERIFY(QFile::copy(m_astronaut, address));
        TVCCircleBeautyPass pass;
        const int code = pass.SetModelImage(address.toStdString());
        // The old folder is restored before the result is compared, because a failing QCOMPARE
        // leaves the slot at once.
        QDir::setCurrent(old);
        QCOMPARE(code, 9);
        QCOMPARE(server.requestCount(), 0);
    }

    void entriesForTheFrame()
    {
        TVCCircleBeautyPass pass;
        QCOMPARE(pass.SetModelImage(m_astronaut.toStdString()), 0);
        int items = 0;
        for (const auto &m : pass.Preset()->models)
            items += int(m.items.size());

        // Two live faces side by side: every item for each face in turn, anchored on that face.
        const QImage two = twoPortraits();
        const auto faces = detect(two);
        QCOMPARE(int(faces.size()), 2);
        // The order of detection is not fixed, so the test first finds out which of the two faces
        // is on the left.
        const bool firstLeft = faces[0].Point(0).x < faces[1].Point(0).x;
        pass.UpdateFaces(faces);
        // A reference to the pass's own block, so later calls of UpdateFaces show through p. The
        // entry named first is a copy and keeps the old values.
        const TVCBeautyParams &p = pass.Params();
        // The block takes at most 100 entries, and what goes beyond is dropped. The contour's 26
        // items for two faces take 52, so the loop below stays inside.
        QCOMPARE(p.count, std::min(100, 2 * items));
        QCOMPARE(p.aspect, 2.f);
        QCOMPARE(p.zero, 0);
        for (int k = 0; k < 26; ++k) {
            // Entries 2k and 2k + 1 are the same item for the first and the second face. Centres
            // run from 0 to 1 over the frame, so 0.5 is the seam between the two portraits.
            const float x0 = p.entries[2 * k].center[0], x1 = p.entries[2 * k + 1].center[0];
            QVERIFY2(firstLeft ? (x0 < 0.5f && x1 > 0.5f) : (x0 > 0.5f && x1 < 0.5f), qPrintable(QString::number(k)));
            QVERIFY(p.entries[2 * k].center[1] > 0.1f && p.entries[2 * k + 1].center[1] > 0.1f);
        }
        const TVCBeautyEntry first = p.entries[0];

        // Strength 0: centres and radii stay, strength and shift vanish.
        pass.strength = 0.f;
        pass.UpdateFaces(faces);
        for (int i = 0; i < p.count; ++i) {
            QCOMPARE(p.entries[i].strength, 0.f);
            QCOMPARE(p.entries[i].shift[0], 0.f);
            QCOMPARE(p.entries[i].shift[1], 0.f);
        }
        QCOMPARE(p.entries[0].radius[0], first.radius[0]);
        QCOMPARE(p.entries[0].center[1], first.center[1]);

        // A frame with no face leaves the block as it was.
        const QByteArray before(reinterpret_cast<const char *>(&p), int(sizeof(p)));
        pass.UpdateFaces({});
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&p), int(sizeof(p))), before);
    }

    void settings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("reshape");
        QTest::addColumn<float>("smooth");
        QTest::addColumn<float>("whiten");
        // Missing settings count as 50. The first two are divided by 100, while whitening uses (n
        // + 1) / 100: 50 gives 0.51, 99 gives 1 and 0 gives 0.01.
        QTest::newRow("empty") << "{}" << 0.5f << 0.5f << 0.51f;
        QTest::newRow("whiten 99") << R"({"whiten_strength":99})" << 0.5f << 0.5f << 1.0f;
        QTest::newRow("zeros") << R"({"beauty_strength":0,"smooth_strength":0,"whiten_strength":0})" << 0.f << 0.f
                               << 0.01f;
        // The path names no usable picture, but with the update off it is not loaded, so SetParams
        // still returns 0.
        QTest::newRow("no update") << R"({"beauty_strength":80,"model_update":false,"model_image_path":"/none"})"
                                   << 0.8f << 0.5f << 0.51f;
    }
    void settings()
    {
        QFETCH(QString, text);
        QFETCH(float, reshape);
        QFETCH(float, smooth);
        QFETCH(float, whiten);
        TVCMixBeautyPass pass;
        QCOMPARE(pass.SetParams(text.toStdString()), 0);
        // qFuzzyCompare is relative and of no use next to 0, so both sides are raised by 1 first.
        QVERIFY(qFuzzyCompare(pass.ReshapeStrength() + 1.f, reshape + 1.f));
        QVERIFY(qFuzzyCompare(pass.SmoothStrength() + 1.f, smooth + 1.f));
        QVERIFY(qFuzzyCompare(pass.WhitenStrength() + 1.f, whiten + 1.f));
    }

    void badSettingsKeepThePrevious()
    {
        TVCMixBeautyPass pass;
        QCOMPARE(pass.SetParams(R"({"beauty_strength":70,"smooth_strength":20,"whiten_strength":9})"), 0);
        tracelog::testing::clearCaptured();
        // Broken text, a wrong outer type and wrong value types. The last one also carries a valid
        // whitening of 40, which must not be taken over by itself: settings are applied as a whole
        // or not at all.
        for (const char *bad : {"{broken", "[1]", "null", R"({"beauty_strength":"90"})",
                                R"({"smooth_strength":null})", R"({"model_update":1})",
                                R"({"model_image_path":5,"whiten_strength":40})"}) {
            // Rejected settings still return 0; the log is where the rejection shows.
            QCOMPARE(pass.SetParams(bad), 0);
            QVERIFY(qFuzzyCompare(pass.ReshapeStrength(), 0.7f));
            QVERIFY(qFuzzyCompare(pass.SmoothStrength(), 0.2f));
            QVERIFY(qFuzzyCompare(pass.WhitenStrength(), 0.1f));
        }
        // Seven rejections in a row log a single line. The good settings that follow re-arm it, so
        // the next broken text logs a second one.
        QCOMPARE(countLines("Face maker settings are not"), 1);
        QCOMPARE(pass.SetParams(R"({"whiten_strength":49.0})"), 0); // a whole number in any form
        QVERIFY(qFuzzyCompare(pass.WhitenStrength(), 0.5f));
        QCOMPARE(pass.SetParams("{broken"), 0);
        QCOMPARE(countLines("Face maker settings are not"), 2);
    }

    void framesThroughTheChain()
    {
        // A shader folder without the skin mask's shader, until it is added.
        QTemporaryDir shaders;
        for (const QString &name : QDir(tvc::test::treePath(TALVO_RENDER_SHADER_DIR)).entryList({"*.cso"}))
            if (name != "dxsSkinMaskPS.cso")
                QVERIFY(QFile::copy(tvc::test::treePath(TALVO_RENDER_SHADER_DIR "/") + name, shaders.filePath(name)));
        TestGpu gpu;
        QVERIFY(gpu.start(shaders.path()));

        const QImage img = picture("astronaut.png");
        const int w = img.width(), h = img.height();
        // The copy takes w * h * 4 bytes in one piece, which holds because ARGB32 rows have no
        // padding.
        const QByteArray px(reinterpret_cast<const char *>(img.constBits()), w * h * 4);
        const auto faces = detect(img);
        QCOMPARE(int(faces.size()), 1);
        TVCTexture2D src(unsigned(w), unsigned(h), kTextureFormatBGRA, true, false, "Source");
        TVCTexture2D dst(unsigned(w), unsigned(h), kTextureFormatBGRA, false, true, "Target");
        TVCTexture2D grey(unsigned(w), unsigned(h), kTextureFormatBGRA, true, false, "Grey");
        QVERIFY(WriteTexture(&src, px.constData(), unsigned(w), unsigned(h), unsigned(w) * 4, false));
        const QByteArray greyPx(w * h * 4, char(90));
        QVERIFY(WriteTexture(&grey, greyPx.constData(), unsigned(w), unsigned(h), unsigned(w) * 4, false));
        // The target starts as flat grey, so any drawing into it can be told from none.
        CopyTexture(&dst, &grey);

        TVCMixBeautyPass pass;
        QVERIFY(pass.Init());
        QCOMPARE(pass.SetParams(R"({"smooth_strength":100,"whiten_strength":80})"), 0);
        // No skin mask: nothing is drawn, nothing copied.
        QVERIFY(!pass.RenderFaces(faces, &src, &dst));
        QCOMPARE(readBack(dst).toHex(), greyPx.toHex());
        QCOMPARE(readBack(src).toHex(), px.toHex());

        // The mask is tried again on the next frame. Without a model: smoothed and whitened, in
        // both textures, and not reshaped.
        QVERIFY(QFile::copy(tvc::test::treePath(TALVO_RENDER_SHADER_DIR "/dxsSkinMaskPS.cso"),
                            shaders.filePath("dxsSkinMaskPS.cso")));
        QVERIFY(!pass.RenderFaces(faces, &src, &dst));
        const QByteArray whitened = readBack(dst);
        QCOMPARE(readBack(src).toHex(), whitened.toHex());
        const QRect face(200, 80, 80, 60); // cheek and forehead skin of the portrait
        // The skin has to become brighter by more than 5 of 255 levels, more than rounding could
        // explain.
        QVERIFY2(meanLuma(whitened, w, face) > meanLuma(px, w, face) + 5,
                 qPrintable(QString("%1 vs %2").arg(meanLuma(whitened, w, face)).arg(meanLuma(px, w, face))));

        // With a model face: reshaped into dst over the whitened frame.
        QVERIFY(WriteTexture(&src, px.constData(), unsigned(w), unsigned(h), unsigned(w) * 4, false));
        const std::string update = "{\"smooth_strength\":100,\"whiten_strength\":80,\"model_update\":true,"
                                   "\"model_image_path\":\"" + m_astronaut.toStdString() + "\"}";
        QCOMPARE(pass.SetParams(update), 0);
        QVERIFY(pass.CircleBeauty()->IsModelReady());
        QVERIFY(pass.RenderFaces(faces, &src, &dst));
        // The new settings name no beauty_strength, so the default of 50 reaches the reshaping
        // pass as 0.5.
        QCOMPARE(pass.CircleBeauty()->strength, 0.5f);
        const QByteArray reshaped = readBack(dst);
        // The reshaped picture goes to dst alone; src holds the smoothed and whitened frame as
        // before.
        QCOMPARE(readBack(src).toHex(), whitened.toHex());
        int changed = 0;
        // Compares blue, green and red of each pixel and leaves alpha out.
        for (int i = 0; i < w * h; ++i)
            changed += reshaped.mid(i * 4, 3) != whitened.mid(i * 4, 3) ? 1 : 0;
        QVERIFY2(changed > 500, qPrintable(QString::number(changed)));

        // Without "model_update" the path is not read and the model stays.
        QCOMPARE(pass.SetParams(R"({"model_update":false,"model_image_path":"/no/such.png"})"), 0);
        QVERIFY(pass.CircleBeauty()->IsModelReady());
        QCOMPARE(pass.CircleBeauty()->ModelImagePath(), m_astronaut.toStdString());

        // A model update that fails stops the reshaping.
        QCOMPARE(pass.SetParams(R"({"model_update":true,"model_image_path":"/no/such.png"})"), 8);
        QVERIFY(!pass.RenderFaces(faces, &src, &dst));
    }
};

TVC_TEST_MAIN(tst_face_maker)
#include "tst_face_maker.moc"

// End to end: a synthetic camera showing a portrait through "dshow_input" and its effect session;
// the studio's "beauty" command with the built-in "Sharp" preset reshapes the face in the
// studio's frame and leaves the rest of the picture as it was.
#include "NamedEvent.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyHelper.h"
#include "TVCBeautySourceSetting.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "obs-ext-camera.h"
#include "obs-ext-properties.h"
#include "TestPaths.h"

#include <QtTest>

#include <obs.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kSide = 480;
// The portrait, 360 px square, in the middle of a plain grey picture; its face lies in this box
// (the pupils near (203, 131) and (233, 132)).
const QRect kFaceBox(160, 85, 115, 130);
const QRect kCorners[] = {{0, 0, 48, 48}, {kSide - 48, 0, 48, 48}, {0, kSide - 48, 48, 48},
                          {kSide - 48, kSide - 48, 48, 48}};

// Pixels of the area whose channels differ by more than 2.
int changed(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                || std::abs(qBlue(p) - qBlue(q)) > 2)
                ++count;
        }
    }
    return count;
}

// The largest channel difference in the area.
int largestDifference(const QImage &a, const QImage &b, const QRect &area)
{
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// The portrait camera alone in a scene that is the program's output; taken down again at the end.
struct PortraitScene {
    OBSSourceAutoRelease camera;
    OBSSceneAutoRelease scene;
    OBSSceneItem item;
    PortraitScene()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", "Portrait:synthetic#3APortrait");
        camera = obs_source_create("dshow_input", "camera", settings, nullptr);
        scene = obs_scene_create("Studio");
        item = obs_scene_add(scene, camera);
        obs_set_output_source(0, obs_scene_get_source(scene));
    }
    ~PortraitScene()
    {
        obs_set_output_source(0, nullptr);
        item = nullptr;
        tvc::test::emptyTestScene(scene);
        scene = nullptr;
        camera = nullptr;
    }
};

} // namespace

class TestBeautyCamera : public QObject {
    Q_OBJECT
    tvc::test::ObsTestStartup m_obs;

private slots:
    void initTestCase()
    {
        const QString portrait = QStringLiteral("/usr/share/talvo-test-pictures/astronaut.png");
        QVERIFY2(QFile::exists(portrait), "test pictures missing: run scripts/setup.sh");
        // The synthetic capture appends its own size and rate to the picture's last filter: the
        // metadata value at the end takes them, the chain before it sizes the picture itself.
        const QString picture = QStringLiteral("movie=%1,scale=360:360,pad=%2:%2:60:60:color=0x808080,loop=loop=-1:"
                                               "size=1,setpts=N/(30*TB),metadata=mode=add:key=tvc:value=\\'")
                                    .arg(portrait)
                                    .arg(kSide);
        QFile cameras(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
        QVERIFY(cameras.open(QIODevice::WriteOnly));
        cameras.write(QJsonDocument(QJsonObject{{"cameras", QJsonArray{QJsonObject{
                                                               {"name", "Portrait"},
                                                               {"picture", picture},
                                                               {"capabilities", QJsonArray{QJsonObject{
                                                                                    {"format", "YUY2"},
                                                                                    {"width", kSide},
                                                                                    {"height", kSide}}}}}}}})
                          .toJson());
        cameras.close();
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(kSide, kSide), int(OBS_VIDEO_SUCCESS));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow"));
        // The built-in presets, as the studio loads them.
        TVCBeautyHelper::LoadBeautyConfig(tvc::test::treePath(TVC_BEAUTY_DATA_DIR));
        QVERIFY(!TVCBeautyDataMgr::instance()->GetPresetByFilterId("Sharp").filterId.isEmpty());
    }

    void cleanupTestCase()
    {
        obs_set_output_source(0, nullptr);
        TVCBeautyDataMgr::instance()->Clear();
        tvc::test::shutdownObs();
        m_obs.stop();
    }

    // The background removed (the person alone), then beauty on: the person stays.
    void personStaysWithBeautyAndNoBackground()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        QVERIFY(mainWindow);
        PortraitScene studio;
        obs_source_t *camera = studio.camera;
        OBSSceneItem &item = studio.item;
        obs_source_t *frameSource = obs_scene_get_source(studio.scene);
        QVERIFY(tvc::test::waitFor(
            [&] {
                const QImage first = tvc::test::renderOf(frameSource, kSide, kSide);
                return !first.isNull() && obs_source_get_width(camera) == uint32_t(kSide)
                       && obs_source_get_image_status(camera) && qGray(first.pixel(kFaceBox.center())) > 40;
            },
            60000));

        // The studio's "removed" background, as the virtual background window sends it.
        OBSDataAutoRelease segmentation = obs_data_create();
        obs_data_set_string(segmentation, "method", "segmentation");
        obs_data_set_int(segmentation, "background_select_type", 2);
        obs_data_set_int(segmentation, "is_temp_origin", 0);
        obs_source_private_update(camera, segmentation);
        // The person's share of the face itself, and whether the corners are gone.
        const QRect face(190, 110, 60, 70);
        const auto person = [face](const QImage &img) {
            int n = 0;
            for (int y = face.top(); y <= face.bottom(); ++y)
                for (int x = face.left(); x <= face.right(); ++x)
                    n += qGray(img.pixel(x, y)) > 30;
            return double(n) / (face.width() * face.height());
        };
        const auto cornersGone = [](const QImage &img) {
            for (const QRect &corner : kCorners)
                if (qGray(img.pixel(corner.center())) > 10)
                    return false;
            return true;
        };
        QImage removed;
        QVERIFY2(tvc::test::waitFor(
                     [&] {
                         removed = tvc::test::renderOf(frameSource, kSide, kSide);
                         return !removed.isNull() && cornersGone(removed) && person(removed) > 0.9;
                     },
                     60000),
                 qPrintable(QStringLiteral("without beauty: person %1").arg(person(removed))));

        TVCBeautyDataMgr *mgr = TVCBeautyDataMgr::instance();
        QVERIFY(mgr->HasBeautyConfig(item));
        mgr->SetCurrentFilter(item, "Sharp", true);
        mgr->SetBeautyOn(item, true);
        QVERIFY(TVCBeautySourceSetting::SendBeautyCommand(item, mgr->GetCurrentFilterId(item)));
        // Beauty reaches the frame (the face changes) and the person is still there.
        QImage both;
        QVERIFY2(tvc::test::waitFor(
                     [&] {
                         both = tvc::test::renderOf(frameSource, kSide, kSide);
                         return !both.isNull() && changed(removed, both, kFaceBox) > 100 && cornersGone(both);
                     },
                     60000),
                 "beauty never reached the frame");
        for (int frame = 0; frame < 10; ++frame) {
            both = tvc::test::renderOf(frameSource, kSide, kSide);
            QVERIFY2(person(both) > 0.9, qPrintable(QStringLiteral("with beauty: person %1").arg(person(both))));
        }

        mgr->SetBeautyOn(item, false);
        QVERIFY(TVCBeautySourceSetting::SendBeautyCommand(item, "Sharp"));
        mgr->Clear();
    }

    void sharpReshapesTheFace()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        QVERIFY(mainWindow);
        PortraitScene studio;
        obs_source_t *camera = studio.camera;
        OBSSceneItem &item = studio.item;
        obs_source_t *frameSource = obs_scene_get_source(studio.scene);

        // The portrait as it comes back from the session without beauty: two frames alike.
        QImage plain;
        QVERIFY(tvc::test::waitFor(
            [&] {
                const QImage first = tvc::test::renderOf(frameSource, kSide, kSide);
                if (first.isNull() || obs_source_get_width(camera) != uint32_t(kSide) || !obs_source_get_image_status(camera))
                    return false;
                plain = tvc::test::renderOf(frameSource, kSide, kSide);
                return changed(first, plain, plain.rect()) == 0 && qGray(plain.pixel(kFaceBox.center())) > 40;
            },
            60000));

        TVCBeautyDataMgr *mgr = TVCBeautyDataMgr::instance();
        QVERIFY(mgr->HasBeautyConfig(item));
        mgr->SetCurrentFilter(item, "Sharp", true);
        mgr->SetBeautyOn(item, true);
        // The renderer's skin smoothing works on the whole picture and lifts its tones with the
        // strength: the skin slider at its smallest (1) leaves the reshaping of the face to see.
        BeautyConfig sharp;
        QVERIFY(mgr->GetBeautyConfig(item, "Sharp", sharp));
        sharp.customSkinValue = 1;
        mgr->SetBeautyConfig(item, "Sharp", sharp);
        QVERIFY(TVCBeautySourceSetting::SendBeautyCommand(item, mgr->GetCurrentFilterId(item)));

        QImage shaped;
        QVERIFY2(tvc::test::waitFor(
                     [&] {
                         shaped = tvc::test::renderOf(frameSource, kSide, kSide);
                         return !shaped.isNull() && changed(plain, shaped, kFaceBox) > 100;
                     },
                     60000),
                 "the face never changed");
        for (const QRect &corner : kCorners)
            QVERIFY2(changed(plain, shaped, corner) == 0,
                     qPrintable(QStringLiteral("corner at %1,%2 changed by %3 in %4 pixels")
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(largestDifference(plain, shaped, corner))
                                    .arg(changed(plain, shaped, corner))));

        // Off again: the portrait comes back as it was.
        mgr->SetBeautyOn(item, false);
        QVERIFY(TVCBeautySourceSetting::SendBeautyCommand(item, "Sharp"));
        QVERIFY(tvc::test::waitFor(
            [&] { return changed(plain, tvc::test::renderOf(frameSource, kSide, kSide), plain.rect()) == 0; }, 60000));

        mgr->Clear();
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, TestBeautyCamera)
#include "tst_beauty_camera.moc"

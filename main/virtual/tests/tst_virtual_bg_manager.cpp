// The virtual background manager over real libobs: the cover placement, the "segmentation"
// command as a stand-in camera receives it, the camera items held by scene and id, the
// resolution baseline, the resources in use, the preview's hand-over of the camera size, the
// cameras' late failure notices, and the window's side-bar button.

#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "TVCApp.h"
#include "TVCSideBar.h"
#include "TVCVirtualBackgroundDialog.h"
#include "TVCVirtualBgManager.h"
#include "frontkit-sidebar.h"
#include "obs-ext-camera.h"
#include "obs-ext-properties.h"
#include "obs-ext-records.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>
#include <QToolButton>
#include <QStandardPaths>
#include <QtTest>

#include <thread>

namespace {

// A stand-in camera "dshow_input": its size comes from its settings, and it keeps every
// private update it is handed.
struct FakeCamera {
    // Borrowed from libobs, which passes it to create. It is used for its name, under which the
    // updates are kept.
    obs_source_t *source = nullptr;
    // These defaults hold only for a camera created without a width in its settings.
    uint32_t width = 640;
    uint32_t height = 480;
};

// Guards g_sent, which the camera's private update writes and the tests read.
QMutex g_sentLock;
// Keyed by source name, so two cameras of one name would share a list. The tests give each camera
// of a scene its own name, and init() empties the table before every data row.
QHash<QString, QList<QJsonObject>> g_sent;
// The backgrounds the cameras could not show, by the code of their notice (a camera plug-in's
// record); without it the camera answers nothing, as an older plug-in.
QHash<int, QString> g_failures;
// When false, the query is returned untouched. That differs from an unknown code, which is
// answered with "found" set to false.
bool g_failureRecords = true;

// Returns a copy, so the caller can look through it without the lock. A camera that was sent
// nothing gives an empty list.
QList<QJsonObject> sentTo(obs_source_t *source)
{
    QMutexLocker lock(&g_sentLock);
    return g_sent.value(QString::fromUtf8(obs_source_get_name(source)));
}

void clearSent()
{
    QMutexLocker lock(&g_sentLock);
    g_sent.clear();
}

// Called once, after the stage has started libobs. The type has the id of the Windows camera
// source, so the manager treats its sources as cameras.
void registerFakeCamera()
{
    obs_source_info info{};
    info.id = "dshow_input";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "Camera"; };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        auto *camera = new FakeCamera;
        camera->source = source;
        // The width alone decides whether both values are read, so settings that give a width must
        // give a height as well.
        if (obs_data_has_user_value(settings, "width")) {
            camera->width = uint32_t(obs_data_get_int(settings, "width"));
            camera->height = uint32_t(obs_data_get_int(settings, "height"));
        }
        return camera;
    };
    info.destroy = [](void *data) { delete static_cast<FakeCamera *>(data); };
    // Reads both keys without a check: a key that is absent would make that side 0. The resize
    // helper below therefore sets both.
    info.update = [](void *data, obs_data_t *settings) {
        auto *camera = static_cast<FakeCamera *>(data);
        camera->width = uint32_t(obs_data_get_int(settings, "width"));
        camera->height = uint32_t(obs_data_get_int(settings, "height"));
    };
    info.get_width = [](void *data) { return static_cast<FakeCamera *>(data)->width; };
    info.get_height = [](void *data) { return static_cast<FakeCamera *>(data)->height; };
    tvc_source_ext_info ext{};
    ext.get_private_data = [](void *, obs_data_t *query) {
        // Answers one question only, which background a failure notice with this code was about.
        // Other queries are left as they came.
        if (!g_failureRecords || qstrcmp(obs_data_get_string(query, "method"), "background_failure") != 0)
            return;
        const int code = int(obs_data_get_int(query, "code"));
        // For a code without an entry, "found" is false and the path empty, which tells the
        // manager that the camera keeps records but not this one.
        obs_data_set_bool(query, "found", g_failures.contains(code));
        obs_data_set_string(query, "path", g_failures.value(code).toUtf8().constData());
        obs_data_set_string(query, "stop_motion_file_path", "");
    };
    ext.private_update = [](void *data, obs_data_t *settings) {
        auto *camera = static_cast<FakeCamera *>(data);
        // The JSON text belongs to the settings object, so it is parsed into a value of its own
        // before the callback returns.
        const QJsonObject sent = QJsonDocument::fromJson(obs_data_get_json(settings)).object();
        QMutexLocker lock(&g_sentLock);
        g_sent[QString::fromUtf8(obs_source_get_name(camera->source))] << sent;
    };
    tvc_register_source_ext(&info, &ext);
}

// Changes the camera's real size and returns once libobs reports it, so a manager call made
// afterwards already sees the new size.
void resize(obs_source_t *camera, int width, int height)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "width", width);
    obs_data_set_int(settings, "height", height);
    obs_source_update(camera, settings);
    // libobs applies a video source's update at its next tick.
    QTRY_COMPARE(obs_source_get_width(camera), uint32_t(width));
}

// Merges the values into the source's live private settings; keys not named stay. The camera's
// private update is not called, so nothing stored this way counts in sentTo.
void storePrivate(obs_source_t *source, const QJsonObject &values)
{
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    OBSDataAutoRelease given = obs_data_create_from_json(QJsonDocument(values).toJson().constData());
    obs_data_apply(settings, given);
}

// For expected values rounded to four decimals, where QCOMPARE of two QRectF would be too strict.
// 607.5/1920 is 0.31640625, for example, and is written as 0.3164.
void compareRect(const QRectF &actual, const QRectF &expected)
{
    QVERIFY2(qAbs(actual.x() - expected.x()) < 1e-4 && qAbs(actual.y() - expected.y()) < 1e-4
                 && qAbs(actual.width() - expected.width()) < 1e-4
                 && qAbs(actual.height() - expected.height()) < 1e-4,
             qPrintable(QStringLiteral("(%1, %2, %3, %4)")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(actual.width())
                            .arg(actual.height())));
}

// Puts a rectangle together from the four flat keys of the command. A missing key reads as 0.
QRectF sentRect(const QJsonObject &sent, const char *prefix)
{
    const QString p = QString::fromLatin1(prefix);
    return QRectF(sent[p + "_x"].toDouble(), sent[p + "_y"].toDouble(), sent[p + "_cx"].toDouble(),
                  sent[p + "_cy"].toDouble());
}

// The application's main window is the stage's: the manager asks for it.
class ManagerTestApp : public TVCApp {
public:
    using TVCApp::TVCApp;
    // Sets or, with null, clears the window the application hands out. The stage keeps ownership.
    void adopt(TVCMainWindow *window) { mainWindow = window; }
};

} // namespace

class tst_virtual_bg_manager : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    // The one instance of the process, shared by all tests here. What a test lists or makes
    // current stays until it is cleared.
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();

    // The returned item is borrowed from the scene, which also keeps the source alive once the
    // local reference is released. It is valid until the item is removed or init() makes the next
    // scene.
    obs_sceneitem_t *addCamera(const char *name, int width = 1280, int height = 720)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "width", width);
        obs_data_set_int(settings, "height", height);
        OBSSourceAutoRelease source = obs_source_create("dshow_input", name, settings, nullptr);
        return obs_scene_add(stage.scene, source);
    }

    // A camera showing a 1920 x 1080 catalogue picture, placed and flipped by the user.
    static VirtualBgData placedPicture(obs_source_t *camera)
    {
        // Reading the camera first fills in its size, which resetPlacement needs to work out the
        // smallest zoom.
        VirtualBgData record = TVCVirtualBgManager::readSourceData(camera);
        record.selectType = 3;
        record.bgType = 2;
        record.motionItemId = QStringLiteral("sea");
        record.resourceWidth = 1920;
        record.resourceHeight = 1080;
        // Must come before the user's values, because it sets the whole placement anew and turns
        // the flips off. On a 1280 x 720 camera the smallest zoom is 1280/1920 = 0.6667; twice
        // that shows half the picture each way, which is the centred rectangle set below.
        record.resetPlacement();
        record.zoom = record.minZoom * 2;
        record.srcRect = QRectF(0.25, 0.25, 0.5, 0.5);
        record.horizontalFlip = true;
        record.verticalFlip = true;
        return record;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(1280, 720));
        // The main window exists only once the stage has started. The cast holds because main()
        // creates the application as a ManagerTestApp.
        static_cast<ManagerTestApp *>(qApp)->adopt(stage.main);
        registerFakeCamera();
        // A plain source under the template's id, which resourcesInUse puts into the scene.
        tvc::test::registerTestSource("talvo_background_template_source");
    }

    void cleanupTestCase()
    {
        manager->clearItems();
        manager->setCurrentItem(nullptr);
        // The application lets go of the window before the stage that owns it stops.
        static_cast<ManagerTestApp *>(qApp)->adopt(nullptr);
        stage.stop();
    }

    // Runs before every test and every data row, so the rows of one test can use the same camera
    // name again and count their messages from zero.
    void init()
    {
        stage.newScene("Virtual");
        clearSent();
    }

    void coverPlacement_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("camera");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("rect");
        // The larger ratio wins, so that the camera is covered: 480/1080 = 0.4444 against 640/1920
        // = 0.3333. At that scale 640 camera pixels take 1440 of the picture's 1920 columns, which
        // is 0.75, centred with 0.125 on either side.
        QTest::newRow("wide picture on 4:3") << QSize(1920, 1080) << QSize(640, 480) << 0.4444
                                             << QRectF(0.125, 0, 0.75, 1);
        // The width decides: 1280/1080 = 1.1852. The camera's 720 rows take 607.5 of 1920, which
        // is 0.3164 of the height, starting at (1 - 0.3164) / 2 = 0.3418.
        QTest::newRow("tall picture on 16:9") << QSize(1080, 1920) << QSize(1280, 720) << 1.1852
                                              << QRectF(0, 0.3418, 1, 0.3164);
        QTest::newRow("equal aspects") << QSize(1280, 720) << QSize(1920, 1080) << 1.5 << QRectF(0, 0, 1, 1);
        // Without a size there is no ratio: the zoom is 0 and the whole picture is taken. The next
        // row shows that one missing side of the camera is enough for this.
        QTest::newRow("size never found") << QSize(0, 0) << QSize(1280, 720) << 0.0 << QRectF(0, 0, 1, 1);
        QTest::newRow("camera without size") << QSize(1920, 1080) << QSize(1280, 0) << 0.0 << QRectF(0, 0, 1, 1);
    }
    void coverPlacement()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, camera);
        QFETCH(double, scale);
        QFETCH(QRectF, rect);
        VirtualBgData record;
        record.resourceWidth = image.width();
        record.resourceHeight = image.height();
        record.sourceWidth = camera.width();
        record.sourceHeight = camera.height();
        // Set away from the defaults, so that the checks at the end prove resetPlacement resets
        // them.
        record.horizontalFlip = record.verticalFlip = true;
        record.dstRect = QRectF(0.1, 0.1, 0.5, 0.5);
        record.resetPlacement();
        QVERIFY(qAbs(record.minZoom - scale) < 1e-4);
        QCOMPARE(record.zoom, record.minZoom);
        // The zoom range is three times the smallest zoom, so 0.4444 allows up to 1.3333. For a
        // size of 0 all three values are 0.
        QCOMPARE(record.maxZoom, 3 * record.minZoom);
        compareRect(record.srcRect, rect);
        QCOMPARE(record.dstRect, QRectF(0, 0, 1, 1));
        QVERIFY(!record.horizontalFlip && !record.verticalFlip);
    }

    // ---- the command as the camera receives it
    void command_data()
    {
        QTest::addColumn<int>("selectType");
        QTest::addColumn<bool>("tempOrigin");
        QTest::addColumn<int>("blur");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<int>("bgType");
        QTest::addColumn<bool>("motionChecked");
        // expected
        QTest::addColumn<int>("sentType");
        QTest::addColumn<bool>("blurEnable");
        QTest::addColumn<int>("sentBlur");
        QTest::addColumn<bool>("motion");

        // While the origin is shown temporarily, the camera is told type 1 without blur, although
        // the record says type 3 with blur 30. Motion still follows the record's own choice, a
        // catalogue video, and so stays on.
        QTest::newRow("pressed preview") << 3 << true << 30 << true << 1 << false << 1 << false << 0 << true;
        QTest::newRow("origin blurred") << 1 << false << 50 << false << 2 << false << 1 << true << 50 << false;
        // An origin with blur 0 is sent with the blur disabled; the row above has the same choice
        // with 50 and is enabled.
        QTest::newRow("origin sharp") << 1 << false << 0 << false << 2 << false << 1 << false << 0 << false;
        // With the background removed the blur is disabled, but its value of 50 is still sent, so
        // it is not lost from the stored settings.
        QTest::newRow("removed, blur kept") << 2 << false << 50 << false << 2 << false << 2 << false << 50 << false;
        // The tick for no motion counts for catalogue resources only: the user's own video keeps
        // moving. The catalogue video with the same tick, further down, is sent with motion off.
        QTest::newRow("own video, motion off ticked") << 3 << false << 0 << false << 1 << true << 3 << false << 0
                                                      << true;
        QTest::newRow("own picture") << 3 << false << 0 << false << 2 << false << 3 << false << 0 << false;
        QTest::newRow("catalogue video") << 3 << false << 20 << true << 1 << false << 3 << true << 20 << true;
        QTest::newRow("catalogue video, motion off") << 3 << false << 0 << true << 1 << true << 3 << false << 0
                                                     << false;
        // Motion needs a selected background: the record still describes a catalogue video, but
        // its type is origin.
        QTest::newRow("origin of a catalogue video") << 1 << false << 0 << true << 1 << false << 1 << false << 0
                                                     << false;
    }
    void command()
    {
        QFETCH(int, selectType);
        QFETCH(bool, tempOrigin);
        QFETCH(int, blur);
        QFETCH(bool, catalogue);
        QFETCH(int, bgType);
        QFETCH(bool, motionChecked);
        obs_sceneitem_t *item = addCamera("Cam command");
        obs_source_t *camera = obs_sceneitem_get_source(item);
        // A key the record does not have. It must still be in the command at the end, which shows
        // that the camera's other private settings are sent along and not replaced.
        storePrivate(camera, {{"beauty", "kept"}});

        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Lies outside the program's folder, so it has to be stored as the full path.
        const QString own = tvc::test::TestEnvironment::root() + QStringLiteral("/mine/beach.mp4");
        VirtualBgData record = placedPicture(camera);
        record.selectType = selectType;
        record.tempOrigin = tempOrigin;
        record.blur = blur;
        record.isTalvoResource = catalogue;
        record.bgType = bgType;
        record.motionChecked = motionChecked;
        record.imageEditMode = true;
        record.chromaKeyTipShown = true;
        record.path = catalogue ? config + QStringLiteral("/TalvoCast/virtual/sea/sea.mp4") : own;
        record.stopMotionPath = catalogue ? config + QStringLiteral("/TalvoCast/virtual/sea/sea.png") : QString();
        // Takes the camera and the record directly, so the item needs no entry in the manager.
        TVCVirtualBgManager::sendSegmentation(camera, record);

        const QList<QJsonObject> sent = sentTo(camera);
        // One call must give exactly one message, not one per key.
        QCOMPARE(sent.size(), 1);
        const QJsonObject &keys = sent.first();
        QFETCH(int, sentType);
        QFETCH(bool, blurEnable);
        QFETCH(int, sentBlur);
        QFETCH(bool, motion);
        QCOMPARE(keys["method"].toString(), QStringLiteral("segmentation"));
        QCOMPARE(keys["background_select_type"].toInt(), sentType);
        QCOMPARE(keys["blur_enable"].toBool(), blurEnable);
        QCOMPARE(keys["blur"].toInt(), sentBlur);
        QCOMPARE(keys["is_temp_origin"].toInt(), tempOrigin ? 1 : 0);
        QCOMPARE(keys["motion"].toBool(), motion);
        QCOMPARE(keys["bg_type"].toString(), bgType == 1 ? QStringLiteral("video") : QStringLiteral("image"));
        // Every other key carries the record, temporary origin or not.
        QCOMPARE(keys["ui_motion_id"].toString(), QStringLiteral("sea"));
        QCOMPARE(keys["_resrc_width"].toInt(), 1920);
        QCOMPARE(keys["horizontal_flip"].toBool(), true);
        QCOMPARE(keys["ui_is_image_edit_mode"].toBool(), true);
        QCOMPARE(keys["ui_have_shown_chromakey_tip"].toBool(), true);
        QCOMPARE(keys["ui_motion_checked"].toBool(), motionChecked);
        QCOMPARE(sentRect(keys, "src_rect"), QRectF(0.25, 0.25, 0.5, 0.5));
        QCOMPARE(sentRect(keys, "dst_rect"), QRectF(0, 0, 1, 1));
        // The program's own files are stored relative to the configuration folder.
        QCOMPARE(keys["path"].toString(), catalogue ? QStringLiteral("TalvoCast/virtual/sea/sea.mp4") : own);
        QCOMPARE(keys["stop_motion_file_path"].toString(),
                 catalogue ? QStringLiteral("TalvoCast/virtual/sea/sea.png") : QString());
        QCOMPARE(keys["beauty"].toString(), QStringLiteral("kept"));

        // Read back: the stored form, the record's own values.
        const VirtualBgData back = TVCVirtualBgManager::readSourceData(camera);
        // The stored type is the one that was sent. For the pressed preview that is 1, although
        // the record it came from has 3, and the temporary flag itself is not read back.
        QCOMPARE(back.selectType, sentType);
        QCOMPARE(back.bgType, bgType);
        QCOMPARE(back.srcRect, record.srcRect);
        QVERIFY(back.horizontalFlip && back.verticalFlip);
        // The path comes back in its stored form, relative for catalogue files; reading does not
        // turn it into a full path.
        QCOMPARE(back.path, keys["path"].toString());
        // The camera's size is the source's own, 1280 wide as created.
        QCOMPARE(back.sourceWidth, 1280);
        QVERIFY(back.hasResourceSize);
        QVERIFY(!back.tempOrigin);
    }

    // ---- entries follow the list; items are held by scene and id, never by address
    void itemsFollowTheListByIdentity()
    {
        obs_sceneitem_t *a = addCamera("Cam A");
        obs_sceneitem_t *b = addCamera("Cam B");
        obs_sceneitem_t *c = addCamera("Cam C");
        // Stored before the listing, since the record of a new entry is read from here.
        storePrivate(obs_sceneitem_get_source(b), {{"background_select_type", 2}});
        manager->syncItems({{"Cam A", a}, {"Cam B", b}});
        QVERIFY(manager->containsItem(a) && manager->containsItem(b) && !manager->containsItem(c));
        QCOMPARE(manager->itemData(b).selectType, 2);
        // Changes the working record only. The camera is sent nothing, so a record read again from
        // its settings would not have the 40 that is checked below.
        manager->itemData(b).blur = 40;
        // Listed again with another: the kept entry keeps its working values.
        manager->syncItems({{"Cam C", c}, {"Cam B", b}});
        QCOMPARE(manager->itemCount(), 2);
        QVERIFY(!manager->containsItem(a));
        QCOMPARE(manager->itemData(b).blur, 40);

        manager->setCurrentItem(b);
        QCOMPARE(manager->currentItem().Get(), b);
        QCOMPARE(manager->currentSource().Get(), obs_sceneitem_get_source(b));
        bool found = false;
        // A null item stands for the current one, and the flag tells whether a record was found
        // for it.
        QCOMPARE(manager->itemData(nullptr, found).blur, 40);
        QVERIFY(found);

        // The item goes: nothing resolves, and a later item (maybe at the same address) is not it.
        obs_sceneitem_remove(b);
        obs_sceneitem_t *d = addCamera("Cam D");
        QVERIFY(!manager->currentItem());
        QVERIFY(!manager->currentSource());
        QVERIFY(!manager->containsItem(d));
        // Without an entry the call still returns a record that can be written to. The flag is
        // what tells the caller that the write reaches no camera.
        manager->itemData(nullptr, found).blur = 77;
        QVERIFY(!found);
        // The current item is gone, so the update has no target and must not fall on the item
        // added after it.
        manager->updateItemSettings(nullptr);
        QVERIFY(sentTo(obs_sceneitem_get_source(d)).isEmpty());
        manager->clearItems();
        QCOMPARE(manager->itemCount(), 0);
        manager->setCurrentItem(nullptr);
        QVERIFY(manager->isCurrentItemEmpty());
    }

    // ---- the resolution baseline of the camera's properties window
    void resolutionChangedAndBack()
    {
        obs_sceneitem_t *item = addCamera("Cam baseline");
        obs_source_t *camera = obs_sceneitem_get_source(item);
        const VirtualBgData placed = placedPicture(camera);
        // Puts the placement into the camera's stored settings, from which the baseline is taken.
        // The message itself is dropped from the count by clearSent.
        TVCVirtualBgManager::sendSegmentation(camera, placed);
        clearSent();

        tvc::test::LogCapture log;
        // Marks the opening of the properties window: the camera's placement is kept as the
        // baseline, together with the size it belongs to.
        manager->sourceSettingsChanged(camera, QSize(1280, 720));
        QVERIFY(manager->hasBaseline());
        resize(camera, 640, 480);
        // The new size comes first, then the old one. The camera has been resized beforehand, as
        // the placement is worked out for the size it has now.
        manager->vrSourceResolutionChanged(camera, QSize(640, 480), QSize(1280, 720));
        resize(camera, 1280, 720);
        manager->vrSourceResolutionChanged(camera, QSize(1280, 720), QSize(640, 480));
        const QList<QJsonObject> sent = sentTo(camera);
        QCOMPARE(sent.size(), 2);
        // The new size: the cover placement with the flips off.
        compareRect(sentRect(sent[0], "src_rect"), QRectF(0.125, 0, 0.75, 1));
        QVERIFY(!sent[0]["horizontal_flip"].toBool() && !sent[0]["vertical_flip"].toBool());
        QVERIFY(qAbs(sent[0]["_zoom_value"].toDouble() - 0.4444) < 1e-4);
        // Back at the size of the opening: the user's placement again.
        QCOMPARE(sentRect(sent[1], "src_rect"), placed.srcRect);
        QVERIFY(sent[1]["horizontal_flip"].toBool() && sent[1]["vertical_flip"].toBool());
        QCOMPARE(sent[1]["_zoom_value"].toDouble(), placed.zoom);
        // Each of the two calls writes one log line naming the function.
        QCOMPARE(log.count(QStringLiteral("TVCVirtualBgManager::vrSourceResolutionChanged")), 2);

        // OK keeps what the camera has: nothing is sent, the baseline goes.
        manager->vrSourcePropertyDialogButtonClick(camera, true, QSize(1280, 720), QSize(1280, 720));
        QCOMPARE(sentTo(camera).size(), 2);
        QVERIFY(!manager->hasBaseline());
    }

    void cancelAfterAResolutionChange()
    {
        obs_sceneitem_t *item = addCamera("Cam cancel");
        obs_source_t *camera = obs_sceneitem_get_source(item);
        const VirtualBgData placed = placedPicture(camera);
        TVCVirtualBgManager::sendSegmentation(camera, placed);
        clearSent();

        manager->sourceSettingsChanged(camera, QSize(1280, 720));
        resize(camera, 640, 480);
        manager->vrSourceResolutionChanged(camera, QSize(640, 480), QSize(1280, 720));
        // The properties window restores the camera's size and is cancelled.
        resize(camera, 1280, 720);
        // False stands for cancel. The size is that of the opening again, so the second message
        // carries the kept placement, flips included.
        manager->vrSourcePropertyDialogButtonClick(camera, false, QSize(1280, 720), QSize(640, 480));
        QList<QJsonObject> sent = sentTo(camera);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sentRect(sent[1], "src_rect"), placed.srcRect);
        QVERIFY(sent[1]["horizontal_flip"].toBool());
        QVERIFY(!manager->hasBaseline());

        // Another background chosen meanwhile: the cover placement, not the stale baseline.
        manager->sourceSettingsChanged(camera, QSize(1280, 720));
        VirtualBgData other = placed;
        other.motionItemId = QStringLiteral("forest");
        TVCVirtualBgManager::sendSegmentation(camera, other);
        // The camera now has the resource "forest" while the baseline was taken with "sea", so the
        // baseline is dropped.
        manager->checkBaselineResource(camera);
        QVERIFY(!manager->hasBaseline());
        manager->vrSourcePropertyDialogButtonClick(camera, false, QSize(1280, 720), QSize(640, 480));
        sent = sentTo(camera);
        // Two messages from the first half, one from sending the other background, one from the
        // cancel without a baseline.
        QCOMPARE(sent.size(), 4);
        // 1920 x 1080 and 1280 x 720 have the same aspect, so covering the camera takes the whole
        // picture.
        compareRect(sentRect(sent[3], "src_rect"), QRectF(0, 0, 1, 1));
        QVERIFY(!sent[3]["horizontal_flip"].toBool());

        // A camera without a resource background is never sent anything here.
        obs_source_t *plain = obs_sceneitem_get_source(addCamera("Cam plain"));
        manager->sourceSettingsChanged(plain, QSize(1280, 720));
        // No baseline is taken for a camera without a resource background, and the two calls that
        // follow must cope with that.
        QVERIFY(!manager->hasBaseline());
        manager->vrSourceResolutionChanged(plain, QSize(640, 480), QSize(1280, 720));
        manager->vrSourcePropertyDialogButtonClick(plain, false, QSize(1280, 720), QSize(640, 480));
        QVERIFY(sentTo(plain).isEmpty());
    }

    // ---- an unsaved edit is undone on the edited camera
    void unsavedEditIsRestored()
    {
        obs_sceneitem_t *item = addCamera("Cam edit");
        obs_source_t *camera = obs_sceneitem_get_source(item);
        TVCVirtualBgManager::sendSegmentation(camera, placedPicture(camera));
        // Listed after the command was sent, so that the entry's record starts with the user's
        // placement.
        manager->syncItems({{"Cam edit", item}});
        manager->setCurrentItem(item);
        clearSent();
        // Keeps a copy of the record to go back to, so it has to come before the changes below.
        manager->enterImageEditMode();
        VirtualBgData &record = manager->itemData();
        record.imageEditMode = true;
        record.srcRect = QRectF(0, 0, 0.3, 0.3);
        record.horizontalFlip = false;
        // The unsaved edit does reach the camera, as the first message. Leaving the edit mode
        // therefore has to send the old values again and not just restore the record.
        manager->updateItemSettings(nullptr);
        // False means the edit is not saved: the copy goes back into the record and to the camera,
        // and is then dropped.
        manager->leaveImageEditMode(false);
        const QList<QJsonObject> sent = sentTo(camera);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sentRect(sent[1], "src_rect"), QRectF(0.25, 0.25, 0.5, 0.5));
        QVERIFY(sent[1]["horizontal_flip"].toBool());
        QVERIFY(!sent[1]["ui_is_image_edit_mode"].toBool());
        QCOMPARE(manager->itemData().srcRect, QRectF(0.25, 0.25, 0.5, 0.5));
        QVERIFY(!manager->hasEditBackup());
        manager->clearItems();
        manager->setCurrentItem(nullptr);
    }

    // ---- resources that are gone, and resources in use
    void goneResourcesSwitchToOrigin()
    {
        obs_source_t *a = obs_sceneitem_get_source(addCamera("Cam sea"));
        obs_source_t *b = obs_sceneitem_get_source(addCamera("Cam forest"));
        obs_source_t *c = obs_sceneitem_get_source(addCamera("Cam origin"));
        storePrivate(a, {{"background_select_type", 3}, {"ui_motion_id", "sea"}, {"method", "segmentation"}});
        storePrivate(b, {{"background_select_type", 3}, {"ui_motion_id", "forest"}});
        // This camera still has the id "sea" but shows its origin, so the resource is not in use
        // and the camera must be left alone.
        storePrivate(c, {{"background_select_type", 1}, {"ui_motion_id", "sea"}});

        // The first argument lists resources that are gone, the second names one camera that
        // failed. Either may be empty.
        TVCVirtualBgManager::checkResourceInvalid({QStringLiteral("sea")}, QString());
        QCOMPARE(sentTo(a).size(), 1);
        QCOMPARE(sentTo(a).first()["background_select_type"].toInt(), 1);
        QCOMPARE(sentTo(a).first()["ui_motion_id"].toString(), QString());
        QCOMPARE(sentTo(a).first()["method"].toString(), QStringLiteral("segmentation"));
        QVERIFY(sentTo(b).isEmpty());
        QVERIFY(sentTo(c).isEmpty());

        // A camera that could not use its background is named: only it, only with a resource.
        TVCVirtualBgManager::checkResourceInvalid({}, QStringLiteral("Cam origin"));
        QVERIFY(sentTo(c).isEmpty());
        // The named camera is switched whatever its resource is. The other camera's count must not
        // change.
        TVCVirtualBgManager::checkResourceInvalid({}, QStringLiteral("Cam forest"));
        QCOMPARE(sentTo(b).size(), 1);
        QCOMPARE(sentTo(a).size(), 1);
        // With no ids and no name there is nothing to match, and no camera is touched.
        TVCVirtualBgManager::checkResourceInvalid({}, QString());
        QCOMPARE(sentTo(b).size(), 1);

        // Without a dialog the manager's own check runs.
        storePrivate(b, {{"background_select_type", 3}, {"ui_motion_id", "forest"}});
        TVCVirtualBgManager::notifyResourcesInvalid(QStringLiteral("forest"), {});
        QCOMPARE(sentTo(b).size(), 2);

        // The camera reports that it cannot show its background: the main window switches it.
        storePrivate(b, {{"background_select_type", 3}, {"ui_motion_id", "forest"}});
        stage.main->OnSourceNotifyAsync(QStringLiteral("Cam forest"), 5, 0);
        // The notice is handled later from the event loop, so the test waits. The count is three
        // because each of the two earlier switches sent one message.
        QTRY_COMPARE(sentTo(b).size(), 3);
        QCOMPARE(sentTo(b).last()["background_select_type"].toInt(), 1);
        QCOMPARE(sentTo(a).size(), 1);
    }

    // The camera's notice that it could not show a background comes late: it names a picture
    // chosen before, and the user's newer choice stays. Notices about the picture shown, or
    // that name none (an older camera plug-in), take the camera back to its origin.
    void lateCameraNoticesLeaveTheChoice_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<bool>("records");
        QTest::addColumn<int>("selectType");
        // The record for code 7 names "old.png" while the camera has "sea.png", so the notice is
        // out of date and the choice of type 3 stays.
        QTest::newRow("about an earlier picture") << 7 << "old.png" << true << 3;
        // No failure is inserted for an empty name, so the camera answers that code 9 is not
        // found. The notice is taken as late, and the choice stays.
        QTest::newRow("about a picture no longer kept") << 9 << QString() << true << 3;
        QTest::newRow("about the picture shown") << 8 << "sea.png" << true << 1;
        QTest::newRow("naming none") << 0 << QString() << true << 1;
        // The camera does not answer the query at all, so the manager cannot tell which picture
        // failed and falls back to the origin, type 1.
        QTest::newRow("from a camera that keeps no record") << 7 << QString() << false << 1;
    }
    void lateCameraNoticesLeaveTheChoice()
    {
        QFETCH(int, code);
        QFETCH(QString, failed);
        QFETCH(bool, records);
        QFETCH(int, selectType);
        obs_source_t *camera = obs_sceneitem_get_source(addCamera("Cam late"));
        storePrivate(camera, {{"background_select_type", 3}, {"ui_motion_id", "sea"}, {"path", "sea.png"},
                              {"method", "segmentation"}});
        if (!failed.isEmpty())
            g_failures.insert(code, failed);
        g_failureRecords = records;
        stage.main->OnSourceNotifyAsync(QStringLiteral("Cam late"), 5, code);
        // Delivers the handling that the notice has queued on this thread. Without it the checks
        // would look at the settings before anything could change.
        QCoreApplication::sendPostedEvents();
        // Put back before the checks, which leave the function when they fail, so that no row sees
        // the failures of another.
        g_failures.clear();
        g_failureRecords = true;
        OBSDataAutoRelease stored = obs_source_get_private_settings(camera);
        // Read from the live private settings and not from the messages, because for a late notice
        // the point is that nothing changed.
        QCOMPARE(int(obs_data_get_int(stored, "background_select_type")), selectType);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(stored, "ui_motion_id")),
                 selectType == 3 ? QStringLiteral("sea") : QString());
    }

    // The side bar's button opens the window whenever it is hidden, also after the window was
    // closed with its own X; pressed while the window shows, it closes it.
    void sideBarButtonAfterTheWindowsX()
    {
        QAbstractButton *button = stage.frame->sideBar()->sidebarButton(WindowConfigEnum::VirtualbackgroundConfig);
        QVERIFY(button);
        // As the application connects them.
        const QMetaObject::Connection clicks =
            connect(stage.frame, &TVCMainView::sideBarButtonClicked, stage.main, &TVCBasic::OnSideBarButtonClicked);
        // A failing check leaves the function early; the guard takes the connection off in that
        // case as well, so it does not reach into the tests after it.
        const auto disconnectClicks = qScopeGuard([&clicks] { disconnect(clicks); });
        // Asks for the panel anew each time, because it may not exist before the first click.
        const auto shown = [this] {
            TVCVirtualBackgroundDialog *dialog = stage.main->virtualBackgroundPanel();
            return dialog && dialog->isVisible();
        };
        button->click();
        QTRY_VERIFY(shown());
        // The button's own mark has to follow the window, also when the window is closed from
        // within, as is checked after the click on its X.
        QVERIFY(button->property("showMode").toBool());
        auto *close = stage.main->virtualBackgroundPanel()->findChild<QToolButton *>(QStringLiteral("close"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!shown());
        QVERIFY(!button->property("showMode").toBool());
        // The first click after the X must open the window again and not be used up on closing one
        // that is already hidden.
        button->click();
        QTRY_VERIFY(shown());
        button->click();
        QTRY_VERIFY(!shown());
    }

    void resourcesInUse_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("cameraBefore");
        QTest::addColumn<bool>("templateBefore");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("background");
        QTest::newRow("camera's") << "reef" << false << false << true << false;
        QTest::newRow("template's") << "pines" << false << false << false << true;
        QTest::newRow("unused") << "desert" << false << false << false << false;
        // The call only ever sets the flags. Neither the camera nor the template uses "desert",
        // yet both flags stay true, so a caller can gather results over several calls.
        QTest::newRow("flags stay set") << "desert" << true << true << true << true;
        // An empty id matches nothing, and each flag keeps the value it came with.
        QTest::newRow("empty id leaves the flags") << "" << true << false << true << false;
    }
    void resourcesInUse()
    {
        obs_source_t *camera = obs_sceneitem_get_source(addCamera("Cam used"));
        storePrivate(camera, {{"background_select_type", 3}, {"ui_motion_id", "reef"}});
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "item_id", "pines");
        OBSSourceAutoRelease background =
            obs_source_create("talvo_background_template_source", "Template", settings, nullptr);
        obs_scene_add(stage.scene, background);
        QFETCH(QString, id);
        QFETCH(bool, cameraBefore);
        QFETCH(bool, templateBefore);
        // The flags go in with the row's starting values and come back changed or not; QTEST
        // compares them with the expected columns of those names.
        bool usedByCamera = cameraBefore, usedByTemplate = templateBefore;
        TVCVirtualBgManager::isResourceUsed(id, usedByCamera, usedByTemplate);
        QTEST(usedByCamera, "camera");
        QTEST(usedByTemplate, "background");
    }

    // ---- the preview's draw callback reads a copy and hands a new size over by a queued call
    void previewSizeReachesTheRecordOnItsThread()
    {
        obs_sceneitem_t *item = addCamera("Cam preview", 1280, 720);
        obs_source_t *camera = obs_sceneitem_get_source(item);
        storePrivate(camera, {{"background_select_type", 2}, {"ui_is_image_edit_mode", true}});
        manager->syncItems({{"Cam preview", item}});
        manager->setCurrentItem(item);
        // A copy taken at this moment. Later changes show only in a state fetched again, as the
        // checks below do.
        VirtualBgPreviewState state = manager->previewState();
        QCOMPARE(state.selectType, 2);
        QVERIFY(state.imageEditMode);
        QCOMPARE(state.sourceWidth, 1280);
        // The state refers to the camera weakly, so a strong reference is taken for as long as it
        // is looked at.
        OBSSourceAutoRelease shown = obs_weak_source_get_source(state.source);
        QCOMPARE(shown.Get(), camera);

        // The graphics thread sees another size: the record is not written from there.
        std::thread graphics([this] { manager->reportPreviewSourceSize(640, 360); });
        graphics.join();
        // The call on the other thread has finished, yet the record has the old width: the new one
        // waits in this thread's event queue until the next line runs the loop.
        QCOMPARE(manager->itemData().sourceWidth, 1280);
        QTRY_COMPARE(manager->itemData().sourceWidth, 640);
        QCOMPARE(manager->itemData().sourceHeight, 360);
        // The queued call updates the published copy as well as the record, without a
        // refreshPreviewState here.
        QCOMPARE(manager->previewState().sourceWidth, 640);

        // A change the dialog makes in place reaches the copy when it is published.
        manager->itemData().selectType = 3;
        QCOMPARE(manager->previewState().selectType, 2);
        manager->refreshPreviewState();
        QCOMPARE(manager->previewState().selectType, 3);

        // A size meant for a camera that is no longer current is dropped.
        std::thread late([this] { manager->reportPreviewSourceSize(320, 180); });
        late.join();
        // Made while the size of 320 x 180 is still queued, since no events have run after the
        // join. When processEvents delivers it, the camera it was meant for is no longer current.
        manager->setCurrentItem(nullptr);
        QVERIFY(!manager->previewState().source);
        QCoreApplication::processEvents();
        QCOMPARE(manager->itemData(item).sourceWidth, 640);
        manager->clearItems();
    }
};

// Written out instead of the shared macro because the application has to be a ManagerTestApp. The
// environment is created before the application and, as a local, destroyed after it. The test
// object comes last, so the manager it asks for is first reached with the application in place.
int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    ManagerTestApp app(argc, argv, nullptr);
    tst_virtual_bg_manager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_virtual_bg_manager.moc"

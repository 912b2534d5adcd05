// Camera beauty and the virtual background in a real main frame under libobs: a camera's
// settings read back from its source, the panel following camera status and selection, and the
// virtual-background dialog's showing.
#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFilterView.h"
#include "TVCBeautyHelper.h"
#include "TVCVirtualBackgroundDialog.h"
#include "TVCVirtualBgManager.h"
#include "TestEnvironment.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"

#include <QtTest>

namespace {

// A "beauty" record object; custom and defaults are left out when asked.
obs_data_t *presetObject(const char *filterId, bool custom, int customChin, int defaultChin, bool withCustom = true,
                         bool withDefault = true)
{
    obs_data_t *object = obs_data_create();
    obs_data_set_string(object, "filter_id", filterId);
    obs_data_set_string(object, "base_id", "base");
    obs_data_set_bool(object, "is_custom", custom);
    obs_data_set_int(object, "filter_type", 7);
    if (withCustom) {
        OBSDataAutoRelease values = obs_data_create();
        obs_data_set_int(values, "chin_value", customChin);
        obs_data_set_obj(object, "custom", values);
    }
    if (withDefault) {
        OBSDataAutoRelease values = obs_data_create();
        obs_data_set_int(values, "chin_value", defaultChin);
        obs_data_set_obj(object, "default", values);
    }
    return object;
}

void setBeautyArray(obs_source_t *source, std::initializer_list<obs_data_t *> objects)
{
    OBSDataArrayAutoRelease array = obs_data_array_create();
    for (obs_data_t *object : objects) {
        obs_data_array_push_back(array, object);
        obs_data_release(object);
    }
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    obs_data_set_array(settings, "beauty", array);
}

} // namespace

class tst_beauty : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    obs_sceneitem_t *addCamera(const char *name)
    {
        OBSSourceAutoRelease source = obs_source_create("dshow_input", name, nullptr, nullptr);
        // The camera captures and delivers its picture, so the panel counts it usable.
        obs_source_set_capture_valid(source, true, 0);
        obs_source_set_image_status(source, true);
        return obs_scene_add(stage.scene, source);
    }

private slots:
    // The preset folder is read at every load: files added or removed since the last read count,
    // even within the same clock tick as the read before.
    void presetFolderFollowsItsFiles()
    {
        TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
        const QString folder = tvc::test::TestEnvironment::root() + QStringLiteral("/beauty-presets");
        QDir().mkpath(folder);
        const auto write = [&folder](const char *filterId) {
            QFile file(QDir(folder).filePath(QString::fromUtf8(filterId) + ".json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("{\"ID\": \"") + filterId + "\", \"models\": []}");
        };
        const auto loaded = [&]() {
            TVCBeautyHelper::LoadBeautyConfig(folder);
            QStringList ids;
            for (const auto &preset : manager->GetBeautyPresetList())
                ids << preset.first;
            return ids;
        };
        write("first");
        QCOMPARE(loaded(), QStringList{"first"});
        write("second");
        QCOMPARE(loaded(), (QStringList{"first", "second"}));
        QCOMPARE(loaded(), (QStringList{"first", "second"}));
        QVERIFY(QFile::remove(QDir(folder).filePath("first.json")));
        QCOMPARE(loaded(), QStringList{"second"});
        manager->ClearBeautyPresetConfig();
    }

    void initTestCase()
    {
        QVERIFY(stage.start(640, 360));
        tvc::test::registerTestSource("dshow_input", OBS_ICON_TYPE_CAMERA);
    }

    void cleanupTestCase()
    {
        // The lists hold scene items, which go before libobs does.
        TVCBeautyDataMgr::instance()->Clear();
        stage.stop();
    }

    void init() { stage.newScene("Beauty"); }

    void customPresetsWithEmptyCatalogue()
    {
        TVCBeautyDataMgr::instance()->Clear();
        obs_sceneitem_t *item = addCamera("Cam custom");
        setBeautyArray(obs_sceneitem_get_source(item), {presetObject("c1", true, 5, 6), presetObject("c2", true, 1, 2)});
        bool isCurrent = true;
        QVERIFY(stage.main->LoadBeautyConfigFromSource(OBSSceneItem(item), isCurrent));
        QVERIFY(!isCurrent);
        // Custom records while the collection has no custom presets are not taken.
        QVERIFY(TVCBeautyDataMgr::instance()->GetSourceConfigs(OBSSceneItem(item)).isEmpty());

        // No array at all: nothing read.
        obs_sceneitem_t *bare = addCamera("Cam bare");
        QVERIFY(!stage.main->LoadBeautyConfigFromSource(OBSSceneItem(bare), isCurrent));
    }

    void incompleteObjectsDroppedAlone()
    {
        TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
        manager->Clear();
        BeautyConfig catalogue;
        catalogue.filterId = QStringLiteral("natural");
        catalogue.defaultValues.chin = 42;
        manager->AddBeautyPresetConfig(catalogue.filterId, catalogue);
        BeautyConfig mine;
        mine.filterId = QStringLiteral("mine");
        mine.isCustom = true;
        manager->AddPresetConfig(mine.filterId, mine);
        obs_sceneitem_t *item = addCamera("Cam mixed");
        setBeautyArray(obs_sceneitem_get_source(item),
                       {presetObject("natural", false, 1, 2, false, true), presetObject("natural", false, 3, 4, true, false),
                        presetObject("natural", false, 9, 10), presetObject("mine", true, 11, 12)});
        bool isCurrent = false;
        QVERIFY(stage.main->LoadBeautyConfigFromSource(OBSSceneItem(item), isCurrent));
        const BeautyConfigList configs = manager->GetSourceConfigs(OBSSceneItem(item));
        QCOMPARE(configs.size(), 2);
        // A built-in preset: its index as type, the loaded preset's defaults, the record's sliders.
        QCOMPARE(configs[0].second.filterType, 2);
        QCOMPARE(configs[0].second.defaultValues.chin, 42);
        QCOMPARE(configs[0].second.customValues.chin, 9);
        // A custom one: its own type and defaults.
        QCOMPARE(configs[1].second.filterType, 7);
        QCOMPARE(configs[1].second.defaultValues.chin, 12);
        QCOMPARE(configs[1].second.customValues.chin, 11);
        manager->Clear();
        manager->ClearBeautyPresetConfig();
    }

    // Adding a camera to the scene brings back the settings its source keeps, not the preset's.
    void addedCameraGetsItsKeptSettings()
    {
        TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
        manager->Clear();
        BeautyConfig catalogue;
        catalogue.filterId = QStringLiteral("natural");
        catalogue.defaultValues.chin = 42;
        manager->AddBeautyPresetConfig(catalogue.filterId, catalogue);
        OBSSourceAutoRelease source = obs_source_create("dshow_input", "Cam kept", nullptr, nullptr);
        setBeautyArray(source, {presetObject("natural", false, 9, 10)});
        OBSSceneItem kept(obs_scene_add(stage.scene, source));
        const BeautyConfigList configs = manager->GetSourceConfigs(kept);
        QCOMPARE(configs.size(), 1);
        QCOMPARE(configs[0].second.customValues.chin, 9);
        QCOMPARE(configs[0].second.defaultValues.chin, 42);

        // A camera without kept settings starts from the built-in presets.
        OBSSceneItem fresh(addCamera("Cam fresh"));
        QVERIFY(fresh);
        QTRY_COMPARE(manager->GetSourceConfigs(fresh).value(0).second.customValues.chin, 42);
        manager->Clear();
        manager->ClearBeautyPresetConfig();
    }

    void oneCameraInTwoItemsUpdatesBoth()
    {
        obs_sceneitem_t *first = addCamera("Shared cam");
        obs_sceneitem_t *second = obs_scene_add(stage.scene, obs_sceneitem_get_source(first));
        stage.sources()->ReloadItems(stage.scene);
        stage.main->CreateBeautyView();
        TVCBeautyFilterView *panel = stage.main->beautyPanel();
        QVERIFY(panel);
        QCOMPARE(panel->entries().size(), size_t(2));

        stage.main->OnBeautySourceStatusChanged(QStringLiteral("Shared cam"), false);
        for (const auto &entry : panel->entries())
            QVERIFY2(!entry.visible, qPrintable(entry.name));
        stage.main->OnBeautySourceStatusChanged(QStringLiteral("Shared cam"), true);
        for (const auto &entry : panel->entries())
            QVERIFY(entry.visible);
        // An unknown name changes nothing.
        stage.main->OnBeautySourceStatusChanged(QStringLiteral("Nobody"), false);
        QVERIFY(panel->entries().front().visible);
        Q_UNUSED(second)
    }

    void deselectingMovesToNextSelectedTopDown()
    {
        // With presets loaded, as the program always has them, every added camera joins the list.
        BeautyConfig preset;
        preset.filterId = preset.baseId = QStringLiteral("Natural");
        TVCBeautyDataMgr::instance()->AddBeautyPresetConfig(preset.filterId, preset);
        obs_sceneitem_t *bottom = addCamera("Cam bottom");
        obs_sceneitem_t *middle = addCamera("Cam middle");
        obs_sceneitem_t *top = addCamera("Cam top");
        stage.sources()->ReloadItems(stage.scene);
        stage.main->CreateBeautyView();
        TVCBeautyFilterView *panel = stage.main->beautyPanel();
        stage.select({top, middle, bottom});
        stage.main->SelectSceneItemForBeauty(OBSScene(stage.scene), OBSSceneItem(top), true);
        QCOMPARE(panel->currentItem().Get(), top);

        obs_sceneitem_select(top, false);
        stage.main->SelectSceneItemForBeauty(OBSScene(stage.scene), OBSSceneItem(top), false);
        QCOMPARE(panel->currentItem().Get(), middle);
        obs_sceneitem_select(middle, false);
        stage.main->SelectSceneItemForBeauty(OBSScene(stage.scene), OBSSceneItem(middle), false);
        QCOMPARE(panel->currentItem().Get(), bottom);

        // Selecting another camera while one is selected keeps the first selected one.
        stage.main->SelectSceneItemForBeauty(OBSScene(stage.scene), OBSSceneItem(top), true);
        QCOMPARE(panel->currentItem().Get(), bottom);
    }

    void virtualBackgroundShowing()
    {
        obs_sceneitem_t *camera = addCamera("VB cam");
        stage.sources()->ReloadItems(stage.scene);
        stage.select({camera});
        QSignalSpy shown(stage.main, &TVCBasic::virtualViewVisibleChanged);
        stage.main->OnVirtualBgClicked();
        QPointer<TVCVirtualBackgroundDialog> dialog = stage.main->virtualBackgroundPanel();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->currentItem().Get(), camera);
        QVERIFY(!shown.isEmpty() && shown.last().first().toBool());
        // The camera's background resource failed: it goes back to its origin background.
        TVCVirtualBgManager::instance()->itemData(nullptr).selectType = 3;
        TVCVirtualBgManager::instance()->itemData(nullptr).motionItemId = QStringLiteral("gone");
        stage.main->OnSourceNotifyAsync(QStringLiteral("VB cam"), 5, 0);
        QCOMPARE(TVCVirtualBgManager::instance()->itemData(nullptr).selectType, 1);
        QCOMPARE(dialog->currentItem().Get(), camera);
        stage.main->UpdateVirtualBgSelection();
        QCOMPARE(dialog->currentItem().Get(), camera);

        // A forced show of the open dialog only raises it.
        stage.main->OnVirtualBgClicked(true);
        QCOMPARE(stage.main->virtualBackgroundPanel(), dialog.data());
        QVERIFY(dialog->isVisible());
        // A second click closes it, and it goes.
        stage.main->OnVirtualBgClicked();
        QTRY_VERIFY(!dialog);
        QVERIFY(!shown.last().first().toBool());
        stage.main->OnVirtualBgClicked();
        dialog = stage.main->virtualBackgroundPanel();
        QTRY_VERIFY(dialog && dialog->isVisible());
        stage.main->OnVirtualBgClicked();
        QTRY_VERIFY(!dialog);
    }

    void beautyPanelClicks()
    {
        addCamera("Panel cam");
        stage.main->OnBeautyClicked();
        TVCBeautyFilterView *panel = stage.main->beautyPanel();
        QVERIFY(panel && panel->isVisible());
        stage.main->OnBeautyClicked();
        QVERIFY(!panel->isVisible());
        stage.main->OnSetBeautyVisible(true);
        QVERIFY(panel->isVisible());
        stage.main->OnSetBeautyVisible(false);
        QVERIFY(!panel->isVisible());
    }

    // ---- the camera's properties window reports through the window to the manager;
    // the dialog reads its cameras again only for its current camera.
    void cameraPropertiesReloadTheDialog()
    {
        obs_sceneitem_t *current = addCamera("Current cam");
        stage.sources()->ReloadItems(stage.scene);
        stage.select({current});
        stage.main->OnVirtualBgClicked(true);
        QPointer<TVCVirtualBackgroundDialog> dialog = stage.main->virtualBackgroundPanel();
        QVERIFY(dialog);
        QCOMPARE(dialog->currentItem().Get(), current);
        obs_sceneitem_t *other = addCamera("Other cam");
        const auto store = [](obs_sceneitem_t *item, int blur) {
            OBSDataAutoRelease priv = obs_source_get_private_settings(obs_sceneitem_get_source(item));
            obs_data_set_int(priv, "blur", blur);
            // A resource background: resolution changes are answered.
            obs_data_set_int(priv, "background_select_type", 3);
        };
        store(current, 40);
        store(other, 40);
        const auto blur = []() { return TVCVirtualBgManager::instance()->itemData(nullptr).blur; };

        tvc::test::LogCapture log;
        const QSize small(640, 360), large(1280, 720);
        stage.main->onVirtualBgSourceResolutionChanged(OBSSource(obs_sceneitem_get_source(other)), small, large);
        QCOMPARE(blur(), 0);
        OBSSource camera(obs_sceneitem_get_source(current));
        stage.main->onVirtualBgSourceResolutionChanged(camera, small, large);
        QCOMPARE(blur(), 40);
        QCOMPARE(dialog->currentItem().Get(), current);
        QCOMPARE(log.count(QStringLiteral("TVCVirtualBgManager::vrSourceResolutionChanged")), 2);

        // The window's end reads the camera again; only a cancel after a resolution change
        // reaches the manager's segmentation.
        const QString clicked = QStringLiteral("TVCVirtualBgManager::vrSourcePropertyDialogButtonClick");
        store(current, 70);
        stage.main->onVirtualBgPropertyButtonClicked(camera, true, small, large);
        QCOMPARE(blur(), 70);
        store(current, 70);
        stage.main->onVirtualBgPropertyButtonClicked(camera, false, small, small);
        QCOMPARE(log.count(clicked), 0);
        store(current, 70);
        stage.main->onVirtualBgPropertyButtonClicked(camera, false, small, large);
        QCOMPARE(log.count(clicked), 1);
        // The properties window's first camera size starts the manager's baseline (the dialog
        // turned the resource without an id into the origin background: it is stored again).
        store(current, 70);
        stage.main->updateVirtualBgSource(camera, large);
        QVERIFY(TVCVirtualBgManager::instance()->hasBaseline());
        stage.main->onVirtualBgPropertyButtonClicked(camera, true, large, large);
        QVERIFY(!TVCVirtualBgManager::instance()->hasBaseline());
        stage.main->OnVirtualBgClicked();
        QTRY_VERIFY(!dialog);
    }
};

TVC_TEST_MAIN_STUDIO(tst_beauty)
#include "tst_beauty.moc"

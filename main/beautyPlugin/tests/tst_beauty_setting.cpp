// What a camera source gets of its beauty: the "beauty" command, the private setting "beauty"
// that comes back with the collection, and the scene items' "is_current_source".
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFilterView.h"
// Xlib after the panel: its macros clash with the dialog headers.
#include "ObsTestStartup.h"
#include "TVCBeautySourceSetting.h"
#include "TestEnvironment.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "obs-test-ext.h"

#include <QtTest>

#include "ObsTestVideo.h"

namespace {

// Builds a preset with differing default and custom values, so a mix-up of the two sets shows in a
// comparison. The five numbers stand for chin, cheek, cheekbone, eyes and nose in that order.
// Without a base name the preset is its own base.
BeautyConfig config(const QString &id, bool custom = false, const QString &base = QString())
{
    BeautyConfig c;
    c.filterId = id;
    c.baseId = base.isEmpty() ? id : base;
    c.isCustom = custom;
    c.defaultValues = {10, 20, 30, 40, 50};
    c.customValues = {100, 1, 55, 0, 99};
    c.defaultSkinValue = 90;
    c.customSkinValue = 35;
    return c;
}

// Reads back the last command left on the source as private data. A source that was sent nothing
// yields an empty object, which is what the "nothing sent" case checks for.
QJsonObject commandOf(obs_source_t *source)
{
    OBSDataAutoRelease command = obs_source_get_private_data(source);
    return command ? QJsonDocument::fromJson(obs_data_get_json(command)).object() : QJsonObject();
}

} // namespace

// Runs the data manager, the panel and the saved setting against real libobs scene items. The
// cases share one scene and the manager singleton: cleanup() empties the manager after each case,
// while the cameras stay in the scene until the end, so each case gives its cameras names of their
// own.
class TestBeautySetting : public QObject {
    Q_OBJECT
    tvc::test::ObsTestStartup m_obs;
    OBSSceneAutoRelease m_scene;
    TVCBeautyDataMgr *mgr = TVCBeautyDataMgr::instance();

    OBSSceneItem addCamera(const char *name)
    {
        // The creation reference is released on return; the scene item holds the source from then
        // on.
        OBSSourceAutoRelease source = obs_source_create("dshow_input", name, nullptr, nullptr);
        return OBSSceneItem(obs_scene_add(m_scene, source));
    }

    // Looks in the private settings, which are a separate store from the private data that
    // commandOf() reads.
    static QJsonArray savedArray(const OBSSceneItem &item)
    {
        OBSDataAutoRelease settings = obs_source_get_private_settings(obs_sceneitem_get_source(item));
        return QJsonDocument::fromJson(obs_data_get_json(settings)).object().value("beauty").toArray();
    }

    static void setSavedArray(const OBSSceneItem &item, const QJsonArray &array)
    {
        // The array is built from JSON text and fetched out of a temporary holder. The settings
        // take their own reference to it, so the holder may go at the end of the function.
        OBSDataAutoRelease holder = obs_data_create_from_json(
            QJsonDocument(QJsonObject{{"beauty", array}}).toJson(QJsonDocument::Compact).constData());
        OBSDataArrayAutoRelease beauty = obs_data_get_array(holder, "beauty");
        OBSDataAutoRelease settings = obs_source_get_private_settings(obs_sceneitem_get_source(item));
        obs_data_set_array(settings, "beauty", beauty);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        // The cameras are created under this id, so it has to be registered after libobs has
        // started and before the first case runs.
        tvc::test::registerTestSource("dshow_input", OBS_ICON_TYPE_CAMERA);
        m_scene = obs_scene_create("Beauty setting");
    }

    void cleanup()
    {
        mgr->Clear();
        mgr->ClearBeautyPresetConfig();
    }

    void cleanupTestCase()
    {
        // The order matters: the manager's entries and the scene's items refer to libobs objects,
        // so they go first, then the scene reference, then libobs itself and last the display it
        // was started on.
        mgr->Clear();
        tvc::test::emptyTestScene(m_scene);
        m_scene = nullptr;
        tvc::test::shutdownObs();
        m_obs.stop();
    }

    void commandCarriesTheCurrentValues()
    {
        const OBSSceneItem item = addCamera("Cam command");
        obs_source_t *source = obs_sceneitem_get_source(item);
        BeautyConfig mine = config("Mine", true, "Sharp");
        mine.beautyOn = true;
        mgr->SetBeautyConfig(item, "Mine", mine);
        TVCBeautyFilterView panel(QString{});
        panel.SendBeautyCommand(item, "Mine");
        const QJsonObject sent = commandOf(source);
        // Each whole-number setting goes out divided by 100: cheekbone 55 becomes 0.55, cheek 1
        // becomes 0.01 and the custom skin value 35 becomes smooth 0.35. The category is the base
        // preset "Sharp", not the custom preset's own name.
        const QJsonObject expected{{"method", "beauty"}, {"enable", true},   {"id", "Mine"},   {"category", "Sharp"},
                                   {"chin", 1.0},        {"cheek", 0.01},    {"cheekbone", 0.55}, {"eyes", 0.0},
                                   {"nose", 0.99},       {"smooth", 0.35}};
        QCOMPARE(sent, expected);

        // Off: the same command with the values kept.
        mgr->SetBeautyOn(item, false);
        panel.SendBeautyCommand(item, "Mine");
        QJsonObject off = expected;
        off["enable"] = false;
        QCOMPARE(commandOf(source), off);
    }

    void nothingSentWithoutAConfig()
    {
        const OBSSceneItem item = addCamera("Cam nothing");
        obs_source_t *source = obs_sceneitem_get_source(item);
        mgr->SetBeautyConfig(item, "Sharp", config("Sharp"));
        // Three refusals are tried in turn: an empty preset name, a name the item has no values
        // for, and a null item. The camera does have a valid "Sharp" entry, so an empty command
        // shows that none of the calls fell back to it.
        tvc::test::LogCapture log;
        TVCBeautyFilterView panel(QString{});
        panel.SendBeautyCommand(item, "");
        panel.SendBeautyCommand(item, "Gone");
        panel.SendBeautyCommand(OBSSceneItem(), "Sharp");
        QVERIFY(commandOf(source).isEmpty());
        QVERIFY(log.contains("Beauty filter name is empty", "main/beauty"));
        QVERIFY(log.contains("Get face[Gone] config failed.", "main/beauty"));
    }

    void savedArrayRoundTrips()
    {
        mgr->AddBeautyPresetConfig("Sharp", config("Sharp"));
        mgr->AddBeautyPresetConfig("Soft", config("Soft"));
        mgr->AddPresetConfig("Mine", config("Mine", true, "Soft"));
        const OBSSceneItem item = addCamera("Cam round");
        // With no entry of its own yet, the camera is given the loaded presets here. That is why
        // three records are saved below although the case sets just two of them.
        QVERIFY(mgr->HasBeautyConfig(item));
        BeautyConfig tuned = config("Soft");
        // A built-in record gets its array position as its type when read back. "Soft" is at index
        // 1, so 1 is the value that survives the round trip.
        tuned.filterType = 1;
        tuned.customValues = {5, 6, 7, 8, 9};
        tuned.beautyOn = tuned.isCurrent = true;
        mgr->SetBeautyConfig(item, "Soft", tuned);
        BeautyConfig mine = config("Mine", true, "Soft");
        mine.filterIndex = 2;
        mine.filterType = 1;
        mgr->SetBeautyConfig(item, "Mine", mine);
        const BeautyConfigList before = mgr->GetSourceConfigs(item);

        TVCBeautySourceSetting::SaveSourceSetting(item, before, true);
        const QJsonArray array = savedArray(item);
        QCOMPARE(array.size(), 3);
        // Chin to nose are the tuned 5 to 9, while the skin value 35 is still the one from
        // config(). The defaults are saved beside them, with their own skin value of 90.
        QCOMPARE(array[1].toObject().value("custom").toObject(),
                 (QJsonObject{{"skin_value", 35}, {"chin_value", 5}, {"cheek_value", 6}, {"cheekbone_value", 7},
                              {"eye_value", 8}, {"nose_value", 9}}));
        QCOMPARE(array[1].toObject().value("default").toObject().value("skin_value").toInt(), 90);

        // The manager's copy is dropped first, so the equality below can come from the saved array
        // alone.
        mgr->DeleteBeautyConfig(item);
        QVERIFY(TVCBeautySourceSetting::ReadSourceSetting(item));
        QCOMPARE(mgr->GetSourceConfigs(item), before);
        QVERIFY(TVCBeautySourceSetting::IsCurrentSource(item));
    }

    void readingRules()
    {
        BeautyConfig sharp = config("Sharp");
        mgr->AddBeautyPresetConfig("Sharp", sharp);
        const OBSSceneItem item = addCamera("Cam rules");
        // The saved defaults 12 and 3 differ from the loaded preset's 90 and 10, so the checks can
        // tell which of the two a read has used. Without withCustom the record lacks its "custom"
        // object.
        const auto record = [](const char *id, bool custom, int type, bool withCustom = true) {
            QJsonObject object{{"filter_id", id}, {"base_id", "Sharp"}, {"is_custom", custom}, {"filter_type", type},
                               {"default", QJsonObject{{"skin_value", 12}, {"chin_value", 3}}}};
            if (withCustom)
                object["custom"] = QJsonObject{{"skin_value", 44}, {"chin_value", 4}};
            return object;
        };
        // A custom record while the collection has none is dropped, the others are read.
        setSavedArray(item, {record("Mine", true, 5), record("Sharp", false, 7), record("Lost", false, 9),
                             record("Broken", false, 0, false)});
        tvc::test::LogCapture log;
        QVERIFY(TVCBeautySourceSetting::ReadSourceSetting(item));
        const BeautyConfigList read = mgr->GetSourceConfigs(item);
        // Four records go in and two come out: "Mine" is dropped for want of custom presets and
        // "Broken" for want of its custom values.
        QCOMPARE(read.size(), 2);
        // A built-in record's row is its position; its defaults are the loaded preset's.
        QCOMPARE(read[0].second.filterType, 1);
        QCOMPARE(read[0].second.defaultValues, sharp.defaultValues);
        QCOMPARE(read[0].second.defaultSkinValue, 90);
        QCOMPARE(read[0].second.customValues.chin, 4);
        QCOMPARE(read[0].second.customSkinValue, 44);
        // One no longer among the built-in presets stays, with zeros and 100.
        QCOMPARE(read[1].first, QString("Lost"));
        // The saved type 9 is ignored. Positions count from 0 and include the dropped record:
        // "Mine" holds 0, "Sharp" gets 1 and "Lost" gets 2.
        QCOMPARE(read[1].second.filterType, 2);
        QCOMPARE(read[1].second.defaultValues, FaceValues());
        QCOMPARE(read[1].second.defaultSkinValue, 100);
        QVERIFY(log.contains("[TVCBeautyDataMgr]:Lost filterId is not found in beautyPresetConfig,function returns "
                             "default data"));

        // With custom presets present the custom record keeps its own type and defaults.
        mgr->AddPresetConfig("Mine", config("Mine", true, "Sharp"));
        // The saved array is unchanged; the custom preset now in the manager is what lets the same
        // record through.
        QVERIFY(TVCBeautySourceSetting::ReadSourceSetting(item));
        BeautyConfig mine;
        QVERIFY(mgr->GetBeautyConfig(item, "Mine", mine));
        QCOMPARE(mine.filterType, 5);
        QCOMPARE(mine.defaultValues.chin, 3);
        QCOMPARE(mine.defaultSkinValue, 12);

        const OBSSceneItem bare = addCamera("Cam bare");
        // A camera without a saved array reports false, and the failed read must not leave an
        // empty entry in the manager.
        QVERIFY(!TVCBeautySourceSetting::ReadSourceSetting(bare));
        QVERIFY(!mgr->ExistBeautyConfig(bare));
    }

    // The panel writes every camera's array and marks only its current entry's item.
    void panelSavesEveryCamera()
    {
        mgr->AddBeautyPresetConfig("Sharp", config("Sharp"));
        const OBSSceneItem one = addCamera("Cam one");
        const OBSSceneItem two = addCamera("Cam two");
        QVERIFY(mgr->HasBeautyConfig(one) && mgr->HasBeautyConfig(two));
        TVCBeautyFilterView panel(QString{});
        // Both cameras capture, so both rows are usable.
        for (const OBSSceneItem &camera : {one, two}) {
            obs_source_set_capture_valid(obs_sceneitem_get_source(camera), true, 0);
            obs_source_set_image_status(obs_sceneitem_get_source(camera), true);
        }
        // The second camera is the chosen entry and both are in the list, so a save has to write
        // two arrays but mark one item as current.
        panel.SelectSource("Cam two", two, {{"Cam one", one}, {"Cam two", two}});
        panel.SaveSourceBeautySettings();
        QCOMPARE(savedArray(one).size(), 1);
        QCOMPARE(savedArray(two).size(), 1);
        QVERIFY(!TVCBeautySourceSetting::IsCurrentSource(one));
        QVERIFY(TVCBeautySourceSetting::IsCurrentSource(two));

        // The placeholder entry: no item is current.
        panel.ClearSourceList();
        panel.SaveSourceBeautySettings();
        QVERIFY(!TVCBeautySourceSetting::IsCurrentSource(one) && !TVCBeautySourceSetting::IsCurrentSource(two));
    }
};

TVC_TEST_MAIN_APP(QApplication, TestBeautySetting)
#include "tst_beauty_setting.moc"

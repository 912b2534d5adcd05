// The beauty data manager over real scene items: preset files parsed, the per-camera lists built,
// mirrored between the items of one camera source and looked up.
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TVCBeautyDataMgr.h"
#include "TestEnvironment.h"

#include <QtTest>

// QTest::addColumn and QFETCH carry the "values" column in a QVariant, which needs this
// declaration. The macro has to stand outside any namespace, hence its place above the anonymous
// one.
Q_DECLARE_METATYPE(FaceValues)

namespace {

// JSON written with single quotes.
QByteArray js(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// Defaults and custom values agree, so the preset looks untuned. customSkinValue is set here
// because a fresh BeautyConfig starts it at 0, while defaultSkinValue already starts at 100. An
// empty base makes the preset its own base.
BeautyConfig preset(const QString &id, int chin, bool custom = false, int index = 0, const QString &base = QString())
{
    BeautyConfig config;
    config.filterId = id;
    config.baseId = base.isEmpty() ? id : base;
    config.defaultValues.chin = chin;
    config.customValues.chin = chin;
    config.customSkinValue = 100;
    config.isCustom = custom;
    config.filterIndex = index;
    return config;
}

QStringList keys(const BeautyConfigList &list)
{
    QStringList result;
    for (const auto &entry : list)
        result << entry.first;
    return result;
}

} // namespace

// The manager is a singleton and the scenes live through the whole run, so tests are kept apart in
// two ways: cleanup() empties the manager after each test or data row, and each test names its own
// cameras. A reused name would bring back the earlier source through addCamera.
class TestBeautyData : public QObject {
    Q_OBJECT
    tvc::test::ObsTestStartup m_obs;
    OBSSceneAutoRelease m_scene;
    OBSSceneAutoRelease m_other;
    TVCBeautyDataMgr *mgr = TVCBeautyDataMgr::instance();

    OBSSceneItem addCamera(obs_scene_t *scene, const char *name)
    {
        // Looking the name up first lets one source have several items: "Cam shared" in both
        // scenes is one camera. Lookup and creation both return a reference that the wrapper
        // releases; the scene item keeps the source alive afterwards.
        OBSSourceAutoRelease source = obs_get_source_by_name(name);
        if (!source)
            source = obs_source_create("dshow_input", name, nullptr, nullptr);
        return OBSSceneItem(obs_scene_add(scene, source));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        tvc::test::registerTestSource("dshow_input", OBS_ICON_TYPE_CAMERA);
        m_scene = obs_scene_create("Beauty one");
        m_other = obs_scene_create("Beauty two");
    }

    void cleanup()
    {
        // Without this the presets and lists of one test would reach the next; newListFromPresets,
        // for instance, opens by expecting nothing to build a list from.
        mgr->Clear();
        mgr->ClearBeautyPresetConfig();
    }

    void cleanupTestCase()
    {
        // Taken down from the inside out: the manager's lists, the items, the scene references,
        // then libobs, so that no scene reference outlives it.
        mgr->Clear();
        tvc::test::emptyTestScene(m_scene);
        tvc::test::emptyTestScene(m_other);
        m_scene = nullptr;
        m_other = nullptr;
        tvc::test::shutdownObs();
        m_obs.stop();
    }

    void parsePresetJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<FaceValues>("values");
        // Strengths become percentages by cutting off, not rounding: 0.29 * 100 is 28.999... in a
        // double and gives 28, and 0.57 gives 56. The values are listed as chin, cheek, cheekbone,
        // eye, nose.
        QTest::newRow("truncated percent") << js("{'ID':'a','models':[{'ID':'chin','initialStrength':0.29}, {'ID':'nose','initialStrength':0.57}]}") << true << FaceValues{28, 0, 0, 0, 56};
        // "Chin" with a capital is ignored, so chin stays 0; the strength under "eyes", 0.3, is
        // what the eye value ends with.
        QTest::newRow("names exact, eyes sets eye") << js("{'ID':'a','models':[{'ID':'Chin','initialStrength':0.5}, {'ID':'eye','initialStrength':0.4},{'ID':'eyes','initialStrength':0.3},{'ID':'cheek','initialStrength':1}, {'ID':'cheekbone','initialStrength':0.1}]}") << true << FaceValues{0, 100, 10, 30, 0};
        QTest::newRow("later part wins") << js("{'ID':'a','models':[{'ID':'chin','initialStrength':0.2}, {'ID':'chin','initialStrength':0.7}]}") << true << FaceValues{70, 0, 0, 0, 0};
        // Refused although the object inside has both an ID and models: the top level must itself
        // be an object.
        QTest::newRow("array") << js("[{'ID':'a','models':[]}]") << false << FaceValues{};
        QTest::newRow("no models") << js("{'ID':'a'}") << false << FaceValues{};
        QTest::newRow("empty") << QByteArray() << false << FaceValues{};
    }

    void parsePresetJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(FaceValues, values);
        tvc::test::LogCapture log;
        BeautyConfig config;
        // Set beforehand to show that parsing leaves the caller's filterType alone.
        config.filterType = 4;
        QCOMPARE(mgr->ParsePresetJson(json, config), ok);
        QCOMPARE(log.contains("[TVCBeautyDataMgr]:beauty initialization config data error", "main/beauty"), !ok);
        if (!ok)
            return;
        QCOMPARE(config.filterId, QString("a"));
        QCOMPARE(config.baseId, QString("a"));
        QCOMPARE(config.defaultValues, values);
        QCOMPARE(config.customValues, values);
        QCOMPARE(config.defaultSkinValue, 100);
        QCOMPARE(config.customSkinValue, 100);
        QCOMPARE(config.filterType, 4);
    }

    void presetStores()
    {
        tvc::test::LogCapture log;
        BeautyConfig on = preset("Sharp", 10);
        // Both flags are set so that the store has something to strip: a built-in preset must not
        // carry a camera's on or current state.
        on.beautyOn = on.isCurrent = true;
        mgr->AddBeautyPresetConfig("Sharp", on);
        mgr->AddBeautyPresetConfig("", preset("", 1));
        QCOMPARE(keys(mgr->GetBeautyPresetList()), QStringList{"Sharp"});
        QVERIFY(!mgr->GetBeautyPresetList()[0].second.beautyOn && !mgr->GetBeautyPresetList()[0].second.isCurrent);
        QCOMPARE(mgr->GetPresetByFilterId("Sharp").defaultValues.chin, 10);

        // An unknown id yields a default-made config and a log line, so callers can recognise it
        // by its empty filterId.
        const BeautyConfig missing = mgr->GetPresetByFilterId("Gone");
        QCOMPARE(missing, BeautyConfig());
        QCOMPARE(missing.defaultSkinValue, 100);
        QCOMPARE(missing.customSkinValue, 0);
        QVERIFY(log.contains("[TVCBeautyDataMgr]:Gone filterId is not found in beautyPresetConfig,function returns "
                             "default data",
                             "main/beauty"));

        mgr->AddPresetConfig("mine", preset("mine", 1, true));
        mgr->AddPresetConfig("other", preset("other", 2, true));
        QVERIFY(!mgr->RenameCustomPresetConfig("", "x"));
        QVERIFY(mgr->RenameCustomPresetConfig("mine", "renamed"));
        // Renaming or deleting a name that isn't there still reports true; false is kept for an
        // empty name. A rename changes key and filterId together and keeps the entry's position.
        QVERIFY(mgr->RenameCustomPresetConfig("nobody", "x"));
        QCOMPARE(keys(mgr->GetCustomPresetList()), (QStringList{"renamed", "other"}));
        QCOMPARE(mgr->GetCustomPresetList()[0].second.filterId, QString("renamed"));
        QVERIFY(!mgr->DeleteCustomPresetConfig(""));
        QVERIFY(mgr->DeleteCustomPresetConfig("nobody"));
        QVERIFY(mgr->DeleteCustomPresetConfig("renamed"));
        QCOMPARE(keys(mgr->GetCustomPresetList()), QStringList{"other"});
    }

    void newListFromPresets()
    {
        const OBSSceneItem item = addCamera(m_scene, "Cam list");
        // With no presets there is nothing to make a list from, so even HasBeautyConfig, which
        // builds a missing list, answers false. The index lookup then gives -1, yet a name can
        // still be suggested.
        QVERIFY(!mgr->HasBeautyConfig(item));
        QVERIFY(!mgr->ExistBeautyConfig(item));
        QCOMPARE(mgr->GetNextCustomIndex(item, "Sharp"), -1);
        QCOMPARE(mgr->GetUniqueCustomName(item, "Sharp"), QString("Sharp-1"));

        // Custom values differ from the defaults on purpose (chin 5 against 40, skin 7 against
        // 100): a new list must start from the defaults and drop what the preset carried.
        BeautyConfig tuned = preset("Sharp", 40);
        tuned.customValues.chin = 5;
        tuned.customSkinValue = 7;
        mgr->AddBeautyPresetConfig("Sharp", tuned);
        mgr->AddBeautyPresetConfig("Soft", preset("Soft", 20));
        mgr->AddPresetConfig("mine", preset("mine", 30, true, 1, "Soft"));
        QVERIFY(mgr->HasBeautyConfig(item));
        const BeautyConfigList list = mgr->GetSourceConfigs(item);
        QCOMPARE(keys(list), (QStringList{"Sharp", "Soft", "mine"}));
        for (const auto &entry : list) {
            QVERIFY(!entry.second.beautyOn);
            QCOMPARE(entry.second.customValues, entry.second.defaultValues);
            QCOMPARE(entry.second.customSkinValue, entry.second.defaultSkinValue);
        }
        QCOMPARE(mgr->GetCustomCount(item), 1);
        QVERIFY(mgr->HasBeautyConfig(item));
    }

    void nextCustomIndex_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("expected");
        // counts says how many custom presets use index 1, 2 and 3. The least used index is
        // expected, the lowest one on a tie: {2, 1, 1} gives 2 and {1, 1, 1} gives 1.
        QTest::newRow("0 2 2") << QList<int>{0, 2, 2} << 1;
        QTest::newRow("2 1 1") << QList<int>{2, 1, 1} << 2;
        QTest::newRow("1 1 1") << QList<int>{1, 1, 1} << 1;
        QTest::newRow("2 2 1") << QList<int>{2, 2, 1} << 3;
    }

    void nextCustomIndex()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, expected);
        const OBSSceneItem item = addCamera(m_scene, "Cam index");
        mgr->SetBeautyConfig(item, "Sharp", preset("Sharp", 0));
        int n = 0;
        // For {2, 1, 1} this stores c1 and c2 at index 1, c3 at 2 and c4 at 3. n runs on across
        // the columns because a repeated id would overwrite the earlier entry.
        for (int column = 1; column <= 3; ++column) {
            for (int i = 0; i < counts[column - 1]; ++i) {
                const QString id = QStringLiteral("c%1").arg(++n);
                mgr->SetBeautyConfig(item, id, preset(id, 0, true, column, "Sharp"));
            }
        }
        // Custom presets of another base do not count.
        for (int i = 0; i < 3; ++i) {
            // Placed at the expected index on purpose: were they counted, {0, 2, 2} would become
            // {3, 2, 2} and the answer 2 instead of 1.
            const QString id = QStringLiteral("o%1").arg(i);
            mgr->SetBeautyConfig(item, id, preset(id, 0, true, expected, "Soft"));
        }
        QCOMPARE(mgr->GetNextCustomIndex(item, "Sharp"), expected);
    }

    void uniqueCustomName()
    {
        const OBSSceneItem item = addCamera(m_scene, "Cam names");
        mgr->SetBeautyConfig(item, "Natural-1", preset("Natural-1", 0, true));
        mgr->SetBeautyConfig(item, "Natural-2", preset("Natural-2", 0, true));
        QCOMPARE(mgr->GetUniqueCustomName(item, "Natural"), QString("Natural-3"));
        // The lowest free number is taken, not the count plus one: with Natural-1 gone and
        // Natural-2 kept, 1 is offered again.
        QVERIFY(mgr->DeleteFilterFromSources("Natural-1"));
        QCOMPARE(mgr->GetUniqueCustomName(item, "Natural"), QString("Natural-1"));
    }

    // Two items of one camera show the same values; a camera added to another scene keeps the
    // values it was tuned to.
    void itemsOfOneSourceMirror()
    {
        mgr->AddBeautyPresetConfig("Sharp", preset("Sharp", 40));
        mgr->AddBeautyPresetConfig("Soft", preset("Soft", 20));
        const OBSSceneItem first = addCamera(m_scene, "Cam shared");
        const OBSSceneItem unrelated = addCamera(m_scene, "Cam alone");
        QVERIFY(mgr->HasBeautyConfig(first));
        QVERIFY(mgr->HasBeautyConfig(unrelated));
        BeautyConfig tuned;
        QVERIFY(mgr->GetBeautyConfig(first, "Sharp", tuned));
        tuned.customValues.chin = 77;
        tuned.beautyOn = true;
        mgr->SetBeautyConfig(first, "Sharp", tuned);
        mgr->SetCurrentFilter(first, "Sharp", true);

        // Added only after the tuning: its list has to come from the source's other item, chin 77
        // with its flags, and not from the preset's 40.
        const OBSSceneItem second = addCamera(m_other, "Cam shared");
        QVERIFY(mgr->HasBeautyConfig(second));
        BeautyConfig seen;
        QVERIFY(mgr->GetBeautyConfig(second, "Sharp", seen));
        QCOMPARE(seen.customValues.chin, 77);
        QVERIFY(seen.beautyOn && seen.isCurrent);
        QVERIFY(mgr->GetBeautyConfig(first, "Sharp", seen));
        QCOMPARE(seen.customValues.chin, 77);
        QCOMPARE(mgr->GetCurrentFilterId(second), QString("Sharp"));

        // A value set on one item reaches the other, but not another camera.
        tuned.customValues.chin = 12;
        mgr->SetBeautyConfig(second, "Sharp", tuned);
        QVERIFY(mgr->GetBeautyConfig(first, "Sharp", seen));
        QCOMPARE(seen.customValues.chin, 12);
        QVERIFY(mgr->GetBeautyConfig(unrelated, "Sharp", seen));
        QCOMPARE(seen.customValues.chin, 40);

        // A preset added to one item only is not added to the other.
        mgr->SetBeautyConfig(first, "mine", preset("mine", 3, true, 1, "Sharp"));
        QVERIFY(mgr->IsFilterIdExisted(first, "mine"));
        QVERIFY(!mgr->IsFilterIdExisted(second, "mine"));

        mgr->SetBeautyOn(second, false);
        QVERIFY(mgr->GetBeautyConfig(first, "Soft", seen));
        QVERIFY(!seen.beautyOn);
        // Reset puts the defaults back over the custom values, chin 12 to 40, and the other item
        // follows.
        QVERIFY(mgr->ResetBeautyConfig(first, "Sharp"));
        QVERIFY(mgr->GetBeautyConfig(second, "Sharp", seen));
        QCOMPARE(seen.customValues.chin, 40);
        QVERIFY(!mgr->ResetBeautyConfig(second, "mine"));

        // An empty id changes nothing.
        const BeautyConfigList before = mgr->GetSourceConfigs(first);
        mgr->SetBeautyConfig(first, "", preset("", 1));
        QCOMPARE(mgr->GetSourceConfigs(first), before);
    }

    void currentFilter()
    {
        const OBSSceneItem item = addCamera(m_scene, "Cam current");
        for (const char *id : {"a", "b", "c"})
            mgr->SetBeautyConfig(item, id, preset(id, 0, false, 0, QString(id) + "-base"));
        mgr->SetCurrentFilter(item, "b", true);
        QCOMPARE(mgr->GetCurrentFilterId(item), QString("b"));
        QCOMPARE(mgr->GetCurrentBaseId(item), QString("b-base"));
        // Passing false does more than clear b: the other entries get the opposite flag, so a and
        // c are both current, and GetCurrentFilterId returns the first one flagged. Pass true to
        // leave a single current preset.
        mgr->SetCurrentFilter(item, "b", false);
        const BeautyConfigList list = mgr->GetSourceConfigs(item);
        QVERIFY(list[0].second.isCurrent && !list[1].second.isCurrent && list[2].second.isCurrent);
        QCOMPARE(mgr->GetCurrentFilterId(item), QString("a"));
    }

    void wholeMapOperations()
    {
        QVERIFY(!mgr->RenameSourceFilter("a", "b"));
        QVERIFY(!mgr->DeleteFilterFromSources("a"));
        mgr->AddBeautyPresetConfig("Sharp", preset("Sharp", 40));
        const OBSSceneItem one = addCamera(m_scene, "Cam map one");
        const OBSSceneItem two = addCamera(m_scene, "Cam map two");
        QVERIFY(mgr->HasBeautyConfig(one) && mgr->HasBeautyConfig(two));

        BeautyConfig custom = preset("mine", 9, true, 2, "Sharp");
        custom.isCurrent = true;
        // The preset goes to both cameras, but the current mark stays with the item passed in, so
        // adding it doesn't switch the other camera to it.
        mgr->AddFilterToSources(one, "mine", custom);
        BeautyConfig seen;
        QVERIFY(mgr->GetBeautyConfig(one, "mine", seen) && seen.isCurrent);
        QVERIFY(mgr->GetBeautyConfig(two, "mine", seen) && !seen.isCurrent);
        QVERIFY(mgr->RenameSourceFilter("mine", "yours"));
        QCOMPARE(keys(mgr->GetSourceConfigs(two)), (QStringList{"Sharp", "yours"}));
        QVERIFY(mgr->GetBeautyConfig(two, "yours", seen));
        QCOMPARE(seen.filterId, QString("yours"));

        // Defaults follow the reloaded presets; an entry of a base that is gone gets 100 and zeros.
        mgr->ClearBeautyPresetConfig();
        BeautyConfig reloaded = preset("Sharp", 55);
        reloaded.defaultSkinValue = 80;
        mgr->AddBeautyPresetConfig("Sharp", reloaded);
        // This preset is its own base and was not loaded, so UpdateDefaultValues finds no base for
        // it and its default chin falls from 33 to 0.
        mgr->SetBeautyConfig(one, "Lost", preset("Lost", 33));
        mgr->UpdateDefaultValues();
        QVERIFY(mgr->GetBeautyConfig(one, "Sharp", seen));
        QCOMPARE(seen.defaultValues.chin, 55);
        QCOMPARE(seen.defaultSkinValue, 80);
        // Only the defaults move to 55; the custom chin keeps its 40, so a reload doesn't wipe the
        // tuning.
        QCOMPARE(seen.customValues.chin, 40);
        QVERIFY(mgr->GetBeautyConfig(one, "Lost", seen));
        QCOMPARE(seen.defaultValues, FaceValues());
        QCOMPARE(seen.defaultSkinValue, 100);

        QVERIFY(mgr->DeleteFilterFromSources("yours"));
        QVERIFY(!mgr->IsFilterIdExisted(one, "yours") && !mgr->IsFilterIdExisted(two, "yours"));
        // Removes one camera's list and leaves the other's. ExistBeautyConfig is asked next
        // because HasBeautyConfig would build the list anew.
        QVERIFY(mgr->DeleteBeautyConfig(one));
        QVERIFY(!mgr->ExistBeautyConfig(one));
        QCOMPARE(mgr->GetAllSourceConfigs().size(), size_t(1));
    }
};

// No widgets are involved, so a QCoreApplication is enough.
TVC_TEST_MAIN_APP(QCoreApplication, TestBeautyData)
#include "tst_beauty_data.moc"

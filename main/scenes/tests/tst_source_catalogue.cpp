// The source and filter type catalogue over real libobs and its stock modules, and the entry
// widget of the add-source menu.
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "FilterTypeList.h"
#include "ObsStockModule.h"
#include "ObsTestSource.h"
#include "SourceTypeList.h"
#include "TVCApp.h"

#include <QLabel>
#include <QPushButton>

#include <obs.hpp>

#include <algorithm>

namespace {

// Joins the groups in order into one list, so that a single contains() covers all of them, however
// many there are.
QStringList flattened(const QList<QStringList> &groups)
{
    QStringList ids;
    for (const QStringList &group : groups)
        ids << group;
    return ids;
}

// Registers a bare filter type, enough for libobs to list it. No filter is created from it in this
// test; the type only has to be present in the registry.
void registerFilter(const char *id, uint32_t flags)
{
    obs_source_info info = {};
    info.id = id;
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = flags;
    info.get_name = [](void *) { return "test filter"; };
    // libobs takes a null return from create as a failure, so a dummy non-null value stands in for
    // the filter's data. The other callbacks ignore that argument and never dereference it.
    info.create = [](obs_data_t *, obs_source_t *) -> void * { return reinterpret_cast<void *>(1); };
    info.destroy = [](void *) {};
    info.filter_audio = [](void *, obs_audio_data *audio) { return audio; };
    obs_register_source(&info);
}

// Keeps the first member of each entry, the filter's id, in the group's order. The second member
// is a text key, which filterLists checks on its own.
std::vector<std::string> groupIds(const FilterTypeGroup &group)
{
    std::vector<std::string> ids;
    for (const auto &entry : group)
        ids.push_back(entry.first);
    return ids;
}

} // namespace

// The slots share one libobs, and a type registered by one slot stays registered for those after
// it. Qt Test runs them in declaration order, so the slot that expects exactly one group has to
// stay ahead of the one that registers more types.
class tst_source_catalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to be set before the PulseAudio module loads. Its capture types are still expected
        // in the list although no server answers at this path.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        for (const char *module : {"image-source", "text-freetype2", "linux-pulseaudio", "obs-ffmpeg", "obs-filters"})
            QVERIFY2(tvc::test::loadStockModule(module), module);
    }

    void cleanupTestCase() { tvc::test::shutdownObs(); }

    // Runs first: no type of the system's own is registered yet.
    void stockGroupOverLinuxTypes()
    {
        QList<QStringList> groups;
        QStringList others;
        QMap<QString, bool> special;
        GetSourceTypeList(groups, others, special);
        // The second group appears only once ownGroupSpecialIdsAndOthers has registered its types,
        // so here the stock group stands alone.
        QCOMPARE(groups.size(), 1);
        // The Windows ids' places hold this system's ids, compared unversioned.
        QCOMPARE(groups.first(), (QStringList{"pulse_input_capture", "pulse_output_capture", "ffmpeg_source",
                                              "image_source", "slideshow", "color_source_v3", "text_ft2_source_v2",
                                              "scene"}));
        // libobs registers the group type itself at startup, so its absence from both lists is the
        // catalogue's own filtering.
        QVERIFY(!flattened(groups).contains("group"));
        QVERIFY(!others.contains("group"));
        // Deprecated versions are never offered.
        QVERIFY(!others.contains("color_source"));
        QVERIFY(!others.contains("color_source_v2"));
        QCOMPARE(GetSourceTypeAnimationKind("color_source_v3"), 0);
        QVERIFY(!GetSourceTypeBadge("image_source"));
    }

    void ownGroupSpecialIdsAndOthers()
    {
        // One id for each outcome: three for the own group, one asked for by the special map, one
        // unknown to the catalogue and one disabled by its capability flag.
        for (const char *id : {"talvo_timer_source", "dshow_input", "talvo_text_motion_source", "talvo_monitor_capture",
                               "tvc_plugin_kind", "tvc_hidden_kind"})
            tvc::test::registerTestSource(id, OBS_ICON_TYPE_UNKNOWN,
                                          strcmp(id, "tvc_hidden_kind") == 0 ? OBS_SOURCE_CAP_DISABLED : 0);
        QList<QStringList> groups;
        QStringList others;
        // The keys are the ids to look for, and the call fills in whether each is registered. The
        // monitor id was registered above and turns true; the region id was not and stays false.
        QMap<QString, bool> special{{"talvo_monitor_capture", false}, {"talvo_region_source", false}};
        GetSourceTypeList(groups, others, special);
        QCOMPARE(groups.size(), 2);
        // The catalogue's order decides, not that of registration: the timer was registered first
        // and is listed last.
        QCOMPARE(groups[1], (QStringList{"dshow_input", "talvo_text_motion_source", "talvo_timer_source"}));
        QCOMPARE(special.value("talvo_monitor_capture"), true);
        QCOMPARE(special.value("talvo_region_source"), false);
        QVERIFY(!flattened(groups).contains("talvo_monitor_capture"));
        // An enabled type the catalogue doesn't know lands in the others, a disabled one nowhere,
        // and a special one is answered through the map alone.
        QVERIFY(others.contains("tvc_plugin_kind"));
        QVERIFY(!others.contains("tvc_hidden_kind"));
        QVERIFY(!others.contains("talvo_monitor_capture"));
        QCOMPARE(GetSourceTypeAnimationKind("talvo_text_motion_source"), 1);
        QCOMPARE(GetSourceTypeAnimationKind("tvc_plugin_kind"), 0);
        QVERIFY(IsCatalogueSourceType("talvo_timer_source"));
        QVERIFY(!IsCatalogueSourceType("tvc_plugin_kind"));
    }

    void filterLists()
    {
        // Registered by hand so that the type surely exists: its absence from the lists below is
        // then a choice of GetFilterTypeList.
        registerFilter("noise_suppress_filter_rnnoise", OBS_SOURCE_AUDIO);
        std::vector<FilterTypeGroup> groups;
        std::vector<std::string> others;

        // A colour source: video only, not asynchronous; the audio group is left out.
        GetFilterTypeList(nullptr, false, obs_get_source_output_flags("color_source_v3"), groups, others);
        QCOMPARE(groups.size(), size_t(1));
        const std::vector<std::string> video = groupIds(groups[0]);
        QCOMPARE(video.front(), std::string("chroma_key_filter_v2"));
        QVERIFY(std::find(video.begin(), video.end(), "gain_filter") == video.end());
        QCOMPARE(groups[0].front().second, std::string("Filter.tooptip.chromakey"));

        // A media source: asynchronous with audio; its first group is the audio filters.
        GetFilterTypeList(nullptr, true, obs_get_source_output_flags("ffmpeg_source"), groups, others);
        // Both containers still hold the first call's result when they are passed in again. If the
        // call appended instead of replacing, the first group would start with the chroma key and
        // the next check would fail.
        QVERIFY(!groups.empty());
        const std::vector<std::string> audio = groupIds(groups[0]);
        QCOMPARE(audio.front(), std::string("noise_gate_filter"));
        QVERIFY(std::find(audio.begin(), audio.end(), "noise_suppress_filter_v2") != audio.end());
        QVERIFY(std::find(audio.begin(), audio.end(), "gain_filter") != audio.end());
        for (const auto &group : groups) {
            for (const auto &entry : group)
                QVERIFY(entry.first != "noise_suppress_filter_rnnoise");
        }
        QVERIFY(std::find(others.begin(), others.end(), "noise_suppress_filter_rnnoise") == others.end());
    }

    void menuEntryWidget()
    {
        // One type that carries a badge and one that doesn't, so both forms of the entry are
        // built.
        for (const auto &[id, badge] : {std::pair<const char *, bool>{"talvo_timer_source", true},
                                        std::pair<const char *, bool>{"image_source", false}}) {
            // The widget is made without a parent, so the unique_ptr owns it and deletes it at the
            // end of each round.
            std::unique_ptr<QWidget> widget(CreateSourceMenuItemWidget(nullptr, id, "Text", QSize(30, 30)));
            QCOMPARE(widget->objectName(), QString("sourcePopupMenuCustomWidget"));
            QCOMPARE(widget->property("sourceId").toString(), QString(id));
            QCOMPARE(widget->property("hasBadge").toBool(), badge);
            QCOMPARE(widget->findChild<QLabel *>("text")->text(), QString("Text"));
            // Without a badge the label isn't created at all, rather than created and hidden.
            QCOMPARE(widget->findChild<QLabel *>("badge") != nullptr, badge);
        }
    }
};

TVC_TEST_MAIN_STUDIO(tst_source_catalogue)
#include "tst_source_catalogue.moc"

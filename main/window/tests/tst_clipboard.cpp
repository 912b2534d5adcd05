// The main window's in-process clipboard under real libobs: a source pasted as a reference or a
// duplicate, a group that cannot be pasted into its own scene, filters pasted without the noise
// suppression, and transforms copied from inside and outside groups.
#include "ItemsTestStage.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QtTest>

#include <list>
#include <string>

namespace {

// A video filter type that does nothing.
void registerFilter(const char *id)
{
    // A list leaves its strings in place as more are added, and a static one outlives the call, so
    // the id pointer given to libobs stays valid until the program ends.
    static std::list<std::string> ids;
    ids.emplace_back(id);
    obs_source_info info = {};
    info.id = ids.back().c_str();
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "test filter"; };
    info.create = [](obs_data_t *, obs_source_t *) -> void * {
        // The filter keeps no state, so each instance gets the address of one static int: a data
        // pointer that is not null, and that destroy has no need to free.
        static int instance;
        return &instance;
    };
    info.destroy = [](void *) {};
    obs_register_source(&info);
}

// The type ids in libobs's own filter order. The enumeration ends before the function returns, so
// the callback can append to the local list through its parameter.
QStringList filterIds(obs_source_t *source)
{
    QStringList ids;
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *param) {
            static_cast<QStringList *>(param)->append(QString::fromUtf8(obs_source_get_id(filter)));
        },
        &ids);
    return ids;
}

// The position is relative to the item's parent: for a member of a group it counts from the group,
// not from the canvas.
QPointF posOf(obs_sceneitem_t *item)
{
    vec2 pos;
    obs_sceneitem_get_pos(item, &pos);
    return QPointF(pos.x, pos.y);
}

void setPos(obs_sceneitem_t *item, float x, float y)
{
    vec2 pos;
    vec2_set(&pos, x, y);
    obs_sceneitem_set_pos(item, &pos);
}

} // namespace

class tst_clipboard : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    TVCBasicForm *ui() const { return stage.main->form(); }

    // The items of the scene whose source has the name.
    static int itemsNamed(obs_scene_t *scene, const char *name)
    {
        // The callback takes a single pointer, so the wanted name and the running count travel
        // together in one struct.
        struct Search {
            const char *name;
            int count = 0;
        } search{name};
        // The walk covers the scene's own items and does not descend into groups. A group counts
        // once under its own name, its members not at all.
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                auto *s = static_cast<Search *>(param);
                if (strcmp(obs_source_get_name(obs_sceneitem_get_source(item)), s->name) == 0)
                    ++s->count;
                return true;
            },
            &search);
        return search.count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(1280, 720));
        // As after a collection load: added items are selected and saves go through.
        stage.main->disableSaving = 0;
        // The module brings "ffmpeg_source", which the duplicating test needs as a source that
        // libobs marks as not to be duplicated.
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        registerFilter("noise_suppress_filter_rnnoise");
        registerFilter("tvc_clipboard_filter");
    }
    void cleanupTestCase() { stage.stop(); }
    void init() { stage.newScene("Clip"); }

    // This has to stay the first test. Qt Test runs the slots in the order of their declaration,
    // and the later ones copy in this same window, which enables these actions for good or until
    // another copy.
    void pasteActionsWaitForTheirCopy()
    {
        QVERIFY(!ui()->actionPasteRef->isEnabled());
        QVERIFY(!ui()->actionPasteDup->isEnabled());
        QVERIFY(!ui()->actionPasteFilters->isEnabled());
    }

    void duplicatingFollowsTheSourceFlags()
    {
        obs_sceneitem_t *colour = stage.addColour("plain");
        OBSSourceAutoRelease media = obs_source_create("ffmpeg_source", "clip", nullptr, nullptr);
        QVERIFY(obs_source_get_output_flags(media) & OBS_SOURCE_DO_NOT_DUPLICATE);
        obs_sceneitem_t *mediaItem = obs_scene_add(stage.scene, media);

        // The media item is copied first and the colour second, so the duplicate action has to go
        // from disabled to enabled: each copy decides it anew from the flags of the source it
        // took.
        stage.select({mediaItem});
        stage.main->on_actionCopySource_triggered();
        QVERIFY(ui()->actionPasteRef->isEnabled());
        QVERIFY(!ui()->actionPasteDup->isEnabled());
        QVERIFY(ui()->actionPasteTransform->isEnabled());

        stage.select({colour});
        stage.main->on_actionCopySource_triggered();
        QVERIFY(ui()->actionPasteRef->isEnabled());
        QVERIFY(ui()->actionPasteDup->isEnabled());
    }

    void pastedReferenceAndDuplicateTakeTheTransform()
    {
        obs_sceneitem_t *original = stage.addColour("copied");
        setPos(original, 120.0f, 80.0f);
        // New items are visible, so a hidden original shows that the paste carries the visibility
        // over and does not leave the default.
        obs_sceneitem_set_visible(original, false);
        stage.select({original});
        stage.main->on_actionCopySource_triggered();

        // The paste goes into a second scene. The tile, the window's current scene, the source
        // list and the stage's scene are all moved to it, so that the window and the stage's
        // helpers work on the same one.
        OBSSceneAutoRelease other = obs_scene_create("Other");
        stage.addTile(other);
        stage.main->SetCurrentScene(obs_scene_get_source(other));
        stage.sources()->ReloadItems(other);
        stage.scene = other.Get();

        stage.main->on_actionPasteRef_triggered();
        obs_sceneitem_t *reference = obs_scene_find_source(other, "copied");
        QVERIFY(reference);
        // A reference is a second item over the same source, so the pointers are equal. The
        // duplicate below has a source of its own, under the name "copied 2", because public
        // sources cannot share a name.
        QCOMPARE(obs_sceneitem_get_source(reference), obs_sceneitem_get_source(original));
        QVERIFY(!obs_sceneitem_visible(reference));
        QCOMPARE(posOf(reference), QPointF(120, 80));

        stage.main->on_actionPasteDup_triggered();
        obs_sceneitem_t *duplicate = obs_scene_find_source(other, "copied 2");
        QVERIFY(duplicate);
        QVERIFY(obs_sceneitem_get_source(duplicate) != obs_sceneitem_get_source(original));
        QCOMPARE(posOf(duplicate), QPointF(120, 80));
    }

    void referenceOfAGroupIntoItsOwnSceneAddsNothing()
    {
        obs_sceneitem_t *inner = stage.addColour("member");
        obs_sceneitem_t *group = obs_scene_add_group(stage.scene, "Crew");
        obs_sceneitem_group_add_item(group, inner);
        stage.select({group});
        stage.main->on_actionCopySource_triggered();
        QCOMPARE(stage.main->copiedSource(), QStringLiteral("Crew"));

        // With another item selected when the paste is refused, a transform pasted in spite of
        // that would have a target and would move it away from (7, 9).
        obs_sceneitem_t *bystander = stage.addColour("bystander");
        setPos(bystander, 7.0f, 9.0f);
        stage.select({bystander});
        const int before = stage.itemCount(stage.scene);
        stage.main->on_actionPasteRef_triggered();
        QCOMPARE(stage.itemCount(stage.scene), before);
        QCOMPARE(itemsNamed(stage.scene, "Crew"), 1);
        // Nor is the transform pasted onto what is selected.
        QCOMPARE(posOf(bystander), QPointF(7, 9));
    }

    void pasteFiltersLeavesOutTheNoiseSuppression()
    {
        obs_sceneitem_t *origin = stage.addColour("with filters");
        obs_sceneitem_t *target = stage.addColour("target");
        obs_source_t *originSource = obs_sceneitem_get_source(origin);
        // Both filters go onto the origin, the one to be left out second. The target then has to
        // end with the first alone, while the origin keeps its two.
        for (const char *id : {"tvc_clipboard_filter", "noise_suppress_filter_rnnoise"}) {
            OBSSourceAutoRelease filter = obs_source_create(id, id, nullptr, nullptr);
            obs_source_filter_add(originSource, filter);
        }
        stage.select({origin});
        stage.main->on_actionCopyFilters_triggered();
        QVERIFY(ui()->actionPasteFilters->isEnabled());

        // Onto the origin itself nothing changes.
        stage.main->on_actionPasteFilters_triggered();
        QCOMPARE(filterIds(originSource).size(), 2);

        stage.select({target});
        stage.main->on_actionPasteFilters_triggered();
        QCOMPARE(filterIds(obs_sceneitem_get_source(target)), QStringList{"tvc_clipboard_filter"});
    }

    void copiedTransformCarriesTheGroupOffsetOnlyInsideGroups()
    {
        obs_sceneitem_t *grouped = stage.addColour("grouped");
        obs_sceneitem_t *loose = stage.addColour("loose");
        obs_sceneitem_t *pasted = stage.addColour("pasted");
        obs_sceneitem_t *group = obs_scene_add_group(stage.scene, "Shifted");
        obs_sceneitem_group_add_item(group, grouped);
        setPos(group, 100.0f, 50.0f);
        setPos(grouped, 10.0f, 20.0f);
        setPos(loose, 5.0f, 6.0f);

        stage.select({});
        // The member is selected directly on its item after the stage's selection has been
        // emptied, so the grouped item is the one that the copy finds.
        obs_sceneitem_select(grouped, true);
        stage.main->on_actionCopyTransform_triggered();
        stage.select({pasted});
        stage.main->on_actionPasteTransform_triggered();
        // The group stands at (100, 50) and its member at (10, 20) inside it. Pasted on a
        // top-level item, the sum (110, 70) puts it where the member appears on the canvas.
        QCOMPARE(posOf(pasted), QPointF(110, 70));

        // A top-level item copied after the grouped one keeps its own position.
        stage.select({loose});
        stage.main->on_actionCopyTransform_triggered();
        stage.select({pasted});
        stage.main->on_actionPasteTransform_triggered();
        QCOMPARE(posOf(pasted), QPointF(5, 6));
    }

    void pasteTransformLeavesGroupMembersAlone()
    {
        obs_sceneitem_t *source = stage.addColour("source item");
        obs_sceneitem_t *member = stage.addColour("member");
        obs_sceneitem_t *group = obs_scene_add_group(stage.scene, "Closed");
        obs_sceneitem_group_add_item(group, member);
        setPos(source, 33.0f, 44.0f);
        setPos(member, 1.0f, 2.0f);
        stage.select({source});
        stage.main->on_actionCopyTransform_triggered();
        stage.select({});
        // Only the member is selected, so the paste has no other item to go to. Its position is
        // read after the selection and compared with itself, not with the (1, 2) set above.
        obs_sceneitem_select(member, true);
        // libobs may have fitted the group around its member meanwhile.
        const QPointF before = posOf(member);
        stage.main->on_actionPasteTransform_triggered();
        QCOMPARE(posOf(member), before);
    }
};

TVC_TEST_MAIN_STUDIO(tst_clipboard)
#include "tst_clipboard.moc"

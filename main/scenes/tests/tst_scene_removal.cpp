// Deleting a scene from its tile over a main window and real libobs: only when confirmed, and
// then it leaves the other scenes that show it, inside groups too.
#include "ItemsTestStage.h"
#include "ModalAnswerer.h"

#include "NameDialog.h"
#include "TVCSceneItemView.h"

#include <QLineEdit>

class tst_scene_removal : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    static int itemsShowing(obs_scene_t *scene, const char *name)
    {
        struct Count {
            const char *name;
            int count = 0;
        } count{name};
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                auto *c = static_cast<Count *>(param);
                obs_sceneitem_t *group = obs_sceneitem_is_group(item) ? item : nullptr;
                if (group)
                    c->count += itemsShowing(obs_sceneitem_group_get_scene(group), c->name);
                else if (strcmp(obs_source_get_name(obs_sceneitem_get_source(item)), c->name) == 0)
                    ++c->count;
                return true;
            },
            &count);
        return count.count;
    }

private slots:
    void initTestCase() { QVERIFY(stage.start()); }
    void cleanupTestCase() { stage.stop(); }

    void confirmedDeleteLeavesTheOtherScenes()
    {
        OBSScene main = stage.newScene("Main");
        OBSSceneAutoRelease inner = obs_scene_create("Inner");
        stage.addTile(inner);
        obs_source_t *innerSource = obs_scene_get_source(inner);
        obs_scene_add(main, innerSource);
        obs_sceneitem_t *group = obs_scene_add_group(main, "Box");
        obs_scene_add(obs_sceneitem_group_get_scene(group), innerSource);
        QCOMPARE(itemsShowing(main, "Inner"), 2);

        TVCSceneListView *panel = stage.main->form()->scenesFrame;
        TVCSceneItemView *tile = panel->FindItems("Inner").value(0);
        QVERIFY(tile);
        {
            // Declined: nothing changes.
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Cancel;
            panel->OnDeleteSceneButtonClicked(tile);
            QVERIFY(!answerer.texts.isEmpty());
        }
        QCOMPARE(itemsShowing(main, "Inner"), 2);
        {
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Ok;
            panel->OnDeleteSceneButtonClicked(tile);
        }
        QCOMPARE(itemsShowing(main, "Inner"), 0);
        // libobs removed it; its tile goes when the window hears of that (the panel's own test).
        QVERIFY(obs_source_removed(innerSource));
        QVERIFY(!obs_source_removed(obs_scene_get_source(main)));
    }

    // No locale is loaded here: the proposal's text is its key, which has no number to count.
    void proposalWithoutItsNumberStillCounts()
    {
        OBSSceneAutoRelease taken = obs_scene_create("Basic.Main.DefaultSceneName.Text");
        QString proposal;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&proposal] {
            if (auto *prompt = qobject_cast<NameDialog *>(QApplication::activeModalWidget())) {
                auto *edit = prompt->findChild<QLineEdit *>();
                proposal = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
                prompt->reject();
            }
        });
        answer.start(10);
        stage.main->form()->scenesFrame->OnAddSceneButtonClicked();
        answer.stop();
        QCOMPARE(proposal, QString("Basic.Main.DefaultSceneName.Text 2"));
        obs_source_remove(obs_scene_get_source(taken));
    }
};

TVC_TEST_MAIN_STUDIO(tst_scene_removal)
#include "tst_scene_removal.moc"

// Scene items and adding sources under real libobs: the source list's rows against libobs's
// item signals, item removal with the camera settings and the browser interaction, mute-all
// following visibility, the add-source menu over the real catalogue, the statistics names of
// source types, and the add-source dialog with its action record.
#include "HttpTestServer.h"
#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "ObsStockModule.h"
#include "ObsTestSource.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "SourceTree.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCBasicSourceSelect.h"
#include "TVCBeautyDataMgr.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneListView.h"
#include "TVCRegionCapture.h"
#include "TVCAction.h"
#include "obs-test-ext.h"
#include "paths.h"
#include "user-dirs.h"
#include "TestWindowWait.h"

#include <obs.hpp>

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWidgetAction>

#include <functional>
#include <memory>

namespace {

// An input with audio output and nothing to play, for the mute-all rules.
void registerAudioSource(const char *id)
{
    // The zeroed struct leaves unset callbacks null, and libobs copies it on registration, so a
    // local variable is enough.
    obs_source_info info = {};
    info.id = id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [](void *) { return "test audio"; };
    // Returns the address of a static so that the context is non-null without an allocation.
    // Sources of this type share it, which is why destroy has nothing to free.
    info.create = [](obs_data_t *, obs_source_t *) -> void * {
        static int instance;
        return &instance;
    };
    info.destroy = [](void *) {};
    obs_register_source(&info);
}

// Reads back the "method" string that the window's calls leave in the source's private data. The
// result is empty both when the source has no private data and when the key was never set, so a
// comparison with a method name fails in either case.
QString methodOf(obs_source_t *source)
{
    OBSDataAutoRelease data = obs_source_get_private_data(source);
    return data ? QString::fromUtf8(obs_data_get_string(data, "method")) : QString();
}

// Hands the next modal dialog of type T to handle once it is up; the returned watch ends with
// the test that made it.
template<typename T>
std::unique_ptr<QTimer> onModal(const std::function<void(T *)> &handle)
{
    // A modal dialog blocks the code that opens it, so the test can't act after the call. The
    // timer keeps firing inside the dialog's own event loop, and the handler runs from there. It
    // must therefore be started before the call that opens the dialog, and the returned pointer
    // must be kept: dropping it destroys the timer and ends the watch.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer *watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, [watch, handle]() {
        // A modal widget of another type fails the cast and is left alone, and polling goes on
        // until a T turns up.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before the handler runs: the handler may spin the event loop itself, and a
            // further tick would then hand it the same dialog again. One watch thus serves one
            // dialog.
            watch->stop();
            handle(dialog);
        }
    });
    watch->start();
    return timer;
}

} // namespace

// Drives a single TVCBasic window, built once in initTestCase() and shared by the tests. Each test
// builds its own scenes through addScene(), makeCurrent() and addSource(), changes them through
// libobs or the window, and checks the other side. Because window, source list and libobs outlive
// a test, cleanup() has to empty them and init() resets the save flag.
class tst_scene_items : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;
    // Connections made by addScene(). An OBSSignal disconnects when destroyed, so clearing the
    // vector is what detaches the window from the scenes' item signals.
    std::vector<OBSSignal> itemSignals;
    tvc::test::HttpTestServer server;

    SourceTree *sources() const { return main->form()->sources; }

    // A scene with a tile in the scene panel and the item signals the scene code connects.
    OBSScene addScene(const char *name, bool connectSignals = true)
    {
        // The auto-release wrapper drops the creation reference on return, while the returned
        // OBSScene takes one of its own. The caller's variable therefore keeps the scene alive for
        // the test.
        OBSSceneAutoRelease scene = obs_scene_create(name);
        obs_source_t *source = obs_scene_get_source(scene);
        main->scenePanel()->AddSceneItem(QString::fromUtf8(name), source, true);
        if (connectSignals)
            tvc::test::ItemsTestStage::connectItemSignals(itemSignals, source, main);
        return scene.Get();
    }

    // Makes the scene current in the window first and then fills the source list from it. Items
    // added afterwards reach the list through the connected item signals, with no further reload.
    void makeCurrent(obs_scene_t *scene)
    {
        main->SetCurrentScene(obs_scene_get_source(scene));
        sources()->ReloadItems(scene);
    }

    // The local reference to the source ends here, and the scene item keeps the source alive from
    // then on. Tests that need the source itself get it from the item and must hold on to the item
    // meanwhile.
    OBSSceneItem addSource(obs_scene_t *scene, const char *id, const char *name)
    {
        OBSSourceAutoRelease source = obs_source_create(id, name, nullptr, nullptr);
        return obs_scene_add(scene, source);
    }

    // Names from the top row down. A newly added item goes on top, so adding "Quiet" and then
    // "Loud" gives "Loud", "Quiet", and row 0 is the latest addition.
    QStringList rowNames() const
    {
        QStringList names;
        for (int row = 0; row < sources()->Count(); ++row)
            names << sources()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(server.start());
        // The service settings point at the local server started above, so the requests the tests
        // wait for arrive there. sync() writes the file at once, before anything that reads it by
        // its path can run.
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        settings.setValue("Services/StatusAddress", server.urlString("/status"));
        settings.setValue("Services/GatewayKey", "items-key");
        settings.sync();
        tvc_action_sender_ready();

        // libobs has to be started before video is reset, modules are loaded or types are
        // registered. The window comes last, when the source types it will be asked for exist.
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        for (const char *module : {"image-source", "text-freetype2", "obs-ffmpeg"})
            QVERIFY2(tvc::test::loadStockModule(module), module);
        // Test sources under the ids of the camera and the browser let the tests add both without
        // a device or a browser engine.
        tvc::test::registerTestSource("dshow_input", OBS_ICON_TYPE_CAMERA);
        tvc::test::registerTestSource("browser_source", OBS_ICON_TYPE_BROWSER);
        // The number goes into both the id and the icon type, so "tvc_icon_3006" is a source type
        // with icon type 3006. The menu and statistics tests look these ids up.
        for (int iconType : {0, 1, 3002, 3006, 3010, 3012})
            tvc::test::registerTestSource("tvc_icon_" + std::to_string(iconType), static_cast<obs_icon_type>(iconType));
        registerAudioSource("tvc_items_audio");
        main = new TVCBasic;
        main->disableSaving = 0;
    }

    void cleanupTestCase()
    {
        // The connections go before the window they call into, and the window goes before libobs
        // is shut down, since it works on libobs objects.
        itemSignals.clear();
        delete main;
        main = nullptr;
        tvc::test::shutdownObs();
    }

    void init()
    {
        // Work still queued from before runs first. The other way round, it could set
        // saveRequested again after the reset.
        QCoreApplication::processEvents();
        main->saveRequested = false;
    }

    void cleanup()
    {
        // Takes the shared window back to empty: rows, current scene, scene tiles and scene data,
        // then the item connections. The final processEvents() lets steps queued by these calls
        // run here and not in the middle of the next test.
        sources()->Clear();
        main->SetCurrentScene(nullptr);
        main->scenePanel()->ClearSceneItems();
        TVCSceneDataMgr::instance()->deleteAllData();
        itemSignals.clear();
        QCoreApplication::processEvents();
    }

    void itemOfAnotherSceneIsSavedAndLoggedWithoutRow()
    {
        OBSScene shown = addScene("Shown");
        OBSScene other = addScene("Other");
        makeCurrent(shown);
        addSource(shown, "color_source_v3", "Visible colour");
        QCOMPARE(rowNames(), QStringList{"Visible colour"});
        // Adding the first item may already have asked for a save, so the flag is lowered to make
        // the later check speak for the hidden item alone.
        main->saveRequested = false;

        tvc::test::LogCapture log;
        // The spy starts after the visible item was added, so its count of 0 concerns the item of
        // the other scene.
        QSignalSpy added(main, &TVCBasic::sceneItemAdded);
        OBSSceneItem item = addSource(other, "color_source_v3", "Hidden colour");
        QCOMPARE(rowNames(), QStringList{"Visible colour"});
        QVERIFY(main->saveRequested);
        QCOMPARE(added.count(), 0);
        QVERIFY(log.contains("User added source 'Hidden colour' (color_source_v3) to scene 'Other'", "main/scene"));
        // The new item is its scene's only selected one all the same.
        QVERIFY(obs_sceneitem_selected(item));
    }

    void duplicationKeepsSelectionOfCurrentCamera_data()
    {
        // newOnlySelected is false just where both flags are true. The other two rows switch off
        // one flag at a time, to show that neither is enough by itself to keep the earlier
        // selection.
        QTest::addColumn<bool>("duplicating");
        QTest::addColumn<bool>("isCurrentSource");
        QTest::addColumn<bool>("newOnlySelected");
        QTest::newRow("duplicating, current camera") << true << true << false;
        QTest::newRow("duplicating, other item") << true << false << true;
        QTest::newRow("not duplicating, current camera") << false << true << true;
    }

    void duplicationKeepsSelectionOfCurrentCamera()
    {
        QFETCH(bool, duplicating);
        QFETCH(bool, isCurrentSource);
        QFETCH(bool, newOnlySelected);
        // Without the scene's signals: the item arrives once, by the call below.
        OBSScene copy = addScene("Copy", false);
        OBSSceneItem earlier = addSource(copy, "color_source_v3", "Earlier");
        // One of the two earlier items sits inside a group, so the checks also cover whether
        // clearing the selection reaches group members.
        OBSSceneItem group = obs_scene_add_group(copy, "Group");
        OBSSceneItem grouped = addSource(copy, "color_source_v3", "Grouped");
        obs_sceneitem_group_add_item(group, grouped);
        OBSSceneItem added = addSource(copy, "dshow_input", "Camera");
        obs_sceneitem_select(earlier, true);
        obs_sceneitem_select(grouped, true);
        // libobs returns the item's own settings object with an added reference, not a copy, so
        // the flag set here is what AddSceneItem() finds on the item.
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(added);
        obs_data_set_bool(settings, "is_current_source", isCurrentSource);

        // The flag is raised just around the call and lowered before the comparisons, because a
        // failing QCOMPARE returns at once and would leave it set on the shared window.
        main->sceneDuplicating = duplicating;
        main->AddSceneItem(added);
        main->sceneDuplicating = false;

        // For the first data row newOnlySelected is false: the window must note the pending
        // selection in selectDuplicatedBeautySource, leave the new camera unselected and keep
        // "Earlier" and "Grouped" selected. In the other two rows these four results are reversed.
        QCOMPARE(main->selectDuplicatedBeautySource, !newOnlySelected);
        QCOMPARE(obs_sceneitem_selected(added), newOnlySelected);
        QCOMPARE(obs_sceneitem_selected(earlier), !newOnlySelected);
        QCOMPARE(obs_sceneitem_selected(grouped), !newOnlySelected);
    }

    void selectionFollowsLibobsWithoutEcho()
    {
        OBSScene scene = addScene("Selecting");
        makeCurrent(scene);
        OBSSceneItem lower = addSource(scene, "color_source_v3", "Lower");
        OBSSceneItem upper = addSource(scene, "color_source_v3", "Upper");
        // "Upper" was added last, so it is in row 0 and selected by its addition.
        QCOMPARE(main->FirstSelectedSourceRow(), 0);

        // Counts what the list reports as its own selection change. Changes that start in libobs
        // must leave it at 0, or they would be sent back to libobs as if the user had made them.
        QSignalSpy fromList(sources(), &SourceTree::SelectItemChanged);
        // With nothing selected the row is -1 and there is no current item. Selecting "Lower" next
        // gives row 1, below "Upper".
        obs_sceneitem_select(upper, false);
        QCOMPARE(main->FirstSelectedSourceRow(), -1);
        QVERIFY(!main->GetCurrentSceneItem());
        obs_sceneitem_select(lower, true);
        QCOMPARE(main->FirstSelectedSourceRow(), 1);
        QCOMPARE(main->GetCurrentSceneItem().Get(), lower.Get());
        QCOMPARE(fromList.count(), 0);

        // The user's choice in the list goes to libobs and to the window.
        QSignalSpy toWindow(main, &TVCBasic::selectItemChanged);
        sources()->selectionModel()->setCurrentIndex(sources()->model()->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect);
        QVERIFY(obs_sceneitem_selected(upper));
        QVERIFY(!obs_sceneitem_selected(lower));
        // The rows report their new state to the list after it finished its own update.
        QVERIFY(toWindow.wait());
        // A move of the selection changes two rows, one losing it and one gaining it, so at least
        // two reports are expected. They come through the event loop, hence the retrying checks.
        QTRY_VERIFY(fromList.count() >= 2);
        QTRY_VERIFY(toWindow.count() >= 2);
    }

    void cameraSettingsFollowOtherScenes_data()
    {
        // The value names what the second scene or the first one's grouping looks like when the
        // camera item is removed. Another use of the same source keeps its settings, except when
        // that use sits in a collapsed group.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain item in another scene") << "plain" << true;
        QTest::newRow("expanded group in another scene") << "expanded" << true;
        QTest::newRow("collapsed group in another scene") << "collapsed" << false;
        QTest::newRow("no other scene") << "none" << false;
        QTest::newRow("inside a removed group") << "group" << false;
    }

    void cameraSettingsFollowOtherScenes()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, kept);
        // The beauty manager is a singleton that cleanup() does not touch, so the preset and the
        // camera's settings are cleared at the end of this test.
        TVCBeautyDataMgr *beauty = TVCBeautyDataMgr::instance();
        BeautyConfig preset;
        preset.filterId = QStringLiteral("Natural");
        beauty->AddBeautyPresetConfig(preset.filterId, preset);
        OBSScene first = addScene("First");
        OBSScene second = addScene("Second");
        makeCurrent(first);
        // This reference lasts to the end of the test, so the raw pointer captured by listed()
        // stays valid after the items are gone.
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "Camera", nullptr, nullptr);
        OBSSceneItem cameraItem = obs_scene_add(first, camera);
        // What will be removed: the camera item itself or, in the "group" case, the group that
        // contains it. The second form checks that removing a group also deals with its members.
        OBSSceneItem removed = cameraItem;
        if (elsewhere == "group") {
            removed = obs_scene_add_group(first, "Camera group");
            obs_sceneitem_group_add_item(removed, cameraItem);
        }
        if (elsewhere == "plain") {
            obs_scene_add(second, camera);
        } else if (elsewhere == "expanded" || elsewhere == "collapsed") {
            OBSSceneItem group = obs_scene_add_group(second, "Other group");
            OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(group);
            obs_data_set_bool(settings, "collapsed", elsewhere == "collapsed");
            // The item is first added to the scene and then moved into the group. The "collapsed"
            // setting above is the one difference between the expanded and collapsed cases.
            obs_sceneitem_group_add_item(group, obs_scene_add(second, camera));
        }
        // Grouping has rearranged the items since their rows were made, so the rows are rebuilt
        // from the scene.
        sources()->ReloadItems(first);
        // The camera's settings come with the beauty step queued after the item's addition.
        // Whether some camera item of the source has its list.
        const auto listed = [beauty, source = camera.Get()]() {
            for (const auto &entry : beauty->GetAllSourceConfigs())
                if (obs_sceneitem_get_source(entry.first) == source)
                    return true;
            return false;
        };
        QTRY_VERIFY(listed());

        // The window handles the removal in a later pass of the event loop. Checking listed()
        // without this wait could still see the settings from before the removal.
        QSignalSpy cleaned(main, &TVCBasic::sourceTreeItemRemoved);
        obs_sceneitem_remove(removed);
        QVERIFY(cleaned.wait());
        QCOMPARE(rowNames(), QStringList());
        QCOMPARE(listed(), kept);
        beauty->Clear();
        beauty->ClearBeautyPresetConfig();
    }

    void regionSelectorLimitsTheRegion()
    {
        // Not while a properties window is open.
        auto *properties = new QWidget;
        // The test does not reset this member itself: once the widget is deleted, the next call
        // has to open the selector.
        main->propertiesWindow = properties;
        main->OpenRegionCapture();
        QVERIFY(!main->regionCapture);
        delete properties;

        main->OpenRegionCapture();
        QVERIFY(main->regionCapture);
        QCOMPARE(main->regionCapture->windowModality(), Qt::ApplicationModal);
        main->regionCapture->close();
        // Closing is expected to end in the selector's deletion and a null member, which happens
        // through the event loop and so is polled for.
        QTRY_VERIFY(!main->regionCapture);

        TVCRegionCapture selector;
        // This selector lives on the stack. With the attribute set, closing it would delete an
        // object that was not allocated with new.
        selector.setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy chosen(&selector, &TVCRegionCapture::selectedRegion);
        // The two numbers are the largest width and height a selection may have, which the
        // oversized drag below runs into.
        selector.startCapture(100, 50);
        QVERIFY(tvc::test::waitForWindowExposed(&selector));
        // Events sent to the widget: the X pointer stays where it is for the tests that follow.
        auto send = [&selector](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
            QMouseEvent event(type, pos, selector.mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&selector, &event);
        };
        // The buttons argument is the state after the event: the left button is held during press
        // and move, and no button is down at release.
        send(QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(400, 300), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);
        // The drag is confirmed from the selector's menu.
        QCOMPARE(chosen.count(), 0);
        selector.findChild<QPushButton *>(QStringLiteral("confirmBtn"))->click();
        QCOMPARE(chosen.count(), 1);
        // The drag from (10, 20) to (400, 300) spans 390 by 280 and is cut to 100 by 50, anchored
        // at the press point. The region is reported in screen coordinates, hence the selector's
        // own position is added.
        const QRect expected(selector.geometry().topLeft() + QPoint(10, 20), QSize(100, 50));
        QCOMPARE(chosen.first().first().toRect(), expected);
    }

    void removingInteractionItemHidesBrowserInteraction()
    {
        OBSScene scene = addScene("Browsers");
        makeCurrent(scene);
        OBSSceneItem page = addSource(scene, "browser_source", "Page");
        OBSSceneItem other = addSource(scene, "browser_source", "Other page");
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(rowNames(), (QStringList{"Other page", "Page"}));
        // Adding "Other page" left it selected, and the interaction is meant for "Page" in row 1,
        // so the selection is replaced before the action is triggered.
        sources()->clearSelection();
        sources()->selectionModel()->select(sources()->model()->index(1, 0), QItemSelectionModel::Select);
        main->on_actionInteract_triggered();
        obs_source_t *pageSource = obs_sceneitem_get_source(page);
        QCOMPARE(methodOf(pageSource), QString("ShowInteract"));

        QSignalSpy removed(main, &TVCBasic::sourceTreeItemRemoved);
        // Removing a browser item that is not the one being interacted with must leave the
        // interaction as it was.
        obs_sceneitem_remove(other);
        QVERIFY(removed.wait());
        QCOMPARE(methodOf(pageSource), QString("ShowInteract"));

        // The variable page still holds a reference to the removed item, which keeps its source,
        // and so pageSource, readable for the last check.
        obs_sceneitem_remove(page);
        QVERIFY(removed.wait());
        QCOMPARE(methodOf(pageSource), QString("HideInterct"));
        QVERIFY(!main->interactionItem);
    }

    void muteAllFollowsVisibility()
    {
        OBSScene scene = addScene("Audio");
        makeCurrent(scene);
        OBSSceneItem quiet = addSource(scene, "tvc_items_audio", "Quiet");
        OBSSceneItem loud = addSource(scene, "tvc_items_audio", "Loud");
        obs_source_t *quietSource = obs_sceneitem_get_source(quiet);
        obs_source_t *loudSource = obs_sceneitem_get_source(loud);
        // Muted up front, so "Loud" is the one audio item that keeps mute-all off.
        obs_source_set_muted(quietSource, true);
        QCOMPARE(rowNames(), (QStringList{"Loud", "Quiet"}));

        // Hiding the last unmuted audio item turns mute-all on.
        main->UpdateMuteAllState(false);
        sources()->SetRowVisible(0, false);
        QVERIFY(tvc::test::waitFor([&] { return main->IsAllMuted(); }));
        QVERIFY(!obs_sceneitem_visible(loud));
        // Hiding does not mute the source. Mute-all turned on because hidden items are left out of
        // the decision.
        QVERIFY(!obs_source_muted(loudSource));

        // Shown again while mute-all is on: muted, and remembered as muted.
        QSignalSpy visible(main, &TVCBasic::sceneItemVisibleChanged);
        sources()->SetRowVisible(0, true);
        QVERIFY(visible.wait());
        QVERIFY(obs_source_muted(loudSource));
        OBSDataAutoRelease settings = obs_source_get_private_settings(loudSource);
        QVERIFY(obs_data_get_bool(settings, "previous_muted"));

        // Removing an unmuted audio item leaves the rest to decide.
        obs_source_set_muted(loudSource, false);
        main->UpdateMuteAllState(false);
        QSignalSpy removed(main, &TVCBasic::sourceTreeItemRemoved);
        obs_sceneitem_remove(loud);
        QVERIFY(removed.wait());
        QVERIFY(main->IsAllMuted());
    }

    void removingASceneReevaluatesMuteAll()
    {
        OBSScene kept = addScene("Kept");
        OBSScene gone = addScene("Gone");
        makeCurrent(kept);
        OBSSceneItem quiet = addSource(kept, "tvc_items_audio", "Quiet A");
        // This item is in a scene that is not the current one. It still counts for mute-all, which
        // is why removing that scene can change the result.
        OBSSceneItem loud = addSource(gone, "tvc_items_audio", "Loud B");
        obs_source_set_muted(obs_sceneitem_get_source(quiet), true);
        QVERIFY(!obs_source_muted(obs_sceneitem_get_source(loud)));
        main->UpdateMuteAllState(false);

        // The only unmuted audio item goes with its scene: everything left is muted.
        obs_source_t *goneSource = obs_scene_get_source(gone);
        obs_source_remove(goneSource);
        // What libobs's removal notice runs (its handler is not connected here).
        main->RemoveScene(OBSSource(goneSource));
        QVERIFY(tvc::test::waitFor([&] { return main->IsAllMuted(); }));
    }

    void addSourceMenuOverRealCatalogue()
    {
        OBSScene scene = addScene("Menu");
        makeCurrent(scene);
        QWidget parent;
        std::unique_ptr<QMenu> menu(main->BuildAddSourceMenu(&parent));
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        QStringList ids;
        // Starts as true so that a separator at the very top fails the same check as two in a row.
        bool previousSeparator = true;
        for (QAction *action : actions) {
            QVERIFY2(!(action->isSeparator() && previousSeparator), "separator after a separator or first");
            previousSeparator = action->isSeparator();
            QVERIFY(!action->menu()); // neither monitor nor region capture is offered
            if (!action->isSeparator())
                ids << action->data().toString();
        }
        QCOMPARE(ids.last(), QString("group"));
        for (const char *id : {"image_source", "color_source_v3", "ffmpeg_source", "dshow_input", "browser_source",
                               "scene", "tvc_icon_3006"})
            QVERIFY2(ids.contains(id), id);
        QVERIFY(!ids.contains("color_source")); // deprecated
        // Scenes are themselves sources to libobs, so the entry could turn up twice, and exactly
        // one is expected.
        QCOMPARE(ids.count("scene"), 1);
        QWidgetAction *sceneEntry = nullptr;
        for (QAction *action : actions) {
            if (action->data().toString() == "scene")
                sceneEntry = qobject_cast<QWidgetAction *>(action);
        }
        QVERIFY(sceneEntry);
        QCOMPARE(sceneEntry->defaultWidget()->findChild<QLabel *>("text")->text(), TVCApp::LocaleText("Basic.Scene"));

        // Both capture kinds offered: one submenu, monitor before region.
        tvc::test::registerTestSource("talvo_region_source");
        tvc::test::registerTestSource("talvo_monitor_capture");
        menu.reset(main->BuildAddSourceMenu(&parent));
        QVERIFY(menu);
        QMenu *submenu = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->menu())
                submenu = action->menu();
            QVERIFY(action->data().toString() != "talvo_region_source");
        }
        QVERIFY(submenu);
        QStringList regionIds;
        for (QAction *action : submenu->actions())
            regionIds << action->data().toString();
        QCOMPARE(regionIds, (QStringList{"talvo_monitor_capture", "talvo_region_source"}));
    }

    void statisticsTypeNames_data()
    {
        // The icon rows use the types registered in initTestCase(). The name follows from the
        // type's icon, as "tvc_icon_1" gives "image". Where an icon has no statistics name, as for
        // 3006, 3010 and 0, the source id itself is returned.
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("scene") << QByteArray("scene") << "scene";
        QTest::newRow("group") << QByteArray("group") << "group";
        QTest::newRow("icon 1") << QByteArray("tvc_icon_1") << "image";
        const QByteArray ndi("\x4E\x44\x49\xE2\x84\x3F\x53\x6F\x75\x72\x63\x65", 12);
        QTest::newRow("icon 3002") << QByteArray("tvc_icon_3002") << QString::fromUtf8(ndi);
        QTest::newRow("icon 3012") << QByteArray("tvc_icon_3012") << "videoCaptureDevice";
        QTest::newRow("icon 3006") << QByteArray("tvc_icon_3006") << "tvc_icon_3006";
        QTest::newRow("icon 3010") << QByteArray("tvc_icon_3010") << "tvc_icon_3010";
        QTest::newRow("icon 0") << QByteArray("tvc_icon_0") << "tvc_icon_0";
        QTest::newRow("no id") << QByteArray() << "unknown";
    }

    void statisticsTypeNames()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, name);
        // constData() of a null QByteArray points to an empty string, so the "no id" row has to be
        // turned into a null pointer explicitly to reach that case.
        QCOMPARE(TVCBasic::GetSourceStatType(id.isNull() ? nullptr : id.constData()), name);
    }

    void acceptedDialogPostsActionRecord()
    {
        OBSScene scene = addScene("Adding");
        makeCurrent(scene);

        // Cancelled: nothing is created.
        auto cancel = onModal<TVCBasicSourceSelect>([](TVCBasicSourceSelect *dialog) { dialog->reject(); });
        main->AddSource("color_source_v3");
        QCOMPARE(rowNames(), QStringList());

        // The server keeps the requests of the whole run, so this count marks where those of this
        // test begin.
        const int before = server.requests().size();
        // The earlier watch stopped itself after its one dialog, so it cannot reject this second
        // one.
        auto accept = onModal<TVCBasicSourceSelect>([](TVCBasicSourceSelect *dialog) {
            dialog->nameEdit()->setText("Backdrop");
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        main->AddSource("color_source_v3");
        QCOMPARE(rowNames(), QStringList{"Backdrop"});
        // Two requests follow an accepted dialog: the action record and the source statistics.
        QVERIFY(server.waitForRequests(before + 2, 10000));

        QJsonObject record;
        QJsonObject analog;
        // The order of arrival is left open. The action record is recognised by its body being an
        // array, the statistics by their path.
        for (const auto &request : server.requests().mid(before)) {
            const QJsonDocument body = QJsonDocument::fromJson(request.body);
            if (body.isArray())
                record = body.array().first().toObject();
            else if (request.path.startsWith("/status/talvopc/source"))
                analog = body.object();
        }
        QCOMPARE(record.value("event1").toString(), QString("button"));
        QCOMPARE(record.value("event2").toString(), QString("source"));
        QCOMPARE(record.value("event3").toString(), QString("confirmed"));
        QCOMPARE(record.value("targetId").toString(), tvc_action_source_type("color_source_v3"));
        QCOMPARE(analog.value("sourceType").toString(), QString("colorPanel"));
    }

    void routesWithoutDialog()
    {
        OBSScene scene = addScene("Routes");
        makeCurrent(scene);
        // No NDI runtime here: the warning, and nothing added.
        QString warning;
        // The text is copied while the view exists, and reject() then lets the blocked AddSource()
        // call return.
        auto alert = onModal<TVCAlertView>([&warning](TVCAlertView *view) {
            if (auto *message = view->findChild<QLabel *>("message"))
                warning = message->text();
            view->reject();
        });
        main->AddSource("ndi_source");
        QCOMPARE(warning, TVCBasic::tr("Ndi.Source.NoRuntimeFound"));
        QCOMPARE(rowNames(), QStringList());

        // The reaction stickers never open the add-source dialog.
        bool dialogShown = false;
        // Should the dialog appear after all, it is rejected so that the test fails on the flag
        // below and does not hang in a modal loop.
        auto watch = onModal<TVCBasicSourceSelect>([&dialogShown](TVCBasicSourceSelect *dialog) {
            dialogShown = true;
            dialog->reject();
        });
        main->AddSource("talvo_sticker_reaction");
        // Leaves the 10 ms watch time for several ticks, so a dialog that opens through the event
        // loop would be noticed as well.
        QTest::qWait(100);
        QVERIFY(!dialogShown);
        // The reaction panel opens in its place.
        QWidget *panel = nullptr;
        // The panel is found by its class name among the top-level windows, as AddSource() gives
        // the test no pointer to it.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->inherits("TVCTalvoSticker"))
                panel = widget;
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        // The test did not create the panel, so it hides it and leaves its deletion to the owner.
        panel->hide();
    }
};

TVC_TEST_MAIN_STUDIO(tst_scene_items)
#include "tst_scene_items.moc"

// The main window's answers and reactions around its outputs, in a real main frame under libobs:
// source icons by type, state names and language codes, the frontend events' toasts, the docks'
// attach and detach with the saved layout, the main menu's copy entries, the paste entries, the
// scene enumerations and the projector host.
#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "TVCChannelDataAPI.h"
#include "TVCDialogView.h"
#include "TVCDock.h"
#include "TVCProjector.h"
#include "TestEnvironment.h"
#include "DockDoubleClick.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPluginLoader>
#include <QScreen>
#include <QtTest>

#include <list>
#include <string>

#include <util/config-file.h>

namespace {

// Runs one real main frame for the whole test class and calls the main window's functions on it
// directly. Source types are registered once at the start, because the icon lookup and the toast
// checks create or name sources by those ids. Results are read back from widgets, menu actions,
// the global config, the channel store or a captured log. These objects outlive a single test, so
// tests that change shared config or state write it back at their end. A failed check returns from
// the test before that reset.
config_t *global()
{
    // The cast is unchecked: it holds while the running application object is a TVCApp.
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

QIcon colourIcon(int shade)
{
    // The colour only tells the icons apart for a reader; the test compares cache keys. Shades
    // must stay within 0 to 255, and the values used run from 30 to 250.
    QPixmap pixmap(4, 4);
    pixmap.fill(QColor(shade, 0, 0));
    return QIcon(pixmap);
}

obs_source_t *makeSource(const char *id, const char *name)
{
    // Returns a new reference that the caller must release; the callers hold it in an
    // OBSSourceAutoRelease. No settings are passed, so the source starts with its type's defaults.
    return obs_source_create(id, name, nullptr, nullptr);
}

void setMixerHidden(obs_source_t *source, bool hidden)
{
    // libobs hands out a counted reference to the source's own settings object, so the flag
    // written here takes effect without being stored back.
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    obs_data_set_bool(settings, "mixer_hidden", hidden);
}

} // namespace

class tst_exit_window : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    // Read through the stage on each call, so it is usable only after initTestCase has started the
    // stage.
    TVCBasicForm *ui() const { return stage.main->form(); }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(1280, 720));
        // GetSourceIcon is given nothing but an id, so each icon type under test needs its own
        // registered source. The numeric types are cast because they are given here as plain
        // numbers.
        tvc::test::registerTestSource("tvc_icon_image", OBS_ICON_TYPE_IMAGE);
        tvc::test::registerTestSource("tvc_icon_display", OBS_ICON_TYPE_DESKTOP_CAPTURE);
        tvc::test::registerTestSource("tvc_icon_region", static_cast<obs_icon_type>(3005));
        tvc::test::registerTestSource("tvc_icon_3012", static_cast<obs_icon_type>(3012));
        tvc::test::registerTestSource("tvc_icon_reaction", static_cast<obs_icon_type>(3010));
        tvc::test::registerTestSource("tvc_icon_app_audio", static_cast<obs_icon_type>(3013));
        tvc::test::registerTestSource("talvo_chat_source");
        // Has the audio output flag, as the mixer and monitoring tests need a source that produces
        // sound.
        tvc::test::registerTestSource("tvc_exit_audio", OBS_ICON_TYPE_AUDIO_INPUT, OBS_SOURCE_AUDIO);
        stage.frame->show();
        // The dock tests ask isVisible, which is true only while the frame around the docks is
        // shown as well.
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
        stage.newScene("Exit Scene");
    }
    void cleanupTestCase() { stage.stop(); }

    // The property column names a property of the main window, except for talvoStickerIcon, which
    // the test reads through its own getter. The last two rows fix that "scene" is matched whole
    // and by case.
    void sourceIconByType_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("property");
        QTest::newRow("image") << "tvc_icon_image" << "imageIcon";
        QTest::newRow("display capture") << "tvc_icon_display" << "desktopCapIcon";
        QTest::newRow("3005 as display capture") << "tvc_icon_region" << "desktopCapIcon";
        QTest::newRow("reaction sticker") << "tvc_icon_reaction" << "talvoStickerIcon";
        QTest::newRow("application audio") << "tvc_icon_app_audio" << "appAudioIcon";
        QTest::newRow("3012 falls through") << "tvc_icon_3012" << "defaultIcon";
        QTest::newRow("scene") << "scene" << "sceneIcon";
        QTest::newRow("group") << "group" << "groupIcon";
        QTest::newRow("Scene is not scene") << "Scene" << "defaultIcon";
        QTest::newRow("scenes is not scene") << "scenes" << "defaultIcon";
    }
    // Gives each candidate property an icon of its own, so an answer taken from the wrong property
    // fails instead of matching by chance.
    void sourceIconByType()
    {
        QFETCH(QString, id);
        QFETCH(QString, property);
        const char *names[] = {"imageIcon", "desktopCapIcon", "defaultIcon", "sceneIcon", "groupIcon", "appAudioIcon"};
        int shade = 10;
        // The shade rises before use: imageIcon gets 30, desktopCapIcon 50 and so on up to 130 for
        // appAudioIcon. setProperty returns false for a name that is not a declared property, so a
        // renamed property fails here.
        for (const char *name : names)
            QVERIFY(stage.main->setProperty(name, colourIcon(shade += 20)));
        stage.main->SetTalvoStickerIcon(colourIcon(250));
        const QIcon expected = property == QLatin1String("talvoStickerIcon") ? stage.main->GetTalvoStickerIcon()
                                                                               : stage.main->property(property.toLatin1()).value<QIcon>();
        // Copies of a QIcon share their data and keep its cache key, so equal keys mean the very
        // same icon and not just a similar picture.
        QCOMPARE(stage.main->GetSourceIcon(id.toUtf8().constData()).cacheKey(), expected.cacheKey());
    }

    // The dark theme's rule fills the properties from the program's resources.
    void themeFillsTheIcons()
    {
        // Loaded before the sheet is applied. The library stays in memory after this loader object
        // goes out of scope.
        QPluginLoader theme(tvc::test::treePath(TVC_THEME_PLUGIN));
        QVERIFY2(theme.load(), qPrintable(theme.errorString()));
        QFile sheet(tvc::test::treePath(TVC_DARK_SHEET));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        TVCBasic *main = stage.main;
        const QString before = main->styleSheet();
        main->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        // Qt applies a sheet's property rules when the widget is polished; forcing that here lets
        // the properties be read at once.
        main->ensurePolished();
        for (const char *name : {"imageIcon", "bgmIcon", "talvoMobileIcon", "appAudioIcon"}) {
            // An icon whose picture could not be loaded gives a null pixmap.
            const QIcon icon = main->property(name).value<QIcon>();
            QVERIFY2(!icon.pixmap(16, 16).isNull(), name);
        }
        main->setStyleSheet(before);
    }

    void stateTextsAndLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("ko-KR") << "ko-KR" << "ko_kr";
        QTest::newRow("en-US") << "en-US" << "en_us";
        QTest::newRow("id-ID") << "id-ID" << "id_id";
        QTest::newRow("ja-JP falls back") << "ja-JP" << "en_us";
        QTest::newRow("lower case falls back") << "en_us" << "en_us";
    }
    // The locale comes from the row, while the state texts are fixed checks repeated with each
    // row. The values 10 and -1 lie outside the known states and must give an empty text.
    void stateTextsAndLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QCOMPARE(TVCBasic::supportLanguageOf(locale), language);
        QCOMPARE(TVCBasic::liveStateText(1), QStringLiteral("broadcastGo"));
        QCOMPARE(TVCBasic::liveStateText(9), QStringLiteral("streamEnd"));
        QVERIFY(TVCBasic::liveStateText(10).isEmpty());
        QCOMPARE(TVCBasic::recordStateText(6), QStringLiteral("recordStopped"));
        QVERIFY(TVCBasic::recordStateText(-1).isEmpty());
    }

    // The answer is a set of bits: 2 for live and 4 for recording, so both give 2 + 4 = 6. The
    // value 1 stands for neither. RecordStarting already counts as recording.
    void outputStateBitsFollowTheChannelStore_data()
    {
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("bits");
        QTest::newRow("nothing runs") << int(ChannelData::ReadyState) << int(ChannelData::RecordReady) << 1;
        QTest::newRow("live") << int(ChannelData::StreamStarted) << int(ChannelData::RecordReady) << 2;
        QTest::newRow("recording starts") << int(ChannelData::ReadyState) << int(ChannelData::RecordStarting) << 4;
        QTest::newRow("both") << int(ChannelData::StreamStarted) << int(ChannelData::RecordStarted) << 6;
    }
    void outputStateBitsFollowTheChannelStore()
    {
        QFETCH(int, live);
        QFETCH(int, record);
        QFETCH(int, bits);
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->setBroadcastState(ChannelData::LiveState(live));
        store->setRecordState(ChannelData::RecordState(record));
        // Keeps the event loop running until the store reports the new states, so the window is
        // asked only after both have arrived.
        QTRY_COMPARE(int(store->currentBroadcastState()), live);
        QTRY_COMPARE(int(store->currentRecordState()), record);
        QCOMPARE(stage.main->getCurrentOutputState(), bits);
        QCOMPARE(stage.main->getStreamState(), TVCBasic::liveStateText(live));
        QCOMPARE(stage.main->getRecordState(), TVCBasic::recordStateText(record));
        // The store is shared by the whole run, so both states go back to ready and are waited
        // for.
        store->setRecordState(ChannelData::RecordReady);
        store->setBroadcastState(ChannelData::ReadyState);
        QTRY_COMPARE(int(store->currentBroadcastState()), int(ChannelData::ReadyState));
        QTRY_COMPARE(int(store->currentRecordState()), int(ChannelData::RecordReady));
        // Delivers what the reset has posted before the next row sets its own states.
        QCoreApplication::processEvents();
    }

    void chatSourceToastWithoutChatPlatforms()
    {
        tvc::test::LogCapture log;
        // With no chat source in existence the same event must stay silent; the later call differs
        // only by the source created in between.
        TVCBasic::dispatchChatEvent(0, stage.main);
        const QString text = TVCApp::LocaleText("Chat.Toast.ChatSource.NoSupportChannel.WhenStreaming");
        QVERIFY(!log.contains(text));
        // The source is put in no scene: that it exists is enough for the toast. It lives until
        // the end of the test.
        OBSSourceAutoRelease chat = makeSource("talvo_chat_source", "Chat");
        TVCBasic::dispatchChatEvent(0, stage.main);
        QVERIFY(log.contains(text));
        // The chat pages hear the broadcast's end only through the frontend API's dispatch.
        TVCBasic::dispatchChatEvent(3, stage.main);
        QVERIFY(log.contains(QStringLiteral("\"liveEnd\""), "Chat-Source"));
    }

    // Without recording alongside the stream, events 1 and 5 each bring a toast, which makes 2.
    // With it, the pair counts as one start and brings 1.
    void hiddenAudioToast_data()
    {
        QTest::addColumn<bool>("recordWhenStreaming");
        QTest::addColumn<int>("toasts");
        QTest::newRow("stream only") << false << 2;
        QTest::newRow("record when streaming") << true << 1;
    }
    void hiddenAudioToast()
    {
        QFETCH(bool, recordWhenStreaming);
        QFETCH(int, toasts);
        OBSSourceAutoRelease audio = makeSource("tvc_exit_audio", "Hidden audio");
        // Both the hidden flag and the config value must be in place before the events, as the
        // toast is decided while they are handled.
        setMixerHidden(audio, true);
        config_set_bool(global(), "BasicWindow", "RecordWhenStreaming", recordWhenStreaming);
        // Created after the setup, so the count starts from nothing.
        tvc::test::LogCapture log;
        // The stream's start, then the recording's it brings.
        TVCBasic::dispatchChatEvent(1, stage.main);
        TVCBasic::dispatchChatEvent(5, stage.main);
        QCOMPARE(log.count(QStringLiteral("The Audio Mixer has an audio project set to 'Hide'."), "main/notice"), toasts);
        // Sends event 7 to end the episode, the same event that lets the monitoring toast appear
        // again in the next test.
        TVCBasic::onTalvoFrontendEvent(7, {}, stage.main);
        config_set_bool(global(), "BasicWindow", "RecordWhenStreaming", false);
    }

    void monitoringToastOncePerEpisode()
    {
        OBSSourceAutoRelease audio = makeSource("tvc_exit_audio", "Monitored audio");
        obs_source_set_monitoring_type(audio, OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
        // Read back so that a missing toast cannot come from a source that was not monitored in
        // the first place.
        QCOMPARE(obs_source_get_monitoring_type(audio), OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
        const QString text = TVCApp::LocaleText("living.rec.has.monitor");
        tvc::test::LogCapture log;
        // Starts from an ended episode, whatever earlier tests have sent.
        TVCBasic::onTalvoFrontendEvent(7, {}, stage.main);
        TVCBasic::dispatchChatEvent(5, stage.main);
        // A toast writes its text more than once (the window's line and the frame's).
        const int once = log.count(text);
        QVERIFY(once > 0);
        // A repeat of event 5 within the same episode adds nothing. If one toast writes 2 lines,
        // the count is still 2 here and becomes 4 after event 7 and another event 5.
        TVCBasic::dispatchChatEvent(5, stage.main);
        QCOMPARE(log.count(text), once);
        TVCBasic::onTalvoFrontendEvent(7, {}, stage.main);
        TVCBasic::dispatchChatEvent(5, stage.main);
        QCOMPARE(log.count(text), 2 * once);
        obs_source_set_monitoring_type(audio, OBS_MONITORING_TYPE_NONE);
    }

    // The dock moves to 20, 20 from the corner only when both offsets are below 20, and the answer
    // is then 0. Otherwise it stays and the answer is the vertical offset if that reaches 20, else
    // the horizontal one: 30, 25 answers 25.
    void offsetFloatingDock_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QPoint>("moved");
        QTest::newRow("19 px both") << QPoint(19, 19) << 0 << QPoint(20, 20);
        QTest::newRow("on the corner") << QPoint(0, 0) << 0 << QPoint(20, 20);
        QTest::newRow("20 px down") << QPoint(5, 20) << 20 << QPoint(5, 20);
        QTest::newRow("20 px right") << QPoint(20, 5) << 20 << QPoint(20, 5);
        QTest::newRow("vertical first") << QPoint(30, 25) << 25 << QPoint(30, 25);
    }
    void offsetFloatingDock()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, answer);
        QFETCH(QPoint, moved);
        // Without a parent the dock is a window of its own, so move and pos use screen
        // coordinates. In the first row it goes from 219, 169 to 220, 170.
        QDockWidget dock;
        const QPoint corner(200, 150);
        dock.move(corner + offset);
        QCOMPARE(TVCBasic::OffsetFloatingDock(stage.main, &dock, corner), answer);
        QCOMPARE(dock.pos(), corner + moved);
    }

    void unreadableDockStateGivesTheDefaultLayout()
    {
        config_set_string(global(), "BasicWindow", "DockState", "bm90IGEgZG9jayBzdGF0ZQ==");
        // Floating the dock first makes the reset observable: a RestoreDocks that did nothing
        // would otherwise pass the next check.
        ui()->scenesDock->setFloating(true);
        stage.main->RestoreDocks();
        QVERIFY(!ui()->scenesDock->isFloating());
        QVERIFY(ui()->scenesDock->isVisible() && ui()->sourcesDock->isVisible() && ui()->mixerDock->isVisible());
        for (const char *name : {"actionScenesAttachOrDetach", "actionSourcesAttachOrDetach", "actionMixerAttachOrDetach"}) {
            // The entries are looked up by object name under the main window. Each is unchecked
            // while its dock is attached.
            auto *entry = stage.main->findChild<QAction *>(QString::fromLatin1(name));
            QVERIFY2(entry && entry->isCheckable() && !entry->isChecked(), name);
        }
        // The docks' title-bar buttons.
        QCOMPARE(ui()->scenesDock->titleWidget()->buttonActions().size(), 2);
        QCOMPARE(ui()->sourcesDock->titleWidget()->buttonActions().first()->objectName(), QStringLiteral("addSourceBtn"));
        QAction *advanced = stage.main->findChild<QAction *>(QStringLiteral("audioAdvanced"));
        QVERIFY(advanced && ui()->mixerDock->titleWidget()->buttonActions().contains(advanced));
        // A second restore adds no second entry.
        stage.main->RestoreDocks();
        // The search covers all descendants, so a duplicate entry is found wherever it hangs.
        QCOMPARE(stage.main->findChildren<QAction *>(QStringLiteral("actionScenesAttachOrDetach")).size(), 1);
    }

    void dockDetachAndAttach_data()
    {
        QTest::addColumn<QString>("dock");
        QTest::newRow("scenes") << "scenesDock";
        QTest::newRow("sources") << "sourcesDock";
        QTest::newRow("mixer") << "mixerDock";
    }
    void dockDetachAndAttach()
    {
        QFETCH(QString, dock);
        // Begins each row docked, since a dock left floating would turn the first toggle around.
        stage.main->RestoreDocks();
        auto *target = stage.main->findChild<TVCDock *>(dock);
        QVERIFY(target && !target->isFloating());
        QAction *detach = stage.main->dockDetachAction(target);
        QVERIFY(detach);
        // Calls the handler directly, without a mouse. The action's text names what it would do
        // next, so it reads reattach while the dock floats and detach once it is docked.
        stage.main->handleDockDoubleClicked(target);
        QTRY_VERIFY(target->isFloating());
        QCOMPARE(detach->text(), TVCApp::LocaleText("main.mainframe.tooltip.reattach"));
        stage.main->handleDockDoubleClicked(target);
        QTRY_VERIFY(!target->isFloating());
        QCOMPARE(detach->text(), TVCApp::LocaleText("main.mainframe.tooltip.detach"));
    }

    void firstShowRestoresTheFullScreenState()
    {
        config_set_bool(global(), "BasicWindow", "FullScreenState", true);
        config_set_bool(global(), "BasicWindow", "MaximizedState", false);
        // The argument tells whether this is the first show. With false the stored full screen
        // state must be ignored, with true it is applied.
        stage.main->RestoreWindowState(false);
        QVERIFY(!stage.frame->getFullScreenState());
        stage.main->RestoreWindowState(true);
        QTRY_VERIFY(stage.frame->getFullScreenState());
        QVERIFY(ui()->scenesDock->isVisible() && ui()->mixerDock->isVisible());
        // Clears the stored flag as well as the window state, so that later tests run in a normal
        // frame.
        config_set_bool(global(), "BasicWindow", "FullScreenState", false);
        stage.frame->showNormal();
        QTRY_VERIFY(!stage.frame->getFullScreenState());
    }

    // A real double click on the scenes dock's title floats it, a second one docks it again.
    void doubleClickOnTheTitleDetachesTheScenesDock()
    {
        // The clicks come from this outside tool; if it is missing, the test fails rather than
        // being skipped.
        QVERIFY2(tvc::test::hasXdotool(), "xdotool is not installed");
        stage.main->RestoreDocks();
        TVCDock *dock = ui()->scenesDock;
        // Worked out again at each call, because the bar moves on the screen once the dock floats.
        // A bar 300 wide and 30 high gives the point 100, 15 before mapping.
        const auto title = [dock]() {
            QWidget *bar = dock->titleWidget();
            return bar->mapToGlobal(QPoint(bar->width() / 3, bar->height() / 2));
        };
        const auto toggleFloating = [&](bool floating) { return tvc::test::toggleDockFloating(dock, title, floating); };
        QVERIFY(toggleFloating(true));
        QTRY_VERIFY(dock->isVisible());
        QVERIFY(stage.main->findChild<QAction *>(QStringLiteral("actionScenesAttachOrDetach"))->isChecked());
        QVERIFY(toggleFloating(false));
        QVERIFY(!stage.main->findChild<QAction *>(QStringLiteral("actionScenesAttachOrDetach"))->isChecked());
    }

    void doubleClickOnAnotherDockIsIgnored()
    {
        // Lives on the stack with the main window as parent, so it must be taken out of the layout
        // before the function ends.
        TVCDock other(stage.main);
        other.setObjectName(QStringLiteral("otherDock"));
        stage.main->addDockWidget(Qt::LeftDockWidgetArea, &other);
        stage.main->handleDockDoubleClicked(&other);
        // A null dock must be accepted too.
        stage.main->handleDockDoubleClicked(nullptr);
        // Lets a queued change of the dock come through before checking that there was none.
        QCoreApplication::processEvents();
        QVERIFY(!other.isFloating());
        stage.main->removeDockWidget(&other);
    }

    void pasteReferenceOfAGroupAlreadyInTheScene()
    {
        stage.newScene("Paste Scene");
        obs_sceneitem_t *item = stage.addColour("Grouped colour");
        // Moves the item into the new group, so the scene then holds the group with the colour
        // inside it.
        obs_sceneitem_t *group = obs_scene_insert_group(stage.scene, "Copied group", &item, 1);
        QVERIFY(group);
        stage.select({group});
        stage.main->on_actionCopySource_triggered();
        // Enabled by hand, so the later check shows that UpdatePasteActions blocks the reference
        // without turning the duplicate off.
        ui()->actionPasteDup->setEnabled(true);
        stage.main->UpdatePasteActions();
        QVERIFY(!ui()->actionPasteRef->isEnabled());
        QVERIFY(ui()->actionPasteDup->isEnabled());

        // In a scene without the group the reference may be pasted.
        OBSSceneAutoRelease other = obs_scene_create("Other Scene");
        stage.main->SetCurrentScene(obs_scene_get_source(other));
        stage.main->UpdatePasteActions();
        QVERIFY(ui()->actionPasteRef->isEnabled());
        // The current scene goes back before the other scene's reference is released at the end of
        // the function.
        stage.main->SetCurrentScene(obs_scene_get_source(stage.scene));
    }

    // The expected order is topmost first, with a group's members right after the group.
    void collectSceneItemsSkipsCollapsedGroups_data()
    {
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("expanded") << false << QStringList{"Top", "Group", "Inner", "Bottom"};
        QTest::newRow("collapsed") << true << QStringList{"Top", "Group", "Bottom"};
    }
    void collectSceneItemsSkipsCollapsedGroups()
    {
        QFETCH(bool, collapsed);
        QFETCH(QStringList, names);
        stage.newScene("Collect Scene");
        stage.addColour("Bottom");
        obs_sceneitem_t *inner = stage.addColour("Inner");
        obs_sceneitem_t *group = obs_scene_insert_group(stage.scene, "Group", &inner, 1);
        stage.addColour("Top");
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(group);
        obs_data_set_bool(settings, "collapsed", collapsed);
        std::list<OBSSceneItem> items;
        // libobs enumerates from the bottom item upwards, so the callback has to build the list in
        // reverse. Bottom, Group, Top become Top, Group, Bottom, with Inner after Group when it is
        // expanded.
        obs_scene_enum_items(stage.scene, TVCBasic::collectSceneItems, &items);
        QStringList listed;
        for (const OBSSceneItem &entry : items)
            listed << QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(entry)));
        QCOMPARE(listed, names);
    }

    void smallAnswers()
    {
        // The two camera ids give different texts; a type with no such text, and null, give an
        // empty one.
        QCOMPARE(TVCBasic::GetDeviceExceptionText("dshow_input"), TVCApp::LocaleText("main.message.error.talvo.deviceexception"));
        QCOMPARE(TVCBasic::GetDeviceExceptionText("dshow_input_obs"), TVCApp::LocaleText("main.message.error.deviceexception"));
        QVERIFY(TVCBasic::GetDeviceExceptionText("color_source_v3").isEmpty());
        QVERIFY(TVCBasic::GetDeviceExceptionText(nullptr).isEmpty());
        // No channel selected counts as shopping-only.
        QVERIFY(TVCBasic::isOnlyShoppingLiveSelected());
    }

    void mainMenuCopyEntriesFollowTheSelection()
    {
        auto *menu = new TVCPopupMenu(stage.frame);
        // The menu is set before initMainMenu fills it; the search for the laboratory entry
        // confirms that it was filled.
        stage.main->setMainMenu(menu);
        stage.main->initMainMenu();
        QAction *laboratory = menu->findChild<QAction *>(QStringLiteral("actionLaboratory"));
        QVERIFY(laboratory);
        stage.newScene("Menu Scene");
        obs_sceneitem_t *item = stage.addColour("Menu colour");
        // The source list must know the new item before it can be selected.
        stage.sources()->ReloadItems(stage.scene);
        stage.sources()->clearSelection();
        // The menu is not opened; emitting its signal is what refreshes the copy entries from the
        // selection.
        emit menu->shown();
        QVERIFY(!ui()->actionCopySource->isEnabled() && !ui()->actionCopyFilters->isEnabled());
        QVERIFY(!stage.main->isOnlySelectedItem(item));
        stage.select({item});
        emit menu->shown();
        QVERIFY(ui()->actionCopySource->isEnabled() && ui()->actionCopyFilters->isEnabled());
        QVERIFY(stage.main->isOnlySelectedItem(item));
        // The main window lets go of the menu before it is deleted.
        stage.main->setMainMenu(nullptr);
        delete menu;
    }

    void projectorHostTurnsOnTopOnItsFirstShowOnly()
    {
        config_set_bool(global(), "BasicWindow", "ProjectorAlwaysOnTop", true);
        TVCDialogView *host = nullptr;
        TVCProjector *projector = nullptr;
        // Fills host and projector through reference parameters. This windowed case is given no
        // source and -1 as the monitor.
        stage.main->CreateProjectorHost(host, projector, nullptr, -1, QStringLiteral("Windowed"), int(ProjectorType::Preview));
        QVERIFY(host && projector);
        // The size of 480 by 320 is scaled by the host's own screen, so the expected value is
        // scaled the same way.
        QCOMPARE(host->size(), QSize(TVCDpiHelper::calculate(host, 480), TVCDpiHelper::calculate(host, 320)));
        host->show();
        QTRY_VERIFY(host->windowFlags() & Qt::WindowStaysOnTopHint);
        // The user's later choice holds over a second show.
        host->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        // Changing a window flag hides a widget, so it is shown again. The hide and show after
        // that test a plain repeat.
        host->show();
        host->hide();
        host->show();
        QCoreApplication::processEvents();
        QVERIFY(!(host->windowFlags() & Qt::WindowStaysOnTopHint));
        delete host;
        config_set_bool(global(), "BasicWindow", "ProjectorAlwaysOnTop", false);
    }

    void fullScreenProjectorHostCoversItsScreen()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        // Takes the last screen, which is index 0 when there is just one.
        const int monitor = screens.size() - 1;
        TVCDialogView *host = nullptr;
        TVCProjector *projector = nullptr;
        stage.main->CreateProjectorHost(host, projector, nullptr, monitor, QStringLiteral("Full"), int(ProjectorType::Preview));
        // Compares with the screen's whole geometry, not with the area left free by panels.
        QCOMPARE(host->geometry(), screens.at(monitor)->geometry());
        QVERIFY(!host->getHasCaption());
        delete host;
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file.
TVC_TEST_MAIN_STUDIO(tst_exit_window)
#include "tst_exit_window.moc"

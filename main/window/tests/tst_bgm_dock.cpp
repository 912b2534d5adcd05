// The music dock over the real background-music source under libobs, driven through the main
// window's hooks: which source is current, the commands as the source takes them in, the
// play-mode machine, stopping every source, the scene-item hooks and the media events.
#include "HttpTestServer.h"
#include "ItemsTestStage.h"
#include "MediaSlider.h"
#include "MediaProbe.h"
#include "ObsPluginModule.h"
#include "TVCBackgroundMusicView.h"
#include "TVCBgmDragView.h"
#include "TVCNetworkMonitor.h"
#include "TVCToastMsgFrame.h"
#include "TestFiles.h"
#include "TestEnvironment.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "TestPaths.h"

#include <private/qobject_p.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The dock's slots as the main window invokes them queued: name and first text argument.
class QueuedCalls : public QObject {
public:
    explicit QueuedCalls(QObject *target) : target(target) { target->installEventFilter(this); }
    ~QueuedCalls() override { target->removeEventFilter(this); }

    QStringList calls;
    // Also told of each call with its arguments (args[1] the first).
    std::function<void(const QMetaMethod &, void **)> onCall;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == target && event->type() == QEvent::MetaCall) {
            auto *call = static_cast<QMetaCallEvent *>(event);
            const QMetaMethod method = target->metaObject()->method(call->id());
            if (onCall && call->args())
                onCall(method, call->args());
            QString text = QString::fromLatin1(method.name());
            if (method.parameterCount() > 0 && method.parameterType(0) == QMetaType::QString && call->args())
                text += QLatin1Char(':') + *static_cast<const QString *>(call->args()[1]);
            calls << text;
        }
        return false;
    }

private:
    QObject *target;
};

OBSDataAutoRelease stateOf(obs_source_t *source)
{
    OBSDataAutoRelease state = obs_data_create();
    obs_data_set_string(state, "method", "get_current_url");
    obs_source_get_private_data(source, state.Get());
    return state;
}

QStringList titlesOf(obs_source_t *source)
{
    QStringList titles;
    for (const TVCBgmItemData &item : TVCBgmItemData::ReadList(stateOf(source)))
        titles << item.title;
    return titles;
}

TVCBgmItemData song(const QString &title, const QString &path)
{
    TVCBgmItemData item;
    item.title = title;
    item.producer = QStringLiteral("Tester");
    item.duration_type = 0;
    item.is_local_file = true;
    item.SetUrl(path, 0);
    item.SetDuration(0, 2);
    return item;
}

} // namespace

class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { static_cast<TVCApp *>(qApp)->mainWindow = main; }
};

class tst_bgm_dock : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    QTemporaryDir folder;
    QString tone;
    QString longTone; // 200 s
    TVCBackgroundMusicView *dock = nullptr;

    // A background-music source with its stored loop and play-mode flags, added to target.
    obs_sceneitem_t *addMusic(const char *name, bool loop, bool inOrder = true, bool random = false,
                              obs_scene_t *target = nullptr)
    {
        OBSSourceAutoRelease source = obs_source_create(kBgmSourceId, name, nullptr, nullptr);
        OBSDataAutoRelease priv = obs_source_get_private_settings(source);
        obs_data_set_bool(priv, "is_loop", loop);
        obs_data_set_bool(priv, "play in order", inOrder);
        obs_data_set_bool(priv, "random play", random);
        return obs_scene_add(target ? target : stage.scene.Get(), source);
    }

    // A source of that name, current in the dock, playing the 200 s song; null if it did not.
    void playLongSong(const char *name, obs_source_t **playing)
    {
        *playing = nullptr;
        obs_sceneitem_t *item = addMusic(name, true);
        QTRY_COMPARE(dock->currentSourceName(), QString::fromLatin1(name));
        TVCBgmItemData longSong = song(QStringLiteral("Long"), longTone);
        longSong.SetDuration(0, 200);
        dock->OnAddCachePlayList({longSong});
        dock->OnPlayListItemDoublePressed(dock->playListView()->model()->index(0, 0));
        obs_source_t *source = obs_sceneitem_get_source(item);
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_media_get_state(source), OBS_MEDIA_STATE_PLAYING, 20000);
        QTRY_VERIFY(obs_source_media_get_duration(source) > 0);
        *playing = source;
    }

    // The queued work of the window and the dock, done.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QStackedWidget *stack() const { return dock->findChild<QStackedWidget *>(QStringLiteral("stackedWidget")); }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(640, 360));
        TVCAppTestAccess::setMainWindow(stage.main);
        stage.main->InitTVCCallbacks();
        obs_audio_info audio = {};
        audio.samples_per_sec = 48000;
        audio.speakers = SPEAKERS_STEREO;
        QVERIFY(obs_reset_audio(&audio));
        for (const char *module : {"obs-ffmpeg", "text-freetype2", "obs-filters"})
            QVERIFY2(tvc::test::loadStockModule(module), module);
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-bgm-plugins"));
        tone = folder.filePath(QStringLiteral("tone.wav"));
        longTone = folder.filePath(QStringLiteral("long.wav"));
        for (const auto &[path, seconds] : {std::pair{tone, 2}, std::pair{longTone, 200}}) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {"-loglevel", "error", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                          "-ac", "1", "-ar", "8000", "-c:a", "pcm_s16le", path});
            QVERIFY(ffmpeg.waitForFinished(60000));
            QCOMPARE(ffmpeg.exitCode(), 0);
        }
        stage.main->createBackgroundMusicView();
        dock = stage.main->backgroundMusicView();
        QVERIFY(dock && !dock->isVisible());
    }

    void cleanupTestCase()
    {
        stage.clearScenes();
        TVCAppTestAccess::setMainWindow(nullptr);
        stage.stop();
    }

    void init()
    {
        stage.newScene("Scene");
        settle();
    }

    void sceneWithoutMusicShowsNoSourcePage()
    {
        stage.addColour("Colour");
        settle();
        dock->SelectSource();
        QCOMPARE(stack()->currentWidget()->objectName(), QStringLiteral("noSourcePage"));
        QVERIFY(dock->currentSourceName().isEmpty());
        QCOMPARE(dock->currentSceneItem(), 0ULL);
    }

    // A new source becomes current with loop on, whatever it stored; selecting one applies its own.
    void newSourceGetsLoopOn()
    {
        obs_sceneitem_t *first = addMusic("Music A", false);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Music A"));
        QVERIFY(obs_data_get_bool(stateOf(obs_sceneitem_get_source(first)), "is_loop"));

        obs_sceneitem_t *second = addMusic("Music B", false);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Music B"));
        // Selected again, the first keeps its stored loop (now on); the second turns off and stays so.
        OBSDataAutoRelease off = obs_data_create();
        obs_data_set_string(off, "method", "bgm_loop");
        obs_data_set_bool(off, "is_loop", false);
        obs_source_set_private_data(obs_sceneitem_get_source(second), off);
        dock->SetSourceSelect(QStringLiteral("Music A"), reinterpret_cast<qulonglong>(first), true);
        QCOMPARE(dock->currentSourceName(), QStringLiteral("Music A"));
        dock->SetSourceSelect(QStringLiteral("Music B"), reinterpret_cast<qulonglong>(second), true);
        QVERIFY(!obs_data_get_bool(stateOf(obs_sceneitem_get_source(second)), "is_loop"));
    }

    void playModes_data()
    {
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<bool>("random");
        QTest::addColumn<int>("mode");
        QTest::newRow("both") << true << true << int(TVCBackgroundMusicView::RandomMode);
        QTest::newRow("neither") << false << false << int(TVCBackgroundMusicView::InOrderMode);
        QTest::newRow("random") << false << true << int(TVCBackgroundMusicView::RandomMode);
        QTest::newRow("in order") << true << false << int(TVCBackgroundMusicView::InOrderMode);
    }

    void playModes()
    {
        QFETCH(bool, inOrder);
        QFETCH(bool, random);
        QFETCH(int, mode);
        obs_sceneitem_t *item = addMusic("Modes", false, inOrder, random);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Modes"));
        settle();
        QCOMPARE(int(dock->playMode()), mode);
        obs_source_t *source = obs_sceneitem_get_source(item);
        QCOMPARE(obs_data_get_bool(stateOf(source), "random play"), mode == TVCBackgroundMusicView::RandomMode);
        QCOMPARE(obs_data_get_bool(stateOf(source), "play in order"), mode == TVCBackgroundMusicView::InOrderMode);
    }

    void modeButtonToggles()
    {
        obs_sceneitem_t *item = addMusic("Toggle", false);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Toggle"));
        obs_source_t *source = obs_sceneitem_get_source(item);
        // The player's buttons work while a song plays.
        dock->OnAddCachePlayList({song(QStringLiteral("Tone"), tone)});
        dock->OnPlayListItemDoublePressed(dock->playListView()->model()->index(0, 0));
        auto *button = dock->findChild<QPushButton *>(QStringLiteral("refreshBtn"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 20000);
        QCOMPARE(dock->playMode(), TVCBackgroundMusicView::InOrderMode);
        button->click();
        settle();
        QCOMPARE(dock->playMode(), TVCBackgroundMusicView::RandomMode);
        QVERIFY(obs_data_get_bool(stateOf(source), "random play"));
        QVERIFY(!obs_data_get_bool(stateOf(source), "play in order"));
        QCOMPARE(button->property("playMode").toString(), QStringLiteral("random"));
        button->click();
        settle();
        QCOMPARE(dock->playMode(), TVCBackgroundMusicView::InOrderMode);
        QVERIFY(obs_data_get_bool(stateOf(source), "play in order"));
        QVERIFY(!obs_data_get_bool(stateOf(source), "random play"));
        QCOMPARE(button->property("playMode").toString(), QStringLiteral("inOrder"));
        obs_source_media_stop(source);
    }

    // Songs go to the head of the playlist in the order chosen, in the source and in the view.
    void addedSongsLeadThePlaylist()
    {
        obs_sceneitem_t *item = addMusic("List", false);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("List"));
        obs_source_t *source = obs_sceneitem_get_source(item);
        auto make = [this](const char *title) {
            const QString path = folder.filePath(QString::fromLatin1(title) + QStringLiteral(".wav"));
            QFile::copy(tone, path);
            return song(QString::fromLatin1(title), path);
        };
        dock->OnAddCachePlayList({make("X"), make("Y")});
        dock->OnAddCachePlayList({make("A"), make("B"), make("C")});
        const QStringList expected{"A", "B", "C", "X", "Y"};
        QCOMPARE(titlesOf(source), expected);
        QStringList shown;
        for (const TVCBgmItemData &row : dock->GetPlayListDatas())
            shown << row.title;
        QCOMPARE(shown, expected);
        QVERIFY(dock->IsUrlInPlayList(folder.filePath(QStringLiteral("B.wav"))));

        // A reorder goes to the source, and the view reads the source's new order back.
        dock->OnPlayListItemRowChanged(0, 4);
        QCOMPARE(titlesOf(source), (QStringList{"B", "C", "X", "Y", "A"}));
        QCOMPARE(dock->playListView()->GetData(4).title, QStringLiteral("A"));

        // Deleting leaves the other songs, in both.
        dock->OnDelButtonClicked(dock->playListView()->GetData(0));
        QCOMPARE(titlesOf(source), (QStringList{"C", "X", "Y", "A"}));
        QCOMPARE(dock->playListView()->GetCount(), 4);
    }

    // The empty song goes only to the sources whose items are in the current scene.
    void stopAllStaysInTheCurrentScene()
    {
        OBSSceneAutoRelease other = obs_scene_create("Other");
        stage.addTile(other);
        obs_sceneitem_t *there = addMusic("There", true, true, false, other);
        stage.main->SetCurrentScene(obs_scene_get_source(stage.scene));
        stage.sources()->ReloadItems(stage.scene);
        settle();
        obs_sceneitem_t *here = addMusic("Here", true);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Here"));
        auto chosen = [](obs_sceneitem_t *item) {
            OBSDataAutoRelease priv = obs_source_get_private_settings(obs_sceneitem_get_source(item));
            return QString::fromUtf8(obs_data_get_string(priv, "music"));
        };
        for (obs_sceneitem_t *item : {here, there}) {
            OBSDataAutoRelease command = obs_data_create();
            song(QStringLiteral("Tone"), tone).WriteTo(command);
            obs_data_set_string(command, "method", "bgm_play");
            obs_source_set_private_data(obs_sceneitem_get_source(item), command);
            QCOMPARE(chosen(item), tone);
        }
        QCOMPARE(stage.main->EnumAllBgmSource().size(), size_t(2));
        stage.main->StopAllBgmSources();
        QCOMPARE(chosen(here), QString());
        QCOMPARE(chosen(there), tone);
    }

    // A group with music in it tells the dock that the scene changed, nothing more; removing
    // nested groups removes each music item once, from the top of the list down.
    void groupHooks()
    {
        obs_sceneitem_t *music = addMusic("Grouped", false);
        settle();
        QueuedCalls calls(dock);
        obs_sceneitem_t *inner = obs_scene_insert_group(stage.scene, "Inner", &music, 1);
        settle();
        calls.calls.clear();
        stage.main->AddBgmItem(OBSSceneItem(inner));
        settle();
        QCOMPARE(calls.calls, QStringList{QStringLiteral("OnSceneChanged")});

        // Outer holds Second and the group Middle, which holds Deep.
        obs_sceneitem_t *outer = obs_scene_add_group2(stage.scene, "Outer", true);
        obs_scene_t *outerScene = obs_sceneitem_group_get_scene(outer);
        obs_sceneitem_t *middle = obs_scene_add_group2(outerScene, "Middle", true);
        addMusic("Deep", false, true, false, obs_sceneitem_group_get_scene(middle));
        addMusic("Second", false, true, false, outerScene);
        settle();
        calls.calls.clear();
        stage.main->RemoveBgmItem(OBSSceneItem(outer));
        settle();
        QCOMPARE(calls.calls, (QStringList{QStringLiteral("RemoveSourceAndRefresh:Second"),
                                           QStringLiteral("RemoveSourceAndRefresh:Deep")}));
    }

    // The dock follows the top-most selected music item, or the one just selected.
    void selectionHooks()
    {
        obs_sceneitem_t *lower = addMusic("Lower", false);
        obs_sceneitem_t *upper = addMusic("Upper", false);
        settle();
        QueuedCalls calls(dock);
        // The selection is changed first, its own signals done; then the hook is asked.
        auto hook = [&](obs_sceneitem_t *changed, bool selected) {
            obs_sceneitem_select(changed, selected);
            settle();
            calls.calls.clear();
            stage.main->SetBgmItemSelected(OBSSceneItem(changed), selected);
            settle();
            return calls.calls;
        };
        obs_sceneitem_select(upper, true);
        QCOMPARE(hook(lower, true), QStringList{QStringLiteral("SetSourceSelect:Upper")});
        QCOMPARE(hook(upper, false), QStringList{QStringLiteral("SetSourceSelect:Lower")});
        QCOMPARE(hook(lower, false), QStringList());
    }

    // The source's media events reach the dock through the main window: the play button and the row.
    void mediaEventsReachThePlayer()
    {
        obs_sceneitem_t *item = addMusic("Player", true);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Player"));
        dock->OnAddCachePlayList({song(QStringLiteral("Tone"), tone)});
        auto *play = dock->findChild<QPushButton *>(QStringLiteral("playBtn"));
        QCOMPARE(play->property("state").toString(), QStringLiteral("play"));
        obs_source_t *source = obs_sceneitem_get_source(item);
        dock->OnPlayListItemDoublePressed(dock->playListView()->model()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(play->property("state").toString(), QStringLiteral("pause"), 20000);
        QTRY_COMPARE(dock->playListView()->GetCurrentData().media_status, MediaStatusPlaying);
        QCOMPARE(dock->playListView()->GetCurrentData().title, QStringLiteral("Tone"));
        dock->OnPlayButtonClicked();
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_media_get_state(source), OBS_MEDIA_STATE_PAUSED, 20000);
        QTRY_COMPARE(play->property("state").toString(), QStringLiteral("play"));
        QTRY_COMPARE(dock->playListView()->GetCurrentData().media_status, MediaStatusPaused);
        obs_source_media_stop(source);
    }

    // Half way along the slider of a 200 s song is 01:40.
    void sliderSeeks()
    {
        obs_source_t *source = nullptr;
        playLongSong("Seek", &source);
        if (!source)
            return;
        dock->SliderClicked(512);
        auto *current = dock->findChild<QLabel *>(QStringLiteral("currentTimeLabel"));
        QCOMPARE(current->text(), QStringLiteral("01:40"));
        QTRY_VERIFY_WITH_TIMEOUT(obs_source_media_get_time(source) >= 100000, 20000);
        dock->SliderReleased(512);
        obs_source_media_stop(source);
    }

    // A press and release on the slider taken in one go (a fast click) seeks and lets the
    // slider follow the song again.
    void fastClickLeavesTheSliderFollowing()
    {
        obs_source_t *source = nullptr;
        playLongSong("Fast", &source);
        if (!source)
            return;
        auto *slider = dock->findChild<MediaSlider *>(QStringLiteral("playingSlider"));
        QTRY_VERIFY(slider->isEnabled());
        const QPoint middle(slider->width() / 2, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, middle);
        QTRY_VERIFY_WITH_TIMEOUT(obs_source_media_get_time(source) >= 100000, 20000);
        // A 200 s song moves the handle about 5 steps of 1024 a second.
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() > 520, 20000);
        obs_source_media_stop(source);
    }

    // A seek near the end of a song, then on to the next one (by the song's end, by the next
    // button, by a resume after a pause there): the next song starts at 00:00 in the source and
    // in the dock.
    void nextSongStartsAtItsBeginning_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("runs into it") << QStringLiteral("end");
        QTest::newRow("next button") << QStringLiteral("next");
        QTest::newRow("resumed into it") << QStringLiteral("resume");
    }
    void nextSongStartsAtItsBeginning()
    {
        QFETCH(QString, way);
        const QByteArray name = "Next " + way.toUtf8();
        obs_sceneitem_t *item = addMusic(name.constData(), false);
        QTRY_COMPARE(dock->currentSourceName(), QString::fromUtf8(name));
        QVector<TVCBgmItemData> songs;
        // Lengths of their own, so that the source's duration tells which song it has open.
        for (const auto &[title, seconds] : {std::pair{"One", 4}, std::pair{"Two", 6}, std::pair{"Three", 8}}) {
            const QString path = folder.filePath(QStringLiteral("%1-%2-%3s.wav").arg(way, QString::fromLatin1(title)).arg(seconds));
            QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=330:duration=%1").arg(seconds),
                                              "-ac", "1", "-ar", "8000", "-c:a", "pcm_s16le", path}));
            TVCBgmItemData entry = song(QString::fromLatin1(title), path);
            entry.SetDuration(0, seconds);
            songs << entry;
        }
        dock->OnAddCachePlayList(songs);
        const QVector<TVCBgmItemData> rows = dock->playListView()->GetAllData();
        int first = -1;
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].title == QLatin1String("One"))
                first = row;
        QVERIFY(first >= 0);
        obs_source_t *source = obs_sceneitem_get_source(item);
        dock->OnPlayListItemDoublePressed(dock->playListView()->model()->index(first, 0));
        const auto title = [&]() { return QString::fromUtf8(obs_data_get_string(stateOf(source), "title")); };
        QTRY_COMPARE_WITH_TIMEOUT(dock->playListView()->GetCurrentData().media_status, MediaStatusPlaying, 20000);
        QTRY_VERIFY(obs_source_media_get_duration(source) > 0);
        QVERIFY(obs_source_media_get_duration(source) < 5000);
        QCOMPARE(title(), QStringLiteral("One"));
        auto *slider = dock->findChild<MediaSlider *>(QStringLiteral("playingSlider"));
        QTRY_VERIFY(slider->isEnabled());
        if (way == QLatin1String("resume")) {
            dock->OnPlayButtonClicked();
            QTRY_COMPARE_WITH_TIMEOUT(obs_source_media_get_state(source), OBS_MEDIA_STATE_PAUSED, 20000);
        }
        // Nine tenths along the slider: 3.6 s of 4.
        const QPoint near(slider->width() * 9 / 10, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, near);
        QTest::mouseMove(slider, QPoint(near.x() + 1, near.y()));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(near.x() + 1, near.y()));
        // A paused song takes its new place when it plays on.
        if (way == QLatin1String("resume"))
            dock->OnPlayButtonClicked();
        QTRY_VERIFY_WITH_TIMEOUT(obs_source_media_get_time(source) >= 3000 || title() != QLatin1String("One"), 20000);
        if (way == QLatin1String("next"))
            QTest::mouseClick(dock->findChild<QPushButton *>(QStringLiteral("nextBtn")), Qt::LeftButton);

        // The first time the source and the dock show for the next song. The source's time, less
        // the time since the first song was last seen open (a loaded machine only makes that
        // larger), is where the next song started.
        auto *current = dock->findChild<QLabel *>(QStringLiteral("currentTimeLabel"));
        bool started = false;
        int64_t startedAt = 0;
        qint64 firstSongSeen = 0;
        QString shown;
        QElapsedTimer waited;
        waited.start();
        while ((!started || shown.isEmpty()) && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const int64_t duration = obs_source_media_get_duration(source);
            if (duration > 0 && duration < 5000)
                firstSongSeen = waited.elapsed();
            if (!started && obs_source_media_get_state(source) == OBS_MEDIA_STATE_PLAYING && duration >= 5000) {
                started = true;
                startedAt = obs_source_media_get_time(source) - (waited.elapsed() - firstSongSeen);
            }
            const TVCBgmItemData row = dock->playListView()->GetCurrentData();
            if (shown.isEmpty() && row.title != QLatin1String("One") && row.media_status == MediaStatusPlaying)
                shown = current->text();
        }
        QVERIFY(started);
        QVERIFY2(startedAt < 1000, qPrintable(QString::number(startedAt)));
        QCOMPARE(shown, QStringLiteral("00:00"));
        obs_source_media_stop(source);
    }

    // The dock hears the state a change was about, not the state when the change is relayed: an
    // opening that is over by then still reaches it (it answers each opening to the source).
    void relayedStateIsTheChangedOne()
    {
        obs_sceneitem_t *item = addMusic("Relayed", false);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Relayed"));
        dock->OnAddCachePlayList({song(QStringLiteral("Tone"), longTone)});
        obs_source_t *source = obs_sceneitem_get_source(item);
        QList<int> relayed;
        QueuedCalls calls(dock);
        calls.onCall = [&relayed](const QMetaMethod &method, void **args) {
            if (method.name() == "OnMediaStateChanged")
                relayed << int(*static_cast<const obs_media_state *>(args[2]));
        };
        dock->OnPlayListItemDoublePressed(dock->playListView()->model()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_media_get_state(source), OBS_MEDIA_STATE_PLAYING, 20000);
        // The source's own relay of its playing state comes after the state is set: it is waited
        // for, so that it does not arrive beside the relay under test.
        QTRY_VERIFY_WITH_TIMEOUT(relayed.contains(int(OBS_MEDIA_STATE_PLAYING)), 20000);
        settle();
        relayed.clear();
        calldata_t data = {};
        calldata_set_ptr(&data, "source", source);
        calldata_set_int(&data, "state", OBS_MEDIA_STATE_OPENING);
        TVCBasic::BgmMediaStateChanged(nullptr, &data);
        calldata_free(&data);
        settle();
        QCOMPARE(relayed, QList<int>{int(OBS_MEDIA_STATE_OPENING)});
        obs_source_media_stop(source);
    }

    // A song paused, moved on and played again stays the source's and the dock's song: the
    // player shows it at the new place (the resume is no new opening).
    void resumeAfterASeekKeepsTheSong()
    {
        obs_sceneitem_t *item = addMusic("Resumed", false);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Resumed"));
        const QString path = folder.filePath(QStringLiteral("ten.wav"));
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-ac", "1", "-ar", "8000",
                                      "-c:a", "pcm_s16le", path}));
        TVCBgmItemData ten = song(QStringLiteral("Ten"), path);
        ten.SetDuration(0, 10);
        dock->OnAddCachePlayList({ten});
        obs_source_t *source = obs_sceneitem_get_source(item);
        dock->OnPlayListItemDoublePressed(dock->playListView()->model()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(dock->playListView()->GetCurrentData().media_status, MediaStatusPlaying, 20000);
        QTRY_VERIFY(obs_source_media_get_duration(source) > 0);
        dock->OnPlayButtonClicked();
        QTRY_COMPARE_WITH_TIMEOUT(dock->playListView()->GetCurrentData().media_status, MediaStatusPaused, 20000);
        dock->SliderClicked(512);
        dock->SliderReleased(512);
        dock->OnPlayButtonClicked();

        auto *current = dock->findChild<QLabel *>(QStringLiteral("currentTimeLabel"));
        const auto shownPastTheMiddle = [&]() {
            const QString time = current->text();
            return dock->playListView()->GetCurrentData().title == QLatin1String("Ten")
                   && dock->playListView()->GetCurrentData().media_status == MediaStatusPlaying
                   && time >= QLatin1String("00:05") && time <= QLatin1String("00:10");
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shownPastTheMiddle(), qPrintable(current->text()), 20000);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(stateOf(source), "title")), QStringLiteral("Ten"));
        obs_source_media_stop(source);
    }

    // An online song playing when the network goes, and the source stops or the song's stream
    // drops: the row turns invalid, a toast tells it and the source disables the song.
    void offlineStopDisablesAnOnlineSong_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("source stopped") << false;
        QTest::newRow("stream dropped") << true;
    }

    void offlineStopDisablesAnOnlineSong()
    {
        QFETCH(bool, dropped);
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        // A stream of no length (one the player reads on, never seeks), of which 12 s come (enough
        // for the player to open it), then nothing more until the connection goes.
        server.route("GET", "/song.wav",
                     tvc::test::HttpTestResponse::ok(tvc::test::readFile(longTone), "audio/wav")
                         .untilClose()
                         .stallAfter(192 * 1024));
        // A name of its own, as the last row's source may not be gone yet.
        const char *name = dropped ? "Online dropped" : "Online stopped";
        obs_sceneitem_t *item = addMusic(name, true);
        QTRY_COMPARE(dock->currentSourceName(), QString::fromLatin1(name));
        TVCBgmItemData online = song(QStringLiteral("Streamed"), server.url(QStringLiteral("/song.wav")).toString());
        online.is_local_file = false;
        online.group = QStringLiteral("HOT");
        dock->OnAddCachePlayList({online});
        dock->OnPlayListItemDoublePressed(dock->playListView()->model()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(dock->playListView()->GetCurrentData().media_status, MediaStatusPlaying, 20000);

        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        obs_source_t *source = obs_sceneitem_get_source(item);
        // The player's stream ends once it has read what came; the song is not played to its end.
        if (dropped)
            server.dropConnections();
        else
            obs_source_media_stop(source);
        QTRY_COMPARE_WITH_TIMEOUT(dock->playListView()->GetData(0).media_status, MediaStatusInvalid, 60000);
        auto *toast = dock->findChild<TVCToastMsgFrame *>();
        // Shown in the dock, which itself is hidden here; the toast shows on its next event.
        QVERIFY(toast);
        QTRY_VERIFY(!toast->isHidden());
        QVERIFY(toast->GetMessage().contains(QStringLiteral("Bgm.No.Network.Toast")));
        QTRY_VERIFY(TVCBgmItemData::ReadList(stateOf(source)).value(0).is_disable);

        // Back online, the song is enabled again.
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
        dock->OnRetryNetwork();
        QTRY_VERIFY(!TVCBgmItemData::ReadList(stateOf(source)).value(0).is_disable);
        obs_source_media_stop(source);
        server.stop();
    }

    // Offline, a stopped song of another source is disabled only when it is an online one.
    void offlineStopOfAnotherSource_data()
    {
        QTest::addColumn<bool>("local");
        QTest::newRow("local song stays") << true;
        QTest::newRow("online song disabled") << false;
    }

    void offlineStopOfAnotherSource()
    {
        QFETCH(bool, local);
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        server.route("GET", "/song.wav", tvc::test::HttpTestResponse::ok(tvc::test::readFile(longTone), "audio/wav"));
        obs_sceneitem_t *other = addMusic("Elsewhere", true);
        addMusic("Shown", true);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Shown"));
        TVCBgmItemData track = song(QStringLiteral("Track"), local ? longTone : server.url(QStringLiteral("/song.wav")).toString());
        track.is_local_file = local;
        obs_source_t *source = obs_sceneitem_get_source(other);
        OBSDataAutoRelease command = obs_data_create();
        OBSDataArrayAutoRelease list = obs_data_array_create();
        OBSDataAutoRelease entry = obs_data_create();
        track.WriteTo(entry);
        obs_data_array_push_back(list, entry);
        obs_data_set_string(command, "method", "bgm_insert_playlist");
        obs_data_set_array(command, "play list", list);
        obs_source_set_private_data(source, command);
        obs_data_set_string(entry, "method", "bgm_play");
        obs_source_set_private_data(source, entry);
        obs_source_media_restart(source);
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_media_get_state(source), OBS_MEDIA_STATE_PLAYING, 20000);

        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        dock->UpdateStopUIState(QStringLiteral("Elsewhere"));
        QCOMPARE(TVCBgmItemData::ReadList(stateOf(source)).value(0).is_disable, !local);
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
        obs_source_media_stop(source);
        server.stop();
    }

    // A worker stuck opening a stalled song gives up at 10 s, so a dock's teardown ends.
    void teardownWithAStalledCheck()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        server.route("GET", "/stalled.mp3", tvc::test::HttpTestResponse::noAnswer());
        obs_sceneitem_t *item = addMusic("Stalled", false);
        TVCBgmItemData stalled = song(QStringLiteral("Stalled"), server.url(QStringLiteral("/stalled.mp3")).toString());
        stalled.is_disable = true;
        OBSDataAutoRelease command = obs_data_create();
        OBSDataArrayAutoRelease list = obs_data_array_create();
        OBSDataAutoRelease entry = obs_data_create();
        stalled.WriteTo(entry);
        obs_data_array_push_back(list, entry);
        obs_data_set_string(command, "method", "bgm_insert_playlist");
        obs_data_set_array(command, "play list", list);
        obs_source_set_private_data(obs_sceneitem_get_source(item), command);
        settle();

        auto *second = new TVCBackgroundMusicView;
        // A disabled local song goes to the validity check, which now waits on the server.
        second->AddSourceAndRefresh(QStringLiteral("Stalled"), reinterpret_cast<qulonglong>(item));
        QVERIFY(server.waitForRequests(1, 20000));
        QElapsedTimer clock;
        clock.start();
        delete second;
        QVERIFY2(clock.elapsed() < 11000, qPrintable(QString::number(clock.elapsed())));
        server.stop();
    }

    // The side bar's music button: the first click makes the dock, hidden; later ones toggle it.
    void sideBarButtonTogglesTheDock()
    {
        stage.main->OnBgmClicked();
        QVERIFY(stage.main->GetBgmViewVisible());
        stage.main->OnSetBgmViewVisible(false);
        QVERIFY(!dock->isVisible());
        QCOMPARE(stage.main->backgroundMusicView(), dock);
    }
};

TVC_TEST_MAIN_STUDIO(tst_bgm_dock)
#include "tst_bgm_dock.moc"

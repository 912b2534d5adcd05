// The media signals of a background-music source reaching the music dock, over a real media
// source: the stock FFmpeg source playing a short audio file that ffmpeg makes for the test,
// under the background-music id.
#include "ItemsTestStage.h"
#include "TVCBackgroundMusicView.h"
#include "TestEnvironment.h"
#include "obs-ext-notify.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A "talvo_bgm_source" that plays through a private FFmpeg source: the media calls go to it and
// its start and end come back as this source's own.
struct BgmSource {
    obs_source_t *self = nullptr;
    obs_source_t *inner = nullptr;
};

void forwardStarted(void *data, calldata_t *)
{
    obs_source_media_started(static_cast<BgmSource *>(data)->self);
}

void forwardEnded(void *data, calldata_t *)
{
    obs_source_media_ended(static_cast<BgmSource *>(data)->self);
}

void registerBgmSource()
{
    obs_source_info info = {};
    info.id = "talvo_bgm_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_AUDIO | OBS_SOURCE_CONTROLLABLE_MEDIA;
    info.get_name = [](void *) { return "background music"; };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        auto *bgm = new BgmSource{source, nullptr};
        bgm->inner = obs_source_create_private("ffmpeg_source", "bgm player", settings);
        signal_handler_t *handler = obs_source_get_signal_handler(bgm->inner);
        signal_handler_connect(handler, "media_started", forwardStarted, bgm);
        signal_handler_connect(handler, "media_ended", forwardEnded, bgm);
        return bgm;
    };
    info.destroy = [](void *data) {
        auto *bgm = static_cast<BgmSource *>(data);
        signal_handler_t *handler = obs_source_get_signal_handler(bgm->inner);
        signal_handler_disconnect(handler, "media_started", forwardStarted, bgm);
        signal_handler_disconnect(handler, "media_ended", forwardEnded, bgm);
        obs_source_release(bgm->inner);
        delete bgm;
    };
    info.media_play_pause = [](void *data, bool pause) {
        obs_source_media_play_pause(static_cast<BgmSource *>(data)->inner, pause);
    };
    info.media_restart = [](void *data) { obs_source_media_restart(static_cast<BgmSource *>(data)->inner); };
    info.media_stop = [](void *data) { obs_source_media_stop(static_cast<BgmSource *>(data)->inner); };
    info.media_get_state = [](void *data) {
        return obs_source_media_get_state(static_cast<BgmSource *>(data)->inner);
    };
    obs_register_source(&info);
}

} // namespace

class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { static_cast<TVCApp *>(qApp)->mainWindow = main; }
};

class tst_bgm_signals : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    QTemporaryDir folder;
    QString song;

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(640, 360));
        TVCAppTestAccess::setMainWindow(stage.main);
        stage.main->InitTVCCallbacks();
        // The player's samples need libobs's audio.
        obs_audio_info audio = {};
        audio.samples_per_sec = 48000;
        audio.speakers = SPEAKERS_STEREO;
        QVERIFY(obs_reset_audio(&audio));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        registerBgmSource();
        song = folder.filePath(QStringLiteral("song.wav"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                                                "-c:a", "pcm_s16le", song});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
    }

    void cleanupTestCase()
    {
        TVCAppTestAccess::setMainWindow(nullptr);
        stage.stop();
    }

    void mediaEventsReachTheDock()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "is_local_file", true);
        obs_data_set_string(settings, "local_file", song.toUtf8().constData());
        // Looping, it plays until it is paused or stopped.
        obs_data_set_bool(settings, "looping", true);
        // The player is no output's source: it plays without being shown.
        obs_data_set_bool(settings, "restart_on_activate", false);

        stage.main->createBackgroundMusicView();
        TVCBackgroundMusicView *dock = stage.main->backgroundMusicView();
        QVERIFY(dock && !dock->isVisible());
        dock->SetCurrentSource(QStringLiteral("Music"));
        auto *play = dock->findChild<QPushButton *>(QStringLiteral("playBtn"));
        QVERIFY(play);
        QCOMPARE(play->property("state").toString(), QStringLiteral("play"));

        OBSSourceAutoRelease music = obs_source_create("talvo_bgm_source", "Music", settings, nullptr);
        QCOMPARE(obs_source_get_monitoring_type(music), OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
        obs_source_media_restart(music);
        QTRY_VERIFY_WITH_TIMEOUT(dock->playerState(QStringLiteral("Music")).state == OBS_MEDIA_STATE_PLAYING, 20000);
        QCOMPARE(play->property("state").toString(), QStringLiteral("pause"));

        obs_source_media_play_pause(music, true);
        QTRY_COMPARE(dock->playerState(QStringLiteral("Music")).state, OBS_MEDIA_STATE_PAUSED);
        QCOMPARE(play->property("state").toString(), QStringLiteral("play"));

        obs_source_media_stop(music);
        QTRY_COMPARE(dock->playerState(QStringLiteral("Music")).state, OBS_MEDIA_STATE_STOPPED);

        // Loading hides the play button of the current source only.
        obs_source_signal_media_load(music, true, false);
        QTRY_VERIFY(dock->playerState(QStringLiteral("Music")).loading);
        QVERIFY(play->isHidden());
        obs_source_signal_media_load(music, false, true);
        QTRY_VERIFY(!dock->playerState(QStringLiteral("Music")).loading);
        QVERIFY(!play->isHidden());

        // A name no source has any more changes nothing.
        QSignalSpy changes(dock, &TVCBackgroundMusicView::playerStateChanged);
        dock->OnMediaStateChanged(QStringLiteral("Nobody"), OBS_MEDIA_STATE_PLAYING);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(dock->playerState(QStringLiteral("Nobody")).state, OBS_MEDIA_STATE_NONE);
    }

    // The side bar's music button: the first click makes the dock, hidden; later ones toggle it.
    void sideBarButtonTogglesTheDock()
    {
        TVCBackgroundMusicView *dock = stage.main->backgroundMusicView();
        QVERIFY(dock);
        stage.main->OnBgmClicked();
        QVERIFY(stage.main->GetBgmViewVisible());
        stage.main->OnSetBgmViewVisible(false);
        QVERIFY(!dock->isVisible());
        QCOMPARE(stage.main->backgroundMusicView(), dock);
    }
};

TVC_TEST_MAIN_STUDIO(tst_bgm_signals)
#include "tst_bgm_signals.moc"

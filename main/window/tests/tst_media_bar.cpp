// The playback bar under the preview over real media sources under libobs: it follows the one
// selected media item, plays, pauses and seeks it, shows "LIVE" for an RTMP input, hides at the
// end of a clip that clears, and passes the network state on.
#include "ItemsTestStage.h"
#include "MediaSlider.h"
#include "NginxRtmpServer.h"
#include "TVCMediaController.h"
#include "TVCNetworkMonitor.h"
#include "TestChildProcess.h"
#include "obs-ext.h"
#include "obs-ext-media.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { static_cast<TVCApp *>(qApp)->mainWindow = main; }
};

class tst_media_bar : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    QTemporaryDir folder;
    QString shortTone; // 2 s
    QString longTone;  // 200 s

    TVCMediaController *bar() const { return stage.main->mediaBar(); }
    bool shown() const { return !bar()->isHidden(); }
    template <typename T> T *part(const char *name) const { return bar()->findChild<T *>(QString::fromLatin1(name)); }
    QPushButton *playButton() const { return part<QPushButton>("playPauseButton"); }
    QString text(const char *label) const { return part<QLabel>(label)->text(); }

    obs_sceneitem_t *addMedia(const char *name, const QString &input, bool local, bool clearAtEnd)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "is_local_file", local);
        obs_data_set_string(settings, local ? "local_file" : "input", input.toUtf8().constData());
        obs_data_set_bool(settings, "clear_on_media_end", clearAtEnd);
        obs_data_set_bool(settings, "looping", false);
        OBSSourceAutoRelease source = obs_source_create("ffmpeg_source", name, settings, nullptr);
        return obs_scene_add(stage.scene.Get(), source);
    }

    static obs_media_state stateOf(obs_sceneitem_t *item)
    {
        return tvc_source_media_get_state(obs_sceneitem_get_source(item));
    }

    static bool networkOff(obs_source_t *source)
    {
        OBSDataAutoRelease query = obs_data_create();
        obs_data_set_string(query, "method", "network_off");
        obs_source_get_private_data(source, query);
        return obs_data_get_bool(query, "network_off");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(640, 360));
        TVCAppTestAccess::setMainWindow(stage.main);
        stage.main->InitTVCCallbacks();
        stage.main->CreatePreviewBars();
        QVERIFY(bar());
        obs_audio_info audio = {};
        audio.samples_per_sec = 48000;
        audio.speakers = SPEAKERS_STEREO;
        QVERIFY(obs_reset_audio(&audio));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        shortTone = folder.filePath(QStringLiteral("short.wav"));
        longTone = folder.filePath(QStringLiteral("long.wav"));
        for (const auto &[path, seconds] : {std::pair{shortTone, 2}, std::pair{longTone, 200}}) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {"-loglevel", "error", "-f", "lavfi", "-i",
                          QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-ac", "1", "-ar", "8000",
                          "-c:a", "pcm_s16le", path});
            QVERIFY(ffmpeg.waitForFinished(60000));
            QCOMPARE(ffmpeg.exitCode(), 0);
        }
        stage.frame->show();
        stage.main->show();
    }

    void cleanupTestCase()
    {
        stage.clearScenes();
        TVCAppTestAccess::setMainWindow(nullptr);
        stage.stop();
    }

    void init() { stage.newScene("Scene"); }

    void playPauseAndSeek()
    {
        obs_sceneitem_t *item = addMedia("Clip", longTone, true, false);
        stage.select({item});
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        QCOMPARE(bar()->sourceName(), QStringLiteral("Clip"));
        QTRY_VERIFY_WITH_TIMEOUT(playButton()->property("playing").toBool(), 20000);
        QTRY_COMPARE(text("durationLabel"), QStringLiteral("00:03:20"));
        QVERIFY(part<QLabel>("label_live")->isHidden());

        // Enabled once the loading indicator is gone.
        QTRY_VERIFY(bar()->isEnabled());
        QTest::mouseClick(playButton(), Qt::LeftButton);
        QTRY_COMPARE(stateOf(item), OBS_MEDIA_STATE_PAUSED);
        QTRY_VERIFY(!playButton()->property("playing").toBool());
        // The space bar on the focused button does nothing.
        playButton()->setFocus();
        QTest::keyClick(playButton(), Qt::Key_Space);
        QCoreApplication::processEvents();
        QCOMPARE(stateOf(item), OBS_MEDIA_STATE_PAUSED);

        // Half the slider of a 200 s clip: 100 s, still paused.
        auto *slider = part<MediaSlider>("slider");
        emit slider->mediaSliderClicked(512);
        QTRY_COMPARE(text("timerLabel"), QStringLiteral("00:01:40"));
        QCOMPARE(slider->value(), 512);
        emit slider->mediaSliderReleased(512);
        QCOMPARE(stateOf(item), OBS_MEDIA_STATE_PAUSED);

        // Played on, the clip goes on from there.
        QTest::mouseClick(playButton(), Qt::LeftButton);
        QTRY_COMPARE(stateOf(item), OBS_MEDIA_STATE_PLAYING);
        QTRY_VERIFY(playButton()->property("playing").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(obs_source_media_get_time(obs_sceneitem_get_source(item)) >= 99000, 10000);
        QVERIFY(obs_source_media_get_time(obs_sceneitem_get_source(item)) < 130000);

        // Renamed, the bar keeps following it.
        obs_source_set_name(obs_sceneitem_get_source(item), "Renamed clip");
        QTRY_COMPARE(bar()->sourceName(), QStringLiteral("Renamed clip"));
        QTest::mouseClick(playButton(), Qt::LeftButton);
        QTRY_COMPARE(stateOf(item), OBS_MEDIA_STATE_PAUSED);
    }

    // A press and release on the slider taken in one go (a fast click) seeks and lets the
    // slider follow the clip again.
    void fastClickLeavesTheSliderFollowing()
    {
        obs_sceneitem_t *item = addMedia("Clip", longTone, true, false);
        stage.select({item});
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(playButton()->property("playing").toBool(), 20000);
        QTRY_VERIFY(bar()->isEnabled());
        auto *slider = part<MediaSlider>("slider");
        const QPoint middle(slider->width() / 2, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, middle);
        obs_source_t *source = obs_sceneitem_get_source(item);
        QTRY_VERIFY_WITH_TIMEOUT(obs_source_media_get_time(source) >= 100000, 20000);
        // A 200 s clip moves the handle about 5 steps of 1024 a second.
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() > 520, 20000);
        obs_source_media_stop(source);
    }

    void selectionRule()
    {
        obs_sceneitem_t *media = addMedia("Clip", longTone, true, false);
        obs_sceneitem_t *colour = stage.addColour("Colour");
        stage.select({media});
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        stage.select({media, colour});
        QTRY_VERIFY(!shown());
        QVERIFY(bar()->sourceName().isEmpty());
        stage.select({colour});
        QCoreApplication::processEvents();
        QVERIFY(!shown());
        stage.select({media});
        QTRY_VERIFY(shown());
        // Hidden, the item takes the bar with it; shown again, it brings it back.
        obs_sceneitem_set_visible(media, false);
        stage.main->OnVisibleItemChanged(OBSSceneItem(media), false);
        QTRY_VERIFY(!shown());
        obs_sceneitem_set_visible(media, true);
        stage.main->OnVisibleItemChanged(OBSSceneItem(media), true);
        QTRY_VERIFY(shown());
    }

    void endOfClip_data()
    {
        QTest::addColumn<bool>("clearAtEnd");
        QTest::newRow("clears") << true;
        QTest::newRow("keeps") << false;
    }

    void endOfClip()
    {
        QFETCH(bool, clearAtEnd);
        // The long clip taken to its last second once the bar shows it: a short one can end
        // before a loaded machine shows the bar, and a clip that clears at its end hides it.
        obs_sceneitem_t *item = addMedia("Clip", longTone, true, clearAtEnd);
        stage.select({item});
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(playButton()->property("playing").toBool(), 20000);
        obs_source_media_set_time(obs_sceneitem_get_source(item), 199000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(item), OBS_MEDIA_STATE_ENDED, 30000);
        if (clearAtEnd) {
            QTRY_VERIFY(!shown());
            return;
        }
        // The end and the state change arrive in either order; the restart display stays.
        QTRY_COMPARE(text("timerLabel"), QStringLiteral("00:00:00"));
        QCOMPARE(text("durationLabel"), QStringLiteral("00:03:20"));
        QVERIFY(shown());
        QTRY_VERIFY(!playButton()->property("playing").toBool());
        // A click after the end starts it again.
        QTRY_VERIFY(bar()->isEnabled());
        QTest::mouseClick(playButton(), Qt::LeftButton);
        QTRY_VERIFY(stateOf(item) != OBS_MEDIA_STATE_ENDED);
    }

    void liveInput()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        tvc::test::TestChildProcess push;
        push.start(QStringLiteral("ffmpeg"),
                   {"-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=15", "-f", "lavfi",
                    "-i", "sine=frequency=440", "-c:v", "libx264", "-preset", "ultrafast", "-g", "15", "-c:a", "aac",
                    "-f", "flv", nginx.serverUrl() + QStringLiteral("/barkey")});
        QVERIFY(push.waitForStarted(10000));
        obs_sceneitem_t *item =
            addMedia("Stream", nginx.serverUrl() + QStringLiteral("/barkey"), false, false);
        stage.select({item});
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(item), OBS_MEDIA_STATE_PLAYING, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        QTRY_VERIFY(!part<QLabel>("label_live")->isHidden());
        QCOMPARE(text("label_live"), QStringLiteral("LIVE"));
        QVERIFY(part<QWidget>("widget_time")->isHidden());
        QVERIFY(!part<QPushButton>("loopButton")->isEnabled());
        QCOMPARE(part<MediaSlider>("slider")->value(), 1024);
        stage.clearScenes();
        push.killAndWait();
        nginx.kill();
    }

    // Every controllable media source hears of the network, followed or not.
    void networkReachesMediaSources()
    {
        obs_sceneitem_t *first = addMedia("One", longTone, true, false);
        obs_sceneitem_t *second = addMedia("Two", shortTone, true, false);
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        QTRY_VERIFY(networkOff(obs_sceneitem_get_source(first)));
        QVERIFY(networkOff(obs_sceneitem_get_source(second)));
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
        QTRY_VERIFY(!networkOff(obs_sceneitem_get_source(first)));
        QVERIFY(!networkOff(obs_sceneitem_get_source(second)));
    }
};

TVC_TEST_MAIN_STUDIO(tst_media_bar)
#include "tst_media_bar.moc"

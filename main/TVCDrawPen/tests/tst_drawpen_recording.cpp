/*
 * Records a scene to a Matroska file while a drawn green line lies over it, then decodes the
 * file's last frame and checks its pixels. The line goes in through the manager as mouse events
 * and is flushed before the output starts, so the encoders get it by way of the rendered scene.
 * Setup has to bring up audio, video and both encoder modules first, and the scene made there
 * stays current until cleanup.
 */
#include "TVCDrawPenCore.h"
#include "TVCDrawPenDataMgr.h"

#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <obs.hpp>

#include <csignal>

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr int kPatienceMs = 60000;

TVCDrawPenDataMgr *mgr()
{
    return TVCDrawPenDataMgr::instance();
}

// The file's last video frame as RGB bytes; empty when ffmpeg fails.
QByteArray lastFrame(const QString &path)
{
    // Seeking to half a second before the end keeps the decode short. The raw output is whole
    // frames back to back, so its last 320 * 180 * 3 = 172800 bytes are the final picture.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-sseof"),
                                            QStringLiteral("-0.5"), QStringLiteral("-i"), path,
                                            QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-f"),
                                            QStringLiteral("rawvideo"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(kPatienceMs) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray all = ffmpeg.readAllStandardOutput();
    const int size = int(kWidth * kHeight * 3);
    return all.size() >= size ? all.right(size) : QByteArray();
}

// Rows have no padding, so (160, 90) is byte (90 * 320 + 160) * 3 + 1 = 86881. The uchar cast
// keeps values above 127 from turning negative where char is signed.
int greenAt(const QByteArray &frame, int x, int y)
{
    return uchar(frame[(y * int(kWidth) + x) * 3 + 1]);
}

} // namespace

class TstDrawPenRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordingHoldsTheDrawing();

private:
    tvc::test::ObsTestStartup m_obs;
    OBSSceneAutoRelease m_scene;
};

void TstDrawPenRecording::initTestCase()
{
    // A write to a muxer process that has gone then fails with an error instead of killing the
    // test.
    std::signal(SIGPIPE, SIG_IGN);
    QVERIFY(m_obs.start());
    const obs_audio_info audio = {48000, SPEAKERS_STEREO};
    QVERIFY(obs_reset_audio(&audio));
    QCOMPARE(tvc::test::resetTestVideo(kWidth, kHeight), OBS_VIDEO_SUCCESS);
    for (const char *module : {"obs-x264", "obs-ffmpeg"})
        QVERIFY2(tvc::test::loadStockModule(module), module);
    m_scene = obs_scene_create("Recorded");
    obs_set_output_source(0, obs_scene_get_source(m_scene));
    mgr()->AddScene(QStringLiteral("Recorded"));
    mgr()->OnVideoReset(kWidth, kHeight);
    mgr()->SetCurrentScene(m_scene);
    QVERIFY(mgr()->GetCore());
}

void TstDrawPenRecording::cleanupTestCase()
{
    // The manager lets go first, then the output channel and m_scene give up their references,
    // since libobs must still be up when a scene is released.
    mgr()->Release();
    mgr()->ClearAll();
    obs_set_output_source(0, nullptr);
    m_scene = nullptr;
    tvc::test::shutdownObs();
    m_obs.stop();
}

void TstDrawPenRecording::recordingHoldsTheDrawing()
{
    // A green line across the middle, drawn before the recording starts.
    mgr()->SetColorIndex(3);
    mgr()->SetLineWidthIndex(4);
    mgr()->MousePressed({20, 90});
    for (int x = 40; x <= 300; x += 20)
        mgr()->MouseMoved({float(x), 90});
    mgr()->MouseReleased({300, 90});
    QVERIFY(mgr()->GetCore()->Flush());

    const QString path = QDir(tvc::test::TestEnvironment::root()).filePath(QStringLiteral("drawing.mkv"));
    OBSDataAutoRelease videoSettings = obs_data_create();
    obs_data_set_int(videoSettings, "bitrate", 2500);
    obs_data_set_string(videoSettings, "preset", "ultrafast");
    OBSEncoderAutoRelease video = obs_video_encoder_create("obs_x264", "drawing video", videoSettings, nullptr);
    OBSEncoderAutoRelease audio = obs_audio_encoder_create("ffmpeg_aac", "drawing audio", nullptr, 0, nullptr);
    QVERIFY(video && audio);
    obs_encoder_set_video(video, obs_get_video());
    obs_encoder_set_audio(audio, obs_get_audio());
    OBSDataAutoRelease outputSettings = obs_data_create();
    obs_data_set_string(outputSettings, "path", path.toUtf8().constData());
    OBSOutputAutoRelease output = obs_output_create("ffmpeg_muxer", "drawing recording", outputSettings, nullptr);
    obs_output_set_video_encoder(output, video);
    obs_output_set_audio_encoder(output, audio, 0);
    QVERIFY(obs_output_start(output));
    // Held until the output has stopped, because a failing QVERIFY returns at once and would leave
    // it recording.
    const bool recorded =
        tvc::test::waitFor([&output] { return obs_output_get_total_frames(output) > 30; }, kPatienceMs);
    obs_output_stop(output);
    // Stopping is asynchronous, so the file is read only after the output has gone inactive.
    QVERIFY(tvc::test::waitFor([&output] { return !obs_output_active(output); }, kPatienceMs));
    QVERIFY(recorded);

    const QByteArray frame = lastFrame(path);
    QVERIFY(!frame.isEmpty());
    QVERIFY2(greenAt(frame, 160, 90) > 150, qPrintable(QString::number(greenAt(frame, 160, 90))));
    QVERIFY(greenAt(frame, 160, 30) < 40); // the scene's black away from the line
}

TVC_TEST_MAIN(TstDrawPenRecording)
#include "tst_drawpen_recording.moc"

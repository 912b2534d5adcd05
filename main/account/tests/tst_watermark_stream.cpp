/*
 * Checks, in real encoded output, where a watermark image appears on a streamed program and when
 * it stays hidden. A libobs instance showing one flat colour streams over RTMP to a local nginx,
 * the watermark policy is changed while the stream is live, and ffmpeg then extracts the
 * recording's last frame for pixel tests. The setup must finish first, since the encoders bind to
 * the audio and video it starts and each row uses the image file it writes. The watermark is
 * global state shared by the rows, so each one clears it after streaming.
 */
#include "TestEnvironment.h"

#include "NginxRtmpServer.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TestWait.h"
#include "obs-ext.h"

#include <QImage>
#include <QProcess>

#include <obs.hpp>

#include <csignal>

namespace {

// An upper limit for each single wait, not a total: one streamed row can pass through several such
// waits in turn.
constexpr int kPatienceMs = 60000;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The recording's last frame is read at a quarter of the size.
constexpr int kFrameCx = 320;
// Both sides are divided by four (1280 / 4 = 320, 720 / 4 = 180), so full-size positions convert
// with one factor.
constexpr int kFrameCy = 180;

// The last video frame of the file as RGB bytes of kFrameCx x kFrameCy; empty when ffmpeg fails.
QByteArray lastFrame(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-sseof"), QStringLiteral("-0.5"),
                  QStringLiteral("-i"), path, QStringLiteral("-vf"),
                  QStringLiteral("scale=%1:%2:flags=area").arg(kFrameCx).arg(kFrameCy), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    // A missing ffmpeg program also ends here, because waitForFinished returns false when the
    // process never started.
    if (!ffmpeg.waitForFinished(kPatienceMs) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray all = ffmpeg.readAllStandardOutput();
    const int size = kFrameCx * kFrameCy * 3;
    // Seeking to half a second before the end yields several raw frames back to back, so the last
    // 320 * 180 * 3 = 172800 bytes are the final one. Less than one whole frame counts as failure.
    return all.size() >= size ? all.right(size) : QByteArray();
}

QColor pixel(const QByteArray &frame, int x, int y)
{
    // Rows are packed without padding, three bytes a pixel: (280, 146) starts at byte (146 * 320 +
    // 280) * 3 = 141000.
    const int at = (y * kFrameCx + x) * 3;
    // The cast matters where char is signed: a byte above 127 would otherwise reach QColor as a
    // negative number.
    return QColor(uchar(frame[at]), uchar(frame[at + 1]), uchar(frame[at + 2]));
}

bool isGreen(const QColor &c)
{
    // Wide limits rather than an exact match, as lossy encoding and scaling shift the colours.
    return c.green() > 180 && c.red() < 90 && c.blue() < 90;
}

// The program's colour: R 30, G 70, B c0.
bool isProgram(const QColor &c)
{
    // Summed distance over the three channels. Pure green scores 48 + 143 + 192 = 383, far over
    // the limit, so no pixel can pass both this test and isGreen.
    return std::abs(c.red() - 0x30) + std::abs(c.green() - 0x70) + std::abs(c.blue() - 0xc0) < 60;
}

} // namespace

class TestWatermarkStream : public QObject {
    Q_OBJECT

    tvc::test::NginxRtmpServer m_nginx;
    // A reference besides the output channel's own; it has to be dropped before libobs shuts down.
    OBSSource m_colour;
    QString m_image;

    // Streams the program to nginx under the key until frames have passed since the start, and
    // returns the recording's last frame.
    QByteArray streamFrame(const QString &key, const std::function<void()> &whileLive)
    {
        // The auto-release holders go in reverse order of declaration, so the output is released
        // before the service and encoders it uses.
        OBSDataAutoRelease videoSettings = obs_data_create();
        obs_data_set_int(videoSettings, "bitrate", 2500);
        obs_data_set_int(videoSettings, "keyint_sec", 1);
        obs_data_set_string(videoSettings, "preset", "ultrafast");
        OBSEncoderAutoRelease video = obs_video_encoder_create("obs_x264", "watermark video", videoSettings, nullptr);
        OBSEncoderAutoRelease audio = obs_audio_encoder_create("ffmpeg_aac", "watermark audio", nullptr, 0, nullptr);
        obs_encoder_set_video(video, obs_get_video());
        obs_encoder_set_audio(audio, obs_get_audio());
        OBSDataAutoRelease serviceSettings = obs_data_create();
        obs_data_set_string(serviceSettings, "server", m_nginx.serverUrl().toUtf8().constData());
        obs_data_set_string(serviceSettings, "key", key.toUtf8().constData());
        OBSServiceAutoRelease service = obs_service_create("rtmp_custom", "watermark service", serviceSettings, nullptr);
        OBSOutputAutoRelease output = obs_output_create("rtmp_output", "watermark stream", nullptr, nullptr);
        obs_output_set_video_encoder(output, video);
        obs_output_set_audio_encoder(output, audio, 0);
        obs_output_set_service(output, service);
        if (!obs_output_start(output))
            return {};
        // A successful start only means that connecting has begun; counted frames show that the
        // stream is really running.
        const bool live = tvc::test::waitFor([&output] { return obs_output_get_total_frames(output) > 15; }, kPatienceMs);
        if (live) {
            whileLive();
            // Counting restarts after the callback, so that the frames at the recording's end were
            // made under the new policy.
            const int from = obs_output_get_total_frames(output);
            tvc::test::waitFor([&output, from] { return obs_output_get_total_frames(output) > from + 45; }, kPatienceMs);
        }
        obs_output_stop(output);
        // The recording is read only after the output has gone inactive, or the wait has run out.
        tvc::test::waitFor([&output] { return !obs_output_active(output); }, kPatienceMs);
        return live ? lastFrame(m_nginx.recordingOf(key)) : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Writing to a connection the peer has closed would otherwise end the whole test process.
        std::signal(SIGPIPE, SIG_IGN);
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        const QString config = tvc::test::TestEnvironment::root() + QStringLiteral("/obs-config");
        QVERIFY(QDir().mkpath(config));
        QVERIFY(obs_startup("en-US", config.toUtf8().constData(), nullptr));
        // These modules provide the types created by name later: the colour source, x264 and AAC
        // encoders, RTMP output and custom service.
        for (const char *module : {"image-source", "obs-x264", "obs-ffmpeg", "obs-outputs", "rtmp-services"})
            QVERIFY2(tvc::test::loadStockModule(module), module);
        obs_post_load_modules();
        obs_audio_info ai = {};
        ai.samples_per_sec = 48000;
        ai.speakers = SPEAKERS_STEREO;
        QVERIFY(obs_reset_audio(&ai));
        QCOMPARE(tvc::test::resetTestVideo(kWidth, kHeight), OBS_VIDEO_SUCCESS);
        OBSDataAutoRelease colour = obs_data_create();
        obs_data_set_int(colour, "color", 0xffc07030);
        obs_data_set_int(colour, "width", kWidth);
        obs_data_set_int(colour, "height", kHeight);
        m_colour = obs_source_create("color_source_v3", "program", colour, nullptr);
        // The assignment took its own reference, so the one from the creation is given back here.
        obs_source_release(m_colour);
        QVERIFY(m_colour);
        obs_set_output_source(0, m_colour);

        // A green image of 128 x 64 with a transparent column on its left.
        QImage image(128, 64, QImage::Format_ARGB32);
        image.fill(QColor(0, 255, 0));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixelColor(x, y, Qt::transparent);
        m_image = tvc::test::TestEnvironment::root() + QStringLiteral("/watermark.png");
        QVERIFY(image.save(m_image));
        QVERIFY2(m_nginx.start(), qPrintable(m_nginx.error()));
    }

    void cleanupTestCase()
    {
        obs_watermark_update(nullptr);
        obs_set_output_source(0, nullptr);
        // Channel and member both let go of the source before the shutdown.
        m_colour = nullptr;
        tvc::test::shutdownObs();
        m_nginx.kill();
    }

    // The image lies where the ratios place it: its right edge 5 % of the width from the right,
    // its bottom 10 % of the height from the bottom, a fifth of the width wide.
    // A periodic one shows only within its display time.
    void shownWhereTheRatiosPlaceIt_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("startupS");
        QTest::addColumn<bool>("shown");
        QTest::newRow("always") << true << int(OBS_WATERMARK_ALWAYS) << 0 << true;
        QTest::newRow("switched off") << false << int(OBS_WATERMARK_ALWAYS) << 0 << false;
        QTest::newRow("periodic, showing") << true << int(OBS_WATERMARK_PERIODIC) << 0 << true;
        QTest::newRow("periodic, before its start") << true << int(OBS_WATERMARK_PERIODIC) << 600 << false;
    }
    void shownWhereTheRatiosPlaceIt()
    {
        QFETCH(bool, enabled);
        QFETCH(int, type);
        QFETCH(int, startupS);
        QFETCH(bool, shown);
        const QByteArray path = m_image.toUtf8();
        obs_watermark_policy policy = {};
        policy.type = type;
        // In microseconds: 600 s becomes 600000000, far longer than the stream runs, so that row
        // ends before its start time.
        policy.startup_delay_us = uint64_t(startupS) * 1000000;
        policy.display_duration_us = 600000000;
        policy.interval_us = 60000000;
        policy.fade_in_us = policy.fade_out_us = 500000;
        policy.file_path = path.constData();
        policy.right_margin_ratio = 0.05f;
        policy.bottom_margin_ratio = 0.1f;
        policy.scale_ratio = 0.2f;
        // The row's name becomes the stream key, giving each row its own recording: "periodic,
        // showing" turns into "periodic-showing".
        const QString key = QString::fromLatin1(QTest::currentDataTag())
                                .remove(QLatin1Char(','))
                                .replace(QLatin1Char(' '), QLatin1Char('-'));
        const QByteArray frame = streamFrame(key, [&] {
            obs_watermark_set_enabled(enabled);
            obs_watermark_update(&policy);
        });
        // Reset before the first check, because a failing QVERIFY leaves the function at once and
        // the next row would inherit this policy.
        obs_watermark_set_enabled(true);
        obs_watermark_update(nullptr);
        QVERIFY(!frame.isEmpty());

        // At the frame's quarter size the image covers x 240..304 and y 130..162; its left eighth
        // (x 240..244) is transparent.
        const QColor inside = pixel(frame, 280, 146);
        QCOMPARE(isGreen(inside), shown);
        // Not being green is too weak a result here: a black or broken frame would pass as well.
        if (!shown)
            QVERIFY(isProgram(inside));
        // Points just beyond each edge, one in the transparent column (x 242) and one far corner,
        // so a shifted, enlarged or opaque image is noticed.
        for (const QPoint &outside : {QPoint(236, 146), QPoint(242, 146), QPoint(280, 125), QPoint(280, 167),
                                      QPoint(309, 146), QPoint(20, 20)})
            QVERIFY2(isProgram(pixel(frame, outside.x(), outside.y())),
                     qPrintable(QStringLiteral("%1,%2").arg(outside.x()).arg(outside.y())));
    }

    // No exposure, and removal, take the image off the program.
    void noExposureShowsNothing()
    {
        obs_watermark_policy policy = {};
        policy.type = OBS_WATERMARK_NO_EXPOSURE;
        obs_watermark_update(&policy);
        QVERIFY(!obs_watermark_is_active());
        OBSSourceAutoRelease channel = obs_get_output_source(MAX_CHANNELS - 2);
        QVERIFY(!channel);
    }
};

TVC_TEST_MAIN(TestWatermarkStream)
#include "tst_watermark_stream.moc"

// talvo_x265 loaded as a module from the program's plug-in folder into real libobs: a recording
// through the stock muxer that ffprobe reads as HEVC, and the encoder's own calls (drain,
// reconfigure, headers, errors) on frames of the test's making.
#include "talvo-x265-encoder.h"

#include "obs-ext.h"

#include "MediaProbe.h"
#include "ObsPluginModule.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <obs.hpp>
#include <util/platform.h>

#include <atomic>
#include <vector>

namespace {

// The packets' key flags of the file's video stream, in order.
QString keyFlags(const QString &path)
{
    // One character per packet, K for a key packet and a dot for another, so the caller can index
    // the string by frame. A probe that fails or takes over a minute gives an empty string, which
    // the caller's length check reports.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                             QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                             QStringLiteral("packet=flags"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                             path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {};
    QString flags;
    // The output ends in a newline, so the split leaves an empty last piece; counted, it would add
    // a packet that is not there. Lines "K__" and "___" become "K.".
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            flags += line.startsWith('K') ? QLatin1Char('K') : QLatin1Char('.');
    return flags;
}

// The signal may be raised on a thread of the output, so the handler touches nothing but the
// atomic. That flag lives on the stack of recordsHevc, which therefore disconnects before it
// returns.
void onStop(void *param, calldata_t *)
{
    static_cast<std::atomic<bool> *>(param)->store(true);
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, so the tests between them share one
// running libobs at 1280x720. Each makes encoders of its own and leaves none to the next.
class tst_x265_module : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;

private slots:
    void initTestCase()
    {
        // The order matters: libobs first, then its video and audio, then the modules. The tests
        // later bind their encoders to obs_get_video and obs_get_audio, which have to exist by
        // then.
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(1280, 720), OBS_VIDEO_SUCCESS);
        obs_audio_info oai = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&oai));
        // Brings the ffmpeg_aac encoder and the ffmpeg_muxer output that recordsHevc needs beside
        // the encoder under test.
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        obs_module_t *module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-x265");
        QVERIFY(module);
        QCOMPARE(QString::fromUtf8(obs_get_module_description(module)), QStringLiteral("x265 based encoder"));
        QCOMPARE(QString::fromUtf8(obs_encoder_get_display_name("talvo_x265")), QStringLiteral("x265"));
        QCOMPARE(QString::fromUtf8(obs_get_encoder_codec("talvo_x265")), QStringLiteral("hevc"));
        // Compared for equality, so a further capability flag fails here just as a lost one does.
        QCOMPARE(obs_get_encoder_caps("talvo_x265"), uint32_t(OBS_ENCODER_CAP_DYN_BITRATE));
    }

    void cleanupTestCase()
    {
        m_obs.stop();
    }

    // Three seconds of 1280x720 through the stock muxer: HEVC of that size, a key frame every 30,
    // the settings summary while it runs and a bit-rate change on the way.
    void recordsHevc()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x265.mkv"));
        // No settings are passed, so the recording runs on the encoder's defaults: the 6000, the
        // ultrafast and the key frame every 30 checked below all come from them.
        OBSEncoderAutoRelease video = obs_video_encoder_create("talvo_x265", "hevc", nullptr, nullptr);
        OBSEncoderAutoRelease audio = obs_audio_encoder_create("ffmpeg_aac", "aac", nullptr, 0, nullptr);
        QVERIFY(video && audio);
        obs_encoder_set_video(video, obs_get_video());
        obs_encoder_set_audio(audio, obs_get_audio());
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "path", path.toUtf8().constData());
        OBSOutputAutoRelease output = obs_output_create("ffmpeg_muxer", "record", settings, nullptr);
        QVERIFY(output);
        obs_output_set_video_encoder(output, video);
        obs_output_set_audio_encoder(output, audio, 0);
        std::atomic<bool> stopped{false};
        signal_handler_connect(obs_output_get_signal_handler(output), "stop", onStop, &stopped);
        QVERIFY2(obs_output_start(output), obs_output_get_last_error(output));

        // Thirty written frames show that the encoder is open and running, so the summary and the
        // update below act on a live one.
        QTRY_VERIFY_WITH_TIMEOUT(obs_output_get_total_frames(output) >= 30, 60000);
        OBSDataAutoRelease summary = obs_encoder_get_props_params(video);
        QVERIFY(summary);
        QCOMPARE(obs_data_get_int(summary, "bitrate"), 6000);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(summary, "preset")), QStringLiteral("ultrafast"));
        OBSDataAutoRelease lower = obs_data_create();
        obs_data_set_int(lower, "bitrate", 3000);
        // obs_encoder_update merges these settings into the encoder's own, so the single item
        // changes the bit rate and leaves the preset and key frame distance alone.
        obs_encoder_update(video, lower);

        QTRY_VERIFY_WITH_TIMEOUT(obs_output_get_total_frames(output) >= 90, 60000);
        obs_output_stop(output);
        // Stopping is asynchronous. The file is probed only once the stop signal has come and the
        // output is inactive, since the muxer may still be writing until then.
        QTRY_VERIFY_WITH_TIMEOUT(stopped && !obs_output_active(output), 60000);
        signal_handler_disconnect(obs_output_get_signal_handler(output), "stop", onStop, &stopped);
        QCOMPARE(obs_output_get_frames_dropped(output), 0);

        const QJsonArray streams = tvc::test::probeStreams(path);
        // The file also holds the AAC stream, so one matching stream among them is enough.
        bool hevc = false;
        for (const QJsonValue &value : streams) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_name")).toString() == QLatin1String("hevc")
                && stream.value(QStringLiteral("width")).toInt() == 1280
                && stream.value(QStringLiteral("height")).toInt() == 720)
                hevc = true;
        }
        QVERIFY2(hevc, QJsonDocument(streams).toJson(QJsonDocument::Compact).constData());
        // The file holds every frame the output wrote: a loaded machine's encoder lags, and all it
        // was given before the stop still comes out, so its length is not the test's wait.
        const double seconds = tvc::test::probeDuration(path);
        // At 30 frames a second, 90 written frames make 3.0 s; the file's length may differ from
        // that by less than half a second.
        const double written = obs_output_get_total_frames(output) / 30.0;
        QVERIFY2(seconds >= 2.9 && std::abs(seconds - written) < 0.5,
                 qPrintable(QStringLiteral("file %1 s, frames written %2 s").arg(seconds).arg(written)));
        const QString flags = keyFlags(path);
        // Catches the empty string of a failed probe, which would let the loop below pass without
        // checking a packet.
        QVERIFY2(flags.size() >= 90, qPrintable(flags));
        // Checked both ways: packets 0, 30, 60 and so on must be key packets and no other may be.
        // A bit-rate change that forced a key frame of its own would fail here.
        for (int i = 0; i < flags.size(); ++i)
            QVERIFY2((flags[i] == QLatin1Char('K')) == (i % 30 == 0), qPrintable(QStringLiteral("%1 at %2").arg(flags).arg(i)));
    }

    // The encoder's calls on frames of the test's own: headers apart, every packet out by the
    // drain, a drain with nothing left gives none, a bad reconfigure keeps the running encoder.
    void encodesDrainsAndReconfigures()
    {
        // The callbacks are called directly, without an output. The owner is never started; it
        // only gives create the video and the scaled size.
        const obs_encoder_info &info = tvc_x265_encoder_info();
        OBSEncoderAutoRelease owner = obs_video_encoder_create("talvo_x265", "direct", nullptr, nullptr);
        obs_encoder_set_video(owner, obs_get_video());
        obs_encoder_set_scaled_size(owner, 128, 72);
        OBSDataAutoRelease settings = obs_data_create();
        // The settings do not pass through obs_encoder_create here, so the defaults have to be
        // filled in by hand.
        info.get_defaults(settings);
        void *encoder = info.create(settings, owner);
        QVERIFY(encoder);
        // Declared after the owner and the settings, so it runs before they are released, also
        // when a failed check returns early.
        auto destroy = qScopeGuard([&] { info.destroy(encoder); });

        uint8_t *header = nullptr;
        size_t headerSize = 0;
        QVERIFY(info.get_extra_data(encoder, &header, &headerSize));
        QVERIFY(headerSize > 5);
        // A four-byte Annex B start code comes first, then the NAL header, whose type sits in bits
        // 1 to 6 of its first byte: 0x40 >> 1 is 32.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(header), 4), QByteArray("\0\0\0\1", 4));
        QCOMPARE((header[4] >> 1) & 0x3f, 32); // the VPS first

        // The planes of a 128x72 I420 picture: full-size luma and both chroma planes halved each
        // way to 64x36, with 128 as neutral colour.
        std::vector<uint8_t> y(128 * 72, 100), u(64 * 36, 128), v(64 * 36, 128);
        encoder_frame frame = {};
        frame.data[0] = y.data();
        frame.data[1] = u.data();
        frame.data[2] = v.data();
        frame.linesize[0] = 128;
        frame.linesize[1] = frame.linesize[2] = 64;
        encoder_packet packet = {};
        bool received = false;
        // Without a packet to fill the call must fail, and it must not count as a frame: the total
        // below allows for the loop's 40 alone.
        QVERIFY(!info.encode(encoder, &frame, nullptr, &received));

        int packets = 0;
        int keyframes = 0;
        for (int i = 0; i < 40; ++i) {
            frame.pts = i;
            // Each frame is a flat grey of its own; the last, 39 * 5 = 195, still fits a byte.
            std::fill(y.begin(), y.end(), uint8_t(i * 5));
            if (i == 20) {
                // Refused by the settings: the running encoder goes on; a new bit rate is taken.
                OBSDataAutoRelease bad = obs_data_create_from_json(R"({"rate_control":9})");
                // Defaults do not replace values already set, so the 9 stays and is the one thing
                // wrong with these settings.
                info.get_defaults(bad);
                QVERIFY(!info.update(encoder, bad));
                OBSDataAutoRelease lower = obs_data_create_from_json(R"({"bitrate":3000})");
                info.get_defaults(lower);
                QVERIFY(info.update(encoder, lower));
            }
            if (i == 25) {
                // x265 switches no rate control while it runs.
                OBSDataAutoRelease crf = obs_data_create_from_json(R"({"rate_control":3,"CRF":18})");
                // CRF 18 is valid for a new encoder; it is refused here because the running one
                // was opened with a bit rate. Encoding has to go on after it.
                info.get_defaults(crf);
                QVERIFY(!info.update(encoder, crf));
            }
            // Success does not mean a packet: the encoder may hold the frame back, and received
            // tells which it was.
            QVERIFY(info.encode(encoder, &frame, &packet, &received));
            if (received) {
                ++packets;
                // Key frames are counted in this loop and not in the drain, so the packets of
                // frames 0 and 30 must both be out before it ends.
                keyframes += packet.keyframe;
                QCOMPARE(packet.type, OBS_ENCODER_VIDEO);
                QVERIFY(packet.size > 0);
            }
        }
        // A null frame asks for what is still held back, one packet per call, until a call
        // succeeds with nothing received.
        while (info.encode(encoder, nullptr, &packet, &received) && received)
            ++packets;
        // One packet for each frame put in, across two refused updates and one accepted.
        QCOMPARE(packets, 40);
        QCOMPARE(keyframes, 2); // frames 0 and 30
        QVERIFY(info.encode(encoder, nullptr, &packet, &received));
        QVERIFY(!received);
    }

    // One short side is enough: the height of 200 does not make up for a width of 15. Create has
    // to return null, so there is nothing to destroy.
    void tooSmallIsRefused()
    {
        const obs_encoder_info &info = tvc_x265_encoder_info();
        OBSEncoderAutoRelease owner = obs_video_encoder_create("talvo_x265", "small", nullptr, nullptr);
        obs_encoder_set_video(owner, obs_get_video());
        obs_encoder_set_scaled_size(owner, 15, 200);
        OBSDataAutoRelease settings = obs_data_create();
        info.get_defaults(settings);
        QVERIFY(!info.create(settings, owner));
    }
};

// The moc output is included after the class because Q_OBJECT stands in a source file here and not
// in a header.
TVC_TEST_MAIN_APP(QCoreApplication, tst_x265_module)
#include "tst_x265_module.moc"

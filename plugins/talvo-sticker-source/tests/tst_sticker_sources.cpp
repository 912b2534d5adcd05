// The sticker sources loaded as a module into real libobs, with the stock image and media sources,
// over pictures and videos that the test makes: a GIF advances, a replaced file reloads, a missing
// and a damaged file report their codes, "unload" frees the picture while hidden; the reaction
// follows the canvas's orientation, shows its still image with loop off, and an update of the
// image alone leaves its video playing.
#include "obs-ext.h"

#include "MediaProbe.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "sticker-reaction-source.h"
#include "TestPaths.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <obs.hpp>

#include <atomic>

using tvc::test::near;
using tvc::test::renderOf;

namespace {

bool writePicture(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image.save(path, "PNG");
}

QRgb centre(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// The frame time of the first tick at which the source's width equals the one awaited.
struct WidthWatch {
    obs_source_t *source = nullptr;
    uint32_t width = 0;
    std::atomic<uint64_t> seenAt{0};

    static void tick(void *param, float)
    {
        auto *watch = static_cast<WidthWatch *>(param);
        if (!watch->seenAt && obs_source_get_width(watch->source) == watch->width)
            watch->seenAt = obs_get_video_frame_time();
    }
};

} // namespace

class tst_sticker_sources : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    QTemporaryDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    OBSSourceAutoRelease sticker(const char *name, const QString &file, bool unload = false)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "file", file.toUtf8().constData());
        obs_data_set_string(settings, "id", "giphy-id");
        obs_data_set_bool(settings, "unload", unload);
        return obs_source_create("talvo_sticker_source", name, settings, nullptr);
    }

    OBSSourceAutoRelease reaction(const char *name)
    {
        OBSSourceAutoRelease source = obs_source_create("talvo_sticker_reaction", name, nullptr, nullptr);
        OBSDataAutoRelease priv = obs_data_create();
        obs_data_set_string(priv, "landscapeVideo", path("landscape.mp4").toUtf8().constData());
        obs_data_set_string(priv, "landscapeImage", path("landscape.png").toUtf8().constData());
        obs_data_set_string(priv, "portraitVideo", path("portrait.mp4").toUtf8().constData());
        obs_data_set_string(priv, "portraitImage", path("portrait.png").toUtf8().constData());
        obs_source_private_update(source, priv);
        return source;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(1920, 1080), OBS_VIDEO_SUCCESS);
        obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        obs_module_t *module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-sticker-source");
        QVERIFY(module);
        QCOMPARE(QString::fromUtf8(obs_get_module_name(module)),
                 QStringLiteral("TALVO sticker source which can play GIF animations"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("talvo_sticker_source")), QStringLiteral("Sticker"));

        // Two GIF frames, red then blue, half a second each; the reaction's videos change colour
        // half-way (landscape red then green, portrait blue then white), their images are plain.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16:r=2:d=0.5", "-f", "lavfi", "-i",
                                      "color=c=blue:s=16x16:r=2:d=0.5", "-filter_complex",
                                      "[0][1]concat=n=2:v=1,split[a][b];[a]palettegen[p];[b][p]paletteuse",
                                      "-loop", "0", path("two.gif")}));
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x36:r=30:d=1.5", "-f", "lavfi", "-i",
                                      "color=c=lime:s=64x36:r=30:d=1.5", "-filter_complex", "[0][1]concat=n=2:v=1",
                                      "-pix_fmt", "yuv420p", path("landscape.mp4")}));
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=36x64:r=30:d=1.5", "-f", "lavfi", "-i",
                                      "color=c=white:s=36x64:r=30:d=1.5", "-filter_complex", "[0][1]concat=n=2:v=1",
                                      "-pix_fmt", "yuv420p", path("portrait.mp4")}));
        QVERIFY(writePicture(path("landscape.png"), {64, 36}, Qt::yellow));
        QVERIFY(writePicture(path("portrait.png"), {36, 64}, Qt::magenta));
        QVERIFY(writePicture(path("other-portrait.png"), {36, 64}, Qt::cyan));
    }

    void cleanupTestCase() { m_obs.stop(); }

    void gifAdvancesFromFrameToFrame()
    {
        OBSSourceAutoRelease gif = sticker("gif", path("two.gif"));
        QTRY_COMPARE(obs_source_get_width(gif), 16u);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(gif)), 255, 0, 0, 40), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(gif)), 0, 0, 255, 40), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(gif)), 255, 0, 0, 40), 10000);
    }

    // The check runs once a second of ticks: the new picture is there within 1.2 s of video time.
    void replacedFileReloads()
    {
        const QString file = path("replaced.png");
        QVERIFY(writePicture(file, {8, 8}, Qt::red));
        OBSSourceAutoRelease picture = sticker("replaced", file);
        QTRY_COMPARE(obs_source_get_width(picture), 8u);
        // A tick or two so that the check's clock runs from before the replacement.
        tvc::test::spin(100);

        WidthWatch watch;
        watch.source = picture;
        watch.width = 12;
        obs_add_tick_callback(WidthWatch::tick, &watch);
        QVERIFY(writePicture(file + ".new", {12, 12}, Qt::blue));
        const uint64_t replacedAt = obs_get_video_frame_time();
        QVERIFY(::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(watch.seenAt != 0, 10000);
        obs_remove_tick_callback(WidthWatch::tick, &watch);
        const double seconds = double(watch.seenAt - replacedAt) / 1e9;
        QVERIFY2(seconds <= 1.2, qPrintable(QString::number(seconds)));
        QVERIFY(near(centre(renderOf(picture)), 0, 0, 255));
    }

    void capturedStateOfMissingAndDamagedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("code");
        QTest::newRow("loaded") << "landscape.png" << true << 0;
        QTest::newRow("no file given") << "" << true << 0;
        QTest::newRow("missing") << "missing.png" << false << 2;
        QTest::newRow("damaged") << "damaged.png" << false << 1;
    }

    void capturedStateOfMissingAndDamagedFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(int, code);
        QFile damaged(path("damaged.png"));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("\x89PNG\r\n\x1a\nnot a picture at all");
        damaged.close();

        OBSSourceAutoRelease source = sticker("state", name.isEmpty() ? QString() : path(name.toUtf8().constData()));
        // The state is reported as the source is drawn; the update runs at the first tick.
        tvc::test::spin(200);
        renderOf(source, 16, 16);
        int reported = -1;
        QCOMPARE(obs_source_get_capture_valid(source, &reported), valid);
        QCOMPARE(reported, code);
    }

    void unloadFreesThePictureWhileHidden()
    {
        OBSSourceAutoRelease kept = sticker("kept", path("landscape.png"), false);
        OBSSourceAutoRelease freed = sticker("freed", path("landscape.png"), true);
        QTRY_COMPARE(obs_source_get_width(kept), 64u);
        tvc::test::spin(200);
        QCOMPARE(obs_source_get_width(freed), 0u);

        obs_source_inc_showing(freed);
        QTRY_COMPARE(obs_source_get_width(freed), 64u);
        obs_source_dec_showing(freed);
        QTRY_COMPARE(obs_source_get_width(freed), 0u);
        QCOMPARE(obs_source_get_width(kept), 64u);
    }

    void reactionFollowsTheCanvas()
    {
        OBSSourceAutoRelease source = reaction("reaction");
        // As in a scene of the program: the children play while the source is active.
        obs_source_inc_active(source);
        QTRY_COMPARE(obs_source_get_width(source), 64u);
        QCOMPARE(obs_source_get_height(source), 36u);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 255, 0, 0, 40), 10000);

        // A portrait canvas takes the portrait video.
        QCOMPARE(tvc::test::resetTestVideo(1080, 1920), OBS_VIDEO_SUCCESS);
        QTRY_COMPARE(obs_source_get_width(source), 36u);
        QCOMPARE(obs_source_get_height(source), 64u);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 0, 0, 255, 40), 10000);

        // Loop off: the still image; on again: the video from its start.
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "loop", false);
        obs_source_update(source, settings);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 255, 0, 255), 10000);
        obs_data_set_bool(settings, "loop", true);
        obs_source_update(source, settings);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 0, 0, 255, 40), 10000);

        // Late in the video (white), a new portrait image alone: no restart (which shows blue).
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 255, 255, 255, 40), 10000);
        OBSDataAutoRelease image = obs_data_create();
        obs_data_set_string(image, "portraitImage", path("other-portrait.png").toUtf8().constData());
        obs_source_private_update(source, image);
        for (int i = 0; i < 5; ++i) {
            tvc::test::spin(40);
            QVERIFY(near(centre(renderOf(source)), 255, 255, 255, 40));
        }
        // The new image is the one shown with loop off.
        obs_data_set_bool(settings, "loop", false);
        obs_source_update(source, settings);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 0, 255, 255), 10000);
        obs_source_dec_active(source);
        QCOMPARE(tvc::test::resetTestVideo(1920, 1080), OBS_VIDEO_SUCCESS);
    }

    // Only shown, as in studio mode's editing preview, the video plays too.
    void reactionPlaysWhileShown()
    {
        OBSSourceAutoRelease source = reaction("shown");
        obs_source_inc_showing(source);
        QTRY_COMPARE(obs_source_get_width(source), 64u);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 255, 0, 0, 40), 10000);
        obs_source_dec_showing(source);
    }

    void restartPositionKeepsTheRelativePlace_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("newDuration");
        QTest::addColumn<qint64>("position");
        QTest::newRow("half way") << 1500ll << 3000ll << 4000ll << 2000ll;
        QTest::newRow("start") << 0ll << 3000ll << 4000ll << 0ll;
        QTest::newRow("old duration 0") << 1500ll << 0ll << 4000ll << 0ll;
        QTest::newRow("ended") << 3000ll << 3000ll << 4000ll << 0ll;
        QTest::newRow("long videos, no overflow") << 3600000ll * 20 << 3600000ll * 24 << 3600000ll * 48
                                                  << 3600000ll * 40;
    }

    void restartPositionKeepsTheRelativePlace()
    {
        QFETCH(qint64, time);
        QFETCH(qint64, duration);
        QFETCH(qint64, newDuration);
        QFETCH(qint64, position);
        QCOMPARE(qint64(sticker_reaction_restart_position(time, duration, newDuration)), position);
    }
};

TVC_TEST_MAIN(tst_sticker_sources)
#include "tst_sticker_sources.moc"

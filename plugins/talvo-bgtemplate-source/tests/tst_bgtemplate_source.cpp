// The background template source loaded as a module into real libobs with the stock image and
// media sources, over files the test makes: which child shows for each item, a repeated update
// that changes nothing (unless forced), an item of no kind clearing the picture, a broken video
// reported with message 5 and a network loss of a local video with message 7.
#include "obs-ext.h"

#include "MediaProbe.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <obs.hpp>

#include <mutex>

using tvc::test::near;
using tvc::test::renderOf;

namespace {

// Collects the messages of a source's "source_notify" signal. A video error is signalled from a
// media thread while the test polls, so the list is locked on both sides.
struct Notices {
    std::mutex mutex;
    QList<int> messages;
    // Static because libobs takes a plain function; the object comes back through param.
    static void notify(void *param, calldata_t *cd)
    {
        auto *notices = static_cast<Notices *>(param);
        std::lock_guard<std::mutex> lock(notices->mutex);
        notices->messages << int(calldata_int(cd, "message"));
    }
    bool has(int message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages.contains(message);
    }
};

// A null image gives 0, transparent black, so a render that is not ready yet can be polled without
// reading a pixel that does not exist.
QRgb centre(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

// The files and modules are set up once for the class, and each test creates and releases its own
// source.
class tst_bgtemplate_source : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    QTemporaryDir m_dir;

    // An empty name stays empty instead of becoming the path of the folder itself.
    QString path(const QString &name) const { return name.isEmpty() ? QString() : m_dir.filePath(name); }

    // Builds the settings of one item. Type 2 takes image.png and ignores the video argument; the
    // other types take the video. The still picture is always given, so a wrong choice of child
    // shows up as a wrong colour.
    OBSData item(int type, bool motion, bool resource, const QString &video, const QString &thumbnail = "thumb.png")
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "item_id", "item-1");
        obs_data_set_int(settings, "item_type", type);
        obs_data_set_bool(settings, "motion_enabled", motion);
        obs_data_set_bool(settings, "talvo_resource", resource);
        const QString file = type == 2 ? path("image.png") : path(video);
        obs_data_set_string(settings, "file_path", file.toUtf8().constData());
        obs_data_set_string(settings, "image_file_path", path("still.png").toUtf8().constData());
        obs_data_set_string(settings, "thumbnail_file_path", path(thumbnail).toUtf8().constData());
        // OBSData takes its own reference, so the settings outlive the local owner that releases
        // them here.
        return OBSData(settings.Get());
    }

private slots:
    // Video and audio are started before the modules load. The two stock modules provide
    // image_source and ffmpeg_source, the types the source creates as its children.
    void initTestCase()
    {
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        // The canvas differs from the 96x54 pictures, so a width of 96 can come only from the
        // child.
        QCOMPARE(tvc::test::resetTestVideo(320, 180), OBS_VIDEO_SUCCESS);
        obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-bgtemplate-source"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("talvo_background_template_source")),
                 QStringLiteral("Background Template"));
        // A plain red clip of two seconds. Each file has a colour of its own, so the centre pixel
        // alone tells which one is shown; grey would mean the thumbnail was drawn by mistake.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=96x54:r=30:d=2", "-pix_fmt", "yuv420p",
                                      path("video.mp4")}));
        for (const auto &[name, colour] : {std::pair<const char *, QColor>{"still.png", Qt::blue},
                                           {"image.png", Qt::green}, {"thumb.png", Qt::gray}}) {
            QImage picture(96, 54, QImage::Format_RGBA8888);
            picture.fill(colour);
            QVERIFY(picture.save(path(name)));
        }
        // This file exists but holds no video, so the media child gets as far as opening it and
        // fails there.
        QFile broken(path("broken.mp4"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, '\x33'));
    }

    void cleanupTestCase() { m_obs.stop(); }

    // An invalid colour in the last column means that nothing may be shown.
    void childShownForEachItem_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("motion");
        QTest::addColumn<bool>("resource");
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("video, motion") << 1 << true << true << "thumb.png" << QColor(Qt::red);
        // This row and the next differ only in the resource flag: a resource falls back to the
        // blue still picture, while the user's own file keeps playing in red.
        QTest::newRow("video, no motion, a resource") << 1 << false << true << "thumb.png" << QColor(Qt::blue);
        QTest::newRow("video, no motion, own file") << 1 << false << false << "thumb.png" << QColor(Qt::red);
        QTest::newRow("image") << 2 << true << true << "thumb.png" << QColor(Qt::green);
        QTest::newRow("image, no motion") << 2 << false << true << "thumb.png" << QColor(Qt::green);
        QTest::newRow("no kind") << 0 << true << true << "thumb.png" << QColor();
        // The video file exists here; the missing thumbnail alone keeps it from being shown.
        QTest::newRow("resources missing") << 1 << true << true << "missing.png" << QColor();
    }

    void childShownForEachItem()
    {
        QFETCH(int, type);
        QFETCH(bool, motion);
        QFETCH(bool, resource);
        QFETCH(QString, thumbnail);
        QFETCH(QColor, shown);
        OBSData settings = item(type, motion, resource, "video.mp4", thumbnail);
        OBSSourceAutoRelease source =
            obs_source_create("talvo_background_template_source", "background", settings, nullptr);
        QVERIFY(source);
        if (!shown.isValid()) {
            // Nothing can be awaited when no picture is expected, so the source gets a fixed time
            // in which a wrong one could appear.
            tvc::test::spin(500);
            QCOMPARE(obs_source_get_width(source), 0u);
            // The media controls reach nothing without a moving video.
            QCOMPARE(obs_source_media_get_duration(source), type == 1 ? 0 : -1);
            return;
        }
        // The children are made and loaded after creation, and the width is set by a later tick,
        // so the test has to wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 96u, 10000);
        // The tolerance of 40 per channel allows for the colour change of the yuv420p video.
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), shown.red(), shown.green(), shown.blue(), 40), 10000);
        // The same rule as motionAllowed, limited to videos: type 1 with motion and resource both
        // false gives true, type 1 with only resource true gives false.
        const bool video = type == 1 && (motion || !resource);
        QCOMPARE(obs_source_media_get_duration(source) > 0, video);
        QCOMPARE(obs_source_media_get_state(source) == OBS_MEDIA_STATE_NONE, !video);
    }

    // Stored paths relative to the user's configuration folder are compared once resolved.
    void repeatedSettingsChangeNothingUnlessForced()
    {
        // The files go below the configuration folder because the settings name them relative to
        // it, as "bgtemplate/image.png".
        const QString folder = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("bgtemplate");
        QVERIFY(QDir().mkpath(folder));
        QImage picture(96, 54, QImage::Format_RGBA8888);
        picture.fill(Qt::green);
        QVERIFY(picture.save(folder + "/image.png"));
        QVERIFY(QFile::copy(path("thumb.png"), folder + "/thumb.png"));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "item_type", 2);
        obs_data_set_string(settings, "file_path", "bgtemplate/image.png");
        obs_data_set_string(settings, "thumbnail_file_path", "bgtemplate/thumb.png");
        OBSSourceAutoRelease source =
            obs_source_create("talvo_background_template_source", "repeat", settings, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 96u, 10000);
        QTRY_VERIFY(near(centre(renderOf(source)), 0, 255, 0, 40));

        // The picture changes on disk: the same settings do not load it again ...
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder + "/image.png"));
        // A separate object with equal values, so the update has to be recognised by its content.
        OBSDataAutoRelease same = obs_data_create();
        obs_data_apply(same, settings);
        obs_source_update(source, same);
        // Time for an unwanted reload to show; the picture must still be the green one in memory.
        tvc::test::spin(300);
        QVERIFY(near(centre(renderOf(source)), 0, 255, 0, 40));

        // ... a forced restore does, and the flag goes back to false.
        obs_data_set_bool(same, "force_auto_restore", true);
        obs_source_update(source, same);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source)), 255, 0, 0, 40), 10000);
        // Read from the source itself, since update clears the flag in the source's settings and
        // not in the object given by the test.
        OBSDataAutoRelease stored = obs_source_get_settings(source);
        QVERIFY(!obs_data_get_bool(stored, "force_auto_restore"));
    }

    void itemOfNoKindClearsThePicture()
    {
        OBSData settings = item(1, true, true, "video.mp4");
        OBSSourceAutoRelease source = obs_source_create("talvo_background_template_source", "none", settings, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(renderOf(source, 96, 54)), 255, 0, 0, 40), 10000);
        // Only the type is given. The update is merged into the stored settings, so the paths stay
        // valid and the kind alone has to clear the picture.
        OBSDataAutoRelease none = obs_data_create();
        obs_data_set_int(none, "item_type", 0);
        obs_source_update(source, none);
        // The render size is fixed, so the check does not depend on the width the source reports.
        // Alpha 0 at the centre shows that the texture was cleared.
        QTRY_COMPARE_WITH_TIMEOUT(qAlpha(centre(renderOf(source, 96, 54))), 0, 10000);
        QCOMPARE(obs_source_media_get_state(source), OBS_MEDIA_STATE_NONE);
    }

    void brokenVideoIsReported()
    {
        OBSData settings = item(1, true, true, "broken.mp4");
        // Declared before the source and so destroyed after it, even if a failed check leaves the
        // test early with the handler still connected.
        Notices notices;
        // Created without settings, so that the handler is connected before the broken file is
        // given and the error cannot pass unheard.
        OBSSourceAutoRelease source =
            obs_source_create("talvo_background_template_source", "broken", nullptr, nullptr);
        signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", Notices::notify, &notices);
        obs_source_update(source, settings);
        QTRY_VERIFY_WITH_TIMEOUT(notices.has(5), 20000);
        QCOMPARE(obs_source_media_get_state(source), OBS_MEDIA_STATE_ERROR);
        signal_handler_disconnect(obs_source_get_signal_handler(source), "source_notify", Notices::notify, &notices);
    }

    void networkLossOfALocalVideoIsReported()
    {
        OBSData settings = item(1, true, true, "video.mp4");
        Notices notices;
        OBSSourceAutoRelease source =
            obs_source_create("talvo_background_template_source", "network", settings, nullptr);
        signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", Notices::notify, &notices);
        // Wait for a picture first: until the video child exists, the network call has nothing to
        // reach.
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 96u, 10000);
        // False means the network is there, so no message may follow. The next call passes true
        // and expects message 7.
        obs_source_network_state_changed(source, false);
        QVERIFY(!notices.has(7));
        obs_source_network_state_changed(source, true);
        // Checked without waiting: the call goes to the video child, and its signal comes back
        // through the source before the call returns.
        QVERIFY(notices.has(7));
        signal_handler_disconnect(obs_source_get_signal_handler(source), "source_notify", Notices::notify, &notices);
    }
};

TVC_TEST_MAIN(tst_bgtemplate_source)
#include "tst_bgtemplate_source.moc"

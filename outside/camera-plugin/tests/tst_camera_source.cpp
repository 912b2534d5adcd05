// The camera source "dshow_input" on a synthetic camera: it starts its effect session, shows
// the camera's picture as it comes back from the renderer, and ends the session when it goes.
#include "NamedEvent.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "obs-ext-properties.h"
#include "obs-test-ext.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtTest>

#include <obs.hpp>
#include <util/base.h>

#include <cstdarg>

namespace {

QMutex g_logMutex;
QStringList g_log;

void captureLog(int, const char *format, va_list args, void *)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    QMutexLocker lock(&g_logMutex);
    g_log << QString::fromUtf8(line);
}

bool logged(const QString &text)
{
    QMutexLocker lock(&g_logMutex);
    for (const QString &line : g_log)
        if (line.contains(text))
            return true;
    return false;
}

// The sessions' status files: each session keeps its own while it runs and deletes it at its
// normal end.
QStringList statusFiles()
{
    const QDir folder(QDir(tvc::test::TestEnvironment::root()).filePath(QStringLiteral("obs-config/win-dshow")));
    return folder.entryList({"status-*.json"}, QDir::Files);
}

} // namespace

class TestCameraSource : public QObject {
    Q_OBJECT
    tvc::test::ObsTestStartup m_obs;

private slots:
    void initTestCase()
    {
        QFile cameras(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
        QVERIFY(cameras.open(QIODevice::WriteOnly));
        cameras.write(R"({"cameras": [{"name": "Cam", "picture": "color=c=0x4080C0",
                          "capabilities": [{"format": "YUY2", "width": 320, "height": 240}]}]})");
        cameras.close();
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(320, 240), int(OBS_VIDEO_SUCCESS));
        QVERIFY(tvc::test::loadPluginModule(TVC_PLUGIN_DIR, TVC_PLUGIN_DATA_DIR, "win-dshow"));
    }
    void missingCameraIsReported()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", "Gone:synthetic#3AGone");
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "gone", settings, nullptr);
        QVERIFY(camera);
        obs_set_output_source(0, camera);
        int code = -1;
        QVERIFY(tvc::test::waitFor([&] { return !obs_source_get_capture_valid(camera, &code); }, 30000));
        QCOMPARE(code, 2);
        QVERIFY(!obs_source_get_image_status(camera));
        obs_set_output_source(0, nullptr);
        camera = nullptr;
        QVERIFY(tvc::test::waitFor([] { return statusFiles().isEmpty(); }, 30000));
    }

    void cleanupTestCase()
    {
        tvc::test::shutdownObs();
        m_obs.stop();
    }

    void showsTheCameraThroughItsSession()
    {
        // The studio's main window exists for as long as the sessions should run.
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        QVERIFY(mainWindow);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", "Cam:synthetic#3ACam");
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "camera", settings, nullptr);
        QVERIFY(camera);
        obs_set_output_source(0, camera);

        QImage picture;
        QVERIFY(tvc::test::waitFor(
            [&] {
                picture = tvc::test::renderOf(camera);
                return !picture.isNull() && tvc::test::near(picture.pixel(160, 120), 0x40, 0x80, 0xC0, 2);
            },
            60000));
        QCOMPARE(picture.size(), QSize(320, 240));
        // What the studio's panels use of the source's properties: the camera list with the
        // synthetic camera (from the session's device list) and the settings button.
        QVERIFY(tvc::test::waitFor([&] {
            obs_properties_t *props = obs_source_properties(camera);
            obs_property_t *list = obs_properties_get(props, "video_device_id");
            bool found = false;
            for (size_t i = 0; list && i < obs_property_list_item_count(list); ++i)
                found = found || qstrcmp(obs_property_list_item_string(list, i), "Cam:synthetic#3ACam") == 0;
            obs_property_t *buttons = obs_properties_get(props, "button group");
            found = found && buttons && obs_property_button_group_item_count(buttons) == 1
                    && qstrcmp(obs_property_button_group_item_text(buttons, 0), "video_config") == 0;
            obs_properties_destroy(props);
            return found;
        }));
        int code = -1;
        QVERIFY(tvc::test::waitFor(
            [&] { return obs_source_get_capture_valid(camera, &code) && obs_source_get_image_status(camera); }));
        QCOMPARE(code, 0);

        // The beauty command reaches the renderer, which answers with its filter's result.
        base_set_log_handler(captureLog, nullptr);
        OBSDataAutoRelease beauty = obs_data_create();
        obs_data_set_string(beauty, "method", "beauty");
        obs_data_set_bool(beauty, "enable", true);
        obs_source_set_private_data(camera, beauty);
        const bool answered = tvc::test::waitFor(
            [] {
                return logged("'camera' from the session: sensetime_inited")
                       || logged("'camera' from the session: exception");
            },
            30000);
        base_set_log_handler(nullptr, nullptr);
        QVERIFY(answered);

        QCOMPARE(statusFiles().size(), 1);
        obs_set_output_source(0, nullptr);
        camera = nullptr;
        QVERIFY(tvc::test::waitFor([] { return statusFiles().isEmpty(); }, 30000));
    }
};

TVC_TEST_GUILESS_MAIN(TestCameraSource)
#include "tst_camera_source.moc"

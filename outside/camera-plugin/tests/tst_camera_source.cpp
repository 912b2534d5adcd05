// The camera source "dshow_input" on a synthetic camera: it starts its effect session, shows
// the camera's picture as it comes back from the renderer, and ends the session when it goes.
#include "NamedEvent.h"
#include "obs-ext-camera.h"
#include "obs-ext-canvas.h"
#include "obs-ext-capture.h"
#include "obs-ext-properties.h"
#include "obs-test-ext.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QtTest>

#include <util/platform.h>

#include <obs.hpp>
#include <util/base.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <memory>

#include <signal.h>
#include <unistd.h>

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

// The notifications (message, sub code) a source raised.
struct Notices {
    QMutex mutex;
    QList<QPair<int, int>> seen;

    explicit Notices(obs_source_t *source)
        : m_source(source)
    {
        signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", &Notices::raised, this);
    }
    ~Notices()
    {
        signal_handler_disconnect(obs_source_get_signal_handler(m_source), "source_notify", &Notices::raised, this);
    }
    bool has(int message, int code)
    {
        QMutexLocker lock(&mutex);
        return seen.contains(qMakePair(message, code));
    }

private:
    static void raised(void *data, calldata_t *cd)
    {
        auto *self = static_cast<Notices *>(data);
        QMutexLocker lock(&self->mutex);
        self->seen << qMakePair(int(calldata_int(cd, "message")), int(calldata_int(cd, "sub_code")));
    }
    obs_source_t *m_source;
};

// The sessions of this process, by their process ids.
QList<pid_t> sessions()
{
    QList<pid_t> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (text.contains("(camfx-session)") && fields.size() > 1 && fields[1].toInt() == int(::getpid())
            && fields[0] != "Z")
            pids << pid_t(entry.toInt());
    }
    return pids;
}

// The sessions' status files: each session keeps its own while it runs and deletes it at its
// normal end.
QStringList statusFiles()
{
    const QDir folder(QDir(tvc::test::TestEnvironment::root()).filePath(QStringLiteral("obs-config/win-dshow")));
    return folder.entryList({"status-*.json"}, QDir::Files);
}

void removeStatusFiles()
{
    const QDir folder(QDir(tvc::test::TestEnvironment::root()).filePath(QStringLiteral("obs-config/win-dshow")));
    for (const QString &file : statusFiles())
        QFile::remove(folder.filePath(file));
}

// The lines of the effect sessions' logs (tracelog files in the user folder) that hold text.
QStringList sessionLogLines(const QString &text)
{
    QStringList lines;
    const QDir folder(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/tracelog"));
    for (const QString &name : folder.entryList({QStringLiteral("camfx-session-log-*.jsonl")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.contains(text.toUtf8()))
                lines << QString::fromUtf8(line);
    }
    return lines;
}

// The camera the running session's status file names; empty without one.
QString statusDeviceName()
{
    const QDir folder(QDir(tvc::test::TestEnvironment::root()).filePath(QStringLiteral("obs-config/win-dshow")));
    for (const QString &name : statusFiles()) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("deviceName")).toString();
    }
    return QString();
}

// The frame pools in shared memory of the session whose status file is named
// ("status-<guid>.json"; the pools are "…<guid>camera_video_pixels-<n>").
QStringList framePools(const QString &statusFile)
{
    const QString guid = statusFile.mid(7).chopped(5);
    return QDir(QStringLiteral("/dev/shm"))
            .entryList({QStringLiteral("*%1camera_video_pixels-*").arg(guid)}, QDir::Files | QDir::System);
}

} // namespace

class TestCameraSource : public QObject {
    Q_OBJECT
    tvc::test::ObsTestStartup m_obs;
    obs_module_t *m_module = nullptr;

private slots:
    void initTestCase()
    {
        QFile cameras(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
        QVERIFY(cameras.open(QIODevice::WriteOnly));
        cameras.write(R"({"cameras": [{"name": "Cam", "picture": "color=c=0x4080C0",
                          "capabilities": [{"format": "YUY2", "width": 320, "height": 240},
                                           {"format": "YUY2", "width": 160, "height": 120}]},
                          {"name": "Stall", "picture": "color=c=0x4080C0", "faults": {"stall": {"afterFrames": 10}},
                          "capabilities": [{"format": "YUY2", "width": 320, "height": 240}]},
                          {"name": "Integrated Camera: Integrated C", "path": "/dev/v4l/by-path/pci-0:14.0-video-index0",
                          "capabilities": [{"format": "YUY2", "width": 320, "height": 240}]},)"
                      // moc stops reading at a '#' inside a raw string.
                      "{\"name\": \"Desk: #3A cam\", \"path\": \"usb#1:2\","
                      R"("capabilities": [{"format": "YUY2", "width": 320, "height": 240}]}]})");
        cameras.close();
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(320, 240), int(OBS_VIDEO_SUCCESS));
        m_module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow");
        QVERIFY(m_module);
        base_set_log_handler(captureLog, nullptr);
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
        base_set_log_handler(nullptr, nullptr);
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
        // A properties window opened before the session's first list waits for it and offers the
        // camera. Asked once the session reports its picture (its start takes seconds on a loaded
        // machine, longer than the window waits); nothing has asked for the list before.
        QVERIFY(tvc::test::waitFor([&] { return obs_source_get_image_status(camera); }, 60000));
        {
            obs_properties_t *props = obs_source_properties(camera);
            obs_property_t *list = obs_properties_get(props, "video_device_id");
            QVERIFY(list && obs_property_list_item_count(list) >= 1);
            obs_properties_destroy(props);
        }
        obs_set_output_source(0, camera);

        QImage picture;
        QVERIFY(tvc::test::waitFor(
            [&] {
                picture = tvc::test::renderOf(camera);
                return !picture.isNull() && tvc::test::near(picture.pixel(160, 120), 0x40, 0x80, 0xC0, 2);
            },
            60000));
        QCOMPARE(picture.size(), QSize(320, 240));
        // The session made the named objects of its frame and audio rings (their names, from
        // the source's guid, fit a socket address in the test's runtime folder too).
        QVERIFY(!sessionLogLines(QStringLiteral("Cam-effect start")).isEmpty());
        QVERIFY2(sessionLogLines(QStringLiteral("named objects could not all be made")).isEmpty(),
                 qPrintable(sessionLogLines(QStringLiteral("named objects could not all be made")).join('\n')));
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
                    && qstrcmp(obs_property_button_group_item_name(buttons, 0), "video_config") == 0
                    && qstrcmp(obs_property_button_group_item_text(buttons, 0), "Configure Video") == 0;
            obs_properties_destroy(props);
            return found;
        }));
        int code = -1;
        QVERIFY(tvc::test::waitFor(
            [&] { return obs_source_get_capture_valid(camera, &code) && obs_source_get_image_status(camera); }));
        QCOMPARE(code, 0);

        // The session renders on the studio's adapter, and follows it when it changes.
        QVERIFY(tvc::test::waitFor([] { return logged(R"(d3d11_config {"high_part":0,"low_part":282984449})"); }));
        obs_test_set_adapter_luid(0xFFFFFFFEFFFFFFFFull);
        QVERIFY(tvc::test::waitFor([] { return logged(R"(d3d11_config {"high_part":-2,"low_part":4294967295})"); }));
        obs_test_set_adapter_luid(0x10de0001);

        // The camera's sizes, widest first, offered for a size of its own; a size chosen is applied.
        {
            obs_properties_t *sizes = obs_source_properties(camera);
            obs_property_t *resolution = obs_properties_get(sizes, "resolution");
            QVERIFY(resolution);
            QStringList offered;
            for (size_t i = 0; i < obs_property_list_item_count(resolution); ++i)
                offered << QString::fromUtf8(obs_property_list_item_string(resolution, i));
            QCOMPARE(offered, (QStringList{QStringLiteral("320x240"), QStringLiteral("160x120")}));
            OBSDataAutoRelease chosen = obs_source_get_settings(camera);
            obs_data_set_int(chosen, "res_type", 1);
            QVERIFY(obs_property_modified(obs_properties_get(sizes, "res_type"), chosen));
            QVERIFY(obs_property_enabled(resolution));
            obs_data_set_string(chosen, "resolution", "160x120");
            obs_source_update(camera, chosen);
            obs_properties_destroy(sizes);
            QVERIFY(tvc::test::waitFor([&] { return obs_source_get_width(camera) == 160; }, 30000));
            QCOMPARE(obs_source_get_height(camera), 120u);
            // A camera without that size: its widest takes the place of the one chosen.
            obs_data_set_string(chosen, "resolution", "1x1");
            sizes = obs_source_properties(camera);
            QVERIFY(obs_property_modified(obs_properties_get(sizes, "video_device_id"), chosen));
            QCOMPARE(QString::fromUtf8(obs_data_get_string(chosen, "resolution")), QStringLiteral("320x240"));
            obs_properties_destroy(sizes);
        }

        // The device's settings window belongs to the window the studio named as its owner.
        OBSDataAutoRelease owner = obs_data_create();
        obs_data_set_string(owner, "method", "owner");
        obs_data_set_int(owner, "hwnd", 4660);
        obs_source_set_private_data(camera, owner);
        obs_properties_t *props = obs_source_properties(camera);
        tvc_property_button_group_click(obs_properties_get(props, "button group"), camera, 0);
        obs_properties_destroy(props);
        QVERIFY(tvc::test::waitFor([] { return logged(R"(open_dialog {"dialog_type":0,"parent_window":4660})"); }));

        // The beauty command reaches the renderer, whose answer comes back as a notification:
        // effects ready (6) or the render device not ready (2).
        {
            Notices notices(camera);
            OBSDataAutoRelease beauty = obs_data_create();
            obs_data_set_string(beauty, "method", "beauty");
            obs_data_set_bool(beauty, "enable", true);
            obs_source_set_private_data(camera, beauty);
            QVERIFY(tvc::test::waitFor(
                [] {
                    return logged("'camera' from the session: sensetime_inited")
                           || logged("'camera' from the session: exception");
                },
                30000));
            QVERIFY(tvc::test::waitFor([&] {
                return logged("'camera' from the session: sensetime_inited") ? notices.has(6, 0) : notices.has(2, 0);
            }));
        }

        QCOMPARE(statusFiles().size(), 1);
        obs_set_output_source(0, nullptr);
        camera = nullptr;
        QVERIFY(tvc::test::waitFor([] { return statusFiles().isEmpty(); }, 30000));
    }

    // Cameras whose names hold ':' (as Linux names its cards) and '#': the id an older version
    // stored (the name unescaped) opens its camera, the properties offer each camera under its
    // own id and take the older one for it, and that id opens the other camera.
    void camerasNamedWithColons()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        const QByteArray older = "Integrated Camera: Integrated C:/dev/v4l/by-path/pci-0#3A14.0-video-index0";
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", older.constData());
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "colons", settings, nullptr);
        QVERIFY(camera);
        obs_set_output_source(0, camera);
        int code = -1;
        const auto opened = [&](const QString &name) {
            return tvc::test::waitFor(
                [&] {
                    return obs_source_get_capture_valid(camera, &code) && code == 0 && statusDeviceName() == name;
                },
                60000);
        };
        QVERIFY2(opened(QStringLiteral("Integrated Camera: Integrated C")),
                 qPrintable(QStringLiteral("code %1, device '%2'").arg(code).arg(statusDeviceName())));

        QByteArray deskId;
        QVERIFY(tvc::test::waitFor([&] {
            obs_properties_t *props = obs_source_properties(camera);
            obs_property_t *list = obs_properties_get(props, "video_device_id");
            for (size_t i = 0; list && i < obs_property_list_item_count(list); ++i)
                if (qstrcmp(obs_property_list_item_name(list, i), "Desk: #3A cam") == 0)
                    deskId = obs_property_list_item_string(list, i);
            OBSDataAutoRelease current = obs_source_get_settings(camera);
            if (list)
                obs_property_modified(list, current);
            const QByteArray shown = obs_data_get_string(current, "video_device_id");
            obs_properties_destroy(props);
            return !deskId.isEmpty() && shown == "Integrated Camera#3A Integrated C:/dev/v4l/by-path/pci-0#3A14.0-video-index0";
        }));
        QCOMPARE(deskId, QByteArray("Desk#3A #223A cam:usb#221#3A2"));
        // Kept in the collection as JSON, and given back.
        OBSDataAutoRelease chosen = obs_data_create();
        obs_data_set_string(chosen, "video_device_id", deskId.constData());
        OBSDataAutoRelease stored = obs_data_create_from_json(obs_data_get_json(chosen));
        obs_source_update(camera, stored);
        QVERIFY2(opened(QStringLiteral("Desk: #3A cam")),
                 qPrintable(QStringLiteral("code %1, device '%2'").arg(code).arg(statusDeviceName())));
        obs_set_output_source(0, nullptr);
        camera = nullptr;
        QVERIFY(tvc::test::waitFor([] { return statusFiles().isEmpty(); }, 30000));
    }

    // A camera written into the cameras file while a camera source runs comes into that
    // source's list (its session follows the file), and goes from it when taken out again.
    void openSourceListFollowsTheCamerasFile()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", "Cam:synthetic#3ACam");
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "following", settings, nullptr);
        QVERIFY(camera);
        obs_set_output_source(0, camera);
        const auto listed = [&](const char *name) {
            obs_properties_t *props = obs_source_properties(camera);
            obs_property_t *list = obs_properties_get(props, "video_device_id");
            bool found = false;
            for (size_t i = 0; list && i < obs_property_list_item_count(list); ++i)
                found = found || qstrcmp(obs_property_list_item_name(list, i), name) == 0;
            obs_properties_destroy(props);
            return found;
        };
        QVERIFY(tvc::test::waitFor([&] { return listed("Cam"); }, 60000));
        QVERIFY(!listed("Late cam"));

        QFile file(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        QJsonObject cameras = QJsonDocument::fromJson(original).object();
        QJsonArray list = cameras.value(QStringLiteral("cameras")).toArray();
        list.append(QJsonObject{{"name", "Late cam"}});
        cameras.insert(QStringLiteral("cameras"), list);
        const auto write = [&file](const QByteArray &json) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(json);
            file.close();
        };
        write(QJsonDocument(cameras).toJson());
        QVERIFY(tvc::test::waitFor([&] { return listed("Late cam"); }, 30000));
        write(original);
        QVERIFY(tvc::test::waitFor([&] { return !listed("Late cam"); }, 30000));
        QVERIFY(listed("Cam"));
        obs_set_output_source(0, nullptr);
        camera = nullptr;
        QVERIFY(tvc::test::waitFor([] { return statusFiles().isEmpty(); }, 30000));
    }

    // A camera whose frames stop reports a device error; a session that dies, the loss of the
    // camera's effects, once.
    void sessionTroublesAreNotified()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", "Stall:synthetic#3AStall");
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "stalling", settings, nullptr);
        QVERIFY(camera);
        auto notices = std::make_unique<Notices>(camera);
        obs_set_output_source(0, camera);
        QVERIFY(tvc::test::waitFor([&] { return notices->has(3, 0); }, 60000));
        const auto sessionLost = [&] {
            QMutexLocker lock(&notices->mutex);
            return int(std::count_if(notices->seen.cbegin(), notices->seen.cend(),
                                     [](const QPair<int, int> &n) { return n.first == 15; }));
        };
        QCOMPARE(sessionLost(), 0);

        const QList<pid_t> pids = sessions();
        QCOMPARE(pids.size(), 1);
        const QStringList status = statusFiles();
        QCOMPARE(status.size(), 1);
        QVERIFY(!framePools(status.first()).isEmpty());
        QCOMPARE(::kill(pids.first(), SIGKILL), 0);
        // The reader sees the closed pipe (2); a send at that moment may see it first (3).
        QVERIFY(tvc::test::waitFor([&] { return notices->has(15, 2) || notices->has(15, 3); }, 30000));
        QCOMPARE(sessionLost(), 1);
        obs_set_output_source(0, nullptr);
        // The source goes before the case ends: another thread may drop the last reference late,
        // and libobs must not destroy it while it shuts down (it frees the hotkeys first). Its
        // destroy signal is waited for, and the clean-up then waits out libobs's destruction
        // queue. The flag outlives a failed wait.
        static std::atomic<bool> destroyed;
        destroyed = false;
        signal_handler_connect(
            obs_source_get_signal_handler(camera), "destroy",
            [](void *flag, calldata_t *) { static_cast<std::atomic<bool> *>(flag)->store(true); }, &destroyed);
        notices.reset();
        camera = nullptr;
        QVERIFY(tvc::test::waitFor([&] { return destroyed.load(); }, 30000));
        // Nor does its frame pool stay in shared memory once the camera is gone.
        QVERIFY2(tvc::test::waitFor([&] { return framePools(status.first()).isEmpty(); }, 30000),
                 qPrintable(framePools(status.first()).join(' ')));
        // A killed session leaves its status file behind.
        removeStatusFiles();
    }

    // A camera that libobs destroys after the module's unload (its destruction queue running on
    // beside obs_shutdown) has its session ended and collected, its frame pools dropped, with no
    // collecting thread left behind (none would be joined after the unload).
    void destroyedAfterTheUnload()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", "Cam:synthetic#3ACam");
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "late", settings, nullptr);
        QVERIFY(camera);
        QVERIFY(tvc::test::waitFor([] { return sessions().size() == 1 && statusFiles().size() == 1; }, 60000));
        auto unload = reinterpret_cast<void (*)()>(os_dlsym(obs_get_module_lib(m_module), "obs_module_unload"));
        QVERIFY(unload);
        unload();
        const QStringList status = statusFiles();
        camera = nullptr;
        QVERIFY(tvc::test::waitFor([] { return sessions().isEmpty(); }, 30000));
        QVERIFY2(tvc::test::waitFor([&] { return framePools(status.first()).isEmpty(); }, 30000),
                 qPrintable(framePools(status.first()).join(' ')));
        // A killed session leaves its status file behind.
        removeStatusFiles();
    }
};

TVC_TEST_GUILESS_MAIN(TestCameraSource)
#include "tst_camera_source.moc"

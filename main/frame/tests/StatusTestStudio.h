#pragma once
// The studio under the status bar's tests: the English texts, libobs with its stock modules and
// a colour scene, and a main frame holding a main window (the application's, as start-up makes
// them) whose simple-mode output handler streams to a custom RTMP server; every frontend event
// the window dispatches is kept.

#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicStatusBar.h"
#include "TVCMainView.h"
#include "TVCStudioAPI.h"
#include "log-setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <obs.hpp>
#include <util/config-file.h>

#include <chrono>

// The main window's profile, as the start-up opens it.
class TVCOutputsTestAccess {
public:
    static config_t *openProfile(TVCBasic *main, const QString &path)
    {
        if (!main->basicConfig)
            main->basicConfig.Open(path.toUtf8().constData(), CONFIG_OPEN_ALWAYS);
        return main->basicConfig;
    }
};

// The application's frame and window, as start-up sets them.
class TVCAppTestAccess {
public:
    static void install(TVCMainView *frame, TVCBasic *main)
    {
        App()->mainView = frame;
        App()->mainWindow = main;
    }
};

namespace tvc::test {

class StatusTestStudio {
public:
    struct Event {
        int event;
        QVariantList args;
    };

    // In initTestCase; false with the reason in why.
    bool start(QString *why)
    {
        auto fail = [why](const char *text) {
            *why = QString::fromUtf8(text);
            return false;
        };
        // The stock services module looks for updates on the network: keep it on this machine.
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        tvc_log_setup("status-session", "status-sub", "talvocast-pc", "", std::chrono::steady_clock::now());

        const QString user = TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder));
        if (!App()->InitGlobalConfig())
            return fail("no global configuration");
        // The program's English texts, found as the program finds them beside itself.
        const QString data = m_program.path() + QStringLiteral("/data/talvo-studio/locale");
        QDir().mkpath(data);
        if (!QFile::copy(QStringLiteral(TVC_LOCALE_DIR "/en-US.ini"), data + QStringLiteral("/en-US.ini")))
            return fail("no English texts");
        QFile list(m_program.path() + QStringLiteral("/data/talvo-studio/locale.ini"));
        if (!list.open(QIODevice::WriteOnly) || list.write("[en-US]\nName=English\nLID=1033\n") < 0)
            return fail("no locale list");
        list.close();
        const QString previous = QDir::currentPath();
        QDir::setCurrent(m_program.path());
        const bool locale = App()->InitLocale();
        QDir::setCurrent(previous);
        if (!locale)
            return fail("locale not loaded");

        if (!TVCApp::StartupOBS("en-US", nullptr))
            return fail("libobs did not start");
        obs_load_all_modules();
        obs_post_load_modules();
        obs_audio_info ai = {};
        ai.samples_per_sec = 48000;
        ai.speakers = SPEAKERS_STEREO;
        if (!obs_reset_audio(&ai))
            return fail("no audio");
        obs_video_info ovi = testVideoInfo(320, 180);
        if (obs_reset_video(&ovi) != OBS_VIDEO_SUCCESS)
            return fail("no video");

        OBSDataAutoRelease colour = obs_data_create();
        obs_data_set_int(colour, "color", 0xff3070c0);
        obs_data_set_int(colour, "width", 320);
        obs_data_set_int(colour, "height", 180);
        m_colour = obs_source_create("color_source_v3", "colour", colour, nullptr);
        if (!m_colour)
            return fail("no colour source");
        obs_scene_t *scene = obs_scene_create("status scene");
        m_scene = obs_source_get_ref(obs_scene_get_source(scene));
        obs_scene_release(scene);
        obs_scene_add(scene, m_colour);
        obs_set_output_source(0, m_scene);

        frame = new TVCMainView(nullptr, TVCDpiHelper());
        main = new TVCBasic(frame, TVCDpiHelper());
        TVCAppTestAccess::install(frame, main);
        main->api()->addEventCallback([this](int event, const QVariantList &args, void *) { events.append({event, args}); },
                                      this, {});
        const QString profileFolder = TestEnvironment::userFolder() + QStringLiteral("/basic/profiles/test");
        QDir().mkpath(profileFolder);
        recordFolder = TestEnvironment::root() + QStringLiteral("/recordings");
        QDir().mkpath(recordFolder);
        profile = TVCOutputsTestAccess::openProfile(main, profileFolder + QStringLiteral("/basic.ini"));
        if (!profile)
            return fail("no profile");
        config_set_string(profile, "Output", "Mode", "Simple");
        config_set_uint(profile, "Output", "MaxRetries", 5);
        config_set_uint(profile, "Output", "RetryDelay", 2);
        config_set_uint(profile, "SimpleOutput", "VBitrate", 2500);
        config_set_uint(profile, "SimpleOutput", "ABitrate", 160);
        config_set_string(profile, "SimpleOutput", "FilePath", recordFolder.toUtf8().constData());
        config_set_string(profile, "SimpleOutput", "RecFormat", "mkv");
        config_set_string(profile, "SimpleOutput", "RecQuality", "Small");
        main->ResetOutputs();
        return handler() != nullptr || fail("no output handler");
    }

    // In cleanupTestCase: every output stopped and released before libobs shuts down.
    void stop()
    {
        if (handler()) {
            if (handler()->StreamingActive())
                handler()->StopStreaming(true);
            if (handler()->RecordingActive())
                handler()->StopRecording(true);
            waitFor([this]() { return !handler()->Active(); }, 60000);
        }
        delete main;
        main = nullptr;
        delete frame;
        frame = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        obs_set_output_source(0, nullptr);
        m_colour = nullptr;
        m_scene = nullptr;
        obs_shutdown();
    }

    TVCBasicStatusBar *bar() const { return frame ? frame->statusBar() : nullptr; }
    BasicOutputHandler *handler() const { return main ? main->GetOutputHandler() : nullptr; }

    void useServer(const QString &server, const char *key)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "server", server.toUtf8().constData());
        obs_data_set_string(settings, "key", key);
        OBSServiceAutoRelease service = obs_service_create("rtmp_custom", "test_custom", settings, nullptr);
        main->SetService(service);
    }

    bool sawEvent(int event) const
    {
        for (const Event &entry : events)
            if (entry.event == event)
                return true;
        return false;
    }
    bool waitForEvent(int event, int timeoutMs = 60000)
    {
        return waitFor([this, event]() { return sawEvent(event); }, timeoutMs);
    }

    // Stops the stream and waits for its stop event.
    bool stopStreaming()
    {
        events.clear();
        main->StopStreaming();
        return waitForEvent(3) && waitFor([this]() { return !handler()->StreamingActive(); }, 60000);
    }

    TVCMainView *frame = nullptr;
    TVCBasic *main = nullptr;
    config_t *profile = nullptr;
    QString recordFolder;
    QList<Event> events;

private:
    QTemporaryDir m_program;
    OBSSourceAutoRelease m_scene;
    OBSSourceAutoRelease m_colour;
};

} // namespace tvc::test

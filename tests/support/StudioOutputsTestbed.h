#pragma once
// The studio's libobs for output tests: the stock modules, stereo audio at 48 kHz, 1280 x 720
// video and a scene of one colour source on output channel 0, with the network kept on this
// machine. For tests of the studio's code (TVC_TEST_MAIN_STUDIO) under an X display.

#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "log-setup.h"

#include <QDir>

#include <obs.hpp>

#include <chrono>

namespace tvc::test {

class StudioOutputsTestbed {
public:
    // Empty when libobs runs with the scene; otherwise what failed.
    QString start(const char *session, uint32_t colour)
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return QStringLiteral("libobs needs an X display");
        // The stock services module looks for updates on the network.
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        const std::string sub = std::string(session) + "-sub";
        tvc_log_setup(session, sub.c_str(), "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder));
        if (!App()->InitGlobalConfig())
            return QStringLiteral("no global configuration");
        if (!TVCApp::StartupOBS("en-US", nullptr))
            return QStringLiteral("libobs did not start");
        obs_load_all_modules();
        obs_post_load_modules();
        obs_audio_info ai = {};
        ai.samples_per_sec = 48000;
        ai.speakers = SPEAKERS_STEREO;
        obs_video_info ovi = testVideoInfo(1280, 720);
        if (!obs_reset_audio(&ai) || obs_reset_video(&ovi) != OBS_VIDEO_SUCCESS)
            return QStringLiteral("no libobs audio or video");

        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "color", colour);
        obs_data_set_int(settings, "width", 1280);
        obs_data_set_int(settings, "height", 720);
        m_colour = obs_source_create("color_source_v3", "colour", settings, nullptr);
        if (!m_colour)
            return QStringLiteral("no colour source");
        obs_scene_t *scene = obs_scene_create("outputs scene");
        m_scene = obs_source_get_ref(obs_scene_get_source(scene));
        obs_scene_release(scene);
        obs_scene_add(scene, m_colour);
        obs_set_output_source(0, m_scene);
        return {};
    }

    // Once everything else of libobs is released.
    void stop()
    {
        obs_set_output_source(0, nullptr);
        m_colour = nullptr;
        m_scene = nullptr;
        obs_shutdown();
    }

private:
    OBSSourceAutoRelease m_scene;
    OBSSourceAutoRelease m_colour;
};

} // namespace tvc::test

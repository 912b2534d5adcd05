#pragma once
// What the main window's output tests stand on: libobs started through the application with its
// stock modules, 48 kHz stereo audio and 1280 x 720 video (or the size asked for), a colour source filling a scene of its
// own on channel 0, and the custom RTMP service of an ingest server. The services module's
// update look-up is kept on this machine. Beside it: the window's state the tests set as
// start-up and the settings dialog would, and an output of the virtual camera's id.
#include "ObsTestVideo.h"

#include "TVCApp.h"
#include "TVCBasic.h"

#include <QDir>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <obs-module.h>
#include <obs.hpp>
#include <util/config-file.h>

class TVCOutputsTestAccess {
public:
    static config_t *openProfile(TVCBasic *main, const QString &path)
    {
        if (!main->basicConfig)
            main->basicConfig.Open(path.toUtf8().constData(), CONFIG_OPEN_ALWAYS);
        return main->basicConfig;
    }
    // As after a collection load: saving, and with it the stock frontend events, enabled.
    static void collectionLoaded(TVCBasic *main) { main->disableSaving = 0; }
    static void setVcamEnabled(TVCBasic *main, bool enabled) { main->vcamEnabled = enabled; }
    static void setOutputsDisabled(TVCBasic *main, uint32_t count) { main->outputsDisabledCount = count; }
    // The window's handler goes, as a window's destruction takes it, whatever runs.
    static void dropOutputHandler(TVCBasic *main) { main->outputHandler.reset(); }
    // ---- the save-suppression counter, as a collection load raises and lowers it
    static void setSavingDisabled(TVCBasic *main, int count) { main->disableSaving = count; }
    // The delayed virtual-camera start's retry timer, once made.
    static QTimer *vcamRetryTimer(TVCBasic *main) { return main->m_vcamRetryTimer; }
    // ---- a window standing for the virtual background's chroma-key properties
    static void setChromaKeyWindow(TVCBasic *main, QWidget *window) { main->privatePropertiesWindow = window; }
};

namespace tvc::test {

class OutputsTestStage {
public:
    OutputsTestStage() = default;
    OutputsTestStage(const OutputsTestStage &) = delete;
    OutputsTestStage &operator=(const OutputsTestStage &) = delete;

    // False (with a warning saying which step) when libobs or the picture cannot be set up.
    bool start(uint32_t cx = 1280, uint32_t cy = 720)
    {
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        if (!TVCApp::StartupOBS("en-US", nullptr))
            return fail("libobs did not start");
        obs_load_all_modules();
        obs_post_load_modules();
        obs_audio_info ai = {};
        ai.samples_per_sec = 48000;
        ai.speakers = SPEAKERS_STEREO;
        if (!obs_reset_audio(&ai))
            return fail("no audio");
        obs_video_info ovi = testVideoInfo(cx, cy);
        if (obs_reset_video(&ovi) != OBS_VIDEO_SUCCESS)
            return fail("no video");
        obs_scene_t *scene = obs_scene_create("outputs scene");
        m_scene = obs_source_get_ref(obs_scene_get_source(scene));
        obs_scene_release(scene);
        restorePicture(cx, cy);
        if (!m_colour)
            return fail("no colour source");
        obs_set_output_source(0, m_scene);
        return true;
    }

    // Releases the picture and shuts libobs down; everything else of libobs must be gone.
    void stop()
    {
        obs_set_output_source(0, nullptr);
        m_colour = nullptr;
        m_scene = nullptr;
        shutdownObs();
    }

    static OBSServiceAutoRelease customService(const QString &server, const char *key)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "server", server.toUtf8().constData());
        obs_data_set_string(settings, "key", key);
        return obs_service_create("rtmp_custom", "test_custom", settings, nullptr);
    }

    // The camera plug-in is not loaded: an output of its id that starts and stops at once, with
    // the camera's own signals.
    static void registerTestVirtualCam()
    {
        static obs_output_info info = {};
        info.id = "virtualcam_output";
        info.flags = OBS_OUTPUT_VIDEO;
        info.get_name = [](void *) { return "Test Virtual Camera"; };
        info.create = [](obs_data_t *, obs_output_t *output) -> void * {
            signal_handler_t *handler = obs_output_get_signal_handler(output);
            signal_handler_add(handler, "void vcam_auto_start()");
            signal_handler_add(handler, "void vcam_auto_stop()");
            signal_handler_add(handler, "void vcam_client_new(string process)");
            return output;
        };
        info.destroy = [](void *) {};
        info.start = [](void *data) {
            auto *output = static_cast<obs_output_t *>(data);
            return obs_output_can_begin_data_capture(output, 0) && obs_output_begin_data_capture(output, 0);
        };
        info.stop = [](void *data, uint64_t) { obs_output_end_data_capture(static_cast<obs_output_t *>(data)); };
        info.raw_video = [](void *, video_data *) {};
        obs_register_output(&info);
    }

    // ---- a simple-mode profile recording small MKV files into recordFolder, outputs
    // made; and no video source anywhere, and the picture back
    static config_t *simpleProfile(TVCBasic *main, const QString &profileFolder, const QString &recordFolder)
    {
        if (!QDir().mkpath(profileFolder) || !QDir().mkpath(recordFolder))
            return nullptr;
        config_t *profile = TVCOutputsTestAccess::openProfile(main, profileFolder + QStringLiteral("/basic.ini"));
        if (!profile)
            return nullptr;
        config_set_string(profile, "Output", "Mode", "Simple");
        config_set_uint(profile, "Output", "MaxRetries", 0);
        config_set_uint(profile, "SimpleOutput", "VBitrate", 2500);
        config_set_uint(profile, "SimpleOutput", "ABitrate", 160);
        config_set_string(profile, "SimpleOutput", "FilePath", recordFolder.toUtf8().constData());
        config_set_string(profile, "SimpleOutput", "RecFormat", "mkv");
        config_set_string(profile, "SimpleOutput", "RecQuality", "Small");
        main->ResetOutputs();
        return profile;
    }

    void removePicture()
    {
        if (obs_sceneitem_t *item = obs_scene_find_source(obs_scene_from_source(m_scene), "colour"))
            obs_sceneitem_remove(item);
        m_colour = nullptr;
    }
    void restorePicture(uint32_t cx = 1280, uint32_t cy = 720)
    {
        if (m_colour)
            return;
        OBSDataAutoRelease colour = obs_data_create();
        obs_data_set_int(colour, "color", 0xff3070c0);
        obs_data_set_int(colour, "width", cx);
        obs_data_set_int(colour, "height", cy);
        m_colour = obs_source_create("color_source_v3", "colour", colour, nullptr);
        obs_scene_add(obs_scene_from_source(m_scene), m_colour);
    }

private:
    static bool fail(const char *why)
    {
        qWarning("outputs test stage: %s", why);
        return false;
    }

    OBSSourceAutoRelease m_scene;
    OBSSourceAutoRelease m_colour;
};

} // namespace tvc::test

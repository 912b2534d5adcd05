/*
 * Opens the profile, fills in its defaults, turns its settings into libobs audio and video resets,
 * loads the modules and brings the main view up. The resets can begin early: StartEngineAhead or
 * StartEngineBeforeApp fills the one shared EngineAhead record and starts its worker, and TVCInit
 * takes the result if the settings still match, or resets again. TVCInit fixes the order: profile,
 * audio, video, modules, scene collection, first show. Its failures leave as thrown init exception
 * codes. Work the first show can do without is queued through startAfterFirstShow.
 */
#include "TVCBasic.h"
#include "profile-output.h"

#include "ActionEvent.h"
#include "BasicOutputHandler.h"
#include "CollectionFileReader.h"
#include "FirstPaint.h"
#include "GlxWarmup.h"
#include "GraphicsDisplay.h"
#include "LoginUserInfo.h"
#include "NativeSiblings.h"
#include "Registry.h"
#include "TVCAction.h"
#include "TVCApplication.h"
#include "TVCBasicStats.h"
#include "TVCBeautyHelper.h"
#include "TVCBrowserEngine.h"
#include "TVCBrowserPanels.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCErrorBox.h"
#include "TVCLaboratoryManage.h"
#include "TVCMainView.h"
#include "TVCMotionFileManager.h"
#include "TVCMotionNetwork.h"
#include "TVCVirtualBgManager.h"
#include "TVCProjector.h"
#include "TVCFrontendApi.h"
#include "TVCSyncServerManager.h"
#include "TVCVarnoData.h"
#include "TVCLoadingViews.h"
#include "app-state.h"
#include "browser-panel.h"
#include "dpi-first-show.h"
#include "frontkit.h"
#include "global-config.h"
#include "init-exception-code.h"
#include "libwebview.h"
#include "load-library-hooks.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "ChannelCommonFunctions.h"
#include "DefaultPlatformsAddList.h"
#include "channels-startup.h"
#include "obs-test-ext.h"
#include "paths.h"
#include "platform-helpers.h"
#include "startup-state.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <util/dstr.h>
#include <util/platform.h>
#include <util/threading.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// Filled in by LoadModulesAndServices from the obs-ndi module. It stays null when that module is
// not loaded or does not export the function, so a caller has to test it first.
int (*loadNDIRuntime)() = nullptr;

namespace {

const char *kModule = "main/main-frame";
const char *kFlow = "AppInit";

// The identifiers the log service was set up with (the program's entry).
const char *kLogProjectName = "talvocast-pc";
const char *kLogProjectNameKr = "talvocast-pc-2";

// On only for the exact text "true"; an absent value, "1" or "True" counts as off.
bool registrySwitch(const char *name)
{
    return tvc::platform::registryValue(tvc_product_registry_key(), QString::fromUtf8(name)).toString()
        == QLatin1String("true");
}

config_t *globalConfig()
{
    // Null until the application object exists. Code that runs before that gets the configuration
    // as a parameter, which is why some functions below have a second form that takes it.
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// The mask bit of a 1-based audio track; a track number out of range (a damaged file) gives track 1.
int64_t trackBit(int64_t track)
{
    // Track 1 gives 1, track 2 gives 2, track 3 gives 4. The 1 is widened to 64 bits before the
    // shift, because shifting a plain int that far would overflow.
    return track >= 1 && track <= 62 ? int64_t(1) << (track - 1) : 1;
}

// The engine's audio and video reset, begun on a worker before the main window is made.
struct EngineAhead {
    // Set once StartEngineAhead has tried to open the profile, whether that worked or not, and
    // cleared when InitBasicConfig takes the outcome. StartEngineBeforeApp leaves it false, since
    // it keeps its configuration to itself.
    bool tried = false;
    ConfigFile config;
    // The settings handed to the worker. They have to be filled in before it starts, and
    // TakeEngineAhead compares them with the opened profile afterwards.
    obs_video_info video = {};
    obs_audio_info audio = {};
    bool audioReset = false;
    // Starts as a failure, so that a video reset skipped after an audio failure cannot be mistaken
    // for a success.
    int videoReset = OBS_VIDEO_FAIL;
    // Joinable means a reset was begun and not yet collected; the guards below rely on this. It
    // has to be joined before the record is destroyed, since destroying a joinable std::thread
    // ends the process.
    std::thread worker;
};

EngineAhead &engineAhead()
{
    // Made on first use and kept until the process ends, so the reference the worker holds stays
    // valid while it runs.
    static EngineAhead ahead;
    return ahead;
}

// The caller has filled in ahead.video and ahead.audio and made sure that no worker is joinable:
// assigning over a joinable std::thread terminates the process. Until the join, the two results
// belong to the worker and are not to be read.
void beginEngineReset(EngineAhead &ahead)
{
    ahead.audioReset = false;
    ahead.videoReset = OBS_VIDEO_FAIL;
    ahead.worker = std::thread([&ahead]() {
        os_set_thread_name("engine start");
        ahead.audioReset = obs_reset_audio(&ahead.audio);
        // Video is reset only after audio succeeded, the same order TVCInit uses when it does the
        // resets itself.
        if (ahead.audioReset)
            ahead.videoReset = obs_reset_video(&ahead.video);
    });
}

// Compares field by field, since the struct can hold padding bytes. The module name is compared as
// text because equal names may sit at different addresses, and a null name equals an empty one. A
// video setting added to VideoInfoOf has to be added here too, or a stale early reset would be
// accepted.
bool sameVideo(const obs_video_info &a, const obs_video_info &b)
{
    return a.fps_num == b.fps_num && a.fps_den == b.fps_den && a.base_width == b.base_width &&
           a.base_height == b.base_height && a.output_width == b.output_width &&
           a.output_height == b.output_height && a.output_format == b.output_format &&
           a.adapter == b.adapter && a.gpu_conversion == b.gpu_conversion &&
           a.colorspace == b.colorspace && a.range == b.range && a.scale_type == b.scale_type &&
           strcmp(a.graphics_module ? a.graphics_module : "", b.graphics_module ? b.graphics_module : "") == 0;
}

bool fitsInBuffer(int written, size_t size)
{
    // snprintf returns the length it wanted, without the terminating zero. A buffer of 8 holds 7
    // characters, so a result of 7 fits and 8 was cut; a negative result is an error.
    return written >= 0 && static_cast<size_t>(written) < size;
}

// Work the first show does not wait for: queued once the main view has been shown (at once
// when it is already shown, or when there is no frame), on the context's thread.
void startAfterFirstShow(QObject *context, QWidget *view, std::function<void()> work)
{
    // The cast gives null for a null view and for a widget of another class; both take the
    // immediate path.
    TVCMainView *frame = qobject_cast<TVCMainView *>(view);
    if (!frame || frame->isVisible()) {
        // Even on this path the work runs from the event loop, never inside this call. It is
        // dropped if context is destroyed first.
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    // The handler has to disconnect itself, but its connection exists only after connect() has
    // returned. Both sides therefore share one heap object, which is filled in by that assignment.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        frame, &TVCMainView::isshowSignal, context,
        [connection, work = std::move(work)](bool shown) {
            // The signal also reports hiding, which is ignored. As delivery is queued, a second
            // show signal may already be waiting when the first is handled; the emptied connection
            // makes that one do nothing, so the work runs once.
            if (!shown || !*connection)
                return;
            // Copied to the stack before disconnecting, because the functor that owns work may be
            // freed with its connection.
            const std::function<void()> run = work;
            QObject::disconnect(*connection);
            *connection = {};
            run();
        },
        Qt::QueuedConnection);
}

// The sign-in plug-ins are first needed by a sign-in the user asks for: the start's module load
// holds them back, and they load once the main view has been shown.
struct HeldModules {
    // True only during the first module load, when ModuleLoadFilter collects sign-in modules
    // instead of letting them load.
    bool holding = false;
    std::vector<std::string> binPaths;
};

// A shared static, because libobs takes the module filter as a plain function pointer that cannot
// carry captured state.
HeldModules &heldModules()
{
    static HeldModules held;
    return held;
}

bool isSignInModule(const QString &fileName)
{
    // Decided by the end of the file name alone: "example-auth.so" counts, "auth.so" does not.
    return fileName.endsWith(QLatin1String("-auth.so"));
}

} // namespace

// ---- the profile

int TVCBasic::GetProfilePath(char *buf, size_t size, const char *file)
{
    return ProfileFilePath(buf, size, file);
}

int TVCBasic::ProfileFilePath(char *buf, size_t size, const char *file)
{
    return ProfileFilePathIn(globalConfig(), buf, size, file);
}

// Returns the length of the path, above zero, or a value of zero or below on failure, so callers
// test for <= 0. Null or empty file gives the profile's folder without a trailing slash. The
// configuration is a parameter so that StartEngineBeforeApp can ask before an application object
// exists.
int TVCBasic::ProfileFilePathIn(config_t *global, char *buf, size_t size, const char *file)
{
    // ProfileDir is the folder name of the current profile. Without it no path can be built, and
    // the answer is -1.
    const char *profile = global ? config_get_string(global, "Basic", "ProfileDir") : nullptr;
    if (!profile || !buf)
        return -1;
    if (!file)
        file = "";
    char profiles[512];
    const int ret = GetConfigPath(profiles, sizeof(profiles), "TalvoCast/basic/profiles");
    if (ret <= 0)
        return ret;
    const int written = *file ? snprintf(buf, size, "%s/%s/%s", profiles, profile, file)
                              : snprintf(buf, size, "%s/%s", profiles, profile);
    // A cut path names another file: one that does not fit is a failure.
    return fitsInBuffer(written, size) ? written : -1;
}

bool TVCBasic::InitBasicConfig()
{
    // Opened already (or failed, with its error box) when the engine started ahead.
    EngineAhead &ahead = engineAhead();
    // The exchange makes the handover happen once: it reads the mark and clears it, so a later
    // call opens the profile from disk again.
    if (std::exchange(ahead.tried, false)) {
        basicConfig.Swap(ahead.config);
        ahead.config.Close();
        // A failed early open left a closed, null configuration, so this gives false without a
        // second error box.
        return basicConfig != nullptr;
    }
    return OpenBasicConfig(basicConfig);
}

// The folder is made before the file is opened, because opening creates an absent basic.ini but
// not the folders above it. Each failure shows its own error box, so callers need not tell the
// user again.
bool TVCBasic::OpenBasicConfig(ConfigFile &basic)
{
    char path[512];
    if (ProfileFilePath(path, sizeof(path), "") <= 0) {
        TVCErrorBox(nullptr, "Failed to get profile path");
        return false;
    }
    if (os_mkdirs(path) == MKDIR_ERROR) {
        TVCErrorBox(nullptr, "Failed to create profile path");
        return false;
    }
    if (ProfileFilePath(path, sizeof(path), "basic.ini") <= 0) {
        TVCErrorBox(nullptr, "Failed to get base.ini path");
        return false;
    }
    const int code = basic.Open(path, CONFIG_OPEN_ALWAYS);
    if (code != CONFIG_SUCCESS) {
        TVCErrorBox(nullptr, "Failed to open basic.ini: %d", code);
        return false;
    }
    // A newly created file has no name yet. It takes the current profile's name from the global
    // configuration, or an empty one, and is saved at once.
    if (!config_get_string(basic, "General", "Name")) {
        config_t *global = globalConfig();
        const char *name = global ? config_get_string(global, "Basic", "Profile") : nullptr;
        config_set_string(basic, "General", "Name", name ? name : "");
        basic.SaveSafe("tmp");
    }
    return ApplyScreenDefaults(basic);
}

// Picks a size of at most 1280x720 pixels in area by trying growing divisors. 1920x1080 is too
// large at 1.0 and at 1.25 (1536x864), and stops at 1.5 with 1280x720. A size that is already
// small enough comes back unchanged. If even 3.0 is not enough the last result stays: 7680x4320
// gives 2560x1440.
void TVCBasic::GetScaledSize(uint32_t cx, uint32_t cy, uint32_t &scaledX, uint32_t &scaledY)
{
    static const double factors[] = {1.0, 1.25, 4.0 / 3.0, 1.5, 5.0 / 3.0, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0};
    scaledX = cx;
    scaledY = cy;
    for (double factor : factors) {
        // Widened to 64 bits before multiplying, so that a very large size cannot wrap around and
        // look small.
        if (uint64_t(scaledX) * scaledY <= 1280 * 720)
            break;
        // Divides the original size each time and not the previous result, so the factors do not
        // pile up. The cast drops fractions.
        scaledX = uint32_t(double(cx) / factor);
        scaledY = uint32_t(double(cy) / factor);
    }
}

bool TVCBasic::InitBasicConfigDefaults()
{
    return ApplyScreenDefaults(basicConfig);
}

bool TVCBasic::ApplyScreenDefaults(config_t *basic)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    // Without a screen there is no size to take the canvas from, and the whole profile opening
    // fails with this box.
    if (QGuiApplication::screens().isEmpty() || !primary) {
        TVCErrorBox(nullptr, "There appears to be no monitors.  Er, this technically shouldn't be possible.");
        return false;
    }
    // The canvas follows the screen's pixels, not its scaled desktop size.
    const QSize size = primary->size() * primary->devicePixelRatio();
    ApplyBasicConfigDefaults(basic, globalConfig(), uint32_t(size.width()), uint32_t(size.height()));
    EnsurePanelCookieId();
    return true;
}

// Three kinds of work: old keys are rewritten into their newer form, defaults are registered, and
// the canvas and output sizes are stored as user values on the first run. Defaults live in memory
// and are not saved to the file, so they have to be set again each time a profile is opened. The
// order matters for the sizes, since the output size is derived from cx and cy as capped here.
void TVCBasic::ApplyBasicConfigDefaults(config_t *basic, config_t *global, uint32_t cx, uint32_t cy)
{
    if (!basic)
        return;
    // More pixels than 1920x1080 are cut to exactly that size, whatever the shape: 2560x1440 and
    // 1920x1200 both become 1920x1080. Pre19Defaults in the global configuration keeps the full
    // size. Without a global configuration the cap applies.
    if (!(global && config_get_bool(global, "General", "Pre19Defaults")) && uint64_t(cx) * cy > 2073600) {
        cx = 1920;
        cy = 1080;
    }

    bool changed = false;
    // An older profile holds one track number where a bit mask is now used: track 3 becomes mask
    // 4. The Pre22_1Settings mark keeps this from running again and overwriting a mask chosen
    // later.
    if (config_has_user_value(basic, ProfileOutput::kAdvOut, AdvOutKey::FFAudioTrack) && !config_has_user_value(basic, ProfileOutput::kAdvOut, AdvOutKey::Pre22_1Settings)) {
        const int64_t track = config_get_int(basic, ProfileOutput::kAdvOut, AdvOutKey::FFAudioTrack);
        config_set_int(basic, ProfileOutput::kAdvOut, AdvOutKey::FFAudioMixes, trackBit(track));
        config_set_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::Pre22_1Settings, true);
        changed = true;
    }
    // The same change for recording tracks. Here the old key is removed, which by itself stops a
    // second run; a profile that already has RecTracks keeps it.
    if (config_has_user_value(basic, ProfileOutput::kAdvOut, AdvOutKey::RecTrackIndex) && !config_has_user_value(basic, ProfileOutput::kAdvOut, AdvOutKey::RecTracks)) {
        const int64_t track = config_get_int(basic, ProfileOutput::kAdvOut, AdvOutKey::RecTrackIndex);
        config_set_int(basic, ProfileOutput::kAdvOut, AdvOutKey::RecTracks, trackBit(track));
        config_remove_value(basic, ProfileOutput::kAdvOut, AdvOutKey::RecTrackIndex);
        changed = true;
    }
    if (global && config_get_bool(global, "General", "Pre24.1Defaults") && !config_has_user_value(basic, "Twitch", "AddonChoice")) {
        config_set_int(basic, "Twitch", "AddonChoice", 3);
        changed = true;
    }
    // Saved only after a rewrite, so opening an up-to-date profile does not touch the file at this
    // point. The file is replaced through a temporary one, so a failed write does not destroy it.
    if (changed)
        config_save_safe(basic, "tmp", nullptr);

    const std::string videos = GetDefaultVideoSavePath();
    config_set_default_string(basic, ProfileOutput::kOutput, ProfileOutput::kMode, "Simple");

    config_set_default_string(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::FilePath, videos.c_str());
    config_set_default_string(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecFormat, "mkv");
    config_set_default_uint(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::VBitrate, 6000);
    config_set_default_uint(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::ABitrate, 160);
    config_set_default_bool(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::UseAdvanced, false);
    config_set_default_bool(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::EnforceBitrate, true);
    config_set_default_string(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::Preset, "veryfast");
    config_set_default_string(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::NVENCPreset, "hq");
    config_set_default_string(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecQuality, "Small");
    config_set_default_bool(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRB, false);
    config_set_default_int(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBTime, 20);
    config_set_default_int(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSize, 512);
    config_set_default_string(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBPrefix, "Replay");
    config_set_default_int(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::TrackIndex, 1);

    config_set_default_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::ApplyServiceSettings, true);
    config_set_default_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::UseRescale, false);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::TrackIndex, 1);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::ImmersiveTrackIndex, 1);
    config_set_default_string(basic, ProfileOutput::kAdvOut, AdvOutKey::Encoder, "obs_x264");
    config_set_default_string(basic, ProfileOutput::kAdvOut, AdvOutKey::RecType, "Standard");
    config_set_default_string(basic, ProfileOutput::kAdvOut, AdvOutKey::RecFilePath, videos.c_str());
    config_set_default_string(basic, ProfileOutput::kAdvOut, AdvOutKey::RecFormat, "mkv");
    config_set_default_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::RecUseRescale, false);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::RecTracks, 1);
    config_set_default_string(basic, ProfileOutput::kAdvOut, AdvOutKey::RecEncoder, "none");
    config_set_default_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::FFOutputToFile, true);
    config_set_default_string(basic, ProfileOutput::kAdvOut, AdvOutKey::FFFilePath, videos.c_str());
    config_set_default_string(basic, ProfileOutput::kAdvOut, AdvOutKey::FFExtension, "mp4");
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::FFVBitrate, 2500);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::FFVGOPSize, 250);
    config_set_default_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::FFUseRescale, false);
    config_set_default_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::FFIgnoreCompat, false);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::FFABitrate, 160);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::FFAudioMixes, 1);
    // Registers Track1Bitrate to Track6Bitrate. The keys count from 1, as the track numbers do.
    for (int track = 1; track <= 6; ++track) {
        const std::string key = "Track" + std::to_string(track) + "Bitrate";
        config_set_default_uint(basic, ProfileOutput::kAdvOut, key.c_str(), 160);
    }
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::TrackStereoBitrate, 160);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::TrackImmersiveBitrate, 160);
    config_set_default_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::RecRB, false);
    config_set_default_uint(basic, ProfileOutput::kAdvOut, AdvOutKey::RecRBTime, 20);
    config_set_default_int(basic, ProfileOutput::kAdvOut, AdvOutKey::RecRBSize, 512);

    config_set_default_uint(basic, "Video", "BaseCX", cx);
    config_set_default_uint(basic, "Video", "BaseCY", cy);
    // The base size is written once, so that a later screen does not change the canvas.
    if (!config_has_user_value(basic, "Video", "BaseCX") || !config_has_user_value(basic, "Video", "BaseCY")) {
        // Stores the size after the cap above. If just one of the two values is present, both are
        // written, so width and height come from the same source.
        config_set_uint(basic, "Video", "BaseCX", cx);
        config_set_uint(basic, "Video", "BaseCY", cy);
        config_save_safe(basic, "tmp", nullptr);
    }

    config_set_default_string(basic, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
    config_set_default_bool(basic, "Output", "DelayEnable", false);
    config_set_default_uint(basic, "Output", "DelaySec", 20);
    config_set_default_bool(basic, "Output", "DelayPreserve", true);
    config_set_default_bool(basic, "Output", "Reconnect", true);
    config_set_default_uint(basic, "Output", "RetryDelay", 10);
    config_set_default_uint(basic, "Output", "MaxRetries", 20);
    config_set_default_string(basic, "Output", "BindIP", "default");
    config_set_default_bool(basic, "Output", "NewSocketLoopEnable", false);
    config_set_default_bool(basic, "Output", "LowLatencyEnable", false);

    uint32_t scaledX = 0;
    uint32_t scaledY = 0;
    // Uses the screen size passed in, after the cap, and not a canvas size the user has stored.
    GetScaledSize(cx, cy, scaledX, scaledY);
    config_set_default_uint(basic, "Video", "OutputCX", scaledX);
    config_set_default_uint(basic, "Video", "OutputCY", scaledY);
    if (!config_has_user_value(basic, "Video", "OutputCX") || !config_has_user_value(basic, "Video", "OutputCY")) {
        // The stored output size differs from the default for large screens. At 1920x1080 the
        // default is 1280x720 but 1920x1080 is stored; at 1600x900 both are 1280x720. With
        // Pre19Defaults a larger canvas also gets 1920x1080 as its output.
        const bool full = uint64_t(cx) * cy >= 2073600;
        config_set_uint(basic, "Video", "OutputCX", full ? 1920 : scaledX);
        config_set_uint(basic, "Video", "OutputCY", full ? 1080 : scaledY);
        config_save_safe(basic, "tmp", nullptr);
    }

    // Type 0 makes ConfigFPSOf read FPSCommon; the other FPS keys matter only after the type is
    // changed.
    config_set_default_uint(basic, "Video", "FPSType", 0);
    config_set_default_string(basic, "Video", "FPSCommon", "30");
    config_set_default_uint(basic, "Video", "FPSInt", 30);
    config_set_default_uint(basic, "Video", "FPSNum", 30);
    config_set_default_uint(basic, "Video", "FPSDen", 1);
    config_set_default_string(basic, "Video", "ScaleType", "bicubic");
    config_set_default_string(basic, "Video", "ColorFormat", "NV12");
    config_set_default_string(basic, "Video", "ColorSpace", "601");
    config_set_default_string(basic, "Video", "ColorRange", "Partial");

    config_set_default_string(basic, "Audio", "MonitoringDeviceId", "default");
    // Kept in a named variable, so that the bytes behind constData() are still alive during the
    // call below.
    const QByteArray monitoringDefault =
        TVCApplication::LocaleText("Basic.Settings.Advanced.Audio.MonitoringDevice.Default").toUtf8();
    config_set_default_string(basic, "Audio", "MonitoringDeviceName", monitoringDefault.constData());
    config_set_default_uint(basic, "Audio", "SampleRate", 48000);
    config_set_default_string(basic, "Audio", "ChannelSetup", "Stereo");
    config_set_default_double(basic, "Audio", "MeterDecayRate", 23.53);
    config_set_default_uint(basic, "Audio", "PeakMeterType", 0);

    // The next line spells the same key combination as plain text, so the two defaults have to be
    // changed together.
    config_set_default_string(basic, "Hotkeys", "ReplayBuffer", "{\"ReplayBuffer.Save\":[{\"alt\":true,\"key\":\"OBS_KEY_R\"}]}");
    config_set_default_string(basic, "Others", "Hotkeys.ReplayBuffer", "Alt+R");
}

// Called after the modules have loaded, because an encoder can be found only once its module has
// registered it. Run earlier, it would choose x264 on every machine. A choice the user has stored
// is not touched, since only defaults are set.
void TVCBasic::InitBasicConfigEncoderDefaults()
{
    config_t *global = globalConfig();
    const bool nvenc = GetEncoderTypeExists("ffmpeg_nvenc") && !(global && config_get_bool(global, "General", "Pre23Defaults"));
    const char *encoder = nvenc ? "nvenc" : "x264";
    config_set_default_string(basicConfig, ProfileOutput::kSimpleOutput, SimpleOutputKey::StreamEncoder, encoder);
    config_set_default_string(basicConfig, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecEncoder, encoder);
}

void TVCBasic::GetConfigFPS(uint32_t &num, uint32_t &den) const
{
    ConfigFPSOf(basicConfig, num, den);
}

// FPSType decides which keys count: 1 is a whole number over 1, 2 is a free fraction, and other
// values look FPSCommon up in the table below. num and den are always set.
void TVCBasic::ConfigFPSOf(config_t *basicConfig, uint32_t &num, uint32_t &den)
{
    switch (config_get_uint(basicConfig, "Video", "FPSType")) {
    case 1:
        num = uint32_t(config_get_uint(basicConfig, "Video", "FPSInt"));
        den = 1;
        return;
    case 2:
        num = uint32_t(config_get_uint(basicConfig, "Video", "FPSNum"));
        den = uint32_t(config_get_uint(basicConfig, "Video", "FPSDen"));
        return;
    default:
        break;
    }
    // NTSC rates are kept as exact fractions: "29.97" is 30000/1001, not 2997/100. The texts are
    // the stored setting values and have to match letter for letter.
    static const struct {
        const char *text;
        uint32_t num;
        uint32_t den;
    } common[] = {
        {"10", 10, 1},        {"20", 20, 1},    {"24 NTSC", 24000, 1001}, {"25 PAL", 25, 1},  {"29.97", 30000, 1001},
        {"48", 48, 1},        {"50 PAL", 50, 1}, {"59.94", 60000, 1001},  {"60", 60, 1},
    };
    const char *value = config_get_string(basicConfig, "Video", "FPSCommon");
    // The answer for "30", which is not in the table, and for an absent or unknown text.
    num = 30;
    den = 1;
    for (const auto &entry : common) {
        if (value && strcmp(value, entry.text) == 0) {
            num = entry.num;
            den = entry.den;
            return;
        }
    }
}

// ---- audio, video, outputs and the service

bool TVCBasic::ResetAudio()
{
    const obs_audio_info ai = AudioInfoOf(basicConfig);
    return obs_reset_audio(&ai);
}

// Only reads the configuration, so it serves both the reset itself and the comparison in
// TakeEngineAhead.
obs_audio_info TVCBasic::AudioInfoOf(config_t *basicConfig)
{
    struct obs_audio_info ai = {};
    ai.samples_per_sec = uint32_t(config_get_uint(basicConfig, "Audio", "SampleRate"));
    const char *setup = config_get_string(basicConfig, "Audio", "ChannelSetup");
    static const struct {
        const char *text;
        speaker_layout layout;
    } layouts[] = {
        {"Mono", SPEAKERS_MONO}, {"2.1", SPEAKERS_2POINT1}, {"4.0", SPEAKERS_4POINT0},
        {"4.1", SPEAKERS_4POINT1}, {"5.1", SPEAKERS_5POINT1}, {"7.1", SPEAKERS_7POINT1},
    };
    // "Stereo" is not in the table: it is the starting value, kept also for an absent or unknown
    // text.
    ai.speakers = SPEAKERS_STEREO;
    for (const auto &entry : layouts) {
        if (setup && strcmp(setup, entry.text) == 0)
            ai.speakers = entry.layout;
    }
    // The frontend library reports no immersive audio here, which would force stereo.
    return ai;
}

bool TVCBasic::isCreateDeviceFailTestMode()
{
    return TakeCreateDeviceFailPop();
}

// Returns the libobs result code, or OBS_VIDEO_CURRENTLY_ACTIVE without touching anything while an
// output runs, since video cannot be changed under a running encoder.
int TVCBasic::ResetVideo()
{
    if (outputHandler && outputHandler->Active())
        return OBS_VIDEO_CURRENTLY_ACTIVE;

    obs_video_info ovi = VideoInfoOf(basicConfig);
    // Throws a string literal, so a handler has to catch const char*; the codes thrown by TVCInit
    // are of another type. The test comes before the real reset, which is then not attempted.
    if (isCreateDeviceFailTestMode())
        throw "Failed to create device";

    const int ret = obs_reset_video(&ovi);
    // TVCInit makes the same call for a reset done on the worker, so what the window must do after
    // a reset belongs there and not here.
    AfterVideoReset(ovi, ret);
    return ret;
}

obs_video_info TVCBasic::VideoInfoOf(config_t *basicConfig)
{
    return VideoInfoOf(basicConfig, globalConfig());
}

// Not a pure read: a zero size in the profile is repaired, and the repaired value is also written
// back to the configuration in memory. Saving is left to others. The global configuration is
// needed for the adapter alone and may be null.
obs_video_info TVCBasic::VideoInfoOf(config_t *basicConfig, config_t *global)
{
    struct obs_video_info ovi = {};
    ConfigFPSOf(basicConfig, ovi.fps_num, ovi.fps_den);
    TVCApplication *app = TVCApplication::Get();
    // The fallback serves StartEngineBeforeApp, which may run before an application object exists.
    ovi.graphics_module = app ? app->GetRenderModule() : "libobs-opengl.so";
    ovi.base_width = uint32_t(config_get_uint(basicConfig, "Video", "BaseCX"));
    ovi.base_height = uint32_t(config_get_uint(basicConfig, "Video", "BaseCY"));
    ovi.output_width = uint32_t(config_get_uint(basicConfig, "Video", "OutputCX"));
    ovi.output_height = uint32_t(config_get_uint(basicConfig, "Video", "OutputCY"));
    // One zero replaces both numbers: 1280x0 becomes 1920x1080, not 1280x1080.
    if (ovi.base_width == 0 || ovi.base_height == 0) {
        ovi.base_width = 1920;
        ovi.base_height = 1080;
        config_set_uint(basicConfig, "Video", "BaseCX", 1920);
        config_set_uint(basicConfig, "Video", "BaseCY", 1080);
    }
    // Has to follow the repair of the base size, since it copies it; with both sizes zero the
    // output becomes 1920x1080 too.
    if (ovi.output_width == 0 || ovi.output_height == 0) {
        ovi.output_width = ovi.base_width;
        ovi.output_height = ovi.base_height;
        config_set_uint(basicConfig, "Video", "OutputCX", ovi.base_width);
        config_set_uint(basicConfig, "Video", "OutputCY", ovi.base_height);
    }

    const char *format = config_get_string(basicConfig, "Video", "ColorFormat");
    // The format name ignores case, unlike the texts compared below. An absent or unknown name
    // gives RGBA.
    ovi.output_format = !format                          ? VIDEO_FORMAT_RGBA
                        : astrcmpi(format, "I420") == 0 ? VIDEO_FORMAT_I420
                        : astrcmpi(format, "NV12") == 0 ? VIDEO_FORMAT_NV12
                        : astrcmpi(format, "I444") == 0 ? VIDEO_FORMAT_I444
                                                        : VIDEO_FORMAT_RGBA;
    const char *space = config_get_string(basicConfig, "Video", "ColorSpace");
    // Exactly "601" selects that colour space; everything else, an absent value included, means
    // 709.
    ovi.colorspace = space && strcmp(space, "601") == 0 ? VIDEO_CS_601 : VIDEO_CS_709;
    const char *range = config_get_string(basicConfig, "Video", "ColorRange");
    ovi.range = range && strcmp(range, "Full") == 0 ? VIDEO_RANGE_FULL : VIDEO_RANGE_PARTIAL;
    // The adapter comes from the global configuration and not from the profile, so switching
    // profiles keeps it.
    ovi.adapter = global ? uint32_t(config_get_uint(global, "Video", "AdapterIdx")) : 0;
    ovi.gpu_conversion = true;
    const char *scale = config_get_string(basicConfig, "Video", "ScaleType");
    ovi.scale_type = !scale                              ? OBS_SCALE_BICUBIC
                     : strcmp(scale, "bilinear") == 0 ? OBS_SCALE_BILINEAR
                     : strcmp(scale, "lanczos") == 0  ? OBS_SCALE_LANCZOS
                     : strcmp(scale, "area") == 0     ? OBS_SCALE_AREA
                                                      : OBS_SCALE_BICUBIC;
    return ovi;
}

// The window's follow-up to a reset, kept apart because the reset may have run on a worker while
// these calls touch widgets and belong on the main thread. It acts on success and warns when video
// was busy; other failures are left to the caller, which has the code.
void TVCBasic::AfterVideoReset(const obs_video_info &ovi, int ret)
{
    TVCApplication *app = TVCApplication::Get();
    if (ret == OBS_VIDEO_SUCCESS) {
        ResizePreview(ovi.base_width, ovi.base_height);
        // Studio mode's program display fits the new canvas as the edit preview does.
        ResizeProgram(ovi.base_width, ovi.base_height);
        // The new video's frame counters start again at zero.
        TVCBasicStats::InitializeValues(false);
        RebuildMultiviewProjectors();
        // Needs the application for its global configuration; without one the watermark step is
        // skipped.
        if (app)
            ApplyWatermarkSetting(app->GlobalConfig());
        TVCDrawPenDataMgr::instance()->OnVideoReset(ovi.base_width, ovi.base_height);
    } else if (ret == OBS_VIDEO_CURRENTLY_ACTIVE) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "Tried to reset when already active");
    }
}

// Zero means that nothing is to be thrown, and TVCInit tests for just that. Codes without a case,
// such as OBS_VIDEO_FAIL or OBS_VIDEO_CURRENTLY_ACTIVE, become the general exception.
int TVCBasic::VideoResetExceptionCode(int resetCode)
{
    switch (resetCode) {
    case OBS_VIDEO_SUCCESS:
        return 0;
    case OBS_VIDEO_VERSION_TOO_LOW:
        return init_exception_engine_dx;
    case OBS_VIDEO_MODULE_NOT_FOUND:
        TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "Failed to initialize video:  Graphics module not found");
        return init_exception_general;
    case OBS_VIDEO_INVALID_PARAM:
        return init_exception_engine_param;
    case OBS_VIDEO_NOT_SUPPORTED:
        return init_exception_engine;
    default:
        return init_exception_general;
    }
}

void TVCBasic::ResetOutputs()
{
    // While an output runs the handler only takes the profile's settings anew (its Update).
    if (outputHandler && outputHandler->Active()) {
        outputHandler->Update();
        return;
    }
    // Emptied first, so that the old handler is destroyed before the new one is built. The next
    // line alone would construct the new handler while the old one still held its outputs.
    outputHandler.reset();
    outputHandler.reset(ProfileOutput::IsAdvanced(basicConfig) ? NewAdvancedOutput(this) : NewSimpleOutput(this));
}

bool TVCBasic::InitService()
{
    char path[512];
    // The backup goes as well as the file, so neither of them is left to be picked up later. A
    // path that cannot be built is passed over.
    for (const char *file : {"service.json", "service.json.bak"}) {
        if (GetProfilePath(path, sizeof(path), file) > 0 && os_file_exists(path))
            os_unlink(path);
    }
    // Saved settings are never read back: the go-live coordination sets the destinations.
    OBSServiceAutoRelease created = obs_service_create("rtmp_common", "default_service", nullptr, nullptr);
    // created drops its reference at the end of the scope, so service has to hold one of its own.
    service = created.Get();
    return service != nullptr;
}

obs_service_t *TVCBasic::GetService()
{
    // Made on demand, so a caller gets null only if libobs could not create the service.
    if (!service) {
        OBSServiceAutoRelease created = obs_service_create("rtmp_common", nullptr, nullptr, nullptr);
        service = created.Get();
    }
    return service;
}

void TVCBasic::SetService(obs_service_t *newService)
{
    // Null is ignored: the current service stays and cannot be cleared through this call.
    if (newService)
        service = newService;
}

// ---- modules

void TVCBasic::AddExtraModulePaths()
{
    // libobs replaces %module% with each module's name, which gives every plug-in its own folder.
    // If the path cannot be built, the program simply runs without this extra place.
    char base[512];
    if (GetProgramDataPath(base, sizeof(base), "TalvoCast/plugins/%module%") <= 0)
        return;
    const std::string bin = std::string(base) + "/bin/64bit";
    const std::string data = std::string(base) + "/data";
    obs_add_module_path(bin.c_str(), data.c_str());
}

// libobs asks this for each module file it finds, and false leaves the file unloaded. The order of
// the tests matters: a sign-in module that the laboratory refuses returns before the holding step,
// so it is not loaded later either.
bool TVCBasic::ModuleLoadFilter(const char *bin_path)
{
    const QString path = QString::fromUtf8(bin_path ? bin_path : "");
    const QString fileName = QFileInfo(path).fileName();
    // The browser plug-in registers no libobs type: libwebview loads it with the first page.
    if (fileName == QLatin1String("obs-browser.so")) {
        TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "browser plug-in loads on first use: %s", bin_path);
        return false;
    }
    // The phone source's API is a Qt plug-in beside the modules, loaded by the phone source itself.
    if (fileName == QLatin1String("talvo-mobile-source-api.so"))
        return false;
    const bool load = TVCLaboratoryManage::instance()->loadLabPlugins(path);
    if (!load) {
        TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "plugins for the app not loaded bin_path %s", bin_path);
        return false;
    }
    HeldModules &held = heldModules();
    if (held.holding && isSignInModule(fileName)) {
        // Keeps the full path as libobs gave it, because the load after the first show compares
        // whole paths and not file names.
        held.binPaths.emplace_back(bin_path);
        return false;
    }
    return true;
}

void TVCBasic::ExternalModuleReport(void *param, const char *first, const char *second)
{
    Q_UNUSED(param)
    if (!first || !second)
        return;
    tvc_send_action_event(ActionEvent(QStringLiteral("init"), QStringLiteral("plugin"), QStringLiteral("3rdPlugin"),
                                      QString::fromUtf8(first) + QLatin1Char(',') + QString::fromUtf8(second),
                                      LoginUserInfo::instance()->getHashedUserCode(), false));
}

// Runs once from TVCInit, after video is up and before the collection loads. Steps that modules
// depend on come before the load, and steps that look for registered encoders or modules come
// after it. Throws the general init exception if the service cannot be created.
void TVCBasic::LoadModulesAndServices()
{
    TVCVarnoData *varno = TVCVarnoData::instance();
    // Connected before initVarnoData() is called, so that a result delivered during that call is
    // not lost. The graphics check needs both this data and a visible view. Either can come last,
    // so TVCInit asks for the check again after the show.
    connect(varno, &TVCVarnoData::initVarnoDataFinished, this, [this]() {
        varnoInitialized = true;
        CheckGraphicsCard();
    });
    connect(varno, &TVCVarnoData::initH265Finished, this, [this]() { CheckHevcAllowed(); });
    TVC_LOG_FLOW(TVC_LOG_INFO, "TVCVarnoData", kFlow, "start request varno data from server");
    varno->initVarnoData();

    // The motion lists (their worker threads start on first use). The background side answers
    // which ids are in use and hears of ids that are gone.
    TVCMotionFileManager *motion = TVCMotionFileManager::instance();
    // Set before the motion work below is queued, so the manager can ask which ids are in use from
    // the start.
    motion->setResourceUsedQuery(&TVCVirtualBgManager::isResourceUsed);
    connect(motion, &TVCMotionFileManager::resourcesInvalid, this, &TVCVirtualBgManager::notifyResourcesInvalid);
    startAfterFirstShow(this, mainView, []() {
        // The policy library is read before the first go-live: the pictures and videos its
        // policies name are fetched while the user prepares, not missing when the broadcast
        // checks for them.
        TVCSyncServerManager::instance();
        // The motion tiles for the local catalogue, then the catalogue's update.
        TVCMotionFileManager::instance()->reserveTilesWhenIdle();
        TVCMotionNetwork::instance()->downloadList(tvc_get_app_data_dir(QStringLiteral("TalvoCast/resources"))
                                                   + QStringLiteral("/category.json"));
    });

    // Has to come before the module load, since ModuleLoadFilter asks the laboratory about
    // plug-ins.
    TVCLaboratoryManage::instance()->initLaboratoryData();
    // The plug-ins and everything they load pass the library blacklist.
    tvc_install_load_library_hooks();

    config_t *global = globalConfig();
    const char *url = global ? config_get_string(global, "AppUpdate", "updateUrl") : nullptr;
    const char *gcc = global ? config_get_string(global, "AppUpdate", "updateGcc") : nullptr;
    // Copied, because the pointers belong to the configuration and are used again only after all
    // modules have loaded, when they might no longer be valid.
    const std::string updateUrl = url ? url : "";
    const std::string updateGcc = gcc ? gcc : "";

    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "init hotkeys");
    // ---- the key names and the routing of hotkey events
    InitHotkeys();

    AddExtraModulePaths();
    // libobs knows its system module folders already: only the program's own is added.
    obs_add_module_path("talvo-plugins/", "data/talvo-plugins/%module%");

    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "---------------------------------");
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "start load app plugins");
    tvc_laboratory_log(QStringLiteral("start load talvo-plugins folder load all module"));
    // Switched on around this one load. Left on, it would make the filter hold back sign-in
    // modules in later loads too, with nothing left to release them.
    heldModules().holding = true;
    obs_load_all_modules(&TVCBasic::ModuleLoadFilter);
    heldModules().holding = false;
    tvc_laboratory_log(QStringLiteral("end load talvo-plugins folder load all module"));
    startAfterFirstShow(this, mainView, []() {
        if (heldModules().binPaths.empty())
            return;
        TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "sign-in plug-ins load after the first show");
        // Walks all module folders again but accepts only the paths held back before, so modules
        // that are already loaded are not loaded twice.
        obs_load_all_modules([](const char *bin_path) {
            std::vector<std::string> &paths = heldModules().binPaths;
            const auto it = std::find(paths.begin(), paths.end(), std::string(bin_path ? bin_path : ""));
            if (it == paths.end())
                return false;
            // Removed as soon as it is accepted, so a path reported twice is loaded once.
            paths.erase(it);
            return true;
        });
        // Drops paths the second walk did not meet again, such as a file removed in between.
        heldModules().binPaths.clear();
    });
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "All plugins for the app have been loaded");

    const char *encoder = config_get_string(basicConfig, ProfileOutput::kAdvOut, AdvOutKey::Encoder);
    // A stored encoder that no loaded module provides has no codec, so the choice falls back to
    // obs_x264. This test makes sense only after the load; before it, every stored encoder would
    // look unknown.
    if (encoder && !obs_get_encoder_codec(encoder))
        config_set_string(basicConfig, ProfileOutput::kAdvOut, AdvOutKey::Encoder, "obs_x264");

    obs_enum_external_modules(&TVCBasic::ExternalModuleReport, nullptr);

    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "---------------------------------");
    obs_log_loaded_modules();
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "---------------------------------");
    obs_post_load_modules();
    // ---- the noise suppression the mixer rows add, unless a module brought one
    obs_ext_register_noise_suppression();

    tvc_action_deferred_ready();
    tvc_action_sender_ready();

    // The browser plug-in and its engine start with the first page that needs them.
    tvc::browser::initOnFirstUse(QStringLiteral("en-US"));

    if (!updateUrl.empty()) {
        tvc_info(false, "main/update", __FILE__, __LINE__, 0, "TVCInit() method enter update program");
        tvc_set_gcc_data(QString::fromStdString(updateGcc));
        // ---- the country code store keeps what the update run passed
        tvc_set_gcc_value(QString::fromStdString(updateGcc));
    }

    TVCLaboratoryManage::instance()->checkDownloadedLabs();

    // ---- the browser panel object: libwebview's one engine, started on first use
    cef = TVCBrowserEngine::instance();

    OBSDataAutoRelease privateData = obs_get_private_data();
    vcamEnabled = obs_data_get_bool(privateData, "vcamEnabled");

    InitBasicConfigEncoderDefaults();

    // Cleared first, so that without the module the pointer is null and not left over. os_dlsym
    // also gives null when the library lacks the symbol.
    loadNDIRuntime = nullptr;
    if (obs_module_t *ndi = obs_get_module("obs-ndi")) {
        if (void *lib = obs_get_module_lib(ndi))
            loadNDIRuntime = reinterpret_cast<int (*)()>(os_dlsym(lib, "loadNDIRuntime"));
    }

    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "==== Startup complete ===============================================");

    // Comes after the encoder fallback and the encoder defaults, so the handler is built on
    // settings that name encoders which exist.
    ResetOutputs();
    if (!InitService()) {
        TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "Failed to initialize service");
        throw init_exception_general;
    }
}

// Called both when the server data arrives and at the end of TVCInit, and does nothing until the
// data is there and the view is visible. The later of the two calls does the work.
void TVCBasic::CheckGraphicsCard()
{
    TVCApplication *app = TVCApplication::Get();
    TVCMainView *view = app ? static_cast<TVCMainView *>(app->GetMainView()) : nullptr;
    if (!varnoInitialized || !view || !view->isVisible())
        return;
    // gs_ calls need the graphics context, which only one thread can hold at a time. It is left
    // again before the tray message, so the renderer does not wait for user interface work.
    obs_enter_graphics();
    const bool dx11 = gs_check_device_support_dx11();
    obs_leave_graphics();
    if (!dx11) {
        SysTrayNotify(tr("blacklist.graphicscard.lower.dx11"), QSystemTrayIcon::Warning, false);
        tvc_warn(false, "main/notice", __FILE__, __LINE__, 0, "Graphics card does not support DX11.");
        return;
    }
    obs_enter_graphics();
    const char *adapter = gs_get_device_name();
    // Copied while the context is still held, as the name belongs to the graphics device.
    const QString adapterName = QString::fromUtf8(adapter ? adapter : "");
    obs_leave_graphics();
    if (tvc_is_varno_blacklist(adapterName, 1) == 1) {
        SysTrayNotify(tr("blacklist.graphicscard.lower.requirement"), QSystemTrayIcon::Warning, false);
        tvc_warn(false, "main/notice", __FILE__, __LINE__, 0,
                 "Graphics card does not meet the minimum system requirements supported by TALVO.");
    }
}

// Runs when the H265 answer arrives. If H265 is not allowed and the stored encoder produces hevc,
// the profile falls back to obs_x264; other codecs stay. An encoder that is not registered has no
// codec here and is left alone.
void TVCBasic::CheckHevcAllowed()
{
    const char *encoder = config_get_string(basicConfig, ProfileOutput::kAdvOut, AdvOutKey::Encoder);
    if (!encoder)
        return;
    const char *codec = obs_get_encoder_codec(encoder);
    if (TVCVarnoData::instance()->getH265() || !codec)
        return;
    if (strcmp(codec, "hevc") == 0)
        config_set_string(basicConfig, ProfileOutput::kAdvOut, AdvOutKey::Encoder, "obs_x264");
}

// The early start for a time when the application exists but the main window does not. It returns
// nothing: InitBasicConfig picks up the opened profile, and TakeEngineAhead picks up the resets. A
// second call does nothing.
void TVCBasic::StartEngineAhead()
{
    EngineAhead &ahead = engineAhead();
    if (ahead.tried || ahead.worker.joinable())
        return;
    // A device failure asked for by a test is thrown on the main thread, where it always was.
    if (tvc_is_test_mode() && registrySwitch("CreateDeviceFailPop"))
        return;
    // Set before the open, so that a failure is remembered as well. InitBasicConfig then reports
    // it without opening the profile, and showing the error box, a second time.
    ahead.tried = true;
    if (!OpenBasicConfig(ahead.config)) {
        ahead.config.Close();
        return;
    }
    ahead.video = VideoInfoOf(ahead.config);
    ahead.audio = AudioInfoOf(ahead.config);
    beginEngineReset(ahead);
}

// The earliest start, possible before the application object exists. It returns true only if the
// worker was started; each false leaves the later, ordinary start to do the work. It shows no
// error boxes and only goes ahead when the result is likely to match the profile TVCInit will
// open.
bool TVCBasic::StartEngineBeforeApp(config_t *global, const std::function<bool()> &startup)
{
    EngineAhead &ahead = engineAhead();
    if (ahead.tried || ahead.worker.joinable())
        return false;
    if (tvc_is_test_mode() && registrySwitch("CreateDeviceFailPop"))
        return false;
    // Closed again at the end of this function. InitBasicConfig opens the profile itself later,
    // and only the derived video and audio settings stay in the record.
    ConfigFile basic;
    if (global) {
        char path[512];
        if (ProfileFilePathIn(global, path, sizeof(path), "basic.ini") <= 0)
            return false;
        // Opens an existing file only, so a profile is not created this early.
        if (basic.Open(path, CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
            return false;
        for (const char *key : {"BaseCX", "BaseCY", "OutputCX", "OutputCY"}) {
            // A size the user has no stored value for would come from the screen, which cannot be
            // asked through Qt yet. In that case this start is given up.
            if (!config_has_user_value(basic, "Video", key))
                return false;
        }
        // The canvas's own sizes stand in for the screen's, which only give defaults.
        ApplyBasicConfigDefaults(basic, global, uint32_t(config_get_uint(basic, "Video", "BaseCX")),
                                 uint32_t(config_get_uint(basic, "Video", "BaseCY")));
    } else {
        // No profile yet: the defaults it will get, held in memory only (the studio writes the
        // profile itself, from Qt's primary screen; where that differs, TVCInit resets again).
        unsigned cx = 0, cy = 0;
        if (!tvc::platform::screenSizeBeforeQt(cx, cy) || basic.OpenString("") != CONFIG_SUCCESS)
            return false;
        // With a null global configuration the canvas is capped at 1920x1080 pixels, as it will be
        // for a new profile.
        ApplyBasicConfigDefaults(basic, nullptr, cx, cy);
    }
    ahead.video = VideoInfoOf(basic, global);
    ahead.audio = AudioInfoOf(basic);
    // Called only when the settings are complete, so the returns above leave it uncalled. If it
    // reports failure, no reset is begun.
    if (!startup())
        return false;
    beginEngineReset(ahead);
    return true;
}

// For ways out of the start that never reach TakeEngineAhead: it waits for the worker and drops
// the result. Afterwards the thread is no longer joinable, so TakeEngineAhead gives false. Without
// a worker it does nothing.
void TVCBasic::FinishEngineAhead()
{
    EngineAhead &ahead = engineAhead();
    if (ahead.worker.joinable())
        ahead.worker.join();
}

// True means that a matching reset was collected, not that it succeeded: the caller still has to
// look at audioReset and videoReset. False leaves the out values untouched and asks the caller to
// reset by itself.
bool TVCBasic::TakeEngineAhead(config_t *basic, bool &audioReset, int &videoReset, obs_video_info &video)
{
    EngineAhead &ahead = engineAhead();
    if (!ahead.worker.joinable())
        return false;
    // Waits for the resets to finish. The join also makes the worker's results visible to this
    // thread, so they must not be read before it.
    ahead.worker.join();
    // A reset begun before the profile was opened here may have read other settings.
    const obs_audio_info audio = AudioInfoOf(basic);
    // Audio is compared by the two fields AudioInfoOf fills in. A field added there has to be
    // compared here as well.
    if (!sameVideo(ahead.video, VideoInfoOf(basic)) || audio.samples_per_sec != ahead.audio.samples_per_sec ||
        audio.speakers != ahead.audio.speakers) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "the engine started with other settings: reset again");
        return false;
    }
    audioReset = ahead.audioReset;
    videoReset = ahead.videoReset;
    video = ahead.video;
    return true;
}

// Reads and clears the switch in one step, so it answers true once. Both early starts only look at
// the switch and stand back, which leaves it for ResetVideo to take.
bool TVCBasic::TakeCreateDeviceFailPop()
{
    if (!tvc_is_test_mode() || !registrySwitch("CreateDeviceFailPop"))
        return false;
    // One failed start per switch: a switch left set would fail every later start as well.
    tvc::platform::removeRegistryValue(tvc_product_registry_key(), QStringLiteral("CreateDeviceFailPop"));
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "test switch CreateDeviceFailPop taken");
    return true;
}

// ---- the preview and the menus

void TVCBasic::InitPrimitives()
{
    struct Point {
        float x;
        float y;
    };
    // gs_render_start(true) collects the points into a new vertex buffer, and gs_render_save
    // returns it for keeping. The buffer belongs to the window from then on and has to be
    // destroyed inside the graphics context.
    const auto strip = [](std::initializer_list<Point> points) {
        gs_render_start(true);
        for (const Point &point : points)
            gs_vertex2f(point.x, point.y);
        return gs_render_save();
    };

    // The calls to strip below depend on this: vertex buffers can be made only while the graphics
    // context is held.
    obs_enter_graphics();
    // Five points for four corners: the first is repeated at the end to close the outline when it
    // is drawn as a line strip.
    box = strip({{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}});
    boxLeft = strip({{0.0f, 0.0f}, {0.0f, 1.0f}});
    boxTop = strip({{0.0f, 0.0f}, {1.0f, 0.0f}});
    boxRight = strip({{1.0f, 0.0f}, {1.0f, 1.0f}});
    boxBottom = strip({{0.0f, 1.0f}, {1.0f, 1.0f}});
    // (cos a, sin a) every 18 degrees, 0 and 360 both included: 21 points.
    gs_render_start(true);
    // Counts in whole degrees, so no rounding error builds up and the last point, 360, lands on
    // the first. 90 gives about (0, 1).
    for (int degrees = 0; degrees <= 360; degrees += 18) {
        const float angle = float(M_PI) * float(degrees) / 180.0f;
        gs_vertex2f(cosf(angle), sinf(angle));
    }
    circle = gs_render_save();
    obs_leave_graphics();
}

void TVCBasic::UpdateMultiviewProjectorMenu()
{
    // The menu is made near the end of TVCInit, and not at all if its parent menu is not found;
    // until then there is nothing to update.
    if (!multiviewProjectorMenu)
        return;
    // Clearing also deletes the actions the menu owns, and their connections go with them, so
    // rebuilding on each hover does not pile up entries.
    multiviewProjectorMenu->clear();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect geometry = screens[i]->geometry();
        // The text counts screens from 1, while the "monitor" property below holds the index from
        // 0. A first screen reads, for example, "Display 1: 1920x1080 @ 0,0".
        const QString text = QStringLiteral("%1 %2: %3x%4 @ %5,%6")
                                 .arg(TVCApplication::LocaleText("Display"))
                                 .arg(i + 1)
                                 .arg(geometry.width())
                                 .arg(geometry.height())
                                 .arg(geometry.x())
                                 .arg(geometry.y());
        QAction *action = multiviewProjectorMenu->addAction(text);
        action->setProperty("monitor", i);
        connect(action, &QAction::triggered, this,
                [this]() { QMetaObject::invokeMethod(this, "OpenMultiviewProjector", Qt::AutoConnection); });
    }
}

void TVCBasic::OnFinishedLoading()
{
    m_api->on_event(30);
    // The integration's stored sign-in (Auth::Load) has no sign-in type in this program.
}

// ---- the start-up sequence

namespace {

// A widget asks to be polished when it is made. The hidden windows' requests are taken back
// before the start's load (whose event pumps would serve them) and asked again after the first
// show; a window shown before is polished by its show.
std::vector<QPointer<QWidget>> takePolishRequestsOfHiddenWindows(const QWidget *mainView)
{
    std::vector<QPointer<QWidget>> taken;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == mainView || window->isVisible())
            continue;
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        // findChildren() does not include the window itself, which has its own polish request.
        widgets.prepend(window);
        for (QWidget *widget : qAsConst(widgets)) {
            QCoreApplication::removePostedEvents(widget, QEvent::PolishRequest);
            // Kept as guarded pointers, because the start's load may delete some of these widgets
            // before they are asked again.
            taken.emplace_back(widget);
        }
    }
    return taken;
}

void askPolishAgain(const std::vector<QPointer<QWidget>> &widgets)
{
    for (const QPointer<QWidget> &widget : widgets) {
        // A widget deleted in the meantime is skipped. The event queue takes ownership of the
        // posted event.
        if (widget)
            QCoreApplication::postEvent(widget, new QEvent(QEvent::PolishRequest));
    }
}

} // namespace

// Returns true or throws; it has no path that returns false. The order of the steps is part of its
// contract, as several steps start workers whose results a later step takes.
bool TVCBasic::TVCInit()
{
    config_t *global = globalConfig();
    const char *collection = global ? config_get_string(global, "Basic", "SceneCollectionFile") : nullptr;
    if (!collection) {
        TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "Failed to get scene collection name");
        throw init_exception_general;
    }
    char savePath[512];
    if (GetConfigPath(savePath, sizeof(savePath), "TalvoCast/basic/scenes/") <= 0) {
        TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "Failed to get scene collection json file path");
        throw init_exception_general;
    }
    // Copied, because the configuration owns the text and the name is needed again much later, for
    // the load.
    const std::string collectionFile = collection;

    if (!InitBasicConfig()) {
        TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "Failed to load basic.ini");
        throw init_exception_general;
    }
    // The user's beauty folder, seeded from the built-in presets, icons and models: a first
    // start copies (and syncs) each file, on a worker while the engine and the modules start.
    // The collection's load reads the folder and waits for it; however the start ends, the
    // future's end waits for the copy.
    std::future<void> beautyFolder = std::async(std::launch::async, []() {
        os_set_thread_name("beauty folder");
        TVCBeautyHelper::InitUserResourceDir();
    });
    // The channel strip looks its platforms' pictures up in the image resources: they are listed
    // and searched on workers while audio and video start.
    ChannelData::listResourceTreeAhead(QStringLiteral(":/images"));
    DefaultPlatformsAddList::findPicturesAhead();
    // Audio and video were reset on a worker while the main window was made, when they could be.
    bool audioReset = false;
    int resetCode = OBS_VIDEO_FAIL;
    obs_video_info video = {};
    // The main view's widgets are polished while the engine's start is waited for; the first show
    // then polishes only the widgets made after this.
    if (TVCApplication *app = TVCApplication::Get(); app && app->GetMainView())
        app->GetMainView()->ensurePolished();
    // On a match both results come from the worker. Otherwise both resets run here, audio first
    // and video after UpdateAdapterInfo.
    const bool resetAhead = TakeEngineAhead(basicConfig, audioReset, resetCode, video);
    if (!resetAhead)
        audioReset = ResetAudio();
    // Tests the worker's result as well as a reset done here, so an early audio failure surfaces
    // at this point.
    if (!audioReset) {
        TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "Failed to initialize audio");
        throw init_exception_general;
    }
    // ---- the adapter before video's result, the engine reports after it (TVCBasic_Reports.cpp)
    UpdateAdapterInfo();

    // The worker only did the libobs part, so the window's follow-up is made up for here.
    // ResetVideo includes it.
    if (resetAhead)
        AfterVideoReset(video, resetCode);
    else
        resetCode = ResetVideo();
    TVC_LOG_FLOW(resetCode == OBS_VIDEO_SUCCESS ? TVC_LOG_INFO : TVC_LOG_ERROR, kModule, kFlow, "video reset result: %d",
                 resetCode);
    // Any code but zero ends the start. The notification has to go out first, since nothing after
    // the throw runs.
    if (const int code = VideoResetExceptionCode(resetCode)) {
        InitEngineActionNotify(resetCode);
        throw static_cast<init_exception_code>(code);
    }
    ReportGraphicsInfo();
    // GLX is set up on a worker while the modules load; the first native window below waits for it.
    std::unique_ptr<GlxWarmup> glxWarmup = GlxWarmup::startForApplication();
    // The collection file is read on a worker while the modules load; the load below takes it.
    CollectionFileReader::start(std::string(savePath) + collectionFile + ".json");

    const char *deviceName = config_get_string(basicConfig, "Audio", "MonitoringDeviceName");
    const char *deviceId = config_get_string(basicConfig, "Audio", "MonitoringDeviceId");
    obs_set_audio_monitoring_device(deviceName, deviceId);
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "Audio monitoring device:\n\tname: %s\n\tid: %s",
                 deviceName ? deviceName : "", deviceId ? deviceId : "");

    // The playback and draw-pen bars under the preview, before the sources they follow load.
    CreatePreviewBars();
    InitTVCCallbacks();
    LoadModulesAndServices();
    // ---- hardware encoder choices no registered encoder serves
    CheckSimpleEncoders();

    {
        OBSDataAutoRelease camera = obs_data_create();
        obs_data_set_string(camera, "quilo", tvc_log_session_id());
        obs_data_set_string(camera, "version", tvc_version_text());
        obs_data_set_string(camera, "path", tvc_get_config_path(QStringLiteral("TalvoCast")).toUtf8().constData());
        obs_data_set_string(camera, "userId", LoginUserInfo::instance()->getHashedUserCode().toUtf8().constData());
        obs_data_set_string(camera, "userId_raw", LoginUserInfo::instance()->getUserCode().toUtf8().constData());
        obs_data_set_int(camera, "camera_auto_restart_times", TVCVarnoData::instance()->getCameraAutoRestartTimes());
        obs_data_set_string(camera, "projectName", kLogProjectName);
        obs_data_set_string(camera, "projectName_kr", kLogProjectNameKr);
        // Handed over after the modules have loaded and before Load creates the collection's
        // sources, so that those sources can find the values. The same goes for the browser data
        // below.
        obs_plugin_set_private_data("dshow_input", camera);

        OBSDataAutoRelease browserData = obs_data_create();
        obs_data_set_int(browserData, "interaction_cx", global ? config_get_int(global, "InteractionWindow", "cx") : 0);
        obs_data_set_int(browserData, "interaction_cy", global ? config_get_int(global, "InteractionWindow", "cy") : 0);
        TVCApplication *app = TVCApplication::Get();
        // The native handle of the top-level window is wanted; without a main view, this window's
        // own top level takes its place.
        QWidget *top = app && app->GetMainView() ? app->GetMainView()->window() : window();
        // Has to stay before winId(), which creates the native window.
        glxWarmup.reset();
        obs_data_set_int(browserData, "talvo_hwnd", static_cast<long long>(top->winId()));
        obs_data_set_string(browserData, "font", font().family().toUtf8().constData());
        obs_plugin_set_private_data("browser_source", browserData);
        // The table's references go with the main window, which goes before libobs shuts down.
        connect(this, &QObject::destroyed, []() {
            obs_plugin_set_private_data("dshow_input", nullptr);
            obs_plugin_set_private_data("browser_source", nullptr);
        });
    }

    InitPrimitives();

    TVCChannelsArea::createChannelsArea();
    tvc_info(false, "Channels", __FILE__, __LINE__, 0, "channnel UI init success.");

    // ---- the side bar's user picture
    InitSideBarUserThumbnail();

    setAcceptDrops(true);
    SetWin32DropStyle(this);

    // The start-up option wins over the stored setting for this run. It is used up here, and the
    // stored value is not changed by this code.
    if (startupOptions().studioMode) {
        SetPreviewProgramMode(true);
        startupOptions().studioMode = false;
    } else if (global && config_has_user_value(global, "BasicWindow", "PreviewProgramMode")) {
        SetPreviewProgramMode(config_get_bool(global, "BasicWindow", "PreviewProgramMode"));
    } else {
        // With neither an option nor a stored value, studio mode is on, and that choice is stored
        // so the next start finds it.
        if (global)
            config_set_bool(global, "BasicWindow", "PreviewProgramMode", true);
        SetPreviewProgramMode(true);
    }
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "preview mode module  init complete.");

    // Applied only where the user has a stored value; otherwise the action keeps the state it was
    // built with. The actions are looked up by object name, and one that is not found is passed
    // over.
    for (const char *key : {"ShowListboxToolbars", "ShowStatusBar"}) {
        if (!global || !config_has_user_value(global, "BasicWindow", key))
            continue;
        const QString name = strcmp(key, "ShowStatusBar") == 0 ? QStringLiteral("toggleStatusBar")
                                                               : QStringLiteral("toggleListboxToolbars");
        if (QAction *toggle = findChild<QAction *>(name))
            toggle->setChecked(config_get_bool(global, "BasicWindow", key));
    }

    // Hidden; it hears of the collection's music items as they load.
    createBackgroundMusicView();
    // The main view's sheets before the collection's load first polishes its widgets; the
    // hidden windows are polished after the first show, not by the load's event pumps.
    std::vector<QPointer<QWidget>> unpolished;
    // Done before Load, whose event processing would otherwise polish the hidden windows and delay
    // the first show.
    if (TVCApplication *app = TVCApplication::Get(); app && app->GetMainView()) {
        tvc::dpi::applyFirstShowStyleSheets(app->GetMainView());
        unpolished = takePolishRequestsOfHiddenWindows(app->GetMainView());
    }
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "Start to loadProfile");
    // Marks the time the collection is being loaded. It is set back before loaded becomes true,
    // after which IsFirstLoading() answers false.
    startLoad = true;
    // The load reads the beauty folder, so it must not begin while files are still being copied.
    beautyFolder.wait();
    Load(savePath, collectionFile.c_str());
    startLoad = false;
    loaded = true;
    // ---- the collection and profile menus
    RefreshSceneCollections();
    RefreshProfiles();
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "All scenes and sources have been loaded.");

    // A stored value is written first, so that the read on the next line finds one.
    if (global && !config_has_user_value(global, "BasicWindow", "SceneDisplayMethod"))
        config_set_int(global, "BasicWindow", "SceneDisplayMethod", 0);
    SetSceneDisplayMethod(global ? int(config_get_int(global, "BasicWindow", "SceneDisplayMethod")) : 0);

    // Without a global configuration the preview counts as off. The display is switched off only
    // outside studio mode, and through the queue, so after this start-up code has returned to the
    // event loop.
    previewEnabled = global && config_get_bool(global, "BasicWindow", "PreviewEnabled");
    if (!previewEnabled && !IsPreviewProgramMode())
        QMetaObject::invokeMethod(this, "EnablePreviewDisplay", Qt::QueuedConnection, Q_ARG(bool, false));

    // Desktop composition is switched only on Windows versions 1 to 0x601; this system's is 0.

    // The collection and profile menus are rebuilt by their own code; saving starts here.
    --disableSaving;

    InitMixerControls();
    // ---- the saved dock layout, the dock lock and the docks' View-menu entries
    RestoreDocks();

    TVCApplication *app = TVCApplication::Get();
    // The bars and docks the start left alien get their native windows once the view is shown
    // and painted.
    QWidget *shownView = app ? app->GetMainView() : nullptr;
    // Two waits in a row: first for the view to be shown, then for its first paint. The guarded
    // pointer covers a view that is deleted in between.
    startAfterFirstShow(this, shownView, [this, shownView = QPointer<QWidget>(shownView)]() {
        tvc::widgets::runAfterFirstPaint(shownView, this, []() { tvc::widgets::releaseNativeSiblings(); });
    });
    // The statistics window is hidden until the status bar opens it: the first show does not
    // build and polish it.
    startAfterFirstShow(this, shownView, [this]() { statsWindow(); });
    if (TVCMainView *view = app ? static_cast<TVCMainView *>(app->GetMainView()) : nullptr) {
        // Set before show(), since changing window flags hides a window that is already visible.
        if (startupOptions().alwaysOnTop)
            view->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        view->show();
        TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "The main window is displayed to the screen.");
    }
    // Only after the view is on screen: the requests are served by the event loop, so the hidden
    // windows' styling no longer holds up the first show.
    askPolishAgain(unpolished);
    // The statistics count frames from here on.
    TVCBasicStats::InitializeValues(true);

    // FirstRun is true once the program has run, so this block writes and saves the global
    // configuration on the first start only.
    if (global && !config_get_bool(global, "General", "FirstRun")) {
        config_set_bool(global, "General", "FirstRun", true);
        SaveConfigSafe(global, "TalvoCast/global.ini");
    }

    // Found by object name. If it is not there, multiviewProjectorMenu is not created here and
    // UpdateMultiviewProjectorMenu has nothing to fill.
    if (QMenu *multiview = findChild<QMenu *>(QStringLiteral("menuMultiview"))) {
        QAction *windowed = multiview->addAction(TVCApplication::LocaleText("Windowed"));
        connect(windowed, &QAction::triggered, this,
                [this]() { QMetaObject::invokeMethod(this, "OpenMultiviewWindow", Qt::AutoConnection); });
        multiviewProjectorMenu = new QMenu(TVCApplication::LocaleText("Fullscreen"), multiview);
        multiview->addMenu(multiviewProjectorMenu);
        UpdateMultiviewProjectorMenu();
        // Rebuilds the list of screens each time the user points at the menu, so screens added or
        // removed while the program runs are taken into account.
        connect(multiview->menuAction(), &QAction::hovered, this, &TVCBasic::UpdateMultiviewProjectorMenu);
    }

    // ---- the tray icon
    SystemTray(true);

    OnFinishedLoading();
    // The view is visible by now, which an earlier call from the server data's signal may not have
    // found. If the data has not arrived yet, this call does nothing and the signal brings the
    // check later.
    CheckGraphicsCard();
    m_api->on_event(17);
    tvc_info(false, "main/main-window", __FILE__, __LINE__, 0, "main window libobs set-up completed");
    return true;
}

#include "global-config.h"

#include "crash-record.h"
#include "file-helpers.h"
#include "get_win_ver.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "startup-state.h"
#include "user-dirs.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <util/bmem.h>
#include <util/platform.h>
#include <util/dstr.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "main/main-frame";
// Room for any path the platform can open.
constexpr size_t kPathSize = PATH_MAX;

bool portableMode()
{
    return startupOptions().portable;
}

} // namespace

int GetConfigPath(char *buf, size_t size, const char *name)
{
    int n;
    if (portableMode())
        n = name && *name ? std::snprintf(buf, size, "../../config/%s", name) : std::snprintf(buf, size, "../../config");
    else
        n = os_get_config_path(buf, size, name);
    // A cut-off path names another file: report it as no path at all.
    if (n < 0 || static_cast<size_t>(n) >= size)
        return -1;
    return n;
}

char *GetConfigPathPtr(const char *name)
{
    if (portableMode()) {
        char path[kPathSize] = {};
        const int n = std::snprintf(path, kPathSize - 1, "../../config/%s", name ? name : "");
        if (n <= 0)
            return nullptr;
        return bstrdup(path);
    }
    return os_get_config_path_ptr(name);
}

int GetProgramDataPath(char *buf, size_t size, const char *name)
{
    return os_get_program_data_path(buf, size, name);
}

char *GetProgramDataPathPtr(const char *name)
{
    return os_get_program_data_path_ptr(name);
}

bool OpenConfigFile(config_t *&config, const char *name)
{
    char path[kPathSize];
    if (GetConfigPath(path, sizeof(path), name) <= 0)
        return false;
    if (config) {
        config_close(config);
        config = nullptr;
    }
    const int errorcode = config_open(&config, path, CONFIG_OPEN_ALWAYS);
    if (errorcode != CONFIG_SUCCESS) {
        ShowStartupFailureAlert(QStringLiteral("Failed to open %1, errorcode = %2")
                                    .arg(QString::fromUtf8(name))
                                    .arg(errorcode));
        return false;
    }
    return true;
}

bool UpdatePre22MultiviewLayout(config_t *config, const char *layout)
{
    if (!layout)
        return false;
    static const char *const names[] = {"horizontaltop", "horizontalbottom", "verticalleft",
                                        "verticalright"};
    for (int i = 0; i < 4; ++i) {
        if (astrcmpi(layout, names[i]) == 0) {
            config_set_int(config, "BasicWindow", "MultiviewLayout", i);
            return true;
        }
    }
    return false;
}

void MigrateGlobalConfig(config_t *config, const char *startingCollection,
                         const char *startingProfile)
{
    bool changed = false;

    if (startingCollection && *startingCollection) {
        const std::string file = GetSceneCollectionFileFromName(startingCollection);
        if (!file.empty()) {
            config_set_string(config, "Basic", "SceneCollection", startingCollection);
            config_set_string(config, "Basic", "SceneCollectionFile", file.c_str());
            changed = true;
        }
    }
    if (startingProfile && *startingProfile) {
        const std::string dir = GetProfileDirFromName(startingProfile);
        if (!dir.empty()) {
            config_set_string(config, "Basic", "Profile", startingProfile);
            config_set_string(config, "Basic", "ProfileDir", dir.c_str());
            changed = true;
        }
    }

    const uint32_t last = static_cast<uint32_t>(config_get_uint(config, "General", "LastVersion"));
    const struct {
        const char *key;
        uint32_t before;
    } marks[] = {
        {"Pre19Defaults", MakeSemanticVersion(19, 0, 0)},
        {"Pre21Defaults", MakeSemanticVersion(21, 0, 0)},
        {"Pre23Defaults", MakeSemanticVersion(23, 0, 0)},
        {"Pre24.1Defaults", MakeSemanticVersion(24, 1, 0)},
    };
    for (const auto &mark : marks) {
        if (!config_has_user_value(config, "General", mark.key)) {
            config_set_bool(config, "General", mark.key, last != 0 && last < mark.before);
            changed = true;
        }
    }

    if (config_has_user_value(config, "BasicWindow", "MultiviewLayout"))
        changed |= UpdatePre22MultiviewLayout(
            config, config_get_string(config, "BasicWindow", "MultiviewLayout"));

    if (last != 0 && last < MakeSemanticVersion(24, 0, 0)) {
        if (config_get_bool(config, "General", "DisableHotkeysInFocus"))
            config_set_string(config, "General", "HotkeyFocusType", "DisableHotkeysInFocus");
        config_save_safe(config, "tmp", nullptr);
    } else if (changed) {
        config_save_safe(config, "tmp", nullptr);
    }
}

bool InitGlobalConfigDefaults(config_t *config)
{
    config_set_default_string(config, "General", "Language", "en-US");
    config_set_default_uint(config, "General", "MaxLogs", 10);
    config_set_default_int(config, "General", "InfoIncrement", -1);
    config_set_default_string(config, "General", "ProcessPriority", "Normal");
    config_set_default_bool(config, "General", "EnableAutoUpdates", true);
    // This platform's renderer; "Direct3D 11" is Windows's.
    config_set_default_string(config, "Video", "Renderer", "OpenGL");

    static const struct {
        const char *key;
        bool value;
    } window[] = {
        {"PreviewEnabled", true},        {"PreviewProgramMode", false},
        {"SceneDuplicationMode", true},  {"SwapScenesMode", true},
        {"SnappingEnabled", true},       {"ScreenSnapping", true},
        {"SourceSnapping", true},        {"CenterSnapping", false},
        {"RecordWhenStreaming", false},  {"KeepRecordingWhenStreamStops", false},
        {"SaveProjectors", false},       {"ShowTransitions", true},
        {"ShowListboxToolbars", true},   {"ShowStatusBar", true},
        {"StudioModeLabels", true},
    };
    for (const auto &entry : window)
        config_set_default_bool(config, "BasicWindow", entry.key, entry.value);
    config_set_default_double(config, "BasicWindow", "SnapDistance", 10.0);

    if (!config_get_bool(config, "General", "Pre21Defaults"))
        config_set_default_string(config, "General", "CurrentTheme", "Dark");
    config_set_default_string(config, "General", "HotkeyFocusType", "NeverDisableHotkeys");
    config_set_default_bool(config, "BasicWindow", "VerticalVolControl", false);
    config_set_default_bool(config, "BasicWindow", "MultiviewMouseSwitch", true);
    config_set_default_bool(config, "BasicWindow", "MultiviewDrawNames", true);
    config_set_default_bool(config, "BasicWindow", "MultiviewDrawAreas", true);
    config_set_default_bool(config, "Audio", "DisableAudioDucking", true);

    // Browser acceleration is held back only on Windows 7 and older; this system is newer.
    const tvc_win_ver_t ver = tvc_get_win_ver();
    const bool oldWindows = ver.major != 0 && ((ver.major << 8) | ver.minor) <= 0x601 &&
                            QSysInfo::productType() == QLatin1String("windows");
    config_set_default_bool(config, "General", "BrowserHWAccel", !oldWindows);
    return true;
}

bool ApplyWatermarkSetting(config_t *config)
{
    if (config_has_user_value(config, "General", "Watermark")) {
        obs_watermark_set_enabled(config_get_bool(config, "General", "Watermark"));
    } else {
        config_set_bool(config, "General", "Watermark", true);
        obs_watermark_set_enabled(true);
    }
    return true;
}

int SaveConfigSafe(config_t *config, const char *name)
{
    const int result = config_save_safe(config, "tmp", nullptr);
    char path[kPathSize];
    if (result == CONFIG_SUCCESS && GetConfigPath(path, sizeof(path), name) > 0)
        tvc_sync_saved_file(QString::fromUtf8(path));
    return result;
}

void ClearConfig(const char *name)
{
    char path[kPathSize];
    if (GetConfigPath(path, sizeof(path), name) <= 0) {
        TVC_INFO(kModule, "remove config[%s] failed, because get config path failed.", name);
        return;
    }
    const QString target = QString::fromUtf8(path);
    const QFileInfo info(target);
    if (info.isDir()) {
        TVC_DEBUG(kModule, "clear config directory.");
        QDir dir(target);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::DirsFirst);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir() && !entry.isSymLink()) {
                TVC_DEBUG(kModule, "remove config directory.");
                QDir(entry.absoluteFilePath()).removeRecursively();
            } else {
                TVC_DEBUG(kModule, "remove config file %s.",
                          entry.absoluteFilePath().toUtf8().constData());
                QFile::remove(entry.absoluteFilePath());
            }
        }
    } else {
        TVC_DEBUG(kModule, "remove config file %s.", path);
        QFile::remove(target);
    }
    TVC_INFO(kModule, "remove config[%s] successed.", name);
}

void ClearUserPicture(const QString &authType)
{
    const auto plain = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
               || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
    };
    if (authType.isEmpty() || !std::all_of(authType.begin(), authType.end(), plain)) {
        TVC_WARN(kModule, "user auth type is not a plain name, no picture is cleared.");
        return;
    }
    ClearConfig(QStringLiteral("TalvoCast/user/%1.png").arg(authType).toUtf8().constData());
}

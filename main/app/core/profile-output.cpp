#include "profile-output.h"

#include "TVCMainWindow.h"

#include <obs.hpp>

namespace ProfileOutput {

bool IsAdvanced(config_t *profile)
{
    const char *mode = profile ? config_get_string(profile, kOutput, kMode) : nullptr;
    return mode && qstricmp(mode, kAdvancedMode) == 0;
}

int StreamVideoBitrate(config_t *profile)
{
    if (!profile)
        return 0;
    if (!IsAdvanced(profile))
        return int(config_get_int(profile, kSimpleOutput, SimpleOutputKey::VBitrate));
    OBSDataAutoRelease settings = GetDataFromJsonFile(kStreamEncoderFile);
    return int(obs_data_get_int(settings, "bitrate"));
}

QString RecordingFolder(config_t *profile)
{
    if (!profile)
        return QString();
    const char *path = nullptr;
    if (IsAdvanced(profile)) {
        const char *type = config_get_string(profile, kAdvOut, AdvOutKey::RecType);
        path = config_get_string(profile, kAdvOut,
                                 type && qstrcmp(type, "FFmpeg") == 0 ? AdvOutKey::FFFilePath : AdvOutKey::RecFilePath);
    } else {
        path = config_get_string(profile, kSimpleOutput, SimpleOutputKey::FilePath);
    }
    return QString::fromUtf8(path ? path : "");
}

} // namespace ProfileOutput

obs_data_t *GetDataFromJsonFile(const char *file)
{
    return GetDataFromJsonFile(TVCMainWindow::Get(), file);
}

obs_data_t *GetDataFromJsonFile(TVCMainWindow *main, const char *file)
{
    char path[512];
    obs_data_t *data = nullptr;
    if (main && file && main->GetProfilePath(path, sizeof(path), file) > 0)
        data = obs_data_create_from_json_file(path);
    return data ? data : obs_data_create();
}

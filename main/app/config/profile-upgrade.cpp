/*
 * Walks the profile folders and rewrites settings that are still stored in an older form. For each
 * folder basic.ini is opened first, the ini updates work on that open handle, and the file is
 * saved when an update reports a change. The same handle then supplies the encoder ids that steer
 * the conversion of the two encoder JSON files. Each conversion recognises the old form by the
 * keys present, so running again over converted settings changes nothing.
 */
#include "profile-upgrade.h"

#include "global-config.h"
#include "profile-output.h"
#include "platform-helpers.h"

#include <util/dstr.h>
#include <util/platform.h>

#include <cstring>
#include <string>

void UpgradeProfileSettings()
{
    char root[512];
    if (GetConfigPath(root, sizeof(root), "TalvoCast/basic/profiles") <= 0 || !FileExists(root))
        return;

    os_dir_t *dir = os_opendir(root);
    if (!dir)
        return;
    while (os_dirent *ent = os_readdir(dir)) {
        // A stray file beside the profile folders is no profile.
        if (!ent->directory || std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0)
            continue;
        const std::string folder = std::string(root) + "/" + ent->d_name + "/";

        config_t *basic = nullptr;
        if (config_open(&basic, (folder + "basic.ini").c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS) {
            if (basic)
                config_close(basic);
            continue;
        }
        if (UpdateFFmpegOutputSettings(basic) || UpdateReconnectSettings(basic))
            config_save_safe(basic, "tmp", nullptr);

        // Both strings belong to basic, so config_close has to wait until the conversions below
        // have used them.
        const char *streamEncoder = config_get_string(basic, ProfileOutput::kAdvOut, AdvOutKey::Encoder);
        const char *recordEncoder = config_get_string(basic, ProfileOutput::kAdvOut, AdvOutKey::RecEncoder);
        ConvertEncoderRateControl(recordEncoder, (folder + "recordEncoder.json").c_str());
        ConvertEncoderRateControl(streamEncoder, (folder + "streamEncoder.json").c_str());
        config_close(basic);
    }
    os_closedir(dir);
}

bool UpdateFFmpegOutputSettings(config_t *basic)
{
    // The conversion below writes FFOutputToFile itself, so a stored value, true or false, counts
    // as the new form.
    if (config_has_user_value(basic, ProfileOutput::kAdvOut, AdvOutKey::FFOutputToFile))
        return false;
    const char *url = config_get_string(basic, ProfileOutput::kAdvOut, AdvOutKey::FFURL);
    // Text with "://" is a network address and stays in FFURL; anything else is read as a file
    // path.
    if (!url || std::strstr(url, "://"))
        return false;

    // From the end: every "." seen before the last separator moves the extension's start, so the
    // first "." of the file name wins. Without a separator there is no folder to keep.
    std::string path(url);
    std::string extension;
    bool cut = false;
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == '.') {
            // For "/out/clip.tar.gz" this yields "gz", then "tar.gz"; the cut at the last
            // separator leaves "/out", and the name "clip" is not kept.
            extension = path.substr(i + 1);
        } else if (path[i] == '\\' || path[i] == '/') {
            path.resize(i);
            cut = true;
            break;
        }
    }
    // "/clip.mp4" leaves an empty folder and "/out/clip" no extension; both return before basic is
    // touched.
    if (!cut || path.empty() || extension.empty())
        return false;

    config_remove_value(basic, ProfileOutput::kAdvOut, AdvOutKey::FFURL);
    config_set_string(basic, ProfileOutput::kAdvOut, AdvOutKey::FFFilePath, path.c_str());
    config_set_string(basic, ProfileOutput::kAdvOut, AdvOutKey::FFExtension, extension.c_str());
    config_set_bool(basic, ProfileOutput::kAdvOut, AdvOutKey::FFOutputToFile, true);
    return true;
}

bool UpdateReconnectSettings(config_t *basic)
{
    if (!config_has_user_value(basic, ProfileOutput::kOutput, ProfileOutput::kMode))
        return false;
    const char *mode = config_get_string(basic, ProfileOutput::kOutput, ProfileOutput::kMode);
    if (!mode || !*mode)
        return false;

    // Any mode other than the advanced one takes its values from the simple section.
    const char *section = std::strcmp(mode, ProfileOutput::kAdvancedMode) == 0 ? ProfileOutput::kAdvOut : ProfileOutput::kSimpleOutput;
    if (!MoveReconnectSettings(basic, section))
        return false;
    // Both sections lose the keys, so the inactive mode's values are dropped. If nothing was
    // moved, the return above has left both sections as they were.
    for (const char *modeSection : {ProfileOutput::kSimpleOutput, ProfileOutput::kAdvOut})
        for (const char *key : {"Reconnect", "RetryDelay", "MaxRetries"})
            config_remove_value(basic, modeSection, key);
    return true;
}

// Copies just the values the user set, so defaults do not become stored ones. The old keys stay in
// section; removing them is the caller's part.
bool MoveReconnectSettings(config_t *basic, const char *section)
{
    bool moved = false;
    if (config_has_user_value(basic, section, "Reconnect")) {
        config_set_bool(basic, "Output", "Reconnect", config_get_bool(basic, section, "Reconnect"));
        moved = true;
    }
    for (const char *key : {"RetryDelay", "MaxRetries"}) {
        if (config_has_user_value(basic, section, key)) {
            config_set_uint(basic, "Output", key, config_get_uint(basic, section, key));
            moved = true;
        }
    }
    return moved;
}

void ConvertEncoderRateControl(const char *encoderId, const char *jsonPath)
{
    obs_data_t *data = obs_data_create_from_json_file_safe(jsonPath, "bak");
    // A missing file reads as empty settings.
    if (!data)
        data = obs_data_create();

    obs_data_item_t *cbr = obs_data_item_byname(data, "cbr");
    obs_data_item_t *rc = obs_data_item_byname(data, "rate_control");
    // Presence is noted now because the code below releases both items and sets "rate_control"
    // itself.
    const bool hadCbr = cbr != nullptr;
    const bool hadRc = rc != nullptr;
    bool isCbr = false;
    bool modified = false;

    if (hadCbr) {
        isCbr = obs_data_item_get_bool(cbr);
        obs_data_item_release(&cbr);
        obs_data_unset_user_value(data, "cbr");
        obs_data_set_string(data, "rate_control", isCbr ? "CBR" : "VBR");
        modified = true;
    }
    obs_data_item_release(&rc);

    // For x264 without a stored "rate_control": no "cbr" gives "CBR", even when the file was
    // missing; cbr=true keeps the "CBR" set above; cbr=false has "VBR" by now and may still become
    // "CRF".
    if (!hadRc && encoderId && astrcmpi(encoderId, "obs_x264") == 0) {
        if (!hadCbr)
            obs_data_set_string(data, "rate_control", "CBR");
        else if (!isCbr)
            ConvertX264BufferSettings(data);
        modified = true;
    }

    if (modified)
        obs_data_save_json_safe(data, jsonPath, "tmp", "bak");
    obs_data_release(data);
}

void ConvertX264BufferSettings(obs_data_t *settings)
{
    // A missing "buffer_size" also reads as 0, while a missing "use_bufsize" reads as false and
    // leaves "VBR".
    if (obs_data_get_bool(settings, "use_bufsize") && obs_data_get_int(settings, "buffer_size") == 0)
        obs_data_set_string(settings, "rate_control", "CRF");
}

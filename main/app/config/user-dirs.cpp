#include "user-dirs.h"

#include "TVCApplication.h"
#include "global-config.h"
#include "startup-state.h"

#include <obs.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <util/dstr.h>
#include <util/platform.h>

#include <climits>
#include <cwctype>
#include <mutex>
#include <string>

namespace {

// Room for any path the platform can open.
constexpr size_t kPathSize = PATH_MAX;

std::mutex g_remuxMutex;
std::string g_lastRemuxFileName;
bool g_remuxAfterRecording = false;

bool makeFolders(const char *const *folders, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        char path[kPathSize];
        if (GetConfigPath(path, sizeof(path), folders[i]) <= 0)
            return false;
        if (os_mkdirs(path) == MKDIR_ERROR) {
            ShowStartupFailureAlert(QStringLiteral("Failed to create directory"));
            return false;
        }
    }
    return true;
}

bool configPathExists(const char *name, std::string *out = nullptr)
{
    char path[kPathSize];
    if (GetConfigPath(path, sizeof(path), name) <= 0)
        return false;
    if (out)
        *out = path;
    return os_file_exists(path);
}

std::string configPath(const char *name)
{
    char path[kPathSize];
    if (GetConfigPath(path, sizeof(path), name) <= 0)
        return {};
    return path;
}

std::string untitledName()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GetString("Untitled") : "Untitled";
}

std::string lastComponent(std::string path)
{
    for (char &c : path)
        if (c == '\\')
            c = '/';
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool MakeUserDirs()
{
    static const char *const folders[] = {
        "TalvoCast/basic",     "TalvoCast/profiler_data", "TalvoCast/user",
        "TalvoCast/textmotion", "TalvoCast/updates",      "TalvoCast/plugin_config",
        "TalvoCast/Cache",     "TalvoCast/kelto_shopping", "TalvoCast/crashDump",
        "TalvoCast/laboratory",
    };
    return makeFolders(folders, sizeof(folders) / sizeof(folders[0]));
}

bool MakeUserProfileDirs()
{
    static const char *const folders[] = {"TalvoCast/basic/profiles", "TalvoCast/basic/scenes"};
    return makeFolders(folders, 2);
}

void MoveBasicProfiles()
{
    std::string basic;
    if (!configPathExists("TalvoCast/basic", &basic) ||
        configPathExists("TalvoCast/basic/profiles"))
        return;
    const std::string profiles = configPath("TalvoCast/basic/profiles");
    if (profiles.empty() || os_mkdir(profiles.c_str()) == MKDIR_ERROR)
        return;
    const std::string target = profiles + "/" + untitledName();
    if (os_mkdir(target.c_str()) == MKDIR_ERROR)
        return;

    os_glob_t *glob = nullptr;
    if (os_glob((basic + "/*.*").c_str(), 0, &glob) != 0)
        return;
    for (size_t i = 0; i < glob->gl_pathc; ++i) {
        const os_globent &entry = glob->gl_pathv[i];
        if (entry.directory)
            continue;
        const std::string name = lastComponent(entry.path);
        if (astrcmpi(name.c_str(), "scenes.json") == 0)
            continue;
        os_rename(entry.path, (target + "/" + name).c_str());
    }
    os_globfree(glob);
}

void MoveBasicSceneCollections()
{
    std::string basic;
    if (!configPathExists("TalvoCast/basic", &basic) ||
        configPathExists("TalvoCast/basic/scenes"))
        return;
    const std::string scenes = configPath("TalvoCast/basic/scenes");
    if (scenes.empty() || os_mkdir(scenes.c_str()) == MKDIR_ERROR)
        return;
    os_rename((basic + "/scenes.json").c_str(),
              (scenes + "/" + untitledName() + ".json").c_str());
}

std::string GetProfileDirFromName(const char *name)
{
    const std::string root = configPath("TalvoCast/basic/profiles");
    if (root.empty() || !name)
        return {};
    os_glob_t *glob = nullptr;
    if (os_glob((root + "/*").c_str(), 0, &glob) != 0)
        return {};
    std::string found;
    for (size_t i = 0; i < glob->gl_pathc && found.empty(); ++i) {
        const os_globent &entry = glob->gl_pathv[i];
        if (!entry.directory)
            continue;
        const std::string ini = std::string(entry.path) + "/basic.ini";
        config_t *config = nullptr;
        if (config_open(&config, ini.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
            continue;
        const char *profileName = config_get_string(config, "General", "Name");
        if (profileName && astrcmpi(profileName, name) == 0)
            found = entry.path;
        config_close(config);
    }
    os_globfree(glob);
    return found.empty() ? std::string() : lastComponent(found);
}

std::string GetSceneCollectionFileFromName(const char *name)
{
    const std::string root = configPath("TalvoCast/basic/scenes");
    if (root.empty() || !name)
        return {};
    os_glob_t *glob = nullptr;
    if (os_glob((root + "/*.json").c_str(), 0, &glob) != 0)
        return {};
    std::string found;
    for (size_t i = 0; i < glob->gl_pathc && found.empty(); ++i) {
        const os_globent &entry = glob->gl_pathv[i];
        if (entry.directory)
            continue;
        obs_data_t *data = obs_data_create_from_json_file_safe(entry.path, "bak");
        const char *collection = data ? obs_data_get_string(data, "name") : nullptr;
        if (collection && astrcmpi(collection, name) == 0)
            found = entry.path;
        obs_data_release(data);
    }
    os_globfree(glob);
    if (found.size() < 5)
        return {};
    found.resize(found.size() - 5);
    return lastComponent(found);
}

bool FindUnusedFilePath(std::string &path, const char *extension)
{
    const size_t nul = path.find('\0');
    if (nul != std::string::npos)
        path.resize(nul);
    const size_t base = path.size();
    const std::string suffix = extension && *extension ? std::string(".") + extension : "";

    const char last = path.empty() ? '\0' : path.back();
    if (last != '/' && last != '\\') {
        path += suffix;
        if (!os_file_exists(path.c_str()))
            return true;
    }
    for (int index = 2;; ++index) {
        path = path.substr(0, base) + std::to_string(index) + suffix;
        if (!os_file_exists(path.c_str()))
            return true;
    }
}

bool MakeFileSafeName(const char *name, std::string &out)
{
    wchar_t *wide = nullptr;
    if (!name || os_utf8_to_wcs_ptr(name, 0, &wide) == 0 || !wide) {
        bfree(wide);
        return false;
    }
    std::wstring text(wide);
    bfree(wide);
    for (size_t i = text.size(); i-- > 0;) {
        const wchar_t c = text[i];
        if (std::iswspace(static_cast<wint_t>(c)))
            text[i] = L'_';
        else if (c != L'_' && !std::iswalnum(static_cast<wint_t>(c)))
            text.erase(i, 1);
    }
    if (text.empty())
        text = L"characters_only";
    char *utf8 = nullptr;
    if (os_wcs_to_utf8_ptr(text.c_str(), 0, &utf8) == 0 || !utf8) {
        bfree(utf8);
        return false;
    }
    out = utf8;
    bfree(utf8);
    return true;
}

std::string GenerateFormattedFilename(const char *extension, bool noSpace, const char *format)
{
    char *name = os_generate_formatted_filename(extension, !noSpace, format);
    std::string result = name ? name : "";
    bfree(name);
    std::lock_guard<std::mutex> lock(g_remuxMutex);
    g_lastRemuxFileName = result;
    g_remuxAfterRecording = false;
    return result;
}

std::string GetLastRemuxFileName()
{
    std::lock_guard<std::mutex> lock(g_remuxMutex);
    return g_lastRemuxFileName;
}

bool GetRemuxAfterRecording()
{
    std::lock_guard<std::mutex> lock(g_remuxMutex);
    return g_remuxAfterRecording;
}

void SetRemuxAfterRecording(bool remux)
{
    std::lock_guard<std::mutex> lock(g_remuxMutex);
    g_remuxAfterRecording = remux;
}

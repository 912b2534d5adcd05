/*
 * Loads libobs plug-ins and keeps track of which ones come from outside the program. Both load
 * paths open a module, mark it as the one being initialised, run its init and compare the
 * registered input types before and after, so that new types can be traced to the outside file
 * that added them. The mark answers origin questions asked during the init. Origin is judged by
 * resolved paths, against the program's folder and libobs's plug-in folder. Private data per
 * plug-in id sits in a separate table, and each table has its own mutex.
 */
#include "obs-ext-modules.h"
#include "obs-ext-notify.h"

#include "ProcessPaths.h"

#include <util/base.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// The modules that ship with libobs itself; a copy of one of them found elsewhere is still not an
// outside plug-in.
const char *const kStockModules[] = {
    "aja", "decklink", "decklink-captions", "decklink-output-ui", "frontend-tools", "image-source",
    "linux-alsa", "linux-capture", "linux-jack", "linux-pipewire", "linux-pulseaudio", "linux-v4l2",
    "obs-browser", "obs-ffmpeg", "obs-filters", "obs-libfdk", "obs-outputs", "obs-qsv11",
    "obs-transitions", "obs-vst", "obs-webrtc", "obs-websocket", "obs-x264", "rtmp-services",
    "text-freetype2", "vlc-video",
};

// The path with symbolic links and relative parts resolved; the path itself when it cannot be.
std::string resolved(const char *path)
{
    // realpath allocates with malloc, so the result goes back through free and not bfree.
    char *real = realpath(path, nullptr);
    if (!real)
        return path;
    std::string result = real;
    free(real);
    return result;
}

// "/usr/lib/a.so" gives "/usr/lib"; a name without a slash gives an empty string, which inFolder
// takes as no folder.
std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// libobs's system plug-in folder: "obs-plugins" beside the loaded libobs library.
std::string systemModuleFolder()
{
    // dladdr tells which file holds obs_startup, so the folder follows the libobs actually loaded:
    // /usr/lib/libobs.so leads to /usr/lib/obs-plugins.
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<void *>(&obs_startup), &info) || !info.dli_fname)
        return std::string();
    return resolved((folderOf(info.dli_fname) + "/obs-plugins").c_str());
}

std::string programFolder()
{
    const std::string path = tvc::platform::executablePathNative();
    return path.empty() ? std::string() : folderOf(resolved(path.c_str()));
}

// Compares text only, so both paths must be resolved and the folder must have no slash at its end.
// The check for '/' keeps /opt/app-extra/x.so out of /opt/app; files in deeper subfolders count as
// inside.
bool inFolder(const std::string &path, const std::string &folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
        && path[folder.size()] == '/';
}

// The module's name: its file name up to the first dot.
std::string moduleName(std::string fileName)
{
    const std::string::size_type dot = fileName.find('.');
    if (dot != std::string::npos)
        fileName.resize(dot);
    return fileName;
}

bool isStockModule(const char *fileName)
{
    const std::string name = moduleName(fileName ? fileName : "");
    for (const char *stock : kStockModules) {
        if (name == stock)
            return true;
    }
    return false;
}

struct ExternalEnum {
    obs_enum_external_module_cb callback;
    void *param;
    std::string systemFolder;
    std::string programFolder;
};

// A module is reported only if its name is not stock and its file lies in neither folder. Unlike
// isOwnModule, this leaves out everything in the system folder, whatever its name.
void enumExternal(void *param, obs_module_t *module)
{
    auto *e = static_cast<ExternalEnum *>(param);
    const char *binary = obs_get_module_binary_path(module);
    const char *fileName = obs_get_module_file_name(module);
    if (!binary || isStockModule(fileName))
        return;
    // Module paths may be relative to the working folder ("talvo-plugins/").
    const std::string path = resolved(binary);
    if (inFolder(path, e->systemFolder) || inFolder(path, e->programFolder))
        return;
    e->callback(e->param, fileName, obs_get_module_name(module));
}

// ---- the module being initialised, for the origin questions below
struct LoadingModule {
    // Guards the fields below. There is one slot, so module inits must not nest: the inner end
    // would clear the outer module's mark.
    std::mutex mutex;
    bool loading = false;
    bool internal = true;
    std::string fileName;
    std::vector<std::string> recorded;
};

LoadingModule &loadingModule()
{
    static LoadingModule state;
    return state;
}

// The stock modules that set-up installs in libobs's system folder.
const char *const kInstalledStockModules[] = {
    "obs-ffmpeg", "obs-outputs", "obs-x264", "image-source", "obs-transitions", "rtmp-services",
    "text-freetype2", "obs-filters", "linux-pulseaudio", "linux-capture",
};

// Everything under the program's folder is own, but in the system folder only the listed names
// are, since that folder can hold other plug-ins too. So obs-browser in the system folder counts
// as outside here.
bool isOwnModule(const char *binPath)
{
    const std::string path = resolved(binPath);
    if (inFolder(path, programFolder()))
        return true;
    if (!inFolder(path, systemModuleFolder()))
        return false;
    const std::string name = moduleName(path.substr(path.rfind('/') + 1));
    for (const char *stock : kInstalledStockModules) {
        if (name == stock)
            return true;
    }
    return false;
}

void beginModuleInit(const char *binPath)
{
    const bool own = isOwnModule(binPath);
    const std::string path = binPath;
    LoadingModule &state = loadingModule();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.loading = true;
    state.internal = own;
    state.fileName = own ? std::string() : path.substr(path.rfind('/') + 1);
}

void endModuleInit()
{
    LoadingModule &state = loadingModule();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.loading = false;
    state.internal = true;
    state.fileName.clear();
}

// ---- the source types an outside module registers, by id
struct ModuleTypes {
    std::mutex mutex;
    std::map<std::string, std::string> fileNames;
};

ModuleTypes &moduleTypes()
{
    static ModuleTypes table;
    return table;
}

// Copies the ids, so a set taken before an init remains a fixed baseline after it.
std::set<std::string> inputTypes()
{
    std::set<std::string> ids;
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_input_types(i, &id); ++i)
        ids.insert(id);
    return ids;
}

// Call after the init with the set taken before it: whatever is new is put down to this module.
// emplace keeps an existing entry, so an id stays with the first file noted for it.
void noteModuleTypes(const char *binPath, const std::set<std::string> &before)
{
    if (isOwnModule(binPath))
        return;
    const std::string path = binPath;
    const std::string fileName = path.substr(path.rfind('/') + 1);
    ModuleTypes &table = moduleTypes();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const std::string &id : inputTypes()) {
        if (!before.count(id))
            table.fileNames.emplace(id, fileName);
    }
}

void loadFiltered(void *param, const struct obs_module_info2 *info)
{
    // The filter function travels through libobs as the void pointer; a null one turns no module
    // away.
    const auto filter = reinterpret_cast<obs_module_load_filter_t>(param);
    // Two module paths may name the same module; the first one found is the one loaded.
    if (!info || !info->bin_path || (info->name && obs_get_module(info->name)))
        return;
    if (filter && !filter(info->bin_path))
        return;
    obs_module_t *module = nullptr;
    const int code = obs_open_module(&module, info->bin_path, info->data_path);
    if (code != MODULE_SUCCESS) {
        // Missing exports usually mean a shared library that is no plug-in, so that case is logged
        // at debug level only.
        blog(code == MODULE_MISSING_EXPORTS ? LOG_DEBUG : LOG_WARNING, "Failed to load module file '%s': %d",
             info->bin_path, code);
        return;
    }
    // Must come before obs_init_module, because the module's load code can ask the origin
    // questions while it runs.
    beginModuleInit(info->bin_path);
    // ---- the source types an outside module registers
    const std::set<std::string> typesBefore = inputTypes();
    if (!obs_init_module(module))
        blog(LOG_WARNING, "Failed to initialize module '%s'", info->bin_path);
    // Runs after a failed init as well, since types may have been registered before the failure.
    noteModuleTypes(info->bin_path, typesBefore);
    endModuleInit();
}

struct PrivateDataTable {
    std::mutex mutex;
    std::map<std::string, obs_data_t *> data;
};

PrivateDataTable &privateDataTable()
{
    static PrivateDataTable table;
    return table;
}

} // namespace

void obs_load_all_modules(obs_module_load_filter_t filter)
{
    obs_find_modules2(loadFiltered, reinterpret_cast<void *>(filter));
}

// Unlike loadFiltered, this does not check whether a module of that name is already loaded. The
// result is true only when both opening and init succeed.
bool obs_load_plugin(const char *bin_path, const char *data_path)
{
    if (!bin_path || !*bin_path)
        return false;
    obs_module_t *module = nullptr;
    const int code = obs_open_module(&module, bin_path, data_path ? data_path : "");
    if (code != MODULE_SUCCESS) {
        blog(LOG_WARNING, "Failed to load module file '%s': %d", bin_path, code);
        return false;
    }
    beginModuleInit(bin_path);
    const std::set<std::string> typesBefore = inputTypes();
    const bool ok = obs_init_module(module);
    if (!ok)
        blog(LOG_WARNING, "Failed to initialize module '%s'", bin_path);
    noteModuleTypes(bin_path, typesBefore);
    endModuleInit();
    return ok;
}

void obs_enum_external_modules(obs_enum_external_module_cb callback, void *param)
{
    if (!callback)
        return;
    ExternalEnum e{callback, param, systemModuleFolder(), programFolder()};
    obs_enum_modules(enumExternal, &e);
}

bool gs_check_device_support_dx11(void)
{
    // gs_get_context answers for the calling thread, so this is true only while that thread is
    // inside the graphics context; no device feature is tested.
    return gs_get_context() != nullptr;
}

void obs_plugin_set_private_data(const char *plugin_id, obs_data_t *data)
{
    if (!plugin_id)
        return;
    obs_data_t *previous = nullptr;
    {
        PrivateDataTable &table = privateDataTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.data.find(plugin_id);
        if (it != table.data.end()) {
            previous = it->second;
            table.data.erase(it);
        }
        if (data) {
            // The table's reference is taken before the old one is released, so setting the same
            // object again does not destroy it.
            obs_data_addref(data);
            table.data.emplace(plugin_id, data);
        }
    }
    // Released outside the lock, since dropping the last reference frees the object. Null, when
    // there was no entry, does nothing.
    obs_data_release(previous);
}

obs_data_t *obs_plugin_get_private_data(const char *plugin_id)
{
    if (!plugin_id)
        return nullptr;
    PrivateDataTable &table = privateDataTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.data.find(plugin_id);
    if (it == table.data.end())
        return nullptr;
    // Taken under the lock, so a set on another thread cannot release the object first. The caller
    // must release the result.
    obs_data_addref(it->second);
    return it->second;
}

// ---- the origin of the module being loaded

bool obs_is_internal_loading_module(void)
{
    LoadingModule &state = loadingModule();
    std::lock_guard<std::mutex> lock(state.mutex);
    // While no module is being initialised the answer is true, so calls from the program itself
    // count as internal.
    return !state.loading || state.internal;
}

const char *obs_get_external_loading_module_dll_name(void)
{
    LoadingModule &state = loadingModule();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Modules are initialised one at a time on the loading thread, which is the only caller that
    // sees a name; the text lives until the next module starts.
    return state.fileName.c_str();
}

void obs_add_external_module_dll_info(const char *dll_name, const char *kind, const char *name)
{
    // The three parts form one key, for example "a.so|source|clock"; a repeat of it returns
    // without a second log line.
    const std::string record = std::string(dll_name ? dll_name : "") + "|" + (kind ? kind : "") + "|" + (name ? name : "");
    LoadingModule &state = loadingModule();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        for (const std::string &seen : state.recorded) {
            if (seen == record)
                return;
        }
        state.recorded.push_back(record);
    }
    blog(LOG_INFO, "outside module '%s' added %s '%s'", dll_name ? dll_name : "", kind ? kind : "", name ? name : "");
}

// ---- the outside module of a source type
const char *obs_get_external_module_dll_name(const char *id)
{
    // An unknown id and one from an own module give an empty string too, never null.
    if (!id)
        return "";
    ModuleTypes &table = moduleTypes();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto entry = table.fileNames.find(id);
    // Entries are never removed, so the text outlives the lock.
    return entry == table.fileNames.end() ? "" : entry->second.c_str();
}

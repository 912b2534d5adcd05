#include "PluginPreloader.h"

#include "NeededLibraries.h"
#include "ProcessPaths.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

const char kPluginFolder[] = "talvo-plugins";
// Laboratory modules are loaded on demand by their own feature.
const char kLaboratoryPrefix[] = "laboratory-";
// The graphics module libobs opens when video starts.
const char kGraphicsModule[] = "libobs-opengl.so";

// The live instance that the static Stop reaches; the mutex is constant-initialised, so it is
// usable during static initialisation.
std::mutex g_instanceMutex;
PluginPreloader *g_instance = nullptr;

std::string programFolderOfThisProcess()
{
    const std::string file = tvc::platform::executablePathNative();
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool isRegularFile(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The extension is what follows the last dot of the name, dot included: "a.b.so" counts,
// "x.so.1" and "x.SO" do not.
bool hasSoExtension(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot, ".so") == 0;
}

// Qt libraries start themselves against the application object as they load (Qt WebEngine
// among them); on this thread, during static initialisation, that would race the object's
// construction. libobs loads these modules itself, on the main thread.
bool linksQt(const std::string &path)
{
    std::vector<std::string> needed;
    tvc::platform::readNeededLibraries(path, &needed);
    for (const std::string &name : needed) {
        if (name.compare(0, 5, "libQt") == 0)
            return true;
    }
    return false;
}

} // namespace

PluginPreloader::PluginPreloader() : PluginPreloader(std::string()) {}

PluginPreloader::PluginPreloader(std::string programFolder) : m_programFolder(std::move(programFolder))
{
    if (!m_programFolder.empty() && m_programFolder.back() != '/')
        m_programFolder += '/';
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        g_instance = this;
    }
    m_thread = std::thread([this]() { run(); });
}

PluginPreloader::~PluginPreloader()
{
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        if (g_instance == this)
            g_instance = nullptr;
    }
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void PluginPreloader::Stop()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance)
        g_instance->stop();
}

bool PluginPreloader::IsStopped()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return !g_instance || g_instance->stopped();
}

void PluginPreloader::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped.store(true, std::memory_order_release);
    }
    m_stopEvent.notify_all();
}

bool PluginPreloader::stopped() const
{
    return m_stopped.load(std::memory_order_acquire);
}

std::vector<std::string> PluginPreloader::ListModules(const std::string &programFolder)
{
    std::vector<std::string> modules;
    const std::string folder = programFolder + kPluginFolder;
    // Without a program folder there is nothing to scan (never the working folder).
    DIR *dir = programFolder.empty() ? nullptr : opendir(folder.c_str());
    if (dir) {
        while (const struct dirent *entry = readdir(dir)) {
            if (!hasSoExtension(entry->d_name))
                continue;
            const std::string path = folder + '/' + entry->d_name;
            if (isRegularFile(path))
                modules.push_back(path);
        }
        closedir(dir);
    }
    // Beside the program when it ships one, else the one the dynamic loader finds (libobs opens
    // it by that plain name too, so both then share one copy).
    const std::string beside = programFolder + kGraphicsModule;
    modules.push_back(!programFolder.empty() && isRegularFile(beside) ? beside : std::string(kGraphicsModule));
    return modules;
}

// Nothing here logs: the thread starts before the program's logging exists.
void PluginPreloader::run()
{
    const std::string folder = m_programFolder.empty() ? programFolderOfThisProcess() : m_programFolder;
    std::vector<void *> handles;
    if (!stopped()) {
        for (const std::string &path : ListModules(folder)) {
            const std::size_t slash = path.rfind('/');
            const char *name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
            if (std::strncmp(name, kLaboratoryPrefix, sizeof(kLaboratoryPrefix) - 1) == 0 || linksQt(path))
                continue;
            if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                handles.push_back(handle);
            if (stopped())
                break;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopEvent.wait(lock, [this]() { return stopped(); });
    }
    for (void *handle : handles)
        dlclose(handle);
}

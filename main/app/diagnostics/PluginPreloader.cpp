#include "PluginPreloader.h"

#include "LoadedModules.h"
#include "NeededLibraries.h"
#include "ProcessPaths.h"

#include <QFile>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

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

PluginPreloader::PluginPreloader() : PluginPreloader(std::string(), StockModuleFolder()) {}

PluginPreloader::PluginPreloader(std::string programFolder, std::string stockFolder)
    : m_programFolder(std::move(programFolder)), m_stockFolder(std::move(stockFolder))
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

namespace {

// The ".so" files directly in the folder.
void addSoFiles(const std::string &folder, std::vector<std::string> *modules)
{
    DIR *dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return;
    while (const struct dirent *entry = readdir(dir)) {
        if (!hasSoExtension(entry->d_name))
            continue;
        const std::string path = folder + '/' + entry->d_name;
        if (isRegularFile(path))
            modules->push_back(path);
    }
    closedir(dir);
}

} // namespace

std::vector<std::string> PluginPreloader::ListModules(const std::string &programFolder)
{
    std::vector<std::string> modules;
    // Without a program folder there is nothing to scan (never the working folder).
    if (!programFolder.empty())
        addSoFiles(programFolder + kPluginFolder, &modules);
    // Beside the program when it ships one, else the one the dynamic loader finds (libobs opens
    // it by that plain name too, so both then share one copy).
    const std::string beside = programFolder + kGraphicsModule;
    modules.push_back(!programFolder.empty() && isRegularFile(beside) ? beside : std::string(kGraphicsModule));
    return modules;
}

std::vector<std::string> PluginPreloader::ListStockModules(const std::string &stockFolder)
{
    std::vector<std::string> modules;
    addSoFiles(stockFolder, &modules);
    return modules;
}

std::string PluginPreloader::StockModuleFolder()
{
    std::string library;
    std::vector<tvc::platform::LoadedModule> loaded;
    tvc::platform::listLoadedModules(&loaded);
    for (const tvc::platform::LoadedModule &module : loaded) {
        const QString name = module.path.mid(module.path.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.startsWith(QLatin1String("libobs.so"))) {
            library = QFile::encodeName(module.path).toStdString();
            break;
        }
    }
    const std::size_t slash = library.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string folder = library.substr(0, slash) + "/obs-plugins";
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? folder : std::string();
}

// The libraries path needs that the folder holds (deepest first, each once), then path itself.
// Names not found there are left to the loader, which finds them when path is opened. False
// when the tree names a Qt library.
bool PluginPreloader::addWithLibraries(const std::string &path, const std::string &folder,
                                       std::set<std::string> *seen, std::vector<std::string> *out)
{
    if (!seen->insert(path).second)
        return true;
    bool withoutQt = true;
    std::vector<std::string> needed;
    tvc::platform::readNeededLibraries(path, &needed);
    for (const std::string &name : needed) {
        if (name.compare(0, 5, "libQt") == 0)
            withoutQt = false;
        const std::string library = folder + '/' + name;
        if (!folder.empty() && name.find('/') == std::string::npos && isRegularFile(library))
            withoutQt = addWithLibraries(library, folder, seen, out) && withoutQt;
    }
    out->push_back(path);
    return withoutQt;
}

// Whether the library is one the preload leaves alone.
bool PluginPreloader::skipped(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const char *name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    return std::strncmp(name, kLaboratoryPrefix, sizeof(kLaboratoryPrefix) - 1) == 0 || linksQt(path);
}

// Nothing here logs: the thread starts before the program's logging exists.
void PluginPreloader::run()
{
    // Named for stack dumps and the ThreadSanitizer runs, which leave this thread of library
    // constructors out of their record (tests/support/tsan).
    pthread_setname_np(pthread_self(), "plugin preload");
    const std::string folder = m_programFolder.empty() ? programFolderOfThisProcess() : m_programFolder;
    std::vector<void *> handles;
    // Loads until told to stop; false once stopped.
    const auto load = [this, &handles](const std::vector<std::string> &paths, int mode) {
        for (const std::string &path : paths) {
            if (stopped())
                return false;
            if (skipped(path))
                continue;
            if (void *handle = dlopen(path.c_str(), mode | RTLD_LOCAL))
                handles.push_back(handle);
        }
        return !stopped();
    };
    // Then the stock modules, binding lazily as libobs opens them (by another spelling of the
    // path, which the loader knows as the same file). Their libraries go first, one at a time,
    // so that a load of the main thread waits for one library at most, not for a module's tree.
    if (load(ListModules(folder), RTLD_NOW)) {
        const std::string systemFolder = m_stockFolder.substr(0, m_stockFolder.rfind('/'));
        std::vector<std::string> ordered;
        std::set<std::string> seen;
        for (const std::string &module : ListStockModules(m_stockFolder)) {
            std::vector<std::string> tree;
            // A module whose tree links Qt is left to libobs, like the program's own.
            if (addWithLibraries(module, systemFolder, &seen, &tree))
                ordered.insert(ordered.end(), tree.begin(), tree.end());
        }
        if (load(ordered, RTLD_LAZY)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_stopEvent.wait(lock, [this]() { return stopped(); });
        }
    }
    for (void *handle : handles)
        dlclose(handle);
}

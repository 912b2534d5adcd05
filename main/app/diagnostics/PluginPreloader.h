#pragma once
// Reads the program's plug-in libraries, its graphics module and libobs's stock modules into the
// process on a background thread while the program starts, and lets them go again once told to
// stop. Modules that link Qt are left to libobs, which loads them on the main thread.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class PluginPreloader {
public:
    // Preloads from the folder of this program's file, and the stock modules from the
    // "obs-plugins" folder beside the libobs this process links.
    PluginPreloader();
    // Preloads from the given program folder ("<folder>/talvo-plugins" and the graphics module)
    // and, when given, the stock module folder.
    explicit PluginPreloader(std::string programFolder, std::string stockFolder = std::string());
    // Stops, waits for the thread without a time limit and releases what it loaded.
    ~PluginPreloader();

    PluginPreloader(const PluginPreloader &) = delete;
    PluginPreloader &operator=(const PluginPreloader &) = delete;

    // Tell the live preloader to stop; nothing when there is none. Safe from any thread, any
    // number of times.
    static void Stop();
    // Whether the live preloader was told to stop (true when there is none).
    static bool IsStopped();

    // The libraries to load from a program folder, in load order: the ".so" files of its
    // "talvo-plugins" folder, then the graphics module (the stock modules follow).
    static std::vector<std::string> ListModules(const std::string &programFolder);
    // The ".so" files directly in the stock module folder.
    static std::vector<std::string> ListStockModules(const std::string &stockFolder);
    // The "obs-plugins" folder beside the libobs this process has loaded; empty without one.
    static std::string StockModuleFolder();

private:
    static bool skipped(const std::string &path);
    static bool addWithLibraries(const std::string &path, const std::string &folder, std::set<std::string> *seen,
                                 std::vector<std::string> *out);
    void stop();
    bool stopped() const;
    void run();

    std::string m_programFolder;
    std::string m_stockFolder;
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::condition_variable m_stopEvent;
    std::thread m_thread;
};

/*
 * Holds process-wide switches in atomics, builds a lock between processes from a lock file, routes
 * log lines to an extended handler and reads facts about the machine. Log lines reach that handler
 * by two ways: stock libobs lines pass through stockLineToEx, which base_set_log_handler_ex
 * installs, while blogex hands its lines to blogvaex, which calls the handler directly with their
 * fields. A mutex handle is created, locked, unlocked and closed in that order.
 */
#include "obs-ext.h"

#include "HardwareInfo.h"
#include "UserRuntime.h"

#include <util/base.h>
#include <util/bmem.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/utsname.h>
#include <unistd.h>

// Pairs an open lock file with an in-process mutex: threads is taken before the file lock and
// given back after it.
struct os_mutex_handle {
    int fd = -1;
    // flock belongs to the open file, so threads of one process also need a lock of their own.
    std::mutex threads;
};

namespace {

// Only a folder of this user that others cannot enter, so no one else can hold the lock.
std::string lockFolder()
{
    return tvc::platform::userRuntimeDir().toStdString();
}

// Guards g_fileMutexName only; the flags and handler pointers below are atomics and are read
// without it.
std::mutex g_stateMutex;
std::string g_fileMutexName;
std::atomic<bool> g_systemInitialized{false};
std::atomic<bool> g_popupMessageBox{false};
std::atomic<bool> g_watermark{true};
std::atomic<bool> g_watermarkTold{false};
std::atomic<log_handler_ex_t> g_logHandlerEx{nullptr};
std::atomic<void *> g_logParamEx{nullptr};

void stockLineToEx(int lvl, const char *msg, va_list args, void *)
{
    log_handler_ex_t handler = g_logHandlerEx.load();
    if (handler)
        handler(false, lvl, msg, args, nullptr, 0, g_logParamEx.load());
}

// Gives the text after the colon of the first line that starts with key, without leading blanks.
// For "cpu MHz" the line "cpu MHz : 2400.000" yields "2400.000". A matching line without a colon
// is passed over, and a file that cannot be opened gives an empty string.
std::string readFirstValue(const char *path, const char *key)
{
    std::ifstream in(path);
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, keyLength, key) != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

// Cuts text that does not fit to size - 1 bytes and always ends it with a zero byte.
void copyText(char *out, size_t size, const std::string &text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

} // namespace

os_mutex_handle_t *os_mutex_handle_create(const char *name)
{
    if (!name || !*name)
        return nullptr;
    std::string file = name;
    // A slash would be read as a subfolder, so "a/b" becomes the file "tvc-mutex-a_b.lock"; the
    // names "a/b" and "a_b" therefore share one lock.
    for (char &c : file)
        if (c == '/')
            c = '_';
    const std::string folder = lockFolder();
    if (folder.empty())
        return nullptr;
    const std::string path = folder + "/tvc-mutex-" + file + ".lock";
    // Each handle opens the file anew, so two handles of one name exclude each other even inside
    // one process. O_CLOEXEC keeps a program started from here from inheriting the descriptor and
    // with it a held lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    auto *mutex = new os_mutex_handle;
    mutex->fd = fd;
    return mutex;
}

bool os_mutex_handle_lock(os_mutex_handle_t *mutex)
{
    if (!mutex)
        return false;
    mutex->threads.lock();
    int result;
    // A signal can interrupt the wait; that is no failure, so the wait starts again.
    do {
        result = flock(mutex->fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    // The thread lock is given back on failure, so a caller that got false must not call unlock.
    if (result != 0) {
        mutex->threads.unlock();
        return false;
    }
    return true;
}

void os_mutex_handle_unlock(os_mutex_handle_t *mutex)
{
    if (!mutex)
        return;
    // The file lock goes first. In the other order a waiting thread could enter, find the file
    // lock already held by this descriptor, and then lose it to this call.
    flock(mutex->fd, LOCK_UN);
    mutex->threads.unlock();
}

void os_mutex_handle_close(os_mutex_handle_t *mutex)
{
    if (!mutex)
        return;
    close(mutex->fd);
    delete mutex;
}

void cw_set_file_mutex_uuid(const char *name)
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_fileMutexName = name ? name : "";
}

const char *cw_get_file_mutex_uuid(void)
{
    // The name is set once at start-up; the buffer stays valid until the next set.
    std::lock_guard<std::mutex> lock(g_stateMutex);
    return g_fileMutexName.c_str();
}

void os_sym_cleanup(void) {}

void obs_set_system_initialized(bool initialized)
{
    g_systemInitialized = initialized;
}

bool obs_is_system_initialized(void)
{
    return g_systemInitialized;
}

void enable_popup_messagebox(bool enable)
{
    g_popupMessageBox = enable;
}

bool is_popup_messagebox_enabled(void)
{
    return g_popupMessageBox;
}

void obs_watermark_set_enabled(bool enabled)
{
    // Said at the first call and at each change, not at every video reset.
    const bool was = g_watermark.exchange(enabled);
    // The switch starts on, so a first call with true changes nothing; g_watermarkTold still lets
    // that one line out.
    if (!g_watermarkTold.exchange(true) || was != enabled)
        blog(LOG_INFO, "watermark switch %s",
             enabled ? "on" : "off");
}

bool obs_watermark_get_enabled(void)
{
    return g_watermark;
}

void base_set_log_handler_ex(log_handler_ex_t handler, void *param)
{
    // The parameter is stored before the handler, so a line that finds a handler newly set over
    // none also finds its parameter.
    g_logParamEx = param;
    g_logHandlerEx = handler;
    if (handler)
        base_set_log_handler(stockLineToEx, nullptr);
    else
        base_set_log_handler(nullptr, nullptr);
}

void blogvaex(bool kr, int lvl, const obs_log_field_t *fields, int field_count, const char *format,
              va_list args)
{
    // Loaded once, so the test and the call use the same pointer even when another thread swaps
    // the handler. Without a handler, kr and the fields are dropped and only levels above 0 go on
    // to stock libobs.
    log_handler_ex_t handler = g_logHandlerEx.load();
    if (handler)
        handler(kr, lvl, format, args, fields, fields ? field_count : 0, g_logParamEx.load());
    else if (lvl > 0)
        blogva(lvl, format, args);
}

void blogex(bool kr, int lvl, const obs_log_field_t *fields, int field_count, const char *format,
            ...)
{
    va_list args;
    va_start(args, format);
    blogvaex(kr, lvl, fields, field_count, format, args);
    va_end(args);
}

void obs_get_current_hardware_info(obs_hardware_info_t *info)
{
    if (!info)
        return;
    const std::string cpu = tvc::platform::processorName().toStdString();
    if (!cpu.empty())
        copyText(info->cpu_name, sizeof(info->cpu_name), cpu);
    if (const quint64 memory = tvc::platform::totalMemoryMiB())
        info->memory_mb = memory;
    struct utsname name;
    if (uname(&name) == 0)
        copyText(info->system_version, sizeof(info->system_version),
                 std::string(name.sysname) + " " + name.release + " " + name.machine);
    // ---- speed, cores and total memory
    info->total_memory_mb = info->memory_mb;
    std::ifstream maxFreq("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    unsigned long long khz = 0;
    // The kernel file gives kHz, so 3600000 becomes 3600 MHz. Without it the current speed from
    // /proc/cpuinfo is used, and an empty text there turns into 0.
    if (maxFreq >> khz && khz > 0)
        info->cpu_speed_mhz = uint32_t(khz / 1000);
    else
        info->cpu_speed_mhz = uint32_t(std::strtod(readFirstValue("/proc/cpuinfo", "cpu MHz").c_str(), nullptr));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    info->logical_cores = online > 0 ? uint32_t(online) : 0;
    std::ifstream cpuinfo("/proc/cpuinfo");
    // Hyper-threads repeat the same pair and the set keeps it once: two packages with core ids 0
    // and 1, two threads each, list eight processors but leave four pairs. Each "core id" line is
    // paired with the "physical id" read last.
    std::set<std::pair<std::string, std::string>> cores;
    std::string line, physical;
    while (std::getline(cpuinfo, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (line.compare(0, 11, "physical id") == 0)
            physical = value;
        else if (line.compare(0, 7, "core id") == 0)
            cores.insert({physical, value});
    }
    info->physical_cores = cores.empty() ? info->logical_cores : uint32_t(cores.size());
}

void *tvc_brealloc(void *ptr, size_t size, const char *tag)
{
    // brealloc ends the process when memory runs out; a growth that cannot be had is refused first.
    void *probe = size ? malloc(size) : nullptr;
    if (size && !probe) {
        blog(LOG_WARNING, "%s: cannot grow to %zu bytes", tag ? tag : "tvc_brealloc", size);
        return nullptr;
    }
    // The probe is given back before brealloc asks for the same size; a size of 0 skips the probe
    // altogether.
    free(probe);
    return brealloc(ptr, size);
}

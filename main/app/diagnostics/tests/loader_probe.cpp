// A library for the loader tests. Each copy records its own loading and unloading (by file name)
// into the file named by TVC_LOAD_RECORD; while the file named by TVC_LOAD_GATE exists, loading
// waits in the constructor. Loaded as a plug-in, it opens other libraries when asked.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void *volatile g_lastHandle = nullptr;

void record(const char *event)
{
    const char *recordPath = std::getenv("TVC_LOAD_RECORD");
    Dl_info info{};
    if (!recordPath || !*recordPath || !dladdr(reinterpret_cast<void *>(&record), &info) || !info.dli_fname)
        return;
    const char *slash = std::strrchr(info.dli_fname, '/');
    const std::string line = std::string(event) + ' ' + (slash ? slash + 1 : info.dli_fname) + '\n';
    const int fd = open(recordPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line keeps lines whole when several copies record at once.
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
}

__attribute__((constructor)) void onLoad()
{
    record("load");
    const char *gate = std::getenv("TVC_LOAD_GATE");
    while (gate && *gate && access(gate, F_OK) == 0)
        usleep(1000);
}

__attribute__((destructor)) void onUnload()
{
    record("unload");
}

} // namespace

// Kept a real call (not a tail jump), so that this library's code is on the stack while the
// loader runs, as with a plug-in that loads a dependency.
extern "C" __attribute__((visibility("default"))) void *tvc_probe_dlopen(const char *file, int mode)
{
    void *handle = dlopen(file, mode);
    g_lastHandle = handle;
    return handle;
}

/*
 * Writes UTF-16 diagnostic text as UTF-8 and asks the kernel on each call whether a tracer is
 * present, so attaching a debugger midway redirects the text that follows.
 */
#include "DebugOutput.h"

#include "TextConversion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tvc::platform {

bool debuggerAttached()
{
    std::FILE *status = std::fopen("/proc/self/status", "re");
    if (!status) {
        return false;
    }
    bool attached = false;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        static const char key[] = "TracerPid:";
        if (std::strncmp(line, key, sizeof key - 1) == 0) {
            // strtol skips the tab after the key: a rest of "\t0" means no tracer, "\t4312" means
            // one.
            attached = std::strtol(line + sizeof key - 1, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

void writeDebugText(const char16_t *text)
{
    const std::string utf8 = utf16ToUtf8(text);
    if (utf8.empty()) {
        return;
    }
    std::FILE *out = debuggerAttached() ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    // Flushed at once so that it keeps its place among other output of the process.
    std::fflush(out);
}

} // namespace tvc::platform

#include "platform-helpers.h"

#include "log-setup.h"

#include <sys/stat.h>

#include <cstring>

namespace {

bool tryDataPath(const char *prefix, const char *name, std::string &out)
{
    out = std::string(prefix) + (name ? name : "");
    TVC_DEBUG("talvo/platform-windows", "Attempted path: %s", out.c_str());
    return FileExists(out.c_str());
}

} // namespace

bool GetDataFilePath(const char *name, std::string &out)
{
    return tryDataPath("data/talvo-studio/", name, out) ||
           tryDataPath("../../data/talvo-studio/", name, out);
}

bool FileExists(const char *path)
{
    struct stat st {};
    return path && *path && stat(path, &st) == 0;
}

std::string GetFileNameFromPath(const char *path)
{
    if (!path)
        return {};
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

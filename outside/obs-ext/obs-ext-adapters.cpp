/*
 * Fills a list of graphics adapters from one of two sources: the DRM entries under /sys/class/drm,
 * which need no graphics device, or the strings of the current OpenGL context. Both ways collect
 * name and version pairs and hand them to one helper, which copies them into memory from the
 * libobs allocator. The caller owns the result and gives it back through the free function.
 * Filling overwrites the list without freeing it, so a list in use must be freed before it is
 * filled again.
 */
#include "obs-ext-adapters.h"

#include <graphics/graphics.h>
#include <util/bmem.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using GetStringFn = const unsigned char *(*)(unsigned int);
constexpr unsigned int kGlRenderer = 0x1F01;
constexpr unsigned int kGlVersion = 0x1F02;

// Looks first among the symbols already visible to the process, then in the libraries by name. The
// handle is not closed, because the returned pointer is good only while its library stays loaded.
GetStringFn glGetStringFn()
{
    if (void *fn = dlsym(RTLD_DEFAULT, "glGetString"))
        return reinterpret_cast<GetStringFn>(fn);
    // libobs-opengl may have opened the library locally; GLVND dispatches to the current context.
    for (const char *library : {"libGL.so.1", "libOpenGL.so.0"}) {
        if (void *handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL)) {
            if (void *fn = dlsym(handle, "glGetString"))
                return reinterpret_cast<GetStringFn>(fn);
        }
    }
    return nullptr;
}

// Both callers pass at least one record. Each index is the record's position, and current = 0
// marks the first as the one in use.
void fill(gs_adapter_list_t *list, const std::vector<std::pair<std::string, std::string>> &records)
{
    list->current = 0;
    list->count = records.size();
    list->adapters = static_cast<gs_adapter_record_t *>(bzalloc(sizeof(gs_adapter_record_t) * records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        list->adapters[i].name = bstrdup(records[i].first.c_str());
        list->adapters[i].version = bstrdup(records[i].second.c_str());
        list->adapters[i].index = uint32_t(i);
    }
}

// Returns the text after "KEY=" on the first line that starts with it. The "=" is part of the
// comparison, so a longer key with the same beginning does not match. A missing file and a missing
// key both give an empty string.
std::string ueventValue(const std::string &path, const char *key)
{
    std::ifstream file(path);
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(file, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    }
    return std::string();
}

} // namespace

bool gs_adapter_get_info(gs_adapter_list_t *list)
{
    // glGetString answers only for a context current on the calling thread. Without a graphics
    // context the list is left untouched; the later failures leave it emptied.
    if (!list || !gs_get_context())
        return false;
    *list = {};
    GetStringFn getString = glGetStringFn();
    if (!getString)
        return false;
    const unsigned char *renderer = getString(kGlRenderer);
    const unsigned char *version = getString(kGlVersion);
    if (!renderer)
        return false;
    fill(list, {{reinterpret_cast<const char *>(renderer),
                 version ? std::string("OpenGL ") + reinterpret_cast<const char *>(version) : std::string()}});
    return true;
}

bool gs_get_adapter_info_initially(const char *render_module, gs_adapter_list_t *list)
{
    if (!list)
        return false;
    *list = {};
    // A null name passes as if it were the known renderer.
    if (render_module && std::strcmp(render_module, "libobs-opengl") != 0)
        return false;
    std::vector<std::string> cards;
    if (DIR *dir = opendir("/sys/class/drm")) {
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // "card0" is a device, "card0-HDMI-A-1" one of its connectors.
            if (name.compare(0, 4, "card") == 0 && name.size() > 4 && name.find('-') == std::string::npos)
                cards.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no fixed order, and the first record counts as the one in use, so sorting
    // keeps that choice stable. Names compare as text: card10 comes before card2.
    std::sort(cards.begin(), cards.end());
    std::vector<std::pair<std::string, std::string>> records;
    for (const std::string &card : cards) {
        const std::string uevent = "/sys/class/drm/" + card + "/device/uevent";
        const std::string driver = ueventValue(uevent, "DRIVER");
        const std::string pci = ueventValue(uevent, "PCI_ID");
        // A card whose uevent names neither driver nor PCI id is left out. With DRIVER=i915 and
        // PCI_ID=8086:3E92 the name becomes "i915 (8086:3E92)".
        if (driver.empty() && pci.empty())
            continue;
        records.emplace_back(pci.empty() ? driver : driver + " (" + pci + ")", "DRM");
    }
    if (records.empty())
        return false;
    fill(list, records);
    return true;
}

void gs_adapter_list_free(gs_adapter_list_t *list)
{
    if (!list)
        return;
    for (size_t i = 0; i < list->count; ++i) {
        bfree(list->adapters[i].name);
        bfree(list->adapters[i].version);
    }
    // Emptying the list afterwards makes a second call harmless: the count is 0 and bfree accepts
    // null.
    bfree(list->adapters);
    *list = {};
}

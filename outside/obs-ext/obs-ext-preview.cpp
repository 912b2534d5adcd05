/*
 * Keeps the program's own source flags in a mutex-guarded map keyed by type id and merges them
 * into libobs's flags when a source is queried, so a change shows at the next query of a source of
 * that type. It also forwards libobs's initialised flag and asks OpenGL for its texture limit
 * through an entry point looked up at run time.
 */
#include "obs-ext-preview.h"
#include "obs-ext.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

std::mutex g_typeFlagsMutex;
std::unordered_map<std::string, uint32_t> g_typeFlags;

} // namespace

bool obs_get_system_initialized(void)
{
    return obs_is_system_initialized();
}

void obs_ext_source_type_set_output_flags(const char *id, uint32_t flags)
{
    if (!id || !*id)
        return;
    flags &= OBS_EXT_SOURCE_OUTPUT_FLAGS_MASK;
    std::lock_guard<std::mutex> lock(g_typeFlagsMutex);
    if (flags)
        g_typeFlags[id] = flags;
    else
        g_typeFlags.erase(id);
}

uint32_t obs_ext_source_get_output_flags(const obs_source_t *source)
{
    if (!source)
        return 0;
    // Stock 0x8000 means OBS_SOURCE_SRGB and must not pass for the program's flag: stock flags
    // 0x8003 give 0x0003 without a table entry and 0x8003 with one.
    uint32_t flags = obs_source_get_output_flags(source) & ~OBS_EXT_SOURCE_OUTPUT_FLAGS_MASK;
    const char *id = obs_source_get_id(source);
    if (!id)
        return flags;
    std::lock_guard<std::mutex> lock(g_typeFlagsMutex);
    const auto it = g_typeFlags.find(id);
    return it == g_typeFlags.end() ? flags : flags | it->second;
}

uint32_t gs_ext_get_max_texture_size(void)
{
    // The OpenGL module's context is current inside the graphics context; its entry points come
    // through EGL, which that module has loaded.
    using GetProcAddress = void *(*)(const char *);
    using GetIntegerv = void (*)(unsigned int, int *);
    constexpr unsigned int kMaxTextureSize = 0x0D33; // GL_MAX_TEXTURE_SIZE
    if (!gs_get_context())
        return 0;
    auto getProc = reinterpret_cast<GetProcAddress>(dlsym(RTLD_DEFAULT, "eglGetProcAddress"));
    auto getIntegerv = getProc ? reinterpret_cast<GetIntegerv>(getProc("glGetIntegerv")) : nullptr;
    if (!getIntegerv)
        return 0;
    int size = 0;
    getIntegerv(kMaxTextureSize, &size);
    return size > 0 ? uint32_t(size) : 0;
}

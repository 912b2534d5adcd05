#include "tvc-module-frame.h"

#include <util/text-lookup.h>

#include <atomic>
#include <cstdarg>

namespace {

// Written only by the entry points, which libobs calls one after another.
obs_module_t *g_module = nullptr;
std::atomic<lookup_t *> g_lookup{nullptr};
const char *g_logModule = "";

} // namespace

namespace tvc::plugin {

void setModule(obs_module_t *module)
{
    g_module = module;
}

obs_module_t *module()
{
    return g_module;
}

void setLocale(const char *locale)
{
    freeLocale();
    g_lookup = obs_module_load_locale(g_module, TVC_MODULE_DEFAULT_LOCALE, locale);
}

void freeLocale()
{
    lookup_t *old = g_lookup.exchange(nullptr);
    if (old)
        text_lookup_destroy(old);
}

bool hasLocale()
{
    return g_lookup.load() != nullptr;
}

const char *text(const char *key)
{
    const char *result = key;
    if (lookup_t *lookup = g_lookup.load())
        text_lookup_getstr(lookup, key, &result);
    return result;
}

void setLogModule(const char *name)
{
    g_logModule = name ? name : "";
}

void log(tvc_log_level_t level, const char *file, int line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    tvc_logva(false, level, g_logModule, file, line, -1, format, args);
    va_end(args);
}

} // namespace tvc::plugin

// libobs's own names of the lookup, for code written against obs-module.h.
obs_module_t *obs_current_module(void)
{
    return g_module;
}

const char *obs_module_text(const char *key)
{
    return tvc::plugin::text(key);
}

bool obs_module_get_string(const char *key, const char **out)
{
    lookup_t *lookup = g_lookup.load();
    return lookup && text_lookup_getstr(lookup, key, out);
}

#pragma once
// The module frame that every plug-in library of the studio shares: the libobs entry points, the
// API version the libraries report, the module's text lookup and its log line.
//
// A library puts TVC_MODULE_FRAME once in one of its sources and adds the optional exports it
// has (TVC_MODULE_NAME_EXPORT, TVC_MODULE_LOCALE_EXPORTS); its own obs_module_load (and
// obs_module_unload where it has module-wide state) stay in the library. The frame's state (module
// handle, text lookup) is the library's own: this static library is linked into each of them.

#include <obs-module.h>

#include "tracelog.h"

#include <stdint.h>

// libobs's packed version (major << 24 | minor << 16 | patch) of the API the plug-ins are built
// for, 24.0.3: stock libobs 29 loads modules that report it.
#define TVC_MODULE_API_VERSION ((24u << 24) | (0u << 16) | 3u)
#define TVC_MODULE_DEFAULT_LOCALE "en-US"

MODULE_EXPORT bool obs_is_internal_module(void);

namespace tvc::plugin {

void setModule(obs_module_t *module);
obs_module_t *module();
// Destroys the current lookup, then loads the default language with locale over it.
void setLocale(const char *locale);
void freeLocale();
// Whether a text lookup is loaded.
bool hasLocale();
// The module text of key; the key itself when the lookup holds none or no lookup is loaded.
const char *text(const char *key);

// The tracelog module name of the library's lines (set by TVC_MODULE_FRAME).
void setLogModule(const char *name);
void log(tvc_log_level_t level, const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace tvc::plugin

#define TVC_PLUGIN_LOG(level, ...) tvc::plugin::log(level, __FILE__, __LINE__, __VA_ARGS__)

// The five common exports; description is also the tracelog module of TVC_PLUGIN_LOG unless
// the library names another with tvc::plugin::setLogModule.
#define TVC_MODULE_FRAME(description)                                                                          \
    MODULE_EXPORT void obs_module_set_pointer(obs_module_t *module)                                            \
    {                                                                                                          \
        tvc::plugin::setLogModule(description);                                                                \
        tvc::plugin::setModule(module);                                                                        \
    }                                                                                                          \
    MODULE_EXPORT uint32_t obs_module_ver(void)                                                                \
    {                                                                                                          \
        return TVC_MODULE_API_VERSION;                                                                         \
    }                                                                                                          \
    MODULE_EXPORT const char *obs_module_description(void)                                                     \
    {                                                                                                          \
        return description;                                                                                    \
    }                                                                                                          \
    MODULE_EXPORT bool obs_is_internal_module(void)                                                            \
    {                                                                                                          \
        return true;                                                                                           \
    }

#define TVC_MODULE_NAME_EXPORT                                                                                 \
    MODULE_EXPORT const char *obs_module_name(void)                                                            \
    {                                                                                                          \
        return obs_module_description();                                                                       \
    }

#define TVC_MODULE_LOCALE_EXPORTS                                                                              \
    MODULE_EXPORT void obs_module_set_locale(const char *locale)                                               \
    {                                                                                                          \
        tvc::plugin::setLocale(locale);                                                                        \
    }                                                                                                          \
    MODULE_EXPORT void obs_module_free_locale(void)                                                            \
    {                                                                                                          \
        tvc::plugin::freeLocale();                                                                             \
    }

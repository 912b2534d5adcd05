#pragma once
// libobs extensions that stock libobs 29 lacks, kept in side tables over it: named file mutexes,
// the crash-watch mutex name, the system-initialised and pop-up flags, the watermark switch,
// log lines with fields and hardware facts. None of these names clashes with stock libobs.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A mutex with a name, shared by every process of the user that opens the same name: a lock on
// a file in the user's private runtime folder (tvc::platform::userRuntimeDir).
typedef struct os_mutex_handle os_mutex_handle_t;
// Null when the name is empty or the lock file cannot be opened.
OBS_EXT_API os_mutex_handle_t *os_mutex_handle_create(const char *name);
// Blocks until this handle holds the mutex; false on a null handle or a failed lock.
OBS_EXT_API bool os_mutex_handle_lock(os_mutex_handle_t *mutex);
OBS_EXT_API void os_mutex_handle_unlock(os_mutex_handle_t *mutex);
// Closes the handle (releasing a lock it still holds); null is ignored.
OBS_EXT_API void os_mutex_handle_close(os_mutex_handle_t *mutex);

// The name of the mutex that guards the crash description file; empty until set.
OBS_EXT_API void cw_set_file_mutex_uuid(const char *name);
OBS_EXT_API const char *cw_get_file_mutex_uuid(void);

// Symbol-handler clean-up of the crash-watch code: there is no symbol handler here.
OBS_EXT_API void os_sym_cleanup(void);

// Set by the program once its start-up is complete.
OBS_EXT_API void obs_set_system_initialized(bool initialized);
OBS_EXT_API bool obs_is_system_initialized(void);

// Whether libobs may show its own message boxes (development servers only).
OBS_EXT_API void enable_popup_messagebox(bool enable);
OBS_EXT_API bool is_popup_messagebox_enabled(void);

// The watermark switch of the video output; on by default. While off, the watermark of
// obs_watermark_update (obs-ext-watermark.h) is not drawn.
OBS_EXT_API void obs_watermark_set_enabled(bool enabled);
OBS_EXT_API bool obs_watermark_get_enabled(void);

// Log lines with (key, value) fields. The extended handler sees every line: lines of stock
// libobs arrive with kr false and no fields, lines of blogex with what they carry. Setting a
// handler replaces stock libobs's log handler; a null handler restores the default output.
typedef struct obs_log_field {
    const char *key;
    const char *value;
} obs_log_field_t;
typedef void (*log_handler_ex_t)(bool kr, int lvl, const char *format, va_list args,
                                 const obs_log_field_t *fields, int field_count, void *param);
OBS_EXT_API void base_set_log_handler_ex(log_handler_ex_t handler, void *param);
OBS_EXT_API void blogex(bool kr, int lvl, const obs_log_field_t *fields, int field_count,
                        const char *format, ...) __attribute__((format(printf, 5, 6)));
OBS_EXT_API void blogvaex(bool kr, int lvl, const obs_log_field_t *fields, int field_count,
                          const char *format, va_list args) __attribute__((format(printf, 5, 0)));

// Facts about the machine, gathered from /proc and uname.
typedef struct obs_hardware_info {
    char cpu_name[256];      // "model name" of the first processor
    uint64_t memory_mb;      // total memory in MiB
    char system_version[256]; // kernel name, release and machine, e.g. "Linux 6.1.0-13-amd64 x86_64"
    // ---- the system report's figures; 0 when not found
    uint32_t cpu_speed_mhz;   // the highest frequency of the first processor, else its current one
    uint32_t logical_cores;   // processors online
    uint32_t physical_cores;  // distinct (physical id, core id) pairs, else the logical count
    uint64_t total_memory_mb; // total memory in MiB
} obs_hardware_info_t;
// Fills what it can find; fields it cannot find stay as they were.
OBS_EXT_API void obs_get_current_hardware_info(obs_hardware_info_t *info);

// The plug-ins' log call: blog's arguments at libobs's levels (100 error ... 400 debug).
#define plog(level, ...) blog(level, __VA_ARGS__)

// brealloc with a tag that names the growing buffer in the warning of a failed growth; null (the
// old block untouched) when size cannot be had.
OBS_EXT_API void *tvc_brealloc(void *ptr, size_t size, const char *tag);

#ifdef __cplusplus
}
#endif
#include "obs-ext-sources.h"
#include "obs-ext-modules.h"
#include "obs-ext-signals.h"
#include "obs-ext-encoders.h"
#include "obs-ext-filters.h"
#include "obs-ext-audio.h"
#include "obs-ext-preview.h"
#include "obs-ext-output-figures.h"
#include "obs-ext-capture.h"
#include "obs-ext-stats.h"
#include "obs-ext-outputs.h"
#include "obs-ext-replay.h"
#include "obs-ext-watermark.h"
#include "obs-ext-filterlist.h"
#include "obs-ext-noise.h"
#include "obs-ext-thumbnail.h"
#include "obs-ext-properties.h"
#include "obs-ext-mainview.h"
#include "obs-ext-notify.h"
#include "obs-ext-adapters.h"
#include "obs-ext-camera.h"
#include "obs-ext-records.h"
#include "obs-ext-watch.h"
#include "obs-ext-media.h"
#include "obs-ext-mediainfo.h"
#include "obs-ext-remux.h"
#include "obs-ext-source-ids.h"
#include "obs-ext-browser.h"
#include "obs-ext-render.h"
#include "obs-ext-async.h"
#include "obs-ext-canvas.h"

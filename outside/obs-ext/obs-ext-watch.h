#pragma once
// The capture watch: one record per capture source with its device, name, type, whether a device
// enumeration is running and the threads that serve it by kind, so that a hang can be traced to
// a camera. Readers take a copy with cw_get_record. None of these names exists in stock libobs.

#include "obs_ext_global.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cw_watch *cw_handle_t;

// Thread kinds: 1 the source's device thread, 3 a video sample thread, 4 an audio sample thread;
// kinds 0..CW_THREAD_KINDS-1 are kept, others ignored.
#define CW_THREAD_KINDS 8
#define CW_TEXT_SIZE 260

typedef struct cw_record {
    int type;                              // as given to cw_create
    char device_id[CW_TEXT_SIZE];          // cut to fit
    char source_name[CW_TEXT_SIZE];
    char source_id[CW_TEXT_SIZE];
    int enum_mark;                         // 1 while an enumeration runs
    uint32_t enum_count;                   // enumerations started
    uint32_t thread_ids[CW_THREAD_KINDS];  // 0 = none of that kind
} cw_record_t;

// Makes a new record into *watch (null when watch is null).
OBS_EXT_API void cw_create(cw_handle_t *watch, int type);
// Frees the record; null is ignored.
OBS_EXT_API void cw_free(cw_handle_t watch);
// The setters ignore a null record; null texts store empty ones.
OBS_EXT_API void cw_update_module_info(cw_handle_t watch, const char *device_id, const char *source_name,
                                       const char *source_id);
OBS_EXT_API void cw_update_enum_mark(cw_handle_t watch, int mark);
OBS_EXT_API void cw_update_thread_id(cw_handle_t watch, uint32_t thread_id, int kind);
OBS_EXT_API void cw_remove_thread_id_by_type(cw_handle_t watch, int kind);
OBS_EXT_API void cw_remove_threads(cw_handle_t watch);

// A copy of the record; false for a null record or out.
OBS_EXT_API bool cw_get_record(cw_handle_t watch, cw_record_t *out);
// Records alive now.
OBS_EXT_API int cw_record_count(void);

#ifdef __cplusplus
}
#endif

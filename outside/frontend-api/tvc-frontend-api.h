#pragma once
// The studio's frontend API for libobs plug-ins: the stock obs_frontend_* functions, each served
// by the frontend API object the studio registers. Before one is registered every function
// answers empty (null, false, 0) and does nothing.
//
// This header and its library (libtvc-frontend-api.so.1) are the studio's own. The event numbers
// are this system's: a plug-in built against another frontend library must be rebuilt here.

#include "frontend_api_global.h"

#include <obs.h>
#include <util/config-file.h>
#include <util/darray.h>

#ifdef __cplusplus
extern "C" {
#endif

enum obs_frontend_event {
    OBS_FRONTEND_EVENT_STREAMING_STARTING = 0,
    OBS_FRONTEND_EVENT_STREAMING_STARTED = 1,
    OBS_FRONTEND_EVENT_STREAMING_STOPPING = 2,
    OBS_FRONTEND_EVENT_STREAMING_STOPPED = 3,
    OBS_FRONTEND_EVENT_RECORDING_STARTING = 4,
    OBS_FRONTEND_EVENT_RECORDING_STARTED = 5,
    OBS_FRONTEND_EVENT_RECORDING_STOPPING = 6,
    OBS_FRONTEND_EVENT_RECORDING_STOPPED = 7,
    OBS_FRONTEND_EVENT_SCENE_CHANGED = 8,
    OBS_FRONTEND_EVENT_SCENE_DUPLICATED = 9,
    OBS_FRONTEND_EVENT_SCENE_ADDED = 10,
    OBS_FRONTEND_EVENT_SCENE_REMOVED = 11,
    OBS_FRONTEND_EVENT_SCENE_CURRENT_ITEM_CHANGED = 12,
    OBS_FRONTEND_EVENT_SCENE_LIST_CHANGED = 13,
    OBS_FRONTEND_EVENT_TRANSITION_CHANGED = 14,
    OBS_FRONTEND_EVENT_TRANSITION_STOPPED = 15,
    OBS_FRONTEND_EVENT_TRANSITION_LIST_CHANGED = 16,
    OBS_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED = 17,
    OBS_FRONTEND_EVENT_SCENE_COLLECTION_LIST_CHANGED = 18,
    OBS_FRONTEND_EVENT_PROFILE_CHANGED = 19,
    OBS_FRONTEND_EVENT_PROFILE_LIST_CHANGED = 20,
    OBS_FRONTEND_EVENT_EXIT = 21,
    OBS_FRONTEND_EVENT_REPLAY_BUFFER_STARTING = 22,
    OBS_FRONTEND_EVENT_REPLAY_BUFFER_STARTED = 23,
    OBS_FRONTEND_EVENT_REPLAY_BUFFER_STOPPING = 24,
    OBS_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED = 25,
    OBS_FRONTEND_EVENT_STUDIO_MODE_ENABLED = 26,
    OBS_FRONTEND_EVENT_STUDIO_MODE_DISABLED = 27,
    OBS_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED = 28,
    OBS_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP = 29,
    OBS_FRONTEND_EVENT_FINISHED_LOADING = 30,
    OBS_FRONTEND_EVENT_RECORDING_PAUSED = 31,
    OBS_FRONTEND_EVENT_RECORDING_UNPAUSED = 32,
    OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING = 33,
    OBS_FRONTEND_EVENT_VIRTUALCAM_STARTED = 34,
    OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED = 35,
};

// Sources handed out in a list carry a reference each; obs_frontend_source_list_free releases
// them and the list.
struct obs_frontend_source_list {
    DARRAY(obs_source_t *) sources;
};

static inline void obs_frontend_source_list_free(struct obs_frontend_source_list *source_list)
{
    size_t num = source_list->sources.num;
    for (size_t i = 0; i < num; i++)
        obs_source_release(source_list->sources.array[i]);
    da_free(source_list->sources);
}

typedef void (*obs_frontend_cb)(void *private_data);
typedef void (*obs_frontend_event_cb)(enum obs_frontend_event event, void *private_data);
typedef void (*obs_frontend_save_cb)(obs_data_t *save_data, bool saving, void *private_data);
typedef bool (*obs_frontend_translate_ui_cb)(const char *text, const char **out);

// The main window (a QMainWindow), its native window (an X11 window id) and its tray icon (a
// QSystemTrayIcon, null where the desktop has no tray).
FRONTEND_API_EXPORT void *obs_frontend_get_main_window(void);
FRONTEND_API_EXPORT void *obs_frontend_get_main_window_handle(void);
FRONTEND_API_EXPORT void *obs_frontend_get_system_tray(void);

FRONTEND_API_EXPORT void obs_frontend_get_scenes(struct obs_frontend_source_list *sources);
// New references, or null.
FRONTEND_API_EXPORT obs_source_t *obs_frontend_get_current_scene(void);
FRONTEND_API_EXPORT void obs_frontend_set_current_scene(obs_source_t *scene);
FRONTEND_API_EXPORT void obs_frontend_get_transitions(struct obs_frontend_source_list *sources);
FRONTEND_API_EXPORT obs_source_t *obs_frontend_get_current_transition(void);
FRONTEND_API_EXPORT void obs_frontend_set_current_transition(obs_source_t *transition);
FRONTEND_API_EXPORT int obs_frontend_get_transition_duration(void);
FRONTEND_API_EXPORT void obs_frontend_set_transition_duration(int duration);

// Name lists end with a null entry; the caller frees them with bfree. Single names too.
FRONTEND_API_EXPORT char **obs_frontend_get_scene_collections(void);
FRONTEND_API_EXPORT char *obs_frontend_get_current_scene_collection(void);
FRONTEND_API_EXPORT void obs_frontend_set_current_scene_collection(const char *collection);
FRONTEND_API_EXPORT bool obs_frontend_add_scene_collection(const char *name);
FRONTEND_API_EXPORT char **obs_frontend_get_profiles(void);
FRONTEND_API_EXPORT char *obs_frontend_get_current_profile(void);
FRONTEND_API_EXPORT void obs_frontend_set_current_profile(const char *profile);

FRONTEND_API_EXPORT void obs_frontend_streaming_start(void);
FRONTEND_API_EXPORT void obs_frontend_streaming_stop(void);
FRONTEND_API_EXPORT bool obs_frontend_streaming_active(void);
FRONTEND_API_EXPORT void obs_frontend_recording_start(void);
FRONTEND_API_EXPORT void obs_frontend_recording_stop(void);
FRONTEND_API_EXPORT bool obs_frontend_recording_active(void);
FRONTEND_API_EXPORT void obs_frontend_recording_pause(bool pause);
FRONTEND_API_EXPORT bool obs_frontend_recording_paused(void);
FRONTEND_API_EXPORT void obs_frontend_replay_buffer_start(void);
FRONTEND_API_EXPORT void obs_frontend_replay_buffer_save(void);
FRONTEND_API_EXPORT void obs_frontend_replay_buffer_stop(void);
FRONTEND_API_EXPORT bool obs_frontend_replay_buffer_active(void);

// The entry's QAction.
FRONTEND_API_EXPORT void *obs_frontend_add_tools_menu_qaction(const char *name);
FRONTEND_API_EXPORT void obs_frontend_add_tools_menu_item(const char *name, obs_frontend_cb callback,
                                                          void *private_data);
// The studio shows no docks of plug-ins: always null.
FRONTEND_API_EXPORT void *obs_frontend_add_dock(void *dock);

// Callbacks run on the main thread, the last registered first.
FRONTEND_API_EXPORT void obs_frontend_add_event_callback(obs_frontend_event_cb callback, void *private_data);
FRONTEND_API_EXPORT void obs_frontend_remove_event_callback(obs_frontend_event_cb callback, void *private_data);

// New references, or null.
FRONTEND_API_EXPORT obs_output_t *obs_frontend_get_streaming_output(void);
FRONTEND_API_EXPORT obs_output_t *obs_frontend_get_recording_output(void);
FRONTEND_API_EXPORT obs_output_t *obs_frontend_get_replay_buffer_output(void);

FRONTEND_API_EXPORT config_t *obs_frontend_get_profile_config(void);
FRONTEND_API_EXPORT config_t *obs_frontend_get_global_config(void);

FRONTEND_API_EXPORT void obs_frontend_save(void);
FRONTEND_API_EXPORT void obs_frontend_defer_save_begin(void);
FRONTEND_API_EXPORT void obs_frontend_defer_save_end(void);
FRONTEND_API_EXPORT void obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data);
FRONTEND_API_EXPORT void obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data);
FRONTEND_API_EXPORT void obs_frontend_add_preload_callback(obs_frontend_save_cb callback, void *private_data);
FRONTEND_API_EXPORT void obs_frontend_remove_preload_callback(obs_frontend_save_cb callback, void *private_data);

FRONTEND_API_EXPORT void obs_frontend_push_ui_translation(obs_frontend_translate_ui_cb translate);
FRONTEND_API_EXPORT void obs_frontend_pop_ui_translation(void);

FRONTEND_API_EXPORT void obs_frontend_set_streaming_service(obs_service_t *service);
// No added reference.
FRONTEND_API_EXPORT obs_service_t *obs_frontend_get_streaming_service(void);
FRONTEND_API_EXPORT void obs_frontend_save_streaming_service(void);

FRONTEND_API_EXPORT bool obs_frontend_preview_program_mode_active(void);
FRONTEND_API_EXPORT void obs_frontend_set_preview_program_mode(bool enable);
FRONTEND_API_EXPORT void obs_frontend_preview_program_trigger_transition(void);
FRONTEND_API_EXPORT bool obs_frontend_preview_enabled(void);
FRONTEND_API_EXPORT void obs_frontend_set_preview_enabled(bool enable);
// Studio mode only: a new reference, null outside it.
FRONTEND_API_EXPORT obs_source_t *obs_frontend_get_current_preview_scene(void);
FRONTEND_API_EXPORT void obs_frontend_set_current_preview_scene(obs_source_t *scene);

#ifdef __cplusplus
}
#endif

#pragma once
// The table behind the frontend API functions: the studio implements it and registers one object,
// which each obs_frontend_* function calls through its slot. The order of the operations is the
// table's layout and is fixed; new operations go into the derived extension table only.

#include "tvc-frontend-api.h"

#include <string>
#include <vector>

struct obs_frontend_callbacks {
    virtual ~obs_frontend_callbacks() = default;

    virtual void *obs_frontend_get_main_window() = 0;
    virtual void *obs_frontend_get_main_window_handle() = 0;
    virtual void *obs_frontend_get_system_tray() = 0;
    virtual void obs_frontend_get_scenes(struct obs_frontend_source_list *sources) = 0;
    virtual obs_source_t *obs_frontend_get_current_scene() = 0;
    virtual void obs_frontend_set_current_scene(obs_source_t *scene) = 0;
    virtual void obs_frontend_get_transitions(struct obs_frontend_source_list *sources) = 0;
    virtual obs_source_t *obs_frontend_get_current_transition() = 0;
    virtual void obs_frontend_set_current_transition(obs_source_t *transition) = 0;
    virtual int obs_frontend_get_transition_duration() = 0;
    virtual void obs_frontend_set_transition_duration(int duration) = 0;
    virtual void obs_frontend_get_scene_collections(std::vector<std::string> &strings) = 0;
    virtual char *obs_frontend_get_current_scene_collection() = 0;
    virtual void obs_frontend_set_current_scene_collection(const char *collection) = 0;
    virtual bool obs_frontend_add_scene_collection(const char *name) = 0;
    virtual void obs_frontend_get_profiles(std::vector<std::string> &strings) = 0;
    virtual char *obs_frontend_get_current_profile() = 0;
    virtual void obs_frontend_set_current_profile(const char *profile) = 0;
    virtual void obs_frontend_streaming_start() = 0;
    virtual void obs_frontend_streaming_stop() = 0;
    virtual bool obs_frontend_streaming_active() = 0;
    virtual void obs_frontend_recording_start() = 0;
    virtual void obs_frontend_recording_stop() = 0;
    virtual bool obs_frontend_recording_active() = 0;
    virtual void obs_frontend_recording_pause(bool pause) = 0;
    virtual bool obs_frontend_recording_paused() = 0;
    virtual void obs_frontend_replay_buffer_start() = 0;
    virtual void obs_frontend_replay_buffer_save() = 0;
    virtual void obs_frontend_replay_buffer_stop() = 0;
    virtual bool obs_frontend_replay_buffer_active() = 0;
    virtual void *obs_frontend_add_tools_menu_qaction(const char *name) = 0;
    virtual void obs_frontend_add_tools_menu_item(const char *name, obs_frontend_cb callback, void *private_data) = 0;
    virtual void *obs_frontend_add_dock(void *dock) = 0;
    virtual void obs_frontend_add_event_callback(obs_frontend_event_cb callback, void *private_data) = 0;
    virtual void obs_frontend_remove_event_callback(obs_frontend_event_cb callback, void *private_data) = 0;
    virtual obs_output_t *obs_frontend_get_streaming_output() = 0;
    virtual obs_output_t *obs_frontend_get_recording_output() = 0;
    virtual obs_output_t *obs_frontend_get_replay_buffer_output() = 0;
    virtual config_t *obs_frontend_get_profile_config() = 0;
    virtual config_t *obs_frontend_get_global_config() = 0;
    virtual void obs_frontend_save() = 0;
    virtual void obs_frontend_defer_save_begin() = 0;
    virtual void obs_frontend_defer_save_end() = 0;
    virtual void obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data) = 0;
    virtual void obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data) = 0;
    virtual void obs_frontend_add_preload_callback(obs_frontend_save_cb callback, void *private_data) = 0;
    virtual void obs_frontend_remove_preload_callback(obs_frontend_save_cb callback, void *private_data) = 0;
    virtual void obs_frontend_push_ui_translation(obs_frontend_translate_ui_cb translate) = 0;
    virtual void obs_frontend_pop_ui_translation() = 0;
    virtual void obs_frontend_set_streaming_service(obs_service_t *service) = 0;
    virtual obs_service_t *obs_frontend_get_streaming_service() = 0;
    virtual void obs_frontend_save_streaming_service() = 0;
    virtual bool obs_frontend_preview_program_mode_active() = 0;
    virtual void obs_frontend_set_preview_program_mode(bool enable) = 0;
    virtual void obs_frontend_preview_program_trigger_transition() = 0;
    virtual bool obs_frontend_preview_enabled() = 0;
    virtual void obs_frontend_set_preview_enabled(bool enable) = 0;
    virtual obs_source_t *obs_frontend_get_current_preview_scene() = 0;
    virtual void obs_frontend_set_current_preview_scene(obs_source_t *scene) = 0;

    // The studio's own steps: collection data loaded, about to load and being saved, and a
    // frontend event to forward.
    virtual void on_load(obs_data_t *settings) = 0;
    virtual void on_preload(obs_data_t *settings) = 0;
    virtual void on_save(obs_data_t *settings) = 0;
    virtual void on_event(int event) = 0;
};

// Registers the object every function calls from now on (null: none). The library never deletes
// it; the registering program keeps it alive as long as plug-ins may call.
FRONTEND_API_EXPORT void obs_frontend_set_callbacks_internal(obs_frontend_callbacks *callbacks);
// The registered object, or null.
FRONTEND_API_EXPORT obs_frontend_callbacks *obs_frontend_get_callbacks_internal();

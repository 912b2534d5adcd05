/*
 * Forwards the C functions plug-ins call to the one C++ object held in a shared atomic pointer.
 * Each call loads that pointer afresh, so registering, replacing or clearing the object takes
 * effect from the next call on. Arguments and results pass through unchanged, except for the two
 * name lists, which are filled as C++ vectors and repacked into memory a C caller can free.
 * Nothing is queued: what a plug-in asks for while no object is registered is dropped, not
 * replayed later.
 */
#include "tvc-frontend-callbacks.hpp"

#include <util/bmem.h>

#include <atomic>
#include <cstring>

namespace {

// Atomic, so a call on one thread sees either the old or the new pointer whole while another
// thread registers. It does not own the object or count calls in progress: a call that has loaded
// the old pointer goes on using it after a replacement.
std::atomic<obs_frontend_callbacks *> g_callbacks{nullptr};

// A null-terminated list of copies in one allocation, as libobs's strlist: the caller frees it
// with one bfree.
char **toStringList(const std::vector<std::string> &strings)
{
    // The pointer table with its null end comes first, then the texts with their terminators. With
    // 8-byte pointers, "a" and "bc" need 3 * 8 + 2 + 3 = 29 bytes; no names at all need 8, for the
    // null end alone.
    size_t size = (strings.size() + 1) * sizeof(char *);
    for (const std::string &s : strings)
        size += s.size() + 1;
    char **list = static_cast<char **>(bzalloc(size));
    // The texts start right behind the null entry, at byte 24 in the example, so the entries point
    // to bytes 24 and 26. Putting the pointers first keeps them aligned; characters need no
    // alignment.
    char *text = reinterpret_cast<char *>(list + strings.size() + 1);
    for (size_t i = 0; i < strings.size(); ++i) {
        list[i] = text;
        // The extra byte copies the terminator, and the step below must advance by the same amount
        // as was counted into the size.
        std::memcpy(text, strings[i].c_str(), strings[i].size() + 1);
        text += strings[i].size() + 1;
    }
    list[strings.size()] = nullptr;
    return list;
}

// The names one of the object's list operations gives, as a string list; null without an object.
char **namesOf(void (obs_frontend_callbacks::*list)(std::vector<std::string> &))
{
    // Loaded once, so the null test and the call use the same object even if another is registered
    // in between.
    obs_frontend_callbacks *c = g_callbacks.load();
    if (!c)
        return nullptr;
    std::vector<std::string> names;
    (c->*list)(names);
    // An object with no names still gives a list holding just the null end, so a caller can tell
    // that from the null returned without an object.
    return toStringList(names);
}

} // namespace

// Only swaps the pointer: the previous object is neither told nor deleted, and callbacks it was
// given do not move to the new one.
void obs_frontend_set_callbacks_internal(obs_frontend_callbacks *callbacks)
{
    g_callbacks.store(callbacks);
}

obs_frontend_callbacks *obs_frontend_get_callbacks_internal()
{
    return g_callbacks.load();
}

// One body per function: the slot's answer, or the empty answer without an object.
#define TVC_FRONTEND_CALL(empty, call)                  \
    obs_frontend_callbacks *c = g_callbacks.load();     \
    return c ? c->call : empty

// The declaration inside the condition keeps c local to the statement, and the arguments are
// evaluated only when there is an object. The caller supplies the closing semicolon. Unlike the
// macro above, which expands to two statements and must be a whole function body, this one can
// stand under another if.
#define TVC_FRONTEND_DO(call)                           \
    if (obs_frontend_callbacks *c = g_callbacks.load()) \
    c->call

extern "C" {

// The slots bear the same names as these functions; the c-> in the macro selects the object's
// slot, without which the function would call itself.
void *obs_frontend_get_main_window(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_main_window()); }
void *obs_frontend_get_main_window_handle(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_main_window_handle()); }
void *obs_frontend_get_system_tray(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_system_tray()); }

void obs_frontend_get_scenes(struct obs_frontend_source_list *sources)
{
    // A null list never reaches the object. Without an object the list is left as it came, so the
    // caller has to initialise it beforehand.
    if (sources)
        TVC_FRONTEND_DO(obs_frontend_get_scenes(sources));
}

obs_source_t *obs_frontend_get_current_scene(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_current_scene()); }
// The scene is handed over as given, null included; what null means is up to the object.
void obs_frontend_set_current_scene(obs_source_t *scene) { TVC_FRONTEND_DO(obs_frontend_set_current_scene(scene)); }

void obs_frontend_get_transitions(struct obs_frontend_source_list *sources)
{
    if (sources)
        TVC_FRONTEND_DO(obs_frontend_get_transitions(sources));
}

obs_source_t *obs_frontend_get_current_transition(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_current_transition()); }
void obs_frontend_set_current_transition(obs_source_t *transition) { TVC_FRONTEND_DO(obs_frontend_set_current_transition(transition)); }
// A 0 can come from the object or from the lack of one; the caller cannot tell which.
int obs_frontend_get_transition_duration(void) { TVC_FRONTEND_CALL(0, obs_frontend_get_transition_duration()); }
void obs_frontend_set_transition_duration(int duration) { TVC_FRONTEND_DO(obs_frontend_set_transition_duration(duration)); }

char **obs_frontend_get_scene_collections(void)
{
    // A pointer to a virtual member still dispatches virtually, so the registered object's own
    // version fills the names.
    return namesOf(&obs_frontend_callbacks::obs_frontend_get_scene_collections);
}

// The text is not copied here, so the object itself has to return memory that bfree can release,
// unlike the name lists, which are allocated in this library.
char *obs_frontend_get_current_scene_collection(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_current_scene_collection()); }
void obs_frontend_set_current_scene_collection(const char *collection) { TVC_FRONTEND_DO(obs_frontend_set_current_scene_collection(collection)); }
bool obs_frontend_add_scene_collection(const char *name) { TVC_FRONTEND_CALL(false, obs_frontend_add_scene_collection(name)); }

char **obs_frontend_get_profiles(void)
{
    return namesOf(&obs_frontend_callbacks::obs_frontend_get_profiles);
}

char *obs_frontend_get_current_profile(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_current_profile()); }
void obs_frontend_set_current_profile(const char *profile) { TVC_FRONTEND_DO(obs_frontend_set_current_profile(profile)); }

// The start and stop requests report nothing back, not even that no object was there to take them.
void obs_frontend_streaming_start(void) { TVC_FRONTEND_DO(obs_frontend_streaming_start()); }
void obs_frontend_streaming_stop(void) { TVC_FRONTEND_DO(obs_frontend_streaming_stop()); }
bool obs_frontend_streaming_active(void) { TVC_FRONTEND_CALL(false, obs_frontend_streaming_active()); }
void obs_frontend_recording_start(void) { TVC_FRONTEND_DO(obs_frontend_recording_start()); }
void obs_frontend_recording_stop(void) { TVC_FRONTEND_DO(obs_frontend_recording_stop()); }
bool obs_frontend_recording_active(void) { TVC_FRONTEND_CALL(false, obs_frontend_recording_active()); }
void obs_frontend_recording_pause(bool pause) { TVC_FRONTEND_DO(obs_frontend_recording_pause(pause)); }
bool obs_frontend_recording_paused(void) { TVC_FRONTEND_CALL(false, obs_frontend_recording_paused()); }
void obs_frontend_replay_buffer_start(void) { TVC_FRONTEND_DO(obs_frontend_replay_buffer_start()); }
void obs_frontend_replay_buffer_save(void) { TVC_FRONTEND_DO(obs_frontend_replay_buffer_save()); }
void obs_frontend_replay_buffer_stop(void) { TVC_FRONTEND_DO(obs_frontend_replay_buffer_stop()); }
bool obs_frontend_replay_buffer_active(void) { TVC_FRONTEND_CALL(false, obs_frontend_replay_buffer_active()); }

void *obs_frontend_add_tools_menu_qaction(const char *name) { TVC_FRONTEND_CALL(nullptr, obs_frontend_add_tools_menu_qaction(name)); }
void obs_frontend_add_tools_menu_item(const char *name, obs_frontend_cb callback, void *private_data)
{
    // The callback and its data go straight to the object and no copy stays here, so an entry
    // added before registration never appears.
    TVC_FRONTEND_DO(obs_frontend_add_tools_menu_item(name, callback, private_data));
}
void *obs_frontend_add_dock(void *dock) { TVC_FRONTEND_CALL(nullptr, obs_frontend_add_dock(dock)); }

void obs_frontend_add_event_callback(obs_frontend_event_cb callback, void *private_data)
{
    TVC_FRONTEND_DO(obs_frontend_add_event_callback(callback, private_data));
}
void obs_frontend_remove_event_callback(obs_frontend_event_cb callback, void *private_data)
{
    // Matching the pair against earlier registrations is left to the object.
    TVC_FRONTEND_DO(obs_frontend_remove_event_callback(callback, private_data));
}

// No reference is added or released on the way through: the one the caller must release is the one
// the object's slot took.
obs_output_t *obs_frontend_get_streaming_output(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_streaming_output()); }
obs_output_t *obs_frontend_get_recording_output(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_recording_output()); }
obs_output_t *obs_frontend_get_replay_buffer_output(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_replay_buffer_output()); }

config_t *obs_frontend_get_profile_config(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_profile_config()); }
config_t *obs_frontend_get_global_config(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_global_config()); }

void obs_frontend_save(void) { TVC_FRONTEND_DO(obs_frontend_save()); }
// No nesting count is kept here, so a begin made without an object is forgotten, and an end made
// after registration is still forwarded.
void obs_frontend_defer_save_begin(void) { TVC_FRONTEND_DO(obs_frontend_defer_save_begin()); }
void obs_frontend_defer_save_end(void) { TVC_FRONTEND_DO(obs_frontend_defer_save_end()); }
void obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data)
{
    TVC_FRONTEND_DO(obs_frontend_add_save_callback(callback, private_data));
}
void obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data)
{
    TVC_FRONTEND_DO(obs_frontend_remove_save_callback(callback, private_data));
}
void obs_frontend_add_preload_callback(obs_frontend_save_cb callback, void *private_data)
{
    TVC_FRONTEND_DO(obs_frontend_add_preload_callback(callback, private_data));
}
void obs_frontend_remove_preload_callback(obs_frontend_save_cb callback, void *private_data)
{
    TVC_FRONTEND_DO(obs_frontend_remove_preload_callback(callback, private_data));
}

void obs_frontend_push_ui_translation(obs_frontend_translate_ui_cb translate) { TVC_FRONTEND_DO(obs_frontend_push_ui_translation(translate)); }
void obs_frontend_pop_ui_translation(void) { TVC_FRONTEND_DO(obs_frontend_pop_ui_translation()); }

void obs_frontend_set_streaming_service(obs_service_t *service) { TVC_FRONTEND_DO(obs_frontend_set_streaming_service(service)); }
// Passed on without taking a reference, so the caller must not release it as it would the outputs
// above.
obs_service_t *obs_frontend_get_streaming_service(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_streaming_service()); }
void obs_frontend_save_streaming_service(void) { TVC_FRONTEND_DO(obs_frontend_save_streaming_service()); }

bool obs_frontend_preview_program_mode_active(void) { TVC_FRONTEND_CALL(false, obs_frontend_preview_program_mode_active()); }
void obs_frontend_set_preview_program_mode(bool enable) { TVC_FRONTEND_DO(obs_frontend_set_preview_program_mode(enable)); }
void obs_frontend_preview_program_trigger_transition(void) { TVC_FRONTEND_DO(obs_frontend_preview_program_trigger_transition()); }
bool obs_frontend_preview_enabled(void) { TVC_FRONTEND_CALL(false, obs_frontend_preview_enabled()); }
void obs_frontend_set_preview_enabled(bool enable) { TVC_FRONTEND_DO(obs_frontend_set_preview_enabled(enable)); }
// Null means either that studio mode is off or that no object is registered.
obs_source_t *obs_frontend_get_current_preview_scene(void) { TVC_FRONTEND_CALL(nullptr, obs_frontend_get_current_preview_scene()); }
void obs_frontend_set_current_preview_scene(obs_source_t *scene) { TVC_FRONTEND_DO(obs_frontend_set_current_preview_scene(scene)); }

} // extern "C"

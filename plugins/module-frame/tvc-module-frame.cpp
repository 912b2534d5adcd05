/*
 * Keeps one module's handle, text lookup and log name, and serves them to plug-in code through
 * tvc::plugin and through libobs's own function names. setModule has to come first, because
 * setLocale loads the texts for the stored handle; a further setLocale switches the language and
 * freeLocale drops the texts. text and obs_module_get_string read the same lookup but differ on a
 * missing key: one returns the key, the other false. Compile-time checks ahead of this stop the
 * build if listed fields of two libobs records change their order.
 */
#include "tvc-module-frame.h"

#include <util/text-lookup.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>

// The stock records as the plug-ins fill them: every field the studio's modules rely on, in
// libobs's order (the extension slots follow them beside libobs, obs-ext-records.h).
#define TVC_RECORD_ORDER(record, first, second)                                                                \
    static_assert(offsetof(record, first) < offsetof(record, second), #first " comes before " #second)
// Each line compares two neighbours, and together they fix the whole order: id before type and
// type before output_flags also puts id before output_flags. Only the order is checked, so a field
// added between two listed ones still passes.
TVC_RECORD_ORDER(obs_source_info, id, type);
TVC_RECORD_ORDER(obs_source_info, type, output_flags);
TVC_RECORD_ORDER(obs_source_info, output_flags, get_name);
TVC_RECORD_ORDER(obs_source_info, get_name, create);
TVC_RECORD_ORDER(obs_source_info, create, destroy);
TVC_RECORD_ORDER(obs_source_info, destroy, get_width);
TVC_RECORD_ORDER(obs_source_info, get_width, get_height);
TVC_RECORD_ORDER(obs_source_info, get_height, get_defaults);
TVC_RECORD_ORDER(obs_source_info, get_defaults, get_properties);
TVC_RECORD_ORDER(obs_source_info, get_properties, update);
TVC_RECORD_ORDER(obs_source_info, update, activate);
TVC_RECORD_ORDER(obs_source_info, activate, deactivate);
TVC_RECORD_ORDER(obs_source_info, deactivate, show);
TVC_RECORD_ORDER(obs_source_info, show, hide);
TVC_RECORD_ORDER(obs_source_info, hide, video_tick);
TVC_RECORD_ORDER(obs_source_info, video_tick, video_render);
TVC_RECORD_ORDER(obs_source_info, video_render, filter_video);
TVC_RECORD_ORDER(obs_source_info, filter_video, filter_audio);
TVC_RECORD_ORDER(obs_source_info, filter_audio, enum_active_sources);
TVC_RECORD_ORDER(obs_source_info, enum_active_sources, save);
TVC_RECORD_ORDER(obs_source_info, save, load);
TVC_RECORD_ORDER(obs_source_info, load, mouse_click);
TVC_RECORD_ORDER(obs_source_info, mouse_click, mouse_move);
TVC_RECORD_ORDER(obs_source_info, mouse_move, mouse_wheel);
TVC_RECORD_ORDER(obs_source_info, mouse_wheel, focus);
TVC_RECORD_ORDER(obs_source_info, focus, key_click);
TVC_RECORD_ORDER(obs_source_info, key_click, filter_remove);
TVC_RECORD_ORDER(obs_source_info, filter_remove, type_data);
TVC_RECORD_ORDER(obs_source_info, type_data, free_type_data);
TVC_RECORD_ORDER(obs_source_info, free_type_data, audio_render);
TVC_RECORD_ORDER(obs_source_info, audio_render, enum_all_sources);
TVC_RECORD_ORDER(obs_source_info, enum_all_sources, transition_start);
TVC_RECORD_ORDER(obs_source_info, transition_start, transition_stop);
TVC_RECORD_ORDER(obs_source_info, transition_stop, get_defaults2);
TVC_RECORD_ORDER(obs_source_info, get_defaults2, get_properties2);
TVC_RECORD_ORDER(obs_source_info, get_properties2, audio_mix);
TVC_RECORD_ORDER(obs_source_info, audio_mix, icon_type);
TVC_RECORD_ORDER(obs_source_info, icon_type, media_play_pause);
TVC_RECORD_ORDER(obs_source_info, media_play_pause, media_restart);
TVC_RECORD_ORDER(obs_source_info, media_restart, media_stop);
TVC_RECORD_ORDER(obs_source_info, media_stop, media_next);
TVC_RECORD_ORDER(obs_source_info, media_next, media_previous);
TVC_RECORD_ORDER(obs_source_info, media_previous, media_get_duration);
TVC_RECORD_ORDER(obs_source_info, media_get_duration, media_get_time);
TVC_RECORD_ORDER(obs_source_info, media_get_time, media_set_time);
TVC_RECORD_ORDER(obs_source_info, media_set_time, media_get_state);
// A second, separate chain for the encoder record; a new field to be checked goes between its two
// neighbours, replacing their line with two.
TVC_RECORD_ORDER(obs_encoder_info, id, type);
TVC_RECORD_ORDER(obs_encoder_info, type, codec);
TVC_RECORD_ORDER(obs_encoder_info, codec, get_name);
TVC_RECORD_ORDER(obs_encoder_info, get_name, create);
TVC_RECORD_ORDER(obs_encoder_info, create, destroy);
TVC_RECORD_ORDER(obs_encoder_info, destroy, encode);
TVC_RECORD_ORDER(obs_encoder_info, encode, get_frame_size);
TVC_RECORD_ORDER(obs_encoder_info, get_frame_size, get_defaults);
TVC_RECORD_ORDER(obs_encoder_info, get_defaults, get_properties);
TVC_RECORD_ORDER(obs_encoder_info, get_properties, update);
TVC_RECORD_ORDER(obs_encoder_info, update, get_extra_data);
TVC_RECORD_ORDER(obs_encoder_info, get_extra_data, get_sei_data);
TVC_RECORD_ORDER(obs_encoder_info, get_sei_data, get_audio_info);
TVC_RECORD_ORDER(obs_encoder_info, get_audio_info, get_video_info);
TVC_RECORD_ORDER(obs_encoder_info, get_video_info, type_data);
TVC_RECORD_ORDER(obs_encoder_info, type_data, free_type_data);
TVC_RECORD_ORDER(obs_encoder_info, free_type_data, caps);
TVC_RECORD_ORDER(obs_encoder_info, caps, get_defaults2);
TVC_RECORD_ORDER(obs_encoder_info, get_defaults2, get_properties2);
TVC_RECORD_ORDER(obs_encoder_info, get_properties2, encode_texture);
#undef TVC_RECORD_ORDER

namespace {

// Written only by the entry points, which libobs calls one after another.
obs_module_t *g_module = nullptr;
// Owned here: setLocale puts a lookup in, and freeLocale takes it out and destroys it. Null means
// that no texts are loaded.
std::atomic<lookup_t *> g_lookup{nullptr};
// Borrowed, not copied, so the name has to outlive its use in log. It is never null.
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
    // The old lookup is destroyed first, as storing over it would leak it. Until the new one is in
    // place, text answers with the keys.
    freeLocale();
    // libobs loads the default language and lays the requested one over it, so a key missing from
    // the latter still gets its default text. If loading fails the result is null, and text falls
    // back to the keys.
    g_lookup = obs_module_load_locale(g_module, TVC_MODULE_DEFAULT_LOCALE, locale);
}

void freeLocale()
{
    // Takes the pointer out in one step before destroying it, so later readers find null and a
    // second call has nothing left to free.
    lookup_t *old = g_lookup.exchange(nullptr);
    if (old)
        text_lookup_destroy(old);
}

bool hasLocale()
{
    return g_lookup.load() != nullptr;
}

// Never fails: without a lookup, or for an unknown key, the caller gets its own key pointer back.
// A text that was found lies in the lookup's memory, so the pointer is valid only until the next
// setLocale or freeLocale.
const char *text(const char *key)
{
    // Set beforehand because text_lookup_getstr leaves the result alone when it finds nothing.
    const char *result = key;
    if (lookup_t *lookup = g_lookup.load())
        text_lookup_getstr(lookup, key, &result);
    return result;
}

void setLogModule(const char *name)
{
    // Null becomes an empty string, so log can pass the name on unchecked.
    g_logModule = name ? name : "";
}

// Takes printf-style arguments. They cannot be forwarded as they are, so they go on as a va_list,
// which has to be ended before returning.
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
    // The same handle that module() returns, null until setModule has run.
    return g_module;
}

const char *obs_module_text(const char *key)
{
    return tvc::plugin::text(key);
}

// Tells a missing text apart from a found one, which text cannot. On false, out keeps what the
// caller put there, so a fallback can be set beforehand.
bool obs_module_get_string(const char *key, const char **out)
{
    lookup_t *lookup = g_lookup.load();
    // The lookup is tested first, so with no texts loaded the search is skipped and the answer is
    // false.
    return lookup && text_lookup_getstr(lookup, key, out);
}

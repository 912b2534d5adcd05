#pragma once
// Property kinds and attributes beyond stock libobs 29, and the source calls of the properties
// windows.
//
// The studio numbers property kinds its own way: bool 1, the bool group 2, then the stock kinds
// int ... group as 3 ... 13, and its own kinds from 5001. tvc_property_get_type gives that number;
// it is prefixed because obs_property_get_type is the stock name with the stock numbering.
// Kind 2 and the kinds from 5001 are stock properties of a carrier type (int, bool, button, list
// or text), so saving and modified callbacks stay stock; their kind, items, callbacks and limits
// live in records owned by the property list (freed by obs_properties_destroy) and are found by
// property, checked by name and carrier type so that a removed property finds none.
//
// The list's param slot (obs_properties_set_param) holds those records: a plug-in that declares
// extended kinds keeps its own param with tvc_properties_set_param / tvc_properties_get_param.
// Setters take the owning list because a stock property does not name it.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum tvc_property_kind {
    TVC_PROPERTY_INVALID = 0,
    TVC_PROPERTY_BOOL = 1,
    TVC_PROPERTY_BOOL_GROUP = 2,
    TVC_PROPERTY_INT = 3,
    TVC_PROPERTY_FLOAT = 4,
    TVC_PROPERTY_TEXT = 5,
    TVC_PROPERTY_PATH = 6,
    TVC_PROPERTY_LIST = 7,
    TVC_PROPERTY_COLOR = 8,
    TVC_PROPERTY_BUTTON = 9,
    TVC_PROPERTY_FONT = 10,
    TVC_PROPERTY_EDITABLE_LIST = 11,
    TVC_PROPERTY_FRAME_RATE = 12,
    TVC_PROPERTY_GROUP = 13,
    TVC_PROPERTY_BUTTON_GROUP = 5001,
    TVC_PROPERTY_MUSIC_LIST = 5002,
    TVC_PROPERTY_SONG_TIPS = 5003,
    TVC_PROPERTY_CHAT_TEMPLATE_LIST = 5004,
    TVC_PROPERTY_CHAT_FONT_SIZE = 5005,
    TVC_PROPERTY_TM_TEXT_COUNT = 5006,
    TVC_PROPERTY_TM_TAB_FRAME = 5007,
    TVC_PROPERTY_TM_TEMPLATE_LIST = 5008,
    TVC_PROPERTY_TM_TEMPLATE_BUTTONS = 5009,
    TVC_PROPERTY_TM_FONT = 5010,
    TVC_PROPERTY_TM_COLOR = 5011,
    TVC_PROPERTY_TM_MOTION = 5012,
    TVC_PROPERTY_REGION_CAPTURE = 5013,
    TVC_PROPERTY_IMAGE_GROUP = 5014,
    TVC_PROPERTY_CUSTOM_GROUP = 5015,
    TVC_PROPERTY_SEPARATOR = 5016,
    TVC_PROPERTY_BOOL_LEFT = 5017,
    TVC_PROPERTY_CAMERA_VB_STATE = 5018,
    TVC_PROPERTY_VB_RESOURCE = 5019,
    TVC_PROPERTY_SWITCH = 5020,
    TVC_PROPERTY_MOBILE_GUIDE = 5021,
    TVC_PROPERTY_MOBILE_HELP = 5022,
    TVC_PROPERTY_TEXT_BUTTON = 5023,
    TVC_PROPERTY_MOBILE_STATUS = 5024,
    TVC_PROPERTY_RESOLUTION_TEXT = 5025,
    TVC_PROPERTY_CHECKBOX_GROUP = 5026,
    TVC_PROPERTY_INT_GROUP = 5027,
    TVC_PROPERTY_FONT_FAMILY_WEIGHT = 5028,
    TVC_PROPERTY_OBJECT_CHECKBOX = 5029,
    TVC_PROPERTY_LIST_LISTEN = 5030,
    TVC_PROPERTY_TIP_LABEL = 5031,
    TVC_PROPERTY_AUDIO_METER = 5032,
};

// Per-property flags.
#define TVC_PROPERTY_FLAG_NO_LABEL 0x2u
#define TVC_PROPERTY_FLAG_SUB_LABEL 0x4u
#define TVC_PROPERTY_FLAG_FIXED_NAMES 0x10u
#define TVC_PROPERTY_FLAG_WRAP 0x20u
// Settings-data flag: no row of a view of these settings has a label column.
#define TVC_DATA_FLAG_NO_LABEL 0x1u
// The list's own flags are stock (obs_properties_set_flags): OBS_PROPERTIES_DEFER_UPDATE is 0x1.

// Text type 3: a single line cut to the length limit (stock 3 is the info text, kind 5031).
#define TVC_TEXT_LIMITED 3
// Editable-list type 3: entries offered by the source ("activation_app").
#define TVC_EDITABLE_LIST_TYPE_SOURCE_ENTRIES 3

// The studio's kind of p; 0 for null. Stock colour-with-alpha is 8, stock info text 5031.
OBS_EXT_API int tvc_property_get_type(obs_property_t *p);

// The list's own param, kept beside the records (the stock param slot holds the records).
OBS_EXT_API void tvc_properties_set_param(obs_properties_t *props, void *param, void (*destroy)(void *param));
OBS_EXT_API void *tvc_properties_get_param(obs_properties_t *props);

// A property of an extended kind: the stock carrier of the kind, with its record. Null when the
// name is taken, the kind is not extended, or props is null.
OBS_EXT_API obs_property_t *tvc_properties_add_kind(obs_properties_t *props, const char *name,
                                                    const char *description, int kind);

// The plug-ins' names for a desktop rectangle (kind 5013) and for adding flags to settings data.
static inline obs_property_t *obs_properties_add_region_select(obs_properties_t *props, const char *name,
                                                               const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_REGION_CAPTURE);
}

// Flags. Setters ignore a property that is not in props.
OBS_EXT_API void obs_property_set_flags(obs_properties_t *props, obs_property_t *p, uint32_t flags);
OBS_EXT_API uint32_t obs_property_get_flags(obs_property_t *p);
// Kept as a reserved default of the data, so it is never saved.
OBS_EXT_API void obs_data_set_flags(obs_data_t *data, uint32_t flags);
OBS_EXT_API uint32_t obs_data_get_flags(obs_data_t *data);
static inline void obs_data_add_flags(obs_data_t *data, uint32_t flags)
{
    obs_data_set_flags(data, obs_data_get_flags(data) | flags);
}

// Text: the limited single line (type 3) and its limit; a placeholder (text and editable list).
OBS_EXT_API obs_property_t *tvc_properties_add_text_limited(obs_properties_t *props, const char *name,
                                                            const char *description, int limit);
// The studio's text type: 3 for a limited line, else the stock type.
OBS_EXT_API int tvc_property_text_type(obs_property_t *p);
OBS_EXT_API void obs_property_set_length_limit(obs_properties_t *props, obs_property_t *p, int limit);
// 0 when none was set.
OBS_EXT_API int obs_property_get_length_limit(obs_property_t *p);
OBS_EXT_API void obs_property_set_placeholder(obs_properties_t *props, obs_property_t *p, const char *text);
// "" when none was set.
OBS_EXT_API const char *obs_property_placeholder(obs_property_t *p);

// Lists: read-only editable line and per-item tool tips.
OBS_EXT_API void obs_property_list_set_readonly(obs_properties_t *props, obs_property_t *p, bool readonly);
OBS_EXT_API bool obs_property_list_readonly(obs_property_t *p);
OBS_EXT_API void obs_property_list_item_set_tips(obs_properties_t *props, obs_property_t *p, size_t idx,
                                                 const char *tips);
// Null when the item has none.
OBS_EXT_API const char *obs_property_list_item_get_tips(obs_property_t *p, size_t idx);

// Editable list of the source's entries (type 3), a stock editable list underneath.
OBS_EXT_API obs_property_t *tvc_properties_add_editable_list_entries(obs_properties_t *props, const char *name,
                                                                     const char *description);
// 3 for such a list, else the stock type.
OBS_EXT_API int tvc_property_editable_list_type(obs_property_t *p);

// Kind 2: radio buttons whose index is the int value.
typedef bool (*obs_property_bool_group_clicked_t)(obs_properties_t *props, obs_property_t *p, void *data, int idx);
OBS_EXT_API obs_property_t *obs_properties_add_bool_group(obs_properties_t *props, const char *name,
                                                          const char *description);
OBS_EXT_API void obs_property_bool_group_add_item(obs_properties_t *props, obs_property_t *p, const char *text,
                                                  const char *tooltip, bool enabled);
OBS_EXT_API void obs_property_bool_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                              obs_property_bool_group_clicked_t cb);
OBS_EXT_API size_t obs_property_bool_group_item_count(obs_property_t *p);
OBS_EXT_API const char *obs_property_bool_group_item_text(obs_property_t *p, size_t idx);
OBS_EXT_API bool obs_property_bool_group_item_enabled(obs_property_t *p, size_t idx);
// Null when the item has none.
OBS_EXT_API const char *obs_property_bool_group_item_tooltip(obs_property_t *p, size_t idx);
// The callback's answer (true: the list changed); false without one. data is the source.
OBS_EXT_API bool obs_property_bool_group_clicked(obs_property_t *p, void *data, int idx);

// Kind 5001: a row of buttons.
typedef bool (*obs_property_button_group_clicked_t)(obs_properties_t *props, obs_property_t *p, void *data, size_t idx);
OBS_EXT_API obs_property_t *obs_properties_add_button_group(obs_properties_t *props, const char *name,
                                                            const char *description);
OBS_EXT_API void obs_property_button_group_add_item(obs_properties_t *props, obs_property_t *p, const char *text,
                                                    bool enabled, bool highlight);
OBS_EXT_API void obs_property_button_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                                obs_property_button_group_clicked_t cb);
OBS_EXT_API size_t obs_property_button_group_item_count(obs_property_t *p);
OBS_EXT_API const char *obs_property_button_group_item_text(obs_property_t *p, size_t idx);
OBS_EXT_API bool obs_property_button_group_item_enable(obs_property_t *p, size_t idx);
// An index out of range is ignored.
OBS_EXT_API void obs_property_button_group_set_item_highlight(obs_properties_t *props, obs_property_t *p, size_t idx,
                                                              bool highlight);
OBS_EXT_API bool obs_property_button_group_get_item_highlight(obs_property_t *p, size_t idx);
// The callback receives data as it is given.
OBS_EXT_API bool obs_property_button_group_clicked(obs_property_t *p, void *data, size_t idx);
// A click on item idx of a button group in source's properties (null for a type's own): the
// callback receives the object it was registered with, the source's own data (what its type's
// get_properties was given), as stock buttons do. Windows click through this one.
OBS_EXT_API bool tvc_property_button_group_click(obs_property_t *p, obs_source_t *source, size_t idx);

// Kind 5002: songs.
OBS_EXT_API void obs_property_music_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name,
                                                   const char *producer);
OBS_EXT_API size_t obs_property_music_group_item_count(obs_property_t *p);
OBS_EXT_API const char *obs_property_music_group_item_name(obs_property_t *p, size_t idx);
OBS_EXT_API const char *obs_property_music_group_item_producer(obs_property_t *p, size_t idx);

// Kind 5005: the int range of the chat's font size.
OBS_EXT_API void obs_property_chat_font_size_set_limits(obs_properties_t *props, obs_property_t *p, int min,
                                                        int max, int step);
OBS_EXT_API int obs_property_chat_font_size_min(obs_property_t *p);
OBS_EXT_API int obs_property_chat_font_size_max(obs_property_t *p);
OBS_EXT_API int obs_property_chat_font_size_step(obs_property_t *p);

// Kinds 5010, 5011, 5012: ranges of the text-motion controls, by the caller's control number.
OBS_EXT_API void obs_property_tm_text_set_limits(obs_properties_t *props, obs_property_t *p, int control, int min,
                                                 int max, int step);
OBS_EXT_API int obs_property_tm_text_min(obs_property_t *p, int control);
OBS_EXT_API int obs_property_tm_text_max(obs_property_t *p, int control);
OBS_EXT_API int obs_property_tm_text_step(obs_property_t *p, int control);

// Kind 5014: a grid of pictures; the checked id is the int value.
typedef bool (*obs_property_image_group_clicked_t)(obs_properties_t *props, obs_property_t *p, void *data, int id);
OBS_EXT_API void obs_property_image_group_set_params(obs_properties_t *props, obs_property_t *p, int rows,
                                                     int columns, int style);
OBS_EXT_API void obs_property_image_group_params(obs_property_t *p, int *rows, int *columns, int *style);
OBS_EXT_API void obs_property_image_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name,
                                                   const char *url);
OBS_EXT_API void obs_property_image_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                               obs_property_image_group_clicked_t cb);
OBS_EXT_API size_t obs_property_image_group_item_count(obs_property_t *p);
OBS_EXT_API const char *obs_property_image_group_item_url(obs_property_t *p, size_t idx);
OBS_EXT_API const char *obs_property_image_group_item_name(obs_property_t *p, size_t idx);
OBS_EXT_API bool obs_property_image_group_clicked(obs_property_t *p, void *data, int id);

// Kind 5015: a grid of small controls, each with its own settings key.
OBS_EXT_API void obs_property_custom_group_set_row_column(obs_properties_t *props, obs_property_t *p, int rows,
                                                          int columns);
OBS_EXT_API void obs_property_custom_group_row_column(obs_property_t *p, int *rows, int *columns);
OBS_EXT_API void obs_property_custom_group_add_int(obs_properties_t *props, obs_property_t *p, const char *name,
                                                   const char *desc, int min, int max, int step, const char *suffix);
OBS_EXT_API void obs_property_custom_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name,
                                                    const char *desc, int type);
OBS_EXT_API size_t obs_property_custom_group_item_count(obs_property_t *p);
OBS_EXT_API const char *obs_property_custom_group_item_name(obs_property_t *p, size_t idx);
OBS_EXT_API const char *obs_property_custom_group_item_desc(obs_property_t *p, size_t idx);
OBS_EXT_API int obs_property_custom_group_item_type(obs_property_t *p, size_t idx);
OBS_EXT_API void obs_properties_custom_group_int_params(obs_property_t *p, int *min, int *max, int *step, size_t idx);
// Null when the item has none.
OBS_EXT_API const char *obs_property_custom_group_int_suffix(obs_property_t *p, size_t idx);

// Kind 5023: a line with a button.
typedef bool (*obs_property_text_button_clicked_t)(obs_properties_t *props, obs_property_t *p, void *data);
OBS_EXT_API void obs_property_text_button_set(obs_properties_t *props, obs_property_t *p, const char *button_text,
                                              obs_property_text_button_clicked_t cb);
OBS_EXT_API const char *obs_property_text_button_text(obs_property_t *p);
OBS_EXT_API bool obs_property_text_button_clicked(obs_property_t *p, void *data);

// Kind 5026: check boxes, each with its own id.
typedef bool (*obs_property_checkbox_group_clicked_t)(obs_properties_t *props, obs_property_t *p, void *data,
                                                      size_t idx, bool checked);
OBS_EXT_API void obs_property_checkbox_group_add_item(obs_properties_t *props, obs_property_t *p, const char *text,
                                                      const char *id, bool enabled, const char *tooltip);
OBS_EXT_API void obs_property_checkbox_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                                  obs_property_checkbox_group_clicked_t cb);
OBS_EXT_API size_t obs_property_checkbox_group_item_count(obs_property_t *p);
OBS_EXT_API const char *obs_property_checkbox_group_item_text(obs_property_t *p, size_t idx);
OBS_EXT_API bool obs_property_checkbox_group_item_enabled(obs_property_t *p, size_t idx);
OBS_EXT_API const char *obs_property_checkbox_group_item_id(obs_property_t *p, size_t idx);
OBS_EXT_API const char *obs_property_checkbox_group_item_tooltip(obs_property_t *p, size_t idx);
OBS_EXT_API bool obs_property_checkbox_group_clicked(obs_property_t *p, void *data, size_t idx, bool checked);

// Kind 5027: spin boxes, each with its own settings key.
OBS_EXT_API void obs_property_int_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name,
                                                 const char *sub_desc, int min, int max, int step);
OBS_EXT_API size_t obs_property_int_group_item_count(obs_property_t *p);
// Outputs stay as the caller preset them for an index out of range.
OBS_EXT_API void obs_property_int_group_item_params(obs_property_t *p, const char **name, const char **sub_desc,
                                                    int *min, int *max, int *step, size_t idx);

// Source calls of the properties windows. Plug-ins answer them through procedures of the
// source's procedure handler (each gets its data as the pointer "data" unless stated):
//   "get_private_data"    (data)       fills the query
//   "private_properties"  -> "properties" pointer: a new list the caller owns
//   "private_update"      (settings)   replaces the default, which applies settings onto the
//                                      private settings
//   "private_reset"                    replaces the default, which clears the private settings
//   "get_qr_image"        -> "rgba" pointer (bmalloc'd, the caller bfree's), "width", "height"
//   "properties_edit_start", "properties_edit_end" ("changed" bool)

// The source's private property list (the caller destroys it); null when it has none.
OBS_EXT_API obs_properties_t *obs_source_private_properties(obs_source_t *source);
OBS_EXT_API void obs_source_private_update(obs_source_t *source, obs_data_t *settings);
OBS_EXT_API void obs_source_private_reset(obs_source_t *source);

// The source's QR image as RGBA rows; null when it has none. The caller bfree's it.
OBS_EXT_API uint8_t *obs_source_get_qr_image(obs_source_t *source, uint32_t *width, uint32_t *height);

// An edit of the source's properties begins and ends; edits nest. The number of open edits.
OBS_EXT_API void obs_source_properties_edit_start(obs_source_t *source);
OBS_EXT_API void obs_source_properties_edit_end(obs_source_t *source, bool changed);
OBS_EXT_API int obs_source_properties_edit_depth(obs_source_t *source);

// The largest texture side the graphics device allows; 0 without graphics.
OBS_EXT_API int gs_texture_get_max_size(void);

// ---- the plug-ins' declarers. These name a property without its list: the list is the one of
// the property's record (tvc_property_owner), so they act on properties of the extended kinds
// (and stock ones given attributes above); others are ignored.
// The list that owns p's record; null when p has none.
OBS_EXT_API obs_properties_t *tvc_property_owner(obs_property_t *p);

// Button group items with a name and a click of their own (run in place of the group's click).
OBS_EXT_API const char *obs_property_button_group_item_name(obs_property_t *p, size_t idx);
OBS_EXT_API void obs_property_button_group_set_item_text(obs_property_t *p, size_t idx, const char *text);
OBS_EXT_API void obs_property_button_group_set_item_enable(obs_property_t *p, size_t idx, bool enabled);

// Songs of a music list with their address and durations.
OBS_EXT_API void obs_property_music_group_clear(obs_property_t *p);
OBS_EXT_API const char *obs_property_music_group_item_music(obs_property_t *p, size_t idx);
OBS_EXT_API int obs_property_music_group_item_duration(obs_property_t *p, size_t idx);
OBS_EXT_API int obs_property_music_group_item_duration_type(obs_property_t *p, size_t idx);

// A property whose modified callback should run on the user's changes only, not when libobs
// applies the settings to a new list (obs_source_properties, obs_properties_apply_settings).
// libobs calls the callback either way: the properties view makes a user's change through
// tvc_property_modified_by_user, and such a callback returns at once while
// tvc_property_callback_is_refresh(p) holds.
OBS_EXT_API void obs_property_set_ignore_callback_when_refresh(obs_property_t *p, bool ignore);
OBS_EXT_API bool obs_property_get_ignore_callback_when_refresh(obs_property_t *p);
OBS_EXT_API bool tvc_property_modified_by_user(obs_property_t *p, obs_data_t *settings);
OBS_EXT_API bool tvc_property_callback_is_refresh(obs_property_t *p);

#ifdef __cplusplus
}

// The query form beside the record form (obs-test-ext.h), a C++ overload of it: the source fills
// data. Answered here for "ffmpeg_source": "media_load", true while the media opens or buffers;
// "media_opening", true while it opens; "invalid_duration_local_file", true for a local file that
// opened without a duration. Also here:
// "network_off" of any source that is not extended: the flag it was last given (obs-ext-media.h).
// Null source or data is ignored.
OBS_EXT_API void obs_source_get_private_data(obs_source_t *source, obs_data_t *data);

// ---- the plug-ins' names of the declarers above. C++ overloads where the name exists with the
// list as first argument; the others are new names over the same kinds.
inline obs_property_t *obs_properties_add_tm_tab(obs_properties_t *props, const char *name)
{
    return tvc_properties_add_kind(props, name, "", TVC_PROPERTY_TM_TAB_FRAME);
}
// style: 3 colour swatches, 4 template thumbnails (the view's picture styles).
inline obs_property_t *obs_properties_add_image_group(obs_properties_t *props, const char *name,
                                                      const char *description, int rows, int columns, int style)
{
    obs_property_t *p = tvc_properties_add_kind(props, name, description, TVC_PROPERTY_IMAGE_GROUP);
    obs_property_image_group_set_params(props, p, rows, columns, style);
    return p;
}
// The item's value is its index: items go in value order.
inline void obs_property_image_group_add_item(obs_property_t *p, const char *name, const char *url, long long,
                                              void *)
{
    obs_property_image_group_add_item(tvc_property_owner(p), p, name, url);
}
inline void obs_properties_add_bool_group_item(obs_property_t *group, const char *text, const char *tooltip,
                                               int enabled, void *)
{
    obs_property_bool_group_add_item(tvc_property_owner(group), group, text, tooltip, enabled != 0);
}
inline obs_property_t *obs_properties_add_int_group(obs_properties_t *props, const char *name, const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_INT_GROUP);
}
inline void obs_properties_add_int_group_item(obs_property_t *group, const char *setting, const char *text, int min,
                                              int max, int step)
{
    obs_property_int_group_add_item(tvc_property_owner(group), group, setting, text, min, max, step);
}
// The phone source's rows: help link, guide text, phone name with its button, state, and a
// read-only text the view takes from the source's private data under the property's name.
inline obs_property_t *obs_properties_add_mobile_help(obs_properties_t *props, const char *name, const char *text)
{
    return tvc_properties_add_kind(props, name, text, TVC_PROPERTY_MOBILE_HELP);
}
inline obs_property_t *obs_properties_add_mobile_guider(obs_properties_t *props, const char *name, const char *text)
{
    return tvc_properties_add_kind(props, name, text ? text : "", TVC_PROPERTY_MOBILE_GUIDE);
}
inline obs_property_t *obs_properties_add_mobile_name(obs_properties_t *props, const char *name, const char *text,
                                                      const char *button_text, obs_property_text_button_clicked_t cb)
{
    obs_property_t *p = tvc_properties_add_kind(props, name, text, TVC_PROPERTY_TEXT_BUTTON);
    obs_property_text_button_set(props, p, button_text, cb);
    return p;
}
inline obs_property_t *obs_properties_add_mobile_status(obs_properties_t *props, const char *name, const char *text)
{
    return tvc_properties_add_kind(props, name, text, TVC_PROPERTY_MOBILE_STATUS);
}
inline obs_property_t *obs_properties_add_private_data_text(obs_properties_t *props, const char *name,
                                                            const char *text)
{
    return tvc_properties_add_kind(props, name, text, TVC_PROPERTY_RESOLUTION_TEXT);
}
// A string list with a listen button; the button's state is the bool "<name>_btn" of the settings.
inline obs_property_t *obs_properties_add_timer_list_Listen(obs_properties_t *props, const char *name,
                                                            const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_LIST_LISTEN);
}
OBS_EXT_API void obs_property_button_group_add_item(obs_property_t *group, const char *item_name, const char *text,
                                                    bool enabled, obs_property_clicked_t clicked);
inline void obs_property_button_group_set_item_highlight(obs_property_t *p, size_t idx, bool highlight)
{
    obs_property_button_group_set_item_highlight(tvc_property_owner(p), p, idx, highlight);
}
inline obs_property_t *obs_properties_add_label_tip(obs_properties_t *props, const char *name, const char *text)
{
    return tvc_properties_add_kind(props, name, text, TVC_PROPERTY_TIP_LABEL);
}
inline obs_property_t *obs_properties_add_h_line(obs_properties_t *props, const char *name, const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_SEPARATOR);
}
// Settings: an object {"font-family", "font-weight"}.
inline obs_property_t *obs_properties_add_font_simple(obs_properties_t *props, const char *name,
                                                      const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_FONT_FAMILY_WEIGHT);
}
// Settings: an object {"color_val", "is_enable"}.
inline obs_property_t *obs_properties_add_color_checkbox(obs_properties_t *props, const char *name,
                                                         const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_OBJECT_CHECKBOX);
}
inline void obs_property_set_length_limit(obs_property_t *p, int limit)
{
    obs_property_set_length_limit(tvc_property_owner(p), p, limit);
}
inline void obs_property_set_placeholder(obs_property_t *p, const char *text)
{
    obs_property_set_placeholder(tvc_property_owner(p), p, text);
}
inline void obs_property_add_flags(obs_property_t *p, uint32_t flags)
{
    obs_property_set_flags(tvc_property_owner(p), p, obs_property_get_flags(p) | flags);
}
inline obs_property_t *obs_properties_add_tips(obs_properties_t *props, const char *name, const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_SONG_TIPS);
}
inline obs_property_t *obs_properties_add_bgm_music_list(obs_properties_t *props, const char *name,
                                                         const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_MUSIC_LIST);
}
// flags: none are defined; 0.
OBS_EXT_API void obs_property_music_group_add_item(obs_property_t *p, const char *title, const char *producer,
                                                   const char *music, int duration, int duration_type, int flags);
inline obs_property_t *obs_properties_add_virtual_background_resource(obs_properties_t *props, const char *name,
                                                                      const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_VB_RESOURCE);
}
#endif

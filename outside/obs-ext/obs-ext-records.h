#pragma once
// Extended registration records of the studio's plug-ins: twenty source slots and one encoder slot
// beside the stock records, and the calls that reach them.
//
// Stock libobs 29 refuses records longer than its own, so registration is split: the stock record
// goes to libobs unchanged (but for create, which is wrapped), the slots to a locked side table
// keyed by type id. A slot call finds its slot by obs_source_get_unversioned_id (encoders by
// obs_encoder_get_id) and passes the object's data; a missing type or a null slot answers false,
// null or nothing. Registration is prefixed (tvc_register_*_ext) because obs_register_source_s and
// obs_register_encoder_s are stock names with other arguments.
//
// Around an extended type's create the side table declares the extended signals ("source_notify",
// "capture_state") before the type's create runs, and raises "source_notify" with message 9 once
// when create returned data (private sources too), on the creating thread.
//
// The source calls that existed before (obs_source_set_private_data, the query form of
// obs_source_get_private_data, obs_source_private_update, obs_source_properties_edit_start and
// _end, obs_source_invisible_on_main_view) reach the slot for an extended type and keep their
// procedure forms for every other type. obs_source_private_update applies its object onto the
// private settings before the slot runs.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*tvc_reserved_slot_t)(void);

// The twenty extension slots, in record order. Reserved slots stay null.
struct tvc_source_ext_info {
    bool (*media_is_update_done)(void *data);
    tvc_reserved_slot_t reserved_49;
    void (*network_state_changed)(void *data, bool flag);
    bool (*set_private_data)(void *data, obs_data_t *command);
    void (*get_private_data)(void *data, obs_data_t *query);
    void (*properties_edit_start)(void *data);
    void (*properties_edit_end)(void *data, void *value, bool accepted);
    tvc_reserved_slot_t reserved_55;
    tvc_reserved_slot_t reserved_56;
    void (*private_update)(void *data, obs_data_t *settings);
    tvc_reserved_slot_t reserved_58;
    tvc_reserved_slot_t reserved_59;
    bool (*invisible_on_main_view)(void *data);
    void (*custom_test)(void *data);
    obs_data_t *(*get_props_params)(void *data);
    tvc_reserved_slot_t reserved_63;
    tvc_reserved_slot_t reserved_64;
    tvc_reserved_slot_t reserved_65;
    // A new QImage the caller deletes.
    void *(*get_qr_image)(void *data);
    tvc_reserved_slot_t reserved_67;
};

#define TVC_SOURCE_EXT_SLOT_COUNT 20

struct tvc_encoder_ext_info {
    obs_data_t *(*get_props_params)(void *data);
};

// The message libobs raises on "source_notify" for every extended source after its create.
#define TVC_SOURCE_NOTIFY_CREATED 9

// Registers info with stock libobs (obs_register_source_s with the stock size) and ext under
// info->id; ext may be null (no slots). Registering an id again replaces its slots. False when info
// or its id is null, or when libobs did not take the type (whose type data is then freed, as libobs
// frees that of a record it refuses).
OBS_EXT_API bool tvc_register_source_ext(const struct obs_source_info *info, const struct tvc_source_ext_info *ext);
OBS_EXT_API bool tvc_register_encoder_ext(const struct obs_encoder_info *info,
                                          const struct tvc_encoder_ext_info *ext);

// Whether the type id was registered through tvc_register_source_ext.
OBS_EXT_API bool tvc_source_type_is_extended(const char *id);
// A copy of the slots registered for id; false (and *ext zeroed) when there are none.
OBS_EXT_API bool tvc_get_source_ext_info(const char *id, struct tvc_source_ext_info *ext);

// Slot calls with no earlier form. Null sources and encoders are ignored.
// A controllable media source that is not extended is done while it plays or pauses with a
// known duration.
OBS_EXT_API bool obs_source_media_is_update_done(obs_source_t *source);
// flag: the network went off. A source of another type keeps it (obs-ext-media.h).
OBS_EXT_API void obs_source_network_state_changed(obs_source_t *source, bool flag);
OBS_EXT_API void obs_source_custom_test(obs_source_t *source);
// A new data object the caller releases, or null.
OBS_EXT_API obs_data_t *obs_source_get_props_params(obs_source_t *source);
OBS_EXT_API obs_data_t *obs_encoder_get_props_params(obs_encoder_t *encoder);
// The QImage of the slot (the caller deletes it), or null.
OBS_EXT_API void *obs_source_get_qr_image_object(obs_source_t *source);

#ifdef __cplusplus
}
#endif

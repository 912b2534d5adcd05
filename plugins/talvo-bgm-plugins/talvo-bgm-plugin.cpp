// The module of the background-music source talvo_bgm_source.
#include "bgm-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

// Loading the module registers one source type, pairing its libobs description with extra
// callbacks that take a host's commands and answer its queries.
TVC_MODULE_FRAME("Talvo BGM plugin")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS

bool obs_module_load(void)
{
    const obs_source_info info = bgm_source_info();
    // The empty braces matter: a slot not assigned below would otherwise hold an indeterminate
    // pointer.
    tvc_source_ext_info slots = {};
    slots.media_is_update_done = bgm_media_is_update_done;
    slots.set_private_data = bgm_set_private_data;
    slots.get_private_data = bgm_get_private_data;
    slots.get_props_params = bgm_get_props_params;
    tvc_register_source_ext(&info, &slots);
    return true;
}

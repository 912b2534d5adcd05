// The module of the background template source talvo_background_template_source.
#include "bgtemplate-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

TVC_MODULE_FRAME("TALVO background template source")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS

bool obs_module_load(void)
{
    const obs_source_info info = bgtemplate_source_info();
    // Zeroed first, so slots not set below stay null. Both functions set here act on the video
    // child and do nothing, or answer false, without a moving video.
    tvc_source_ext_info slots = {};
    slots.media_is_update_done = bgtemplate_media_is_update_done;
    slots.network_state_changed = bgtemplate_network_state_changed;
    tvc_register_source_ext(&info, &slots);
    return true;
}

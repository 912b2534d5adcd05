// The module of the pitch filter sound_touch_filter.
#include "sound-touch-filter.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

// This name is what obs_get_module_name returns and what the module's log records carry.
TVC_MODULE_FRAME("talvo-filter-module")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS

bool obs_module_load(void)
{
    obs_source_info info = {};
    info.id = "sound_touch_filter";
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [](void *) { return tvc::plugin::text("filter.soundtouch"); };
    // The object made here comes back as data in the other callbacks until destroy deletes it.
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return new sound_touch_filter(source, settings);
    };
    info.destroy = [](void *data) { delete static_cast<sound_touch_filter *>(data); };
    info.get_defaults = sound_touch_filter::defaults;
    info.get_properties = sound_touch_filter::properties;
    info.update = [](void *data, obs_data_t *settings) { static_cast<sound_touch_filter *>(data)->update(settings); };
    info.filter_audio = [](void *data, obs_audio_data *audio) {
        // The block carries no format of its own, so libobs is asked each time; a changed rate or
        // layout is thereby noticed at the next block.
        obs_audio_info format = {};
        obs_get_audio_info(&format);
        return static_cast<sound_touch_filter *>(data)->filter_audio(audio, format);
    };
    tvc_register_source_ext(&info, nullptr);
    return true;
}

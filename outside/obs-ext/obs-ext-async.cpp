/*
 * Builds extra source operations from public libobs calls: a null frame clears the video, and a
 * named signal carries the request to refresh one property.
 */
#include "obs-ext-async.h"

void obs_source_clear_video_cache(obs_source_t *source)
{
    if (source)
        obs_source_output_video2(source, nullptr);
}

void obs_source_sync_clear(obs_source_t *source)
{
    if (!source)
        return;
    obs_source_output_video2(source, nullptr);
    // Only audio that is active is switched, so a source whose audio was off stays off.
    if (obs_source_audio_active(source)) {
        obs_source_set_audio_active(source, false);
        obs_source_set_audio_active(source, true);
    }
}

void obs_source_declare_partial_property(obs_source_t *source)
{
    if (source)
        signal_handler_add(obs_source_get_signal_handler(source), "void update_partial_property(ptr source, string name)");
}

void obs_source_update_partial_property(obs_source_t *source, const char *name)
{
    if (!source || !name)
        return;
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    calldata_t data;
    calldata_init(&data);
    calldata_set_ptr(&data, "source", source);
    calldata_set_string(&data, "name", name);
    // Handlers run before this call returns, so the data can be freed right after.
    signal_handler_signal(handler, "update_partial_property", &data);
    calldata_free(&data);
}

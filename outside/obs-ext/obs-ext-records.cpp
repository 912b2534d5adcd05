#include "obs-ext-records_p.h"

#include "obs-ext-capture.h"
#include "obs-ext-notify.h"
#include "obs-ext-media.h"
#include "obs-ext-media_p.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct SourceType {
    tvc_source_ext_info slots{};
    void *(*create)(obs_data_t *settings, obs_source_t *source) = nullptr;
};

std::mutex g_mutex;
std::unordered_map<std::string, SourceType> g_sources;
std::unordered_map<std::string, tvc_encoder_ext_info> g_encoders;

bool lookUp(const char *id, SourceType *type)
{
    if (!id)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_sources.find(id);
    if (it == g_sources.end())
        return false;
    *type = it->second;
    return true;
}

// The stock create of every extended type: the signals first, message 9 once the data exists.
void *createExtended(obs_data_t *settings, obs_source_t *source)
{
    SourceType type;
    if (!lookUp(obs_source_get_unversioned_id(source), &type) || !type.create)
        return nullptr;
    obs_source_declare_notify_signals(source, false);
    obs_source_declare_capture_state(source);
    void *data = type.create(settings, source);
    if (data)
        obs_source_signal_notify(source, TVC_SOURCE_NOTIFY_CREATED, 0);
    return data;
}

void *dataOf(obs_source_t *source, tvc_source_ext_info *slots)
{
    if (!source || !tvc_source_ext_slots(source, slots))
        return nullptr;
    return obs_obj_get_data(source);
}

} // namespace

bool tvc_source_ext_slots(const obs_source_t *source, tvc_source_ext_info *ext)
{
    *ext = tvc_source_ext_info{};
    SourceType type;
    if (!source || !lookUp(obs_source_get_unversioned_id(source), &type))
        return false;
    *ext = type.slots;
    return true;
}

bool tvc_register_source_ext(const struct obs_source_info *info, const struct tvc_source_ext_info *ext)
{
    if (!info || !info->id)
        return false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A type of the same id that is not ours stays libobs's. Its type data is freed, as
        // libobs frees that of a record it refuses.
        if (!g_sources.count(info->id) && obs_source_get_display_name(info->id)) {
            if (info->type_data && info->free_type_data)
                info->free_type_data(info->type_data);
            return false;
        }
        SourceType &type = g_sources[info->id];
        type.slots = ext ? *ext : tvc_source_ext_info{};
        type.create = info->create;
    }
    struct obs_source_info stock = *info;
    stock.create = info->create ? createExtended : nullptr;
    obs_register_source_s(&stock, sizeof(stock));
    if (obs_source_get_display_name(info->id))
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sources.erase(info->id);
    return false;
}

bool tvc_register_encoder_ext(const struct obs_encoder_info *info, const struct tvc_encoder_ext_info *ext)
{
    if (!info || !info->id)
        return false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_encoders.count(info->id) && obs_encoder_get_display_name(info->id)) {
            if (info->type_data && info->free_type_data)
                info->free_type_data(info->type_data);
            return false;
        }
        g_encoders[info->id] = ext ? *ext : tvc_encoder_ext_info{};
    }
    obs_register_encoder_s(info, sizeof(*info));
    if (obs_encoder_get_display_name(info->id))
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_encoders.erase(info->id);
    return false;
}

bool tvc_source_type_is_extended(const char *id)
{
    SourceType type;
    return lookUp(id, &type);
}

bool tvc_get_source_ext_info(const char *id, struct tvc_source_ext_info *ext)
{
    SourceType type;
    const bool found = lookUp(id, &type);
    if (ext)
        *ext = found ? type.slots : tvc_source_ext_info{};
    return found;
}

bool obs_source_media_is_update_done(obs_source_t *source)
{
    if (!source)
        return false;
    tvc_source_ext_info slots;
    if (!tvc_source_ext_slots(source, &slots)) {
        // Another media source has loaded once it plays or pauses with a known duration.
        if (!(obs_source_get_output_flags(source) & OBS_SOURCE_CONTROLLABLE_MEDIA))
            return false;
        const obs_media_state state = tvc_source_media_get_state(source);
        return (state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_PAUSED) &&
               obs_source_media_get_duration(source) > 0;
    }
    void *data = dataOf(source, &slots);
    return data && slots.media_is_update_done && slots.media_is_update_done(data);
}

void obs_source_network_state_changed(obs_source_t *source, bool flag)
{
    if (!source)
        return;
    tvc_source_ext_info slots;
    if (!tvc_source_ext_slots(source, &slots)) {
        tvc_media_set_network_off(source, flag);
        return;
    }
    void *data = obs_obj_get_data(source);
    if (data && slots.network_state_changed)
        slots.network_state_changed(data, flag);
}

void obs_source_custom_test(obs_source_t *source)
{
    tvc_source_ext_info slots;
    void *data = dataOf(source, &slots);
    if (data && slots.custom_test)
        slots.custom_test(data);
}

obs_data_t *obs_source_get_props_params(obs_source_t *source)
{
    tvc_source_ext_info slots;
    void *data = dataOf(source, &slots);
    return data && slots.get_props_params ? slots.get_props_params(data) : nullptr;
}

void *obs_source_get_qr_image_object(obs_source_t *source)
{
    tvc_source_ext_info slots;
    void *data = dataOf(source, &slots);
    return data && slots.get_qr_image ? slots.get_qr_image(data) : nullptr;
}

obs_data_t *obs_encoder_get_props_params(obs_encoder_t *encoder)
{
    const char *id = encoder ? obs_encoder_get_id(encoder) : nullptr;
    if (!id)
        return nullptr;
    tvc_encoder_ext_info slots{};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_encoders.find(id);
        if (it == g_encoders.end())
            return nullptr;
        slots = it->second;
    }
    void *data = obs_obj_get_data(encoder);
    return data && slots.get_props_params ? slots.get_props_params(data) : nullptr;
}

#include "obs-ext-audio.h"
#include "obs-ext-render.h"

#include <obs.hpp>
#include <util/util_uint64.h>

#include <map>
#include <mutex>

namespace {

const char *kFeedId = "obs_ext_output_audio_feed";

struct Feed {
    OBSSource source;
};

std::mutex feedsMutex;
std::map<obs_volmeter_t *, Feed *> feeds;

void registerFeedType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        obs_source_info info = {};
        info.id = kFeedId;
        info.type = OBS_SOURCE_TYPE_INPUT;
        info.output_flags = OBS_SOURCE_AUDIO | OBS_SOURCE_CAP_DISABLED;
        info.get_name = [](void *) { return "Output audio"; };
        info.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
        info.destroy = [](void *) {};
        obs_register_source(&info);
    });
}

// Runs on the audio thread after each mix, outside every source's lock.
void mixed(void *param, size_t, struct audio_data *data)
{
    auto *feed = static_cast<Feed *>(param);
    const audio_output_info *aoi = audio_output_get_info(obs_get_audio());
    if (!aoi || !data || !data->frames)
        return;
    // The mix of one tick reaches the feed after that tick's mixing: stamped as the next tick,
    // it lies inside the window the core discards next and never asks for more buffering.
    audio_data next = *data;
    next.timestamp = data->timestamp + util_mul_div64(data->frames, 1000000000ULL, aoi->samples_per_sec);
    obs_source_output_captured_audio(feed->source, &next);
}

void releaseFeed(Feed *feed)
{
    obs_remove_raw_audio_callback(0, mixed, feed);
    delete feed;
}

} // namespace

bool obs_volmeter_attach_output_audio(obs_volmeter_t *volmeter)
{
    if (!volmeter || !obs_get_audio())
        return false;
    obs_volmeter_detach_output_audio(volmeter);
    registerFeedType();

    auto *feed = new Feed;
    feed->source = OBSSourceAutoRelease(obs_source_create_private(kFeedId, "output audio meter", nullptr));
    if (!feed->source) {
        delete feed;
        return false;
    }
    if (!obs_volmeter_attach_source(volmeter, feed->source)) {
        delete feed;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(feedsMutex);
        feeds[volmeter] = feed;
    }
    obs_add_raw_audio_callback(0, nullptr, mixed, feed);
    return true;
}

void obs_volmeter_detach_output_audio(obs_volmeter_t *volmeter)
{
    Feed *feed = nullptr;
    {
        std::lock_guard<std::mutex> lock(feedsMutex);
        auto it = feeds.find(volmeter);
        if (it == feeds.end())
            return;
        feed = it->second;
        feeds.erase(it);
    }
    obs_volmeter_detach_source(volmeter);
    releaseFeed(feed);
}

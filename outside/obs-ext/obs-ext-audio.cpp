#include "obs-ext-audio.h"
#include "obs-ext-render.h"

#include <obs.hpp>
#include <util/util_uint64.h>

#include <map>
#include <mutex>

namespace {

const char *kFeedId = "obs_ext_output_audio_feed";
// How many ticks ahead the feed's audio is stamped: five ticks of 1024 frames are 107 ms at
// 48 kHz, more than the core's smoothing (70 ms) and the next tick together; the core holds no
// more of the feed's audio than that.
constexpr uint64_t kLeadTicks = 5;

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
    // The mix of one tick reaches the feed after that tick was mixed. The core keeps a source's
    // packets in one line, moving a stamp within 70 ms of the last packet's end onto it (so a
    // tick that brought no mix, or ticks a nanosecond longer than a packet, leave the line behind
    // the clock), and buffers the whole program's audio for a source that stands behind the next
    // window. Stamped ahead of that window by more than such a move, the feed never does.
    const uint64_t tick = util_mul_div64(data->frames, 1000000000ULL, aoi->samples_per_sec);
    audio_data ahead = *data;
    ahead.timestamp = data->timestamp + kLeadTicks * tick;
    obs_source_output_captured_audio(feed->source, &ahead);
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

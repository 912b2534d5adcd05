/*
 * Answers questions about an output's bit rate and unsent data from what libobs makes public. Both
 * bit rate figures come from the video encoder's current settings, but the starting one is
 * remembered in a table under a mutex from the first query while the output is active. Entries
 * leave that table when a query or the prune finds their output destroyed, or when a query finds
 * it inactive. The buffered duration is computed afresh on each call.
 */
#include "obs-ext-output-figures.h"
#include "obs-ext-output-tables_p.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

int32_t encoderBitrate(obs_output_t *output)
{
    obs_encoder_t *encoder = output ? obs_output_get_video_encoder(output) : nullptr;
    if (!encoder)
        return 0;
    obs_data_t *settings = obs_encoder_get_settings(encoder);
    if (!settings)
        return 0;
    const int32_t bitrate = int32_t(obs_data_get_int(settings, "bitrate"));
    // The settings come with a reference of their own, which must be given back.
    obs_data_release(settings);
    return bitrate;
}

struct StartRate {
    // Owned by the entry: whoever erases it must release this first, as the vector does not.
    obs_weak_output_t *output;
    int32_t bitrate;
};

// The rate each active output started with; weak references, so a new output at a freed
// output's address is not taken for the old one.
std::mutex g_mutex;
std::vector<StartRate> g_startRates;

} // namespace

void obs_ext_prune_start_rates()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_startRates.begin(); it != g_startRates.end();) {
        obs_output_t *held = obs_weak_output_get_output(it->output);
        // Released at once, since only whether a reference could be had matters below; null is
        // accepted.
        obs_output_release(held);
        if (held) {
            ++it;
            continue;
        }
        obs_weak_output_release(it->output);
        it = g_startRates.erase(it);
    }
}

extern "C" {

// If the encoder is at 6000 on the first active query and later drops to 4000, this still returns
// 6000. Only a query made while the output is inactive forgets it, so the next run records anew.
int32_t obs_output_get_orig_bitrate(obs_output_t *output)
{
    if (!output)
        return 0;
    const bool active = obs_output_active(output);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_startRates.begin(); it != g_startRates.end();) {
        obs_output_t *held = obs_weak_output_get_output(it->output);
        const bool gone = !held;
        // Compares addresses only, while the reference still keeps the output alive.
        const bool same = held == output;
        obs_output_release(held);
        if (gone || (same && !active)) {
            obs_weak_output_release(it->output);
            it = g_startRates.erase(it);
            continue;
        }
        if (same)
            return it->bitrate;
        ++it;
    }
    // A stopped output has no starting rate.
    if (!active)
        return 0;
    const int32_t bitrate = encoderBitrate(output);
    g_startRates.push_back({obs_output_get_weak_output(output), bitrate});
    return bitrate;
}

int32_t obs_output_get_dbr_bitrate(obs_output_t *output)
{
    return encoderBitrate(output);
}

int64_t obs_output_get_buffered_duration_usec(obs_output_t *output, int64_t *video, int64_t *audio)
{
    int64_t usec = 0;
    const char *id = output ? obs_output_get_id(output) : nullptr;
    if (id && std::strcmp(id, "rtmp_output") == 0 && obs_output_active(output)) {
        obs_data_t *settings = obs_output_get_settings(output);
        int64_t thresholdMs = settings ? obs_data_get_int(settings, "drop_threshold_ms") : 0;
        obs_data_release(settings);
        // Covers a missing setting as well, which reads as 0.
        if (thresholdMs <= 0)
            thresholdMs = 700;
        const float congestion = obs_output_get_congestion(output);
        // A congestion of 0.5 with a threshold of 700 ms gives 350000 microseconds.
        if (congestion > 0.0f)
            usec = int64_t(double(congestion) * double(thresholdMs) * 1000.0);
    }
    if (video)
        *video = usec;
    if (audio)
        *audio = usec;
    return usec;
}

} // extern "C"

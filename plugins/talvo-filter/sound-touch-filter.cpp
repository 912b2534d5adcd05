/*
 * Runs each audio block through a timestamp check, then through ensure_pipe, which fits the
 * resamplers and the pipe to the block's format and the stored parameters. The block is then
 * interleaved, pushed and pulled; the pipe calls on_processed_audio from within that pull, and
 * what it leaves in m_output is the result. Settings reach the audio path only as a copy of
 * m_params taken under m_mutex, while the pipe, the resamplers and the timestamps are used without
 * a lock. A preset button writes to the source's settings and lets the source's update bring them
 * back to the filter.
 */
#include "sound-touch-filter.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <cstring>

namespace {

constexpr const char *kTempo = "filter.soundtouch.tempo";
constexpr const char *kPitch = "filter.soundtouch.pitch";
constexpr const char *kRate = "filter.soundtouch.rate";
// One second in nanoseconds. A gap of exactly this size still passes; only a larger one starts
// over.
constexpr uint64_t kJumpNs = 1000000000ull;

// One preset button. The group doubles as the property's name and as the stored clicked_name, so a
// change to it unties highlights saved earlier.
struct Preset {
    const char *group;
    const char *key;
    int pitch;
};
// Two groups of two: index 0 and 1 of each.
const Preset kPresets[] = {{"model1", "filter.soundtouch.man", -3},
                           {"model1", "filter.soundtouch.woman", 3},
                           {"model2", "filter.soundtouch.magic", -6},
                           {"model2", "filter.soundtouch.funny", 6}};

// Rate and speakers are copied, so two descriptions of one format differ only in sample layout,
// and a resampler between them just interleaves or splits the channels.
resample_info infoOf(const obs_audio_info &format, audio_format sampleFormat)
{
    resample_info info = {};
    info.samples_per_sec = format.samples_per_sec;
    info.format = sampleFormat;
    info.speakers = format.speakers;
    return info;
}

// The callback receives an item index but no group, so each group gets its own instance. Group 1
// with index 1 reads kPresets[3], pitch 6. Null data becomes a null source, which click refuses.
template<int Group> bool clickedInGroup(obs_properties_t *props, obs_property_t *, void *data, size_t idx)
{
    const Preset &preset = kPresets[Group * 2 + (idx ? 1 : 0)];
    auto *filter = static_cast<sound_touch_filter *>(data);
    return sound_touch_filter::click(props, filter ? filter->source() : nullptr, preset.group, idx ? 1 : 0,
                                     preset.pitch);
}

} // namespace

uint32_t sound_touch_channels(speaker_layout layout)
{
    switch (layout) {
    case SPEAKERS_MONO: return 1;
    case SPEAKERS_STEREO: return 2;
    case SPEAKERS_2POINT1: return 3;
    case SPEAKERS_4POINT0: return 4;
    case SPEAKERS_4POINT1: return 5;
    case SPEAKERS_5POINT1: return 6;
    case SPEAKERS_7POINT1: return 8;
    // SoundTouch refuses a count of 0, so no pipe comes about for such a layout.
    default: return 0;
    }
}

// Reads the settings at once, so the first block already sees them. Pipe and resamplers wait for
// that block, because the format arrives with it.
sound_touch_filter::sound_touch_filter(obs_source_t *source, obs_data_t *settings) : m_source(source)
{
    update(settings);
}

sound_touch_filter::~sound_touch_filter()
{
    m_pipe.reset();
    drop_converters();
}

// Stores values and leaves the running pipe alone; the next block notices the difference and
// replaces it. The lock keeps a reader from pairing a new tempo with an old pitch.
void sound_touch_filter::update(obs_data_t *settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_params.tempo = obs_data_get_int(settings, kTempo);
    m_params.pitch = obs_data_get_int(settings, kPitch);
    m_params.rate = obs_data_get_int(settings, kRate);
}

void sound_touch_filter::drop_converters()
{
    audio_resampler_destroy(m_toInterleaved);
    audio_resampler_destroy(m_toPlanar);
    // Null is what ensure_pipe tests to build a new pair, so a handle left here would be used
    // after its end.
    m_toInterleaved = nullptr;
    m_toPlanar = nullptr;
}

bool sound_touch_filter::ensure_pipe(const obs_audio_info &format)
{
    sound_touch_params params;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One copy serves both the comparison and the set-up below, even if update runs in
        // between.
        params = m_params;
    }
    const uint32_t channels = sound_touch_channels(format.speakers);
    if (m_toInterleaved && (m_format.samples_per_sec != format.samples_per_sec || m_format.speakers != format.speakers))
        drop_converters();
    if (!m_toInterleaved) {
        m_format = format;
        const resample_info planar = infoOf(format, AUDIO_FORMAT_FLOAT_PLANAR);
        const resample_info packed = infoOf(format, AUDIO_FORMAT_FLOAT);
        // The destination comes first: interleaved from planar here, planar from interleaved in
        // the next call.
        m_toInterleaved = audio_resampler_create(&packed, &planar);
        m_toPlanar = audio_resampler_create(&planar, &packed);
    }
    if (!m_toInterleaved || !m_toPlanar)
        return false;
    if (m_pipe) {
        const sound_touch_format &now = m_pipe->format();
        const sound_touch_params &set = m_pipe->params();
        if (now.sample_rate != format.samples_per_sec || now.channels != channels || set.tempo != params.tempo
            || set.pitch != params.pitch || set.rate != params.rate)
            m_pipe.reset();
    }
    if (!m_pipe) {
        m_pipe = std::make_shared<sound_touch_wrapper>(this);
        // A pipe that fails its set-up is dropped at once, so m_pipe is either ready or null, and
        // the next block tries again.
        if (!m_pipe->setup_soundtouch({format.samples_per_sec, channels}, params))
            m_pipe.reset();
    }
    return bool(m_pipe);
}

obs_audio_data *sound_touch_filter::filter_audio(obs_audio_data *audio, const obs_audio_info &format)
{
    if (m_hasLast) {
        // Subtracts the smaller from the larger, since an unsigned difference would wrap on a
        // backward step. From 5 s to 3 s gives 2 s, which is over the limit.
        const uint64_t gap =
            audio->timestamp > m_lastTimestamp ? audio->timestamp - m_lastTimestamp : m_lastTimestamp - audio->timestamp;
        if (gap > kJumpNs) {
            TVC_PLUGIN_LOG(TVC_LOG_INFO,
                           "[sound-touch filter: '%s'] Reset soundtouch because timestamp is dramatically changed. "
                           "last_timestamp:%llu new_timestamp:%llu",
                           obs_source_get_name(m_source), static_cast<unsigned long long>(m_lastTimestamp),
                           static_cast<unsigned long long>(audio->timestamp));
            // Audio still waiting belongs to the old timeline. A new pipe takes its base timestamp
            // from the block at hand.
            m_pipe.reset();
            drop_converters();
        }
    }
    m_hasLast = true;
    // Stored before the pipe is looked at, so the gap is measured between neighbouring blocks even
    // while no pipe fits, and one jump resets once.
    m_lastTimestamp = audio->timestamp;
    if (!ensure_pipe(format))
        return audio;

    uint8_t *packed[MAX_AV_PLANES] = {};
    uint32_t frames = 0;
    uint64_t offset = 0;
    if (audio_resampler_resample(m_toInterleaved, packed, &frames, &offset, audio->data, audio->frames) && frames)
        m_pipe->push_audio(reinterpret_cast<const float *>(packed[0]), frames, audio->timestamp);

    // Cleared first, so a pull that delivers nothing leaves frames at 0 and the call returns null.
    // The returned pointer is to this member and holds until the next call.
    m_output = obs_audio_data{};
    // The pipe stays alive through its own delivery.
    std::shared_ptr<sound_touch_wrapper> pipe = m_pipe;
    pipe->pull_audio();
    return m_output.frames ? &m_output : nullptr;
}

void sound_touch_filter::on_processed_audio(const float *samples, uint32_t frames, uint64_t timestamp)
{
    // Interleaved audio fills a single plane, so only the first entry is set.
    const uint8_t *input[MAX_AV_PLANES] = {reinterpret_cast<const uint8_t *>(samples)};
    uint8_t *planar[MAX_AV_PLANES] = {};
    uint32_t out = 0;
    uint64_t offset = 0;
    // m_output stays cleared here, so filter_audio returns null for this block.
    if (!audio_resampler_resample(m_toPlanar, planar, &out, &offset, input, frames))
        return;
    // Copies pointers, not samples: the planes belong to m_toPlanar and are overwritten by its
    // next conversion.
    for (size_t i = 0; i < MAX_AV_PLANES; ++i)
        m_output.data[i] = planar[i];
    m_output.frames = out;
    m_output.timestamp = timestamp;
}

void sound_touch_filter::defaults(obs_data_t *settings)
{
    obs_data_set_default_int(settings, kTempo, 0);
    obs_data_set_default_int(settings, kPitch, 0);
    obs_data_set_default_int(settings, kRate, 0);
}

obs_properties_t *sound_touch_filter::properties(void *data)
{
    using tvc::plugin::text;
    auto *self = static_cast<sound_touch_filter *>(data);
    OBSDataAutoRelease settings = self ? obs_source_get_settings(self->m_source) : nullptr;
    const char *clickedName = settings ? obs_data_get_string(settings, "clicked_name") : "";
    // A missing value would read as 0, which is a real button index; -1 matches no button.
    const long long clickedIndex = settings && obs_data_has_user_value(settings, "clicked_index")
                                       ? obs_data_get_int(settings, "clicked_index")
                                       : -1;
    obs_properties_t *props = obs_properties_create();
    // Must stand in the order of the groups in kPresets, as the loop picks the handler by group
    // number.
    const obs_property_button_group_clicked_t handlers[] = {clickedInGroup<0>, clickedInGroup<1>};
    for (int group = 0; group < 2; ++group) {
        const char *name = kPresets[group * 2].group;
        obs_property_t *buttons = obs_properties_add_button_group(props, name, "");
        for (int index = 0; index < 2; ++index)
            obs_property_button_group_add_item(props, buttons, text(kPresets[group * 2 + index].key), true,
                                               strcmp(clickedName, name) == 0 && clickedIndex == index);
        obs_property_button_group_set_clicked_callback(props, buttons, handlers[group]);
    }
    // The range binds the slider only. A pitch of 12 written straight into the settings reaches
    // the pipe as it is.
    obs_properties_add_int_slider(props, kPitch, text(kPitch), -9, 9, 1);
    return props;
}

bool sound_touch_filter::click(obs_properties_t *props, obs_source_t *source, const char *group, size_t index,
                               int pitch)
{
    if (!source)
        return false;
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    obs_data_set_int(settings, kPitch, pitch);
    obs_data_set_string(settings, "clicked_name", group);
    obs_data_set_int(settings, "clicked_index", static_cast<long long>(index));
    // The settings were changed in place, so there is nothing to merge; the call with null just
    // makes the source run the filter's update.
    obs_source_update(source, nullptr);
    for (obs_property_t *p = obs_properties_first(props); p; obs_property_next(&p)) {
        if (tvc_property_get_type(p) != TVC_PROPERTY_BUTTON_GROUP)
            continue;
        // Visits both groups, since a click in one must also put out the highlight in the other.
        const bool clickedGroup = strcmp(obs_property_name(p), group) == 0;
        for (size_t i = 0; i < obs_property_button_group_item_count(p); ++i)
            obs_property_button_group_set_item_highlight(props, p, i, clickedGroup && i == index);
    }
    return true;
}

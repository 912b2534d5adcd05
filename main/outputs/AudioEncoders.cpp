/*
 * Maps each AAC bitrate on offer to the encoder type that will produce it, and creates audio
 * encoders through that map. The map is filled once, on first use, and stays fixed for the life of
 * the process, so the encoder modules and the profile must be loaded before the first call.
 * Callers first move a wanted rate to one in the map with FindClosestAvailableAACBitrate and then
 * pass it to CreateAACEncoder, which accepts exact matches only.
 */
#include "AudioEncoders.h"

#include "TVCMainWindow.h"
#include "log-setup.h"

#include <util/config-file.h>

#include <cstring>
#include <mutex>

namespace {

const char *kModule = "main/audio-encoder";
const char *kFallbackAAC = "ffmpeg_aac";
// The enumeration skips these ids; PopulateBitrateMap deals with ffmpeg_aac and libfdk_aac by
// name.
const char *const kListedAAC[] = {"ffmpeg_aac", "mf_aac", "libfdk_aac", "CoreAudio_AAC"};

// The keys are kbit/s. The values are id strings owned by libobs, not copies.
std::map<int, const char *> g_bitrateMap;
std::once_flag g_populated;

bool isListed(const char *id)
{
    for (const char *listed : kListedAAC)
        if (std::strcmp(listed, id) == 0)
            return true;
    return false;
}

// An id that is not registered has no codec, so this also tells whether an encoder is present at
// all.
bool isAAC(const char *id)
{
    const char *codec = obs_get_encoder_codec(id);
    return codec && std::strcmp(codec, "AAC") == 0;
}

const char *displayName(const char *id)
{
    const char *name = obs_encoder_get_display_name(id);
    return name ? name : "";
}

// Lets a "samplerate" property shape the bit-rate list for the profile's sample rate.
void applySampleRate(obs_properties_t *props, const char *id)
{
    obs_property_t *samplerate = obs_properties_get(props, "samplerate");
    if (!samplerate)
        return;
    OBSDataAutoRelease defaults = obs_encoder_defaults(id);
    if (!defaults) {
        TVC_ERROR(kModule, "Failed to get defaults for encoder '%s' (%s) while populating bitrate map", displayName(id),
                  id);
        return;
    }
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main || !main->GetProfileConfig()) {
        TVC_ERROR(kModule, "Failed to get main window while populating bitrate map");
        return;
    }
    // The profile's rate is put into the defaults, and the modified call lets the encoder adapt
    // its bitrate property to it before the caller reads that property.
    obs_data_set_int(defaults, "samplerate",
                     static_cast<long long>(config_get_uint(main->GetProfileConfig(), "Audio", "SampleRate")));
    obs_property_modified(samplerate, defaults);
}

// Enters the bitrates of one encoder type into the map, from a number range or a list. An existing
// entry is overwritten, so the type handled last wins a rate.
void HandleEncoderProperties(const char *id)
{
    obs_properties_t *props = obs_get_encoder_properties(id);
    if (!props) {
        TVC_ERROR(kModule, "Failed to get properties for encoder '%s' (%s)", displayName(id), id);
        return;
    }
    applySampleRate(props, id);
    obs_property_t *bitrate = obs_properties_get(props, "bitrate");
    const obs_property_type kind = bitrate ? obs_property_get_type(bitrate) : OBS_PROPERTY_INVALID;
    if (kind == OBS_PROPERTY_INT) {
        const int min = obs_property_int_min(bitrate);
        const int max = obs_property_int_max(bitrate);
        // A step of 0 or less would keep the loop below from ending. A range of 64 to 320 in steps
        // of 32 adds 64, 96 and so on up to 320.
        const int step = obs_property_int_step(bitrate) > 0 ? obs_property_int_step(bitrate) : 1;
        for (int value = min; value <= max; value += step)
            g_bitrateMap[value] = id;
    } else if (kind == OBS_PROPERTY_LIST) {
        const obs_combo_format format = obs_property_list_format(bitrate);
        if (format != OBS_COMBO_FORMAT_INT) {
            TVC_ERROR(kModule, "Encoder '%s' (%s) returned bitrate OBS_PROPERTY_LIST property of unhandled format %d",
                      displayName(id), id, static_cast<int>(format));
        } else {
            const size_t count = obs_property_list_item_count(bitrate);
            for (size_t i = 0; i < count; ++i) {
                // A disabled item is a rate the encoder doesn't offer with the current settings,
                // such as the sample rate applied above.
                if (obs_property_list_item_disabled(bitrate, i))
                    continue;
                g_bitrateMap[static_cast<int>(obs_property_list_item_int(bitrate, i))] = id;
            }
        }
    } else {
        TVC_ERROR(kModule, "Encoder '%s' (%s) returned bitrate property of unhandled type %d", displayName(id), id,
                  static_cast<int>(kind));
    }
    obs_properties_destroy(props);
}

// The order sets the preference: ffmpeg_aac goes first as the fallback, and libfdk_aac goes last.
// If both offer 128, the map ends with libfdk_aac for it.
void PopulateBitrateMap()
{
    HandleEncoderProperties(kFallbackAAC);
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &id); ++i) {
        if (id && !isListed(id) && isAAC(id))
            HandleEncoderProperties(id);
    }
    // Of the listed ones only libfdk_aac joins; the system codecs of other platforms never do.
    if (isAAC("libfdk_aac"))
        HandleEncoderProperties("libfdk_aac");

    if (g_bitrateMap.empty()) {
        TVC_ERROR(kModule, "Could not enumerate any AAC encoder bitrates");
        return;
    }
    std::string lines;
    for (const auto &[rate, type] : g_bitrateMap) {
        char line[512];
        snprintf(line, sizeof(line), "\n\t%3d kbit/s: '%s' (%s)", rate, displayName(type), type);
        lines += line;
    }
    TVC_DEBUG(kModule, "AAC encoder bitrate mapping:%s", lines.c_str());
}

} // namespace

const std::map<int, const char *> &GetAACEncoderBitrateMap()
{
    std::call_once(g_populated, PopulateBitrateMap);
    return g_bitrateMap;
}

const char *GetAACEncoderForBitrate(int bitrate)
{
    const auto &map = GetAACEncoderBitrateMap();
    const auto it = map.find(bitrate);
    return it == map.end() ? nullptr : it->second;
}

// Returns an exact match, else the next rate above, else the highest below. A higher rate wins
// even when a lower one is nearer: for 130 with 128 and 160 on offer the result is 160. An empty
// map gives 192.
int FindClosestAvailableAACBitrate(int bitrate)
{
    int above = 0;
    int below = 0;
    bool haveAbove = false;
    bool haveBelow = false;
    for (const auto &entry : GetAACEncoderBitrateMap()) {
        const int rate = entry.first;
        // Entries of 10000 and more are not used as results, even on an exact match.
        if (rate >= 10000)
            continue;
        if (rate == bitrate)
            return rate;
        if (rate > bitrate && (!haveAbove || rate < above)) {
            above = rate;
            haveAbove = true;
        }
        if (rate < bitrate && (!haveBelow || rate > below)) {
            below = rate;
            haveBelow = true;
        }
    }
    return haveAbove ? above : haveBelow ? below : 192;
}

// The first registered encoder type with exactly this codec name wins; null means that there is
// none.
const char *FindAudioEncoderFromCodec(const char *codec)
{
    if (!codec)
        return nullptr;
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &id); ++i) {
        const char *own = id ? obs_get_encoder_codec(id) : nullptr;
        if (own && std::strcmp(own, codec) == 0)
            return id;
    }
    return nullptr;
}

// The bitrate only selects the encoder type here; the caller sets the rate itself later with
// obs_encoder_update. On failure both type and res are cleared, so a later call starts afresh.
bool CreateAACEncoder(OBSEncoder &res, std::string &type, int bitrate, const char *name, size_t mixIdx)
{
    const char *id = GetAACEncoderForBitrate(bitrate);
    if (!id) {
        type.clear();
        res = nullptr;
        return false;
    }
    // The same type as before means the encoder in res is kept, together with its name and mixer.
    if (type == id)
        return true;
    type = id;
    res = OBSEncoderAutoRelease(obs_audio_encoder_create(id, name, nullptr, mixIdx, nullptr)).Get();
    return res != nullptr;
}

/*
 * Turns the state of libobs objects into one ordered JSON tree and writes it to the log as a
 * single block. logMsg joins three members (scenes, audio devices, encoders); scene items and
 * devices both go through describeSource, which adds mixer, settings and filters, and groups
 * recurse through sceneItems. Enumerations first collect counted references and only then read the
 * objects, so little happens inside libobs callbacks. Keys carry counts and addresses, which keeps
 * objects of the same name apart. The only state kept between calls is the first-block flag.
 */
#include "TVCInfoCollector.h"

#include "TVCMainWindow.h"
#include "TVCFrontendApi.h"
#include "frontkit.h"
#include "log-setup.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Members keep the order they were added in, so the block reads in libobs order with "info" last.
using Json = nlohmann::ordered_json;

constexpr char kModule[] = "main/info-collector";
constexpr char kRule[] = "------------------------------------------------";
// A single bit tested against obs_source_get_flags, not against the output flags that
// describeSource reads.
constexpr uint32_t kGlobalAudioDeviceFlag = 8;
constexpr char kRNNoiseFilterId[] = "noise_suppress_filter_rnnoise";

// Cleared by an atomic exchange, so even with concurrent calls exactly one block gets the start-up
// title.
std::atomic<bool> g_firstBlock{true};

// Building a std::string from null is undefined, so a missing name or id becomes an empty string.
std::string text(const char *value)
{
    return value ? value : "";
}

// One form on every platform: 16 upper-case hexadecimal digits, no prefix.
std::string address(const void *object)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%016" PRIXPTR, reinterpret_cast<uintptr_t>(object));
    return buf;
}

// The word with its count, for example counted("filter", 2) gives "filter[2]".
std::string counted(const char *word, size_t count)
{
    return std::string(word) + "[" + std::to_string(count) + "]";
}

// Scene items and audio devices.
std::string itemKey(obs_source_t *source)
{
    // The address keeps two sources apart that share both name and id; without it one would
    // overwrite the other in the JSON object.
    return text(obs_source_get_name(source)) + " (" + text(obs_source_get_id(source)) + " : " + address(source) + " )";
}

// Filters and encoders.
std::string objectKey(const char *name, const char *id, const void *object)
{
    return text(name) + " ( " + text(id) + " : " + address(object) + " )";
}

std::string sceneKey(obs_source_t *scene, size_t members)
{
    return text(obs_source_get_name(scene)) + " ( scene : " + address(scene) + " )[" + std::to_string(members) + "]";
}

// Gives an empty object for null or malformed text, so one bad settings string costs its own entry
// and not the block.
Json parseObject(const char *jsonText)
{
    if (!jsonText)
        return Json::object();
    // The last argument turns exceptions off; a parse error then shows as a discarded value.
    Json parsed = Json::parse(jsonText, nullptr, false);
    return parsed.is_discarded() ? Json::object() : parsed;
}

std::string dump(const Json &json)
{
    // Names are the user's: text that is not UTF-8 is replaced rather than failing the block.
    return json.dump(4, ' ', false, Json::error_handler_t::replace);
}

// The vector holds a reference to each filter, so one removed from the source meanwhile stays
// valid until the caller is done.
std::vector<OBSSource> filtersOf(obs_source_t *source)
{
    std::vector<OBSSource> filters;
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *param) {
            static_cast<std::vector<OBSSource> *>(param)->emplace_back(filter);
        },
        &filters);
    return filters;
}

Json filterSettings(obs_source_t *filter)
{
    OBSDataAutoRelease settings = tvc_get_source_setting(filter);
    if (!settings)
        return Json::object();
    // The text belongs to settings, so it is compared and parsed before that reference is released
    // at the end of the scope.
    const char *jsonText = obs_data_get_json(settings);
    // Empty settings get a marker, which tells them apart in the log from missing or unreadable
    // ones, written as an empty object.
    if (jsonText && std::strcmp(jsonText, "{}") == 0)
        return Json{{"props", "default value"}};
    return parseObject(jsonText);
}

Json filtersArray(obs_source_t *source)
{
    Json array = Json::array();
    for (const OBSSource &filter : filtersOf(source)) {
        // One object per filter inside an array keeps the enumeration order and makes the array's
        // size the filter count used in the key.
        Json element = Json::object();
        element[objectKey(obs_source_get_name(filter), obs_source_get_id(filter), filter.Get())] =
            filterSettings(filter);
        array.push_back(std::move(element));
    }
    return array;
}

std::string format(const char *pattern, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), pattern, value);
    return buf;
}

Json mixer(obs_source_t *source)
{
    Json mixer = Json::object();
    mixer["mute"] = obs_source_muted(source);
    switch (obs_source_get_monitoring_type(source)) {
    case OBS_MONITORING_TYPE_NONE:
        mixer["monitoring"] = "none";
        break;
    case OBS_MONITORING_TYPE_MONITOR_ONLY:
        mixer["monitoring"] = "monitor only";
        break;
    default:
        mixer["monitoring"] = "monitor and output";
        break;
    }

    // These values stand when no fader can be created; the mixer then reads "-inf dB" and "0%".
    float db = -INFINITY;
    float deflection = 0.0f;
    // A temporary fader converts the source's volume to decibels and to a slider position. It is
    // destroyed at once and does not change the source.
    if (obs_fader_t *fader = obs_fader_create(OBS_FADER_LOG)) {
        obs_fader_attach_source(fader, source);
        db = obs_fader_get_db(fader);
        deflection = obs_fader_get_deflection(fader);
        obs_fader_destroy(fader);
    }
    // Below -96 dB counts as silence: -96.5 gives "-inf dB", while -96.0 still gives "-96.0 dB".
    mixer["volume"] = db < -96.0f ? std::string("-inf dB") : format("%.1f dB", db);
    // The percentage is the fader's deflection, not the linear gain: a deflection of 0.5 gives
    // "50%".
    mixer["volume_percent"] = format("%.0f%%", deflection * 100.0);

    if (tvc_source_support_rnnoise(obs_source_get_id(source))) {
        // Stays "off" when the source has no such filter as well as when the filter is disabled.
        // With several of them, the last one enumerated decides.
        const char *state = "off";
        for (const OBSSource &filter : filtersOf(source)) {
            const char *id = obs_source_get_id(filter);
            if (id && std::strcmp(id, kRNNoiseFilterId) == 0)
                state = obs_source_enabled(filter) ? "on" : "off";
        }
        mixer["RNNoise"] = state;
    }
    return mixer;
}

// What libobs gives as property parameters here: the source's own settings.
Json describeSource(obs_source_t *source)
{
    Json description = Json::object();
    // Sources without audio get no mixer member at all, rather than one with meaningless values.
    if (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO)
        description["mixer"] = mixer(source);
    if (OBSDataAutoRelease settings = tvc_get_source_setting(source))
        description["props"] = parseObject(obs_data_get_json(settings));
    Json filters = filtersArray(source);
    if (!filters.empty()) {
        const std::string key = counted("filter", filters.size());
        description[key] = std::move(filters);
    }
    return description;
}

// Holds references so that the items can be read after the enumeration has ended; returning true
// keeps the enumeration going.
std::vector<OBSSceneItem> itemsOf(obs_scene_t *scene)
{
    std::vector<OBSSceneItem> items;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            static_cast<std::vector<OBSSceneItem> *>(param)->emplace_back(item);
            return true;
        },
        &items);
    return items;
}

// Maps each item to its description. A group's value is the map of its own items, built by
// recursion, so the group's own settings and filters do not appear. A null scene gives an empty
// object.
Json sceneItems(obs_scene_t *scene)
{
    Json object = Json::object();
    if (!scene)
        return object;
    for (const OBSSceneItem &item : itemsOf(scene)) {
        obs_source_t *source = obs_sceneitem_get_source(item);
        if (!source)
            continue;
        // Two items of one source share a key: the later one replaces the earlier entry.
        object[itemKey(source)] = obs_sceneitem_is_group(item) ? sceneItems(obs_sceneitem_group_get_scene(item))
                                                               : describeSource(source);
    }
    return object;
}

std::vector<OBSSource> enumerated(void (*enumerate)(bool (*)(void *, obs_source_t *), void *))
{
    // References taken under libobs's lock; the block is built after it is left.
    std::vector<OBSSource> sources;
    enumerate(
        [](void *param, obs_source_t *source) {
            static_cast<std::vector<OBSSource> *>(param)->emplace_back(source);
            return true;
        },
        &sources);
    return sources;
}

Json scenesMember()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    // Both references are held only for the pointer comparisons below. Without a main window they
    // are null and every scene reads false for liveScene and editScene.
    OBSSourceAutoRelease live = main && main->api() ? main->api()->obs_frontend_get_current_scene() : nullptr;
    OBSSourceAutoRelease edit = main ? main->GetCurrentScene() : nullptr;

    Json scenes = Json::object();
    for (const OBSSource &source : enumerated(obs_enum_scenes)) {
        obs_scene_t *scene = obs_scene_from_source(source);
        if (!scene)
            continue; // groups
        Json object = sceneItems(scene);
        Json filters = filtersArray(source);
        if (!filters.empty()) {
            const std::string key = counted("filter", filters.size());
            object[key] = std::move(filters);
        }
        Json info = Json::object();
        // This is libobs's showing state, which is also true for a scene displayed only in a
        // preview and not in the output.
        info["active"] = obs_source_showing(source);
        info["liveScene"] = live && source.Get() == live.Get();
        info["editScene"] = edit && source.Get() == edit.Get();
        // Counted before "info" is added, but after the filters: two items with different keys
        // plus a filter member give "[3]".
        const size_t members = object.size();
        object["info"] = std::move(info);
        scenes[sceneKey(source, members)] = std::move(object);
    }
    return scenes;
}

Json audioDevicesMember()
{
    Json devices = Json::object();
    for (const OBSSource &source : enumerated(obs_enum_all_sources))
        if (obs_source_get_flags(source) & kGlobalAudioDeviceFlag)
            devices[itemKey(source)] = describeSource(source);
    return devices;
}

// Adds nothing for a null encoder or one without settings, so the count in the "encoders" key
// covers only those written.
void addEncoder(Json &encoders, obs_encoder_t *encoder)
{
    if (!encoder)
        return;
    OBSDataAutoRelease settings = obs_encoder_get_settings(encoder);
    if (!settings)
        return;
    encoders[objectKey(obs_encoder_get_name(encoder), obs_encoder_get_id(encoder), encoder)] =
        parseObject(obs_data_get_json(settings));
}

Json encodersMember(obs_output_t *output)
{
    Json encoders = Json::object();
    if (!output)
        return encoders;
    addEncoder(encoders, obs_output_get_video_encoder(output));
    // Tracks are read upwards until one has no encoder, which is the loop's only end: encoders on
    // tracks 0 and 1 stop it at track 2.
    for (size_t track = 0;; ++track) {
        obs_encoder_t *encoder = obs_output_get_audio_encoder(output, track);
        if (!encoder)
            break;
        addEncoder(encoders, encoder);
    }
    return encoders;
}

} // namespace

void TVCInfoCollector::logMsg(std::string title, OBSOutput output)
{
    Json root = Json::object();
    // Counted keys are formed before their member is moved in.
    const auto add = [&root](const char *word, Json member, bool always) {
        if (!always && member.empty())
            return;
        const std::string key = counted(word, member.size());
        root[key] = std::move(member);
    };
    // Scenes are written even when there are none, as "scenes[0]"; the other two members are left
    // out when empty.
    add("scenes", scenesMember(), true);
    add("audio devices", audioDevicesMember(), false);
    add("encoders", encodersMember(output), false);
    const std::string jsonText = dump(root);

    // The title is settled before fields and the message read it, so both carry the same one.
    if (g_firstBlock.exchange(false))
        title = "Init App";

    // The block carries the user's source settings: it is marked as such.
    const tvc_log_fields_t fields{{"TraceMsg", title.c_str()}};
    TVC_INFO(kModule, kRule);
    tvc_logex_args(true, TVC_LOG_INFO, kModule, __FILE__, __LINE__, fields, "[TRACE-MSG] %s Msg: %s", title.c_str(),
                   jsonText.c_str());
    TVC_INFO(kModule, kRule);
}

QString TVCInfoCollector::FiltersText(obs_source_t *source)
{
    if (!source)
        return {};
    Json filters = filtersArray(source);
    if (filters.empty())
        return {};
    Json root = Json::object();
    const std::string key = counted("filter", filters.size());
    root[key] = std::move(filters);
    // fromStdString expects UTF-8, which dump() ensures by replacing invalid bytes.
    return QString::fromStdString(dump(root));
}

/*
 * Builds the camera source's property sheet and keeps its lists consistent with one another.
 * GetProperties() enumerates the devices once into a DevicePropertiesData that the sheet owns, and
 * the modified callbacks look the chosen device up in that snapshot. A change runs downwards:
 * device to resolution type, to resolution, to frame interval, which refills the rate and format
 * lists from the device's capabilities. A choice the device lacks stays visible as a disabled row
 * or is overridden by an autoselect value. The buttons act on the DShowInput, which may be null.
 */
#include "dshow-properties.h"

#include "obs-ext-camera-keys.h"
#include "DShowInput.h"
#include "dshow-settings.h"

#include "Text.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace dshowinput {

using DShow::VideoFormat;

namespace {

// Created in GetProperties() and deleted by the sheet's param deleter, so it lives as long as the
// callbacks that receive it.
struct DevicePropertiesData {
    DShowInput *input = nullptr;
    std::vector<DShow::VideoDevice> devices;
    std::vector<DShow::AudioDevice> audioDevices;

    // The result points into devices, which is filled once and must not change while a callback
    // holds the pointer. A null id is looked up as an empty one.
    const DShow::VideoDevice *GetDevice(const char *id) const { return FindVideoDevice(devices, id ? id : ""); }
};

struct FrameRate {
    const char *name;
    int64_t interval;
};
// Intervals are in units of 100 ns, cut to whole numbers: 10000000 / 60 gives 166666. They are
// compared exactly with the stored setting, so changing one turns saved values into non-standard
// rates.
const FrameRate kRates[] = {
    {"60", 166666},     {"59.94 NTSC", 166833}, {"50", 200000},     {"48 film", 208541}, {"40", 250000},
    {"30", 333333},     {"29.97 NTSC", 333666}, {"25", 400000},     {"24 film", 417083}, {"20", 500000},
    {"15", 666666},     {"10", 1000000},        {"5", 2000000},     {"4", 2500000},      {"3", 3333333},
    {"2", 5000000},     {"1", 10000000},
};

const char *T(const char *key)
{
    return tvc::plugin::text(key);
}

DevicePropertiesData *Data(obs_properties_t *props)
{
    return static_cast<DevicePropertiesData *>(tvc_properties_get_param(props));
}

std::string GetRateName(int64_t interval)
{
    // The two special values must be handled before the division below, which 0 would break.
    if (interval == -1)
        return T("FPS.Matching");
    if (interval == 0)
        return T("FPS.Highest");
    for (const FrameRate &rate : kRates)
        if (rate.interval == interval)
            return rate.name;
    char text[64];
    // A rate outside the table is shown as frames per second: 800000 gives "12.500000".
    std::snprintf(text, sizeof text, "%f", 10000000.0 / double(interval));
    return text;
}

bool IsStandardRate(int64_t interval)
{
    for (const FrameRate &rate : kRates)
        if (rate.interval == interval)
            return true;
    return false;
}

// Keeps a saved device that is not present visible as a disabled row, and drops such rows once
// another device is chosen. False means the list needs no refresh.
bool SyncDeviceList(obs_property_t *list, const char *id)
{
    const size_t count = obs_property_list_item_count(list);
    if (count) {
        bool listed = false, stale = false;
        for (size_t i = 0; i < count; ++i) {
            const char *value = obs_property_list_item_string(list, i);
            if (value && std::strcmp(value, id) == 0)
                listed = true;
            else if (obs_property_list_item_disabled(list, i))
                stale = true;
        }
        if (stale) {
            // Backwards, so that a removal does not shift the rows still to be looked at.
            for (size_t i = count; i-- > 0;)
                if (obs_property_list_item_disabled(list, i))
                    obs_property_list_item_remove(list, i);
            return true;
        }
        if (listed)
            return false;
    }
    std::u16string name, path;
    if (!DecodeDeviceId(id, name, path))
        return true;
    // The id carries the device's name, so a row can be made even though the enumeration did not
    // find the device. It is disabled because it cannot be opened now.
    const size_t at = obs_property_list_add_string(list, DShow::ToUtf8(name).c_str(), id);
    obs_property_list_item_disable(list, at, true);
    return true;
}

// Keeps widths ascending: 1280x720 added to 640x480 and 1920x1080 goes between them.
// OnDeviceIdModified() depends on this when it reads the list backwards.
void AddResolution(std::vector<std::pair<int, int>> &list, int cx, int cy)
{
    size_t at = 0;
    bool haveH0 = false;
    int h0 = 0;
    for (; at < list.size(); ++at) {
        const auto &pair = list[at];
        if (pair.first > cx)
            break;
        if (pair.first < cx)
            continue;
        if (pair.second == cy)
            return;
        if (!haveH0) {
            h0 = pair.second;
            haveH0 = true;
        } else if (pair.second > h0) {
            break;
        }
    }
    list.insert(list.begin() + long(at), {cx, cy});
}

// Finds the size in effect: the autoselected one first, then the user's, then the last that
// worked. Use cx and cy only when this returns true, since a failed try may leave a rejected size
// in them.
bool PickResolution(obs_data_t *settings, const DShow::VideoDevice &device, int &cx, int &cy)
{
    const auto fits = [&](const char *text) {
        return ParseResolution(text, cx, cy) && ResolutionAvailable(device, cx, cy);
    };
    if (obs_data_has_autoselect_value(settings, TVC_CAMERA_RESOLUTION) &&
        fits(obs_data_get_autoselect_string(settings, TVC_CAMERA_RESOLUTION)))
        return true;
    return fits(obs_data_get_string(settings, TVC_CAMERA_RESOLUTION)) || fits(obs_data_get_string(settings, TVC_CAMERA_LAST_RESOLUTION));
}

// Shows the formats the device offers at this size and interval. The argument order differs from
// FillRateList(), and as all three numbers are integers a swap would still compile.
void FillFormatList(obs_properties_t *props, const DShow::VideoDevice *device, VideoFormat format, int cx, int cy,
                    int64_t interval)
{
    obs_property_t *list = obs_properties_get(props, TVC_CAMERA_VIDEO_FORMAT);
    // Any is offered whatever the device can do, even with no device.
    std::vector<VideoFormat> available{VideoFormat::Any};
    if (device)
        for (const DShow::VideoCaps &caps : device->caps) {
            // MatchCaps() takes a whole device, so each capability is wrapped in a device of its
            // own to learn whether this one fits, and so whether its format may be listed.
            DShow::VideoDevice one;
            one.caps = {caps};
            if (MatchCaps(one, CapsResolution | CapsInterval, cx, cy, interval, VideoFormat::Any))
                available.push_back(caps.format);
        }
    const auto isAvailable = [&](VideoFormat f) {
        for (VideoFormat a : available)
            if (a == f)
                return true;
        return false;
    };
    obs_property_list_clear(list);
    bool listed = false;
    for (VideoFormat row : kFormatRows) {
        const bool ok = isAvailable(row);
        // The current format keeps its row even when unavailable, so that the list can still show
        // the setting; it is disabled below.
        if (!ok && row != format)
            continue;
        listed = listed || row == format;
        const size_t at = obs_property_list_add_int(list, T(FormatKey(row)), static_cast<long long>(row));
        if (!ok)
            obs_property_list_item_disable(list, at, true);
    }
    // A format that has no row in kFormatRows is added at the end, or the current setting would
    // have no entry.
    if (!listed)
        obs_property_list_add_int(list, GetFormatName(format).c_str(), static_cast<long long>(format));
}

// Shows the standard rates that the device offers for this format and size, after the two special
// choices, which are present in every case. The current rate stays as a disabled row when it is
// not supported.
void FillRateList(obs_properties_t *props, const DShow::VideoDevice *device, VideoFormat format, int64_t interval,
                  int cx, int cy)
{
    obs_property_t *list = obs_properties_get(props, TVC_CAMERA_FRAME_INTERVAL);
    obs_property_list_clear(list);
    obs_property_list_add_int(list, T("FPS.Matching"), -1);
    obs_property_list_add_int(list, T("FPS.Highest"), 0);
    for (const FrameRate &rate : kRates) {
        const bool ok = device && MatchCaps(*device, CapsResolution | CapsFormat | CapsInterval, cx, cy,
                                            rate.interval, format);
        if (!ok && rate.interval != interval)
            continue;
        const size_t at = obs_property_list_add_int(list, rate.name, rate.interval);
        if (!ok)
            obs_property_list_item_disable(list, at, true);
    }
    // A current interval outside the table got no row in the loop, so it is added under its
    // computed name.
    if (interval != -1 && interval != 0 && !IsStandardRate(interval))
        obs_property_list_add_int(list, GetRateName(interval).c_str(), interval);
}

// Used when the device is missing: its capabilities are unknown, so the list shrinks to the
// current value alone. False means it already held just that value.
bool KeepMissing(obs_property_t *list, long long value, bool rate)
{
    const size_t count = obs_property_list_item_count(list);
    std::string text;
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        if (obs_property_list_item_int(list, i) != value)
            continue;
        if (rate)
            obs_property_list_item_disable(list, i, true);
        if (count == 1)
            return false;
        // Copied before the clear below, which removes the row that owns the name.
        text = obs_property_list_item_name(list, i);
        found = true;
        break;
    }
    // The value had no row, so its name is made from the number.
    if (!found)
        text = rate ? GetRateName(value) : GetFormatName(VideoFormat(value));
    obs_property_list_clear(list);
    obs_property_list_add_int(list, text.c_str(), value);
    return true;
}

// Declared ahead because a resolution change has to refresh the rates as well.
bool OnFrameIntervalModified(void *priv, obs_properties_t *props, obs_property_t *, obs_data_t *settings);

bool OnResolutionModified(void *priv, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    auto *data = static_cast<DevicePropertiesData *>(priv);
    const DShow::VideoDevice *device = data->GetDevice(obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID));
    if (!device)
        return false;
    int cx = 0, cy = 0;
    const char *resolution = obs_data_get_string(settings, TVC_CAMERA_RESOLUTION);
    // The user's own choice works on this device, so it replaces any autoselected one and becomes
    // the new fallback.
    if (ParseResolution(resolution, cx, cy) && ResolutionAvailable(*device, cx, cy)) {
        // Must come before the refresh: PickResolution() prefers the autoselect value and would
        // fill the lists for the old size.
        obs_data_unset_autoselect_value(settings, TVC_CAMERA_RESOLUTION);
        OnFrameIntervalModified(priv, props, nullptr, settings);
        obs_data_set_string(settings, TVC_CAMERA_LAST_RESOLUTION, resolution);
        return true;
    }
    const char *last = obs_data_get_string(settings, TVC_CAMERA_LAST_RESOLUTION);
    if (ParseResolution(last, cx, cy) && ResolutionAvailable(*device, cx, cy)) {
        // The chosen size does not fit this device but the last good one does. Autoselect
        // overrides the setting without overwriting it, so the user's choice is kept.
        obs_data_set_autoselect_string(settings, TVC_CAMERA_RESOLUTION, last);
        OnFrameIntervalModified(priv, props, nullptr, settings);
        return true;
    }
    return false;
}

// The three lists matter only for the custom type, 1. Choosing it runs the resolution and rate
// callbacks so that the lists fit the device at once.
bool OnResTypeModified(void *priv, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    const long long resType = obs_data_get_int(settings, TVC_CAMERA_RES_TYPE);
    const bool custom = resType != 0;
    obs_property_set_enabled(obs_properties_get(props, TVC_CAMERA_RESOLUTION), custom);
    obs_property_set_enabled(obs_properties_get(props, TVC_CAMERA_FRAME_INTERVAL), custom);
    obs_property_set_enabled(obs_properties_get(props, TVC_CAMERA_VIDEO_FORMAT), custom);
    if (resType == 1)
        OnResolutionModified(priv, props, nullptr, settings);
    else
        obs_data_unset_autoselect_value(settings, TVC_CAMERA_FRAME_INTERVAL);
    return true;
}

// Refills the resolutions for the chosen device and, when the device really changed, resets the
// choices that depended on the old one. LAST_DEVICE_ID tells a real change from a mere refresh of
// the sheet.
bool OnDeviceIdModified(void *priv, obs_properties_t *props, obs_property_t *p, obs_data_t *settings)
{
    auto *data = static_cast<DevicePropertiesData *>(priv);
    // Both ids are copied, because the settings are written further down while these are still
    // compared.
    const std::string id = obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID);
    const std::string previous = obs_data_get_string(settings, TVC_CAMERA_LAST_DEVICE_ID);
    const bool changed = SyncDeviceList(p, id.c_str());
    const DShow::VideoDevice *device = data->GetDevice(id.c_str());
    // With the device missing the other lists and the last id stay as they are, so the saved
    // choices survive until it is back.
    if (!device)
        return changed;

    std::vector<std::pair<int, int>> sizes;
    for (const DShow::VideoCaps &caps : device->caps) {
        // Both ends of a capability's range are offered; sizes between them get no row.
        AddResolution(sizes, caps.minCX, caps.minCY);
        AddResolution(sizes, caps.maxCX, caps.maxCY);
    }
    obs_property_t *list = obs_properties_get(props, TVC_CAMERA_RESOLUTION);
    obs_property_list_clear(list);
    std::string widest;
    // Read backwards to put the widest first, so the first text built is also the fallback for a
    // device that lacks the chosen size.
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
        char text[32];
        std::snprintf(text, sizeof text, "%dx%d", it->first, it->second);
        obs_property_list_add_string(list, text, text);
        if (widest.empty())
            widest = text;
    }
    if (previous.empty() || previous != id) {
        OnResTypeModified(priv, props, nullptr, settings);
        obs_data_set_string(settings, TVC_CAMERA_LAST_DEVICE_ID, id.c_str());
    }
    // previous still holds the old id although the setting was just updated, so this runs on the
    // same change. Only the custom type has choices to reset.
    if (previous != id && obs_data_get_int(settings, TVC_CAMERA_RES_TYPE) == 1) {
        int cx = 0, cy = 0;
        if (!ParseResolution(obs_data_get_string(settings, TVC_CAMERA_RESOLUTION), cx, cy))
            cx = cy = 0;
        obs_data_set_int(settings, TVC_CAMERA_FRAME_INTERVAL, -1);
        FillFormatList(props, device, VideoFormat::Any, cx, cy, 0);
        // A size the new device also offers is kept; otherwise the widest is stored as the setting
        // itself, not as an autoselect value.
        if (!ResolutionAvailable(*device, cx, cy))
            obs_data_set_string(settings, TVC_CAMERA_RESOLUTION, widest.c_str());
    }
    return true;
}

// Checks the chosen rate against the device, autoselects a near one when it does not fit, then
// refills both lists. The resolution and resolution type callbacks end up here too.
bool OnFrameIntervalModified(void *priv, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    auto *data = static_cast<DevicePropertiesData *>(priv);
    int64_t interval = obs_data_get_int(settings, TVC_CAMERA_FRAME_INTERVAL);
    const DShow::VideoDevice *device = data->GetDevice(obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID));
    if (!device)
        return KeepMissing(obs_properties_get(props, TVC_CAMERA_FRAME_INTERVAL), interval, true);
    int cx = 0, cy = 0;
    // Without a usable size no rate can be judged, so the lists are filled for any format and the
    // selection is left alone.
    if (!PickResolution(settings, *device, cx, cy)) {
        FillFormatList(props, device, VideoFormat::Any, 0, 0, 0);
        FillRateList(props, device, VideoFormat::Any, 0, 0, 0);
        return true;
    }
    const VideoFormat format = VideoFormat(obs_data_get_int(settings, TVC_CAMERA_VIDEO_FORMAT));
    if (obs_data_get_int(settings, TVC_CAMERA_RES_TYPE) == 1) {
        // Matching stands for the rate of the output, so the real interval is put in before the
        // capabilities are asked.
        if (interval == -1)
            interval = OutputFrameInterval();
        CapsMatch match;
        const bool all = MatchCaps(*device, CapsAll, cx, cy, interval, format, &match);
        // Nothing to correct when the rate fits or is itself the nearest one, and nothing to go by
        // when the format was not found; an earlier autoselect is dropped.
        if (!match.formatFound || all || match.nearest == interval) {
            obs_data_unset_autoselect_value(settings, TVC_CAMERA_FRAME_INTERVAL);
        } else {
            // Stays 0, the highest rate, when no standard rate is close to the nearest one.
            int64_t pick = 0;
            for (const FrameRate &rate : kRates)
                if (std::llabs(rate.interval - match.nearest) < 20) {
                    pick = rate.interval;
                    break;
                }
            if (pick != interval) {
                obs_data_set_autoselect_int(settings, TVC_CAMERA_FRAME_INTERVAL, pick);
                interval = pick;
            }
        }
    }
    // The interval here may be the output's or the autoselected one instead of the stored setting,
    // so the rows match what is in effect.
    FillFormatList(props, device, format, cx, cy, interval);
    FillRateList(props, device, format, interval, cx, cy);
    return true;
}

// Refills both lists for the new format but picks no other rate: an unsupported one stays as a
// disabled row. The stored interval is passed on unchanged, even when it is one of the special
// values.
bool OnVideoFormatModified(void *priv, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    auto *data = static_cast<DevicePropertiesData *>(priv);
    const VideoFormat format = VideoFormat(obs_data_get_int(settings, TVC_CAMERA_VIDEO_FORMAT));
    const DShow::VideoDevice *device = data->GetDevice(obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID));
    if (!device)
        return KeepMissing(obs_properties_get(props, TVC_CAMERA_VIDEO_FORMAT), static_cast<long long>(format), false);
    int cx = 0, cy = 0;
    if (PickResolution(settings, *device, cx, cy)) {
        const int64_t interval = obs_data_get_int(settings, TVC_CAMERA_FRAME_INTERVAL);
        FillFormatList(props, device, format, cx, cy, interval);
        FillRateList(props, device, format, interval, cx, cy);
    } else {
        FillFormatList(props, device, VideoFormat::Any, 0, 0, 0);
        FillRateList(props, device, VideoFormat::Any, 0, 0, 0);
    }
    return true;
}

bool OnCustomAudioModified(void *, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    obs_property_set_visible(obs_properties_get(props, TVC_CAMERA_AUDIO_DEVICE_ID),
                             obs_data_get_bool(settings, TVC_CAMERA_USE_CUSTOM_AUDIO_DEVICE));
    return true;
}

// Null when the sheet has no data or was built without an input, so the button handlers check it
// first.
DShowInput *InputOf(obs_properties_t *props)
{
    DevicePropertiesData *data = Data(props);
    return data ? data->input : nullptr;
}

bool OnActivateClicked(obs_properties_t *props, obs_property_t *group, void *)
{
    DShowInput *input = InputOf(props);
    if (!input)
        return false;
    // Read before the switch, since the label below names the opposite action: a source that was
    // active now offers "Activate".
    const bool wasActive = input->IsActive();
    input->SetActiveState(!wasActive);
    // Index 0 is the activate button, which must stay the first item GetProperties() adds to the
    // group.
    obs_property_button_group_set_item_text(group, 0, T(wasActive ? "Activate" : "Deactivate"));
    return true;
}

bool OnVideoConfigClicked(obs_properties_t *props, obs_property_t *, void *)
{
    // The dialog is queued on the input rather than opened in this handler. Nothing on the sheet
    // changes, hence false.
    if (DShowInput *input = InputOf(props))
        input->QueueAction(Action::ConfigVideo);
    return false;
}

bool OnCrossbarConfigClicked(obs_properties_t *props, obs_property_t *, void *)
{
    if (DShowInput *input = InputOf(props))
        input->QueueAction(Action::ConfigCrossbar1);
    return false;
}

} // namespace

// Builds the whole sheet. The input may be null, in which case the buttons do nothing and the
// first one reads "Activate".
obs_properties_t *GetProperties(DShowInput *input)
{
    obs_properties_t *props = obs_properties_create();
    auto *data = new DevicePropertiesData;
    data->input = input;
    // From here the sheet owns the data; the callbacks get the same raw pointer and must not
    // delete it.
    tvc_properties_set_param(props, data, [](void *param) { delete static_cast<DevicePropertiesData *>(param); });
    cw_handle_t watch = input ? input->Watch() : nullptr;

    obs_property_t *p = obs_properties_add_list(props, TVC_CAMERA_DEVICE_ID, T("Device"), OBS_COMBO_TYPE_LIST,
                                                OBS_COMBO_FORMAT_STRING);
    obs_property_set_modified_callback2(p, OnDeviceIdModified, data);
    // Each enumeration is bracketed by marks 1 and 0 on the input's watch; keep the pair around
    // the call if it moves.
    cw_update_enum_mark(watch, 1);
    DShow::Device::EnumVideoDevices(data->devices);
    cw_update_enum_mark(watch, 0);
    // The row's value encodes name and path together, which lets SyncDeviceList() name the device
    // later when it is gone.
    for (const DShow::VideoDevice &device : data->devices)
        obs_property_list_add_string(p, DShow::ToUtf8(device.name).c_str(),
                                     EncodeDeviceId(device.name, device.path).c_str());

    p = obs_properties_add_button_group(props, "button group", "");
    obs_property_button_group_add_item(p, "activate", T(input && input->IsActive() ? "Deactivate" : "Activate"),
                                       true, OnActivateClicked);
    obs_property_button_group_add_item(p, "video_config", T("ConfigureVideo"), true, OnVideoConfigClicked);
    obs_property_button_group_add_item(p, "xbar_config", T("ConfigureCrossbar"), true, OnCrossbarConfigClicked);

    obs_properties_add_bool(props, TVC_CAMERA_DEACTIVATE_WHEN_NOT_SHOWING, T("DeactivateWhenNotShowing"));
    p = obs_properties_add_list(props, TVC_CAMERA_RES_TYPE, T("ResFPSType"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    // These numbers are stored in the settings and tested in the callbacks, where 1 means custom,
    // so they must not be renumbered.
    obs_property_list_add_int(p, T("ResFPSType.DevPreferred"), 0);
    obs_property_list_add_int(p, T("ResFPSType.Custom"), 1);
    obs_property_set_modified_callback2(p, OnResTypeModified, data);
    // The resolution list starts empty; its rows come from OnDeviceIdModified(), those of the rate
    // and format lists from the Fill functions.
    p = obs_properties_add_list(props, TVC_CAMERA_RESOLUTION, T("Resolution"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_set_modified_callback2(p, OnResolutionModified, data);
    p = obs_properties_add_list(props, TVC_CAMERA_FRAME_INTERVAL, "FPS", OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    obs_property_set_modified_callback2(p, OnFrameIntervalModified, data);
    p = obs_properties_add_list(props, TVC_CAMERA_VIDEO_FORMAT, T("VideoFormat"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    obs_property_set_modified_callback2(p, OnVideoFormatModified, data);
    p = obs_properties_add_list(props, TVC_CAMERA_COLOR_SPACE, T("ColorSpace"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(p, T("ColorSpace.Default"), "default");
    obs_property_list_add_string(p, "709", "709");
    obs_property_list_add_string(p, "601", "601");
    p = obs_properties_add_list(props, TVC_CAMERA_COLOR_RANGE, T("ColorRange"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(p, T("ColorRange.Default"), "default");
    obs_property_list_add_string(p, T("ColorRange.Partial"), "partial");
    obs_property_list_add_string(p, T("ColorRange.Full"), "full");
    p = obs_properties_add_list(props, TVC_CAMERA_BUFFERING, T("Buffering"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    obs_property_set_long_description(p, T("Buffering.ToolTip"));
    obs_property_list_add_int(p, T("Buffering.AutoDetect"), 0);
    obs_property_list_add_int(p, T("Buffering.Enable"), 1);
    obs_property_list_add_int(p, T("Buffering.Disable"), 2);
    obs_properties_add_bool(props, TVC_CAMERA_FLIP_VERTICALLY, T("FlipVertically"));

    cw_update_enum_mark(watch, 1);
    DShow::Device::EnumAudioDevices(data->audioDevices);
    cw_update_enum_mark(watch, 0);
    p = obs_properties_add_list(props, TVC_CAMERA_AUDIO_OUTPUT_MODE, T("AudioOutputMode"), OBS_COMBO_TYPE_LIST,
                                OBS_COMBO_FORMAT_INT);
    obs_property_list_add_int(p, T("AudioOutputMode.Capture"), 0);
    obs_property_list_add_int(p, T("AudioOutputMode.DirectSound"), 1);
    obs_property_list_add_int(p, T("AudioOutputMode.WaveOut"), 2);
    // With no audio device there is nothing to choose, so the check box and its list are left out.
    if (data->audioDevices.empty())
        return props;
    p = obs_properties_add_bool(props, TVC_CAMERA_USE_CUSTOM_AUDIO_DEVICE, T("UseCustomAudioDevice"));
    // The check box shows or hides the list added next.
    obs_property_set_modified_callback2(p, OnCustomAudioModified, data);
    p = obs_properties_add_list(props, TVC_CAMERA_AUDIO_DEVICE_ID, T("AudioDevice"), OBS_COMBO_TYPE_LIST,
                                OBS_COMBO_FORMAT_STRING);
    for (const DShow::AudioDevice &device : data->audioDevices)
        obs_property_list_add_string(p, DShow::ToUtf8(device.name).c_str(),
                                     EncodeDeviceId(device.name, device.path).c_str());
    return props;
}

} // namespace dshowinput

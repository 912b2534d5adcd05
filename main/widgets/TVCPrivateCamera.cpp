/*
 * Finds a camera source that already captures a device or creates a private one, and passes a
 * native window id to a source. The lookup runs as an enumeration callback that reports through a
 * small struct on the caller's stack. Whether the source was found or created, the caller receives
 * one reference and has to release it.
 */
#include "TVCPrivateCamera.h"

#include "obs-ext-camera-keys.h"
#include "obs-ext-capture.h"
#include "obs-test-ext.h"

#include <obs.hpp>

#include <cstring>

namespace {

struct CameraMatch {
    const char *deviceId;
    obs_source_t *found = nullptr;
};

bool isCameraId(const char *id)
{
    return id && (std::strcmp(id, "dshow_input") == 0 || std::strcmp(id, "dshow_input_obs") == 0);
}

// Returning true keeps the enumeration going; false ends it at the first match.
bool matchCamera(void *param, obs_source_t *source)
{
    auto *match = static_cast<CameraMatch *>(param);
    if (!isCameraId(obs_source_get_id(source)))
        return true;
    obs_data_t *settings = obs_source_get_settings(source);
    // Compared before the settings are released, because the device id string belongs to them.
    const bool same = obs_data_get_bool(settings, TVC_CAMERA_ACTIVE)
                      && std::strcmp(obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID), match->deviceId) == 0;
    obs_data_release(settings);
    if (!same || !obs_source_get_capture_valid(source, nullptr))
        return true;
    // The enumeration lends the source only for this call, so the match takes its own reference.
    // If none can be had, the search goes on.
    match->found = obs_source_get_ref(source);
    return !match->found;
}

} // namespace

obs_source_t *tvc_create_private_camera_source(const char *deviceId, const char *name)
{
    if (!deviceId)
        return nullptr;
    CameraMatch match{deviceId};
    obs_enum_sources(matchCamera, &match);
    if (match.found)
        return match.found;
    obs_data_t *settings = obs_data_create();
    obs_data_set_string(settings, TVC_CAMERA_DEVICE_ID, deviceId);
    obs_source_t *source = obs_source_create_private("dshow_input", name, settings);
    obs_data_release(settings);
    return source;
}

void SetSourceOwnerWindow(obs_source_t *source, quint64 hwnd)
{
    if (!source)
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "owner");
    obs_data_set_int(command, "hwnd", static_cast<long long>(hwnd));
    obs_source_set_private_data(source, command);
    obs_source_release(source);
}

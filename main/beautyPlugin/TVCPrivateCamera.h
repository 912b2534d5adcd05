#pragma once
// A camera source for a window of its own (the snapshot dialog): the scene's source of the same
// device when one already captures it, so that the device is not opened twice.

#include <obs.h>

// A new reference: an existing "dshow_input" or "dshow_input_obs" source whose settings have
// "active" true and "video_device_id" deviceId and whose capture state is valid; otherwise a new
// private "dshow_input" named name with {"video_device_id": deviceId}. Null when none can be made.
obs_source_t *tvc_create_private_camera_source(const char *deviceId, const char *name);

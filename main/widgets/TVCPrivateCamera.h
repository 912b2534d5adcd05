#pragma once
// A camera source for a window of its own (the snapshot and take-photo dialogs, the properties
// window): the scene's source of the same device when one already captures it, so that the device
// is not opened twice, and the native window that owns the source's picture.

#include <QtGlobal>

#include <obs.h>

// A new reference: an existing "dshow_input" or "dshow_input_obs" source whose settings have
// "active" true and "video_device_id" deviceId and whose capture state is valid; otherwise a new
// private "dshow_input" named name with {"video_device_id": deviceId}. Null when none can be made.
obs_source_t *tvc_create_private_camera_source(const char *deviceId, const char *name);

// Tells the source which native window owns it ({"method": "owner", "hwnd": id}); releases the
// reference it is given.
void SetSourceOwnerWindow(obs_source_t *source, quint64 hwnd);

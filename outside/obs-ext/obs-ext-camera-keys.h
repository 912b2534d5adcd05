#pragma once
// The settings keys of the camera source ("dshow_input"), spelled once: the camera plug-in stores
// them, the capture layer reads them, and the studio's camera dialogs and properties window look
// them up. The texts are the stored ones; a scene collection written before reads the same.
//
// Names: not in stock libobs 29.

// The device, as the capture library names it ("name:path"), and the one chosen before it.
#define TVC_CAMERA_DEVICE_ID "video_device_id"
#define TVC_CAMERA_LAST_DEVICE_ID "last_video_device_id"
// 0 the device's own size and rate, 1 the custom "resolution", "frame_interval" and "video_format".
#define TVC_CAMERA_RES_TYPE "res_type"
#define TVC_CAMERA_RESOLUTION "resolution"
#define TVC_CAMERA_LAST_RESOLUTION "last_resolution"
#define TVC_CAMERA_FRAME_INTERVAL "frame_interval"
#define TVC_CAMERA_VIDEO_FORMAT "video_format"
// Whether the camera captures at all, and whether it stops while no view shows it.
#define TVC_CAMERA_ACTIVE "active"
#define TVC_CAMERA_DEACTIVATE_WHEN_NOT_SHOWING "deactivate_when_not_showing"
#define TVC_CAMERA_SYNCHRONOUS_ACTIVATE "synchronous_activate"
#define TVC_CAMERA_COLOR_SPACE "color_space"
#define TVC_CAMERA_COLOR_RANGE "color_range"
#define TVC_CAMERA_BUFFERING "buffering"
#define TVC_CAMERA_FLIP_VERTICALLY "flip_vertically"
#define TVC_CAMERA_AUTOROTATION "autorotation"
#define TVC_CAMERA_AUDIO_OUTPUT_MODE "audio_output_mode"
#define TVC_CAMERA_USE_CUSTOM_AUDIO_DEVICE "use_custom_audio_device"
#define TVC_CAMERA_AUDIO_DEVICE_ID "audio_device_id"

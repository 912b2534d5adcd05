#pragma once
// The message types of the session's pipe, shared by the session and the camera source.

#include <cstdint>
#include <string>

enum PipeMessageType : std::uint32_t {
    PIPE_MSG_HEARTBEAT = 1,
    PIPE_MSG_SENSETIME_INITED = 2,
    PIPE_MSG_EXCEPTION = 3,
    PIPE_MSG_DSHOW_VALID = 4,
    PIPE_MSG_SEND_DEVICE_NAME = 5,
    PIPE_MSG_IMAGE_NORMAL = 6,
    PIPE_MSG_VIDEO_DEVICE_RESPONSE = 7,
    PIPE_MSG_AUDIO_DEVICE_RESPONSE = 8,
    PIPE_MSG_CAPTURE_IMAGE_RESPONSE = 9,
    PIPE_MSG_SETUP_VIDEO_BUFFERING = 10,
    PIPE_MSG_OPEN_DIALOG = 11,
    PIPE_MSG_VIDEO_DEVICE_REQUEST = 12,
    PIPE_MSG_AUDIO_DEVICE_REQUEST = 13,
    PIPE_MSG_DSHOW_CONFIG = 15,
    PIPE_MSG_BEAUTY_CONFIG = 16,
    PIPE_MSG_SEGMEN_CONFIG = 17,
    PIPE_MSG_AUTO_BEAUTY_CONFIG = 18,
    PIPE_MSG_AUDIO_CONFIG = 19,
    PIPE_MSG_D3D11_CONFIG = 20,
    PIPE_MSG_RENDER_FPS = 21,
    PIPE_MSG_DSHOW_ACTIVE = 22,
    PIPE_MSG_DEINTERLACE_CONFIG = 23,
    PIPE_MSG_EXTRA_INFO = 24,
    PIPE_MSG_NOTIFY_USER_CONFIRM = 26,
    PIPE_MSG_CAPTURE_IMAGE = 27,
};

// The table's name of a known type, else the number in decimal.
std::string GetPipeMessageTypeName(std::uint32_t type);

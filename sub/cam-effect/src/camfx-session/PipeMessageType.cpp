/*
 * Turns a message type number into a readable name by using it as an index into a table.
 */
#include "PipeMessageType.h"

std::string GetPipeMessageTypeName(std::uint32_t type)
{
    // Position equals the enum value, so order matters; the unassigned numbers 0, 14 and 25 hold
    // nullptr and come out as digits, as does 28.
    static const char *const names[] = {
        nullptr, "heartbeat", "sensetime_inited", "exception", "dshow_valid", "send_device_name",
        "image_normal", "video_device_response", "audio_device_response", "capture_image_response",
        "setup_video_buffering", "open_dialog", "video_device_request", "audio_device_request", nullptr,
        "dshow_config", "beauty_config", "segmen_config", "auto_beauty_config", "audio_config",
        "d3d11_config", "render_fps", "dshow_active", "deinterlace_config", "extra_info", nullptr,
        "notify_user_confirm", "capture_image"};
    if (type < sizeof names / sizeof names[0] && names[type])
        return names[type];
    return std::to_string(type);
}

#pragma once
// What an RTMP server needs of the source that owns it: the posted operations that the source
// takes up on its own thread, its output mode, and whether an address may publish.

#include <cstdint>
#include <string>

namespace rtmp {

class RtmpServerOwner {
public:
    virtual ~RtmpServerOwner() = default;
    // libobs media-state numbers: 1 playing, 6 ended.
    virtual void post_media_state(uint8_t state) = 0;
    virtual void post_output_mode_request() = 0;
    virtual void post_resolution(uint32_t width, uint32_t height) = 0;
    // 0 audio and video, 1 video only, 2 audio only.
    virtual int outputMode() const = 0;
    // Whether a publisher from this IPv4 address (dotted form) may publish.
    virtual bool mayPublish(const std::string &address) = 0;
};

} // namespace rtmp

#pragma once
// What an RTMP server needs of the source that owns it: the posted operations that the source
// takes up on its own thread, its output mode, whether an address may publish, and where the
// decoded pictures and sound go.

#include <obs.h>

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
    // Whether a publisher or player from this IPv4 address (dotted form) may publish or play.
    virtual bool mayPublish(const std::string &address) = 0;
    // A decoded picture with the arrival time of its packet (os_gettime_ns, 0 when unknown).
    virtual void output_video(const obs_source_frame2 *, int64_t) {}
    // A decoded block; null: the source has no sound now.
    virtual void output_audio(const obs_source_audio *) {}
    // The source's cached picture goes.
    virtual void clear_video() {}
};

} // namespace rtmp

#pragma once
// Where the v4l2loopback module is loaded with a device labelled "Talvo Cast", the virtual camera
// output also writes its frames there (as I420), so video programs list the camera by that name.

#include "frame-converter.h"

#include <cstdint>
#include <string>
#include <vector>

class LoopbackFeeder {
public:
    ~LoopbackFeeder() { close(); }
    // The device node of the first video device named "Talvo Cast" under the sysfs folder, or
    // empty.
    static std::string findDevice(const std::string &sysfs = "/sys/class/video4linux");
    // False (and nothing fed) without such a device or when it refuses the format.
    bool open(uint32_t cx, uint32_t cy, uint64_t interval);
    void write(const uint8_t *luma, const uint8_t *chroma);
    void close();
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    frame_converter m_converter{};
    std::vector<uint8_t> m_frame, m_nv12;
    uint32_t m_cx = 0, m_cy = 0;
};

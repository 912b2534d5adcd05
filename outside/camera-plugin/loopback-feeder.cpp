/*
 * Finds a loopback video node by its sysfs name, sets it to I420 at the caller's size, and pushes
 * frames into it. A successful open() sizes the buffers and sets up the converter that write()
 * relies on; write() joins the two source planes, converts them and hands the result to the device
 * in one call. The descriptor doubles as the state: while it is negative, write() does nothing.
 */
#include "loopback-feeder.h"

#include <obs-module.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr char kDeviceName[] = "Talvo Cast";

// Retries when a signal interrupts the call, so a negative result is a real failure.
int xioctl(int fd, unsigned long request, void *argument)
{
    int result;
    do
        result = ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

std::string LoopbackFeeder::findDevice(const std::string &sysfs)
{
    DIR *dir = opendir(sysfs.c_str());
    if (!dir)
        return {};
    std::vector<std::string> nodes;
    while (dirent *entry = readdir(dir)) {
        const std::string node = entry->d_name;
        if (node.rfind("video", 0) != 0)
            continue;
        std::ifstream nameFile(sysfs + "/" + node + "/name");
        std::string name;
        std::getline(nameFile, name);
        if (name == kDeviceName)
            nodes.push_back(node);
    }
    closedir(dir);
    if (nodes.empty())
        return {};
    // video2 before video10.
    std::sort(nodes.begin(), nodes.end(), [](const std::string &a, const std::string &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return "/dev/" + nodes.front();
}

bool LoopbackFeeder::open(uint32_t cx, uint32_t cy, uint64_t interval)
{
    // Reopening drops the earlier descriptor first, so a failed open leaves the feeder closed.
    close();
    const std::string device = findDevice();
    if (device.empty())
        return false;
    const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability caps{};
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    format.fmt.pix.width = cx;
    format.fmt.pix.height = cy;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUV420;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = cx;
    // I420 takes 12 bits per pixel: 1280x720 gives 921600 luma plus 460800 chroma bytes, 1382400
    // in all.
    format.fmt.pix.sizeimage = cx * cy * 3 / 2;
    format.fmt.pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
    // Only a loopback device takes frames written to it.
    if (xioctl(fd, VIDIOC_QUERYCAP, &caps) != 0 || std::strcmp(reinterpret_cast<char *>(caps.driver), "v4l2 loopback") != 0
        || xioctl(fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.width != cx || format.fmt.pix.height != cy
        || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUV420) {
        ::close(fd);
        return false;
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    // The interval counts 100 ns units: 333333 over 10000000 is about 30 frames per second. The
    // result is ignored, so a refused rate doesn't fail the open.
    parm.parm.output.timeperframe.numerator = uint32_t(interval);
    parm.parm.output.timeperframe.denominator = 10000000;
    xioctl(fd, VIDIOC_S_PARM, &parm);
    m_fd = fd;
    m_cx = cx;
    m_cy = cy;
    frame_converter_set(&m_converter, FRAME_CONVERTER_I420, int32_t(cx), int32_t(cy), int32_t(cx), int32_t(cy));
    m_frame.resize(size_t(cx) * cy * 3 / 2);
    m_nv12.resize(m_frame.size());
    blog(LOG_INFO, "[vcam] Feeding the loopback device %s (%ux%u).", device.c_str(), cx, cy);
    return true;
}

// Both planes must be tightly packed, with no row padding, since each is copied as one block.
void LoopbackFeeder::write(const uint8_t *luma, const uint8_t *chroma)
{
    if (m_fd < 0)
        return;
    const size_t lumaSize = size_t(m_cx) * m_cy;
    std::memcpy(m_nv12.data(), luma, lumaSize);
    // Interleaved chroma follows the luma directly, at half its size.
    std::memcpy(m_nv12.data() + lumaSize, chroma, lumaSize / 2);
    frame_converter_convert(&m_converter, m_frame.data(), m_nv12.data());
    // A device nobody reads may refuse the frame (EAGAIN): it is dropped, never waited for.
    if (::write(m_fd, m_frame.data(), m_frame.size()) < 0 && errno != EAGAIN)
        close();
}

void LoopbackFeeder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a repeated close harmless, including the destructor's.
    m_fd = -1;
}

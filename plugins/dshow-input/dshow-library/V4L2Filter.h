#pragma once
// A V4L2 capture node as a source filter: its formats, sizes and intervals as capabilities,
// formats set with VIDIOC_S_FMT and S_PARM, four mmap buffers streamed by a thread of its own,
// its controls and inputs for the configuration dialog. Identity comes from udev.

#include "Filter.h"

#include <poll.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace DShow {

struct V4L2NodeInfo {
    std::string node;       // /dev/videoN
    std::string path;       // its /dev/v4l/by-path/ name (the node when it has none)
    std::string name;       // the card's name
    std::u16string instanceId;
    std::u16string parentId;
    std::string usbDevice;  // sysfs path of the USB device above the node, for its sound card
};

// The calls made on V4L2 nodes. The machine's own go to udev and libv4l2; a stand-in (a fake
// device in tests) takes their place for every filter made after it is set.
class DSHOW_EXPORT V4L2Devices {
public:
    virtual ~V4L2Devices() = default;
    // The capture nodes present now, each once.
    virtual std::vector<V4L2NodeInfo> List() = 0;
    // As open(), ioctl(), mmap() and munmap(): -1 (MAP_FAILED) with errno on failure.
    virtual int Open(const std::string &node) = 0;
    virtual void Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void *argument) = 0;
    virtual void *Map(int fd, size_t length, int64_t offset) = 0;
    virtual void Unmap(void *data, size_t length) = 0;
    // As poll() without a time-out over the node (fds[0]) and the filter's wake event (fds[1]).
    virtual int Poll(pollfd fds[2]) = 0;
};

// Null puts the machine's own back.
DSHOW_EXPORT void SetV4L2Devices(std::shared_ptr<V4L2Devices> devices);

// The capture nodes present now, each once.
std::vector<V4L2NodeInfo> ListV4L2Nodes();
// The sysfs path of the USB device above a sound card's sysfs path; empty when there is none.
std::string UsbDeviceOfSysfsPath(const std::string &sysfsPath);

// V4L2 pixel formats and the library's formats; false for a format without a counterpart.
DSHOW_EXPORT bool V4L2ToVideoFormat(uint32_t pixelFormat, VideoFormat &format);

class V4L2Filter : public SourceFilter {
public:
    explicit V4L2Filter(V4L2NodeInfo info);
    ~V4L2Filter() override;

    bool Open();
    std::u16string Name() const override;
    std::u16string Path() const override;
    std::vector<OutputPin *> Pins() override;
    HRESULT Run() override;
    void Stop() override;

    std::vector<DeviceControl> Controls() override;
    bool SetControl(uint32_t id, int64_t value) override;
    std::vector<DeviceInput> Inputs() override;
    int CurrentInput() override;
    bool SelectInput(uint32_t index) override;

private:
    class Pin;
    struct Buffer {
        void *data = nullptr;
        size_t length = 0;
    };

    int Ioctl(unsigned long request, void *argument) const;
    HRESULT StartStreaming();
    void StopStreaming();
    void Stream();

    V4L2NodeInfo m_info;
    std::shared_ptr<V4L2Devices> m_devices;
    int m_fd = -1;
    int m_wake = -1;
    std::unique_ptr<Pin> m_pin;
    std::vector<Buffer> m_buffers;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_streaming = false;
    bool m_oversizeWarned = false;
};

} // namespace DShow

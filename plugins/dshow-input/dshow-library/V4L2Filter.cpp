#include "V4L2Filter.h"

#include "DShowLog.h"
#include "Text.h"

#include <libudev.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>

namespace DShow {

// Leaves format untouched when it returns false, so callers read it only after true.
// GetCapabilities and Open skip such formats, and GetFormat answers E_NOTIMPL.
bool V4L2ToVideoFormat(uint32_t pixelFormat, VideoFormat &format)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV: format = VideoFormat::YUY2; return true;
    case V4L2_PIX_FMT_UYVY: format = VideoFormat::UYVY; return true;
    case V4L2_PIX_FMT_YVYU: format = VideoFormat::YVYU; return true;
    case V4L2_PIX_FMT_NV12: format = VideoFormat::NV12; return true;
    case V4L2_PIX_FMT_YUV420: format = VideoFormat::I420; return true;
    case V4L2_PIX_FMT_YVU420: format = VideoFormat::YV12; return true;
    case V4L2_PIX_FMT_GREY: format = VideoFormat::Y800; return true;
    // Two V4L2 codes share one library format here, as they do for MJPEG and JPEG below. The way
    // back in SetFormat is therefore not exact: XRGB asks for XBGR32 and MJPEG for
    // V4L2_PIX_FMT_MJPEG.
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32: format = VideoFormat::XRGB; return true;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: format = VideoFormat::MJPEG; return true;
    case V4L2_PIX_FMT_H264: format = VideoFormat::H264; return true;
    default: return false;
    }
}

namespace {

// Builds an upper-case id in the style of a Windows device instance path. The USB parent is tried
// before the PCI one, because a USB camera usually has a PCI host controller above it and would
// otherwise get the controller's id. With neither parent the id is empty.
std::u16string UdevId(udev_device *device)
{
    udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    char text[512];
    if (usb) {
        const char *vendor = udev_device_get_sysattr_value(usb, "idVendor");
        const char *product = udev_device_get_sysattr_value(usb, "idProduct");
        const char *serial = udev_device_get_sysattr_value(usb, "serial");
        // With idVendor 1a2b, idProduct 3c4d and no serial on port 1-4, the text is
        // USB\VID_1A2B&PID_3C4D\1-4 after upper-casing. The port name keeps two equal cameras
        // without serials apart.
        std::snprintf(text, sizeof text, "USB\\VID_%s&PID_%s\\%s", vendor ? vendor : "0000", product ? product : "0000",
                      serial ? serial : udev_device_get_sysname(usb));
        return AsciiUpper(FromUtf8(text));
    }
    if (udev_device *pci = udev_device_get_parent_with_subsystem_devtype(device, "pci", nullptr)) {
        // PCI attributes in sysfs carry a 0x prefix, which is cut off: "0x12ab" gives "12ab". A
        // missing value, or one with nothing after the prefix, becomes "0000".
        auto hex = [pci](const char *attribute) {
            const char *value = udev_device_get_sysattr_value(pci, attribute);
            return value && std::strlen(value) > 2 ? std::string(value + 2) : std::string("0000");
        };
        std::snprintf(text, sizeof text, "PCI\\VEN_%s&DEV_%s&SUBSYS_%s%s\\%s", hex("vendor").c_str(),
                      hex("device").c_str(), hex("subsystem_device").c_str(), hex("subsystem_vendor").c_str(),
                      udev_device_get_sysname(pci));
        return AsciiUpper(FromUtf8(text));
    }
    return {};
}

// Declared ahead because MachineDevices::List calls it and its definition comes after the class.
std::vector<V4L2NodeInfo> MachineNodes();

class MachineDevices : public V4L2Devices {
public:
    std::vector<V4L2NodeInfo> List() override { return MachineNodes(); }
    // O_NONBLOCK makes a dequeue with no frame ready fail with EAGAIN. Without it Stream could
    // hang inside the ioctl, where the wake event can't reach it, and Stop would wait in join.
    int Open(const std::string &node) override { return v4l2_open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); }
    void Close(int fd) override { v4l2_close(fd); }
    int Ioctl(int fd, unsigned long request, void *argument) override { return v4l2_ioctl(fd, request, argument); }
    void *Map(int fd, size_t length, int64_t offset) override
    {
        return v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    }
    void Unmap(void *data, size_t length) override { v4l2_munmap(data, length); }
    // With no time-out, only the node, the wake event or a signal ends the wait, so Stop has to
    // write to the wake event.
    int Poll(pollfd fds[2]) override { return poll(fds, 2, -1); }
};

// Guards the g_devices pointer only. Calls on the object it points to are made outside this lock.
std::mutex g_devicesLock;
std::shared_ptr<V4L2Devices> g_devices;

// Makes the machine's devices on first use, and again after SetV4L2Devices was given null. The
// returned copy keeps the object alive for its holder even when another one is set meanwhile.
std::shared_ptr<V4L2Devices> CurrentDevices()
{
    std::lock_guard<std::mutex> lock(g_devicesLock);
    if (!g_devices)
        g_devices = std::make_shared<MachineDevices>();
    return g_devices;
}

std::vector<V4L2NodeInfo> MachineNodes()
{
    std::vector<V4L2NodeInfo> nodes;
    udev *context = udev_new();
    if (!context)
        return nodes;
    udev_enumerate *walk = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(walk, "video4linux");
    udev_enumerate_scan_devices(walk);
    for (udev_list_entry *entry = udev_enumerate_get_list_entry(walk); entry; entry = udev_list_entry_get_next(entry)) {
        udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        const char *node = udev_device_get_devnode(device);
        const char *capabilities = udev_device_get_property_value(device, "ID_V4L_CAPABILITIES");
        // A node without the udev property is kept, since nothing speaks against it yet; the
        // capability check in Open decides later. A node whose property lacks ":capture:" is left
        // out here.
        if (node && (!capabilities || std::strstr(capabilities, ":capture:"))) {
            V4L2NodeInfo info;
            info.node = node;
            info.path = node;
            for (udev_list_entry *link = udev_device_get_devlinks_list_entry(device); link;
                 link = udev_list_entry_get_next(link)) {
                const char *name = udev_list_entry_get_name(link);
                // 17 is the length of the prefix "/dev/v4l/by-path/". The first such link wins,
                // and without one the path stays the node name set above.
                if (name && std::strncmp(name, "/dev/v4l/by-path/", 17) == 0) {
                    info.path = name;
                    break;
                }
            }
            const char *name = udev_device_get_sysattr_value(device, "name");
            info.name = name ? name : node;
            info.instanceId = UdevId(device);
            // The parents udev returns belong to the child device and are not unreferenced on
            // their own. They and their strings last until device is released below, so what is
            // needed is copied into info first.
            if (udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
                info.usbDevice = udev_device_get_syspath(usb);
                // Starting from the USB device itself, the next usb_device above it is the hub it
                // is plugged into. Without one, parentId stays empty.
                if (udev_device *hub = udev_device_get_parent_with_subsystem_devtype(usb, "usb", "usb_device"))
                    info.parentId = UdevId(hub);
            }
            nodes.push_back(std::move(info));
        }
        udev_device_unref(device);
    }
    udev_enumerate_unref(walk);
    udev_unref(context);
    return nodes;
}

} // namespace

void SetV4L2Devices(std::shared_ptr<V4L2Devices> devices)
{
    std::lock_guard<std::mutex> lock(g_devicesLock);
    g_devices = std::move(devices);
}

std::vector<V4L2NodeInfo> ListV4L2Nodes()
{
    return CurrentDevices()->List();
}

// Lets a sound card be matched with a camera: the result compares equal to V4L2NodeInfo::usbDevice
// when both sit on the same USB device.
std::string UsbDeviceOfSysfsPath(const std::string &sysfsPath)
{
    if (sysfsPath.empty())
        return {};
    std::string result;
    udev *context = udev_new();
    if (!context)
        return result;
    // udev wants the full path, so "/devices/x" becomes "/sys/devices/x", while a path that
    // already starts with "/sys/" is used as it is.
    const std::string full = sysfsPath.compare(0, 5, "/sys/") == 0 ? sysfsPath : "/sys" + sysfsPath;
    if (udev_device *device = udev_device_new_from_syspath(context, full.c_str())) {
        if (udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device"))
            result = udev_device_get_syspath(usb);
        udev_device_unref(device);
    }
    udev_unref(context);
    return result;
}

// The filter's one output pin, in one of two forms fixed by Open. The capture form offers and sets
// video formats through the filter's Ioctl. The transport form has one fixed MPEG-2 transport
// stream type and refuses capabilities and SetFormat with E_NOTIMPL.
class V4L2Filter::Pin : public OutputPin {
public:
    explicit Pin(V4L2Filter *filter, bool transport) : m_filter(filter), m_transport(transport) {}

    GUID MajorType() const override { return m_transport ? MEDIATYPE_Stream : MEDIATYPE_Video; }
    PinKind Kind() const override { return m_transport ? PinKind::Named : PinKind::Capture; }
    std::string Name() const override { return m_transport ? "TS Out" : "Capture"; }
    bool HasStreamConfig() const override { return !m_transport; }

    static OwnedMediaType TypeOf(VideoFormat format, uint32_t width, uint32_t height, int64_t interval)
    {
        const bool rgb = format == VideoFormat::XRGB;
        // Nodes deliver top-down pictures: RGB says so with a negative height.
        return MakeVideoMediaType(format, int32_t(width), rgb ? -int32_t(height) : int32_t(height), interval);
    }

    // Walks formats, then sizes, then intervals, each by counting an index up until the driver
    // refuses it. That refusal is the normal end of a list, so the result is S_OK even when
    // nothing was added.
    HRESULT GetCapabilities(std::vector<PinCapability> &caps) override
    {
        if (m_transport)
            return E_NOTIMPL;
        for (uint32_t i = 0;; ++i) {
            v4l2_fmtdesc desc{};
            desc.index = i;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (m_filter->Ioctl(VIDIOC_ENUM_FMT, &desc) < 0)
                break;
            VideoFormat format;
            // Emulated formats are ones libv4l2 converts to in software. Skipping them leaves the
            // formats the node delivers itself.
            if ((desc.flags & V4L2_FMT_FLAG_EMULATED) || !V4L2ToVideoFormat(desc.pixelformat, format))
                continue;
            for (uint32_t s = 0;; ++s) {
                v4l2_frmsizeenum size{};
                size.index = s;
                size.pixel_format = desc.pixelformat;
                if (m_filter->Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                    break;
                PinCapability cap;
                cap.hasCaps = true;
                // Keeps the size limits in step with the type from TypeOf: XRGB at 640x480 gives a
                // height of -480, YUY2 at the same size gives 480.
                const int32_t sign = format == VideoFormat::XRGB ? -1 : 1;
                uint32_t w = 0, h = 0;
                if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    w = size.discrete.width;
                    h = size.discrete.height;
                    cap.video.MinOutputSizeCX = cap.video.MaxOutputSizeCX = int32_t(w);
                    cap.video.MinOutputSizeCY = cap.video.MaxOutputSizeCY = sign * int32_t(h);
                    cap.video.OutputGranularityX = cap.video.OutputGranularityY = 1;
                } else {
                    // A stepwise or continuous answer describes a whole range at once. Its largest
                    // size stands for it in the type and in the interval query, while the limits
                    // keep both ends.
                    w = size.stepwise.max_width;
                    h = size.stepwise.max_height;
                    cap.video.MinOutputSizeCX = int32_t(size.stepwise.min_width);
                    cap.video.MinOutputSizeCY = sign * int32_t(size.stepwise.min_height);
                    cap.video.MaxOutputSizeCX = int32_t(w);
                    cap.video.MaxOutputSizeCY = sign * int32_t(h);
                    // A step of 0 would be useless as a granularity, so it is raised to 1.
                    cap.video.OutputGranularityX = int32_t(std::max(1u, size.stepwise.step_width));
                    cap.video.OutputGranularityY = int32_t(std::max(1u, size.stepwise.step_height));
                }
                int64_t minInterval = 0, maxInterval = 0;
                for (uint32_t k = 0;; ++k) {
                    v4l2_frmivalenum interval{};
                    interval.index = k;
                    interval.pixel_format = desc.pixelformat;
                    interval.width = w;
                    interval.height = h;
                    if (m_filter->Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) < 0)
                        break;
                    // Turns seconds as a fraction into units of 100 ns, rounding down: 1/30 gives
                    // 333333 and 1001/30000 gives 333666. The 64-bit product keeps large
                    // numerators from overflowing, and a zero denominator gives 0 instead of a
                    // division by zero.
                    auto hundreds = [](const v4l2_fract &f) {
                        return f.denominator ? int64_t(f.numerator) * 10000000 / f.denominator : 0;
                    };
                    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                        const int64_t value = hundreds(interval.discrete);
                        // 0 means no interval seen yet, so the first value is taken as it is; a
                        // plain minimum would stay at 0. Intervals 1/30 and 1/15 end as 333333 and
                        // 666666.
                        minInterval = minInterval ? std::min(minInterval, value) : value;
                        maxInterval = std::max(maxInterval, value);
                    } else {
                        minInterval = hundreds(interval.stepwise.min);
                        maxInterval = hundreds(interval.stepwise.max);
                        break;
                    }
                }
                // A driver that lists no intervals, or whose shortest comes out as 0, is given 30
                // frames per second for both limits.
                if (!minInterval)
                    minInterval = maxInterval = 333333;
                cap.video.MinFrameInterval = minInterval;
                cap.video.MaxFrameInterval = maxInterval;
                // The shortest interval goes into the type, so the capability's own type stands
                // for the highest frame rate at that size.
                cap.type = TypeOf(format, w, h, minInterval);
                caps.push_back(std::move(cap));
                // A range has only one entry. Asking for further indexes could only repeat it or
                // fail.
                if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                    break;
            }
        }
        return S_OK;
    }

    // One type for each capability. For the transport form GetCapabilities adds nothing, so the
    // list is left as it came and the result is still S_OK.
    HRESULT EnumMediaTypes(std::vector<OwnedMediaType> &types) override
    {
        std::vector<PinCapability> caps;
        GetCapabilities(caps);
        for (PinCapability &cap : caps)
            types.push_back(cap.type);
        return S_OK;
    }

    // Asks the driver for the format in force instead of remembering what SetFormat asked for,
    // because a driver may adjust a requested size. Stream relies on this after a source change to
    // learn the new resolution.
    HRESULT GetFormat(OwnedMediaType &type) override
    {
        if (m_transport) {
            type = OwnedMediaType();
            type->majortype = MEDIATYPE_Stream;
            type->subtype = MEDIASUBTYPE_MPEG2_TRANSPORT;
            return S_OK;
        }
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_filter->Ioctl(VIDIOC_G_FMT, &fmt) < 0)
            return HResultFromErrno(errno);
        VideoFormat format;
        if (!V4L2ToVideoFormat(fmt.fmt.pix.pixelformat, format))
            return E_NOTIMPL;
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Stays at 30 frames per second when the driver can't tell its interval or gives a zero
        // denominator.
        int64_t interval = 333333;
        if (m_filter->Ioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.denominator)
            interval = int64_t(parm.parm.capture.timeperframe.numerator) * 10000000 /
                       parm.parm.capture.timeperframe.denominator;
        type = TypeOf(format, fmt.fmt.pix.width, fmt.fmt.pix.height, interval);
        return S_OK;
    }

    // Sets the size and pixel format first, then the frame interval. A refused S_FMT is an error,
    // but a refused interval is not: many nodes have a fixed rate, and the format already holds by
    // then.
    HRESULT SetFormat(const AM_MEDIA_TYPE &type) override
    {
        if (m_transport)
            return E_NOTIMPL;
        VideoFormat format;
        const BITMAPINFOHEADER *bmi = GetBitmapInfoHeader(type);
        if (!bmi || !GetMediaTypeVFormat(type, format))
            return E_INVALIDARG;
        uint32_t pixel = 0;
        switch (format) {
        case VideoFormat::YUY2: pixel = V4L2_PIX_FMT_YUYV; break;
        case VideoFormat::UYVY: pixel = V4L2_PIX_FMT_UYVY; break;
        case VideoFormat::YVYU: pixel = V4L2_PIX_FMT_YVYU; break;
        case VideoFormat::NV12: pixel = V4L2_PIX_FMT_NV12; break;
        case VideoFormat::I420: pixel = V4L2_PIX_FMT_YUV420; break;
        case VideoFormat::YV12: pixel = V4L2_PIX_FMT_YVU420; break;
        case VideoFormat::Y800: pixel = V4L2_PIX_FMT_GREY; break;
        case VideoFormat::XRGB: pixel = V4L2_PIX_FMT_XBGR32; break;
        case VideoFormat::MJPEG: pixel = V4L2_PIX_FMT_MJPEG; break;
        case VideoFormat::H264: pixel = V4L2_PIX_FMT_H264; break;
        default: return E_INVALIDARG;
        }
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = uint32_t(bmi->biWidth);
        // The sign of biHeight only tells the row order, and V4L2 wants a plain count: -480 and
        // 480 both ask for 480 rows.
        fmt.fmt.pix.height = uint32_t(bmi->biHeight < 0 ? -bmi->biHeight : bmi->biHeight);
        fmt.fmt.pix.pixelformat = pixel;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (m_filter->Ioctl(VIDIOC_S_FMT, &fmt) < 0)
            return HResultFromErrno(errno);
        // Both the format type and the block's length are checked before pbFormat is read as a
        // VIDEOINFOHEADER. Otherwise, or with an interval of 0, the driver keeps its own rate.
        if (const auto *vih = type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)
                                  ? reinterpret_cast<const VIDEOINFOHEADER *>(type.pbFormat)
                                  : nullptr;
            vih && vih->AvgTimePerFrame > 0) {
            v4l2_streamparm parm{};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The interval is already in units of 100 ns, so over 10000000 it is a fraction of a
            // second: 333333/10000000 is about 1/30.
            parm.parm.capture.timeperframe.numerator = uint32_t(vih->AvgTimePerFrame);
            parm.parm.capture.timeperframe.denominator = 10000000;
            m_filter->Ioctl(VIDIOC_S_PARM, &parm);
        }
        return S_OK;
    }

    // Stream's way to Deliver. It runs on the streaming thread, and the sample's data points into
    // a mapped buffer that goes back to the driver after the call.
    void Send(MediaSample &sample) { Deliver(sample); }

private:
    // Not owned: the filter owns this pin through m_pin, so the pointer holds for as long as the
    // pin exists.
    V4L2Filter *m_filter;
    bool m_transport;
};

// Keeps the devices object current at this moment. The descriptor is opened, used and closed
// through the same object, even if another one is set in between.
V4L2Filter::V4L2Filter(V4L2NodeInfo info) : m_info(std::move(info)), m_devices(CurrentDevices()) {}

// Stop comes first, because the thread still polls both descriptors and uses the buffers. The wake
// event was made by eventfd and not by m_devices, so it is closed with plain close.
V4L2Filter::~V4L2Filter()
{
    Stop();
    if (m_fd >= 0)
        m_devices->Close(m_fd);
    if (m_wake >= 0)
        close(m_wake);
}

// Repeats a call broken off by a signal, so callers see only real failures. errno is still that of
// the last try, and callers read it right after.
int V4L2Filter::Ioctl(unsigned long request, void *argument) const
{
    int ret;
    do {
        ret = m_devices->Ioctl(m_fd, request, argument);
    } while (ret < 0 && errno == EINTR);
    return ret;
}

// Returns false on the first thing missing and leaves an opened descriptor to the destructor.
// Until the node has passed the checks there is no pin, so Pins is empty and Run does nothing.
bool V4L2Filter::Open()
{
    m_fd = m_devices->Open(m_info.node);
    if (m_fd < 0)
        return false;
    v4l2_capability caps{};
    if (Ioctl(VIDIOC_QUERYCAP, &caps) < 0)
        return false;
    // With V4L2_CAP_DEVICE_CAPS set, capabilities covers the whole physical device, and only
    // device_caps speaks for this node. A camera's metadata node could otherwise pass as a capture
    // node.
    const uint32_t device = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(device & V4L2_CAP_VIDEO_CAPTURE) || !(device & V4L2_CAP_STREAMING))
        return false;
    // A node whose only format is a transport stream has a "TS Out" pin instead of a capture pin.
    bool raw = false, transport = false;
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(VIDIOC_ENUM_FMT, &desc) < 0)
            break;
        VideoFormat format;
        if (desc.pixelformat == V4L2_PIX_FMT_MPEG)
            transport = true;
        else if (V4L2ToVideoFormat(desc.pixelformat, format))
            raw = true;
    }
    // Neither a format the library knows nor a transport stream: the pin would have nothing to
    // deliver.
    if (!raw && !transport)
        return false;
    // One known raw or compressed video format is enough for a capture pin, even if the node also
    // offers MPEG.
    m_pin = std::make_unique<Pin>(this, !raw);
    // Non-blocking, so the read in Stop returns at once when the counter is already 0.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_wake >= 0;
}

std::u16string V4L2Filter::Name() const
{
    return FromUtf8(m_info.name);
}

std::u16string V4L2Filter::Path() const
{
    return FromUtf8(m_info.path);
}

std::vector<OutputPin *> V4L2Filter::Pins()
{
    if (!m_pin)
        return {};
    return {m_pin.get()};
}

// Asks for buffers, maps and queues each, then turns the stream on. It may fail halfway and
// doesn't clean up itself: StopStreaming has to follow, which Run calls at once and Stop calls
// after the thread has ended.
HRESULT V4L2Filter::StartStreaming()
{
    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_REQBUFS, &request) < 0)
        return HResultFromErrno(errno);
    // The driver may grant a different number than the 4 asked for and writes it back to count, so
    // the table and the loop follow that number. Entries start with null data, which tells
    // StopStreaming what was never mapped.
    m_buffers.assign(request.count, Buffer{});
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.index = i;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(VIDIOC_QUERYBUF, &buffer) < 0)
            return HResultFromErrno(errno);
        void *data = m_devices->Map(m_fd, buffer.length, buffer.m.offset);
        if (data == MAP_FAILED)
            return HResultFromErrno(errno);
        // Noted before the buffer is queued, so a failing QBUF still leaves a mapping that
        // StopStreaming can find and undo.
        m_buffers[i] = Buffer{data, buffer.length};
        if (Ioctl(VIDIOC_QBUF, &buffer) < 0)
            return HResultFromErrno(errno);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(VIDIOC_STREAMON, &type) < 0)
        return HResultFromErrno(errno);
    m_streaming = true;
    return S_OK;
}

// Undoes StartStreaming from whatever point it reached, and may be called when nothing was
// started. The order matters: the stream ends before memory is unmapped, and the mappings go
// before the buffers are released.
void V4L2Filter::StopStreaming()
{
    if (m_streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(VIDIOC_STREAMOFF, &type);
        m_streaming = false;
    }
    for (Buffer &buffer : m_buffers) {
        if (buffer.data)
            m_devices->Unmap(buffer.data, buffer.length);
    }
    m_buffers.clear();
    // A request with count 0 releases the driver's buffers. While they exist, drivers commonly
    // refuse a new format with EBUSY.
    v4l2_requestbuffers request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    Ioctl(VIDIOC_REQBUFS, &request);
}

HRESULT V4L2Filter::Run()
{
    // A thread that has ended by itself, after an error or a removal, is still joinable. Run then
    // does nothing until Stop has joined it. A pin that isn't connected is no error either.
    if (m_thread.joinable() || !m_pin || !m_pin->Connected())
        return S_OK;
    const HRESULT hr = StartStreaming();
    if (FAILED(hr)) {
        StopStreaming();
        return hr;
    }
    v4l2_event_subscription subscription{};
    subscription.type = V4L2_EVENT_SOURCE_CHANGE;
    // The result is not checked, because many nodes have no such event and stream without it.
    Ioctl(VIDIOC_SUBSCRIBE_EVENT, &subscription);
    // Cleared before the thread starts, or a Run after a Stop would end at its first look at the
    // flag.
    m_stop = false;
    m_thread = std::thread([this] { Stream(); });
    return S_OK;
}

// Does nothing without a thread. It joins, so it must not be called from the streaming thread,
// which includes whatever the pin's delivery calls.
void V4L2Filter::Stop()
{
    if (!m_thread.joinable())
        return;
    // Set before the write, so the thread finds the flag when the wake event ends its poll.
    m_stop = true;
    const uint64_t one = 1;
    if (write(m_wake, &one, sizeof one) < 0) {
        // the counter is full: the thread wakes anyway
    }
    m_thread.join();
    // Sets the counter back to 0. Left readable, the wake event would end each poll of the next
    // run at once and the loop would spin.
    uint64_t count = 0;
    if (read(m_wake, &count, sizeof count) < 0) {
        // nothing to clear
    }
    v4l2_event_subscription subscription{};
    subscription.type = V4L2_EVENT_ALL;
    Ioctl(VIDIOC_UNSUBSCRIBE_EVENT, &subscription);
    // Only after the join, since the thread reads and rebuilds m_buffers without a lock.
    StopStreaming();
}

// The streaming thread's body. It leaves on m_stop, on a node that has gone, or after reporting an
// error. It never frees the buffers on its way out; that waits for Stop.
void V4L2Filter::Stream()
{
    // The time stamp of the first good frame, or -1 before it. It is kept across a source change,
    // so sample times run on instead of starting again at 0.
    int64_t first = -1;
    // Lives outside the loop because the next sample only points to it. typeChanged stays set
    // until a good, non-empty frame carries the type, so a bad frame in between doesn't lose it.
    OwnedMediaType changed;
    bool typeChanged = false;
    while (!m_stop) {
        pollfd fds[2] = {{m_fd, POLLIN | POLLPRI, 0}, {m_wake, POLLIN, 0}};
        if (m_devices->Poll(fds) < 0) {
            if (errno == EINTR)
                continue;
            ReportError(HResultFromErrno(errno));
            return;
        }
        // Checked before the node's own flags, so nothing is reported or delivered once Stop has
        // been called.
        if (m_stop)
            return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // A node that went away: its removal comes as a device event, not an error.
            if (access(m_info.node.c_str(), F_OK) != 0)
                return;
            ReportError(HResultFromErrno(EIO));
            return;
        }
        if (fds[0].revents & POLLPRI) {
            v4l2_event event{};
            if (Ioctl(VIDIOC_DQEVENT, &event) == 0 && event.type == V4L2_EVENT_SOURCE_CHANGE) {
                // New resolution: buffers are made again for it, and the next sample says so.
                StopStreaming();
                const HRESULT hr = StartStreaming();
                if (FAILED(hr)) {
                    ReportError(hr);
                    return;
                }
                typeChanged = SUCCEEDED(m_pin->GetFormat(changed));
                // The flags in fds belong to the old stream, so the loop polls afresh before
                // dequeuing from the new buffers.
                continue;
            }
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(VIDIOC_DQBUF, &buffer) < 0) {
            // Poll said readable but no frame was there after all; the loop waits again.
            if (errno == EAGAIN)
                continue;
            // The device was unplugged between the poll and the dequeue, which ends the thread as
            // quietly as the check with access above.
            if (errno == ENODEV)
                return;
            // A failed dequeue is a device error, never a sample.
            ReportError(HResultFromErrno(errno));
            return;
        }
        // The index is tested first, since the length is looked up with it. A frame the driver
        // marked as faulty is dropped too, but its buffer is still queued again below.
        const bool valid = buffer.index < m_buffers.size() && buffer.bytesused <= m_buffers[buffer.index].length &&
                           !(buffer.flags & V4L2_BUF_FLAG_ERROR);
        // Warns once in the filter's life, as a driver that does this may do it for every frame.
        if (!valid && buffer.index < m_buffers.size() && buffer.bytesused > m_buffers[buffer.index].length &&
            !m_oversizeWarned) {
            m_oversizeWarned = true;
            LogWarning("V4L2 device '%s': a buffer filled past its length was refused", m_info.name.c_str());
        }
        if (valid && buffer.bytesused > 0) {
            // Seconds and microseconds become units of 100 ns: 5 s and 250000 us give 52500000. If
            // the first frame came at exactly 5 s, the sample starts at 2500000, a quarter of a
            // second.
            const int64_t stamp = int64_t(buffer.timestamp.tv_sec) * 10000000 + int64_t(buffer.timestamp.tv_usec) * 10;
            if (first < 0)
                first = stamp;
            MediaSample sample;
            sample.data = static_cast<unsigned char *>(m_buffers[buffer.index].data);
            sample.size = buffer.bytesused;
            sample.timesValid = true;
            sample.start = stamp - first;
            sample.stop = sample.start;
            if (typeChanged) {
                sample.newType = &changed.get();
                typeChanged = false;
            }
            m_pin->Send(sample);
        }
        // Queued again only after Send has returned, because the driver may then overwrite the
        // memory. Dropped and empty frames take this way too, or the driver would run out of
        // buffers.
        if (buffer.index < m_buffers.size())
            Ioctl(VIDIOC_QBUF, &buffer);
    }
}

// Walks the controls with V4L2_CTRL_FLAG_NEXT_CTRL, where the driver answers with the next id
// above the one given. The first failing query ends the list.
std::vector<DeviceControl> V4L2Filter::Controls()
{
    std::vector<DeviceControl> controls;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Ioctl(VIDIOC_QUERYCTRL, &query) == 0) {
        if (!(query.flags & V4L2_CTRL_FLAG_DISABLED) && query.type != V4L2_CTRL_TYPE_CTRL_CLASS) {
            DeviceControl control;
            control.id = query.id;
            control.name = reinterpret_cast<const char *>(query.name);
            control.minimum = query.minimum;
            control.maximum = query.maximum;
            control.step = query.step;
            control.defaultValue = query.default_value;
            // Types other than these three are shown as Integer.
            control.type = query.type == V4L2_CTRL_TYPE_BOOLEAN ? DeviceControl::Type::Boolean
                           : query.type == V4L2_CTRL_TYPE_MENU   ? DeviceControl::Type::Menu
                           : query.type == V4L2_CTRL_TYPE_BUTTON ? DeviceControl::Type::Button
                                                                 : DeviceControl::Type::Integer;
            v4l2_control value{};
            value.id = query.id;
            // A control that can't be read, such as a button, keeps the value DeviceControl starts
            // with and is still listed.
            if (Ioctl(VIDIOC_G_CTRL, &value) == 0)
                control.value = value.value;
            if (control.type == DeviceControl::Type::Menu) {
                // Menu indexes may have gaps. With a range of 0 to 3 and index 2 refused, the menu
                // holds 0, 1 and 3, each with its own index. The 64-bit counter can't overflow at
                // the largest 32-bit maximum.
                for (int64_t i = query.minimum; i <= query.maximum; ++i) {
                    v4l2_querymenu item{};
                    item.id = query.id;
                    item.index = uint32_t(i);
                    if (Ioctl(VIDIOC_QUERYMENU, &item) == 0)
                        control.menu.emplace_back(i, reinterpret_cast<const char *>(item.name));
                }
            }
            controls.push_back(std::move(control));
        }
        // The driver's answer replaced the id with the plain one it found, so the flag is set
        // anew. This stands outside the test above, or a skipped control would be asked for
        // forever.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

// True when the driver accepted the call. A driver may round the value, so Controls has to be read
// again for the one in force.
bool V4L2Filter::SetControl(uint32_t id, int64_t value)
{
    v4l2_control control{};
    control.id = id;
    control.value = int32_t(value);
    return Ioctl(VIDIOC_S_CTRL, &control) == 0;
}

std::vector<DeviceInput> V4L2Filter::Inputs()
{
    std::vector<DeviceInput> inputs;
    for (uint32_t i = 0;; ++i) {
        v4l2_input input{};
        input.index = i;
        if (Ioctl(VIDIOC_ENUMINPUT, &input) < 0)
            break;
        inputs.push_back(DeviceInput{i, reinterpret_cast<const char *>(input.name)});
    }
    return inputs;
}

// -1 stands for a node that doesn't support inputs or whose query fails; valid indexes start at 0.
int V4L2Filter::CurrentInput()
{
    int index = -1;
    return Ioctl(VIDIOC_G_INPUT, &index) == 0 ? index : -1;
}

bool V4L2Filter::SelectInput(uint32_t index)
{
    int value = int(index);
    return Ioctl(VIDIOC_S_INPUT, &value) == 0;
}

} // namespace DShow

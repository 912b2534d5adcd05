// The V4L2 paths without a camera: a fake node stands in for the machine's V4L2 calls, and a
// DShow::Device lists, configures and streams it as a real one. A buffer filled past its length,
// a failed dequeue, a source change and a node busy in another program.

#include "CaptureTestSupport.h"
#include "V4L2Filter.h"

#include <QtTest>

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <deque>
#include <map>

using namespace DShow;
using namespace capturetest;

namespace {

constexpr char kName[] = "Fake V4L2 Camera";

// One YUYV capture node with two sizes and four mmap buffers. The test hands it filled buffers,
// source changes and dequeue errors; poll() wakes on each.
class FakeNode : public V4L2Devices {
public:
    // Non-blocking, so the read in Poll() and the write in Signal() return at once instead of
    // waiting on the counter.
    FakeNode() : m_signal(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~FakeNode() override { close(m_signal); }

    std::vector<V4L2NodeInfo> List() override
    {
        V4L2NodeInfo info;
        info.node = "/nonexistent/video-fake";
        info.path = "/dev/v4l/by-path/fake-usb-0:1:1.0-video-index0";
        info.name = kName;
        return {info};
    }
    // Not a real descriptor: Ioctl(), Map() and Poll() ignore it, so it must never reach a system
    // call.
    int Open(const std::string &) override { return 1000; }
    void Close(int) override {}

    int Ioctl(int, unsigned long request, void *argument) override
    {
        // One lock covers the whole request, because the test fills buffers and changes the source
        // while the device is streaming.
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto *caps = static_cast<v4l2_capability *>(argument);
            caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto *desc = static_cast<v4l2_fmtdesc *>(argument);
            // An enumeration ends with EINVAL at the first index past its last entry; here index 0
            // is the only format.
            if (desc->index > 0)
                return Fail(EINVAL);
            desc->pixelformat = V4L2_PIX_FMT_YUYV;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto *size = static_cast<v4l2_frmsizeenum *>(argument);
            if (size->index > 1)
                return Fail(EINVAL);
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            // listedWithItsSizes() relies on this order: caps[0] is the size 640 wide, caps[1] the
            // one 240 high.
            size->discrete.width = size->index == 0 ? 640 : 320;
            size->discrete.height = size->index == 0 ? 480 : 240;
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto *interval = static_cast<v4l2_frmivalenum *>(argument);
            if (interval->index > 0)
                return Fail(EINVAL);
            interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            interval->discrete = {1, 30};
            return 0;
        }
        case VIDIOC_G_FMT:
        case VIDIOC_S_FMT: {
            auto *fmt = static_cast<v4l2_format *>(argument);
            if (request == VIDIOC_S_FMT) {
                // Only setting the format is refused while busy. Reading it and the enumerations
                // still work, so the node can be listed and the refusal comes when a format is
                // set.
                if (busy)
                    return Fail(EBUSY);
                m_width = fmt->fmt.pix.width;
                m_height = fmt->fmt.pix.height;
            }
            // Both requests answer with the node's current size, so a read after ChangeSource()
            // gives the new one. The pixel format is YUYV whatever was asked for.
            fmt->fmt.pix.width = m_width;
            fmt->fmt.pix.height = m_height;
            fmt->fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
            return 0;
        }
        case VIDIOC_G_PARM:
        case VIDIOC_S_PARM:
            static_cast<v4l2_streamparm *>(argument)->parm.capture.timeperframe = {1, 30};
            return 0;
        case VIDIOC_REQBUFS: {
            auto *buffers = static_cast<v4l2_requestbuffers *>(argument);
            // Any non-zero count gives four buffers and zero frees them. YUYV takes two bytes a
            // pixel, so 640x480 makes 614400 bytes each. Reassigning also ends the life of the
            // memory Map() handed out before.
            m_buffers.assign(buffers->count ? 4 : 0, std::vector<unsigned char>(m_width * m_height * 2));
            // Freeing with a count of zero is not counted, so a higher number means that new
            // buffers exist.
            m_generation += buffers->count ? 1 : 0;
            buffers->count = uint32_t(m_buffers.size());
            // The indices in both queues belong to the old buffers and would point at the wrong
            // memory, or at none after a release.
            m_queued.clear();
            m_ready.clear();
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto *buffer = static_cast<v4l2_buffer *>(argument);
            buffer->length = uint32_t(m_buffers.at(buffer->index).size());
            // Offsets lie 0x100000 apart, more than the 614400 bytes of the larger size, and Map()
            // divides to get the index back: buffer 3 has offset 0x300000, which gives 3.
            buffer->m.offset = buffer->index * 0x100000u;
            return 0;
        }
        case VIDIOC_QBUF:
            m_queued.push_back(static_cast<v4l2_buffer *>(argument)->index);
            return 0;
        case VIDIOC_DQBUF: {
            // An injected error is delivered once and ahead of any filled buffer, which stays in
            // m_ready for the next dequeue.
            if (m_dequeueError) {
                const int error = m_dequeueError;
                m_dequeueError = 0;
                return Fail(error);
            }
            if (m_ready.empty())
                return Fail(EAGAIN);
            auto *buffer = static_cast<v4l2_buffer *>(argument);
            buffer->index = m_ready.front().first;
            buffer->bytesused = m_ready.front().second;
            // The microseconds grow by one per buffer, so timestamps rise strictly.
            buffer->timestamp = {1, ++m_stamp};
            m_ready.pop_front();
            return 0;
        }
        case VIDIOC_DQEVENT: {
            // ENOENT says that no event is pending. Clearing the flag below reports each change
            // once and stops Poll() from raising POLLPRI for it again.
            if (!m_sourceChanged)
                return Fail(ENOENT);
            m_sourceChanged = false;
            static_cast<v4l2_event *>(argument)->type = V4L2_EVENT_SOURCE_CHANGE;
            return 0;
        }
        case VIDIOC_STREAMON:
        case VIDIOC_STREAMOFF:
        case VIDIOC_SUBSCRIBE_EVENT:
        case VIDIOC_UNSUBSCRIBE_EVENT:
            return 0;
        default:
            return Fail(EINVAL);
        }
    }

    void *Map(int, size_t length, int64_t offset) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const size_t index = size_t(offset / 0x100000);
        // The length must be exactly the one VIDIOC_QUERYBUF gave, or the mapping fails as mmap
        // would.
        if (index >= m_buffers.size() || m_buffers[index].size() != length)
            return MAP_FAILED;
        return m_buffers[index].data();
    }
    // Nothing to release: the memory belongs to m_buffers until the next VIDIOC_REQBUFS.
    void Unmap(void *, size_t) override {}

    int Poll(pollfd fds[2]) override
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Readiness comes from the node's state and not from the eventfd, whose count may
                // be left over from a change already handled.
                fds[0].revents = short((m_sourceChanged ? POLLPRI : 0) | (!m_ready.empty() || m_dequeueError ? POLLIN : 0));
            }
            pollfd wait[2] = {{m_signal, POLLIN, 0}, {fds[1].fd, POLLIN, 0}};
            // With the node ready there is no wait and wait[1].revents stays 0, so a wake event
            // set at the same time is reported by a later call.
            if (fds[0].revents == 0 && poll(wait, 2, -1) < 0)
                return -1;
            fds[1].revents = short(wait[1].revents & POLLIN);
            if (fds[0].revents || fds[1].revents)
                return (fds[0].revents ? 1 : 0) + (fds[1].revents ? 1 : 0);
            uint64_t count = 0;
            // The counter is drained before the state is read again. A change made after the read
            // signals anew, so no wake is lost; a leftover count costs one extra round.
            if (read(m_signal, &count, sizeof count) < 0) {
                // woken by the wake event alone
            }
        }
    }

    // A queued buffer filled to its length and extra bytes past it; false when none is queued.
    bool Fill(size_t extra = 0)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queued.empty())
                return false;
            const uint32_t index = m_queued.front();
            m_queued.pop_front();
            // Only the reported byte count grows, nothing is written: Fill(1) at 640x480 claims
            // 614401 bytes in a buffer of 614400.
            m_ready.emplace_back(index, uint32_t(m_buffers[index].size() + extra));
        }
        // The state is changed before the signal, so a Poll() that wakes finds it.
        Signal();
        return true;
    }
    void ChangeSource(uint32_t width, uint32_t height)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Buffers already made keep their old size until VIDIOC_REQBUFS makes new ones from
            // these numbers.
            m_width = width;
            m_height = height;
            m_sourceChanged = true;
        }
        Signal();
    }
    void FailDequeue(int error)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Zero stands for no pending error, so the argument must be a non-zero errno value.
            m_dequeueError = error;
        }
        Signal();
    }

    // How many times buffers were made.
    int Generation()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_generation;
    }

    // Set by the test without the lock, hence atomic.
    std::atomic<bool> busy{false};

private:
    static int Fail(int error)
    {
        errno = error;
        return -1;
    }
    void Signal()
    {
        const uint64_t one = 1;
        if (write(m_signal, &one, sizeof one) < 0) {
            // the counter is full: the poll wakes anyway
        }
    }

    std::mutex m_mutex;
    int m_signal;
    uint32_t m_width = 640, m_height = 480;
    std::vector<std::vector<unsigned char>> m_buffers;
    // Indices handed over by VIDIOC_QBUF, oldest first; Fill() moves them to m_ready.
    std::deque<uint32_t> m_queued;
    // Buffer index and reported byte count, in the order they will be dequeued.
    std::deque<std::pair<uint32_t, uint32_t>> m_ready;
    bool m_sourceChanged = false;
    int m_dequeueError = 0;
    long m_stamp = 0;
    int m_generation = 0;
};

} // namespace

// Each test drives a DShow::Device against its own FakeNode: it changes the node through Fill(),
// ChangeSource(), FailDequeue() or busy, then waits for the effect in the samples, notices or log.
class tst_v4l2_paths : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // No synthetic camera in the way.
        WriteCameras(R"({"cameras": []})");
        // Qt Test runs init() before each test function, so no queued buffer, size or error
        // carries over to the next.
        m_node = std::make_shared<FakeNode>();
        SetV4L2Devices(m_node);
    }
    void cleanup()
    {
        SetV4L2Devices(nullptr);
        m_node.reset();
        RemoveCameras();
    }

    void listedWithItsSizes()
    {
        std::vector<VideoDevice> devices;
        QVERIFY(Device::EnumVideoDevices(devices));
        const VideoDevice *camera = FindVideo(devices, FromUtf8(kName));
        QVERIFY(camera);
        QCOMPARE(camera->caps.size(), size_t(2));
        QCOMPARE(camera->caps[0].maxCX, 640);
        QCOMPARE(camera->caps[1].maxCY, 240);
        // One thirtieth of a second in units of 100 ns: 10000000 / 30 = 333333.
        QCOMPARE(camera->caps[0].minInterval, int64_t(333333));
    }

    // Frames flow; a buffer the driver says it filled past its length is refused (once logged);
    // a source change makes buffers of the new size; a failed dequeue is a device error.
    void streamsRefusesAndFollows()
    {
        // These are declared before the device so that they outlive it, since it is given the
        // notices and the sample callback.
        Log log;
        Notices notices;
        Samples samples;
        Device device(InitGraph::False, &notices);
        VideoConfig config = Config(samples);
        QVERIFY(device.ResetGraph());
        QVERIFY(device.SetVideoConfig(&config));
        QCOMPARE(config.cx, 640);
        QVERIFY(device.ConnectFilters());
        QCOMPARE(device.Start(), Result::Success);

        QVERIFY(m_node->Fill());
        QVERIFY(samples.WaitFor([](const Sample &s) { return s.bytes.size() == 640 * 480 * 2; }));
        QVERIFY(m_node->Fill(1));
        // Buffers are dequeued in the order they were filled, so once this good one arrives the
        // refused one has been handled, and a count of 2 shows it was not delivered.
        QVERIFY(m_node->Fill());
        QVERIFY(tvc::test::waitFor([&] { return samples.Count() == 2; }));
        QCOMPARE(log.Count("V4L2 device 'Fake V4L2 Camera': a buffer filled past its length was refused"), 1);

        // Read before the change, so that the wait below cannot take the old buffers for new ones.
        const int generation = m_node->Generation();
        m_node->ChangeSource(320, 240);
        // Only buffers of the new size are filled.
        QVERIFY(tvc::test::waitFor([&] { return m_node->Generation() > generation && m_node->Fill(); }));
        QVERIFY(samples.WaitFor([](const Sample &s) { return s.cx == 320 && s.cy == 240; }));
        // Size and data must agree in each sample: 614400 bytes at 640x480, 153600 at 320x240.
        for (const Sample &sample : samples.Take())
            QCOMPARE(sample.bytes.size(), size_t(sample.cx * sample.cy * 2));

        // Neither the refused buffer nor the source change may count as a device error, so the
        // single error below comes from the dequeue.
        QCOMPARE(notices.errors.load(), 0);
        m_node->FailDequeue(EIO);
        QVERIFY(tvc::test::waitFor([&] { return notices.errors == 1; }));
        device.Stop();
    }

    // A node that another program streams from refuses its format with EBUSY: in use, not a
    // failure of the configuration.
    void busyNodeIsInUse()
    {
        m_node->busy = true;
        Log log;
        Samples samples;
        Device device;
        VideoConfig config = Config(samples);
        QVERIFY(device.ResetGraph());
        QVERIFY(device.SetVideoConfig(&config));
        QVERIFY(device.ConnectFilters());
        // The steps before succeed on a busy node; the refusal shows up here.
        QCOMPARE(device.Start(), Result::InUse);
        QCOMPARE(log.Count("Start failed, video device already in use"), 1);

        // Free again: the next activation starts.
        m_node->busy = false;
        config = Config(samples);
        QVERIFY(device.ResetGraph());
        QVERIFY(device.SetVideoConfig(&config));
        QVERIFY(device.ConnectFilters());
        QCOMPARE(device.Start(), Result::Success);
        device.Stop();
    }

private:
    static VideoConfig Config(Samples &samples)
    {
        VideoConfig config;
        config.name = FromUtf8(kName);
        // Without the defaults, the size, rate and format below are requested as they stand; they
        // match the first size the fake lists.
        config.useDefaultConfig = false;
        config.cx = 640;
        config.cy = 480;
        config.frameInterval = 333333;
        config.internalFormat = config.format = VideoFormat::YUY2;
        config.callback = samples.Video();
        return config;
    }

    std::shared_ptr<FakeNode> m_node;
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_v4l2_paths)
#include "tst_v4l2_paths.moc"

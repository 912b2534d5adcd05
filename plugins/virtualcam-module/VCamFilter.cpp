/*
 * Delivers one video frame per interval to the host program, taken from the studio's shared queue
 * when that is ready and from a placeholder picture otherwise. The constructor settles the formats
 * and starts a thread that sleeps until the first successful Pause; from then on MainThread calls
 * Tick at a steady pace until the destructor stops it. Beside the frames, the filter tells the
 * studio over a pipe that it starts, lives and stops, with the heartbeat on a thread and
 * connection of its own. The queue and the main client belong to MainThread while it runs, the
 * pin's format is guarded by m_pinLock, and the heartbeat reports a lost connection through an
 * atomic flag.
 */
#include "VCamFilter.h"

#include "Text.h"
#include "placeholder.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <algorithm>
#include <fstream>

#include <limits.h>
#include <sched.h>
#include <unistd.h>

using DShow::FAILED;
using DShow::HRESULT;
using DShow::S_OK;
using DShow::VideoFormat;

namespace {

// Trace texts go to a hook that discards them.
inline void trace(const char *) {}

// How long the camera waits for the studio to name its queue: at construction, and over ticks
// before it asks again (a studio whose pipe does not know the question never answers).
constexpr int kTokenWaitMs = 250;
constexpr int64_t kTokenAskAgain = 10000000; // 1 s in 100 ns

// Formats other than I420 and YUY2 count as NV12, the format the filter is constructed with.
int converterFormat(VideoFormat format)
{
    switch (format) {
    case VideoFormat::I420: return FRAME_CONVERTER_I420;
    case VideoFormat::YUY2: return FRAME_CONVERTER_YUY2;
    default: return FRAME_CONVERTER_NV12;
    }
}

std::u16string executablePath()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept back for it.
    const ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
    if (got <= 0)
        return {};
    path[got] = 0;
    std::u16string wide = DShow::FromUtf8(path);
    // The path travels in the pipe packets, so it is cut to leave one unit of the packet's field
    // for a terminator.
    if (wide.size() > VCAM_PIPE_PATH_UNITS - 1)
        wide.resize(VCAM_PIPE_PATH_UNITS - 1);
    return wide;
}

// Sleeps through all but the last millisecond or so and then yields until the time is reached, as
// a plain sleep may wake late. With 333333 units left, ms is 33: it sleeps 32 ms and yields for
// the remaining 1.3 ms. A time already past returns at once, so a late loop catches up.
void sleepUntil(int64_t due)
{
    int64_t left = due - VCamFilter::Counter();
    if (left <= 0)
        return;
    const int64_t ms = left / 10000;
    if (ms > 1) {
        timespec span{time_t((ms - 1) / 1000), long(((ms - 1) % 1000) * 1000000)};
        // A signal can cut the sleep short; nanosleep then leaves the remaining time in span, and
        // the loop sleeps on for that.
        while (nanosleep(&span, &span) != 0) {
        }
    }
    while (VCamFilter::Counter() < due)
        sched_yield();
}

} // namespace

// Monotonic time in units of 100 ns, so setting the system clock does not disturb the pacing: 2 s
// and 500000000 ns give 25000000.
int64_t VCamFilter::Counter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

// Finds either text anywhere in the path, folder names included, and is case-sensitive. In such a
// process Tick changes the pin's format to follow the queue; in others the pin keeps the format
// the host chose.
bool VCamFilter::IsOwnProcess(const std::u16string &executable)
{
    return executable.find(u"TalvoCast") != std::u16string::npos
           || executable.find(u"camfx-session") != std::u16string::npos;
}

VCamFilter::VCamFilter() : DShow::OutputFilter(VideoFormat::NV12, 1920, 1080, 333333)
{
    trace("VCamFilter::VCamFilter()\n");
    AddFormat(VideoFormat::I420, 1920, 1080, 333333);
    AddFormat(VideoFormat::YUY2, 1920, 1080, 333333);
    m_executable = executablePath();
    m_ownProcess = IsOwnProcess(m_executable);
    char pipe[108];
    if (vcam_pipe_default_path(pipe, sizeof pipe))
        m_pipePath = pipe;

    uint32_t cx = 1920, cy = 1080;
    uint64_t interval = 333333;
    std::string token;
    // A named token makes that writer's queue the one to open. No answer in time, or an empty one,
    // allows the well-known queue instead.
    m_wellKnownQueue = !vcam::QueryQueueToken(m_pipePath.c_str(), kTokenWaitMs, token) || token.empty();
    m_queueToken = token;
    frame_queue_t *queue = token.empty() ? nullptr : frame_queue_open_token(token.c_str());
    if (!queue && m_wellKnownQueue)
        queue = frame_queue_open();
    if (queue) {
        // Only a ready queue has a size to read; one in another state keeps the defaults. It is
        // closed again here because Tick opens its own.
        if (frame_queue_state(queue) == SHARED_QUEUE_STATE_READY)
            frame_queue_get_info(queue, &cx, &cy, &interval);
        frame_queue_close(queue);
    } else if (std::FILE *file = std::fopen(vcam::userFile("talvo-virtualcam.txt").c_str(), "rb")) {
        char text[128];
        const size_t got = std::fread(text, 1, 127, file);
        std::fclose(file);
        text[got] = 0;
        unsigned w = 0, h = 0;
        unsigned long long i = 0;
        // Sizes a pin can carry: even, non-zero, bounded; anything else keeps the defaults.
        if (std::sscanf(text, "%ux%ux%llu", &w, &h, &i) == 3 && w && h && w % 2 == 0 && h % 2 == 0 && w <= 16384
            && h <= 16384 && i > 0 && i < 100000000ull) {
            cx = w;
            cy = h;
            interval = i;
        }
    }
    // The three standard formats are already on offer, so others are added only when something
    // differs, and the NV12 one becomes current.
    if (cx != 1920 || cy != 1080 || interval != 333333) {
        AddFormat(VideoFormat::NV12, int32_t(cx), int32_t(cy), int64_t(interval));
        AddFormat(VideoFormat::I420, int32_t(cx), int32_t(cy), int64_t(interval));
        AddFormat(VideoFormat::YUY2, int32_t(cx), int32_t(cy), int64_t(interval));
        ChangeFormat(VideoFormat::NV12, int32_t(cx), int32_t(cy), int64_t(interval));
        m_cx = int32_t(cx);
        m_cy = int32_t(cy);
        m_interval = int64_t(interval);
    }
    // Comes last, since the thread uses the members set above.
    m_thread = std::thread(&VCamFilter::MainThread, this);
}

VCamFilter::~VCamFilter()
{
    trace("VCamFilter::~VCamFilter()\n");
    {
        // The flag is set under the lock so that the thread cannot test it, miss the notification
        // and then sleep on.
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_stopped = true;
    }
    m_event.notify_all();
    // The thread uses the clients and the queue until its end, so they are released only after the
    // join.
    if (m_thread.joinable())
        m_thread.join();
    StopHeartBeatThread();
    pipe_client_destroy(m_mainClient);
    m_mainClient = nullptr;
    DropTokenClient();
    frame_queue_close(m_queue);
    m_queue = nullptr;
}

HRESULT VCamFilter::Pause()
{
    HRESULT result;
    {
        std::lock_guard<std::recursive_mutex> pin(m_pinLock);
        result = DShow::OutputFilter::Pause();
    }
    if (FAILED(result))
        return result;
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        // Set only after the base class has accepted the pause, so a failed one never starts the
        // frames.
        m_started = true;
    }
    m_event.notify_all();
    return S_OK;
}

void VCamFilter::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_clockLock);
    m_clock = std::move(clock);
}

bool VCamFilter::StreamTime(int64_t &now)
{
    std::lock_guard<std::mutex> lock(m_clockLock);
    // The clock is called with the lock held, so it must not call SetClock itself. Without a
    // clock, or when it fails, the caller gets false and MainThread starts from Counter.
    return m_clock && m_clock(now);
}

uint32_t VCamFilter::FrameSize() const
{
    return frame_converter_size(converterFormat(m_format), m_cx, m_cy);
}

void VCamFilter::MainThread()
{
    {
        std::unique_lock<std::mutex> lock(m_eventLock);
        // The condition covers spurious wake-ups and a Pause that came before the wait. A filter
        // destroyed without ever being paused leaves here, having sent neither a start nor a stop
        // request.
        m_event.wait(lock, [this] { return m_started || m_stopped; });
        if (m_stopped)
            return;
    }
    trace("Main thread started, call RequestStart()\n");
    // The same text goes into the start, heartbeat and stop packets, so it has to be set before
    // the first of them.
    char guid[VCAM_PIPE_GUID_BYTES] = {};
    vcam_make_guid_text(guid, sizeof guid);
    m_guid = guid;
    RequestStart();

    // Two times run side by side: due paces the loop by Counter, stream stamps the samples by the
    // host's clock. Both advance by the same interval, so the stamps stay even when a wake-up is
    // late.
    int64_t due = Counter();
    int64_t stream = 0;
    if (!StreamTime(stream))
        stream = Counter();
    {
        // The host may have chosen another format since the constructor ran, so the thread takes
        // its copies from the pin again.
        std::lock_guard<std::recursive_mutex> pin(m_pinLock);
        m_cx = CurrentWidth();
        m_cy = CurrentHeight();
        m_interval = CurrentInterval();
        m_format = CurrentFormat();
    }
    m_placeholder.clear();
    m_placeholderCx = m_cx;
    m_placeholderCy = m_cy;
    vcam::placeholder_load(m_placeholder, m_cx, m_cy);
    const int format = converterFormat(m_format);
    // The output size comes first, then the source size. Both are equal until Tick learns the
    // queue's real size.
    frame_converter_set(&m_queueConverter, format, m_cx, m_cy, m_cx, m_cy);
    frame_converter_set(&m_placeholderConverter, format, m_cx, m_cy, m_placeholderCx, m_placeholderCy);
    PreparePlaceholderFrame();

    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_eventLock);
            if (m_stopped)
                break;
        }
        Tick(stream);
        // Read after Tick, which may have taken a new interval from the queue. A zero or negative
        // one would leave the loop without any sleep, so 30 frames a second stand in.
        const int64_t interval = m_interval > 0 ? m_interval : 333333;
        // Added to the last due time and not to the present one, so that small delays do not add
        // up.
        due += interval;
        sleepUntil(due);
        stream += interval;
    }
    // The heartbeat ends first, so no beat can follow the stop request.
    StopHeartBeatThread();
    RequestStop();
    trace("Main thread exit\n");
}

void VCamFilter::Tick(int64_t streamTime)
{
    int32_t cx = m_cx, cy = m_cy;
    int64_t interval = m_interval;
    if (!m_queue) {
        m_queue = OpenQueue();
        // A queue opened anew may be another writer's of another size: its state counts as new.
        if (m_queue)
            m_lastState = -1;
    }
    // Read once, so the whole tick goes by one state even if the writer changes it meanwhile.
    const int state = frame_queue_state(m_queue);
    // Acts on changes only: the size is read when the queue becomes ready, and later ready ticks
    // go on with m_cx, m_cy and m_interval.
    if (state != m_lastState) {
        m_lastState = state;
        if (state == SHARED_QUEUE_STATE_READY) {
            trace("Ready queue\n");
            uint32_t qcx = 0, qcy = 0;
            uint64_t qinterval = 0;
            frame_queue_get_info(m_queue, &qcx, &qcy, &qinterval);
            cx = int32_t(qcx);
            cy = int32_t(qcy);
            interval = int64_t(qinterval);
            m_clientState = VCAM_CLIENT_STATE_RUNNING;
        } else if (state == SHARED_QUEUE_STATE_STOPPING) {
            trace("Stopping queue\n");
            // Let go at once, so that the next tick looks for a queue again.
            frame_queue_close(m_queue);
            m_queue = nullptr;
        } else if (state == SHARED_QUEUE_STATE_INVALID) {
            trace("Invalid queue\n");
            // In this state RequestStart sends nothing.
            m_clientState = VCAM_CLIENT_STATE_STOPPED;
        }
    }
    if (m_connectionLost.load()) {
        trace("Connection lost\n");
        // A heartbeat thread that ended on a failed send still counts as running until it is
        // joined here; without this no new one would start. The main client is dropped too, and
        // the check below opens another.
        StopHeartBeatThread();
        pipe_client_destroy(m_mainClient);
        m_mainClient = nullptr;
        m_connectionLost = false;
    }
    StartHeartBeatThread();
    // The connection check stands first because it also creates the main client, whatever the
    // client state is.
    if (IsServerReady(true) && m_clientState.load() == VCAM_CLIENT_STATE_NONE) {
        trace("vcam_client_state is VCAM_CLIENT_STATE_NONE call RequestStart()\n");
        RequestStart();
    }

    // Held until the sample is delivered, so the format cannot change between sizing the frame and
    // filling it. The lock is recursive because PreparePlaceholderFrame takes it again.
    std::lock_guard<std::recursive_mutex> pin(m_pinLock);
    if (state != SHARED_QUEUE_STATE_READY) {
        cx = CurrentWidth();
        cy = CurrentHeight();
        interval = CurrentInterval();
    }
    if (cx != m_cx || cy != m_cy || interval != m_interval) {
        if (m_ownProcess) {
            ChangeFormat(CurrentFormat(), cx, cy, interval);
            ReloadPlaceholder();
        }
        // The pin's size is read after a possible ChangeFormat. In another host a 1280x720 queue
        // on a 1920x1080 pin leaves the pin as it is, and the converter makes up the difference.
        frame_converter_set(&m_queueConverter, m_queueConverter.format, CurrentWidth(), CurrentHeight(), cx, cy);
        m_cx = cx;
        m_cy = cy;
        m_interval = interval;
        PreparePlaceholderFrame();
    }
    // The host has switched the pixel format: the sizes in both converters still hold and only the
    // format changes. m_format must be set before the placeholder is prepared, which reads it.
    if (CurrentFormat() != m_format) {
        const int format = converterFormat(CurrentFormat());
        m_queueConverter.format = format;
        m_placeholderConverter.format = format;
        m_format = CurrentFormat();
        PreparePlaceholderFrame();
    }

    unsigned char *data = nullptr;
    // With no buffer this frame is skipped; MainThread still advances the stream time, so later
    // samples keep their places.
    if (!AcquireSampleBuffer(&data))
        return;
    const uint32_t size = frame_converter_size(converterFormat(CurrentFormat()), CurrentWidth(), CurrentHeight());
    if (state == SHARED_QUEUE_STATE_READY && m_queue) {
        // A failed read gives the queue up, and the next tick opens one anew.
        if (!frame_queue_read(m_queue, &m_queueConverter, data, nullptr)) {
            frame_queue_close(m_queue);
            m_queue = nullptr;
        }
    } else if (m_hasPlaceholderFrame && m_placeholderFrame.size() == size) {
        std::memcpy(data, m_placeholderFrame.data(), size);
    } else {
        // 127 in each byte is close to mid-grey in all three formats, as luma and chroma both sit
        // near the middle.
        std::memset(data, 127, size);
    }
    // The sample ends where the next one begins, as MainThread advances by the same interval.
    DeliverSample(streamTime, streamTime + m_interval);
}

void VCamFilter::PreparePlaceholderFrame()
{
    // With no picture loaded the earlier state stays: after ReloadPlaceholder that means no
    // prepared frame, and Tick sends grey.
    if (m_placeholder.empty())
        return;
    std::lock_guard<std::recursive_mutex> pin(m_pinLock);
    const int32_t pcx = CurrentWidth(), pcy = CurrentHeight();
    const int format = converterFormat(m_format);
    m_placeholderFrame.assign(frame_converter_size(format, pcx, pcy), 0);
    m_hasPlaceholderFrame = true;
    // The loaded picture is NV12, so at equal size and format it is copied as it is. The smaller
    // of both lengths bounds the copy if the picture is short.
    if (m_placeholderCx == pcx && m_placeholderCy == pcy && format == FRAME_CONVERTER_NV12) {
        std::memcpy(m_placeholderFrame.data(), m_placeholder.data(),
                    std::min(m_placeholder.size(), m_placeholderFrame.size()));
        return;
    }
    frame_converter_set(&m_placeholderConverter, format, pcx, pcy, m_placeholderCx, m_placeholderCy);
    frame_converter_convert(&m_placeholderConverter, m_placeholderFrame.data(), m_placeholder.data());
}

void VCamFilter::ReloadPlaceholder()
{
    m_placeholder.clear();
    m_placeholderCx = CurrentWidth();
    m_placeholderCy = CurrentHeight();
    vcam::placeholder_load(m_placeholder, m_placeholderCx, m_placeholderCy);
    // The old prepared frame no longer matches the pin. Tick calls PreparePlaceholderFrame right
    // after this to build the new one.
    m_placeholderFrame.clear();
    m_hasPlaceholderFrame = false;
}

// ---- pipe

bool VCamFilter::IsServerReady(bool keep)
{
    // With keep, the main client is made once and then counts as ready without a test; a lost
    // server shows only when a send fails. Without it, a trial connection is opened and closed
    // again.
    if (keep) {
        if (m_mainClient)
            return true;
        trace("IsServerReady, create a new client.\n");
        m_mainClient = pipe_client_create(m_pipePath.c_str());
        return m_mainClient != nullptr;
    }
    vcam_pipe_client_t *client = pipe_client_create(m_pipePath.c_str());
    trace(client ? "IsServerReady, try new client succeeded.\n" : "IsServerReady, try new client failed.\n");
    pipe_client_destroy(client);
    return client != nullptr;
}

void VCamFilter::RequestStart()
{
    if (!IsServerReady(true) || m_clientState.load() == VCAM_CLIENT_STATE_STOPPED)
        return;
    const vcam_pipe_packet packet = vcam::makePacket(m_executable, m_guid, VCAM_REQUEST_START);
    // Once requested, Tick does not ask again. On failure the state is left alone and the lost
    // flag makes the next tick replace the client, so a state still at NONE leads to another
    // request.
    if (pipe_send_pkg(m_mainClient, &packet)) {
        m_clientState = VCAM_CLIENT_STATE_REQUESTED;
    } else {
        trace("Start request failed\n");
        m_connectionLost = true;
    }
}

void VCamFilter::RequestStop()
{
    // No connection is opened just to say stop.
    if (!m_mainClient)
        return;
    const vcam_pipe_packet packet = vcam::makePacket(m_executable, m_guid, VCAM_REQUEST_STOP);
    pipe_send_pkg(m_mainClient, &packet);
    pipe_client_destroy(m_mainClient);
    m_mainClient = nullptr;
}

void VCamFilter::DropTokenClient()
{
    pipe_client_destroy(m_tokenClient);
    m_tokenClient = nullptr;
    // Zero stands for no question pending; an answer could only have come over the connection just
    // closed.
    m_tokenQuestion = 0;
}

// Never waits in a tick: the question goes out in one tick and its answer is read in a later one.
// The questions have a connection of their own: the main client is closed right after its stop
// request, and a close with an answer still unread would cost the server that request. The
// well-known name is a writer's only without a studio that names a token: any program of the
// user could write there.
frame_queue_t *VCamFilter::OpenQueue()
{
    if (m_tokenQuestion) {
        std::string token;
        // A positive result is an answer, a negative one a failed connection, and zero means
        // nothing has come yet.
        const int got = vcam::ReadQueueTokenReply(m_tokenClient, m_tokenQuestion, 0, token);
        if (got > 0) {
            m_queueToken = token;
            // An empty answer means the studio names no token, which allows the well-known queue.
            m_wellKnownQueue = token.empty();
            m_tokenQuestion = 0;
        } else if (got < 0) {
            m_wellKnownQueue = true;
            DropTokenClient();
        } else if (Counter() - m_tokenAskedAt > kTokenAskAgain) {
            // A studio whose pipe does not know the question.
            m_wellKnownQueue = true;
            // The connection stays open, and the question goes out again below if no queue opens.
            m_tokenQuestion = 0;
        }
    }
    frame_queue_t *queue = nullptr;
    if (!m_queueToken.empty()) {
        queue = frame_queue_open_token(m_queueToken.c_str());
        // That writer has gone: the next one has a token of its own.
        if (!queue)
            m_queueToken.clear();
    }
    if (!queue && m_wellKnownQueue)
        queue = frame_queue_open();
    if (queue) {
        // With a queue open there is nothing left to ask.
        DropTokenClient();
        return queue;
    }
    // One question at a time: the next waits for an answer, an error or the time limit.
    if (m_tokenQuestion)
        return nullptr;
    if (!m_tokenClient)
        m_tokenClient = pipe_client_create(m_pipePath.c_str());
    // No pipe means no studio to name a token, so the next tick may try the well-known queue.
    if (!m_tokenClient) {
        m_wellKnownQueue = true;
        return nullptr;
    }
    const int32_t seq = vcam::QuestionNumber();
    if (vcam::SendQueueTokenQuery(m_tokenClient, m_executable, seq)) {
        m_tokenQuestion = seq;
        m_tokenAskedAt = Counter();
    } else {
        DropTokenClient();
    }
    return nullptr;
}

void VCamFilter::StartHeartBeatThread()
{
    if (m_heartbeatRunning.load())
        return;
    trace("StartHeartBeatThread\n");
    // Tick calls this each time, so a missing server is noticed here before any thread is made.
    if (!IsServerReady(false))
        return;
    m_heartbeatStop = false;
    // A client apart from the main one, so the two threads never send over the same connection.
    m_heartbeatClient = pipe_client_create(m_pipePath.c_str());
    if (!m_heartbeatClient) {
        trace("heartbeat pipe client creation failed.\n");
        return;
    }
    try {
        m_heartbeat = std::thread(&VCamFilter::HeartBeatThread, this);
    } catch (const std::system_error &) {
        // Never thrown into the host program: no heartbeat.
        trace("heartbeat thread not started.\n");
        pipe_client_destroy(m_heartbeatClient);
        m_heartbeatClient = nullptr;
        return;
    }
    // Stays set even if the thread ends by itself, until StopHeartBeatThread has joined it.
    m_heartbeatRunning = true;
}

void VCamFilter::StopHeartBeatThread()
{
    if (!m_heartbeatRunning.load())
        return;
    {
        std::lock_guard<std::mutex> lock(m_heartbeatLock);
        m_heartbeatStop = true;
    }
    m_heartbeatWake.notify_all();
    // The thread may be inside a send on this client, so the cancel comes before the join and the
    // destroy after it.
    pipe_client_cancel(m_heartbeatClient);
    m_heartbeat.join();
    pipe_client_destroy(m_heartbeatClient);
    m_heartbeatClient = nullptr;
    m_heartbeatRunning = false;
}

void VCamFilter::HeartBeatThread()
{
    trace("HeartBeatThread started\n");
    const vcam_pipe_packet packet = vcam::makePacket(m_executable, m_guid, VCAM_REQUEST_HEARTBEAT);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_heartbeatLock);
            // Waits a second before each beat, the first included, and leaves at once when woken
            // to stop.
            if (m_heartbeatWake.wait_for(lock, std::chrono::milliseconds(1000), [this] { return m_heartbeatStop.load(); }))
                break;
        }
        if (!pipe_send_pkg(m_heartbeatClient, &packet)) {
            trace("pipe_send_pkg failed, break\n");
            // Only raises the flag: the clean-up is left to Tick, as this thread cannot join
            // itself.
            m_connectionLost = true;
            break;
        }
    }
    trace("HeartBeatThread exit\n");
}

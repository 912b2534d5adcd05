/*
 * Detects when the main thread stops dispatching events and has an external tool write dumps of
 * the process while it is stuck. Each event dispatched on the main thread stores a heartbeat tick,
 * and a coarse timer keeps such events coming when the program is idle. A watchdog thread wakes
 * once per pass, compares the age of that tick with the configured time-out and takes up to three
 * dumps per freeze. The heartbeat data crosses threads through atomics, while the exit flags are
 * guarded by exitMutex and announced through exitChanged. StartMonitor begins both halves and
 * StopMonitor ends both and joins the thread.
 */
#include "TVCBlockDump.h"

#include "TVCApplication.h"
#include "log-setup.h"
#include "obs-pc-sleep.h"
#include "paths.h"
#include "startup-state.h"
#include "SpawnedProcess.h"

#include <QFileInfo>
#include <QThread>
#include <QTimerEvent>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

constexpr const char *kModule = "main/main-frame";
// The platform's limit of a path, not the 260 of Windows: a deep home folder still gets dumps.
constexpr std::size_t kMaxDumpPath = PATH_MAX;

// Milliseconds on a clock that changes of the wall time do not move: 12 s and 345678901 ns give
// 12345.
uint64_t monotonicTick()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// The remote configuration's least time-out, until its source registers.
constexpr int kDefaultBlockTimeoutS = 5;
// Both sources are plain function pointers that may be registered while the watchdog already runs,
// hence the atomics.
std::atomic<TVCBlockDump::TimeoutSource> g_timeoutSource{nullptr};
std::atomic<TVCBlockDump::CpuUsageSource> g_cpuUsageSource{nullptr};

int blockTimeoutS()
{
    // Loaded once into a local, so the pointer tested is also the one called.
    const TVCBlockDump::TimeoutSource source = g_timeoutSource.load();
    return source ? source() : kDefaultBlockTimeoutS;
}

std::pair<double, double> cpuUsage()
{
    const TVCBlockDump::CpuUsageSource source = g_cpuUsageSource.load();
    return source ? source() : std::pair<double, double>(0.0, 0.0);
}

// The text serves as the format and the empty string fills its %s, so a text passed here needs
// exactly one.
void logWithSession(tvc_log_level_t level, const char *key, const char *text)
{
    const tvc_log_fields_t fields{{key, startupState().logSession.c_str()}};
    TVC_LOGEX(level, kModule, fields, text, "");
}

} // namespace

void TVCBlockDump::setTimeoutSource(TimeoutSource source)
{
    g_timeoutSource.store(source);
}

void TVCBlockDump::setCpuUsageSource(CpuUsageSource source)
{
    g_cpuUsageSource.store(source);
}

// The first call creates the object, and its thread becomes the one the heartbeat timer belongs
// to. StartMonitor has to run on that same thread.
TVCBlockDump *TVCBlockDump::Instance()
{
    static TVCBlockDump instance;
    return &instance;
}

TVCBlockDump::TVCBlockDump()
{
    const QString folder = tvc_get_talvo_subpath(QStringLiteral("blockDump"));
    std::error_code error;
    // A failure is only logged here; later dumps are still tried and fail on their own.
    std::filesystem::create_directories(folder.toStdString(), error);
    if (error)
        TVC_WARN(kModule, "[TVCBlockDump] Failed to create directory for saving block dump. error:%d", error.value());
    dumpFolder = folder.toStdString() + "/";
    lastHeartbeatTick = tick();
}

TVCBlockDump::~TVCBlockDump()
{
    StopMonitor();
}

// The watchdog reads timing without a lock, so set it before StartMonitor. Only the clock has an
// atomic copy, because tick() is called from both threads.
void TVCBlockDump::setTiming(const Timing &value)
{
    timing = value;
    clock = value.clock;
}

uint64_t TVCBlockDump::tick() const
{
    const TickClock custom = clock.load(std::memory_order_relaxed);
    return custom ? custom() : monotonicTick();
}

// The first test matters because a heartbeat can arrive after currentTick was read, and the
// unsigned difference would then wrap to a huge age. Whole seconds count: with a time-out of 5, an
// age of 4999 ms gives 4 and is not frozen, 5000 ms gives 5 and is.
bool TVCBlockDump::IsFrozen(uint64_t lastTick, uint64_t currentTick, int timeoutS)
{
    return lastTick < currentTick && (currentTick - lastTick) / 1000 >= static_cast<uint64_t>(timeoutS);
}

// The calling thread is recorded as the one to watch. Calling again while running changes nothing.
// After NotifyExit the ended thread is still joinable, so StopMonitor must come before a restart.
void TVCBlockDump::StartMonitor()
{
    if (!heartbeatTimerId) {
        heartbeatTimerId = startTimer(timing.passMs, Qt::CoarseTimer);
        mainThreadId = QThread::currentThreadId();
        // The direct connection runs the slot on the dispatching thread, which its thread check
        // relies on. StopMonitor leaves the connection in place, so the unique flag prevents a
        // second one on restart.
        if (TVCApplication *app = TVCApplication::Get())
            connect(app, &TVCApplication::AppNotify, this, &TVCBlockDump::onAppNotify,
                    static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    }
    if (!watchdogThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(exitMutex);
            exitSignalled = false;
            threadEnded = false;
        }
        watchdogThread = std::thread(&TVCBlockDump::threadMain, this);
    }
}

// Only signals and returns at once; joining the thread is left to StopMonitor.
void TVCBlockDump::NotifyExit()
{
    TVC_INFO(kModule, "[TVCBlockDump] Notify to exit block thread");
    std::lock_guard<std::mutex> lock(exitMutex);
    exitSignalled = true;
    exitChanged.notify_all();
}

void TVCBlockDump::StopMonitor()
{
    if (heartbeatTimerId) {
        killTimer(heartbeatTimerId);
        heartbeatTimerId = 0;
    }
    if (!watchdogThread.joinable())
        return;
    std::unique_lock<std::mutex> lock(exitMutex);
    exitSignalled = true;
    exitChanged.notify_all();
    // Every wait of the thread also watches the exit event, so it always ends: it is joined,
    // never killed (that would leave its locks held).
    if (!exitChanged.wait_for(lock, std::chrono::milliseconds(5000), [this] { return threadEnded; }))
        TVC_WARN(kModule, "[TVCBlockDump] Failed to wait block thread exit, terminate it");
    // The thread needs this mutex to set threadEnded, so joining with it held after a timed-out
    // wait would deadlock.
    lock.unlock();
    watchdogThread.join();
}

void TVCBlockDump::timerEvent(QTimerEvent *event)
{
    // The timer only makes sure an event is dispatched; the dispatch itself is the heartbeat.
    if (event->timerId() != heartbeatTimerId)
        QObject::timerEvent(event);
}

void TVCBlockDump::onAppNotify(void *obj, void *evt)
{
    // Qt dispatches the events of every thread through notify; only the main thread's count.
    if (QThread::currentThreadId() != mainThreadId.load(std::memory_order_relaxed))
        return;
    lastHeartbeatTick.store(tick(), std::memory_order_relaxed);
    // Kept as integers for the log only; the object and event may be gone by then, so they must
    // not be dereferenced.
    lastReceiver.store(reinterpret_cast<uintptr_t>(obj), std::memory_order_relaxed);
    lastEvent.store(reinterpret_cast<uintptr_t>(evt), std::memory_order_relaxed);
}

// Returns true once exit is signalled, waking early for it. With 0 ms it merely polls the flag.
bool TVCBlockDump::waitForExit(int ms)
{
    std::unique_lock<std::mutex> lock(exitMutex);
    return exitChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return exitSignalled; });
}

void TVCBlockDump::threadMain()
{
    TVC_INFO(kModule, "[TVCBlockDump] Thread for UI block entered.");
    // Restarts the age here, so time between construction and monitoring does not count as a
    // freeze.
    lastHeartbeatTick = tick();
    // The reported value is the one at thread start, while each check below asks the source again.
    tvc_add_global_field("blockTimeoutS", std::to_string(blockTimeoutS()).c_str(), TVC_SET_TAG_REPORT);

    bool blocked = false;
    int dumpsThisFreeze = 0;
    uint64_t lastDumpTick = 0;
    int sequence = 1;
    int sleepState = 0;
    while (!waitForExit(timing.passMs)) {
        // Time spent asleep is no freeze.
        if (obs_pc_sleep_changed(&sleepState)) {
            lastHeartbeatTick = tick();
            continue;
        }
        const uint64_t currentTick = tick();
        const bool frozen = IsFrozen(lastHeartbeatTick, currentTick, blockTimeoutS());
        // An unchanged healthy state resets the dump counters, and an unchanged frozen state goes
        // on to the dump step. A change to healthy reports recovery; a change to frozen logs the
        // block and then takes its first dump.
        if (frozen == blocked) {
            if (!frozen) {
                dumpsThisFreeze = 0;
                lastDumpTick = 0;
                continue;
            }
        } else if (blocked) {
            tvc_add_global_field("blockDumpPath", "", TVC_SET_TAG_REPORT);
            logWithSession(TVC_LOG_INFO, "UIRecover", "[TVCBlockDump] %s UI thread recovered");
            dumpsThisFreeze = 0;
            lastDumpTick = 0;
            blocked = false;
            continue;
        } else {
            const auto cpu = cpuUsage();
            const tvc_log_fields_t fields{{"UIBlock", startupState().logSession.c_str()}};
            TVC_LOGEX(TVC_LOG_WARN, kModule, fields, "[TVCBlockDump] %s UI thread is blocked (CPU percent: %d/%d)", "",
                      static_cast<int>(cpu.second), static_cast<int>(cpu.first));
        }

        // The wait grows with each attempt and runs from the end of the previous one. With a step
        // of 10000 ms, the first dump is immediate, the second comes at least 10 s after the first
        // and the third at least 20 s after the second. Failed attempts count too.
        if (dumpsThisFreeze < 3 &&
            tick() - lastDumpTick >= static_cast<uint64_t>(dumpsThisFreeze) * timing.dumpStepMs) {
            const std::string dumpPathUtf8 = TakeDump(sequence);
            if (waitForExit(0)) {
                TVC_INFO(kModule, "[TVCBlockDump] Ignore the saved block dump because to exit thread");
                // On the first pass of a freeze, blocked is still false; without this the closing
                // recovery report after the loop would be missed.
                blocked = frozen;
                break;
            }
            if (!dumpPathUtf8.empty()) {
                tvc_add_global_field("blockDumpPath", dumpPathUtf8.c_str(), TVC_SET_TAG_REPORT);
                TVC_INFO(kModule, "[TVCBlockDump] blocked dump is sent to log process");
            }
            lastDumpTick = tick();
            ++dumpsThisFreeze;
            // Not reset on recovery, so file names stay distinct across freezes, even within one
            // second.
            ++sequence;
        }
        blocked = frozen;
    }

    if (blocked) {
        tvc_add_global_field("blockDumpPath", "", TVC_SET_TAG_REPORT);
        logWithSession(TVC_LOG_INFO, "UIRecover", "[TVCBlockDump] %s TALVO is exiting, so we think UI thread recovered");
    }
    TVC_INFO(kModule, "[TVCBlockDump] Thread for UI block to exit.");

    // Comes last, since StopMonitor takes threadEnded to mean that the loop and its final reports
    // are done.
    std::lock_guard<std::mutex> lock(exitMutex);
    threadEnded = true;
    exitChanged.notify_all();
}

// Returns the path of the finished dump, or an empty string on any failure. Process 4242 with
// sequence 2 gives a name ending in "_4242(2).dmp".
std::string TVCBlockDump::TakeDump(int sequence)
{
    const QString tool = timing.toolPath.isEmpty() ? tvc_get_app_dir() + QStringLiteral("/TalvoCommandLine")
                                                   : timing.toolPath;
    if (!QFileInfo(tool).isFile()) {
        TVC_WARN(kModule, "[TVCBlockDump] command line exe is not found");
        return std::string();
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char path[kMaxDumpPath];
    const int length = std::snprintf(path, sizeof(path), "%sBLOCK_%04d%02d%02d-%02d%02d%02d_%u(%d).dmp",
                                     dumpFolder.c_str(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min, local.tm_sec, static_cast<unsigned>(getpid()),
                                     sequence);
    // snprintf returns the length the full text needs, so a value equal to the buffer size already
    // means a cut-off path.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof(path)) {
        TVC_WARN(kModule, "[TVCBlockDump] The block dump path is too long, skip this dump");
        return std::string();
    }

    TVC_INFO(kModule, "[TVCBlockDump] Call MiniDumpWriteDump() to save block dump. PreObject: %llX PreEvent: %llX",
             static_cast<unsigned long long>(lastReceiver.load()), static_cast<unsigned long long>(lastEvent.load()));
    const auto start = std::chrono::steady_clock::now();
    const bool success = RunDumpTool(tool.toStdString(), path);
    const auto taken =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const char *name = std::strrchr(path, '/');
    TVC_INFO(kModule, "[TVCBlockDump] Finish MiniDumpWriteDump(). %ums is taken. success:%s dump: %s",
             static_cast<unsigned>(taken), success ? "yes" : "no", success ? (name ? name + 1 : path) : "no dump");
    return success ? std::string(path) : std::string();
}

// Blocks the watchdog until the tool ends, exit is signalled or toolTimeoutMs passes. Only an exit
// code of 0 counts as a dump.
bool TVCBlockDump::RunDumpTool(const std::string &toolPath, const std::string &dumpPath)
{
    // No shell, and none of this thread's blocked signals passed on. Yama's restricted tracing lets
    // only ancestors trace a process unless it names its tracer: the tool is named.
    tvc::platform::SpawnedProcess tool;
    const int error = tool.start(toolPath, {toolPath, "CaptureDump", dumpPath, std::to_string(getpid())}, true);
    if (error != 0) {
        TVC_WARN(kModule, "[TVCBlockDump] Fail to run command line exe and last error is %u", static_cast<unsigned>(error));
        return false;
    }
    TVC_INFO(kModule, "[TVCBlockDump] Success to run command line exe and PID is %u", static_cast<unsigned>(tool.pid()));

    // A tool that is not waited for any longer is ended and reaped (by the destructor): it must
    // not stay behind dumping a program that closes, nor linger as a zombie.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing.toolTimeoutMs);
    int code = 0;
    for (;;) {
        // Checked before the poll, so on exit the result is dropped even if the tool has just
        // finished.
        if (waitForExit(0)) {
            TVC_INFO(kModule, "[TVCBlockDump] Detected exit event and will ignore command line exe");
            return false;
        }
        const tvc::platform::SpawnedProcess::State state = tool.poll(&code);
        if (state == tvc::platform::SpawnedProcess::State::Ended)
            break;
        if (state == tvc::platform::SpawnedProcess::State::Lost) {
            TVC_WARN(kModule, "[TVCBlockDump] Fail to run command line exe and last error is %u",
                     static_cast<unsigned>(errno));
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            TVC_WARN(kModule, "[TVCBlockDump] Timeout to wait command line exe exit");
            return false;
        }
        // Paces the polling yet wakes at once on exit; the result is ignored because the loop's
        // first check reads the flag again.
        waitForExit(10);
    }
    // A tool ended by a signal reports 128 + the signal, as shells do.
    TVC_INFO(kModule, "[TVCBlockDump] command line exe exited and code is %u", static_cast<unsigned>(code));
    return code == 0;
}

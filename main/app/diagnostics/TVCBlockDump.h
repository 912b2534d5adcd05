#pragma once
// The UI-block watchdog: a thread of its own watches the main thread's event dispatch and, while
// the main thread stays frozen, has the dump tool write up to three core files of the program.

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class TVCBlockDump : public QObject {
    Q_OBJECT

public:
    static TVCBlockDump *Instance();
    ~TVCBlockDump() override;

    // Starts the heartbeat and the watchdog thread, each only when it does not run yet.
    // Main thread only.
    void StartMonitor();
    // Tells the watchdog thread to leave; it ends within one pass or once the dump tool is ended.
    void NotifyExit();
    // Stops the heartbeat and ends and joins the watchdog thread.
    void StopMonitor();

    // A heartbeat gap is a freeze when its whole seconds reach the time-out.
    static bool IsFrozen(uint64_t lastTick, uint64_t currentTick, int timeoutS);

    // The time-out comes from the remote configuration (TVCVarnoData) and the logged CPU figures
    // from the status bar's sampler (cpu_usage_snapshot); both sit above the diagnostics and
    // register their source here when the studio library loads.
    using TimeoutSource = int (*)();
    using CpuUsageSource = std::pair<double, double> (*)();
    static void setTimeoutSource(TimeoutSource source);
    static void setCpuUsageSource(CpuUsageSource source);

    // Timing and tool of the watchdog; tests shorten them. Set only while the monitor is stopped.
    // Milliseconds of a 64-bit clock: 32 bits would wrap after 49.7 days and hide every freeze.
    using TickClock = uint64_t (*)();
    struct Timing {
        TickClock clock = nullptr;   // millisecond ticks; null is the monotonic clock
        int passMs = 500;            // heartbeat timer and check interval
        uint64_t dumpStepMs = 10000; // the n-th dump of a freeze waits n steps after the previous one
        int toolTimeoutMs = 60000;
        QString toolPath; // empty: "TalvoCommandLine" in the executable's folder
    };
    void setTiming(const Timing &timing);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    TVCBlockDump();

    uint64_t tick() const;
    void onAppNotify(void *obj, void *evt);
    void threadMain();
    std::string TakeDump(int sequence);
    bool RunDumpTool(const std::string &toolPath, const std::string &dumpPath);
    // Waits up to ms for the exit event; true when it is signalled.
    bool waitForExit(int ms);

    std::string dumpFolder; // UTF-8, ending with "/"
    int heartbeatTimerId = 0;
    std::atomic<uint64_t> lastHeartbeatTick{0};
    std::atomic<uintptr_t> lastReceiver{0};
    std::atomic<uintptr_t> lastEvent{0};
    std::atomic<Qt::HANDLE> mainThreadId{nullptr};
    std::thread watchdogThread;

    // The manual-reset exit event, and the thread's end, which StopMonitor waits for.
    std::mutex exitMutex;
    std::condition_variable exitChanged;
    bool exitSignalled = false;
    bool threadEnded = false;

    std::atomic<TickClock> clock{nullptr};
    Timing timing;
};

/*
 * Times named steps across threads and logs their averages in milliseconds. The free functions
 * pass to one process-wide registry, which finds or creates a recorder by name and calls it under
 * its mutex. A recorder keeps one start per thread, so threads can time the same step at once,
 * their durations going into one sum. A Stop counts only after a Start of that name on the same
 * thread.
 */
#include "TVCStatistics.h"

#include "CommonHelpers.h"
#include "RenderLog.h"

#include <atomic>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Shared by all recorders; atomic because SetClock takes no lock.
std::atomic<TimeRecorder::Clock> clockSource {&GetTimeMicroseconds};

std::uint32_t threadId()
{
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

} // namespace

void TimeRecorder::SetClock(Clock clock)
{
    clockSource = clock ? clock : &GetTimeMicroseconds;
}

void TimeRecorder::Start()
{
    // A second Start on the same thread replaces the first.
    startTimes[threadId()] = static_cast<std::int64_t>(clockSource.load()());
}

std::int64_t TimeRecorder::Stop()
{
    const auto found = startTimes.find(threadId());
    if (found == startTimes.end())
        return 0;
    // The start stays in the map, so another Stop measures from it again.
    const std::int64_t elapsed = static_cast<std::int64_t>(clockSource.load()()) - found->second;
    total += static_cast<std::uint64_t>(elapsed);
    ++count;
    return elapsed;
}

float TimeRecorder::Average() const
{
    // Microseconds to milliseconds: a total of 45000 over 3 counts gives 15.
    return count == 0 ? 0.0f : static_cast<float>(total) / 1000.0f / static_cast<float>(count);
}

std::string TimeRecorder::AverageText() const
{
    std::ostringstream text;
    text << Average();
    return text.str();
}

void TimeRecorder::Reset()
{
    // Drops running starts too: a step under way during Print returns 0 at its Stop and is not
    // counted.
    startTimes.clear();
    total = 0;
    count = 0;
}

std::shared_ptr<CTVCStatistics> CTVCStatistics::Instance()
{
    static const std::shared_ptr<CTVCStatistics> instance = std::make_shared<CTVCStatistics>();
    return instance;
}

void CTVCStatistics::Start(const std::string &name)
{
    // Recorders have no lock of their own; this one guards them.
    std::lock_guard<std::mutex> guard(lock);
    auto &recorder = timers[name];
    if (!recorder)
        recorder = std::make_shared<TimeRecorder>();
    recorder->Start();
}

void CTVCStatistics::Stop(const std::string &name)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = timers.find(name);
    if (found != timers.end())
        found->second->Stop();
}

void CTVCStatistics::SetResolution(std::int32_t width, std::int32_t height)
{
    std::lock_guard<std::mutex> guard(lock);
    inputWidth = width;
    inputHeight = height;
}

void CTVCStatistics::GetResolution(std::int32_t &width, std::int32_t &height)
{
    std::lock_guard<std::mutex> guard(lock);
    width = inputWidth;
    height = inputHeight;
}

void CTVCStatistics::Print()
{
    std::lock_guard<std::mutex> guard(lock);
    if (timers.empty())
        return;
    RENDER_LOG_INFO("Input Resolution: width: %d, height: %d", inputWidth, inputHeight);
    // Recorders stay listed after the reset, so an idle step is logged next time with count 0.
    for (auto &[name, recorder] : timers) {
        RENDER_LOG_INFO("[%s] count [%d], average time consuming: %s ms", name.c_str(),
                        static_cast<int>(recorder->Count()), recorder->AverageText().c_str());
        recorder->Reset();
    }
}

void StartTiming(const std::string &name)
{
    if (auto statistics = CTVCStatistics::Instance())
        statistics->Start(name);
}

void StopTiming(const std::string &name)
{
    if (auto statistics = CTVCStatistics::Instance())
        statistics->Stop(name);
}

void PrintStatistics()
{
    if (auto statistics = CTVCStatistics::Instance())
        statistics->Print();
}

void SetInputResolution(std::int32_t width, std::int32_t height)
{
    // Must come first, since Print logs the stored resolution; each call takes the lock
    // separately.
    PrintStatistics();
    if (auto statistics = CTVCStatistics::Instance())
        statistics->SetResolution(width, height);
}

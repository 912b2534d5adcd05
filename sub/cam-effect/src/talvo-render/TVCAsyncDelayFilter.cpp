/*
 * Delays video by queueing copies of incoming frames and releasing the oldest once the newest is
 * far enough ahead of it. SetDelay just records a request under the lock; DelayFrame applies it at
 * the next frame, so the queue changes between frames.
 */
#include "TVCAsyncDelayFilter.h"

#include "RenderLog.h"
#include "TVCFrameQueue.h"

extern "C" {
#include <libavutil/frame.h>
}

TVCAsyncDelayFilter::TVCAsyncDelayFilter() : queue(new TVCFrameQueue) {}

TVCAsyncDelayFilter::~TVCAsyncDelayFilter()
{
    Reset();
}

void TVCAsyncDelayFilter::SetDelay(std::int32_t intervalMs, bool enable)
{
    RENDER_LOG_INFO("Async delay filter info interval:%d ms, enable:%d", intervalMs, enable ? 1 : 0);
    std::lock_guard<std::mutex> guard(lock);
    requestedInterval = intervalMs;
    requestedEnable = enable;
    settingsChanged = true;
}

bool TVCAsyncDelayFilter::IsActive()
{
    std::lock_guard<std::mutex> guard(lock);
    return requestedEnable || appliedEnable;
}

// Runs under DelayFrame's lock. Milliseconds become nanoseconds, the unit of pts: 100 ms gives
// 100000000. A change makes the next frame start the delay afresh.
void TVCAsyncDelayFilter::ApplySettings()
{
    const std::int64_t newDelay = static_cast<std::int64_t>(requestedInterval) * 1000000;
    if (requestedEnable == appliedEnable && newDelay == delay)
        return;
    if (newDelay < delay)
        queue->ClearFrames();
    appliedEnable = requestedEnable;
    delay = newDelay;
    outputStarted = false;
    restartPending = true;
    if (!appliedEnable)
        queue->Clear();
}

AVFrame *TVCAsyncDelayFilter::DelayFrame(const AVFrame *frame)
{
    std::lock_guard<std::mutex> guard(lock);
    if (settingsChanged) {
        ApplySettings();
        settingsChanged = false;
    }
    if (!frame)
        return nullptr;
    const auto pts = static_cast<std::uint64_t>(frame->pts);
    bool restart = restartPending;
    // A timestamp that goes back or jumps by more than one second starts a new run, as old frames
    // no longer fit the new times.
    if (!restart)
        restart = pts < lastTimestamp || pts - lastTimestamp > 1000000000ull;
    if (restart) {
        queue->ClearFrames();
        outputStarted = false;
        restartPending = false;
    }
    lastTimestamp = pts;
    queue->Push(frame);
    AVFrame *oldest = queue->Front();
    if (!oldest)
        return nullptr;
    // With a 100 ms delay and frames at 0, 40, 80 and 120 ms, the fourth releases the first; from
    // then on each push pops one.
    if (outputStarted || pts - static_cast<std::uint64_t>(oldest->pts) >= static_cast<std::uint64_t>(delay)) {
        queue->PopFront();
        outputStarted = true;
        return oldest;
    }
    return nullptr;
}

void TVCAsyncDelayFilter::Reset()
{
    queue->Clear();
}

void TVCAsyncDelayFilter::ClearFrames()
{
    queue->ClearFrames();
}

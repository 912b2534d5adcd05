#pragma once
// Holds video frames back for a set time, so that the camera picture can be delayed against the
// audio. Once output has started, each frame in gives one frame out.

#include <cstdint>
#include <memory>
#include <mutex>

struct AVFrame;
class TVCFrameQueue;

class TVCAsyncDelayFilter {
public:
    TVCAsyncDelayFilter();
    ~TVCAsyncDelayFilter();
    TVCAsyncDelayFilter(const TVCAsyncDelayFilter &) = delete;
    TVCAsyncDelayFilter &operator=(const TVCAsyncDelayFilter &) = delete;

    void SetDelay(std::int32_t intervalMs, bool enable);
    // Whether frames must pass through DelayFrame (also for one frame after switching off).
    bool IsActive();
    // Keeps a copy of the frame and returns the frame that is due, or null. The returned frame
    // stays unchanged until the next DelayFrame or Reset.
    AVFrame *DelayFrame(const AVFrame *frame);
    void Reset();
    void ClearFrames();

private:
    void ApplySettings();

    std::mutex lock;
    std::uint64_t lastTimestamp = 0;
    std::int64_t delay = 0;
    bool appliedEnable = false;
    bool outputStarted = false;
    bool restartPending = false;
    std::unique_ptr<TVCFrameQueue> queue;
    bool settingsChanged = false;
    std::int32_t requestedInterval = 0;
    bool requestedEnable = false;
};

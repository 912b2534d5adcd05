#pragma once
// The render engine's deinterlacer: keeps the previous and the current frame and draws the
// deinterlaced frame from them into the input texture.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

class TVCDeinterlacePass;
class TVCTexture2D;

class TVCDeinterlacer {
public:
    TVCDeinterlacer();
    ~TVCDeinterlacer();
    TVCDeinterlacer(const TVCDeinterlacer &) = delete;
    TVCDeinterlacer &operator=(const TVCDeinterlacer &) = delete;

    bool IsActive();
    void Reset();
    void SetMode(std::int32_t mode, std::int32_t order);
    // timestamp in nanoseconds, interval in 100-nanosecond units; false: the frame is not output.
    bool Process(TVCTexture2D *texture, std::int64_t timestamp, std::uint64_t interval);

private:
    bool EnsureHistory(std::unique_ptr<TVCTexture2D> &history, const TVCTexture2D *like);
    void ResetLocked();

    std::mutex lock;
    std::int32_t mode = 0;
    std::int32_t order = 0;
    std::pair<std::int64_t, std::unique_ptr<TVCTexture2D>> previous;
    std::pair<std::int64_t, std::unique_ptr<TVCTexture2D>> current;
    std::unique_ptr<TVCDeinterlacePass> pass;
    std::int32_t count = 0;
    bool pass_ready = false;
};

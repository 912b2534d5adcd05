/*
 * Deinterlaces textures by keeping copies of the last two frames and letting the pass draw from
 * them into the incoming texture. Process moves the history on by one frame per call and restarts
 * it after a gap in time. The lock covers the history and the mode, which may be changed between
 * frames.
 */
#include "TVCDeinterlacer.h"

#include "RenderLog.h"
#include "TVCDeinterlacePass.h"
#include "TVCRenderObj.h"

TVCDeinterlacer::TVCDeinterlacer() : pass(std::make_unique<TVCDeinterlacePass>())
{
    pass_ready = pass->Init();
}

TVCDeinterlacer::~TVCDeinterlacer() = default;

bool TVCDeinterlacer::IsActive()
{
    std::lock_guard<std::mutex> guard(lock);
    return pass_ready && mode != 0 && pass->ready;
}

// The caller must hold the lock. Time 0 marks the history as empty, which Process tests for.
void TVCDeinterlacer::ResetLocked()
{
    previous = {0, nullptr};
    current = {0, nullptr};
    count = 0;
}

void TVCDeinterlacer::Reset()
{
    std::lock_guard<std::mutex> guard(lock);
    ResetLocked();
}

void TVCDeinterlacer::SetMode(std::int32_t mode_, std::int32_t order_)
{
    std::lock_guard<std::mutex> guard(lock);
    if (mode_ == mode && order_ == order)
        return;
    mode = mode_;
    order = order_;
    if (mode == 0)
        ResetLocked();
    pass->SetMode(mode, order == 0, false);
}

// Makes sure the history texture matches the input. An unusable one is dropped, so the next frame
// tries again.
bool TVCDeinterlacer::EnsureHistory(std::unique_ptr<TVCTexture2D> &history, const TVCTexture2D *like)
{
    if (history && !history->IsSameFormat(like))
        history.reset();
    if (!history)
        history = std::make_unique<TVCTexture2D>(like->width, like->height, like->format, false, true,
                                                 "deinterlace texture");
    if (!history->valid)
        history.reset();
    return history != nullptr;
}

bool TVCDeinterlacer::Process(TVCTexture2D *texture, std::int64_t t, std::uint64_t interval)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!texture)
        return false;
    const bool madePrevious = EnsureHistory(previous.second, texture);
    const bool madeCurrent = EnsureHistory(current.second, texture);
    if (!madePrevious || !madeCurrent)
        return false;
    const auto restart = [&] {
        RENDER_LOG_INFO("Deinterlace history restarted at %lld", static_cast<long long>(t));
        CopyTexture(previous.second.get(), texture);
        CopyTexture(current.second.get(), texture);
        previous.first = current.first = t;
        count = 1;
    };
    if (previous.first == 0) {
        restart();
        return false;
    }
    // The interval is in units of 100 ns, so times 150 it is one and a half frames in nanoseconds:
    // 400000 (40 ms) gives 60000000. A time that goes back becomes a huge unsigned number and
    // restarts too.
    if (static_cast<std::uint64_t>(t - current.first) > interval * 150) {
        restart();
    } else {
        CopyTexture(previous.second.get(), current.second.get());
        previous.first = current.first;
        CopyTexture(current.second.get(), texture);
        current.first = t;
        ++count;
    }
    pass->SetSize(texture->width, texture->height);
    pass->UpdateBuffers();
    // In steady running count goes from 1 to 2 and back. It is still 1 only right after a gap,
    // when both textures hold the same frame.
    if (count == 2) {
        pass->DrawFields(previous.second.get(), current.second.get(), texture, true);
        count = 1;
    } else {
        pass->DrawFields(current.second.get(), previous.second.get(), texture, true);
    }
    return true;
}

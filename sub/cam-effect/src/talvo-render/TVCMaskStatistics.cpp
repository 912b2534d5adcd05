#include "TVCMaskStatistics.h"

#include <atomic>
#include <mutex>

namespace tvc::render {
namespace {

std::atomic<bool> g_on {false};
std::mutex g_lock;
MaskStatistics g_counted;
// A run longer than this many frames keeps its first ages only.
constexpr std::size_t kMaxAges = 1u << 16;

} // namespace

void setMaskStatistics(bool on)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_counted = MaskStatistics();
    g_on = on;
}

MaskStatistics maskStatistics()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_counted;
}

void countMaskTaken()
{
    if (!g_on.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_counted.masks;
}

void countMaskDrawn(std::int64_t ageMs)
{
    if (!g_on.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_counted.agesMs.size() < kMaxAges)
        g_counted.agesMs.push_back(ageMs);
}

} // namespace tvc::render

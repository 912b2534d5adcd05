#pragma once
// Rows of a picture in a few stripes on a small pool of the effects' own. OpenCV runs one
// parallel loop at a time in a process and any other one serially, so a detector's loop on its
// worker would leave the render thread's rows on one thread. The pool's workers sleep as soon as
// a loop's stripes are taken: a pool whose workers spin for more work would burn a core each in
// the gaps between a frame's loops.

#include <algorithm>
#include <functional>

// Threads of a loop (the caller and the pool's workers), and stripes: two per thread, so that a
// worker that wakes late leaves a small share behind.
constexpr int kTVCRowThreads = 4;
constexpr int kTVCRowStripes = 2 * kTVCRowThreads;

// Runs stripe(0) ... stripe(count - 1), the calling thread taking its share, and returns when all
// are done. A second loop that comes while one runs (another thread's, or one inside a stripe)
// runs its stripes on its own thread. An exception of a stripe reaches the caller.
void TVCRunStripes(int count, const std::function<void(int)> &stripe);

template <class F> void TVCForRows(int begin, int end, F &&f)
{
    if (end <= begin)
        return;
    const int rows = end - begin;
    const int stripes = std::min(kTVCRowStripes, rows);
    const int grain = (rows + stripes - 1) / stripes;
    TVCRunStripes(stripes, [&](int s) {
        const int to = std::min(end, begin + (s + 1) * grain);
        for (int y = begin + s * grain; y < to; ++y)
            f(y);
    });
}

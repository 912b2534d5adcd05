#pragma once
// Rows of a picture in a few stripes on a small pool of the effects' own. OpenCV runs one
// parallel loop at a time in a process and any other one serially, so a detector's loop on its
// worker would leave the render thread's rows on one thread.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>

constexpr int kTVCRowStripes = 4;

inline tbb::task_arena &TVCRowArena()
{
    static tbb::task_arena arena(kTVCRowStripes);
    return arena;
}

template <class F> void TVCForRows(int begin, int end, F &&f)
{
    if (end <= begin)
        return;
    const int grain = std::max(1, (end - begin + kTVCRowStripes - 1) / kTVCRowStripes);
    TVCRowArena().execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<int>(begin, end, grain),
            [&](const tbb::blocked_range<int> &r) {
                for (int y = r.begin(); y != r.end(); ++y)
                    f(y);
            },
            tbb::simple_partitioner());
    });
}

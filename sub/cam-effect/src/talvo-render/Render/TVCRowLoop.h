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

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

// Under ThreadSanitizer the loop runs in TVCRowLoopUnseen.cpp, built without the sanitizer as TBB
// itself is; the sanitizer learns of the hand-over through an acquire and a release per stripe.
void TVCForRowsUnseen(int begin, int end, int grain, void (*stripe)(void *, int, int), void *context);

template <class F> void TVCForRows(int begin, int end, F &&f)
{
    if (end <= begin)
        return;
    const int grain = std::max(1, (end - begin + kTVCRowStripes - 1) / kTVCRowStripes);
    struct Context {
        F *f;
        char started, done;
    } context{&f, 0, 0};
    __tsan_release(&context.started);
    TVCForRowsUnseen(begin, end, grain, [](void *p, int from, int to) {
        auto *c = static_cast<Context *>(p);
        __tsan_acquire(&c->started);
        for (int y = from; y != to; ++y)
            (*c->f)(y);
        __tsan_release(&c->done);
    }, &context);
    __tsan_acquire(&context.done);
}
#else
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
#endif

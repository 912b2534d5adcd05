// The row loop's TBB part for the ThreadSanitizer tree: built without the sanitizer, like the TBB
// runtime whose hand-over it leans on (TVCRowLoop.h).
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

constexpr int kStripes = 4;

void TVCForRowsUnseen(int begin, int end, int grain, void (*stripe)(void *, int, int), void *context)
{
    static tbb::task_arena arena(kStripes);
    arena.execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<int>(begin, end, grain),
            [&](const tbb::blocked_range<int> &r) { stripe(context, r.begin(), r.end()); },
            tbb::simple_partitioner());
    });
}

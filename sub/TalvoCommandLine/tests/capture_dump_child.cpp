// Prints "ready" once its worker thread runs, then blocks the main thread in a named function
// until it is killed. Two pages of a pattern each wait in memory: one marked not to be dumped.

#include <atomic>
#include <cstdio>
#include <thread>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
std::atomic<bool> workerStarted{false};
}

extern "C" __attribute__((noinline)) void workerWaitsForever()
{
    workerStarted = true;
    for (;;)
        pause();
}

extern "C" __attribute__((noinline)) void mainThreadBlockedHere()
{
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

// The pattern of DumpPattern.h (tests/support), made at run time.
static void *patternPages(unsigned seed, bool dontDump)
{
    const size_t size = 2 * 4096;
    void *pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED || (dontDump && madvise(pages, size, MADV_DONTDUMP)))
        return nullptr;
    for (size_t i = 0; i < size; ++i)
        static_cast<unsigned char *>(pages)[i] = static_cast<unsigned char>((i % 64) * 37 + seed);
    return pages;
}

int main()
{
    if (!patternPages(1, true) || !patternPages(2, false))
        return 3;
    // Under Yama's restricted tracing the dump tool, a sibling, may attach only when allowed.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread worker(workerWaitsForever);
    while (!workerStarted)
        std::this_thread::yield();
    mainThreadBlockedHere();
    worker.join();
    return 0;
}

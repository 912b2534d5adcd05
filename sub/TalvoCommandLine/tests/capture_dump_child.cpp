// Prints "ready" once its worker thread runs, then blocks the main thread in a named function
// until it is killed.

#include <atomic>
#include <cstdio>
#include <thread>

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

int main()
{
    // Under Yama's restricted tracing the dump tool, a sibling, may attach only when allowed.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread worker(workerWaitsForever);
    while (!workerStarted)
        std::this_thread::yield();
    mainThreadBlockedHere();
    worker.join();
    return 0;
}

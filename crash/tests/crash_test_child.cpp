// Installs the crash handler and then fails in the way its first argument names.
#include "crash-dump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <thread>

namespace {

// The pattern of DumpPattern.h (tests/support), made at run time.
void fillPattern(unsigned char *to, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        to[i] = static_cast<unsigned char>((i % 64) * 37 + seed);
}

// The other thread's fault, in a function of its own: as the thread's lambda its frame may be
// named only "operator()" (the thread's start reaching it by a tail call).
__attribute__((noinline, no_sanitize("undefined"))) void crashHereOnThread()
{
    volatile int *p = nullptr;
    *p = 1;
}

// Kept out of line so that the back trace shows a frame of this program. Its faults are the
// point, so the undefined-behaviour checker lets them reach their signal.
__attribute__((noinline, no_sanitize("undefined"))) void crashHere(const char *how)
{
    if (!std::strcmp(how, "segv")) {
        volatile int *p = nullptr;
        *p = 42;
    } else if (!std::strcmp(how, "abort")) {
        std::abort();
    } else if (!std::strcmp(how, "fpe")) {
        volatile int zero = 0;
        volatile int numerator = 1000;
        volatile int result = numerator / zero;
        (void)result;
    } else if (!std::strcmp(how, "dontdump")) {
        // Two pages of a pattern each: one marked not to be dumped, one to be.
        const size_t size = 2 * 4096;
        void *skipped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        void *kept = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (skipped == MAP_FAILED || kept == MAP_FAILED || madvise(skipped, size, MADV_DONTDUMP))
            std::exit(3);
        fillPattern(static_cast<unsigned char *>(skipped), size, 1);
        fillPattern(static_cast<unsigned char *>(kept), size, 2);
        volatile int *p = nullptr;
        *p = 42;
    } else if (!std::strcmp(how, "thread")) {
        std::thread(crashHereOnThread).join();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // argv[2], when given, is the folder selector.
    crashdump_install_handler("crash_test_child", argc > 2 ? argv[2] : "");
    std::printf("ready\n");
    std::fflush(stdout);
    if (argc > 1)
        crashHere(argv[1]);
    return 0;
}

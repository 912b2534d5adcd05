// Installs the crash handler and then fails in the way its first argument names.
#include "crash-dump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Kept out of line so that the back trace shows a frame of this program.
__attribute__((noinline)) void crashHere(const char *how)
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
    } else if (!std::strcmp(how, "thread")) {
        std::thread([] {
            volatile int *p = nullptr;
            *p = 1;
        }).join();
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

// Logs from several threads and then ends as its first argument says, without tvc_log_cleanup:
// "exit": argv[2] threads log argv[3] lines each, then std::exit; "crash": argv[2] threads keep
// logging while the main thread logs argv[3] lines as thread number argv[2] and then faults under
// the crash handler.
#include "crash-dump.h"
#include "tracelog.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace {

// A store into a page with no access: a real fault, and one that the undefined-behaviour
// checker (which stops a null store before its signal) lets through to the handler.
void faultHere()
{
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        std::abort();
    *static_cast<volatile int *>(page) = 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const int threads = std::atoi(argv[2]);
    const int lines = std::atoi(argv[3]);
    const bool crash = !std::strcmp(argv[1], "crash");
    if (crash)
        crashdump_install_handler("tracelog_test_child", "");
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, lines, crash] {
            for (int i = 0; crash || i < lines; ++i)
                tvc_info(false, "tst/writer", __FILE__, __LINE__, 2, "%d %d", t, i);
        });
    }
    if (crash) {
        for (int i = 0; i < lines; ++i)
            tvc_info(false, "tst/writer", __FILE__, __LINE__, 2, "%d %d", threads, i);
        faultHere();
    }
    for (auto &worker : workers)
        worker.join();
    std::exit(0);
}

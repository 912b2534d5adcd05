// Logs from several threads and then ends as its first argument says, without tvc_log_cleanup:
// "exit": argv[2] threads log argv[3] lines each, then std::exit; "crash": argv[2] threads keep
// logging while the main thread logs argv[3] lines as thread number argv[2] and then faults under
// the crash handler; "counted": logs one counted text argv[2] times and exits, its exit's handlers
// registered at its start (as a test's removal of its private folder is) first copying the log's
// files into the file argv[3] and removing their folder, then taking longer than the count's
// second (as a sanitizer's leak check at the exit may).
#include "crash-dump.h"
#include "tracelog.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

std::string g_taken;

std::string logFolder()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    return std::string(config ? config : "") + "/TalvoCast/tracelog";
}

void takeLogs()
{
    std::ofstream taken(g_taken, std::ios::binary);
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(logFolder(), ec)) {
        std::ifstream file(entry.path(), std::ios::binary);
        taken << file.rdbuf();
    }
    std::filesystem::remove_all(logFolder(), ec);
}

void endSlowly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    if (!std::strcmp(argv[1], "counted")) {
        g_taken = argv[3];
        std::atexit(endSlowly);
        std::atexit(takeLogs);
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i)
            tvc_log_counted("tst/counted", __FILE__, __LINE__, "a counted line");
        std::exit(0);
    }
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

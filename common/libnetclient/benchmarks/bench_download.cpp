// One 200 MB download to a file through libnetclient: time, and the peak memory above the
// idle process (VmHWM after the download against VmRSS before it, the peak reset first).

#include "HttpTestServer.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

namespace {

// 209,715,200 bytes; the server's route and both size checks use this same value.
constexpr qint64 kBodyBytes = 200LL * 1024 * 1024;

tvc::test::HttpTestServer *g_server = nullptr;

// A field of /proc/self/status in kB.
long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match. std::stol then skips the padding before the
    // number and stops at the unit after it.
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    // Reached when the field is missing or the file can't be opened.
    return -1;
}

void resetPeak()
{
    // The temporary stream is flushed and closed at the end of the statement, so the reset is done
    // when the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_Download200MB(benchmark::State &state)
{
    const QString target = tvc::test::TestEnvironment::root() + "/tmp/big.bin";
    long peakAboveIdleKb = 0;
    bool ok = true;
    for (auto _ : state) {
        QFile::remove(target);
        const long idleKb = statusKb("VmRSS");
        resetPeak();
        // The callback captures these by reference; the wait below keeps them alive until it has
        // set done.
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        tvc::http::request(tvc::http::Request()
                               .url(g_server->url("/big"))
                               .forDownload(true)
                               .saveFilePath(target)
                               .result([&](tvc::http::Reply reply) {
                                   std::lock_guard<std::mutex> lock(mutex);
                                   ok = ok && reply.isOk() && reply.downloadedBytes() == kBodyBytes;
                                   done = true;
                                   // Notifying under the lock keeps the waiting thread from
                                   // leaving the iteration and destroying cv before this call is
                                   // over.
                                   cv.notify_one();
                               }));
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a download that finishes before the wait begins.
        cv.wait(lock, [&] { return done; });
        peakAboveIdleKb = std::max(peakAboveIdleKb, statusKb("VmHWM") - idleKb);
    }
    // Checks the file itself, in addition to the byte count the reply reported.
    ok = ok && QFileInfo(target).size() == kBodyBytes;
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
    state.counters["peak_above_idle_MB"] = double(peakAboveIdleKb) / 1024.0;
    // A failed download doesn't stop the benchmark; it shows as 0 in this counter, and the timing
    // then means nothing.
    state.counters["ok"] = ok ? 1 : 0;
    QFile::remove(target);
}

BENCHMARK(BM_Download200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    // The application sees only the program name, while benchmark::Initialize below gets the full
    // command line with its flags.
    int appArgc = 1;
    tvc::Application<QCoreApplication> app(appArgc, argv);
    tvc::test::HttpTestServer server;
    if (server.start() == 0) {
        return 1;
    }
    server.route("GET", "/big", tvc::test::HttpTestResponse::generated(kBodyBytes));
    g_server = &server;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

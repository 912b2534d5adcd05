// One prepared 1280x720 FLV pushed by ffmpeg without -re into the mobile source's RTMP server and
// into a bare nginx-rtmp in alternated runs, and a raw client's connect to Publish.Start on both.

#include "BenchPeers.h"
#include "RawRtmpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

QString urlOf(const BenchPeers &p, bool mine)
{
    return mine ? QStringLiteral("rtmp://127.0.0.1:%1/live/%2")
                      .arg(p.ours.GetPort())
                      .arg(QString::fromStdString(p.ours.GetStreamKey()))
                : p.nginx.serverUrl() + QStringLiteral("/bench");
}

BenchPeers &peers()
{
    static BenchPeers p(20);
    return p;
}

// The CPU time of this process but for the calling thread: the server's loop thread and its
// decoders' threads, without the cost of starting ffmpeg and waiting for it here.
double serverCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    timespec own {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6 - double(own.tv_sec) -
           double(own.tv_nsec) / 1e9;
}

// The CPU time of another, single-threaded process, in nanoseconds from /proc/<pid>/schedstat
// (the clock ticks of /proc/<pid>/stat are too coarse for a push of a few seconds).
double childCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return double(stat.readAll().split(' ').value(0).toLongLong()) / 1e9;
}

struct Push {
    double seconds = 0;
    double cpu = 0;
};

bool push(BenchPeers &p, bool mine, Push &out)
{
    const qint64 nginxPid = p.nginx.processId();
    const double cpuBefore = mine ? serverCpuSeconds() : childCpuSeconds(nginxPid);
    tvc::test::TestChildProcess ffmpeg;
    const auto start = std::chrono::steady_clock::now();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-i", p.flv, "-c", "copy", "-f", "flv", urlOf(p, mine)});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return false;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.cpu = (mine ? serverCpuSeconds() : childCpuSeconds(nginxPid)) - cpuBefore;
    // Our server's connection ends after ffmpeg's: its last CPU is counted before the next push.
    while (mine && p.ours.GetConnectionCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (mine)
        out.cpu = serverCpuSeconds() - cpuBefore;
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Pushes to both servers in turn, pair after pair, and reports the medians: each server's rate,
// its CPU time per MB received, and the ratio of the rates within each pair. The argument is our
// output mode: 3 decodes nothing (nginx's work), 0 decodes the video and the audio (a phone's).
void BM_Ingest(benchmark::State &state)
{
    BenchPeers &p = peers();
    if (!p.ready) {
        state.SkipWithError("peers did not start");
        return;
    }
    p.owner.mode = int(state.range(0));
    const double megabytes = double(QFileInfo(p.flv).size()) / 1e6;
    constexpr int kPairs = 5;
    std::vector<double> oursRate, nginxRate, ratio, oursCpu, nginxCpu;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            Push ours, nginx;
            // Which server goes first changes every pair.
            const bool oursFirst = i % 2 == 0;
            if (!push(p, oursFirst, oursFirst ? ours : nginx) || !push(p, !oursFirst, oursFirst ? nginx : ours)) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
            oursRate.push_back(megabytes / ours.seconds);
            nginxRate.push_back(megabytes / nginx.seconds);
            ratio.push_back(oursRate.back() / nginxRate.back());
            oursCpu.push_back(1000 * ours.cpu / megabytes);
            nginxCpu.push_back(1000 * nginx.cpu / megabytes);
        }
        state.SetIterationTime(1);
    }
    state.counters["ours_MB_per_s"] = median(oursRate);
    state.counters["nginx_MB_per_s"] = median(nginxRate);
    state.counters["rate_ratio"] = median(ratio);
    state.counters["ours_cpu_ms_per_MB"] = median(oursCpu);
    state.counters["nginx_cpu_ms_per_MB"] = median(nginxCpu);
}
BENCHMARK(BM_Ingest)->Arg(3)->Arg(0)->ArgName("mode")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PublishStart(benchmark::State &state)
{
    BenchPeers &p = peers();
    if (!p.ready) {
        state.SkipWithError("peers did not start");
        return;
    }
    const bool mine = state.range(0) == 1;
    const uint16_t port = mine ? p.ours.GetPort() : p.nginx.port();
    int round = 0;
    for (auto _ : state) {
        const std::string key = mine ? p.ours.GetStreamKey() : "bench-publish-" + std::to_string(round++);
        tvc::test::RawRtmpClient client;
        const auto start = std::chrono::steady_clock::now();
        if (!client.connectTo(port) || !client.handshake() || !client.publish("live", key)) {
            state.SkipWithError("publish failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // One publisher at a time: the next round waits until this one is gone.
        client.close();
        while (mine && p.ours.GetConnectionCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
BENCHMARK(BM_PublishStart)->Arg(1)->Arg(0)->ArgName("ours")->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

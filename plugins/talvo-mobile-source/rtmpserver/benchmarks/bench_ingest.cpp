// One prepared 1280x720 FLV pushed by ffmpeg without -re into the mobile source's RTMP server and
// into nginx-rtmp (which also records it), and a raw client's connect to Publish.Start on both.

#include "BenchPeers.h"
#include "RawRtmpClient.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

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

void BM_Ingest(benchmark::State &state)
{
    BenchPeers &p = peers();
    if (!p.ready) {
        state.SkipWithError("peers did not start");
        return;
    }
    const bool mine = state.range(0) == 1;
    const double megabytes = double(QFileInfo(p.flv).size()) / 1e6;
    double seconds = 0;
    for (auto _ : state) {
        tvc::test::TestChildProcess ffmpeg;
        const auto start = std::chrono::steady_clock::now();
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-i", p.flv, "-c", "copy", "-f", "flv", urlOf(p, mine)});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += s;
        state.SetIterationTime(s);
    }
    state.counters["MB_per_s"] = benchmark::Counter(megabytes * double(state.iterations()) / seconds);
}
BENCHMARK(BM_Ingest)->Arg(1)->Arg(0)->ArgName("ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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

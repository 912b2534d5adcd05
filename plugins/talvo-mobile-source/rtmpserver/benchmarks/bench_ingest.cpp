// One prepared 1280x720 FLV pushed by ffmpeg without -re into the mobile source's RTMP server and
// into nginx-rtmp (which also records it), and a raw client's connect to Publish.Start on both.

#include "NginxRtmpServer.h"
#include "RawRtmpClient.h"
#include "RtmpServer.h"
#include "RtmpServerOwner.h"
#include "TestChildProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

struct AnyPublisher : rtmp::RtmpServerOwner {
    void post_media_state(uint8_t) override {}
    void post_output_mode_request() override {}
    void post_resolution(uint32_t, uint32_t) override {}
    int outputMode() const override { return 2; }
    bool mayPublish(const std::string &) override { return true; }
};

struct Peers {
    QTemporaryDir dir;
    QString flv;
    AnyPublisher owner;
    RtmpServer ours {&owner};
    tvc::test::NginxRtmpServer nginx;
    bool ready = false;

    Peers()
    {
        flv = dir.filePath(QStringLiteral("push.flv"));
        tvc::test::TestChildProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-f",
                      "lavfi", "-i", "sine=sample_rate=48000", "-t", "20", "-c:v", "libx264", "-preset", "veryfast",
                      "-b:v", "4M", "-g", "60", "-c:a", "aac", "-ac", "2", flv});
        ready = ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0 && ours.Start(true) && nginx.start();
    }

    QString url(bool mine) const
    {
        return mine ? QStringLiteral("rtmp://127.0.0.1:%1/live/%2")
                          .arg(ours.GetPort())
                          .arg(QString::fromStdString(ours.GetStreamKey()))
                    : nginx.serverUrl() + QStringLiteral("/bench");
    }
};

Peers &peers()
{
    static Peers p;
    return p;
}

void BM_Ingest(benchmark::State &state)
{
    Peers &p = peers();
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
                     {"-hide_banner", "-loglevel", "error", "-i", p.flv, "-c", "copy", "-f", "flv", p.url(mine)});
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
    Peers &p = peers();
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

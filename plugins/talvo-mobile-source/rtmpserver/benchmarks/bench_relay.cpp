// The mobile source's RTMP server as a relay beside nginx-rtmp relaying the same push: the time
// from a publisher's send to a player's receive, and the CPU that decoding a 1280x720 30 fps push
// costs (the same push with decoding on and off).

#include "BenchPeers.h"
#include "RawRtmpClient.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

BenchPeers &peers()
{
    // Built by the first benchmark that asks and then shared, so the 10-second clip is encoded and
    // both servers are started once per run.
    static BenchPeers p(10);
    return p;
}

// User and system time of all threads of this process. Child processes such as ffmpeg and nginx
// are not included.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Connects, creates a stream and asks to play the key. True means that the play command was sent,
// not that the server has accepted it.
bool play(tvc::test::RawRtmpClient &player, uint16_t port, const std::string &key)
{
    if (!player.connectTo(port) || !player.handshake())
        return false;
    const std::string tcUrl = "rtmp://127.0.0.1:" + std::to_string(port) + "/live";
    if (!player.sendCommand("connect", 1, {CAmfValue(AmfObject {{"app", "live"}, {"tcUrl", tcUrl}})}) ||
        !player.readCommand() || !player.sendCommand("createStream", 2, {CAmfValue()}))
        return false;
    // Other commands may come before the answer to createStream, so up to eight are read in search
    // of "_result". Play is sent even when none of them was it.
    for (int i = 0; i < 8; ++i) {
        const auto reply = player.readCommand();
        if (reply && !reply->empty() && reply->front().type() == AmfType::STRING && reply->front().string() == "_result")
            break;
    }
    return player.sendCommand("play", 0, {CAmfValue(), CAmfValue(key)}, 1);
}

// Publisher to player, per video message: 150 keyframe-sized messages at 30 a second.
void BM_RelayLatency(benchmark::State &state)
{
    BenchPeers &p = peers();
    if (!p.ready) {
        state.SkipWithError("peers did not start");
        return;
    }
    const bool mine = state.range(0) == 1;
    // With video decoding off, the run measures relaying alone.
    p.owner.mode = 2;
    const uint16_t port = mine ? p.ours.GetPort() : p.nginx.port();
    // The explicit length 5 keeps the zero bytes, at which a plain literal would end. The second
    // byte, 1, marks a picture, and the reader below picks its messages by it.
    const std::string payload = std::string("\x17\x01\x00\x00\x00", 5) + std::string(20000, '\x42');
    std::vector<double> latencies;
    for (auto _ : state) {
        const std::string key = mine ? p.ours.GetStreamKey() : "bench-relay";
        tvc::test::RawRtmpClient publisher;
        tvc::test::RawRtmpClient player;
        // The sequence header, whose second byte is 0, is sent before the player joins; the reader
        // skips it.
        if (!publisher.connectTo(port) || !publisher.handshake() || !publisher.publish("live", key) ||
            !publisher.sendMessage(9, std::string("\x17\x00\x00\x00\x00\x01\x64\x00\x1f", 9), 4, 0, 1) ||
            !play(player, port, key)) {
            state.SkipWithError("publish or play failed");
            return;
        }
        std::mutex mutex;
        // Both maps are keyed by message timestamp, which pairs a send with its receive, and share
        // the mutex while the reader runs.
        std::map<uint32_t, Clock::time_point> sent;
        std::map<uint32_t, Clock::time_point> received;
        std::thread reader([&] {
            for (;;) {
                const auto message = player.readMessage(5000);
                if (!message)
                    return;
                if (message->type_id != 9 || message->payload.size() < 2 || message->payload[1] != 1)
                    continue;
                std::lock_guard<std::mutex> lock(mutex);
                // emplace keeps the first arrival if a timestamp comes twice.
                received.emplace(message->timestamp, Clock::now());
                // The last picture carries 149 * 33 = 4917 and ends the reader. If it is lost, the
                // reader ends when readMessage returns nothing, so the join below does not wait
                // for that picture.
                if (message->timestamp >= 149 * 33)
                    return;
            }
        });
        // The player's play goes through before the first picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        for (uint32_t i = 0; i < 150; ++i) {
            // Each send is due at a fixed offset from the start, so a late one does not delay the
            // rest: message 30 is due at 990 ms.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(33 * i));
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Stamped before the send, so that the send itself is part of the latency. The
                // lock is released first, so the reader can record arrivals meanwhile.
                sent[i * 33] = Clock::now();
            }
            publisher.sendMessage(9, payload, 4, i * 33, 1);
        }
        // After the join no other thread touches the maps, so they are read without the lock.
        reader.join();
        publisher.close();
        player.close();
        std::vector<double> round;
        for (const auto &[timestamp, at] : received)
            if (sent.count(timestamp))
                round.push_back(std::chrono::duration<double, std::milli>(at - sent[timestamp]).count());
        // Up to 50 of the 150 pictures may be missing before the round is rejected. The check also
        // keeps the median below from indexing an empty vector.
        if (round.size() < 100) {
            state.SkipWithError("the player missed pictures");
            return;
        }
        std::sort(round.begin(), round.end());
        // Manual time is given in seconds and the latencies are in milliseconds.
        state.SetIterationTime(round[round.size() / 2] / 1000.0);
        latencies.insert(latencies.end(), round.begin(), round.end());
        while (mine && p.ours.GetConnectionCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The counters pool the pictures of all rounds: with 450 latencies the median is at index 225
    // and the 95th percentile at index 427.
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
}
BENCHMARK(BM_RelayLatency)->Arg(1)->Arg(0)->ArgName("ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The prepared push in real time into the server, decoding (mode 0) or not (mode 2): the
// process's CPU over the push's wall time.
void BM_DecodeCpu(benchmark::State &state)
{
    BenchPeers &p = peers();
    if (!p.ready) {
        state.SkipWithError("peers did not start");
        return;
    }
    p.owner.mode = int(state.range(0));
    double cores = 0;
    for (auto _ : state) {
        const QString url = QStringLiteral("rtmp://127.0.0.1:%1/live/%2")
                                .arg(p.ours.GetPort())
                                .arg(QString::fromStdString(p.ours.GetStreamKey()));
        tvc::test::TestChildProcess ffmpeg;
        p.owner.frames = 0;
        const double cpu = cpuSeconds();
        const auto start = Clock::now();
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-re", "-i", p.flv, "-c", "copy", "-f", "flv", url});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // The average number of cores in use: 2 s of CPU time over a 10 s push gives 0.2. With
        // -re, ffmpeg sends at playing speed, so the wall time follows the clip's length.
        cores = (cpuSeconds() - cpu) / wall;
        state.SetIterationTime(wall);
        // The frame counter is read, and another push started, only after the connection has gone.
        while (p.ours.GetConnectionCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["cores"] = cores;
    state.counters["frames"] = double(p.owner.frames.load());
}
BENCHMARK(BM_DecodeCpu)->Arg(0)->Arg(2)->ArgName("mode")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Created before the benchmarks run, since the first of them builds the peers, which use Qt
    // processes.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

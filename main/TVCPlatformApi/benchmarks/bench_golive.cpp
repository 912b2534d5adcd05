// Go live in the real studio (the store's request to the first frame at nginx) beside a bare
// libobs RTMP output with its own encoders to the same nginx, in one run; the ratio is the
// studio's time over the bare one. A frame has reached nginx once its recording of the stream
// has grown past the header, the metadata and the first key frame.
// Needs an X display, nginx with its RTMP module and the stock modules.

#include "GoLiveStudio.h"
#include "NginxRtmpServer.h"

#include <benchmark/benchmark.h>
#include <obs.hpp>

#include <QFileInfo>

#include <chrono>

namespace {

// Reached means strictly more than this many bytes: a recording of exactly 8192 still counts as
// waiting.
constexpr qint64 kFirstFrameBytes = 8192;

// Borrowed from main, which sets it once nginx runs and before any benchmark starts; the helpers
// below use it without a null check.
tvc::test::NginxRtmpServer *g_nginx = nullptr;

// Each poll builds a new QFileInfo because one object caches the size it has read. A recording
// that does not exist yet has size 0, so the wait may begin before nginx creates the file.
bool reached(const QString &key)
{
    return tvc::test::waitFor([&key]() { return QFileInfo(g_nginx->recordingOf(key)).size() > kFirstFrameBytes; },
                              tvc::test::kGoLivePatienceMs);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the seconds from the request to the first frame, or -1 when none arrived in time. The
// round number in the key gives each round its own recording, so an earlier round's file cannot
// end the wait.
double studioGoLive(int round)
{
    const QString key = QStringLiteral("studio-%1").arg(round);
    tvc::test::GoLiveStudio::removeAllChannels();
    tvc::test::GoLiveStudio::addRtmpChannel(g_nginx->serverUrl(), key, 1);
    // The clock starts after the channel is set up, so that work is not measured.
    const auto start = std::chrono::steady_clock::now();
    tvc::test::GoLiveStudio::requestLive();
    const bool ok = reached(key);
    // Read before the waits below, which let the studio finish its broadcast before the bare
    // output starts.
    const double seconds = secondsSince(start);
    tvc::test::GoLiveStudio::waitForStatus(TVCPlatformApi::Living);
    tvc::test::GoLiveStudio::requestFinish();
    tvc::test::GoLiveStudio::waitForRest();
    return ok ? seconds : -1;
}

// Everything is created and wired before the clock starts, so the time covers the start of the
// output and not the making of the encoders.
double bareGoLive(int round)
{
    const QByteArray key = QStringLiteral("bare-%1").arg(round).toUtf8();
    OBSDataAutoRelease serviceSettings = obs_data_create();
    obs_data_set_string(serviceSettings, "server", g_nginx->serverUrl().toUtf8().constData());
    obs_data_set_string(serviceSettings, "key", key.constData());
    OBSServiceAutoRelease service = obs_service_create("rtmp_custom", "bare service", serviceSettings, nullptr);
    OBSDataAutoRelease videoSettings = obs_data_create();
    obs_data_set_int(videoSettings, "bitrate", 2500);
    obs_data_set_string(videoSettings, "rate_control", "CBR");
    obs_data_set_string(videoSettings, "preset", "veryfast");
    OBSEncoderAutoRelease video = obs_video_encoder_create("obs_x264", "bare video", videoSettings, nullptr);
    OBSDataAutoRelease audioSettings = obs_data_create();
    obs_data_set_int(audioSettings, "bitrate", 160);
    OBSEncoderAutoRelease audio = obs_audio_encoder_create("ffmpeg_aac", "bare audio", audioSettings, 0, nullptr);
    OBSOutputAutoRelease output = obs_output_create("rtmp_output", "bare output", nullptr, nullptr);
    obs_encoder_set_video(video, obs_get_video());
    obs_encoder_set_audio(audio, obs_get_audio());
    obs_output_set_video_encoder(output, video);
    obs_output_set_audio_encoder(output, audio, 0);
    obs_output_set_service(output, service);
    const auto start = std::chrono::steady_clock::now();
    // An output that refuses to start skips the wait and gives -1 at once.
    const bool ok = obs_output_start(output) && reached(QString::fromUtf8(key));
    const double seconds = secondsSince(start);
    obs_output_stop(output);
    // Stopping is asynchronous in libobs, so the output is given time to become inactive before
    // the wrappers release it.
    tvc::test::waitFor([&output]() { return !obs_output_active(output); });
    return ok ? seconds : -1;
}

// For example, 2 s of studio time and 1 s of bare time over 5 rounds give studio_ms 400, bare_ms
// 200 and ratio 2.
void BM_GoLiveToFirstFrame(benchmark::State &state)
{
    double studio = 0, bare = 0;
    int round = 0;
    for (auto _ : state) {
        const double s = studioGoLive(round);
        const double b = bareGoLive(round);
        ++round;
        if (s < 0 || b < 0) {
            state.SkipWithError("no frame reached nginx");
            return;
        }
        studio += s;
        bare += b;
        // Manual timing needs this in every finished round; the benchmark's own time is therefore
        // the studio's, and the bare time shows just in the counters.
        state.SetIterationTime(s);
    }
    state.counters["studio_ms"] = studio / round * 1000;
    state.counters["bare_ms"] = bare / round * 1000;
    state.counters["ratio"] = studio / bare;
}
BENCHMARK(BM_GoLiveToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    // The app is told of the program name alone, which leaves the benchmark flags in argv for
    // Initialize.
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    tvc::test::NginxRtmpServer nginx;
    if (!nginx.start())
        return 1;
    g_nginx = &nginx;
    tvc::test::GoLiveStudio studio;
    if (!studio.start())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tvc::test::GoLiveStudio::removeAllChannels();
    return 0;
}

// The simple output mode's handler streaming to nginx while recording, against a bare libobs
// harness doing the same (rtmp_output and ffmpeg_muxer on one obs_x264 and one ffmpeg_aac
// encoder), one after the other in one run: 1280 x 720 at 30 frames per second of a colour
// source, x264 CBR at 2500 kbit/s, AAC at 160 kbit/s. Per side: the frames the video thread
// skipped, the frames the render thread lagged, the stream's dropped frames, and the process's
// CPU time per second, with the ratios studio : bare. The time of each side is
// --seconds=N or TVC_BENCH_SECONDS (default 60). Needs an X display (libobs's OpenGL) and nginx.

#include "QuietObsLog.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "log-setup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <obs.hpp>
#include <util/config-file.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Measures what the studio's simple output mode costs beside a plain use of libobs. main() sets up
// a throwaway profile, the window and nginx, then runs runStudio() and runBare() in turn, and each
// of them starts a stream and a recording and hands both to measure(). There the counters are read
// twice and subtracted, so that start-up and whatever ran before stay out of the figures. The
// sides must not overlap, since the skipped and lagged frames and the CPU time are counted for the
// whole process; each side therefore waits for its outputs to go idle before it returns. The table
// is printed only if both sides succeed.
constexpr int kPatienceMs = 60000;
constexpr int kVideoKbps = 2500;
constexpr int kAudioKbps = 160;
// Each side publishes under a key of its own, so the second stream does not take the first one's
// name at the server.
const char *kStudioKey = "bench-studio";
const char *kBareKey = "bench-bare";

// Holds either one reading or the change between two. skipped and lagged belong to libobs as a
// whole, dropped and frames to the stream output, and cpu to the whole process.
struct Counters {
    uint32_t skipped = 0;
    uint32_t lagged = 0;
    int dropped = 0;
    int frames = 0;
    double cpu = 0;  // seconds of user and system time
    double wall = 0; // seconds
};

// RUSAGE_SELF adds up all threads of this process but none of its child processes. Seconds and
// microseconds are summed apart: 3 s and 250000 us give 3.25.
double cpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The clock must be running. The totals count from before the measurement, so one reading means
// nothing by itself; only the difference of two does.
Counters sample(obs_output_t *stream, const QElapsedTimer &clock)
{
    Counters c;
    c.skipped = video_output_get_skipped_frames(obs_get_video());
    c.lagged = obs_get_lagged_frames();
    c.dropped = obs_output_get_frames_dropped(stream);
    c.frames = obs_output_get_total_frames(stream);
    c.cpu = cpuSeconds();
    c.wall = double(clock.nsecsElapsed()) / 1e9;
    return c;
}

// The end comes first. The skipped and lagged counts are unsigned, so their difference holds even
// if a counter wrapped once in between.
Counters difference(const Counters &end, const Counters &start)
{
    Counters d;
    d.skipped = end.skipped - start.skipped;
    d.lagged = end.lagged - start.lagged;
    d.dropped = end.dropped - start.dropped;
    d.frames = end.frames - start.frames;
    d.cpu = end.cpu - start.cpu;
    d.wall = end.wall - start.wall;
    return d;
}

// Runs both outputs for the given time once they are active; the counters' change over it.
bool measure(obs_output_t *stream, obs_output_t *file, int seconds, Counters &result)
{
    // Waiting for the first streamed frame keeps the connection and the encoder start out of the
    // measured time. After 60 seconds without it the result is left untouched.
    if (!tvc::test::waitFor([stream, file]() { return obs_output_active(stream) && obs_output_active(file)
                                                      && obs_output_get_total_frames(stream) > 0; },
                            kPatienceMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    const Counters start = sample(stream, clock);
    tvc::test::spin(seconds * 1000);
    result = difference(sample(stream, clock), start);
    // An output that ended during the run makes the figures worthless, so the answer is false
    // although result has been filled.
    return obs_output_active(stream) && obs_output_active(file);
}

// The command line beats the environment, and the last --seconds= beats earlier ones. atoi() gives
// 0 for text that is no number, so "--seconds=abc" ends as 60, even with TVC_BENCH_SECONDS=30.
int secondsWanted(int argc, char **argv)
{
    int seconds = 60;
    if (const char *env = std::getenv("TVC_BENCH_SECONDS"))
        seconds = std::atoi(env);
    // 10 is the length of "--seconds=", so argv[i] + 10 points at the number.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atoi(argv[i] + 10);
    return seconds > 0 ? seconds : 60;
}

// Expects the window's outputs to have been reset after the profile was written, because it takes
// the handler as it finds it.
bool runStudio(TVCBasic *main, const tvc::test::NginxRtmpServer &nginx, int seconds, Counters &result)
{
    BasicOutputHandler *handler = main->GetOutputHandler();
    OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(nginx.serverUrl(), kStudioKey);
    if (!handler->StartStreaming(service) || !handler->StartRecording()) {
        fprintf(stderr, "the studio's outputs did not start\n");
        return false;
    }
    const bool measured = measure(handler->streamOutput, handler->fileOutput, seconds, result);
    handler->StopStreaming(true);
    handler->StopRecording(false);
    // The bare side may begin only once this is idle, otherwise its process-wide counters would
    // include the studio's work.
    const bool idle = tvc::test::waitFor([handler]() { return !handler->Active(); }, kPatienceMs);
    if (!measured || !idle)
        fprintf(stderr, "the studio's outputs %s\n", measured ? "did not stop" : "stopped early");
    return measured && idle;
}

// Makes the same pair of outputs directly from libobs. The AutoRelease wrappers give up their
// references on every return path, so only running outputs need an explicit stop.
bool runBare(const tvc::test::NginxRtmpServer &nginx, const QString &folder, int seconds, Counters &result)
{
    OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(nginx.serverUrl(), kBareKey);
    OBSDataAutoRelease video = obs_data_create();
    obs_data_set_string(video, "rate_control", "CBR");
    obs_data_set_int(video, "bitrate", kVideoKbps);
    OBSDataAutoRelease audio = obs_data_create();
    obs_data_set_string(audio, "rate_control", "CBR");
    obs_data_set_int(audio, "bitrate", kAudioKbps);
    // The service may adjust the settings, so this comes before the encoders are created from
    // them.
    obs_service_apply_encoder_settings(service, video, audio);
    OBSEncoderAutoRelease h264 = obs_video_encoder_create("obs_x264", "bare_h264", video, nullptr);
    OBSEncoderAutoRelease aac = obs_audio_encoder_create("ffmpeg_aac", "bare_aac", audio, 0, nullptr);
    OBSOutputAutoRelease stream = obs_output_create("rtmp_output", "bare_stream", nullptr, nullptr);
    OBSDataAutoRelease fileSettings = obs_data_create();
    obs_data_set_string(fileSettings, "path", (folder + QStringLiteral("/bare.mkv")).toUtf8().constData());
    OBSOutputAutoRelease file = obs_output_create("ffmpeg_muxer", "bare_file", fileSettings, nullptr);
    if (!h264 || !aac || !stream || !file) {
        fprintf(stderr, "the bare encoders or outputs were not made\n");
        return false;
    }
    // An encoder has to know its video or audio source before an output that uses it can start.
    obs_encoder_set_video(h264, obs_get_video());
    obs_encoder_set_audio(aac, obs_get_audio());
    // Both outputs take the same two encoders, so each frame is encoded once and then sent to the
    // stream and the file.
    for (obs_output_t *output : {stream.Get(), file.Get()}) {
        obs_output_set_video_encoder(output, h264);
        obs_output_set_audio_encoder(output, aac, 0);
    }
    obs_output_set_service(stream, service);
    if (!obs_output_start(stream) || !obs_output_start(file)) {
        fprintf(stderr, "the bare outputs did not start: %s\n", obs_output_get_last_error(stream));
        // When the stream started and the file did not, the stream is still running and has to be
        // stopped before its reference is released.
        if (obs_output_active(stream))
            obs_output_force_stop(stream);
        return false;
    }
    const bool measured = measure(stream, file, seconds, result);
    // The stream is cut off at once, while the file gets an ordinary stop that lets the muxer
    // finish the container.
    obs_output_force_stop(stream);
    obs_output_stop(file);
    // The wrappers cannot be copied into the lambda, so it takes plain pointers; the wrappers
    // outlive the wait and keep them valid.
    obs_output_t *s = stream;
    obs_output_t *f = file;
    const bool idle = tvc::test::waitFor([s, f]() { return !obs_output_active(s) && !obs_output_active(f); },
                                         kPatienceMs);
    if (!measured || !idle)
        fprintf(stderr, "the bare outputs %s\n", measured ? "did not stop" : "stopped early");
    return measured && idle;
}

// 30 CPU seconds over 60 measured seconds give 0.5. The value can pass 1 when several cores are
// busy. An unmeasured side gives 0, which printRatio() shows as "-".
double perSecond(double value, const Counters &c)
{
    return c.wall > 0 ? value / c.wall : 0;
}

// "-" where the bare side has none to divide by.
void printRatio(double studio, double bare)
{
    if (bare > 0)
        printf(" %10.2f\n", studio / bare);
    else
        printf(" %10s\n", "-");
}

// Each row is printed without a line end, and printRatio() adds the last column and the line
// break.
void printTable(const Counters &studio, const Counters &bare)
{
    printf("%-28s %10s %10s %10s\n", "", "studio", "bare", "ratio");
    printf("%-28s %10.1f %10.1f", "seconds measured", studio.wall, bare.wall);
    printRatio(studio.wall, bare.wall);
    printf("%-28s %10d %10d", "frames streamed", studio.frames, bare.frames);
    printRatio(studio.frames, bare.frames);
    printf("%-28s %10u %10u", "skipped frames (video)", studio.skipped, bare.skipped);
    printRatio(studio.skipped, bare.skipped);
    printf("%-28s %10u %10u", "lagged frames (render)", studio.lagged, bare.lagged);
    printRatio(studio.lagged, bare.lagged);
    printf("%-28s %10d %10d", "dropped frames (stream)", studio.dropped, bare.dropped);
    printRatio(studio.dropped, bare.dropped);
    printf("%-28s %10.3f %10.3f", "CPU seconds per second", perSecond(studio.cpu, studio), perSecond(bare.cpu, bare));
    printRatio(perSecond(studio.cpu, studio), perSecond(bare.cpu, bare));
    double load[3] = {0, 0, 0};
    // getloadavg() returns how many values it could fill; the line is left out unless all three
    // are there.
    if (getloadavg(load, 3) == 3)
        printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = secondsWanted(argc, argv);
    tvc::test::TestEnvironment environment;
    const QString user = tvc::test::TestEnvironment::userFolder();
    for (const char *folder : {"crashDump", "kelto_shopping", "Cache", "plugin_config"})
        QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder));
    // The application is told of the program name alone, so the benchmark's own options do not
    // reach Qt's argument parsing.
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    tvc_log_setup("bench-stream-session", "bench-stream-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
    tvcQuietObsLog();
    tvc::test::OutputsTestStage stage;
    if (!App()->InitGlobalConfig() || !stage.start())
        return 1;

    const QString folder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
    const QString profileFolder = user + QStringLiteral("/basic/profiles/bench");
    QDir().mkpath(folder);
    QDir().mkpath(profileFolder);
    auto *main = new TVCBasic(nullptr, TVCDpiHelper());
    config_t *profile = TVCOutputsTestAccess::openProfile(main, profileFolder + QStringLiteral("/basic.ini"));
    config_set_string(profile, "Output", "Mode", "Simple");
    // With reconnecting on, libobs would still call a lost stream active, and measure() would
    // count the gap as a good run.
    config_set_bool(profile, "Output", "Reconnect", false);
    config_set_uint(profile, "SimpleOutput", "VBitrate", kVideoKbps);
    config_set_uint(profile, "SimpleOutput", "ABitrate", kAudioKbps);
    config_set_string(profile, "SimpleOutput", "StreamEncoder", "x264");
    // The recording shares the stream's encoders, as the bare muxer does.
    config_set_string(profile, "SimpleOutput", "RecQuality", "Stream");
    config_set_string(profile, "SimpleOutput", "RecFormat", "mkv");
    config_set_string(profile, "SimpleOutput", "FilePath", folder.toUtf8().constData());
    // The settings above have to be in the profile before this call, which readies the handler
    // that runStudio() fetches.
    main->ResetOutputs();

    tvc::test::NginxRtmpServer nginx;
    // Stays 1 unless nginx started and both sides were measured.
    int code = 1;
    Counters studio;
    Counters bare;
    if (!nginx.start()) {
        fprintf(stderr, "nginx: %s\n", qPrintable(nginx.error()));
    } else if (runStudio(main, nginx, seconds, studio) && runBare(nginx, folder, seconds, bare)) {
        printTable(studio, bare);
        code = 0;
    }
    nginx.kill();

    // The window goes first, then the objects that were waiting for deleteLater(), and libobs
    // last, since those objects may still hold references into it.
    delete main;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stage.stop();
    return code;
}

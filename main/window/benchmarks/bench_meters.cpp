// One paint tick of 16 stereo mixer meters against 16 plain widgets doing the same fills, as a
// ratio in one run; then the process's CPU share while 16 mixer rows meter a looping 1 kHz tone
// (made with ffmpeg) and the shared timer repaints them. Needs an X display (libobs's OpenGL).

#include "QuietObsLog.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "RatioReporter.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TVCApp.h"
#include "VolControl.h"
#include "VolumeMeter.h"

#include <benchmark/benchmark.h>
#include <obs.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

constexpr int kMeters = 16;
constexpr int kWidth = 400;
constexpr int kHeight = 20;

// The fills of a stereo meter bar at -6 dB, at fixed places: four zones, two markers and the
// input indicator, per channel.
class PlainBars : public QWidget {
protected:
    // Channel 0 lies at y 10 and 11, channel 1 at 17 and 18, so both fit in the 20-pixel height.
    // The markers are filled after the zones because they lie over them: the one at 357 to 359
    // covers the end of the zone from 339 to 359.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < 2; ++i) {
            const int y = i * 7 + 10;
            painter.fillRect(0, y, 266, 2, QColor(76, 255, 76));
            painter.fillRect(266, y, 73, 2, QColor(255, 255, 76));
            painter.fillRect(339, y, 21, 2, QColor(255, 76, 76));
            painter.fillRect(360, y, 36, 2, QColor(127, 38, 38));
            painter.fillRect(357, y, 3, 2, QColor(255, 76, 76));
            painter.fillRect(337, y, 3, 2, QColor(0, 0, 0));
            painter.fillRect(0, y, 3, 2, QColor(255, 76, 76));
        }
    }
};

// Created in main before the benchmarks run and destroyed after them. All the meters of
// BM_MeterTick share it.
obs_volmeter_t *g_volmeter = nullptr;

// Both ticks go through this function, so the cost of render() and of opening a painter falls on
// each side alike, and the ratio reflects the widgets' own painting.
void paintAll(const std::vector<std::unique_ptr<QWidget>> &widgets, QImage &image)
{
    for (const auto &widget : widgets) {
        QPainter painter(&image);
        widget->render(&painter);
    }
}

void BM_MeterTick(benchmark::State &state)
{
    std::vector<std::unique_ptr<QWidget>> meters;
    // The initializers set two channels and leave the rest at 0, which is full scale in dB, not
    // silence.
    const float magnitude[MAX_AUDIO_CHANNELS] = {-9, -9}, peak[MAX_AUDIO_CHANNELS] = {-6, -6};
    for (int i = 0; i < kMeters; ++i) {
        auto *meter = new VolumeMeter(nullptr, g_volmeter, false);
        meter->resize(kWidth, kHeight);
        meters.emplace_back(meter);
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Storing the levels is timed too, as part of the tick.
        for (const auto &meter : meters)
            static_cast<VolumeMeter *>(meter.get())->StoreLevels(magnitude, peak, peak);
        paintAll(meters, image);
    }
}

void BM_PlainTick(benchmark::State &state)
{
    std::vector<std::unique_ptr<QWidget>> widgets;
    for (int i = 0; i < kMeters; ++i) {
        widgets.emplace_back(new PlainBars);
        widgets.back()->resize(kWidth, kHeight);
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintAll(widgets, image);
}

// User plus system time of all the process's threads: 1 s 500000 us and 0 s 250000 us give 1.75.
double cpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds per wall second of the whole process (libobs's audio and video threads too).
void BM_RowsMeteringTone(benchmark::State &state, const QString &tone)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_bool(settings, "is_local_file", true);
    obs_data_set_string(settings, "local_file", tone.toUtf8().constData());
    obs_data_set_bool(settings, "looping", true);
    std::vector<OBSSource> sources;
    // Declared after the sources, so it is destroyed first: its layout hands it the rows, and they
    // go while the sources are still referenced.
    QWidget mixer;
    auto *layout = new QVBoxLayout(&mixer);
    for (int i = 0; i < kMeters; ++i) {
        OBSSourceAutoRelease source =
            obs_source_create("ffmpeg_source", ("Tone " + std::to_string(i)).c_str(), settings, nullptr);
        // Channels start at 1 and leave 0 free; the modulo keeps the index below MAX_CHANNELS.
        obs_set_output_source(uint32_t(1 + i % (MAX_CHANNELS - 1)), source);
        // Balanced by the obs_source_dec_showing loop at the end.
        obs_source_inc_showing(source);
        // Keeps a reference past this pass, at whose end the auto-release drops the one from
        // creation.
        sources.emplace_back(source.Get());
        layout->addWidget(new VolControl(source.Get(), true, false));
    }
    mixer.show();
    // Playback and metering get two seconds to settle before anything is measured.
    tvc::test::spin(2000);
    for (auto _ : state) {
        const double cpu = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        tvc::test::spin(int(state.range(0)) * 1000);
        // 2.5 CPU seconds over 10 s of wall clock give 0.25. Several busy threads can push it
        // above 1.
        state.counters["cpu_share"] = (cpuSeconds() - cpu) / (clock.nsecsElapsed() * 1e-9);
    }
    for (const OBSSource &source : sources)
        obs_source_dec_showing(source);
    for (uint32_t channel = 1; channel < MAX_CHANNELS; ++channel)
        obs_set_output_source(channel, nullptr);
}

} // namespace

BENCHMARK(BM_MeterTick)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainTick)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // Set before the application is constructed, when Qt picks its platform plugin; a value from
    // the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    // Qt sees only the program name, which leaves the benchmark flags for benchmark::Initialize.
    // Qt keeps a reference to this variable, so it must outlive app.
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    tvcQuietObsLog();

    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.wav");
    QProcess ffmpeg;
    // The bar separates two expressions, hence two channels. Amplitude 0.5 peaks at about -6 dB,
    // and 4 s hold exactly 4000 periods, so the loop joins without a jump.
    ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000", "-t", "4", tone});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return 1;
    if (!obs_startup("en-US", nullptr, nullptr))
        return 1;
    const obs_audio_info audio = {48000, SPEAKERS_STEREO};
    if (!obs_reset_audio(&audio) || tvc::test::resetTestVideo() != OBS_VIDEO_SUCCESS ||
        !tvc::test::loadStockModule("obs-ffmpeg"))
        return 1;
    // Attached to a stereo source, the meters draw two channels.
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "local_file", tone.toUtf8().constData());
    obs_data_set_bool(settings, "is_local_file", true);
    OBSSourceAutoRelease stereo = obs_source_create("ffmpeg_source", "Stereo", settings, nullptr);
    g_volmeter = obs_volmeter_create(OBS_FADER_LOG);
    obs_volmeter_attach_source(g_volmeter, stereo);
    obs_set_output_source(1, stereo);
    if (!tvc::test::waitFor([] { return obs_volmeter_get_nr_channels(g_volmeter) == 2; }, 10000))
        return 1;
    obs_set_output_source(1, nullptr);
    // Registered here and not by macro because the tone's path exists only at run time. The
    // argument is the measured seconds, run once.
    benchmark::RegisterBenchmark("BM_RowsMeteringTone", BM_RowsMeteringTone, tone)
        ->Arg(10)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{{"BM_MeterTick", "BM_PlainTick"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    obs_volmeter_detach_source(g_volmeter);
    obs_volmeter_destroy(g_volmeter);
    // Released by hand, since the destructor would run only after libobs has shut down.
    stereo = nullptr;
    tvc::test::shutdownObs();
    return 0;
}

// The remux worker beside a bare libobs media-remux job, on one 200 MB FLV made by ffmpeg in the
// benchmark's temporary folder. The worker adds its progress lock, the working flag and the
// progress signals on top of the job.

#include "RatioReporter.h"
#include "TestEnvironment.h"

#include "TVCRemux.h"

#include <media-io/media-remux.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

constexpr qint64 kSourceBytes = 200LL * 1024 * 1024;

// makeSource sets both paths before the benchmarks run, so the worker and the bare job remux the
// same file to the same target.
QString g_source;
QString g_target;

bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // Each ffmpeg run gets at most 300000 ms. A program that could not be started also makes the
    // wait return false.
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

// A 720p30 H.264 + AAC recording of 10 s, looped without re-encoding until the file holds 200 MB.
bool makeSource(const QString &folder)
{
    const QString clip = folder + "/clip.flv";
    g_source = folder + "/source.flv";
    g_target = folder + "/source.mp4";
    // The clip has to exist before it can be looped, and && stops at the first failed step. The
    // size limit can end the file a little short, so 90% is enough: 188,743,680 of 209,715,200
    // bytes.
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:d=10", "-f", "lavfi", "-i",
                      "sine=d=10", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "8M", "-pix_fmt",
                      "yuv420p", "-c:a", "aac", "-b:a", "160k", "-shortest", clip}) &&
           runFfmpeg({"-stream_loop", "-1", "-i", clip, "-c", "copy", "-fs", QString::number(kSourceBytes),
                      g_source}) &&
           QFileInfo(g_source).size() >= kSourceBytes * 9 / 10;
}

void removeTarget(benchmark::State &state)
{
    // Deleting the previous result is not part of the remux, so the clock stands still for it.
    state.PauseTiming();
    QFile::remove(g_target);
    state.ResumeTiming();
}

void BM_RemuxWorker(benchmark::State &state)
{
    RemuxWorker worker;
    bool ok = true;
    // Without a context object the lambda runs directly in the thread that emits the signal. One
    // failed remux keeps ok false for the rest of the run.
    QObject::connect(&worker, &RemuxWorker::remuxFinished, [&ok](bool success) { ok = ok && success; });
    for (auto _ : state) {
        removeTarget(state);
        worker.remux(g_source, g_target);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_source).size());
    state.counters["ok"] = ok ? 1 : 0;
}

bool keepGoing(void *, float)
{
    // libobs goes on with the job as long as its progress callback returns true.
    return true;
}

void BM_BareRemuxJob(benchmark::State &state)
{
    bool ok = true;
    for (auto _ : state) {
        removeTarget(state);
        media_remux_job_t job = nullptr;
        // The byte arrays own the UTF-8 paths, so they must outlive the calls that use the
        // pointers.
        const QByteArray source = g_source.toUtf8(), target = g_target.toUtf8();
        if (!media_remux_job_create(&job, source.constData(), target.constData())) {
            ok = false;
            continue;
        }
        // The job stands left of && so that it still runs after an earlier failure; otherwise
        // later iterations would time nothing.
        ok = media_remux_job_process(job, &keepGoing, nullptr) && ok;
        media_remux_job_destroy(job);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_source).size());
    state.counters["ok"] = ok ? 1 : 0;
}

// Two iterations in each of six repetitions make 12 remuxes, and the mean over the repetitions is
// what enters the ratio.
BENCHMARK(BM_RemuxWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(6)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareRemuxJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(6)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    if (!makeSource(tvc::test::TestEnvironment::root() + "/tmp")) {
        std::fprintf(stderr, "ffmpeg could not make the 200 MB source\n");
        return 1;
    }
    // The pair holds bare function names because these benchmarks take no arguments, and the
    // reporter's key adds a part only for arguments.
    const int result = RunWithRatios(argc, argv, {{"BM_RemuxWorker", "BM_BareRemuxJob"}});
    QFile::remove(g_target);
    return result;
}

// The main thread's time for a browser source's page frames: the timer's page (720 x 210),
// counting, grabbed at 30 frames per second as the source does while shown. Per grab, and as the
// share of the frame period of all the main thread's work (the engine's drawing of the page and
// the grabs) beside the same page left alone (drawn but never grabbed).

#include "BrowserSourcePage.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {

constexpr int kFps = 30;

double threadCpuSeconds()
{
    timespec ts = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The page counting: a stopwatch of the round template, so that its digits change every second.
std::unique_ptr<BrowserSourcePage> countingPage(const std::shared_ptr<BrowserFrame> &frame)
{
    BrowserSourcePage::Settings settings;
    settings.url = QUrl::fromLocalFile(tvc::test::treePath(TVC_TIMER_PAGE));
    settings.size = QSize(720, 210);
    settings.fps = kFps;
    auto page = std::make_unique<BrowserSourcePage>(settings, frame, nullptr);
    runEvents(3000);
    page->sendEvent(QStringLiteral("timerClockWidget"),
                    QStringLiteral(R"({"type":"setting","data":{"type":"round","mold":"countUp","color":"#ffffff",)"
                                   R"("hasBackground":true,"background":"#3c5fff","opacity":"1","countTime":-1}})"));
    page->sendEvent(QStringLiteral("timerClockWidget"),
                    QStringLiteral(R"({"type":"control","data":{"action":"start","countTime":-1,"liveStartTime":-1}})"));
    runEvents(500);
    return page;
}

void BM_PageFrameGrab(benchmark::State &state)
{
    auto frame = std::make_shared<BrowserFrame>();
    auto page = countingPage(frame);
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = double(page->grabFrame()) / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
        runEvents(1000 / kFps);
    }
    // The main thread's time in a grab (waiting on the graphics driver included) per frame period.
    state.counters["share_of_frame"] = total / double(state.iterations()) * kFps;
}

// The main thread's CPU time over three seconds, divided by those seconds.
void mainThreadShare(benchmark::State &state, bool grabbing)
{
    auto frame = std::make_shared<BrowserFrame>();
    auto page = countingPage(frame);
    page->setVisible(grabbing);
    double share = 0.0;
    for (auto _ : state) {
        const double cpu = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runEvents(3000);
        share = (threadCpuSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["main_thread_share"] = share;
}

void BM_MainThreadWhileGrabbing(benchmark::State &state)
{
    mainThreadShare(state, true);
}

void BM_MainThreadPageAlone(benchmark::State &state)
{
    mainThreadShare(state, false);
}

} // namespace

BENCHMARK(BM_PageFrameGrab)->UseManualTime()->Iterations(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainThreadWhileGrabbing)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainThreadPageAlone)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (!QFileInfo::exists(tvc::test::treePath(TVC_TIMER_PAGE))) {
        fprintf(stderr, "the timer page %s is not built\n", tvc::test::treePathUtf8(TVC_TIMER_PAGE));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

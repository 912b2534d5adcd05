// The video frame statistics on a clock of the test's own: minute lines, blocks of ten, the gap
// warning and a clock that steps back.

#include "talvo-dshow-capture-monitor.h"

#include "TestEnvironment.h"
#include "tracelog-testing.h"

#include <QtTest>

namespace {

// Drives TVCVideoMonitor with simulated frames and checks what it logs, so minutes pass without
// waiting. Run moves the clock and reports frames, the monitor reads that clock through the
// callback given to its constructor, and Lines picks its messages out of the captured trace log.
// Minute lines are held back, so a test completes ten of them, calls Flush or turns the clock back
// before it expects a block.
struct Clock {
    uint64_t now = 1000000;
};

std::vector<tracelog::testing::Record> Lines(const char *start)
{
    std::vector<tracelog::testing::Record> found;
    for (const auto &record : tracelog::testing::captured()) {
        if (record.type == "log" && record.module == "module_dshow_capture" && record.message.rfind(start, 0) == 0)
            found.push_back(record);
    }
    return found;
}

// Frames at a steady interval; each frame's work takes no time.
void Run(TVCVideoMonitor &monitor, Clock &clock, uint64_t frames, uint64_t intervalUs)
{
    for (uint64_t i = 0; i < frames; ++i) {
        // The clock moves before the frame, so the interval is the gap in front of each frame, the
        // first of a run included.
        clock.now += intervalUs;
        monitor.OnFrame();
        monitor.OnFrameEnd();
    }
}

} // namespace

class tst_capture_monitor : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        tracelog::testing::startCapture();
        tracelog::testing::clearCaptured();
    }
    void cleanup() { tracelog::testing::stopCapture(); }
    void steadyMinutesInBlocksOfTen();
    void gapWarnedAndLate();
    void clockBackwardsFlushes();
};

void tst_capture_monitor::steadyMinutesInBlocksOfTen()
{
    Clock clock;
    // The callback holds a reference, so the clock is declared before the monitor and outlives it.
    TVCVideoMonitor monitor([&clock] { return clock.now; });
    monitor.SetName("Cam");
    monitor.SetExpectedRate(10000000.0 / 333333);
    monitor.Reset();
    // 1800 frames of 33333 us make 59.9994 s, just short of a minute; the two extra ones carry it
    // over.
    Run(monitor, clock, 30 * 60 + 2, 33333);
    monitor.Flush();
    auto blocks = Lines("[Cam] Camera video information.\n");
    QCOMPARE(blocks.size(), size_t(1));
    const QString text = QString::fromStdString(blocks[0].message);
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QRegularExpression line(QStringLiteral(
        R"(^\d\d:\d\d:\d\d\+(\d+)s FPS:30\.00 minFPS:([\d.]+) maxFPS:([\d.]+) avgFPS:([\d.]+) maxLate:0ms avgLate:0\.00ms lateFrames:0/(\d+)$)"));
    const auto match = line.match(lines[1]);
    QVERIFY2(match.hasMatch(), qPrintable(lines[1]));
    QCOMPARE(match.captured(1).toInt(), 60);
    QVERIFY(qAbs(match.captured(4).toDouble() - 30.0) < 0.1);
    QVERIFY(match.captured(5).toInt() > 1700);

    // Ten more minutes: the tenth line logs the whole block at once.
    tracelog::testing::clearCaptured();
    // 18030 frames make about 601 s, and without a Flush the block has to come out by itself.
    Run(monitor, clock, 30 * 60 * 10 + 30, 33333);
    blocks = Lines("[Cam] Camera video information.\n");
    QCOMPARE(blocks.size(), size_t(1));
    // The heading and ten minute lines, each ended by a newline; the line flushed above is not
    // repeated.
    QCOMPARE(QString::fromStdString(blocks[0].message).count(QLatin1Char('\n')), 11);
}

void tst_capture_monitor::gapWarnedAndLate()
{
    Clock clock;
    TVCVideoMonitor monitor([&clock] { return clock.now; });
    monitor.SetName("Cam");
    monitor.SetExpectedRate(30);
    Run(monitor, clock, 40, 33333);
    Run(monitor, clock, 1, 1500000);
    const auto warnings = Lines("[Cam] Current video is ");
    QCOMPARE(warnings.size(), size_t(1));
    QCOMPARE(warnings[0].message, std::string("[Cam] Current video is 1500ms behind previous frame."));
    QCOMPARE(warnings[0].level, 1);
    // The late frame shows in the next minute line as the largest lateness (1500 - 33 ms).
    Run(monitor, clock, 30 * 60, 33333);
    // The first 41 frames took about 2.8 s and this run 60 s, so one minute line waits to be
    // flushed.
    monitor.Flush();
    const auto blocks = Lines("[Cam] Camera video information.\n");
    QCOMPARE(blocks.size(), size_t(1));
    QVERIFY2(blocks[0].message.find("maxLate:1467ms") != std::string::npos, blocks[0].message.c_str());
    QVERIFY(blocks[0].message.find("lateFrames:1/") != std::string::npos);
}

void tst_capture_monitor::clockBackwardsFlushes()
{
    Clock clock;
    TVCVideoMonitor monitor([&clock] { return clock.now; });
    monitor.SetName("Cam");
    monitor.SetExpectedRate(30);
    Run(monitor, clock, 30 * 61, 33333);
    QVERIFY(Lines("[Cam] Camera video information.").empty());
    // The clock value is unsigned: a difference taken across this step would wrap to a huge value.
    clock.now -= 5000000;
    monitor.OnFrame();
    QCOMPARE(Lines("[Cam] Camera video information.").size(), size_t(1));
    // Measuring starts again: nothing is logged for the time before.
    tracelog::testing::clearCaptured();
    // 900 frames are just under 30 s, too short for a minute line. Counted from the old start it
    // would be about 86 s, and a line would appear.
    Run(monitor, clock, 30 * 30, 33333);
    monitor.Flush();
    QVERIFY(Lines("[Cam] Camera video information.").empty());
}

TVC_TEST_GUILESS_MAIN(tst_capture_monitor)
#include "tst_capture_monitor.moc"

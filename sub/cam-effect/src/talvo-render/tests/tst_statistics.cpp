// The renderer's step timers and the lines they print.

#include "TVCStatistics.h"

#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QtTest>

namespace {

// Microseconds. The tests move it by hand, so the measured times are exact and no test has to
// wait.
std::uint64_t fakeNow = 0;
std::uint64_t fakeClock()
{
    return fakeNow;
}

} // namespace

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    // Set once before any recorder is made; the clock is static, so it also drives the named
    // timers behind StartTiming.
    void initTestCase() { TimeRecorder::SetClock(&fakeClock); }
    void averages_data();
    void averages();
    void printing();
};

void TestStatistics::averages_data()
{
    // Durations are in microseconds and the text in milliseconds, with six significant digits: {0,
    // 0, 1} averages 1 / 3 µs, printed as 0.000333333.
    QTest::addColumn<QList<int>>("durations");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QList<int> {} << "0";
    QTest::newRow("2, 3 and 4 ms") << QList<int> {2000, 3000, 4000} << "3";
    QTest::newRow("a third") << QList<int> {0, 0, 1} << "0.000333333";
    QTest::newRow("12.5") << QList<int> {12500} << "12.5";
    QTest::newRow("one third ms") << QList<int> {1000, 0, 0} << "0.333333";
}

void TestStatistics::averages()
{
    QFETCH(QList<int>, durations);
    TimeRecorder recorder;
    // A Stop without a Start gives 0 and is not counted; otherwise the count further down would be
    // one too high.
    QCOMPARE(recorder.Stop(), std::int64_t(0));
    for (const int us : durations) {
        recorder.Start();
        fakeNow += static_cast<std::uint64_t>(us);
        QCOMPARE(recorder.Stop(), std::int64_t(us));
    }
    QTEST(QString::fromStdString(recorder.AverageText()), "text");
    // A second stop measures again from the same start.
    if (!durations.isEmpty()) {
        fakeNow += 10;
        // Stop leaves the start in place. After 2, 3 and 4 ms this one measures 4000 + 10 = 4010
        // µs and becomes the fourth in the count.
        QCOMPARE(recorder.Stop(), std::int64_t(durations.last() + 10));
        QCOMPARE(recorder.Count(), std::uint64_t(durations.size() + 1));
    }
    recorder.Reset();
    QCOMPARE(recorder.Count(), std::uint64_t(0));
    // Reset forgets the start too, so Stop is back to 0.
    QCOMPARE(recorder.Stop(), std::int64_t(0));
}

void TestStatistics::printing()
{
    tvc::test::LogCapture log;
    // Nothing started: nothing printed; an unstarted stop makes no timer.
    StopTiming("never started");
    PrintStatistics();
    QVERIFY(log.messages("cam-effect-render").isEmpty());

    SetInputResolution(1920, 1080);
    for (const int us : {2000, 3000, 4000}) {
        StartTiming("format convert to texture");
        fakeNow += static_cast<std::uint64_t>(us);
        StopTiming("format convert to texture");
    }
    // The change of size prints what was gathered under the old size and then sets the counts to
    // zero. The log has not been cleared since the start, so the two expected lines also prove
    // that the first SetInputResolution printed nothing.
    SetInputResolution(1280, 720);
    QCOMPARE(log.messages("cam-effect-render"),
             QStringList({"Input Resolution: width: 1920, height: 1080",
                          "[format convert to texture] count [3], average time consuming: 3 ms"}));
    log.clear();
    // The timer keeps its name with a count of 0, and an average over nothing prints as 0.
    PrintStatistics();
    QCOMPARE(log.messages("cam-effect-render"),
             QStringList({"Input Resolution: width: 1280, height: 720",
                          "[format convert to texture] count [0], average time consuming: 0 ms"}));
    std::int32_t w = 0, h = 0;
    CTVCStatistics::Instance()->GetResolution(w, h);
    QCOMPARE(w, 1280);
    QCOMPARE(h, 720);
}

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestStatistics tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_statistics.moc"

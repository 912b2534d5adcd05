// The arrival statistics with times given by the test: the window, the abnormal period's lines
// and figures, the audio end threshold, the closing summary and the arrival record.
#include "RtmpStatistics.h"

#include "TestEnvironment.h"

#include <QtTest>

using namespace rtmp;

namespace {

constexpr int64_t kMs = 1000000;

// Packets of one kind every gapMs from start; the lines they logged.
QStringList feed(ArrivalStatistics &stats, uint8_t type, int count, int64_t gapMs, int64_t &now, uint32_t &timestamp)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const std::string line = stats.OnPacketArrived(type, timestamp, now);
        if (!line.empty())
            lines << QString::fromStdString(line);
        now += gapMs * kMs;
        timestamp += uint32_t(gapMs);
    }
    return lines;
}

} // namespace

class TestArrivalStatistics : public QObject {
    Q_OBJECT

private slots:
    void videoWindowBeginsAndEnds()
    {
        ArrivalStatistics stats;
        int64_t now = 1000 * kMs;
        uint32_t timestamp = 0;
        // 29 packets never fill the window.
        QVERIFY(feed(stats, 9, 29, 60, now, timestamp).isEmpty());
        // The 30th: 29 gaps of 60 over a window of 30 is 58.
        const QStringList begin = feed(stats, 9, 1, 20, now, timestamp);
        QCOMPARE(begin, QStringList {"[TALVO-Mobile] Abnormal status BEGIN for VIDEO packets from RTMP: average timegap 58 ms."});
        // Gaps of 20 ms bring the whole-ms average down to 33 at the 20th of them; that packet ends
        // the period and is not one of its packets (the 30th and 19 more: 60 + 19 x 20 ms).
        QStringList lines = feed(stats, 9, 40, 20, now, timestamp);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).startsWith("[TALVO-Mobile] Abnormal status END for VIDEO packets from RTMP last for 400 ms"),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(0).contains("average timegap 22 ms for 20 packets, maximal timegap 60 ms"), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(0).contains("(Total average 43 ms for 49 packets)"), qPrintable(lines.at(0)));
    }

    void audioEndsOnlyAtItsOwnThreshold()
    {
        ArrivalStatistics stats;
        int64_t now = kMs;
        uint32_t timestamp = 0;
        QCOMPARE(feed(stats, 8, 51, 60, now, timestamp).size(), 1);
        // 30 ms keeps audio abnormal (it ends at 23 ms), however long it lasts.
        QVERIFY(feed(stats, 8, 200, 30, now, timestamp).isEmpty());
        const QStringList end = feed(stats, 8, 100, 20, now, timestamp);
        QCOMPARE(end.size(), 1);
        QVERIFY(end.at(0).contains("for AUDIO packets"));
        // The same 30 ms on video ends the period: its threshold is 33 ms.
        ArrivalStatistics video;
        now = kMs;
        timestamp = 0;
        feed(video, 9, 31, 60, now, timestamp);
        QCOMPARE(feed(video, 9, 60, 30, now, timestamp).size(), 1);
    }

    void summaryAndArrivalRecord()
    {
        ArrivalStatistics stats;
        // No media, no summary.
        QVERIFY(stats.ReportAndResetStatistics(5000 * kMs, 0).empty());
        int64_t now = 1000 * kMs;
        uint32_t timestamp = 100;
        feed(stats, 9, 10, 40, now, timestamp);
        feed(stats, 8, 10, 20, now, timestamp);
        QCOMPARE(stats.TakeArrival(140), 1040 * kMs);
        QCOMPARE(stats.TakeArrival(140), int64_t(0));
        QCOMPARE(stats.arrivalCount(), size_t(9));
        // Entries more than 10 s older than the newest go.
        stats.OnPacketArrived(9, 99999, now + 11000 * kMs);
        QCOMPARE(stats.arrivalCount(), size_t(1));
        const std::vector<std::string> lines = stats.ReportAndResetStatistics(3000 * kMs, 1000 * kMs);
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(QString::fromStdString(lines[0]),
                 QString("[TALVO-Mobile-Stats] Read video packets from RTMP : total count 11, average time gap : 1054 ms. "
                         "Abnormal stats : 0 ms (total 2000 ms, 0.00)."));
        QVERIFY(QString::fromStdString(lines[1]).startsWith("[TALVO-Mobile-Stats] Read audio packets from RTMP : total count 10,"));
        QCOMPARE(stats.arrivalCount(), size_t(0));
        QVERIFY(stats.ReportAndResetStatistics(4000 * kMs, 1000 * kMs).empty());
    }
};

TVC_TEST_GUILESS_MAIN(TestArrivalStatistics)
#include "tst_arrival_statistics.moc"

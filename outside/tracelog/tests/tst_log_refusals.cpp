// Refusals at a door: a flood writes a line a second, each kind apart, and nothing is lost.

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "tracelog-flush.h"
#include "tracelog.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using tvc::test::LogCapture;

namespace {

// The refusals that the lines of a kind account for: the first ones and the counted ones.
int accountedFor(const QStringList &messages, const QString &kind)
{
    int total = 0;
    const QRegularExpression counted(QStringLiteral("^refused: %1 \\((\\d+) more in the last second\\)$")
                                         .arg(QRegularExpression::escape(kind)));
    for (const QString &message : messages) {
        if (message == QStringLiteral("refused: ") + kind)
            ++total;
        const auto match = counted.match(message);
        if (match.hasMatch())
            total += match.captured(1).toInt();
    }
    return total;
}

} // namespace

class TestLogRefusals : public QObject {
    Q_OBJECT

private slots:
    void floodWritesALineASecond()
    {
        LogCapture capture;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5000; ++i) {
            tvc_log_refusal("tst/door", __FILE__, __LINE__, "no token");
            if (i % 3 == 0)
                tvc_log_refusal("tst/door", __FILE__, __LINE__, "too many at once");
        }
        const qint64 spentMs = clock.elapsed();
        // Every refusal is accounted for once its second is over, without a flush.
        QTRY_COMPARE_WITH_TIMEOUT(accountedFor(capture.messages("tst/door"), QStringLiteral("no token")), 5000,
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(accountedFor(capture.messages("tst/door"), QStringLiteral("too many at once")),
                                  1667, 30000);
        // At most two lines a kind for each second the flood took.
        const int seconds = int(spentMs / 1000) + 1;
        QVERIFY2(capture.messages("tst/door").size() <= 2 * 2 * (seconds + 1),
                 qPrintable(capture.messages("tst/door").join('\n')));
    }

    void flushWritesTheCountsThatWait()
    {
        LogCapture capture;
        for (int i = 0; i < 10; ++i)
            tvc_log_refusal("tst/flush", __FILE__, __LINE__, "wrong key");
        tvc_log_flush();
        QCOMPARE(accountedFor(capture.messages("tst/flush"), QStringLiteral("wrong key")), 10);
    }

    // A counted line that is no refusal keeps its own text.
    void countedLinesKeepTheirText()
    {
        LogCapture capture;
        for (int i = 0; i < 5; ++i)
            tvc_log_counted("tst/counted", __FILE__, __LINE__, "a frame cut in two");
        tvc_log_flush();
        QCOMPARE(capture.messages("tst/counted"),
                 QStringList({"a frame cut in two", "a frame cut in two (4 more in the last second)"}));
    }
};

TVC_TEST_GUILESS_MAIN(TestLogRefusals)
#include "tst_log_refusals.moc"

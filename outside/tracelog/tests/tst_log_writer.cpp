// The writer thread: every line of every thread arrives, in each thread's order, also past the
// queue's bound, and the ways out of a process (flush, exit, a crash) leave nothing queued.

#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "tracelog-flush.h"
#include "tracelog-testing.h"
#include "tracelog.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <string>
#include <thread>
#include <vector>

namespace {

QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Lines of module "tst/writer" carry "<thread> <index>"; each thread's indexes must run 0, 1, 2 ...
// without a gap. The count of each thread's lines, or the first fault found.
struct Order {
    std::vector<int> counts;
    QString fault;
};

Order checkOrder(const QList<QByteArray> &lines, int threads)
{
    Order order;
    order.counts.assign(size_t(threads), 0);
    for (const QByteArray &raw : lines) {
        const QJsonObject line = QJsonDocument::fromJson(raw).object();
        if (line.isEmpty()) {
            order.fault = QStringLiteral("malformed line: %1").arg(QString::fromUtf8(raw.left(80)));
            return order;
        }
        if (line.value("module").toString() != QLatin1String("tst/writer"))
            continue;
        const QStringList parts = line.value("message").toString().split(' ');
        const int thread = parts.value(0).toInt();
        const int index = parts.value(1).toInt();
        if (parts.size() != 2 || thread < 0 || thread >= threads) {
            order.fault = QStringLiteral("unexpected message: %1").arg(line.value("message").toString());
            return order;
        }
        int &next = order.counts[size_t(thread)];
        if (index != next) {
            order.fault = QStringLiteral("thread %1: line %2 where %3 was due").arg(thread).arg(index).arg(next);
            return order;
        }
        ++next;
    }
    return order;
}

} // namespace

class TestLogWriter : public QObject {
    Q_OBJECT

private slots:
    void threadsKeepTheirOrderPastTheBound();
    void flushWritesWhatIsQueued();
    void processEndLeavesNothingQueued_data();
    void processEndLeavesNothingQueued();
    void countsAreWrittenBeforeTheExitsHandlers();
};

void TestLogWriter::threadsKeepTheirOrderPastTheBound()
{
    // More lines than the queue holds, and one line larger than its whole byte bound.
    constexpr int threads = 6;
    constexpr int perThread = 4000;
    const std::string big(5u << 20, 'x');
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &big] {
            for (int i = 0; i < perThread; ++i) {
                tvc_info(false, "tst/writer", __FILE__, __LINE__, 2, "%d %d", t, i);
                if (t == 0 && i == perThread / 2)
                    tvc_info(false, "tst/big", __FILE__, __LINE__, 0, big.c_str());
            }
        });
    }
    for (auto &worker : workers)
        worker.join();

    const QList<QByteArray> lines = fileLines(QString::fromStdString(tracelog::testing::currentLogFilePath()));
    const Order order = checkOrder(lines, threads);
    QVERIFY2(order.fault.isEmpty(), qPrintable(order.fault));
    QCOMPARE(order.counts, std::vector<int>(size_t(threads), perThread));
    int bigLines = 0;
    for (const QByteArray &raw : lines)
        bigLines += raw.contains("\"tst/big\"") && raw.contains(big.c_str());
    QCOMPARE(bigLines, 1);
}

void TestLogWriter::flushWritesWhatIsQueued()
{
    const QString path = QString::fromStdString(tracelog::testing::currentLogFilePath());
    const int before = fileLines(path).size();
    for (int i = 0; i < 2000; ++i)
        tvc_info(false, "tst/flush", __FILE__, __LINE__, 1, "flushed %d", i);
    tvc_log_flush();
    const QList<QByteArray> lines = fileLines(path);
    QCOMPARE(lines.size(), before + 2000);
    QVERIFY(lines.last().contains("flushed 1999"));
}

void TestLogWriter::processEndLeavesNothingQueued_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("crashes");
    // Exit: every thread's lines. A fault: the faulting thread's lines up to its last one, while
    // the other threads were still logging.
    QTest::newRow("std::exit without cleanup") << QStringLiteral("exit") << false;
    QTest::newRow("a fault under the crash handler") << QStringLiteral("crash") << true;
}

void TestLogWriter::processEndLeavesNothingQueued()
{
    QFETCH(QString, mode);
    QFETCH(bool, crashes);
    constexpr int threads = 4;
    constexpr int perThread = 6000;
    QTemporaryDir config;
    QVERIFY(config.isValid());
    tvc::test::TestChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(tvc::test::treePath(TRACELOG_TEST_CHILD),
                {mode, QString::number(threads), QString::number(perThread)});
    QVERIFY(child.waitForStarted());
    const qint64 pid = child.processId();
    QVERIFY(child.waitForFinished(100000));
    QCOMPARE(child.exitStatus(), crashes ? QProcess::CrashExit : QProcess::NormalExit);

    const QStringList files = QDir(config.path() + QStringLiteral("/TalvoCast/tracelog"))
                                  .entryList({QStringLiteral("*-%1.jsonl").arg(pid)}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const Order order = checkOrder(fileLines(config.path() + QStringLiteral("/TalvoCast/tracelog/") + files.first()),
                                   threads + 1);
    QVERIFY2(order.fault.isEmpty(), qPrintable(order.fault));
    if (crashes) {
        QCOMPARE(order.counts.back(), perThread);
    } else {
        std::vector<int> expected(size_t(threads), perThread);
        expected.push_back(0);
        QCOMPARE(order.counts, expected);
    }
}

// A count still waiting for the end of its second when the process exits is written before the
// exit's handlers run (the program's own, registered at its start, may remove the log's folder),
// and nothing is written after them: the folder is not made again.
void TestLogWriter::countsAreWrittenBeforeTheExitsHandlers()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString taken = config.filePath(QStringLiteral("taken.jsonl"));
    tvc::test::TestChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(tvc::test::treePath(TRACELOG_TEST_CHILD), {QStringLiteral("counted"), QStringLiteral("5"), taken});
    QVERIFY(child.waitForFinished(100000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> lines = fileLines(taken);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().contains("a counted line (4 more in the last second)"), lines.last().constData());
    QVERIFY(!QFileInfo::exists(config.filePath(QStringLiteral("TalvoCast/tracelog"))));
}

TVC_TEST_GUILESS_MAIN(TestLogWriter)

#include "tst_log_writer.moc"

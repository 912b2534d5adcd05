// The dump tool run as a program: its exit codes, and a core of a live process that gdb reads
// with every thread's stack, while the process itself runs on untouched.

#include "DumpPattern.h"
#include "ProcessTracing.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

#include <sys/wait.h>

namespace {

int runTool(const QStringList &args)
{
    QProcess tool;
    tool.start(tvc::test::treePath(DUMP_TOOL), args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

// The one-letter state of /proc/<pid>/stat ("S" sleeping, "t" stopped by a tracer), "" when gone.
QString processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close < 0 ? QString() : QString::fromLatin1(text.mid(close + 2, 1));
}

// A child that blocks its main thread in mainThreadBlockedHere().
class BlockedChild {
public:
    BlockedChild()
    {
        m_process.start(tvc::test::treePath(DUMP_CHILD), QStringList());
        m_ready = m_process.waitForReadyRead(10000) && m_process.readAll().contains("ready");
    }
    ~BlockedChild()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool ready() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace

class TestCaptureDump : public QObject {
    Q_OBJECT

private slots:
    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        const QString file = QStringLiteral("dump.core");
        const QString self = QString::number(QCoreApplication::applicationPid());
        QTest::newRow("no argument") << QStringList() << 1;
        QTest::newRow("command only") << QStringList{QStringLiteral("CaptureDump")} << 1;
        QTest::newRow("no process id") << QStringList{QStringLiteral("CaptureDump"), file} << 1;
        QTest::newRow("one argument too many") << QStringList{QStringLiteral("CaptureDump"), file, self, self} << 1;
        QTest::newRow("lower case command") << QStringList{QStringLiteral("capturedump"), file, self} << 2;
        QTest::newRow("unknown command alone") << QStringList{QStringLiteral("Capture")} << 2;
        QTest::newRow("id without digits") << QStringList{QStringLiteral("CaptureDump"), file, QStringLiteral("abc")} << 1;
        QTest::newRow("id out of range")
            << QStringList{QStringLiteral("CaptureDump"), file, QStringLiteral("99999999999999999999")} << 1;
    }
    void badCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (QString &arg : args) {
            if (arg == QLatin1String("dump.core"))
                arg = dir.filePath(arg);
        }
        QCOMPARE(runTool(args), code);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void processThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("pidText");
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForFinished(10000));
        QTest::newRow("ended process") << QString::number(ended.processId());
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("negative") << QStringLiteral("-1");
    }
    void processThatCannotBeOpened()
    {
        QFETCH(QString, pidText);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dump.core"));
        QCOMPARE(runTool({QStringLiteral("CaptureDump"), file, pidText}), 3);
        QVERIFY(!QFile::exists(file));
    }

    void missingFolderLeavesTheProcessRunning()
    {
        BlockedChild child;
        QVERIFY(child.ready());
        QVERIFY2(tvc::test::tracingAllowed(), "this machine does not allow tracing another process (ptrace)");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("missing/dump.core"));
        QCOMPARE(runTool({QStringLiteral("CaptureDump"), file, QString::number(child.pid())}), 4);
        QVERIFY(!QFile::exists(file));
        // Back in its wait once the tool let go; a loaded machine may take a moment to run it there.
        QTRY_COMPARE_WITH_TIMEOUT(processState(child.pid()), QStringLiteral("S"), 30000);
    }

    void coreShowsEveryThreadInGdb()
    {
        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        QVERIFY2(!gdb.isEmpty(), "gdb is not installed");
        BlockedChild child;
        QVERIFY(child.ready());
        QVERIFY2(tvc::test::tracingAllowed(), "this machine does not allow tracing another process (ptrace)");

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dump.core"));
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'x'));
        }
        // Leading blanks and trailing text around the id, as strtol reads it.
        const QString pidText = QStringLiteral("  %1abc").arg(child.pid());
        QCOMPARE(runTool({QStringLiteral("CaptureDump"), file, pidText}), 0);
        QFile core(file);
        QVERIFY(core.open(QIODevice::ReadOnly));
        QCOMPARE(core.read(4), QByteArray("\x7f" "ELF"));
        const QByteArray bytes = core.readAll();
        QVERIFY(!bytes.contains(QByteArray(4096, 'x')));
        // Memory marked MADV_DONTDUMP stays out, as the kernel leaves it out of a core file.
        QVERIFY(bytes.contains(tvc::test::dumpPattern(2)));
        QVERIFY(!bytes.contains(tvc::test::dumpPattern(1)));
        QCOMPARE(QFile::permissions(file) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        core.close();
        // Detached again: the process runs on, not held by a tracer (a loaded machine may take a
        // moment to run it back into its wait).
        QTRY_COMPARE_WITH_TIMEOUT(processState(child.pid()), QStringLiteral("S"), 30000);

        QProcess debugger;
        debugger.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-ex"),
                             QStringLiteral("set debuginfod enabled off"), QStringLiteral("-ex"),
                             QStringLiteral("thread apply all bt"), tvc::test::treePath(DUMP_CHILD), file});
        QVERIFY(debugger.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(debugger.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("Thread 2")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("workerWaitsForever")), qPrintable(out));
        // The main thread's stack reaches from the blocking function down to main.
        const int mainThread = out.indexOf(QStringLiteral("Thread 1 "));
        QVERIFY2(mainThread >= 0, qPrintable(out));
        const QString mainStack = out.mid(mainThread);
        QVERIFY2(mainStack.contains(QStringLiteral("mainThreadBlockedHere")), qPrintable(out));
        QVERIFY2(mainStack.contains(QStringLiteral(" main ")), qPrintable(out));
    }
};

TVC_TEST_GUILESS_MAIN(TestCaptureDump)

#include "tst_capture_dump.moc"

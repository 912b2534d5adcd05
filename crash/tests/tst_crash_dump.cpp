/*
 * Runs a program that crashes on purpose and checks how it ends and what it leaves on disk. A test
 * hands runChild() a word that picks the way to die, then looks into the dump folder, which init()
 * has made afresh. Parent and child share no memory, so the exit status, the process id and the
 * files are what a test can judge by. The last test starts no child and calls the name formatter
 * directly.
 */
#include "TestEnvironment.h"

#include "DumpPattern.h"
#include "crash-dump.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

class TestCrashDump : public QObject {
    Q_OBJECT

private:
    static QString dumpFolder() { return tvc::test::TestEnvironment::userFolder() + "/crashDump"; }

    // Runs the child to its end; returns its process id.
    static qint64 runChild(const QStringList &args, QProcess::ExitStatus *status)
    {
        // Returns 0 when the child does not start within 10 seconds or end within 60. *status is
        // then left untouched, so callers check the id first. Leaving early destroys the QProcess,
        // which kills a child still running.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(tvc::test::treePath(CRASH_TEST_CHILD), args);
        if (!child.waitForStarted(10000))
            return 0;
        // Taken while the child runs: QProcess reports 0 once it has ended.
        const qint64 pid = child.processId();
        if (!child.waitForFinished(60000))
            return 0;
        *status = child.exitStatus();
        return pid;
    }

private slots:
    // Qt Test calls this before each test and each data row, so no row counts a dump of the one
    // before.
    void init()
    {
        QDir(dumpFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(dumpFolder()));
    }

    void crashWritesOneDumpThatGdbOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("null pointer write") << "segv";
        QTest::newRow("abort") << "abort";
        QTest::newRow("floating-point signal") << "fpe";
        QTest::newRow("fault on another thread") << "thread";
    }

    void crashWritesOneDumpThatGdbOpens()
    {
        QFETCH(QString, how);
        QProcess::ExitStatus status = QProcess::NormalExit;
        const qint64 pid = runChild({how}, &status);
        QVERIFY(pid > 0);
        QCOMPARE(status, QProcess::CrashExit);

        // Hidden files count too, so a leftover dot file beside the dump fails the test.
        const QStringList files = QDir(dumpFolder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        const QRegularExpression name(
            QStringLiteral("^crash_test_child\\.%1\\.\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{3}\\.dmp$")
                .arg(pid));
        QVERIFY2(name.match(files.first()).hasMatch(), qPrintable(files.first()));

        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        // "bt" prints only the thread gdb selects on loading, so in the "thread" row that must be
        // the one that crashed. -nx keeps the user's gdb start-up files out of the result.
        gdb.start(QStringLiteral("gdb"), {"-batch", "-nx", "-ex", "bt",
                                          tvc::test::treePath(CRASH_TEST_CHILD),
                                          dumpFolder() + "/" + files.first()});
        QVERIFY(gdb.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(gdb.readAll());
        QVERIFY2(gdb.exitStatus() == QProcess::NormalExit && gdb.exitCode() == 0, qPrintable(out));
        // The faulting thread's stack leads back into the program's own function.
        QVERIFY2(out.contains("crashHere"), qPrintable(out));
        QVERIFY2(!out.contains("is not a core dump"), qPrintable(out));
    }

    // Memory marked MADV_DONTDUMP stays out of the dump, as the kernel leaves it out of a core file.
    void memoryMarkedDontDumpIsLeftOut()
    {
        QProcess::ExitStatus status = QProcess::NormalExit;
        QVERIFY(runChild({"dontdump"}, &status) > 0);
        QCOMPARE(status, QProcess::CrashExit);
        const QStringList files = QDir(dumpFolder()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile dump(dumpFolder() + "/" + files.first());
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray bytes = dump.readAll();
        // Proves that the search can find a pattern in this dump; without it, an empty dump would
        // pass the next check.
        QVERIFY(bytes.contains(tvc::test::dumpPattern(2)));
        QVERIFY(!bytes.contains(tvc::test::dumpPattern(1)));
    }

    void missingFolderWritesNothingAndStillEnds()
    {
        QVERIFY(QDir(dumpFolder()).removeRecursively());
        QProcess::ExitStatus status = QProcess::NormalExit;
        QVERIFY(runChild({"segv"}, &status) > 0);
        QCOMPARE(status, QProcess::CrashExit);
        QVERIFY(!QDir(dumpFolder()).exists());
    }

    void folderSelectorChoosesTheFolder()
    {
        const QString other = tvc::test::TestEnvironment::root() + "/otherDumps";
        QVERIFY(QDir().mkpath(other));
        QProcess::ExitStatus status = QProcess::NormalExit;
        QVERIFY(runChild({"segv", other}, &status) > 0);
        QCOMPARE(QDir(other).entryList(QDir::Files).size(), 1);
        QVERIFY(QDir(dumpFolder()).entryList(QDir::Files).isEmpty());
    }

    // A home folder deeper than a Windows path still gets its dump.
    void deepFolderGetsADump()
    {
        QString deep = tvc::test::TestEnvironment::root() + "/deep";
        // Each turn adds 22 characters, so a shorter root ends up 300 to 321 long, past the 260 of
        // a Windows path, while each folder name stays short enough for the file system.
        while (deep.size() < 300)
            deep += "/folder-of-a-deep-home";
        QVERIFY(QDir().mkpath(deep));
        QProcess::ExitStatus status = QProcess::NormalExit;
        QVERIFY(runChild({"segv", deep}, &status) > 0);
        QCOMPARE(status, QProcess::CrashExit);
        QCOMPARE(QDir(deep).entryList(QDir::Files).size(), 1);
    }

    void nameIsPaddedAndBounded()
    {
        char buf[260];
        QVERIFY(crashdump_format_name(buf, sizeof(buf), "/d/", "TalvoCast", 4120, 2022, 7, 3, 2, 1,
                                      4, 7));
        QCOMPARE(QString(buf), QString("/d/TalvoCast.4120.2022_07_03_02_01_04_007.dmp"));
        // The file name takes 42 characters, so with this folder the path needs 292 and cannot fit
        // into 260: the formatter must return false.
        const QByteArray longFolder(250, 'x');
        QVERIFY(!crashdump_format_name(buf, sizeof(buf), longFolder.constData(), "TalvoCast", 4120,
                                       2022, 7, 3, 2, 1, 4, 7));
    }
};

TVC_TEST_GUILESS_MAIN(TestCrashDump)
#include "tst_crash_dump.moc"

// The step runner over real child processes, the process and holder queries, the kill lists and
// the command line.
#include "CommonFunctions.h"
#include "SetupArguments.h"
#include "SetupCore.h"
#include "SetupTestProcesses.h"
#include "TestEnvironment.h"
#include "TestChildProcess.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>


// Runs setup steps with real shell children and checks the process queries against copies of sleep
// under chosen names. A step has a start function, a report function and a weight. The tests queue
// their steps with addTask, call updateMaxProgress, and then start the first one with nextStep. A
// step ends when its child ends or when its own code calls nextStep, and the run then moves on.
// The remaining tests need no runner: they call CommonFunctions and parseSetupArguments directly.
class TstSetupRunner : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void childOutputSplitsAtEveryLineEnd();
    void everyChildEndsItsStepOnce_data();
    void everyChildEndsItsStepOnce();
    void folderRemovalSpreadsTheWeight();
    void processesMatchWholeNames();
    void holdersAreFoundThroughFdsAndMaps();
    void killListKeepsFileNames();
    void arguments_data();
    void arguments();
};

void TstSetupRunner::initTestCase()
{
    // Set before the first test, because processesMatchWholeNames kills processes by name.
    limitProcessesToTestHome();
}

void TstSetupRunner::childOutputSplitsAtEveryLineEnd()
{
    SetupRunner runner;
    QStringList lines;
    // printf turns each doubled percent sign into one and the escapes into control characters. The
    // child writes "  5%", four backspaces, " 50%", a carriage return, "100%", a newline and
    // "last".
    runner.addTask([&] { runner.startChild(QStringLiteral("sh"),
                                           {QStringLiteral("-c"),
                                            QStringLiteral("printf '  5%%\\b\\b\\b\\b 50%%\\r100%%\\nlast'")}); },
                   [&](const QVariant &line) { lines.append(line.toString()); }, 10);
    runner.updateMaxProgress();
    runner.nextStep();
    QTRY_COMPARE(runner.exitCode(), 0);
    // Backspace, carriage return and newline all end a line. The blanks around a line and the
    // empty pieces between backspaces are dropped, "last" arrives without a line end, and the
    // runner adds "finish".
    QCOMPARE(lines, (QStringList{"5%", "50%", "100%", "last", "finish"}));
    QCOMPARE(runner.progressValue(), 10);
}

void TstSetupRunner::everyChildEndsItsStepOnce_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("silent") << "sh" << QStringList{"-c", "exit 0"};
    QTest::newRow("exit 1") << "sh" << QStringList{"-c", "exit 1"};
    // $$ is the shell's own process id, so the child ends by a signal and has no exit code of its
    // own.
    QTest::newRow("crashing") << "sh" << QStringList{"-c", "kill -SEGV $$"};
    // QProcess emits no finished signal for a program that cannot start, so this step has to end
    // by another way than the other rows.
    QTest::newRow("missing program") << "/nonexistent/program" << QStringList{};
}

void TstSetupRunner::everyChildEndsItsStepOnce()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    SetupRunner runner;
    int finishes = 0;
    int laterRuns = 0;
    runner.addTask([&] { runner.startChild(program, arguments); },
                   [&](const QVariant &line) { finishes += line.toString() == QLatin1String("finish"); }, 20);
    // The second step ends by its own nextStep call, the third by its child. If the first step
    // ended twice, the run would advance once too often.
    runner.addTask([&] { ++laterRuns; runner.nextStep(); }, {}, 30);
    runner.addTask([&] { ++laterRuns; runner.startChild(QStringLiteral("true"), {}); }, {}, 50);
    runner.updateMaxProgress();
    QSignalSpy finished(&runner, &SetupRunner::setupFinished);
    runner.nextStep();
    QTRY_COMPARE(finished.count(), 1);
    // Reports of a child are posted together when it ends: any late one is delivered here.
    QCoreApplication::processEvents();
    QCOMPARE(finishes, 1);
    QCOMPARE(laterRuns, 2);
    // The result is 0 in the failing rows too: a child that fails does not fail the setup.
    QCOMPARE(runner.exitCode(), 0);
    // The weights add up: 20 + 30 + 50.
    QCOMPARE(runner.progressValue(), 100);
}

void TstSetupRunner::folderRemovalSpreadsTheWeight()
{
    QTemporaryDir dir;
    for (const char *name : {"a", "b", "c"})
        QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
    SetupCore core;
    QList<int> values;
    connect(&core, &SetupRunner::progressChanged, this, [&](int value) { values.append(value); });
    core.addTask([&] { core.removeDirWithProgress(dir.path()); core.nextStep(); }, {}, 50);
    // This step never calls nextStep, so the run stays here and the values below come from the
    // first step alone.
    core.addTask([] {}, {}, 50);
    core.updateMaxProgress();
    // Drops anything reported while the steps were being set up.
    values.clear();
    core.nextStep();
    // A weight of 50 over three files is 50 / 3 = 16 in whole numbers: 16, 32, 48, and then a last
    // report of 49.
    QCOMPARE(values, (QList<int>{16, 32, 48, 49}));
    QVERIFY(!QFileInfo::exists(dir.path()));
}

// Copies a program so that its process runs under a name of the test's choice. The target is
// removed first because QFile::copy does not overwrite. Returns an empty string if copying or
// setting the permissions fails.
static QString copyProgram(const QString &program, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(QStandardPaths::findExecutable(program), to)
            && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        ? to
        : QString();
}

void TstSetupRunner::processesMatchWholeNames()
{
    QTemporaryDir dir;
    const QString product = copyProgram(QStringLiteral("sleep"), dir.filePath("TalvoCast"));
    // The product's name is the beginning of this one, so a match by prefix would count and kill
    // both.
    const QString uninstaller = copyProgram(QStringLiteral("sleep"), dir.filePath("TalvoCast_Uninstall"));
    QVERIFY(!product.isEmpty() && !uninstaller.isEmpty());
    tvc::test::TestChildProcess a, b;
    a.start(product, {"100"});
    b.start(uninstaller, {"100"});
    QVERIFY(a.waitForStarted() && b.waitForStarted());
    // The name is asked for in lower case and then in capitals: case does not matter, the length
    // does.
    QTRY_VERIFY(CommonFunctions::isProcessRunning(QStringLiteral("talvocast")));
    QCOMPARE(CommonFunctions::findProcesses(QStringLiteral("TALVOCAST")).size(), 1);
    CommonFunctions::killProcessesExcept(QStringLiteral("TalvoCast"), {});
    QVERIFY(a.waitForFinished(5000));
    QVERIFY(!CommonFunctions::isProcessRunning(QStringLiteral("TalvoCast")));
    QCOMPARE(b.state(), QProcess::Running);
    // Nothing ends the installer itself.
    QVERIFY(CommonFunctions::findProcesses(QFileInfo(QCoreApplication::applicationFilePath()).fileName()).isEmpty());
    b.killAndWait();
}

void TstSetupRunner::holdersAreFoundThroughFdsAndMaps()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("inst"));
    const QString held = dir.filePath("inst/held.txt");
    QVERIFY(QFile(held).open(QIODevice::WriteOnly));
    const QString program = copyProgram(QStringLiteral("sleep"), dir.filePath("inst/TalvoHelper"));
    tvc::test::TestChildProcess opener, mapped;
    // This child holds the file only as its standard input, and its program lies outside the
    // folder. The other child runs from inside the folder and holds its own program file by
    // mapping it.
    opener.setStandardInputFile(held);
    opener.start(QStandardPaths::findExecutable("sleep"), {"100"});
    mapped.start(program, {"100"});
    QVERIFY(opener.waitForStarted() && mapped.waitForStarted());
    QTRY_COMPARE(CommonFunctions::getFileLockers(held), QStringList{"sleep"});
    QTRY_COMPARE(CommonFunctions::getFileLockers(program), QStringList{"TalvoHelper"});
    // Asking for the folder itself names nobody, though two files in it are held; findHeldFiles is
    // the query that looks inside.
    QVERIFY(CommonFunctions::getFileLockers(dir.filePath("inst")).isEmpty());
    opener.killAndWait();
    mapped.killAndWait();
    QTRY_VERIFY(CommonFunctions::findHeldFiles(dir.filePath("inst")).isEmpty());
}

void TstSetupRunner::killListKeepsFileNames()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Without list files only the two fixed names are returned, so neither file may lie beside the
    // test program at this point.
    QCOMPARE(CommonFunctions::getKillList(), (QStringList{"TALVOLauncher", "TalvoCast"}));
    QFile old(dir + "/old_app_list.txt"), kill(dir + "/kill_list.txt");
    QVERIFY(old.open(QIODevice::WriteOnly) && kill.open(QIODevice::WriteOnly));
    // Covers blanks around a path, an empty line, a Windows path and a name already listed. Only
    // the part after the last slash or backslash stays: C:\Apps\TalvoCam becomes TalvoCam.
    old.write("  /opt/old/TalvoOld  \n\nC:\\Apps\\TalvoCam\nTalvoCast\n");
    kill.write("TalvoCam\nTALVOLogger\n");
    // Closing writes out the buffered text before getKillList reads the files.
    old.close();
    kill.close();
    const QStringList list = CommonFunctions::getKillList();
    // Removed before the comparison: a failing QCOMPARE leaves the function, and files left behind
    // would break the first check of the next run.
    old.remove();
    kill.remove();
    // Fixed names come first, then the old list, then the kill list. TalvoCast and the second
    // TalvoCam are not repeated.
    QCOMPARE(list, (QStringList{"TALVOLauncher", "TalvoCast", "TalvoOld", "TalvoCam", "TALVOLogger"}));
    QVERIFY(CommonFunctions::readNameList(dir + "/missing.txt").isEmpty());
}

void TstSetupRunner::arguments_data()
{
    QTest::addColumn<QStringList>("positional");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::newRow("none") << QStringList{} << 0 << "";
    QTest::newRow("capitals") << QStringList{"UNINSTALL"} << 1 << "";
    QTest::newRow("uninstall with folder") << QStringList{"uninstall", "/opt/TalvoCast"} << 1 << "/opt/TalvoCast";
    // The path is the second argument whatever the first one is, but only "uninstall" changes the
    // mode to 1.
    QTest::newRow("update with path") << QStringList{"update", "/home/me/.config/TalvoCast/x"} << 0
                                      << "/home/me/.config/TalvoCast/x";
    // A single argument is not taken as a path, even if it looks like one.
    QTest::newRow("one argument") << QStringList{"/opt/TalvoCast"} << 0 << "";
}

void TstSetupRunner::arguments()
{
    QFETCH(QStringList, positional);
    const SetupArguments parsed = parseSetupArguments(positional);
    QTEST(parsed.mode, "mode");
    QTEST(parsed.argumentPath, "path");
}

TVC_TEST_MAIN_APP(QCoreApplication, TstSetupRunner)
#include "tst_setup_runner.moc"

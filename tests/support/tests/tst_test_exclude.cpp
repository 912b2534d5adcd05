// tvc::test::exec: a program split into several ctest tests leaves out, in its own test, the
// functions the others run, and refuses a name that is no function of it; a program that hangs
// in its exit, or stands still in initTestCase where Qt Test does not watch, shows its threads'
// stacks and ends as failed.
#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

#include <thread>

#include <unistd.h>

// The inner program's initTestCase waits for what never comes.
__attribute__((noinline)) void tvcTestHangInInit()
{
    // pause() returns once a signal handler has run, so the loop sends the thread back to waiting.
    for (;;)
        ::pause();
}

// The program that the tests examine from outside: main runs it in place of TstTestExclude when
// TVC_TEST_EXCLUDE_INNER is set. Its test functions are empty, as only their PASS lines and the
// exit code matter.
class Inner : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("TVC_TEST_HANG_IN_INIT"))
            tvcTestHangInInit();
    }
    void first() {}
    // The data row puts its name into the PASS line, "second(one)", so exclusion() matches only up
    // to the opening bracket.
    void second_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("one") << 1;
    }
    void second() {}
    void third() {}
};

class TstTestExclude : public QObject {
    Q_OBJECT
private slots:
    void exclusion_data();
    void exclusion();
    void hangAtExitShowsTheStacks();
    void hangInInitTestCaseShowsTheStacks();
};

// The inner program's exit waits on a thread that never ends.
__attribute__((noinline)) void tvcTestHangAtExit()
{
    // join() waits on a thread that only pauses, so the caller never gets past this statement.
    std::thread([] {
        for (;;)
            ::pause();
    }).join();
}

// Each row gives the value of TVC_TEST_EXCLUDE, the child's arguments, the exit code, the
// functions that must pass and a text the output must contain.
void TstTestExclude::exclusion_data()
{
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("ran");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QString() << QStringList() << 0 << QStringList{"first", "second", "third"} << QString();
    QTest::newRow("one left out") << "second" << QStringList() << 0 << QStringList{"first", "third"} << QString();
    // Spaces at the ends and doubled between names must not count as names.
    QTest::newRow("two left out") << " first  third " << QStringList() << 0 << QStringList{"second"} << QString();
    // A function asked for by name on the command line runs even though it is excluded.
    QTest::newRow("named on the line") << "second" << QStringList{"second"} << 0 << QStringList{"second"} << QString();
    // A misspelt name has to fail the run; otherwise the function meant to be left out would
    // quietly run.
    QTest::newRow("no such function") << "secnd" << QStringList() << 1 << QStringList()
                                      << "TVC_TEST_EXCLUDE names secnd, which is no test function of Inner";
    QTest::newRow("a fixture is none") << "initTestCase" << QStringList() << 1 << QStringList()
                                       << "names initTestCase, which is no test function";
    // Excluding all three functions is an error, so that a run which tests nothing cannot pass.
    QTest::newRow("nothing left") << "first second third" << QStringList() << 1 << QStringList()
                                  << "TVC_TEST_EXCLUDE leaves no test function of Inner";
}

// Starts this same executable again as Inner, with the row's exclusion in its environment, and
// judges it by exit code and output alone.
void TstTestExclude::exclusion()
{
    QFETCH(QString, exclude);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, ran);
    QFETCH(QString, error);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TVC_TEST_EXCLUDE_INNER", "1");
    environment.insert("TVC_TEST_EXCLUDE", exclude);
    child.setProcessEnvironment(environment);
    // With both channels merged, a message is found whether the child wrote it to stdout or
    // stderr.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    QCOMPARE(child.exitCode(), exitCode);
    // Checked both ways: a function listed in ran must have passed, and one not listed must not
    // have. For "one left out", a PASS line of second fails the row just as a missing one of first
    // does.
    for (const char *function : {"first", "second", "third"}) {
        const bool passed = output.contains(QStringLiteral("PASS   : Inner::%1(").arg(function));
        QVERIFY2(passed == ran.contains(function), qPrintable(output));
    }
    // Rows that expect no message hold a null string, which contains() finds in any output.
    QVERIFY2(output.contains(error), qPrintable(output));
}

// The child passes first(), returns from exec and then blocks in tvcTestHangAtExit before main can
// return. The wait is set to 1 s, and the program must be ended from within, well before the 120 s
// allowed here.
void TstTestExclude::hangAtExitShowsTheStacks()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TVC_TEST_EXCLUDE_INNER", "1");
    environment.insert("TVC_TEST_HANG_AT_EXIT", "1");
    environment.insert("TVC_TEST_EXIT_WAIT", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"first"});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(output.contains(QStringLiteral("PASS   : Inner::first(")), qPrintable(output));
    // The only function run has passed and main never returns its result, so 125 has to come from
    // whatever ends the hung program.
    QCOMPARE(child.exitCode(), 125);
    QVERIFY2(output.contains(QStringLiteral("the program has not ended 1 s after its last test function")),
             qPrintable(output));
    // The function's name in the output shows that the stacks were printed; noinline keeps it a
    // frame of its own.
    QVERIFY2(output.contains(QStringLiteral("tvcTestHangAtExit")), qPrintable(output));
}

// Here the child stands still in initTestCase, before any test function, so the limit counts from
// the program's start and no PASS line is expected.
void TstTestExclude::hangInInitTestCaseShowsTheStacks()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TVC_TEST_EXCLUDE_INNER", "1");
    environment.insert("TVC_TEST_HANG_IN_INIT", "1");
    environment.insert("TVC_TEST_STACKS_AFTER", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"first"});
    const bool ended = child.waitForFinished(60000);
    // A child that was not ended from within is killed, so that its output is complete; ended is
    // checked only afterwards, to show that output with the failure.
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(ended, qPrintable(output));
    QCOMPARE(child.exitCode(), 125);
    QVERIFY2(output.contains(QStringLiteral("the program still runs 1 s after its start")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("tvcTestHangInInit")), qPrintable(output));
}

// Plays both parts: the inner program when the variable is set, the test itself otherwise.
int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment tvcTestEnvironment;
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TVC_TEST_EXCLUDE_INNER")) {
        Inner inner;
        const int result = tvc::test::exec(&inner, argc, argv);
        // The hang comes after exec has returned, so it falls in the program's exit and not in a
        // test function.
        if (qEnvironmentVariableIsSet("TVC_TEST_HANG_AT_EXIT"))
            tvcTestHangAtExit();
        return result;
    }
    // Values from the caller's environment would act on this run, and the children would inherit
    // them, since each copies this process's environment.
    qunsetenv("TVC_TEST_EXCLUDE");
    qunsetenv("TVC_TEST_EXIT_WAIT");
    TstTestExclude tc;
    return tvc::test::exec(&tc, argc, argv);
}
#include "tst_test_exclude.moc"

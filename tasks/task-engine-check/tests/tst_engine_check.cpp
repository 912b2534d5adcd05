// The engine check as its parent sees it: started through the task link on the test's own X
// server, with the developer switches written into the private registry.

#include "TaskProcess.h"
#include "TestEnvironment.h"

#include "Registry.h"
#include "paths.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using tvc::task::mainproc::TaskProcess;

namespace {

// What one run of the check showed its parent. The -1 values mean "never arrived", so a run that
// could not start differs from one that ended with code 0.
struct CheckRun {
    QList<int> progress;
    bool reported = false;
    int code = -1;
    QHash<QString, QVariant> result;
    qint64 firstToFinalMs = -1;
    int exitCode = -1;
};

// Starts the check and collects its signals until it has finished. If the start fails or two
// minutes pass, the fields not yet filled keep their defaults, and the caller's checks on them
// fail.
CheckRun runCheck()
{
    CheckRun run;
    TaskProcess task;
    QElapsedTimer sinceFirst;
    QObject::connect(&task, &TaskProcess::progress, [&](int value, const QString &text) {
        QVERIFY(text.isEmpty());
        if (run.progress.isEmpty())
            sinceFirst.start();
        run.progress.append(value);
    });
    QObject::connect(&task, &TaskProcess::reported, [&](int code, const QHash<QString, QVariant> &result, const QString &) {
        run.code = code;
        run.result = result;
        // The timer is valid only once a first progress value has come, so a report without
        // progress leaves firstToFinalMs at -1.
        if (sinceFirst.isValid())
            run.firstToFinalMs = sinceFirst.elapsed();
    });
    QSignalSpy finished(&task, &TaskProcess::finished);
    if (!task.start(tvc::test::treePath(ENGINE_CHECK_PROGRAM), {}, {})) {
        qWarning() << task.error();
        return run;
    }
    if (!finished.wait(120000))
        return run;
    // The finished signal carries the exit code first, then whether a final report came before the
    // end.
    run.exitCode = finished.at(0).at(0).toInt();
    run.reported = finished.at(0).at(1).toBool();
    return run;
}

// The check draws its first value with bounded(20, 30), whose upper end is excluded, so 29 is the
// highest it can send.
bool firstIsInRange(const CheckRun &run)
{
    return !run.progress.isEmpty() && run.progress.first() >= 20 && run.progress.first() <= 29;
}

using Switches = QList<QPair<QString, QString>>;

void writeSwitches(const Switches &switches)
{
    // The whole registry file goes first, so a switch written for an earlier row cannot turn on a
    // later one.
    QFile::remove(tvc::platform::registryFilePath());
    for (const auto &entry : switches)
        QVERIFY(tvc::platform::setRegistryValue(tvc_product_registry_key(), entry.first, entry.second));
}

// Restores an environment variable when the scope ends.
class EnvironmentScope {
public:
    // An unset variable and an empty one both read as an empty value, so m_had is kept apart to
    // tell which state to restore.
    explicit EnvironmentScope(const char *name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvironmentScope()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the scope; the callers pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};

} // namespace

class TestEngineCheck : public QObject {
    Q_OBJECT

private slots:
    void switches_data();
    void switches();
    void timeoutDelaysTheFinalReport();
    void failedVideoStartIsNoPass();
    void faultInDeviceCreationEndsWithTheCrashCode();
};

// The false rows each spoil one condition of the crash row, by a missing switch, other letter
// case, a trailing blank or length, and so must end as a normal pass.
void TestEngineCheck::switches_data()
{
    QTest::addColumn<Switches>("written");
    QTest::addColumn<bool>("crash");

    const QString on = QStringLiteral("true");
    QTest::newRow("no key") << Switches{} << false;
    QTest::newRow("test mode, no switch") << Switches{{"DevServer", on}, {"TestMode", on}} << false;
    QTest::newRow("test mode, crash") << Switches{{"DevServer", on}, {"TestMode", on}, {"EnvCheckCrash", on}} << true;
    QTest::newRow("TestMode True") << Switches{{"DevServer", on}, {"TestMode", "True"}, {"EnvCheckCrash", on}} << false;
    QTest::newRow("DevServer with a blank")
        << Switches{{"DevServer", "true "}, {"TestMode", on}, {"EnvCheckCrash", on}} << false;
    QTest::newRow("crash without test mode") << Switches{{"EnvCheckCrash", on}} << false;
    QTest::newRow("crash True") << Switches{{"DevServer", on}, {"TestMode", on}, {"EnvCheckCrash", "True"}} << false;
    // 4 bytes of "true" and 130 blanks make 134, over the limit of 128.
    QTest::newRow("crash over 128 bytes")
        << Switches{{"DevServer", on}, {"TestMode", on}, {"EnvCheckCrash", on + QString(130, QLatin1Char(' '))}} << false;
}

void TestEngineCheck::switches()
{
    QFETCH(Switches, written);
    QFETCH(bool, crash);
    writeSwitches(written);

    const CheckRun run = runCheck();
    QVERIFY(run.reported);
    QVERIFY2(firstIsInRange(run), qPrintable(QString::number(run.progress.value(0, -1))));
    if (crash) {
        // The crash switch ends the check before it sends 100, so only the first value arrives.
        QCOMPARE(run.progress.size(), 1);
        QCOMPARE(run.code, 2);
        QCOMPARE(run.result, (QHash<QString, QVariant>{{"jbtestKey", QStringLiteral("jbtestVal")}}));
        QCOMPARE(run.exitCode, 2);
    } else {
        QCOMPARE(run.progress.size(), 2);
        QCOMPARE(run.progress.at(1), 100);
        QCOMPARE(run.code, 0);
        QVERIFY(run.result.isEmpty());
        QCOMPARE(run.exitCode, 0);
    }
}

void TestEngineCheck::timeoutDelaysTheFinalReport()
{
    const QString on = QStringLiteral("true");
    writeSwitches({{"DevServer", on}, {"TestMode", on}, {"EnvCheckTimeout", on}});
    const CheckRun run = runCheck();
    QVERIFY(run.reported);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.progress.size(), 2);
    // The check sleeps 7000 ms after its first progress and before its last, so the time between
    // first progress and final report cannot be shorter.
    QVERIFY2(run.firstToFinalMs >= 7000, qPrintable(QString::number(run.firstToFinalMs)));
    QCOMPARE(run.exitCode, 0);
}

void TestEngineCheck::failedVideoStartIsNoPass()
{
    writeSwitches({});
    CheckRun run;
    {
        EnvironmentScope display("DISPLAY");
        qunsetenv("DISPLAY");
        run = runCheck();
    }
    // Unlike a fault, a refused video start returns to main, which still sends a report; the exit
    // code is 2 in both cases.
    QVERIFY(run.reported);
    QVERIFY(firstIsInRange(run));
    QCOMPARE(run.progress.size(), 1);
    QCOMPARE(run.code, 2);
    QCOMPARE(run.result.keys(), QList<QString>{QStringLiteral("obsVideoResult")});
    QCOMPARE(run.result.value("obsVideoResult").toInt(), -2); // OBS_VIDEO_NOT_SUPPORTED
    QCOMPARE(run.exitCode, 2);
}

void TestEngineCheck::faultInDeviceCreationEndsWithTheCrashCode()
{
    writeSwitches({});
    CheckRun run;
    {
        EnvironmentScope path("LD_LIBRARY_PATH");
        const QByteArray old = qgetenv("LD_LIBRARY_PATH");
        // The loader searches the folders in order, so the faulting library's folder must come
        // first. The colon is added only before an old value, because an empty entry would mean
        // the current folder.
        qputenv("LD_LIBRARY_PATH", QByteArray(tvc::test::treePathUtf8(FAULTING_GRAPHICS_DIR)) + (old.isEmpty() ? QByteArray() : ":" + old));
        run = runCheck();
    }
    // The signal handler leaves through _exit without reporting, so the missing report is what
    // tells a fault from a failed start.
    QVERIFY(!run.reported);
    // The first progress is sent before the video start, so it arrives even though the process
    // then dies.
    QCOMPARE(run.progress.size(), 1);
    QVERIFY(firstIsInRange(run));
    QCOMPARE(run.exitCode, 2);
}

TVC_TEST_GUILESS_MAIN(TestEngineCheck)
#include "tst_engine_check.moc"

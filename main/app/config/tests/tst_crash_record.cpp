/*
 * Checks how crash.json carries a session from one start of the program to the next, and when a
 * crash is reported. A child process plays the previous run, ending cleanly or being killed, while
 * the test process plays the next start by setting logSession and calling WriteCrashSessionRecord.
 * ReportLastCrash then posts to a local HTTP server, whose request list shows whether anything was
 * sent. Every test begins with an empty crashDump folder and an empty request list.
 */
#include "TestEnvironment.h"

#include "application.h"
#include "HttpTestServer.h"
#include "paths.h"
#include "LogCapture.h"
#include "TVCAction.h"
#include "crash-record.h"
#include "program-entry.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>

namespace {

QString crashFile()
{
    return tvc::test::TestEnvironment::userFolder() + "/crashDump/crash.json";
}

// A missing or unparsable file gives an empty object. The const return type selects the read-only
// operator[], so looking up an absent key does not insert it.
const QJsonObject readCrash()
{
    QFile file(crashFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeCrash(const QJsonObject &obj)
{
    QFile file(crashFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(obj).toJson());
}

} // namespace

class TestCrashRecord : public QObject {
    Q_OBJECT

    tvc::test::HttpTestServer m_server;

    // Starts the stand-in process; "clean" runs to its end, "hang" is returned running.
    static bool runChild(QProcess &child, const QString &session, const QString &mode)
    {
        // In "hang" mode the child prints "ready" after writing its session record, so the first
        // output tells that the record is on disk and the process can be killed.
        child.start(tvc::test::treePath(CRASH_RECORD_CHILD), {session, mode});
        if (!child.waitForStarted(10000))
            return false;
        if (mode == "clean")
            return child.waitForFinished(20000) && child.exitCode() == 0;
        return child.waitForReadyRead(20000);
    }

    int actionPosts() const
    {
        int n = 0;
        // Adds 1 for each request with the action path; requests to other paths do not count.
        for (const auto &request : m_server.requests())
            n += request.path.endsWith("/talvopc/action");
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")),
                           QSettings::IniFormat);
        // Points the status address at the local server, so that the posted actions can be counted
        // there.
        settings.setValue("Services/StatusAddress", m_server.urlString("/status"));
        // The report runs after start-up, when the action sender is ready.
        tvc_action_sender_ready();
    }

    void init()
    {
        // Without this, a crash mark left by one test would be seen as the previous run of the
        // next one.
        QDir(tvc::test::TestEnvironment::userFolder() + "/crashDump").removeRecursively();
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + "/crashDump"));
        m_server.clear();
    }

    void firstStartWritesOnlyTheSession()
    {
        startupState().logSession = "S-first";
        WriteCrashSessionRecord();
        const QJsonObject obj = readCrash();
        // With no earlier session on record there is no "actionEvent" at all, which is why the
        // report below has nothing to send.
        QCOMPARE(obj.keys(), QStringList{"currentTalvo"});
        QCOMPARE(obj["currentTalvo"]["talvoSession"].toString(), QString("S-first"));
        QVERIFY(obj["currentTalvo"]["modules"].toArray().isEmpty());
        ReportLastCrash();
        // A request that must not come cannot be waited for, so a wrong one gets 200 ms to arrive.
        QTest::qWait(200);
        QCOMPARE(actionPosts(), 0);
    }

    void cleanExitIsNotReported()
    {
        QProcess child;
        QVERIFY(runChild(child, "S-clean", "clean"));
        // The default of true makes a missing mark fail the check: the child must really have
        // written false.
        QCOMPARE(readCrash()["actionEvent"]["crashed"].toBool(true), false);

        startupState().logSession = "S-next";
        WriteCrashSessionRecord();
        QCOMPARE(readCrash()["actionEvent"]["crashed"].toBool(true), false);
        ReportLastCrash();
        QTest::qWait(200);
        QCOMPARE(actionPosts(), 0);
    }

    void killedProcessIsReportedUntilTheNextCleanExit()
    {
        QProcess child;
        QVERIFY(runChild(child, "S-killed", "hang"));
        // On Linux kill() sends SIGKILL, so the child gets no chance to write its clean-exit mark.
        // Waiting for its end matters, because a session whose process still runs is not taken for
        // a crash.
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        tvc::test::LogCapture log;
        startupState().logSession = "S-after";
        WriteCrashSessionRecord();
        QJsonObject action = readCrash()["actionEvent"].toObject();
        QVERIFY(action["crashed"].toBool());
        // The mark names the session that died, not the one now starting.
        QCOMPARE(action["talvoSession"].toString(), QString("S-killed"));

        ReportLastCrash();
        QVERIFY(m_server.waitForRequests(1, 10000));
        QCOMPARE(actionPosts(), 1);
        const QJsonArray posted = QJsonDocument::fromJson(m_server.lastRequest().body).array();
        QCOMPARE(posted.size(), 1);
        QVERIFY(log.contains("Talvo crashed last time."));

        // The report leaves the mark; the clean exit clears it.
        QVERIFY(readCrash()["actionEvent"]["crashed"].toBool());
        const QString empty[5];
        // The clean exit belongs to the present run, so the event's session changes from
        // "S-killed" to "S-after".
        WriteCrashActionEvent(false, empty);
        action = readCrash()["actionEvent"].toObject();
        QVERIFY(!action["crashed"].toBool(true));
        QCOMPARE(action["talvoSession"].toString(), QString("S-after"));
    }

    void runningInstanceIsNotTakenForACrash()
    {
        QProcess child;
        QVERIFY(runChild(child, "S-running", "hang"));
        startupState().logSession = "S-second";
        // The record is written while the child is still alive; killing it first would turn this
        // into the crash case above.
        WriteCrashSessionRecord();
        child.kill();
        child.waitForFinished(10000);
        QVERIFY(!readCrash()["actionEvent"]["crashed"].toBool(false));
    }

    void reportSendsTheRecordedAction()
    {
        // A hand-written record with one event text and one key foreign to the action: the first
        // must reach the server, the second must survive the next write.
        writeCrash(QJsonObject{{"actionEvent", QJsonObject{{"crashed", true},
                                                           {"event1", "live"},
                                                           {"other", "kept"}}}});
        ReportLastCrash();
        QVERIFY(m_server.waitForRequests(1, 10000));
        const QJsonObject record =
            QJsonDocument::fromJson(m_server.lastRequest().body).array().first().toObject();
        QCOMPARE(record["event1"].toString(), QString("live"));
        QCOMPARE(record["event2"].toString(), QString(""));

        const QString texts[5] = {"a", "b", "c", "d", "e"};
        // The texts are stored by position, the fifth one as "resourceID". Existing keys of the
        // event are merged with, not replaced, so "other" stays.
        WriteCrashActionEvent(false, texts);
        const QJsonObject action = readCrash()["actionEvent"].toObject();
        QCOMPARE(action["other"].toString(), QString("kept"));
        QCOMPARE(action["resourceID"].toString(), QString("e"));
    }

    void childProcessRecordIsRemoved()
    {
        const QString path = tvc::test::TestEnvironment::userFolder() + "/crashDump/childProcess.json";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        RemoveChildProcessRecord();
        QVERIFY(!QFileInfo::exists(path));
        RemoveChildProcessRecord(); // missing: nothing to do
    }

    // A user folder deeper than a Windows path still keeps its crash record.
    void deepUserFolderKeepsItsRecord()
    {
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        QString deep = tvc::test::TestEnvironment::root() + "/deep";
        // Each round adds 22 characters, passing 300 in total while every single folder name stays
        // far below the file system's limit.
        while (deep.size() < 300)
            deep += "/folder-of-a-deep-home";
        QVERIFY(QDir().mkpath(deep + "/TalvoCast/crashDump"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(deep));
        startupState().logSession = "S-deep";
        WriteCrashSessionRecord();
        // Restored before the checks, since a failing QVERIFY returns at once and would leave
        // later tests in the deep folder.
        qputenv("XDG_CONFIG_HOME", previous);
        QFile file(deep + "/TalvoCast/crashDump/crash.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(obj["currentTalvo"]["talvoSession"].toString(), QString("S-deep"));
    }

    void damagedFileStartsAfresh()
    {
        // Text that does not parse as JSON must not stop the new session from being recorded.
        QFile file(crashFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        startupState().logSession = "S-fresh";
        WriteCrashSessionRecord();
        QCOMPARE(readCrash()["currentTalvo"]["talvoSession"].toString(), QString("S-fresh"));
    }
};

// The HTTP client library starts with the application object.
TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestCrashRecord)
#include "tst_crash_record.moc"

#include "TestEnvironment.h"

#include "FolderLock.h"
#include "ProcessIds.h"
#include "ProcessControl.h"
#include "Registry.h"
#include "Subproc.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kPeerMode = "TVC_LINK_PEER";
const QString kUninstallKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast";

QString installFolder()
{
    return tvc::test::TestEnvironment::root() + "/data/TalvoCast";
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// What lies beside the installation folder under its name (the journal and side folders too).
QStringList besideInstallation()
{
    return QDir(tvc::test::TestEnvironment::root() + "/data")
        .entryList({"*TalvoCast*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What plays version 2's studio: the peer (linked, or copied so that it runs from the folder) or
// the build's real studio, copied with the rest of its program folder linked beside it.
enum class NewStudio { LinkedPeer, CopiedPeer, Real };

QString buildPrograms()
{
    return QFileInfo(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM")).absolutePath();
}

// An installation after an update: version 2 (its studio as chosen) and the earlier version 1
// kept beside it, with the records the update replaced; their records then say 2.
void makeUpdatedInstallation(bool records, NewStudio studio)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString install = installFolder();
    const QString previous = install + ".previous";
    for (const QString &name : besideInstallation()) {
        const QString path = tvc::test::TestEnvironment::root() + "/data/" + name;
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
    QFile::remove(home + "/earlier-started");
    QFile::remove(tvc::test::TestEnvironment::userFolder() + "/updateRestored.ini");
    QVERIFY(writeFile(install + "/version.txt", "2"));
    if (studio == NewStudio::Real) {
        // The studio finds its data and plug-ins beside its own file.
        const QDir bin(buildPrograms());
        for (const QString &name : bin.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (name != "TalvoCast")
                QVERIFY(QFile::link(bin.filePath(name), install + "/" + name));
        }
        QVERIFY(QFile::copy(bin.filePath("TalvoCast"), install + "/TalvoCast"));
    } else if (studio == NewStudio::CopiedPeer) {
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), install + "/TalvoCast"));
    } else {
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), install + "/TalvoCast"));
    }
    QVERIFY(writeFile(previous + "/version.txt", "1"));
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), previous + "/TalvoCast"));
    QVERIFY(writeFile(previous + "/TALVOSetupLauncher",
                      "#!/bin/sh\npwd > \"$HOME/earlier-started.tmp\" && mv \"$HOME/earlier-started.tmp\" \"$HOME/earlier-started\"\n"));
    QVERIFY(QFile::setPermissions(previous + "/TALVOSetupLauncher", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(tvc::platform::setRegistryValue(kUninstallKey, "DisplayVersion", "1.0"));
    QVERIFY(tvc::platform::setRegistryValue(kUninstallKey, "Publisher", "Kelto Corp."));
    QVERIFY(tvc::platform::removeRegistryValue(kUninstallKey, "Extra"));
    if (records) {
        const QJsonArray saved = tvc::platform::saveRegistryValues(kUninstallKey, {"DisplayVersion", "Extra"});
        QVERIFY(writeFile(previous + "/.previous-records.json", QJsonDocument(saved).toJson()));
    }
    // What the update wrote over them.
    QVERIFY(tvc::platform::setRegistryValue(kUninstallKey, "DisplayVersion", "2.0"));
    QVERIFY(tvc::platform::setRegistryValue(kUninstallKey, "Extra", "new"));
}

// The earlier version 1 stands in the folder again with its records, nothing beside it.
void checkEarlierVersionBack()
{
    QCOMPARE(readText(installFolder() + "/version.txt"), QString("1"));
    QVERIFY(!QFileInfo::exists(installFolder() + "/.previous-records.json"));
    QCOMPARE(tvc::platform::registryValue(kUninstallKey, "DisplayVersion").toString(), QString("1.0"));
    QVERIFY(tvc::platform::registryValue(kUninstallKey, "Extra").isNull()); // not set before: removed
    QCOMPARE(tvc::platform::registryValue(kUninstallKey, "Publisher").toString(), QString("Kelto Corp."));
    QVERIFY2(besideInstallation() == QStringList{"TalvoCast"}, qPrintable(besideInstallation().join(' ')));
}

QString crashFolder()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast/crashDump");
}

// To the launcher's output.
void say(const QString &text)
{
    std::printf("peer: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The studio's place in these tests: "serve" answers what the launcher asks, "close-main" asks
// the launcher to close.
int runPeer(int argc, char *argv[], const QString &mode)
{
    QCoreApplication app(argc, argv);
    tvc::test::recordOwnProcessId(qEnvironmentVariable("TVC_PEER_PIDS"));
    if (mode == QLatin1String("crash")) {
        // What the crash handler leaves, then the end by a signal (without a system core file).
        const QString folder = crashFolder();
        QDir().mkpath(folder);
        QFile dump(folder + QStringLiteral("/peer.%1.2026_01_02_03_04_05_006.dmp").arg(QCoreApplication::applicationPid()));
        if (dump.open(QIODevice::WriteOnly))
            dump.write("core");
        dump.close();
        ::prctl(PR_SET_DUMPABLE, 0);
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    if (mode == QLatin1String("exit-early")) {
        say("ending before the link");
        return 3;
    }
    QObject receiver;
    tvc::ipc::subproc::Params params;
    params.listen(&receiver, [](tvc::ipc::subproc::Subproc link, tvc::ipc::Event event, const QHash<QString, QVariant> &map) {
        switch (event) {
        case tvc::ipc::EventRaiseRequested: say("raised"); break;
        case tvc::ipc::EventMessage:
            say(QStringLiteral("message type=%1 %2").arg(map.value("type").toInt()).arg(QString::fromUtf8(
                    QJsonDocument(map.value("msg").toJsonObject()).toJson(QJsonDocument::Compact))));
            break;
        case tvc::ipc::EventCloseRequested:
            say("close requested");
            link.answerClose(map.value("requestId").toLongLong(), true);
            QTimer::singleShot(100, [] { QCoreApplication::exit(42); });
            break;
        default: break;
        }
    });
    tvc::ipc::subproc::Subproc link = tvc::ipc::subproc::init(params);
    const QStringList args = app.arguments();
    say(QStringLiteral("status=%1 mainPid=%2 fromLauncher=%3 sessionArgs=%4")
            .arg(link.status())
            .arg(link.mainPid())
            .arg(args.contains("--from-type=launcher"))
            .arg(args.filter(QRegularExpression("^--log-(talvo-session|talvo-sub-session|process-ids)=.+")).size()));
    if (mode == QLatin1String("close-main")) {
        const bool closed = link.closeMain(30000, tvc::ipc::WaitConfirm);
        say(QStringLiteral("closeMain=%1").arg(closed));
        // The launcher stays until we end, to pass our exit code on.
        say(QStringLiteral("isMainClosed=%1").arg(link.isMainClosed(200)));
        return 7;
    }
    link.send(3, QJsonObject {{"hello", "launcher"}});
    // A studio that hangs while starting never says it is shown.
    if (mode != QLatin1String("never-show"))
        link.send(7, QJsonObject());
    link.raiseMain();
    if (mode == QLatin1String("show-close")) {
        // The user closes it soon after its window showed.
        QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
    }
    return app.exec();
}

class LauncherProcess {
public:
    explicit LauncherProcess(const QString &peerMode, const QString &studio = QCoreApplication::applicationFilePath(),
                             const QHash<QString, QString> &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        if (peerMode.isEmpty()) {
            // The real studio: on the test's X server, its stock modules kept off the network.
            env.insert("QT_QPA_PLATFORM", "xcb");
            for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                env.insert(QString::fromLatin1(proxy), "http://127.0.0.1:9");
            env.insert("no_proxy", "127.0.0.1,localhost");
        } else {
            env.insert(kPeerMode, peerMode);
            // The launcher has no window: it runs where there is no display at all.
            for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(display));
        }
        // A peer that never shows is given up on soon; the real studio has the time it needs.
        env.insert("TVC_LAUNCHER_SHOW_BOUND_MS", peerMode.isEmpty() ? "90000" : "3000");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM"),
                      {"--studio-program=" + studio});
    }
    ~LauncherProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    // Reads output until a line contains the text; false after the time-out.
    bool waitFor(const QString &text, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                output << line;
                // Every studio it starts is ended by the test's clean-up, however the test ends.
                static const QRegularExpression started("studio started pid=(\\d+)");
                const QRegularExpressionMatch match = started.match(line);
                if (match.hasMatch()) {
                    QFile pids(qEnvironmentVariable("TVC_PEER_PIDS"));
                    if (pids.open(QIODevice::Append))
                        pids.write(match.captured(1).toUtf8() + '\n');
                }
                if (line.contains(text))
                    return true;
            }
            if (timer.elapsed() > timeoutMs || (process.state() == QProcess::NotRunning && !process.canReadLine()))
                return false;
            process.waitForReadyRead(100);
        }
    }
    // Waits for every text, in whatever order two processes' lines interleave.
    bool waitForEach(QStringList texts, int timeoutMs = 30000)
    {
        const auto pending = [&texts](const QString &line) {
            texts.erase(std::remove_if(texts.begin(), texts.end(), [&line](const QString &t) { return line.contains(t); }),
                        texts.end());
        };
        const int seen = output.size();
        while (!texts.isEmpty()) {
            if (!waitFor(texts.first(), timeoutMs))
                return false;
            for (int i = seen; i < output.size(); ++i)
                pending(output.at(i));
        }
        return true;
    }
    void command(const QByteArray &line) { process.write(line + '\n'); }
    QString dump() const { return output.join('\n'); }

    QProcess process;
    QStringList output;
};

} // namespace

class TestLauncherLink : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void handshakeMessagesRaiseAndCloseByLauncher();
    void studioClosesLauncher();
    void secondLauncherRaisesFirst();
    void crashedStudioLeavesDumpInfo();
    void earlierVersionAfterAnUpdate_data();
    void earlierVersionAfterAnUpdate();
    void killedRollbackLeavesOneWholeVersion_data();
    void killedRollbackLeavesOneWholeVersion();
    void laterFailureOfTheUpdatedVersionIsToldOnce();
    void nothingMovesUnderARunningStudio();
    void unsettledRollbackIsToldAndRetried();
    void loadsNoWindowLibraries();
};

// A peer whose launcher was killed lives on, re-parented: end every one the test started.
void TestLauncherLink::cleanup()
{
    const QString pids = qEnvironmentVariable("TVC_PEER_PIDS");
    const QString program = QCoreApplication::applicationFilePath();
    tvc::test::endRecordedProcesses(pids, program);
    // The installed copies of the peer.
    for (const char *folder : {"TalvoCast", "TalvoCast.previous"})
        tvc::test::endRecordedProcesses(pids, QDir::cleanPath(installFolder() + "/../" + folder + "/TalvoCast"));
    for (qint64 pid : tvc::test::recordedProcessIds(pids)) {
        QVERIFY2(!tvc::test::processRunsProgram(pid, program), qPrintable(QString("peer %1 still runs").arg(pid)));
        QVERIFY2(!tvc::test::processRunsProgram(pid, installFolder() + "/TalvoCast"),
                 qPrintable(QString("studio %1 still runs").arg(pid)));
    }
    QFile::remove(pids);
}

void TestLauncherLink::handshakeMessagesRaiseAndCloseByLauncher()
{
    LauncherProcess launcher("serve");
    QVERIFY2(launcher.waitFor("peer: status=2"), qPrintable(launcher.dump()));
    QVERIFY2(launcher.output.last().contains(QStringLiteral("mainPid=%1 fromLauncher=1 sessionArgs=3").arg(launcher.process.processId())),
             qPrintable(launcher.dump()));
    QVERIFY2(launcher.waitFor("TALVOLauncher: message type=3 {\"hello\":\"launcher\"}"), qPrintable(launcher.dump()));
    // The launcher has no window: the studio's "shown" and its raise request change nothing.
    QVERIFY2(launcher.waitFor("TALVOLauncher: studio shown"), qPrintable(launcher.dump()));
    QVERIFY2(launcher.waitFor("TALVOLauncher: raise requested: no window to show"), qPrintable(launcher.dump()));

    launcher.command("raise-studio");
    QVERIFY2(launcher.waitFor("peer: raised"), qPrintable(launcher.dump()));
    launcher.command("message 9 {\"channel\":\"x\"}");
    QVERIFY2(launcher.waitFor("peer: message type=9 {\"channel\":\"x\"}"), qPrintable(launcher.dump()));

    launcher.command("close-studio");
    QVERIFY2(launcher.waitFor("peer: close requested"), qPrintable(launcher.dump()));
    QVERIFY2(launcher.waitFor("close-studio confirmed=1"), qPrintable(launcher.dump()));
    // The launcher ends with the studio and passes its exit code on.
    QVERIFY2(launcher.waitFor("studio ended code=42"), qPrintable(launcher.dump()));
    QVERIFY(launcher.process.waitForFinished(30000));
    QCOMPARE(launcher.process.exitCode(), 42);
    // A studio that ended by itself leaves no crash description.
    QCOMPARE(QDir(crashFolder()).entryList({"dumpInfo*"}, QDir::Files), QStringList());
}

void TestLauncherLink::studioClosesLauncher()
{
    LauncherProcess launcher("close-main");
    QVERIFY2(launcher.waitFor("TALVOLauncher: close confirmed"), qPrintable(launcher.dump()));
    QVERIFY2(launcher.waitFor("peer: isMainClosed=0"), qPrintable(launcher.dump()));
    // The studio that asked for the close ends after it; its code (here 7) is the launcher's.
    QVERIFY2(launcher.waitFor("studio ended code=7"), qPrintable(launcher.dump()));
    QVERIFY(launcher.process.waitForFinished(30000));
    QCOMPARE(launcher.process.exitCode(), 7);
    QVERIFY(launcher.dump().contains("peer: closeMain=1"));

    // Without a main side nothing is closed or confirmed.
    tvc::ipc::subproc::Params params;
    params.serverPath = tvc::test::TestEnvironment::root() + "/run/no-such-link";
    tvc::ipc::subproc::Subproc none = tvc::ipc::subproc::init(params);
    QCOMPARE(none.status(), 0);
    QVERIFY(!none.closeMain(100, tvc::ipc::WaitConfirm));
    QVERIFY(!none.isMainClosed(0));
    QVERIFY(!none.send(7, {}));
}

void TestLauncherLink::secondLauncherRaisesFirst()
{
    LauncherProcess first("serve");
    QVERIFY2(first.waitFor("peer: status=2"), qPrintable(first.dump()));
    QProcess second;
    second.start(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM"), {"--studio-program=/bin/false"});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().contains("already running"));
    // The running launcher shows the user its studio.
    QVERIFY2(first.waitForEach({"TALVOLauncher: raised by event studio=1", "peer: raised"}), qPrintable(first.dump()));
}

// A studio ended by a crash signal: the launcher writes the description the wizard shows,
// naming the crash handler's dump of that process.
void TestLauncherLink::crashedStudioLeavesDumpInfo()
{
    LauncherProcess launcher("crash");
    QVERIFY2(launcher.waitFor("dump info written"), qPrintable(launcher.dump()));
    QVERIFY(launcher.process.waitForFinished(30000));
    QCOMPARE(launcher.process.exitCode(), 1);
    const QStringList infos = QDir(crashFolder()).entryList({"dumpInfo*"}, QDir::Files);
    QCOMPARE(infos.size(), 1);
    QFile file(crashFolder() + "/" + infos.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY2(info.value("location").toString().contains(QStringLiteral("signal %1").arg(SIGABRT)),
             qPrintable(info.value("location").toString()));
    QVERIFY2(info.value("context").toString().contains(".dmp"), qPrintable(info.value("context").toString()));
    QVERIFY(qAbs(info.value("timestamp").toDouble() - QDateTime::currentMSecsSinceEpoch()) < 600000);
    QDir(crashFolder()).removeRecursively();
}

// An update kept the earlier installation beside the new one. It goes once the new studio has run
// cleanly: shown its window and closed normally, or kept running the clean-run time after it. A
// studio that ends with an error, crashes (before its window, after it, or later while the earlier
// version is still kept) or never shows gets the earlier version back in place, with its records,
// and started. The ends at a step are the build's real studio, stopped there (TVC_STUDIO_END_AT);
// the peer plays ends the studio cannot be brought to (before it links, a hang).
void TestLauncherLink::earlierVersionAfterAnUpdate_data()
{
    QTest::addColumn<QString>("peer"); // none: the real studio
    QTest::addColumn<QString>("end");  // where the real studio ends; none: the user closes it
    QTest::addColumn<bool>("records");
    QTest::addColumn<int>("cleanRunMs");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("exitCode");
    // Why the note says it failed; none without a note.
    QTest::addColumn<QString>("reason");
    const QString dropped = QStringLiteral(" after it had run cleanly; no earlier version is kept");
    // The peer's answer to the launcher's close is code 42: an error end once nothing is kept.
    QTest::newRow("studio runs the clean-run time") << "serve" << "" << true << 2000 << "2" << 42
                                                   << "it exited with code 42" + dropped;
    QTest::newRow("good update closed after its window") << "" << "" << true << 600000 << "2" << 0 << QString();
    QTest::newRow("studio ends first") << "exit-early" << "" << true << 600000 << "1" << 3
                                       << "it ended before its window showed (code 3)";
    QTest::newRow("studio crashes before it links") << "crash" << "" << true << 600000 << "1" << 1
                                                    << "it ended before its window showed (signal 6)";
    QTest::newRow("studio crashes before its window") << "" << "beforeWindow:abort" << true << 600000 << "1" << 1
                                                      << "it ended before its window showed (signal 6)";
    QTest::newRow("studio never shows") << "never-show" << "" << true << 600000 << "1" << 1
                                        << "it showed no window within 3 s";
    // A while after the window, sooner than the clean-run time.
    QTest::newRow("studio crashes after its window") << "" << "afterWindow+3000:abort" << true << 600000 << "1" << 1
                                                     << "it crashed (signal 6) after its window showed";
    // A second after its window: its "shown" has reached the launcher before its end.
    QTest::newRow("studio ends with an error after its window") << "" << "afterWindow+1000:exit=5" << true << 600000 << "1"
                                                                << 5 << "it exited with code 5";
    // Nothing to go back to: only the note, and nothing else starts.
    QTest::newRow("studio crashes after the clean-run time") << "" << "afterWindow+5000:abort" << true << 2000 << "2"
                                                             << 1 << "it crashed (signal 6)" + dropped;
    QTest::newRow("kept without records") << "exit-early" << "" << false << 600000 << "2" << 3 << QString();
}

void TestLauncherLink::earlierVersionAfterAnUpdate()
{
    QFETCH(QString, peer);
    QFETCH(QString, end);
    QFETCH(bool, records);
    QFETCH(int, cleanRunMs);
    QFETCH(QString, version);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    const QString home = qEnvironmentVariable("HOME");
    const QString install = installFolder();
    const QString previous = install + ".previous";
    const QString note = tvc::test::TestEnvironment::userFolder() + "/updateRestored.ini";
    makeUpdatedInstallation(records, peer.isEmpty() ? NewStudio::Real : NewStudio::LinkedPeer);
    if (QTest::currentTestFailed())
        return;

    LauncherProcess launcher(peer, install + "/TalvoCast",
                             {{"TVC_LAUNCHER_CLEAN_RUN_MS", QString::number(cleanRunMs)}, {"TVC_STUDIO_END_AT", end}});
    if (peer.isEmpty() && end.isEmpty()) {
        // Shown, the earlier version still kept; then the user closes it (SIGTERM is the main
        // frame's close).
        QVERIFY2(launcher.waitFor("TALVOLauncher: studio shown", 90000), qPrintable(launcher.dump()));
        QVERIFY(QFileInfo::exists(previous));
        const QRegularExpressionMatch started = QRegularExpression("studio started pid=(\\d+)").match(launcher.dump());
        QVERIFY(started.hasMatch());
        QCOMPARE(::kill(pid_t(started.captured(1).toLongLong()), SIGTERM), 0);
    }
    if (version == "2" && records) {
        // Linking alone keeps it: only a clean run lets it go.
        QVERIFY2(launcher.waitFor("TALVOLauncher: earlier version removed", 90000), qPrintable(launcher.dump()));
        const auto lineOf = [&launcher](const QString &text) {
            for (int i = 0; i < launcher.output.size(); ++i) {
                if (launcher.output.at(i).contains(text))
                    return i;
            }
            return -1;
        };
        QVERIFY2(lineOf("TALVOLauncher: studio shown") >= 0
                     && lineOf("TALVOLauncher: studio shown") < lineOf("TALVOLauncher: earlier version removed"),
                 qPrintable(launcher.dump()));
        QVERIFY(!QFileInfo::exists(previous));
        QCOMPARE(besideInstallation(), QStringList{"TalvoCast"});
        if (peer == "serve")
            launcher.command("close-studio");
        QVERIFY2(launcher.dump().contains("studio ended code=") || launcher.waitFor("studio ended code=", 60000),
                 qPrintable(launcher.dump()));
        QVERIFY(launcher.dump().contains(QStringLiteral("studio ended code=%1").arg(exitCode)));
        QVERIFY(!launcher.dump().contains("putting the earlier version back"));
        QVERIFY(launcher.process.state() == QProcess::NotRunning || launcher.process.waitForFinished(30000));
        launcher.waitFor("never said");
        if (reason.isEmpty()) {
            QVERIFY(!QFile::exists(note));
        } else {
            // The studio learns at its next start that nothing is kept to go back to.
            QSettings failed(note, QSettings::IniFormat);
            QCOMPARE(failed.value("restored/failedVersion").toString(), QString("2.0"));
            QCOMPARE(failed.value("restored/reason").toString(), reason);
            QCOMPARE(failed.value("restored/earlierKept", true).toBool(), false);
            QVERIFY(!failed.contains("restored/restoredVersion"));
        }
        // Nothing else started: no earlier launcher, no second studio.
        QVERIFY(!QFile::exists(home + "/earlier-started"));
        QCOMPARE(launcher.dump().count("studio started pid="), 1);
        QCOMPARE(tvc::platform::registryValue(kUninstallKey, "DisplayVersion").toString(), QString("2.0"));
    } else if (records) {
        QVERIFY2(launcher.waitFor("TALVOLauncher: earlier version restored and started", 90000),
                 qPrintable(launcher.dump()));
        QVERIFY(launcher.dump().contains("the new version failed"));
        QTRY_COMPARE_WITH_TIMEOUT(readText(home + "/earlier-started"), install, 20000);
        checkEarlierVersionBack();
        // The note the earlier studio shows at its start.
        QSettings restored(note, QSettings::IniFormat);
        QCOMPARE(restored.value("restored/failedVersion").toString(), QString("2.0"));
        QCOMPARE(restored.value("restored/restoredVersion").toString(), QString("1.0"));
        QCOMPARE(restored.value("restored/exitCode").toInt(), exitCode);
        QCOMPARE(restored.value("restored/reason").toString(), reason);
        QVERIFY(!restored.contains("restored/earlierKept"));
        if (peer == "never-show")
            QVERIFY(launcher.dump().contains("the new version showed no window within 3 s: ending it"));
    } else {
        // Without the records the earlier version cannot be put back as it was: nothing moves.
        QVERIFY2(launcher.waitFor("earlier version not restored: its records are missing"), qPrintable(launcher.dump()));
        QVERIFY(QFileInfo::exists(previous));
        QVERIFY(!QFile::exists(home + "/earlier-started"));
        QVERIFY(!QFile::exists(note));
    }
    QVERIFY(launcher.process.state() == QProcess::NotRunning || launcher.process.waitForFinished(30000));
    QCOMPARE(readText(install + "/version.txt"), version);
    QDir(crashFolder()).removeRecursively();
}

// The kill table of the rollback and of the drop of the kept version: the launcher ends by SIGKILL
// at a step (the test build's TVC_SETUP_KILL_AT; TVC_SETUP_NO_EXCHANGE for a file system without
// the one-step swap), then the launcher starts again from the menu entry. Afterwards exactly one
// whole version is installed and starts, with its records; nothing is left beside it, nor the
// update files of a killed update.
void TestLauncherLink::killedRollbackLeavesOneWholeVersion_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<QString>("version");
    for (const bool swap : {true, false}) {
        const auto row = [swap](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", name, swap ? "swap" : "two renames");
        };
        row("rollback killed after its journal") << "exit-early" << "restoreJournal" << swap << "1";
        row("rollback killed after the exchange") << "exit-early" << "restoreExchanged" << swap << "1";
        row("rollback killed with the new version aside") << "exit-early" << "restoreAside" << swap << "1";
        row("rollback killed after the records") << "exit-early" << "restoreRecords" << swap << "1";
    }
    QTest::newRow("rollback killed between the two renames") << "exit-early" << "restoreFirstRename" << false << "1";
    QTest::newRow("drop killed with the kept version aside") << "show-close" << "dropAside" << true << "2";
}

void TestLauncherLink::killedRollbackLeavesOneWholeVersion()
{
    QFETCH(QString, peer);
    QFETCH(QString, point);
    QFETCH(bool, swap);
    QFETCH(QString, version);
    const QString install = installFolder();
    makeUpdatedInstallation(true, NewStudio::LinkedPeer);
    if (QTest::currentTestFailed())
        return;
    // What killed updates left: the unpacked package and the download (over 1 MB each), an
    // earlier launcher's failed copy.
    const QString updates = tvc::test::TestEnvironment::userFolder() + "/updates";
    QVERIFY(writeFile(updates + "/package/app.7z", QByteArray(2 << 20, 'p')));
    QVERIFY(writeFile(updates + "/update-package.zip", QByteArray(2 << 20, 'z')));
    QVERIFY(writeFile(install + ".failed-4242/TalvoCast", QByteArray(2 << 20, 'f')));

    QHash<QString, QString> extra{{"TVC_SETUP_KILL_AT", point}};
    if (!swap)
        extra.insert("TVC_SETUP_NO_EXCHANGE", "1");
    {
        LauncherProcess killed(peer, install + "/TalvoCast", extra);
        QVERIFY(killed.process.waitForFinished(60000));
        killed.waitFor("never said");
        QCOMPARE(killed.process.exitStatus(), QProcess::CrashExit);
        QVERIFY2(killed.process.exitCode() == SIGKILL, qPrintable(killed.dump()));
        // Killed in the middle: its journal is there for the next start.
        QVERIFY2(besideInstallation().contains(".TalvoCast.journal"), qPrintable(besideInstallation().join(' ')));
    }

    // The next start, from the menu entry: the studio of the folder starts and keeps running.
    LauncherProcess next("serve", install + "/TalvoCast");
    QVERIFY2(next.waitFor("studio shown"), qPrintable(next.dump()));
    QVERIFY2(next.dump().contains("was found"), qPrintable(next.dump()));
    if (version == "1") {
        checkEarlierVersionBack();
        QSettings restored(tvc::test::TestEnvironment::userFolder() + "/updateRestored.ini", QSettings::IniFormat);
        QCOMPARE(restored.value("restored/restoredVersion").toString(), QString("1.0"));
        // Version 1 has nothing kept to watch.
        QVERIFY(!next.dump().contains("earlier version kept"));
    } else {
        QCOMPARE(readText(install + "/version.txt"), QString("2"));
        QCOMPARE(tvc::platform::registryValue(kUninstallKey, "DisplayVersion").toString(), QString("2.0"));
        QCOMPARE(besideInstallation(), QStringList{"TalvoCast"});
    }
    QVERIFY(!QFileInfo::exists(updates + "/package"));
    QVERIFY(!QFileInfo::exists(updates + "/update-package.zip"));
    next.command("close-studio");
    QVERIFY2(next.waitFor("studio ended code=42"), qPrintable(next.dump()));
    QDir(crashFolder()).removeRecursively();
}

// The earlier version was dropped after a clean run of the new one. A later start whose studio
// (the real one) crashes or ends with an error leaves the same note for the studio, once per
// failing version: not again at the next failure, again after a clean run.
void TestLauncherLink::laterFailureOfTheUpdatedVersionIsToldOnce()
{
    const QString install = installFolder();
    const QString note = tvc::test::TestEnvironment::userFolder() + "/updateRestored.ini";
    makeUpdatedInstallation(true, NewStudio::Real);
    if (QTest::currentTestFailed())
        return;
    // Shown, then closed by the user: a clean run, the earlier version goes.
    const auto cleanRun = [&install] {
        LauncherProcess launcher("", install + "/TalvoCast");
        QVERIFY2(launcher.waitFor("TALVOLauncher: studio shown", 90000), qPrintable(launcher.dump()));
        const QRegularExpressionMatch started = QRegularExpression("studio started pid=(\\d+)").match(launcher.dump());
        QVERIFY(started.hasMatch());
        QCOMPARE(::kill(pid_t(started.captured(1).toLongLong()), SIGTERM), 0);
        QVERIFY2(launcher.waitFor("studio ended code=0", 60000), qPrintable(launcher.dump()));
        QVERIFY(launcher.process.waitForFinished(30000));
    };
    // A start whose studio ends as asked; true when it left the note (which its studio would take).
    const auto failingStart = [&install, &note](const QString &end, const QString &reason) {
        LauncherProcess launcher("", install + "/TalvoCast", {{"TVC_STUDIO_END_AT", end}});
        if (!launcher.process.waitForFinished(90000))
            return false;
        launcher.waitFor("never said");
        if (!launcher.dump().contains("studio started pid=") || launcher.dump().contains("putting the earlier version back"))
            return false;
        if (!QFile::exists(note))
            return false;
        QSettings failed(note, QSettings::IniFormat);
        const bool right = failed.value("restored/failedVersion").toString() == "2.0"
                           && failed.value("restored/reason").toString() == reason
                           && !failed.value("restored/earlierKept", true).toBool();
        QFile::remove(note);
        return right;
    };
    const QString dropped = QStringLiteral(" after it had run cleanly; no earlier version is kept");
    cleanRun();
    QVERIFY(!QFileInfo::exists(install + ".previous"));
    QVERIFY(!QFile::exists(note));

    QVERIFY(failingStart("beforeWindow:abort", "it crashed (signal 6)" + dropped));
    // Told once: the next failure of the same version leaves nothing new.
    QVERIFY(!failingStart("afterWindow+500:exit=5", "it exited with code 5" + dropped));
    QVERIFY(!QFile::exists(note));
    // After a clean run a failure is told again.
    cleanRun();
    QVERIFY(failingStart("afterWindow+500:exit=5", "it exited with code 5" + dropped));
    QCOMPARE(readText(install + "/version.txt"), QString("2"));
    QDir(crashFolder()).removeRecursively();
}

// A launcher killed after its new studio (the real one) linked leaves that studio running on its
// own. The next start from the menu entry moves nothing from under it (its own studio, the same
// program, ends at once: one runs already); once it has ended, a failing new version is rolled
// back again.
void TestLauncherLink::nothingMovesUnderARunningStudio()
{
    const QString install = installFolder();
    makeUpdatedInstallation(true, NewStudio::Real);
    if (QTest::currentTestFailed())
        return;
    const QString studio = install + "/TalvoCast";
    qint64 running = 0;
    {
        LauncherProcess first("", studio, {{"TVC_LAUNCHER_CLEAN_RUN_MS", "600000"}});
        QVERIFY2(first.waitFor("TALVOLauncher: linked pid=", 90000), qPrintable(first.dump()));
        const QRegularExpressionMatch match = QRegularExpression("studio started pid=(\\d+)").match(first.dump());
        QVERIFY(match.hasMatch());
        running = match.captured(1).toLongLong();
        first.process.kill();
        QVERIFY(first.process.waitForFinished(10000));
    }
    QVERIFY(tvc::test::processRunsProgram(running, studio));

    {
        LauncherProcess second("", studio);
        QVERIFY(second.process.waitForFinished(90000));
        second.waitFor("never said");
        QVERIFY2(second.dump().contains("a program of the installation still runs"), qPrintable(second.dump()));
        QVERIFY2(second.dump().contains("studio ended code="), qPrintable(second.dump()));
        QVERIFY2(!second.dump().contains("putting the earlier version back"), qPrintable(second.dump()));
    }
    QVERIFY(tvc::test::processRunsProgram(running, studio));
    QCOMPARE(readText(install + "/version.txt"), QString("2"));
    QVERIFY(QFileInfo(install + ".previous").isDir());

    // The positive control: with that studio gone, a new version failing at its start brings
    // version 1 back.
    QCOMPARE(tvc::platform::terminateProcess(running, "TalvoCast", 30000), tvc::platform::TerminateResult::Ended);
    LauncherProcess third("", studio, {{"TVC_STUDIO_END_AT", "beforeWindow:exit=3"}});
    QVERIFY2(third.waitFor("earlier version restored and started", 90000), qPrintable(third.dump()));
    QVERIFY2(third.dump().contains("it ended before its window showed (code 3)"), qPrintable(third.dump()));
    checkEarlierVersionBack();
}


// A rollback whose next start cannot carry it through keeps its journal, starts nothing and says
// what is left and where (exit code 2); a failed copy that cannot be deleted keeps the journal
// while the earlier version starts. Both are settled by the first start that can.
void TestLauncherLink::unsettledRollbackIsToldAndRetried()
{
    const QString install = installFolder();
    const QString data = QFileInfo(install).absolutePath();
    for (const char *point : {"restoreJournal", "restoreAside"}) {
        makeUpdatedInstallation(true, NewStudio::LinkedPeer);
        if (QTest::currentTestFailed())
            return;
        {
            LauncherProcess killed("exit-early", install + "/TalvoCast", {{"TVC_SETUP_KILL_AT", point}});
            QVERIFY(killed.process.waitForFinished(60000));
            QCOMPARE(killed.process.exitStatus(), QProcess::CrashExit);
        }
        const QStringList removing = QDir(data).entryList({".TalvoCast-removing-*"}, QDir::Dirs | QDir::Hidden);
        // Nothing can move beside the installation, or the failed copy cannot be deleted.
        const QString locked = QByteArray(point) == "restoreJournal" ? data : data + "/" + removing.value(0);
        QVERIFY2(QByteArray(point) == "restoreJournal" || removing.size() == 1, qPrintable(besideInstallation().join(' ')));
        if (!tvc::test::lockFolder(locked)) {
            tvc::test::unlockFolder(locked);
            QFAIL("this user passes folder permissions: as root, set TVC_TEST_UNPRIVILEGED=1");
        }
        {
            LauncherProcess blocked("serve", install + "/TalvoCast");
            if (QByteArray(point) == "restoreJournal") {
                QVERIFY(blocked.process.waitForFinished(60000));
                blocked.waitFor("never said");
                QVERIFY(tvc::test::unlockFolder(locked));
                QCOMPARE(blocked.process.exitCode(), 2);
                QVERIFY2(blocked.dump().contains("nothing started: an unfinished run of " + install)
                             && blocked.dump().contains(data + "/.TalvoCast.journal"),
                         qPrintable(blocked.dump()));
                QVERIFY(!blocked.dump().contains("studio started"));
                QCOMPARE(readText(install + "/version.txt"), QString("2"));
            } else {
                QVERIFY2(blocked.waitFor("studio shown"), qPrintable(blocked.dump()));
                QVERIFY(tvc::test::unlockFolder(locked));
                QCOMPARE(readText(install + "/version.txt"), QString("1"));
                QVERIFY(blocked.dump().contains("tried again at the next start"));
                blocked.command("close-studio");
                QVERIFY(blocked.waitFor("studio ended code=42"));
            }
            QVERIFY(besideInstallation().contains(".TalvoCast.journal"));
        }
        LauncherProcess next("serve", install + "/TalvoCast");
        QVERIFY2(next.waitFor("studio shown"), qPrintable(next.dump()));
        checkEarlierVersionBack();
        next.command("close-studio");
        QVERIFY(next.waitFor("studio ended code=42"));
    }
}

// The launcher has no window: none of the display's libraries (nor the studio's helpers that
// stand on them) is loaded with it, which would cost each start their loading time.
void TestLauncherLink::loadsNoWindowLibraries()
{
    QProcess listing;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The dynamic loader lists what it maps for the program and ends before its main.
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    listing.setProcessEnvironment(env);
    listing.start(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM"), QStringList());
    QVERIFY(listing.waitForFinished(30000));
    QCOMPARE(listing.exitCode(), 0);
    const QString loaded = QString::fromLocal8Bit(listing.readAllStandardOutput());
    QVERIFY2(loaded.contains(QStringLiteral("libQt5Core.so")), qPrintable(loaded));
    QStringList found;
    for (const char *name : {"libQt5Gui.so", "libQt5Widgets.so", "libQt5Svg.so", "libsecret-1.so", "libtvcplatform.so",
                             "libcommonutil.so", "libnetclient.so", "libresfetch.so"}) {
        if (loaded.contains(QLatin1Char('\t') + QLatin1String(name)))
            found << QLatin1String(name);
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(' ')) + QStringLiteral("\n") + loaded));
}

int main(int argc, char *argv[])
{
    const QString mode = qEnvironmentVariable(kPeerMode);
    if (!mode.isEmpty())
        return runPeer(argc, argv, mode);

    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TVC_PEER_PIDS", QFile::encodeName(tvc::test::TestEnvironment::root() + "/peer-pids"));

    QCoreApplication app(argc, argv);
    TestLauncherLink tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_launcher_link.moc"

#include "TestEnvironment.h"

#include "ProcessIds.h"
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

namespace {

const char *const kPeerMode = "TVC_LINK_PEER";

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
    if (mode == QLatin1String("link-crash")) {
        // Linked, then a crash while starting, before the main window shows.
        ::prctl(PR_SET_DUMPABLE, 0);
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    link.send(3, QJsonObject {{"hello", "launcher"}});
    // A studio that hangs while starting never says it is shown.
    if (mode != QLatin1String("never-show"))
        link.send(7, QJsonObject());
    link.raiseMain();
    return app.exec();
}

class LauncherProcess {
public:
    explicit LauncherProcess(const QString &peerMode, const QString &studio = QCoreApplication::applicationFilePath())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kPeerMode, peerMode);
        // The launcher has no window: it runs where there is no display at all.
        for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(display));
        // A studio that never shows is given up on soon.
        env.insert("TVC_LAUNCHER_SHOW_BOUND_MS", "3000");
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
    void loadsNoWindowLibraries();
};

// A peer whose launcher was killed lives on, re-parented: end every one the test started.
void TestLauncherLink::cleanup()
{
    const QString pids = qEnvironmentVariable("TVC_PEER_PIDS");
    const QString program = QCoreApplication::applicationFilePath();
    tvc::test::endRecordedProcesses(pids, program);
    for (qint64 pid : tvc::test::recordedProcessIds(pids))
        QVERIFY2(!tvc::test::processRunsProgram(pid, program), qPrintable(QString("peer %1 still runs").arg(pid)));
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

// An update kept the earlier installation beside the new one: a studio that shows its window and
// keeps running removes it; one that ends, crashes (also after linking) or never shows gets it
// back in place, with its records, and started.
void TestLauncherLink::earlierVersionAfterAnUpdate_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("records");
    QTest::addColumn<QString>("version");
    QTest::newRow("studio links") << "serve" << true << "2";
    QTest::newRow("studio ends first") << "exit-early" << true << "1";
    QTest::newRow("studio crashes first") << "crash" << true << "1";
    QTest::newRow("studio crashes after linking") << "link-crash" << true << "1";
    QTest::newRow("studio never shows") << "never-show" << true << "1";
    QTest::newRow("kept without records") << "exit-early" << false << "2";
}

void TestLauncherLink::earlierVersionAfterAnUpdate()
{
    QFETCH(QString, peer);
    QFETCH(bool, records);
    const QString home = qEnvironmentVariable("HOME");
    const QString install = tvc::test::TestEnvironment::root() + "/data/TalvoCast";
    const QString previous = install + ".previous";
    QDir(install).removeRecursively();
    QDir(previous).removeRecursively();
    QFile::remove(home + "/earlier-started");
    const QString note = tvc::test::TestEnvironment::userFolder() + "/updateRestored.ini";
    QFile::remove(note);
    const auto writeFile = [](const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(writeFile(install + "/version.txt", "2"));
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), install + "/TalvoCast"));
    QVERIFY(writeFile(previous + "/version.txt", "1"));
    QVERIFY(writeFile(previous + "/TALVOSetupLauncher",
                      "#!/bin/sh\npwd > \"$HOME/earlier-started.tmp\" && mv \"$HOME/earlier-started.tmp\" \"$HOME/earlier-started\"\n"));
    QVERIFY(QFile::setPermissions(previous + "/TALVOSetupLauncher", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString key = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast";
    QVERIFY(tvc::platform::setRegistryValue(key, "DisplayVersion", "1.0"));
    QVERIFY(tvc::platform::setRegistryValue(key, "Publisher", "Kelto Corp."));
    QVERIFY(tvc::platform::removeRegistryValue(key, "Extra"));
    if (records) {
        const QJsonArray saved = tvc::platform::saveRegistryValues(key, {"DisplayVersion", "Extra"});
        QVERIFY(writeFile(previous + "/.previous-records.json", QJsonDocument(saved).toJson()));
    }
    // What the update wrote over them.
    QVERIFY(tvc::platform::setRegistryValue(key, "DisplayVersion", "2.0"));
    QVERIFY(tvc::platform::setRegistryValue(key, "Extra", "new"));

    LauncherProcess launcher(peer, install + "/TalvoCast");
    QFETCH(QString, version);
    QFile text(install + "/version.txt");
    if (peer == "serve") {
        // Linking alone keeps it: only the shown window and the settle time let it go.
        QVERIFY2(launcher.waitFor("TALVOLauncher: earlier version removed"), qPrintable(launcher.dump()));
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
        launcher.command("close-studio");
        QVERIFY2(launcher.waitFor("studio ended code=42"), qPrintable(launcher.dump()));
    } else if (records) {
        QVERIFY2(launcher.waitFor("TALVOLauncher: earlier version restored and started"), qPrintable(launcher.dump()));
        QVERIFY(launcher.dump().contains("the new version ended before it started"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/earlier-started"), 20000);
        QFile started(home + "/earlier-started");
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(started.readAll()).trimmed(), install);
        QVERIFY(!QFileInfo::exists(previous));
        QVERIFY(!QFileInfo::exists(install + "/.previous-records.json"));
        QCOMPARE(tvc::platform::registryValue(key, "DisplayVersion").toString(), QString("1.0"));
        QVERIFY(tvc::platform::registryValue(key, "Extra").isNull()); // not set before: removed
        QCOMPARE(tvc::platform::registryValue(key, "Publisher").toString(), QString("Kelto Corp."));
        QCOMPARE(QDir(install + "/..").entryList({"TalvoCast*"}, QDir::Dirs | QDir::Hidden), QStringList{"TalvoCast"});
        // The note the earlier studio shows at its start.
        QSettings restored(note, QSettings::IniFormat);
        QCOMPARE(restored.value("restored/failedVersion").toString(), QString("2.0"));
        QCOMPARE(restored.value("restored/restoredVersion").toString(), QString("1.0"));
        QCOMPARE(restored.value("restored/exitCode").toInt(), peer == "exit-early" ? 3 : 1);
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
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(text.readAll()), version);
    QDir(crashFolder()).removeRecursively();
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

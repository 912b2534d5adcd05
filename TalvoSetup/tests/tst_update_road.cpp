// The update road as a user meets it, with the real programs: packages made by scripts/package.sh
// from this build, each stamped with its own version, version 1 installed with its installer
// clicked through, then the installed launcher started with the update arguments, as
// the studio starts it when the user takes an offer. A wrong digest, a truncated payload and a new
// studio that crashes as it starts each keep or bring back version 1; the good package gives version 2,
// which the studio reports and the records name.
#include "ProcessIds.h"
#include "Registry.h"
#include "ServicesStandIn.h"
#include "SetupRecords.h"
#include "SetupTestProcesses.h"
#include "SetupWindowDriver.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TracelogFiles.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using tvc::test::TestEnvironment;

namespace {

// Long enough for a studio or an installer on a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 90000;

QString root()
{
    return TestEnvironment::root();
}

QString configFolder()
{
    return root() + "/config";
}

QString installDir()
{
    return root() + "/data/TalvoCast";
}

QString updatesFolder()
{
    return TestEnvironment::userFolder() + "/updates";
}

QString installedVersion()
{
    return tvc::platform::registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString();
}

// The version the installed studio reports (--version).
QString studioVersion()
{
    QProcess p;
    p.start(installDir() + "/TalvoCast", {"--version"});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    static const QRegularExpression line("^Talvo Cast - (\\S+) \\(64-bit, linux\\)\n$");
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(p.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<no version line>");
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile::remove(path); // never through a hard link into another package
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool run(const QString &program, const QStringList &arguments, const QString &folder = QString(),
         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The ids of the running processes whose program lies in one of the folders.
QList<qint64> processesIn(const QStringList &folders)
{
    QList<qint64> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == ::getpid())
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
        const int close = stat.lastIndexOf(')');
        if (close < 0 || stat.mid(close + 2, 1) == "Z")
            continue;
        for (const QString &folder : folders) {
            if (exe.startsWith(folder + "/"))
                found << pid;
        }
    }
    return found;
}

// Every program of the product this test started, directly or not: the installed versions
// (kept and removed ones too) and the package's installer.
QList<qint64> productProcesses()
{
    return processesIn({root() + "/data", updatesFolder()});
}

void endProduct()
{
    for (int round = 0; round < 100; ++round) {
        const QList<qint64> pids = productProcesses();
        if (pids.isEmpty())
            return;
        for (const qint64 pid : pids)
            ::kill(pid_t(pid), round < 60 ? SIGTERM : SIGKILL);
        QTest::qWait(100);
    }
}

qint64 packageInstaller()
{
    for (const qint64 pid : processesIn({updatesFolder() + "/package"})) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith("/TalvoSetup"))
            return pid;
    }
    return 0;
}

QStringList logOf(qint64 pid)
{
    return tvc::test::tracelogMessages(configFolder(), pid);
}

bool logged(qint64 pid, const QString &message)
{
    return logOf(pid).contains(message);
}

bool loggedStart(qint64 pid, const QString &start)
{
    for (const QString &message : logOf(pid)) {
        if (message.startsWith(start))
            return true;
    }
    return false;
}

// A global field of the process's log lines, the same on every line that has it.
QString globalField(qint64 pid, const QString &key)
{
    QString value;
    for (const QJsonObject &line : tvc::test::tracelogLines(configFolder(), pid)) {
        const QJsonObject groups = line.value("global").toObject();
        for (const QString &group : groups.keys()) {
            const QJsonValue field = groups.value(group).toObject().value(key);
            if (field.isString()) {
                if (!value.isEmpty() && value != field.toString())
                    return QStringLiteral("<differs>");
                value = field.toString();
            }
        }
    }
    return value;
}

// The names of the root window's children, top first (as xwininfo lists them).
QStringList stackingTopFirst()
{
    QStringList names;
    static const QRegularExpression child("^\\s+0x[0-9a-f]+ \"(.*)\": \\(");
    QProcess p;
    p.start("xwininfo", {"-root", "-children"});
    if (!p.waitForFinished(30000))
        return names;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = child.match(line);
        if (match.hasMatch())
            names << match.captured(1);
    }
    return names;
}

// Clicks the single button of the process's alert box.
bool acknowledge(qint64 pid, const QString &window)
{
    const QString box = windowOf(pid, window);
    if (box.isEmpty())
        return false;
    const QSize size = sizeOf(box);
    return clickUntil(box, QPoint(size.width() / 2, size.height() - 47),
                      [pid, box] { return !windowsOf(pid).contains(box); });
}

} // namespace

class TstUpdateRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void firstInstall();
    void wrongDigestStartsInstalledVersion();
    void unsignedPackageIsNeverUnpacked();
    void truncatedPayloadKeepsInstalledVersion();
    void closedUpdateInstallerStartsInstalledVersion();
    void newStudioEndingAtStartBringsEarlierBack();
    void updateInstallsAndStartsNewVersion();

private:
    // A package of that version, changed, served as TalvoCast-<version>.zip.
    void servePackage(const QString &version, const std::function<void(const QString &)> &change = {});
    void makePackage(const QString &folder, const QString &version);
    // The installed launcher with the update arguments of a served version, and what its
    // programs find in their environment beside the test's.
    void startUpdate(const QString &version, const QHash<QString, QString> &environment = {});
    QString output() const { return readText(root() + "/launcher.log"); }
    // The studio the last "studio started" line names, once it linked with its launcher; waited for
    // as long as the launcher or that studio runs. One that failed is passed over.
    qint64 linkedStudio(qint64 failed = 0);
    // The installer the launcher started from the package folder, waited for as long as the
    // launcher fetches and checks the package (a large package takes minutes in a slow build).
    qint64 updateInstaller();
    // Clicks the update's installer through: Install, no question, then Start when it finished.
    void installUpdate(qint64 setup, bool finishes);
    // The statistics events the installers sent.
    QList<QJsonObject> events() const;

    tvc::test::ServicesStandIn m_services;
    QString m_v1;
    int m_launches = 0;
    qint64 m_launcher = 0;
};

void TstUpdateRoad::initTestCase()
{
    for (const char *tool : {"7z", "xdotool", "patchelf"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed").arg(tool)));
    }
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the installer and the studio need an X display");
    limitProcessesToTestHome();
    // The stock modules of the studio look for updates on the network: keep them on this machine.
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(proxy, "http://127.0.0.1:9");
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");

    QVERIFY2(m_services.start(), qPrintable(m_services.error()));
    // The installer's statistics go to the stand-in; the studio is given no services of its own.
    {
        QSettings ini(TestEnvironment::userFolder() + "/services.ini", QSettings::IniFormat);
        for (const char *name : {"ApiGatewayHost", "DevApiGatewayHost", "DevAnalogHost"})
            ini.setValue(QStringLiteral("setup/") + name, m_services.baseUrl());
        for (const char *name : {"GatewayKey", "DevGatewayKey", "ServiceKey"})
            ini.setValue(QStringLiteral("setup/") + name, QString::fromLatin1(m_services.key()));
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }

    // Version 1: this build, packaged with that version.
    m_v1 = root() + "/packages/v1";
    makePackage(m_v1, "1.0.0");
    QVERIFY(QDir().mkpath(m_services.stateFolder() + "/updates"));
}

void TstUpdateRoad::makePackage(const QString &folder, const QString &version)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TVC_PACKAGE_SKIP_BUILD", "1");
    // This build's own packages: its test key and kill points are what the road drives.
    environment.insert("TVC_PACKAGE_TEST_BUILD", "1");
    environment.insert("TVC_PACKAGE_FAST", "1");
    environment.insert("TVC_BUILD_DIR", tvc::test::treePathUtf8(TVC_BUILD_FOLDER));
    environment.insert("TVC_PACKAGE_VERSION", version);
    QVERIFY(run("bash", {tvc::test::treePathUtf8(TVC_SOURCE_FOLDER "/scripts/package.sh"), folder}, QString(), environment));
}

void TstUpdateRoad::cleanup()
{
    endProduct();
    // Each case serves a package of its own.
    const QString served = m_services.stateFolder() + "/updates";
    for (const QString &name : QDir(served).entryList(QDir::Files))
        QFile::remove(served + "/" + name);
}

void TstUpdateRoad::cleanupTestCase()
{
    endProduct();
    m_services.stop();
}

void TstUpdateRoad::servePackage(const QString &version, const std::function<void(const QString &)> &change)
{
    const QString folder = root() + "/packages/" + version;
    makePackage(folder, version);
    if (QTest::currentTestFailed())
        return;
    if (change)
        change(folder);
    const QString zip = m_services.stateFolder() + "/updates/TalvoCast-" + version + ".zip";
    QVERIFY(run("7z", {"a", "-bd", "-bso0", "-tzip", "-mx=0", zip, "."}, folder));
    QDir(folder).removeRecursively();
}

void TstUpdateRoad::startUpdate(const QString &version, const QHash<QString, QString> &environment)
{
    ++m_launches;
    QFile::remove(root() + "/launcher.log");
    // Not a child to wait for: it ends after starting the installer, whose programs outlive it.
    // Everything they print goes to the file.
    QProcess launcher;
    launcher.setProgram(installDir() + "/TALVOLauncher");
    launcher.setArguments({"--from-type=update",
                           "--update-file-url=" + m_services.baseUrl() + "/res/updates/TalvoCast-" + version + ".zip",
                           "--update--version=" + version, "--gcc=KR"});
    launcher.setWorkingDirectory(installDir());
    launcher.setStandardOutputFile(root() + "/launcher.log", QIODevice::Append);
    launcher.setStandardErrorFile(root() + "/launcher.log", QIODevice::Append);
    launcher.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    launcher.setProcessEnvironment(env);
    QVERIFY(launcher.startDetached(&m_launcher));
}

qint64 TstUpdateRoad::updateInstaller()
{
    // The launcher ends once it has started the installer, or says why not and starts the studio.
    while (tvc::test::processRunsProgram(m_launcher, installDir() + "/TALVOLauncher")
           && !output().contains("update not installed")) {
        if (const qint64 pid = packageInstaller())
            return pid;
        QTest::qWait(50);
    }
    return packageInstaller();
}

qint64 TstUpdateRoad::linkedStudio(qint64 failed)
{
    static const QRegularExpression started("studio started pid=(\\d+)");
    qint64 pid = 0;
    QDeadlineTimer deadline(kPatienceMs);
    for (;;) {
        const QString text = output();
        QRegularExpressionMatchIterator it = started.globalMatch(text);
        while (it.hasNext())
            pid = it.next().captured(1).toLongLong();
        if (pid > 0 && pid != failed && text.contains(QStringLiteral("linked pid=%1").arg(pid)))
            return pid;
        // The launcher may still fetch and check the package, and the studio it started may still
        // be starting: both are followed as long as they run; the patience is for the rest.
        const bool working = tvc::test::processRunsProgram(m_launcher, installDir() + "/TALVOLauncher")
                             || (pid > 0 && tvc::test::processRunsProgram(pid, installDir() + "/TalvoCast"));
        if (!working && deadline.hasExpired())
            break;
        QTest::qWait(100);
    }
    qWarning("%s", qPrintable(output().right(3000)));
    return 0;
}

void TstUpdateRoad::installUpdate(qint64 setup, bool finishes)
{
    const QString window = windowOf(setup);
    QVERIFY(!window.isEmpty());
    QVERIFY(clickUntil(window, kInstallButton, [&] { return logged(setup, "Install button clicked"); }));
    if (finishes) {
        QTRY_VERIFY2_WITH_TIMEOUT(logged(setup, "To start page"), qPrintable(logOf(setup).join('\n').right(2000)),
                                  kPatienceMs);
        QVERIFY(!loggedStart(setup, "ask user"));
        QVERIFY(clickUntil(window, kStartButton, [&] { return logged(setup, "Start button clicked"); }));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(loggedStart(setup, "show alert The installation failed."), kPatienceMs);
        QVERIFY(!loggedStart(setup, "ask user"));
        QVERIFY(acknowledge(setup, window));
    }
    // The installer waits for its statistics before it ends.
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(setup, "installer ends with "), kPatienceMs);
}

QList<QJsonObject> TstUpdateRoad::events() const
{
    QList<QJsonObject> found;
    for (const QString &line : readText(m_services.stateFolder() + "/installapp.jsonl").split('\n', Qt::SkipEmptyParts))
        found << QJsonDocument::fromJson(line.toUtf8()).object().value("event").toObject();
    return found;
}

void TstUpdateRoad::firstInstall()
{
    tvc::test::TestChildProcess setup;
    setup.start(m_v1 + "/TalvoSetup", {});
    QVERIFY(setup.waitForStarted());
    const QString window = windowOf(setup.processId());
    QVERIFY(!window.isEmpty());
    QVERIFY(clickUntil(window, kInstallButton, [&] { return logged(setup.processId(), "Install button clicked"); }));
    QTRY_VERIFY_WITH_TIMEOUT(logged(setup.processId(), "To start page"), kPatienceMs);
    QVERIFY(clickUntil(window, kCloseButton, [&] { return setup.state() == QProcess::NotRunning; }));
    QCOMPARE(setup.exitCode(), 0);
    QCOMPARE(installedVersion(), QString("1.0.0"));
    QCOMPARE(studioVersion(), QString("1.0.0"));
    QVERIFY(QFileInfo(installDir() + "/TalvoCast").isExecutable());
    QVERIFY(!QFileInfo::exists(installDir() + ".previous"));
    // English was chosen (the system's language here): that is the language recorded.
    QCOMPARE(tvc::platform::registryValue(SetupRecords::uninstallKey(), "InstallLanguage").toString(), QString("1033"));
    // The entries' icon is there; only what users run is.
    QVERIFY(QFileInfo(installDir() + "/TalvoCast.png").size() > 0);
    for (const char *name : {"talvo-services", "services-data", "lib/tvc-test-props.so", "lib/tvc-test-plugin.so",
                             "lib/window_outside_test_module.so"})
        QVERIFY2(!QFileInfo::exists(installDir() + "/" + name), name);
    QTRY_COMPARE_WITH_TIMEOUT(events().size(), 1, kPatienceMs);
    QCOMPARE(events().last().value("installStep").toString(), QString("finished"));
}

void TstUpdateRoad::wrongDigestStartsInstalledVersion()
{
    servePackage("2.0.3");
    QVERIFY(writeText(m_services.stateFolder() + "/updates/TalvoCast-2.0.3.zip.sha256",
                      QByteArray(64, 'a') + "  TalvoCast-2.0.3.zip\n"));
    startUpdate("2.0.3");
    const qint64 studio = linkedStudio();
    QVERIFY(studio > 0);
    QVERIFY2(output().contains("update not installed: the package's SHA-256 does not match"), qPrintable(output()));
    // The user who pressed Update Now learns why, once.
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(studio, "UPDATE STATUS: the update to version 2.0.3 was not installed: "
                                                 "the package's SHA-256 does not match"),
                             kPatienceMs);
    QVERIFY(!QFileInfo::exists(TestEnvironment::userFolder() + "/updateRefused.ini"));
    // Nothing of the package ran or stayed.
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/package"));
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/update-package.zip"));
    QCOMPARE(installedVersion(), QString("1.0.0"));
}

// A package whose digest matches but whose signature is not the maker's: deleted unopened, the
// installed version starts and says so, once.
void TstUpdateRoad::unsignedPackageIsNeverUnpacked()
{
    servePackage("2.0.4");
    QVERIFY(writeText(m_services.stateFolder() + "/updates/TalvoCast-2.0.4.zip.sig", QByteArray(128, 'b') + "\n"));
    startUpdate("2.0.4");
    const qint64 studio = linkedStudio();
    QVERIFY(studio > 0);
    QVERIFY2(output().contains("update not installed: the package is not signed by its maker"), qPrintable(output()));
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/package"));
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/update-package.zip"));
    QCOMPARE(installedVersion(), QString("1.0.0"));
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(studio, "UPDATE STATUS: the update to version 2.0.4 was not installed: "
                                                 "the package is not signed by its maker"),
                             kPatienceMs);
    QVERIFY(!QFileInfo::exists(TestEnvironment::userFolder() + "/updateRefused.ini"));
}

void TstUpdateRoad::truncatedPayloadKeepsInstalledVersion()
{
    servePackage("2.0.2", [](const QString &folder) {
        QFile file(folder + "/app.7z");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray half = file.read(file.size() / 2);
        file.close();
        QVERIFY(writeText(folder + "/app.7z", half));
    });
    const int before = events().size();
    startUpdate("2.0.2");
    const qint64 setup = updateInstaller();
    QVERIFY2(setup > 0, qPrintable(output()));
    installUpdate(setup, false);
    QVERIFY(logged(setup, "installer ends with 2"));
    // The earlier version is in place and started, and says why; nothing is kept beside it.
    const qint64 studio = linkedStudio();
    QVERIFY(studio > 0);
    QCOMPARE(installedVersion(), QString("1.0.0"));
    QCOMPARE(studioVersion(), QString("1.0.0"));
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(studio, "UPDATE STATUS: the update to version 2.0.2 was not installed: "
                                                 "the installation failed ("),
                             kPatienceMs);
    QVERIFY(!QFileInfo::exists(installDir() + ".previous"));
    QTRY_COMPARE_WITH_TIMEOUT(events().size(), before + 1, kPatienceMs);
    QCOMPARE(events().last().value("installStep").toString(), QString("canceled"));
}

// The studio was closed for the update; the user closes the update's window instead: the
// installed version starts again and says why the update was not installed.
void TstUpdateRoad::closedUpdateInstallerStartsInstalledVersion()
{
    servePackage("2.0.5");
    startUpdate("2.0.5");
    const qint64 setup = updateInstaller();
    QVERIFY2(setup > 0, qPrintable(output()));
    const QString window = windowOf(setup);
    QVERIFY(!window.isEmpty());
    QVERIFY(clickUntil(window, kCloseButton, [&] { return logged(setup, "close button clicked "); }));
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(setup, "installer ends with "), kPatienceMs);
    const qint64 studio = linkedStudio();
    QVERIFY(studio > 0);
    QCOMPARE(installedVersion(), QString("1.0.0"));
    QCOMPARE(studioVersion(), QString("1.0.0"));
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(studio, "UPDATE STATUS: the update to version 2.0.5 was not installed: "
                                                 "the update installer was closed before it finished"),
                             kPatienceMs);
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/package"));
}

void TstUpdateRoad::newStudioEndingAtStartBringsEarlierBack()
{
    // Version 2.0.1's studio (this build's, as every version here) crashes after it linked with its
    // launcher, before its window; the test build's variable names the version, so version 1,
    // started again with the same environment, runs on.
    servePackage("2.0.1");
    startUpdate("2.0.1", {{"TVC_STUDIO_END_AT", "beforeWindow:abort@2.0.1"}});
    const qint64 setup = updateInstaller();
    QVERIFY2(setup > 0, qPrintable(output()));
    installUpdate(setup, true);
    QTRY_VERIFY_WITH_TIMEOUT(output().contains("the new version failed (code=1)"), kPatienceMs);
    QTRY_VERIFY2_WITH_TIMEOUT(output().contains("earlier version restored and started"), qPrintable(output()),
                              kPatienceMs);
    // The new studio linked before it crashed: the one to follow is version 1's, started after it.
    const QRegularExpressionMatch crashed = QRegularExpression("studio started pid=(\\d+)").match(output());
    QVERIFY(crashed.hasMatch());
    const qint64 studio = linkedStudio(crashed.captured(1).toLongLong());
    QVERIFY(studio > 0);
    QCOMPARE(installedVersion(), QString("1.0.0"));
    QVERIFY(!QFileInfo::exists(installDir() + ".previous"));
    QCOMPARE(studioVersion(), QString("1.0.0"));
    // The earlier studio says why it is back, once.
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(studio, "UPDATE STATUS: the new version 2.0.1 failed: it ended before its window showed (signal 6)"),
                             kPatienceMs);
    QVERIFY(!QFileInfo::exists(TestEnvironment::userFolder() + "/updateRestored.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(!xdotool({"search", "--onlyvisible", "--pid", QString::number(studio), "--name", "^Alert$"})
                                  .isEmpty(),
                             kPatienceMs);
    // The launch wizard shows after it, and the alert blocks it: the alert stays in front.
    QTRY_VERIFY_WITH_TIMEOUT(!xdotool({"search", "--onlyvisible", "--pid", QString::number(studio), "--name",
                                       "^TALVO Launcher$"})
                                  .isEmpty(),
                             kPatienceMs);
    QTRY_VERIFY2_WITH_TIMEOUT(stackingTopFirst().indexOf("Alert") >= 0
                                  && stackingTopFirst().indexOf("Alert") < stackingTopFirst().indexOf("TALVO Launcher"),
                              qPrintable(stackingTopFirst().join(" | ")), 20000);
}

void TstUpdateRoad::updateInstallsAndStartsNewVersion()
{
    servePackage("2.0.0");
    const int before = events().size();
    startUpdate("2.0.0");
    const qint64 setup = updateInstaller();
    QVERIFY2(setup > 0, qPrintable(output()));
    // The launcher handed its session to the installer, which took the file in.
    QTRY_VERIFY_WITH_TIMEOUT(!globalField(setup, "talvoSession").isEmpty(), kPatienceMs);
    QVERIFY(globalField(setup, "talvoSession") != "<differs>");
    QCOMPARE(globalField(setup, "updateProjectVersion"), QString("2.0.0"));
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/updateSession.ini"));
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/update-package.zip"));
    installUpdate(setup, true);
    QVERIFY(logged(setup, "installer ends with 0"));
    QCOMPARE(installedVersion(), QString("2.0.0"));
    // The new version starts and reports the version its records name; once it has shown its
    // window, the earlier one is gone.
    const qint64 studio = linkedStudio();
    QVERIFY(studio > 0);
    QTRY_VERIFY_WITH_TIMEOUT(loggedStart(studio, "version: 2.0.0,"), kPatienceMs);
    QCOMPARE(studioVersion(), QString("2.0.0"));
    // The user closes it after its window showed (SIGTERM is the main frame's close): a good
    // version, kept, and the earlier one goes.
    QTRY_VERIFY2_WITH_TIMEOUT(output().contains("studio shown"), qPrintable(output()), kPatienceMs);
    QVERIFY(!output().contains("earlier version removed"));
    QVERIFY(QFileInfo::exists(installDir() + ".previous"));
    QCOMPARE(::kill(pid_t(studio), SIGTERM), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(output().contains("earlier version removed"), qPrintable(output()), kPatienceMs);
    QVERIFY(output().indexOf("studio ended code=0") < output().indexOf("earlier version removed"));
    QVERIFY(!output().contains("putting the earlier version back"));
    QCOMPARE(installedVersion(), QString("2.0.0"));
    QVERIFY(!QFileInfo::exists(installDir() + ".previous"));
    // The update's files went with its installer.
    QVERIFY(!QFileInfo::exists(updatesFolder() + "/package"));
    QTRY_COMPARE_WITH_TIMEOUT(events().size(), before + 1, kPatienceMs);
    QCOMPARE(events().last().value("updateStep").toString(), QString("finished"));
}

TVC_TEST_MAIN_APP(QCoreApplication, TstUpdateRoad)
#include "tst_update_road.moc"

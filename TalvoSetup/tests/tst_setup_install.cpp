// Installing, installing again and uninstalling with a real 7z payload in a private HOME, and
// the installer's single-instance rule.
#include "CommonFunctions.h"
#include "DesktopEntries.h"
#include "NamedEvent.h"
#include "Registry.h"
#include "SetupCore.h"
#include "SetupTestProcesses.h"
#include "SetupRecords.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"

#include <tracelog-testing.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>


#include <signal.h>

namespace {

struct Question {
    QString title;
    QString text;
};

int run(const QStringList &arguments, const QString &workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(arguments.first(), arguments.mid(1));
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -100;
}

QString dataHome()
{
    return tvc::test::TestEnvironment::root() + "/data";
}

QString installDir()
{
    return dataHome() + "/TalvoCast/";
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

class TstSetupInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void installReinstallUninstall();
    void runningProductIsAskedAndEnded();
    void heldFileAsksAfterThreeRechecks();
    void endsOnlyProgramsOfTheInstallation();
    void updateKeepsEarlierVersion();
    void updateRunIsAFolderInTheUserConfiguration_data();
    void updateRunIsAFolderInTheUserConfiguration();
    void folderNaming_data();
    void folderNaming();
    void secondInstallerIsRefused();

private:
    // Builds app.7z of a program folder that says its version.
    void makePayload(const QString &version);
    int runCore(int mode, QList<int> answers, int lcid = 1033, const QString &argumentPath = QString(),
                const QString &version = QString());

    QTemporaryDir m_payload;
    QList<Question> m_questions;
    QStringList m_alerts;
    int m_failedChecks = 0;
};

void TstSetupInstall::initTestCase()
{
    if (QStandardPaths::findExecutable("7z").isEmpty())
        QFAIL("7z (p7zip-full) is needed");
    limitProcessesToTestHome();
    writeScript(m_payload.filePath("TalvoCast_Uninstall"), "exit 0");
}

void TstSetupInstall::init()
{
    QDir(dataHome()).removeRecursively();
    QDir(tvc::test::TestEnvironment::userFolder()).removeRecursively();
    QDir().mkpath(dataHome());
    QDir().mkpath(tvc::test::TestEnvironment::root() + "/home/Desktop");
    makePayload("1");
}

void TstSetupInstall::makePayload(const QString &version)
{
    QTemporaryDir program;
    writeScript(program.filePath("TALVOSetupLauncher"), "echo \"$#\" > \"$HOME/launched\"");
    writeScript(program.filePath("TALVOLauncher"), "exec \"$(dirname \"$0\")/TalvoCast\"");
    writeScript(program.filePath("TalvoCast"), "sleep 100");
    QDir().mkpath(program.filePath("data/locale"));
    QFile file(program.filePath("data/version.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(version.toUtf8());
    file.close();
    QFile::remove(m_payload.filePath("app.7z"));
    QCOMPARE(run({"7z", "a", "-bd", m_payload.filePath("app.7z"), "."}, program.path()), 0);
}

int TstSetupInstall::runCore(int mode, QList<int> answers, int lcid, const QString &argumentPath, const QString &version)
{
    m_questions.clear();
    m_alerts.clear();
    m_failedChecks = 0;
    SetupCore core;
    core.setPayloadDir(m_payload.path());
    core.setLanguageLcid(lcid);
    core.setArgumentPath(argumentPath);
    if (!version.isEmpty())
        core.setVersion(version);
    core.setMode(mode);
    core.setAskFunction([&](const QString &title, const QString &text, const QString &, const QString &) {
        m_questions.append({title, text});
        return answers.isEmpty() ? int(SetupCore::AnswerNo) : answers.takeFirst();
    });
    core.setAlertFunction([&](const QString &, const QString &text) { m_alerts.append(text); });
    connect(&core, &SetupCore::writableCheckFinished, this, [&](const QString &, bool ok) { m_failedChecks += !ok; });
    QSignalSpy finished(&core, &SetupRunner::setupFinished);
    if (mode == 1)
        core.startUninstall();
    else
        core.startInstall();
    if (!finished.count() && !finished.wait(60000))
        return -100;
    if (core.exitCode() == 0 && core.progressValue() != core.progressMaximum())
        return -101;
    if (core.exitCode() == 0 && core.progressMaximum() != (mode == 1 ? 200 : 256))
        return -102;
    return core.exitCode();
}

void TstSetupInstall::installReinstallUninstall()
{
    const QString projects = tvc::test::TestEnvironment::root() + "/home/TalvoCastProjects";
    QDir().mkpath(projects);
    QVERIFY(QFile(projects + "/show.json").open(QIODevice::WriteOnly));

    // First install, in Korean.
    QCOMPARE(runCore(0, {}, 1042), 0);
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
    QVERIFY(QFileInfo(installDir() + "TalvoCast_Uninstall").isExecutable());
    const QStringList entries = DesktopEntries::entryFiles();
    QCOMPARE(entries.size(), 3);
    for (const QString &entry : entries) {
        QVERIFY2(QFileInfo::exists(entry), qPrintable(entry));
        QCOMPARE(run({"desktop-file-validate", entry}), 0);
    }
    QVERIFY(readText(entries.at(1)).contains("Exec=\"" + installDir() + "TalvoCast_Uninstall\" uninstall \""
                                             + QDir::cleanPath(installDir()) + "\""));
    using tvc::platform::registryValue;
    QCOMPARE(registryValue(SetupRecords::uninstallKey(), "InstallLanguage").toString(), QString("1042"));
    QCOMPARE(registryValue(SetupRecords::productKey(), "InstallDir").toString(), installDir());
    QCOMPARE(SetupRecords::lastInstallPath(), installDir());

    // Again, declined: nothing changes.
    makePayload("2");
    QCOMPARE(runCore(0, {SetupCore::AnswerNo}), 1);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().text, QString("Do you wan't to reinstall!"));
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));

    // Again, accepted: the new version replaces the earlier one and no side folder stays.
    QCOMPARE(runCore(0, {SetupCore::AnswerYes}), 0);
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("2"));
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "applications"}));

    // A truncated package: the earlier version is kept and the run fails with 2.
    QFile package(m_payload.filePath("app.7z"));
    QVERIFY(package.resize(package.size() / 2));
    QCOMPARE(runCore(0, {SetupCore::AnswerYes}), 2);
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("2"));
    QVERIFY(QFileInfo(installDir() + "TALVOSetupLauncher").isExecutable());
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY(m_alerts.first().contains("earlier version"));
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "applications"}));

    // Uninstall keeping the user configuration (the default answer).
    const QString scenes = tvc::test::TestEnvironment::userFolder() + "/basic/scenes";
    QDir().mkpath(scenes);
    QVERIFY(QFile(scenes + "/Untitled.json").open(QIODevice::WriteOnly));
    QCOMPARE(runCore(1, {}), 0);
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(!QFileInfo::exists(installDir()));
    for (const QString &entry : entries)
        QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(QFileInfo::exists(scenes + "/Untitled.json"));
    QVERIFY(SetupRecords::lastInstallPath().isEmpty());
    QVERIFY(registryValue(SetupRecords::uninstallKey(), "UninstallString").isNull());

    // Install and uninstall removing the user configuration: it stays gone.
    makePayload("3");
    QCOMPARE(runCore(0, {}), 0);
    QCOMPARE(runCore(1, {SetupCore::AnswerYes}), 0);
    QVERIFY(!QFileInfo::exists(installDir()));
    QVERIFY(!QFileInfo::exists(tvc::test::TestEnvironment::userFolder() + "/basic"));
    QVERIFY(!QFileInfo::exists(tvc::platform::registryFilePath()));
    QVERIFY(QFileInfo::exists(projects + "/show.json"));
}

void TstSetupInstall::runningProductIsAskedAndEnded()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("TalvoCast");
    QVERIFY(QFile::copy(QStandardPaths::findExecutable("sleep"), copy));
    tvc::test::TestChildProcess product;
    product.start(copy, {"100"});
    QVERIFY(product.waitForStarted());
    QTRY_VERIFY(CommonFunctions::isProcessRunning("TalvoCast"));

    QCOMPARE(runCore(0, {SetupCore::AnswerNo}), 1);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().text, QString("You should save and close your Talvo Cast!"));
    QCOMPARE(product.state(), QProcess::Running);
    QVERIFY(!QFileInfo::exists(installDir()));

    QCOMPARE(runCore(0, {SetupCore::AnswerYes}), 0);
    QTRY_COMPARE(product.state(), QProcess::NotRunning);
    QVERIFY(QFileInfo::exists(installDir() + "TalvoCast"));
}

void TstSetupInstall::heldFileAsksAfterThreeRechecks()
{
    QCOMPARE(runCore(0, {}), 0);
    tvc::test::TestChildProcess helper;
    helper.setStandardInputFile(installDir() + "data/version.txt");
    helper.start(QStandardPaths::findExecutable("sleep"), {"100"});
    QVERIFY(helper.waitForStarted());
    QTRY_VERIFY(!CommonFunctions::getFileLockers(installDir() + "data/version.txt").isEmpty());

    QCOMPARE(runCore(0, {SetupCore::AnswerYes, SetupCore::AnswerNo}), 1);
    QCOMPARE(m_failedChecks, 4);
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(m_questions.at(1).text,
             QString("Do you want to continue while files are holding by sleep? Retry(Yes)/Cancel(No)"));
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
    helper.killAndWait();
}

void TstSetupInstall::endsOnlyProgramsOfTheInstallation()
{
    QCOMPARE(runCore(0, {}), 0);
    QTemporaryDir elsewhere;
    const QString sleep = QStandardPaths::findExecutable("sleep");
    QVERIFY(QFile::remove(installDir() + "TALVOLauncher") && QFile::copy(sleep, installDir() + "TALVOLauncher"));
    QVERIFY(QFile::copy(sleep, elsewhere.filePath("TALVOLauncher")));
    tvc::test::TestChildProcess inside, outside;
    inside.start(installDir() + "TALVOLauncher", {"100"});
    outside.start(elsewhere.filePath("TALVOLauncher"), {"100"});
    QVERIFY(inside.waitForStarted() && outside.waitForStarted());
    QTRY_COMPARE(CommonFunctions::findProcesses("TALVOLauncher").size(), 2);

    tracelog::testing::startCapture();
    QCOMPARE(runCore(0, {SetupCore::AnswerYes}), 0);
    tracelog::testing::stopCapture();
    QTRY_COMPARE(inside.state(), QProcess::NotRunning);
    QCOMPARE(outside.state(), QProcess::Running);
    bool logged = false;
    for (const auto &record : tracelog::testing::captured())
        logged |= record.module == "TalvoSetup" && record.message == "user agree reinstall";
    QVERIFY(logged);
    outside.killAndWait();
}

// An update asks nothing and keeps the earlier installation beside the new one, with the records
// the new one replaced; a failed update keeps the earlier one in place and nothing beside it.
void TstSetupInstall::updateKeepsEarlierVersion()
{
    const QString package = tvc::test::TestEnvironment::userFolder() + "/updates/package";
    const QString previous = QDir::cleanPath(installDir()) + ".previous";
    using tvc::platform::registryValue;
    QCOMPARE(runCore(0, {}, 1042, QString(), "1.0"), 0);

    makePayload("2");
    QCOMPARE(runCore(0, {}, 1033, package, "2.0"), 0);
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("2"));
    QCOMPARE(registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString(), QString("2.0"));
    QCOMPARE(readText(previous + "/data/version.txt"), QString("1"));
    QFile records(previous + "/" + SetupCore::previousRecordsName());
    QVERIFY(records.open(QIODevice::ReadOnly));
    QHash<QString, QString> saved;
    for (const QJsonValue &value : QJsonDocument::fromJson(records.readAll()).array())
        saved.insert(value["name"].toString(), value["value"].toString());
    QCOMPARE(saved.value("DisplayVersion"), QString("1.0"));
    QCOMPARE(saved.value("InstallLanguage"), QString("1042"));
    QCOMPARE(saved.value("InstallDir"), installDir());
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "TalvoCast.previous", "applications"}));

    // The next update replaces the kept folder with the one it moves aside.
    makePayload("3");
    QCOMPARE(runCore(0, {}, 1033, package, "3.0"), 0);
    QCOMPARE(readText(previous + "/data/version.txt"), QString("2"));
    QVERIFY(!QFileInfo::exists(previous + "/TalvoCast.previous"));

    // A truncated package: version 3 stays, the kept folder of the last good update too.
    QFile payload(m_payload.filePath("app.7z"));
    QVERIFY(payload.resize(payload.size() / 2));
    QCOMPARE(runCore(0, {}, 1033, package, "4.0"), 2);
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("3"));
    QVERIFY(!QFileInfo::exists(installDir() + SetupCore::previousRecordsName()));
    QCOMPARE(registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString(), QString("3.0"));
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "TalvoCast.previous", "applications"}));
}

void TstSetupInstall::updateRunIsAFolderInTheUserConfiguration_data()
{
    const QString config = tvc::test::TestEnvironment::userFolder();
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("update");
    QTest::newRow("package folder") << 0 << config + "/updates/package" << true;
    QTest::newRow("not normalised") << 0 << config + "/updates/../updates/package/" << true;
    QTest::newRow("a sibling named alike") << 0 << config + "-other/updates/package" << false;
    QTest::newRow("leaves the folder") << 0 << config + "/../elsewhere" << false;
    QTest::newRow("no folder") << 0 << QString() << false;
    QTest::newRow("uninstall") << 1 << config + "/updates/package" << false;
}

void TstSetupInstall::updateRunIsAFolderInTheUserConfiguration()
{
    QFETCH(int, mode);
    QFETCH(QString, path);
    SetupCore core;
    core.setArgumentPath(path);
    core.setMode(mode);
    QTEST(core.isUpdateRun(), "update");
}

void TstSetupInstall::folderNaming_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");
    QTest::newRow("named") << "/opt/TalvoCast" << "/opt/TalvoCast/";
    QTest::newRow("trailing slash") << "/opt/TalvoCast/" << "/opt/TalvoCast/";
    QTest::newRow("appended") << "/home/me/TalvoCastProjects" << "/home/me/TalvoCastProjects/TalvoCast/";
    QTest::newRow("other case") << "/opt/talvocast" << "/opt/talvocast/TalvoCast/";
}

void TstSetupInstall::folderNaming()
{
    QFETCH(QString, chosen);
    QTEST(SetupCore::normalizeInstallDir(chosen), "folder");
}

void TstSetupInstall::secondInstallerIsRefused()
{
    SetupCore unused;
    QCOMPARE(unused.exitCode(), 3);

    // An earlier installation makes the first installer wait on its question.
    QCOMPARE(runCore(0, {}), 0);
    tvc::test::TestChildProcess first;
    first.start(SETUP_PROGRAM, QStringList());
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(tvc::platform::NamedEvent::exists("TalvoSetUpSharedMemory"), 30000);

    QProcess second;
    second.start(SETUP_PROGRAM, QStringList());
    // Its alert is answered as a user would: Escape in the box that says it.
    QProcess user;
    user.start("xdotool", {"search", "--sync", "--name", "^Notice$", "windowfocus", "key", "Escape"});
    QVERIFY(user.waitForFinished(30000));
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 255); // -1
    QVERIFY(second.readAllStandardError().contains("Already running"));
    QCOMPARE(first.state(), QProcess::Running);

    // A crash of the first releases the lock.
    first.killAndWait();
    QVERIFY(!tvc::platform::NamedEvent::exists("TalvoSetUpSharedMemory"));
    tvc::test::TestChildProcess third;
    third.start(SETUP_PROGRAM, QStringList());
    QVERIFY(third.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(tvc::platform::NamedEvent::exists("TalvoSetUpSharedMemory"), 30000);
    QCOMPARE(third.state(), QProcess::Running);
    third.killAndWait();

    // An unknown option ends with 1.
    QProcess option;
    option.start(SETUP_PROGRAM, {"--bogus"});
    QVERIFY(option.waitForFinished(30000));
    QCOMPARE(option.exitCode(), 1);
}

TVC_TEST_MAIN_APP(QApplication, TstSetupInstall)
#include "tst_setup_install.moc"

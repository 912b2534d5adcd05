// Installing, installing again and uninstalling with a real 7z payload in a private HOME, and
// the installer's single-instance rule.
#include "CommonFunctions.h"
#include "DesktopEntries.h"
#include "FolderLock.h"
#include "NamedEvent.h"
#include "ProcessControl.h"
#include "Registry.h"
#include "SetupCore.h"
#include "SetupJournal.h"
#include "SetupTestProcesses.h"
#include "SetupWindowDriver.h"
#include "SetupRecords.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestSkip.h"

#include <tracelog-testing.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>


#include <signal.h>
#include <unistd.h>

namespace {

// One question as the installer asked it; runCore keeps them in order, so tests can check both
// their number and their wording.
struct Question {
    QString title;
    QString text;
};

// Gives the exit code, or -100 when the program did not start, did not end within 60 seconds or
// crashed. Real exit codes lie between 0 and 255, so -100 cannot be mistaken for one.
int run(const QStringList &arguments, const QString &workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(arguments.first(), arguments.mid(1));
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -100;
}

// The installation, the menu entries and the installer's side folders all live here, so listing
// this folder shows whether a run left anything behind.
QString dataHome()
{
    return tvc::test::TestEnvironment::root() + "/data";
}

QString installDir()
{
    return dataHome() + "/TalvoCast/";
}

// Empty for a file that cannot be opened, so a missing version.txt fails a comparison instead of
// stopping the test.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The ids of the processes whose command line names the text.
QList<qint64> commandLinesNaming(const QString &text)
{
    QList<qint64> found;
    // Each process has a folder in /proc named by its id; names that are not numbers are skipped.
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The arguments are separated by zero bytes, turned into blanks here so that the text can
        // be searched as one line. A process that ended since the listing has no file to open and
        // is passed over.
        if (cmdline.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ')).contains(text))
            found << pid;
    }
    return found;
}

} // namespace

// Most tests run SetupCore inside this process through runCore, which stands in for the user and
// records what was asked and told. Tests about the whole program, such as the single-instance
// rule, start the built installer instead. The kill table starts this test program a second time,
// because the run it kills must not be the test itself.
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
    void killedRunLeavesOneWholeVersion_data();
    void killedRunLeavesOneWholeVersion();
    void failedReverseIsToldAndRetried();
    void unsettledJournalEndsTheInstallerWith2();
    void unwritableMenuFolderFailsTheInstall();
    void uninstallNamesWhatItCouldNotRemove();
    void spaceNeededIsThePackagesOwn();
    void journalNamingOtherFoldersIsIgnored_data();
    void journalNamingOtherFoldersIsIgnored();
    void leftoversGoUnlessAProgramRunsFromThem();

private:
    // Builds app.7z of a program folder that says its version.
    void makePayload(const QString &version);
    // Mode 1 uninstalls, 0 installs. The answers are given in order. A path inside the user
    // configuration makes the run an update, and an empty version leaves the core's own.
    int runCore(int mode, QList<int> answers, int lcid = 1033, const QString &argumentPath = QString(),
                const QString &version = QString());

    QTemporaryDir m_payload;
    // The questions of the last runCore; the next call clears them, so they have to be checked in
    // between.
    QList<Question> m_questions;
    QStringList m_alerts;
    // How many writable checks of the last run found a file they could not have.
    int m_failedChecks = 0;
};

void TstSetupInstall::initTestCase()
{
    if (QStandardPaths::findExecutable("7z").isEmpty())
        QFAIL("7z (p7zip-full) is needed");
    limitProcessesToTestHome();
    // The uninstaller lies beside the archive, not in it; the installer copies it into the
    // installation. Nothing here runs it, so a stub will do.
    writeScript(m_payload.filePath("TalvoCast_Uninstall"), "exit 0");
}

// Runs before each test and each data row. An installation left by an earlier one would bring up
// the reinstall question and shift the answers.
void TstSetupInstall::init()
{
    QDir(dataHome()).removeRecursively();
    QDir(tvc::test::TestEnvironment::userFolder()).removeRecursively();
    QDir().mkpath(dataHome());
    QDir(tvc::test::TestEnvironment::root() + "/home/Desktop").removeRecursively();
    QDir().mkpath(tvc::test::TestEnvironment::root() + "/home/Desktop");
    makePayload("1");
}

// Packs a stub product with its version in data/version.txt. The scripts report to the home
// folder: the setup launcher its number of arguments, the studio the version it was started from.
void TstSetupInstall::makePayload(const QString &version)
{
    QTemporaryDir program;
    writeScript(program.filePath("TALVOSetupLauncher"), "echo \"$#\" > \"$HOME/launched\"");
    // Starts the studio that lies beside it, so the version reported is that of the folder the
    // launcher ran from.
    writeScript(program.filePath("TALVOLauncher"), "exec \"$(dirname \"$0\")/TalvoCast\"");
    // The studio says which version started.
    writeScript(program.filePath("TalvoCast"), "cat \"$(dirname \"$0\")/data/version.txt\" > \"$HOME/started\"");
    // The empty folder is packed too; the test of a failing uninstall locks it later.
    QDir().mkpath(program.filePath("data/locale"));
    QFile file(program.filePath("data/version.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(version.toUtf8());
    // Has to be on disk before 7z reads it.
    file.close();
    // 7z adds to an existing archive, so a payload from before would be mixed in.
    QFile::remove(m_payload.filePath("app.7z"));
    QCOMPARE(run({"7z", "a", "-bd", m_payload.filePath("app.7z"), "."}, program.path()), 0);
}

// Runs one install or uninstall to its end and returns its exit code. Negative codes are the
// helper's own: -100 for no end within 60 seconds, -101 for a success whose progress stopped
// short, -102 for a success with an unexpected number of steps.
int TstSetupInstall::runCore(int mode, QList<int> answers, int lcid, const QString &argumentPath, const QString &version)
{
    m_questions.clear();
    m_alerts.clear();
    m_failedChecks = 0;
    // A new core for each run, so what one run has to know of another comes from the disk and the
    // records, as it does for a user.
    SetupCore core;
    core.setPayloadDir(m_payload.path());
    core.setLanguageLcid(lcid);
    core.setArgumentPath(argumentPath);
    if (!version.isEmpty())
        core.setVersion(version);
    core.setMode(mode);
    // Hands out the answers one by one and says No once they run out. A question that a test did
    // not expect therefore usually shows as exit code 1, and the list shows its text.
    core.setAskFunction([&](const QString &title, const QString &text, const QString &, const QString &) {
        m_questions.append({title, text});
        return answers.isEmpty() ? int(SetupCore::AnswerNo) : answers.takeFirst();
    });
    core.setAlertFunction([&](const QString &, const QString &text) { m_alerts.append(text); });
    connect(&core, &SetupCore::writableCheckFinished, this, [&](const QString &, bool ok) { m_failedChecks += !ok; });
    // Created before the start, because the run may finish inside the start call. For the same
    // reason the count is asked first below: wait sees only signals that are still to come.
    QSignalSpy finished(&core, &SetupRunner::setupFinished);
    if (mode == 1)
        core.startUninstall();
    else
        core.startInstall();
    if (!finished.count() && !finished.wait(60000))
        return -100;
    // A run that reports success must have filled its progress bar. Failed and declined runs may
    // stop anywhere.
    if (core.exitCode() == 0 && core.progressValue() != core.progressMaximum())
        return -101;
    // Uninstalling counts to 200 and installing to 256.
    if (core.exitCode() == 0 && core.progressMaximum() != (mode == 1 ? 200 : 256))
        return -102;
    return core.exitCode();
}

// A whole life of one installation in a single test. Each step starts from what the one before
// left, so a step cannot be moved or dropped without changing the expected versions.
void TstSetupInstall::installReinstallUninstall()
{
    const QString projects = tvc::test::TestEnvironment::root() + "/home/TalvoCastProjects";
    QDir().mkpath(projects);
    QVERIFY(QFile(projects + "/show.json").open(QIODevice::WriteOnly));

    // First install, in Korean.
    QCOMPARE(runCore(0, {}, 1042), 0);
    // Nothing is installed yet, so there is nothing to ask.
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
    QVERIFY(QFileInfo(installDir() + "TalvoCast_Uninstall").isExecutable());
    const QStringList entries = DesktopEntries::entryFiles();
    QCOMPARE(entries.size(), 3);
    // A missing desktop-file-validate gives -100 and fails here as well, so the tool is needed.
    for (const QString &entry : entries) {
        QVERIFY2(QFileInfo::exists(entry), qPrintable(entry));
        QCOMPARE(run({"desktop-file-validate", entry}), 0);
    }
    // The folder is passed without its closing slash, both paths in quotes:
    // Exec=".../TalvoCast/TalvoCast_Uninstall" uninstall ".../TalvoCast".
    QVERIFY(readText(entries.at(1)).contains("Exec=\"" + installDir() + "TalvoCast_Uninstall\" uninstall \""
                                             + QDir::cleanPath(installDir()) + "\""));
    using tvc::platform::registryValue;
    QCOMPARE(registryValue(SetupRecords::uninstallKey(), "InstallLanguage").toString(), QString("1042"));
    QCOMPARE(registryValue(SetupRecords::productKey(), "InstallDir").toString(), installDir());
    QCOMPARE(SetupRecords::lastInstallPath(), installDir());

    // Again, declined: nothing changes.
    makePayload("2");
    // Declining ends with 1, told apart from a failure's 2.
    QCOMPARE(runCore(0, {SetupCore::AnswerNo}), 1);
    QCOMPARE(m_questions.size(), 1);
    // Compared letter by letter, so the wording in the program and here has to change together.
    QCOMPARE(m_questions.first().text, QString("Do you wan't to reinstall!"));
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));

    // Again, accepted: the new version replaces the earlier one and no side folder stays.
    QCOMPARE(runCore(0, {SetupCore::AnswerYes}), 0);
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("2"));
    // Hidden entries are listed because the side folders begin with a dot. Sorting by name puts
    // capitals first, hence TalvoCast before applications.
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "applications"}));

    // A truncated package: the earlier version is kept and the run fails with 2.
    QFile package(m_payload.filePath("app.7z"));
    // Half of the file is enough to break it: a 7z archive keeps its index at the end.
    QVERIFY(package.resize(package.size() / 2));
    // The user agrees and the package then turns out to be broken. The run has to end with the old
    // version whole, not with a half-unpacked new one.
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
    // An empty file in the user configuration; its survival shows that the default answer keeps
    // the settings.
    QVERIFY(QFile(scenes + "/Untitled.json").open(QIODevice::WriteOnly));
    // What the launcher noted of an updated version goes with the records.
    QVERIFY(tvc::platform::setRegistryValue(SetupRecords::launcherKey(), SetupRecords::kUpdatedVersion, "2"));
    QVERIFY(tvc::platform::setRegistryValue(SetupRecords::launcherKey(), SetupRecords::kFailureTold, "2"));
    // No answers are given, so the one question gets No.
    QCOMPARE(runCore(1, {}), 0);
    QCOMPARE(m_questions.size(), 1);
    for (const char *name : {SetupRecords::kUpdatedVersion, SetupRecords::kFailureTold})
        QVERIFY(registryValue(SetupRecords::launcherKey(), name).isNull());
    QVERIFY(!QFileInfo::exists(installDir()));
    for (const QString &entry : entries)
        QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(QFileInfo::exists(scenes + "/Untitled.json"));
    QVERIFY(SetupRecords::lastInstallPath().isEmpty());
    QVERIFY(registryValue(SetupRecords::uninstallKey(), "UninstallString").isNull());

    // Install and uninstall removing the user configuration: it stays gone.
    makePayload("3");
    // Passing with no answers also proves that the uninstall left nothing that counts as an
    // installation: a reinstall question would be declined and give 1.
    QCOMPARE(runCore(0, {}), 0);
    QCOMPARE(runCore(1, {SetupCore::AnswerYes}), 0);
    QVERIFY(!QFileInfo::exists(installDir()));
    QVERIFY(!QFileInfo::exists(tvc::test::TestEnvironment::userFolder() + "/basic"));
    // The registry is a file as well, and saying Yes removes it. Anything that wrote a record
    // after the clean-up would bring it back.
    QVERIFY(!QFileInfo::exists(tvc::platform::registryFilePath()));
    QVERIFY(QFileInfo::exists(projects + "/show.json"));
}

// Only the studio of the installation being replaced is asked about; one elsewhere runs on.
void TstSetupInstall::runningProductIsAskedAndEnded()
{
    // Version 1 is installed first, so that a studio can run from inside the installation.
    QCOMPARE(runCore(0, {}), 0);
    QTemporaryDir elsewhere;
    const QString sleep = QStandardPaths::findExecutable("sleep");
    // A copy of sleep replaces the script. A running script shows up as its shell, while the copy
    // is a process whose own program file lies in the installation.
    QVERIFY(QFile::remove(installDir() + "TalvoCast") && QFile::copy(sleep, installDir() + "TalvoCast"));
    QVERIFY(QFile::copy(sleep, elsewhere.filePath("TalvoCast")));
    tvc::test::TestChildProcess product, other;
    product.start(installDir() + "TalvoCast", {"100"});
    other.start(elsewhere.filePath("TalvoCast"), {"100"});
    QVERIFY(product.waitForStarted() && other.waitForStarted());
    // Both have to be visible to the installer before it runs, or it could pass without having
    // seen them.
    QTRY_COMPARE(CommonFunctions::findProcesses("TalvoCast").size(), 2);

    // Yes to reinstalling, No to closing the studio: the run stops with 1 and the studio keeps
    // running.
    QCOMPARE(runCore(0, {SetupCore::AnswerYes, SetupCore::AnswerNo}), 1);
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(m_questions.last().text, QString("You should save and close your Talvo Cast!"));
    QCOMPARE(product.state(), QProcess::Running);

    // Now the studio is ended and its file replaced, while the one of the same name elsewhere
    // stays.
    QCOMPARE(runCore(0, {SetupCore::AnswerYes, SetupCore::AnswerYes}), 0);
    QTRY_COMPARE(product.state(), QProcess::NotRunning);
    QCOMPARE(other.state(), QProcess::Running);
    QVERIFY(QFileInfo::exists(installDir() + "TalvoCast"));
    other.killAndWait();

    // A first install asks nothing about a studio of another build.
    tvc::test::TestChildProcess third;
    third.start(elsewhere.filePath("TalvoCast"), {"100"});
    QVERIFY(third.waitForStarted());
    QCOMPARE(runCore(1, {}), 0);
    // runCore clears the questions at its start, so the empty list below speaks of this install,
    // not of the uninstall before it.
    QCOMPARE(runCore(0, {}), 0);
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(third.state(), QProcess::Running);
    third.killAndWait();
}

// A foreign program that merely has a file of the installation open is not ended. The run checks
// again by itself and then asks, naming the holder.
void TstSetupInstall::heldFileAsksAfterThreeRechecks()
{
    QCOMPARE(runCore(0, {}), 0);
    tvc::test::TestChildProcess helper;
    // Reading its input from version.txt keeps that file open for as long as sleep runs.
    helper.setStandardInputFile(installDir() + "data/version.txt");
    helper.start(QStandardPaths::findExecutable("sleep"), {"100"});
    QVERIFY(helper.waitForStarted());
    QTRY_VERIFY(!CommonFunctions::getFileLockers(installDir() + "data/version.txt").isEmpty());

    QCOMPARE(runCore(0, {SetupCore::AnswerYes, SetupCore::AnswerNo}), 1);
    // The first check and three rechecks, each failing: 1 + 3 = 4.
    QCOMPARE(m_failedChecks, 4);
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(m_questions.at(1).text,
             QString("Do you want to continue while files are holding by sleep? Retry(Yes)/Cancel(No)"));
    // Cancelling comes before anything is replaced.
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
    helper.killAndWait();
}

// The launcher is ended without a question, unlike the studio. Its program path decides, not its
// name: the one running elsewhere has the same name and has to survive.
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

    // Captures just the run under test, so the message searched for below cannot come from the
    // first install.
    tracelog::testing::startCapture();
    // One Yes, for the reinstall. A second question would be declined and the code would be 1.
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
    // A folder in the user configuration as the argument is what turns these installs into
    // updates.
    const QString package = tvc::test::TestEnvironment::userFolder() + "/updates/package";
    const QString previous = QDir::cleanPath(installDir()) + ".previous";
    using tvc::platform::registryValue;
    // Language 1042 and version 1.0 differ from what the update writes, so the saved records show
    // which run they come from.
    QCOMPARE(runCore(0, {}, 1042, QString(), "1.0"), 0);

    makePayload("2");
    QCOMPARE(runCore(0, {}, 1033, package, "2.0"), 0);
    // An installation is there, and still no question: the user has already agreed to the update.
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("2"));
    QCOMPARE(registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString(), QString("2.0"));
    QCOMPARE(readText(previous + "/data/version.txt"), QString("1"));
    // The replaced records travel inside the kept folder as a JSON array of name and value pairs,
    // so folder and records can be put back together.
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
    // The folder moved aside must not carry the older kept one inside it, or each update would add
    // a layer.
    QVERIFY(!QFileInfo::exists(previous + "/TalvoCast.previous"));

    // A truncated package: version 3 stays, the kept folder of the last good update too.
    QFile payload(m_payload.filePath("app.7z"));
    QVERIFY(payload.resize(payload.size() / 2));
    QCOMPARE(runCore(0, {}, 1033, package, "4.0"), 2);
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("3"));
    // The records are written for the folder being moved aside. After a failure that folder is the
    // installation again and must not hold them.
    QVERIFY(!QFileInfo::exists(installDir() + SetupCore::previousRecordsName()));
    QCOMPARE(registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString(), QString("3.0"));
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "TalvoCast.previous", "applications"}));
}

// The path has to be normalised before it is compared. "/updates/../updates/package/" looks odd
// but lies inside, while "/../elsewhere" starts with the configuration's path and leaves it. The
// "-other" sibling shares the leading letters, so the comparison has to respect folder borders.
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

// Asks the core without starting a run, setting path and mode in the same order as runCore.
void TstSetupInstall::updateRunIsAFolderInTheUserConfiguration()
{
    QFETCH(int, mode);
    QFETCH(QString, path);
    SetupCore core;
    core.setArgumentPath(path);
    core.setMode(mode);
    QTEST(core.isUpdateRun(), "update");
}

// The product's folder name is appended unless the last part of the path is exactly that name.
// TalvoCastProjects merely begins with it and talvocast differs in case, so both get a folder of
// their own inside.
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

// Uses the built program throughout, since the rule is about separate processes that share a named
// lock.
void TstSetupInstall::secondInstallerIsRefused()
{
    SetupCore unused;
    // A core that has not run reports 3, apart from 0 for success, 1 for declined and 2 for
    // failed, so a missing run cannot pass for one of these.
    QCOMPARE(unused.exitCode(), 3);

    // An earlier installation makes the first installer wait on its question.
    QCOMPARE(runCore(0, {}), 0);
    tvc::test::TestChildProcess first;
    first.start(tvc::test::treePathUtf8(SETUP_PROGRAM), QStringList());
    QVERIFY(first.waitForStarted());
    // The name exists once the first installer holds it. Starting the second any earlier could let
    // that one win.
    QTRY_VERIFY_WITH_TIMEOUT(tvc::platform::NamedEvent::exists("TalvoSetUpSharedMemory"), 30000);

    QProcess second;
    second.start(tvc::test::treePathUtf8(SETUP_PROGRAM), QStringList());
    QVERIFY(second.waitForStarted());
    // Its alert is answered as a user would: Escape in the box that says it, found as the second
    // installer's one window (its title is "Notice — Install"), pressed until the box has taken it.
    const QString box = windowOf(second.processId());
    QVERIFY(!box.isEmpty());
    QVERIFY(keyUntil(box, QStringLiteral("Escape"), [&] { return second.state() == QProcess::NotRunning; }));
    // An exit status keeps its low eight bits, so -1 arrives as 255.
    QCOMPARE(second.exitCode(), 255); // -1
    QVERIFY(second.readAllStandardError().contains("Already running"));
    QCOMPARE(first.state(), QProcess::Running);

    // A crash of the first releases the lock.
    first.killAndWait();
    // Asked once, without polling: the lock has to end with the process that held it, however that
    // ended.
    QVERIFY(!tvc::platform::NamedEvent::exists("TalvoSetUpSharedMemory"));
    tvc::test::TestChildProcess third;
    third.start(tvc::test::treePathUtf8(SETUP_PROGRAM), QStringList());
    QVERIFY(third.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(tvc::platform::NamedEvent::exists("TalvoSetUpSharedMemory"), 30000);
    QCOMPARE(third.state(), QProcess::Running);
    third.killAndWait();

    // An unknown option ends with 1.
    QProcess option;
    // The instance before has been killed, so the code comes from the option and not from the
    // single-instance rule.
    option.start(tvc::test::treePathUtf8(SETUP_PROGRAM), {"--bogus"});
    QVERIFY(option.waitForFinished(30000));
    QCOMPARE(option.exitCode(), 1);
}

// The kill table: a run of the installer in a process of its own, ended by SIGKILL at a step (the
// test build's TVC_SETUP_KILL_AT), then the next start of the installer or of the launcher. After
// each exactly one whole version is installed and starts, and nothing else is left beside it.
void TstSetupInstall::killedRunLeavesOneWholeVersion_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("version"); // what is installed afterwards; empty: nothing
    QTest::addColumn<QStringList>("beside");
    // What may lie in the data folder afterwards. The second list adds the earlier version that an
    // update keeps.
    const QStringList alone{"TalvoCast", "applications"};
    const QStringList kept{"TalvoCast", "TalvoCast.previous", "applications"};
    for (const char *next : {"installer", "launcher"}) {
        // Puts the kind of next start into the row's name, so the same kill point can appear once
        // for the installer and once for the launcher.
        const auto row = [next](const char *name) -> QTestData & { return QTest::addRow("%s, next %s", name, next); };
        row("first install killed unpacking") << "first" << "unpacking" << next << "" << QStringList{};
        // A whole staged copy is put in place.
        row("first install killed staged") << "first" << "staged" << next << "2" << alone;
        row("first install killed moved in") << "first" << "firstRename" << next << "2" << alone;
        row("first install killed at the entries") << "first" << "shortcuts" << next << "2" << alone;
        // Up to the staged copy a reinstall falls back to version 1; from the first rename on it
        // is carried forward to 2. The first install above differs at "staged", where there is no
        // earlier version to fall back to.
        row("reinstall killed unpacking") << "again" << "unpacking" << next << "1" << alone;
        row("reinstall killed staged") << "again" << "staged" << next << "1" << alone;
        row("reinstall killed at the first rename") << "again" << "firstRename" << next << "2" << alone;
        row("reinstall killed at the second rename") << "again" << "secondRename" << next << "2" << alone;
        row("reinstall killed at the entries") << "again" << "shortcuts" << next << "2" << alone;
        row("reinstall killed after the records") << "again" << "records" << next << "2" << alone;
        row("update killed unpacking") << "update" << "unpacking" << next << "1" << alone;
        // The launcher then starts the new studio, which ends before it shows: version 1 comes back.
        const bool launcher = QByteArray(next) == "launcher";
        // The installer completes the update and keeps version 1 beside it. With the launcher,
        // version 1 ends up installed again and nothing stays beside it.
        row("update killed at the second rename") << "update" << "secondRename" << next << (launcher ? "1" : "2")
                                                  << (launcher ? alone : kept);
        row("update killed after the records") << "update" << "records" << next << (launcher ? "1" : "2")
                                               << (launcher ? alone : kept);
        // Uninstalling turns at the move of the folder: before it the installation is made whole
        // again, after it the removal is completed. The emptied applications folder stays.
        row("uninstall killed at the entries") << "uninstall" << "uninstallEntries" << next << "1" << alone;
        row("uninstall killed moving the folder") << "uninstall" << "uninstallFolder" << next << ""
                                                  << QStringList{"applications"};
        row("uninstall killed at the records") << "uninstall" << "uninstallRecords" << next << ""
                                               << QStringList{"applications"};
    }
}

// Three acts: a child process is killed at the named point, the next start cleans up after it, and
// then the disk, the records and the menu entries are compared with what the row expects.
void TstSetupInstall::killedRunLeavesOneWholeVersion()
{
    QFETCH(QString, kind);
    QFETCH(QString, point);
    QFETCH(QString, next);
    QFETCH(QString, version);
    QFETCH(QStringList, beside);
    const QString package = tvc::test::TestEnvironment::userFolder() + "/updates/package";
    if (kind != "first")
        QCOMPARE(runCore(0, {}, 1033, QString(), "1"), 0);
    // Taken before the killed run, for the comparison at the end.
    const QJsonObject entriesBefore = DesktopEntries::saveEntries();
    makePayload("2");

    QProcess child;
    // The child is this same program. The variables tell its main what to run and where to stop,
    // and the payload lies in this process's temporary folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TVC_SETUP_KILL_CHILD", kind);
    environment.insert("TVC_SETUP_KILL_AT", point);
    environment.insert("TVC_SETUP_PAYLOAD", m_payload.path());
    environment.insert("TVC_SETUP_UPDATE_FOLDER", package);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    // Passes on what the child prints, so a failing row shows its messages in the test's own
    // output.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    // For a process ended by a signal QProcess gives the signal's number as the exit code. Both
    // checks together prove that the kill point was reached: a run that missed it would have ended
    // normally.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), int(SIGKILL));
    // Nothing of it runs on: its 7z ended with it.
    QTRY_VERIFY_WITH_TIMEOUT(commandLinesNaming(m_payload.filePath("app.7z")).isEmpty(), 20000);

    // Anything read from this file later was therefore written after the kill.
    QFile::remove(tvc::test::TestEnvironment::root() + "/home/started");
    // What a killed update of the launcher leaves (over 1 MB each): the next start deletes them.
    const QString updates = tvc::test::TestEnvironment::userFolder() + "/updates";
    for (const QString &file : {package + "/app.7z", updates + "/update-package.zip"}) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile big(file);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 2 << 20 is 2 MiB. Resizing sets the length without writing the content.
        QVERIFY(big.resize(2 << 20));
    }
    // The installer's part is just the recovery it does at its start; no install follows. The mode
    // matches the run that was killed.
    if (next == "installer") {
        SetupCore core;
        core.setMode(kind == "uninstall" ? 1 : 0);
        QVERIFY(core.recoverUnfinishedRuns());
    } else {
        // The launcher from the menu entry, where the installation is.
        QProcess launcher;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without DISPLAY the launcher cannot open a window on the host's screen, and its messages
        // are read from its output.
        env.remove("DISPLAY");
        launcher.setProcessEnvironment(env);
        launcher.start(tvc::test::treePathUtf8(TVC_LAUNCHER_PROGRAM), {"--studio-program=" + installDir() + "TalvoCast"});
        QVERIFY(launcher.waitForFinished(60000));
        const QString said = QString::fromUtf8(launcher.readAllStandardOutput());
        QVERIFY2(said.contains("was found"), qPrintable(said));
    }
    const QString started = tvc::test::TestEnvironment::root() + "/home/started";
    // Recovery by the installer does not start the studio, so the test does, to see that the
    // installed version runs.
    if (next == "installer" && !version.isEmpty())
        QCOMPARE(run({installDir() + "TalvoCast"}), 0);

    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), beside);
    QVERIFY(!QFileInfo::exists(package));
    QVERIFY(!QFileInfo::exists(updates + "/update-package.zip"));
    // Nothing should be installed: the folder, the records and the menu entries have to be gone
    // together. The checks of a whole version below would not apply.
    if (version.isEmpty()) {
        QVERIFY(!QFileInfo::exists(installDir()));
        QVERIFY(SetupRecords::lastInstallPath().isEmpty());
        QVERIFY(!QFileInfo::exists(started));
        for (const QString &entry : DesktopEntries::entryFiles())
            QVERIFY2(!QFileInfo::exists(entry), qPrintable(entry));
        return;
    }
    // The launcher started what recovery left; an update's new studio first, as the launcher does.
    const bool rolledBack = next == "launcher" && kind == "update" && point != "unpacking";
    // Polled, since the studio is started by another process. After a rollback the file still says
    // 2, from the new studio's short run, while the version installed is 1.
    QTRY_COMPARE_WITH_TIMEOUT(readText(started), rolledBack ? QString("2") : version, 20000);
    // Whole: the programs, the uninstaller, the icon, the records and entries of that version.
    QCOMPARE(readText(installDir() + "data/version.txt"), version);
    for (const char *file : {"TalvoCast", "TALVOSetupLauncher", "TalvoCast_Uninstall"})
        QVERIFY2(QFileInfo(installDir() + file).isExecutable(), file);
    QVERIFY(QFileInfo(installDir() + "TalvoCast.png").size() > 0);
    using tvc::platform::registryValue;
    // The record has to match the files. That is why the first install was made as version "1" and
    // the child installs as "2".
    QCOMPARE(registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString(), version);
    QCOMPARE(SetupRecords::lastInstallPath(), installDir());
    const QStringList entries = DesktopEntries::entryFiles();
    for (const QString &entry : entries) {
        QVERIFY2(QFileInfo::exists(entry), qPrintable(entry));
        QVERIFY(readText(entry).contains(installDir()));
    }
    // The entries depend on the folder and not on the version, so they have to come out identical
    // whichever version stayed. A first install had none to compare with.
    if (kind != "first")
        QCOMPARE(DesktopEntries::saveEntries(), entriesBefore);
    if (beside.contains("TalvoCast.previous"))
        QCOMPARE(readText(QDir::cleanPath(installDir()) + ".previous/data/version.txt"), QString("1"));
}

// A record that cannot be written fails the run: the earlier version, its records and its entries
// stay as they were, and the run ends with 2. The registry file's folder takes no new file (the
// registry is replaced in one piece): read-only, and immutable where the test runs as root.
void TstSetupInstall::failedReverseIsToldAndRetried()
{
    // Gives the failed update a version, records and entries to return to.
    QCOMPARE(runCore(0, {}, 1033, QString(), "1"), 0);
    const QJsonObject entriesBefore = DesktopEntries::saveEntries();
    makePayload("2");
    const QString folder = QFileInfo(tvc::platform::registryFilePath()).absolutePath();
    const QFile::Permissions permissions = QFile::permissions(folder);
    // Where locking does not hold, as for a user who passes permissions, the test would prove
    // nothing. It puts the permissions back and fails with the remedy.
    if (!tvc::test::lockFolder(folder)) {
        QFile::setPermissions(folder, permissions);
        QFAIL("this user passes folder permissions: as root, set TVC_TEST_UNPRIVILEGED=1");
    }
    // The code is kept and compared later: a failing check leaves the test at once, and the folder
    // would stay locked for the tests after it.
    const int code = runCore(0, {}, 1033, tvc::test::TestEnvironment::userFolder() + "/updates/package", "2");
    QVERIFY(QFile::setPermissions(folder, permissions));
    QCOMPARE(code, 2);
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
    QCOMPARE(tvc::platform::registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString(), QString("1"));
    QCOMPARE(DesktopEntries::saveEntries(), entriesBefore);
    // The reverse could not write the records back either: the run says so, names where the rest
    // lies, and keeps its journal for the next start, which settles it.
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY2(!m_alerts.first().contains("is kept"), qPrintable(m_alerts.first()));
    QVERIFY2(m_alerts.first().contains("could not be put back completely") && m_alerts.first().contains(dataHome()),
             qPrintable(m_alerts.first()));
    // The journal is the one extra entry: no staged or moved folder is left, just the note that
    // the records are still open.
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{".TalvoCast.journal", "TalvoCast", "applications"}));
    // The folder is writable again, so the same recovery that a next start makes can finish and
    // remove the journal.
    QVERIFY(SetupJournal::recoverBeside(installDir(), [](const QString &) {}));
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "applications"}));
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
    QCOMPARE(tvc::platform::registryValue(SetupRecords::uninstallKey(), "DisplayVersion").toString(), QString("1"));
}

// The menu entries cannot be written: no whole installation, so the run fails and leaves nothing.
void TstSetupInstall::unwritableMenuFolderFailsTheInstall()
{
    // Made and locked beforehand, so the install gets past its files and fails at the entries.
    const QString applications = DesktopEntries::applicationsDir();
    QVERIFY(QDir().mkpath(applications));
    if (!tvc::test::lockFolder(applications)) {
        tvc::test::unlockFolder(applications);
        QFAIL("this user passes folder permissions: as root, set TVC_TEST_UNPRIVILEGED=1");
    }
    const int code = runCore(0, {});
    // Unlocked before the first check, since a failed check would leave it locked.
    tvc::test::unlockFolder(applications);
    QCOMPARE(code, 2);
    // One alert with the plain text: there is no earlier version it could speak of.
    QCOMPARE(m_alerts, QStringList{"The installation failed."});
    QVERIFY(!QFileInfo::exists(installDir()));
    QVERIFY(SetupRecords::lastInstallPath().isEmpty());
    // The program folder was already unpacked by then, so this shows that it was taken back.
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             QStringList{"applications"});
    // The positive control: with the folder writable again the same install passes.
    m_alerts.clear();
    // Shows that the lock alone made the run above fail.
    QCOMPARE(runCore(0, {}), 0);
    QVERIFY(QFileInfo::exists(installDir() + "TALVOSetupLauncher"));
}

// A file the uninstall cannot delete: the rest goes, and the run ends as a failure naming it.
void TstSetupInstall::uninstallNamesWhatItCouldNotRemove()
{
    QCOMPARE(runCore(0, {}), 0);
    // Deleting a file takes write permission on the folder that holds it, so locking this folder
    // protects the file inside.
    const QString held = installDir() + "data/locale";
    QVERIFY(QFile(held + "/en-US.ini").open(QIODevice::WriteOnly));
    if (!tvc::test::lockFolder(held)) {
        tvc::test::unlockFolder(held);
        QFAIL("this user passes folder permissions: as root, set TVC_TEST_UNPRIVILEGED=1");
    }
    const int code = runCore(1, {});
    // Wherever the uninstall moved it, the locked folder is unlocked for the clean-up.
    QStringList locked;
    // The uninstall may have moved the installation under a hidden name, so the folder is searched
    // for by its own name, hidden ones included.
    QDirIterator it(dataHome(), {"locale"}, QDir::Dirs | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        locked << it.next();
    for (const QString &folder : qAsConst(locked))
        tvc::test::unlockFolder(folder);
    QCOMPARE(code, 2);
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY2(m_alerts.first().startsWith("Talvo Cast could not be removed completely. These are left:"),
             qPrintable(m_alerts.first()));
    QCOMPARE(locked.size(), 1);
    // The alert has to name the place where the file is now, not where it was installed, or the
    // user could not find it.
    QVERIFY2(m_alerts.first().contains(locked.first() + "/en-US.ini"), qPrintable(m_alerts.first()));
    // What could go is gone: the entries, the records, the launcher.
    QVERIFY(SetupRecords::lastInstallPath().isEmpty());
    for (const QString &entry : DesktopEntries::entryFiles())
        QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!QFileInfo::exists(installDir() + "TALVOSetupLauncher"));
    // Removes the data folder that held the locked one, now that it can be deleted.
    for (const QString &folder : qAsConst(locked))
        QDir(QFileInfo(folder).absolutePath()).removeRecursively();
}

// The free space an install asks for follows its package, not a fixed figure.
void TstSetupInstall::spaceNeededIsThePackagesOwn()
{
    // Builds a payload of known size instead of using makePayload, so the installer's figure can
    // be compared to the byte.
    QTemporaryDir program;
    // 3 << 20 is 3 MiB. The bytes start out undefined and the loop sets each of them.
    QByteArray noise(3 << 20, Qt::Uninitialized);
    // The product is formed in 64 bits: at the last index it is 3145727 * 7919, about 24.9
    // billion, far beyond an int.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((qint64(i) * 7919) >> 3);
    QFile big(program.filePath("TalvoCast"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QCOMPARE(big.write(noise), qint64(noise.size()));
    big.close();
    writeScript(program.filePath("TALVOSetupLauncher"), "exit 0");
    QFile::remove(m_payload.filePath("app.7z"));
    QCOMPARE(run({"7z", "a", "-bd", m_payload.filePath("app.7z"), "."}, program.path()), 0);
    SetupCore core;
    core.setPayloadDir(m_payload.path());
    const qint64 unpacked = core.payloadUnpackedBytes();
    // The unpacked size is the sum of the two files; the archive's own, packed size plays no part.
    QCOMPARE(unpacked, qint64(noise.size()) + QFileInfo(program.filePath("TALVOSetupLauncher")).size());
    const qint64 needed = SetupCore::requiredFreeBytes(unpacked);
    QVERIFY(needed > unpacked);
    // The need lies above the unpacked size, yet for 3 MiB below 100 MiB, well under the fixed 600
    // MiB used for an unknown size.
    QVERIFY2(needed < qint64(100) << 20, qPrintable(QString::number(needed)));
    // A payload that cannot be listed asks for the rule of old.
    core.setPayloadDir(program.path());
    // This folder holds no app.7z, so the size is -1 for unknown, and -1 leads to 600 MiB in the
    // next line.
    QCOMPARE(core.payloadUnpackedBytes(), qint64(-1));
    QCOMPARE(SetupCore::requiredFreeBytes(-1), qint64(600) << 20);
}

// A journal whose run cannot be settled (a rollback whose folders cannot be exchanged) stays: the
// installer starts no run over it, says what is left and where, and ends with 2. The first start
// that can settle it does, and the journal goes.
void TstSetupInstall::unsettledJournalEndsTheInstallerWith2()
{
    // The state is built by hand: version 1 installed, version 0 kept beside it, and a journal
    // saying that a rollback stopped at the exchange of the two.
    QCOMPARE(runCore(0, {}, 1033, QString(), "1"), 0);
    const QString target = QDir::cleanPath(installDir());
    const QString previous = target + ".previous";
    QVERIFY(QDir().mkpath(previous + "/data"));
    QFile version(previous + "/data/version.txt");
    QVERIFY(version.open(QIODevice::WriteOnly) && version.write("0") == 1);
    version.close();
    // The kept folder needs its saved records, since a rollback restores files and records
    // together.
    const QJsonArray records = tvc::platform::saveRegistryValues(SetupRecords::uninstallKey(), {"DisplayVersion"});
    QFile saved(previous + "/" + SetupJournal::previousRecordsName());
    QVERIFY(saved.open(QIODevice::WriteOnly));
    saved.write(QJsonDocument(records).toJson());
    saved.close();
    const QString side = dataHome() + "/.TalvoCast-";
    // The journal's run has to count as ended: process 1 exists on Linux, but no program runs from
    // /nonexistent. The side folders follow the names that belong to this installation.
    const QJsonObject journal{{"operation", "restore"}, {"id", "x"}, {"pid", 1}, {"program", "/nonexistent"},
                              {"target", target}, {"staging", side + "staging-1"}, {"aside", side + "previous-1"},
                              {"previous", previous}, {"removing", side + "removing-1"}, {"step", "exchange"},
                              {"records", records}};
    QFile file(SetupJournal::pathBeside(installDir()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(journal).toJson());
    file.close();

    // Nothing can move in the folder that holds the installation.
    const QString folder = dataHome();
    const QFile::Permissions permissions = QFile::permissions(folder);
    // The exchange renames folders inside this one, which a locked folder refuses.
    if (!tvc::test::lockFolder(folder)) {
        QFile::setPermissions(folder, permissions);
        QFAIL("this user passes folder permissions: as root, set TVC_TEST_UNPRIVILEGED=1");
    }
    tvc::test::TestChildProcess setup;
    setup.start(tvc::test::treePathUtf8(SETUP_PROGRAM), QStringList());
    QVERIFY(setup.waitForStarted());
    const QString box = windowOf(setup.processId());
    // The result is kept instead of checked, so that the permissions are restored before any check
    // can leave the test.
    const bool answered = !box.isEmpty()
        && keyUntil(box, QStringLiteral("Escape"), [&] { return setup.state() == QProcess::NotRunning; });
    QVERIFY(QFile::setPermissions(folder, permissions));
    QVERIFY(answered);
    QCOMPARE(setup.exitCode(), 2);
    const QString said = QString::fromLocal8Bit(setup.readAllStandardError());
    // The message has to give the journal's path, so the user knows which run is meant and where
    // its rest lies.
    QVERIFY2(said.contains("could not be settled") && said.contains(file.fileName()), qPrintable(said));
    QVERIFY(file.exists());
    // A rollback that could not be done leaves the present version untouched.
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));

    SetupCore core;
    // The same journal, now in a writable folder: the rollback completes.
    QVERIFY(core.recoverUnfinishedRuns());
    QVERIFY(core.recoveryLeft().isEmpty());
    QVERIFY(!file.exists());
    // Version 0 is the kept one, so the exchange really took place and the journal was not merely
    // deleted.
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("0"));
    QCOMPARE(QDir(dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"TalvoCast", "applications"}));
}

// A journal is acted on only for the folder it lies beside and that folder's own side folders.
void TstSetupInstall::journalNamingOtherFoldersIsIgnored_data()
{
    // Each row names the journal entry that is pointed at a foreign folder; the others stay
    // correct, so the refusal has to come from that one.
    QTest::addColumn<QString>("key");
    QTest::newRow("staging elsewhere") << "staging";
    QTest::newRow("aside elsewhere") << "aside";
    QTest::newRow("another target") << "target";
}

void TstSetupInstall::journalNamingOtherFoldersIsIgnored()
{
    QFETCH(QString, key);
    QCOMPARE(runCore(0, {}, 1033, QString(), "1"), 0);
    // A folder of the user's outside the data folder, which acting on the journal would move or
    // delete.
    const QString other = tvc::test::TestEnvironment::root() + "/home/keep-me";
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QFile(other + "/file").open(QIODevice::WriteOnly));
    const QString side = dataHome() + "/.TalvoCast-";
    QJsonObject journal{{"operation", "install"}, {"id", "x"}, {"pid", 1}, {"program", "/nonexistent"},
                        {"target", QDir::cleanPath(installDir())}, {"staging", side + "staging-1"},
                        {"aside", side + "previous-1"}, {"previous", QDir::cleanPath(installDir()) + ".previous"},
                        {"removing", side + "removing-1"}, {"step", "swap"}};
    // The staging path begins like a real side folder. Its first ".." leaves staging-1 and the
    // second leaves the data folder, so it ends at home/keep-me. A comparison of the leading text
    // alone would accept it.
    journal.insert(key, key == "staging" ? side + "staging-1/../../home/keep-me" : other);
    QFile file(SetupJournal::pathBeside(installDir()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(journal).toJson());
    file.close();

    // False means that nothing was recovered. The second argument, which receives messages, may be
    // empty.
    QVERIFY(!SetupJournal::recoverBeside(installDir(), {}));
    QVERIFY(QFileInfo::exists(other + "/file"));
    // A journal that is not accepted is deleted too, so it does not come up again at the next
    // start.
    QVERIFY(!file.exists());
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
}

// With no journal, a start deletes what killed runs left beside the folder and a killed update's
// files, but not a side folder that a program still runs from.
void TstSetupInstall::leftoversGoUnlessAProgramRunsFromThem()
{
    // A finished install leaves no journal, so what follows is the clean-up alone and not a
    // recovery.
    QCOMPARE(runCore(0, {}, 1033, QString(), "1"), 0);
    const QString side = dataHome() + "/.TalvoCast-";
    const QString updates = SetupJournal::updatesFolder();
    // One of each kind: a staged copy, a folder moved aside, a failed version and an update's
    // package. The numbers at the end differ from run to run, so the clean-up has to go by the
    // names' beginnings.
    const QStringList idle{side + "staging-1", side + "previous-2", dataHome() + "/TalvoCast.failed-3",
                           updates + "/package"};
    for (const QString &folder : idle)
        QVERIFY(QDir().mkpath(folder + "/data"));
    const QString busy = side + "removing-4";
    QVERIFY(QDir().mkpath(busy));
    // A copy of a real program, so that the process's own program file lies in the folder.
    QVERIFY(QFile::copy(QStandardPaths::findExecutable("sleep"), busy + "/TalvoCast"));
    tvc::test::TestChildProcess running;
    running.start(busy + "/TalvoCast", {"100"});
    QVERIFY(running.waitForStarted());
    // Right after the start the child may still show the test's own program; the clean-up must not
    // look before the new one has taken its place.
    QTRY_VERIFY(tvc::platform::processExecutablePath(running.processId()).startsWith(busy + "/"));

    QStringList said;
    // Deleting leftovers does not count as a recovery, so the result is None. The messages are
    // collected to explain a failure below.
    QCOMPARE(SetupJournal::recoverAtStart(installDir(), [&said](const QString &text) { said << text; }),
             SetupJournal::Recovery::None);
    for (const QString &folder : idle)
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder + " stayed: " + said.join('|')));
    QVERIFY2(QFileInfo::exists(busy + "/TalvoCast"), qPrintable(said.join('|')));
    QCOMPARE(readText(installDir() + "data/version.txt"), QString("1"));
    // Waits for the end, so the next clean-up finds the folder unused.
    running.killAndWait();

    // Once nothing runs from it, it goes too.
    SetupJournal::recoverAtStart(installDir(), {});
    QVERIFY(!QFileInfo::exists(busy));
}

// The installer run of a row of the kill table, in a process of its own.
static int runKilledChild(const QString &run)
{
    // QApplication keeps a reference to the argument count and uses the array for its whole life,
    // so both are put on the heap, where they outlive this line.
    QApplication app(*new int(1), new char *[2]{const_cast<char *>("child"), nullptr});
    limitProcessesToTestHome();
    SetupCore core;
    // The folder belongs to the parent test, which packed version 2 into it.
    core.setPayloadDir(qEnvironmentVariable("TVC_SETUP_PAYLOAD"));
    core.setVersion("2");
    // Just an update gets the folder argument; without it the same install is a plain reinstall.
    if (run == "update")
        core.setArgumentPath(qEnvironmentVariable("TVC_SETUP_UPDATE_FOLDER"));
    core.setMode(run == "uninstall" ? 1 : 0);
    // Yes to reinstalling; an uninstall keeps the user configuration.
    core.setAskFunction([run](const QString &, const QString &, const QString &, const QString &) {
        return int(run == "uninstall" ? SetupCore::AnswerNo : SetupCore::AnswerYes);
    });
    // Reached when the run was not killed on its way. The child then ends normally, and the
    // parent's check for a crash fails.
    QObject::connect(&core, &SetupRunner::setupFinished, &app, [&core] { QCoreApplication::exit(core.exitCode()); });
    if (run == "uninstall")
        core.startUninstall();
    else
        core.startInstall();
    return app.exec();
}

int main(int argc, char *argv[])
{
    // Asked before anything else: the child must not set up a test environment of its own, because
    // it has to work on the parent's folders, which it inherits through the environment.
    const QString child = qEnvironmentVariable("TVC_SETUP_KILL_CHILD");
    if (!child.isEmpty())
        return runKilledChild(child);
    // Set up before the application object, so that Qt starts in the test's environment.
    tvc::test::TestEnvironment tvcTestEnvironment;
    QApplication app(argc, argv);
    TstSetupInstall tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}
#include "tst_setup_install.moc"

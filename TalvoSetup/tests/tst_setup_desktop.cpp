// The installer as a user meets it: the program itself on an X server of the test's own, its
// window and questions clicked with xdotool; install in Korean, Start, install again declined and
// accepted, then uninstall from its menu entry.
#include "Registry.h"
#include "SetupRecords.h"
#include "SetupTestProcesses.h"
#include "SetupWindowDriver.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TracelogFiles.h"
#include "TestPaths.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A file that cannot be opened reads as empty text, just like an empty one, so a check can poll a
// file that a program has yet to write. Trimming drops the newline that echo adds.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString home()
{
    return tvc::test::TestEnvironment::root() + "/home";
}

// Ends in a slash, so callers append a file name directly.
QString installDir()
{
    return tvc::test::TestEnvironment::root() + "/data/TalvoCast/";
}

} // namespace

// Both tests drive the real program through one package folder. initTestCase fills it once,
// makePayload swaps the archive in it, and start runs the installer from there. What the window
// did is read back from the log by process id (logged, spoke), and the outcome from the files,
// records and exit code.
class TstSetupDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installStartReinstallUninstall();
    void closedUpdateStartsTheInstalledVersion();

private:
    void makePayload(const QString &version);
    // Starts the installer of the package folder (or another program) with the language.
    void start(tvc::test::TestChildProcess &process, const QString &lang, const QStringList &command = {});
    bool logged(qint64 pid, const QString &message) const;
    // The process's last log lines, for a failure's message.
    QString lastLines(qint64 pid) const;
    // Whether the window chose the language.
    bool spoke(qint64 pid, const QString &language) const;

    QTemporaryDir m_package;
};

void TstSetupDesktop::initTestCase()
{
    // QFAIL leaves initTestCase as failed, and Qt Test then runs none of the tests, so a missing
    // tool gives one clear message instead of timeouts.
    for (const char *tool : {"7z", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed").arg(tool)));
    }
    limitProcessesToTestHome();
    // The package as scripts/package.sh lays it out: the installer under both names, translations.
    QVERIFY(QFile::copy(tvc::test::treePathUtf8(SETUP_PROGRAM), m_package.filePath("TalvoSetup")));
    // The same program under its second name. It has to be the real one here, because the first
    // test drives the uninstaller's window too.
    QVERIFY(QFile::copy(tvc::test::treePathUtf8(SETUP_PROGRAM), m_package.filePath("TalvoCast_Uninstall")));
    QVERIFY(QDir().mkpath(m_package.filePath("translations")));
    // Without these files the window could not switch to Korean, which the first test looks for in
    // the log.
    for (const QString &qm : QDir(tvc::test::treePathUtf8(SETUP_TRANSLATIONS)).entryList({"*.qm"}))
        QVERIFY(QFile::copy(tvc::test::treePathUtf8(SETUP_TRANSLATIONS "/") + qm, m_package.filePath("translations/" + qm)));
    QVERIFY(QDir().mkpath(home() + "/Desktop"));
}

// Packs a stub product whose version.txt holds the given text, so reading that file in the
// installation tells which payload was installed.
void TstSetupDesktop::makePayload(const QString &version)
{
    QTemporaryDir program;
    // Writes its argument count to the home folder: "0" means that it was started, and started
    // bare.
    writeScript(program.filePath("TALVOSetupLauncher"), "echo \"$#\" > \"$HOME/launched\"");
    // exec puts sleep in the place of the shell, so a started stub stays a single process.
    writeScript(program.filePath("TALVOLauncher"), "exec sleep 100");
    writeScript(program.filePath("TalvoCast"), "exec sleep 100");
    QFile file(program.filePath("version.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(version.toUtf8());
    // Closing flushes the buffered text to disk; 7z would otherwise pack an empty file.
    file.close();
    // The "a" command adds to an archive that is already there, so the earlier payload has to go
    // first.
    QFile::remove(m_package.filePath("app.7z"));
    QProcess zip;
    // Packing "." from inside the folder stores paths relative to it: version.txt lands directly
    // in the installation folder.
    zip.setWorkingDirectory(program.path());
    zip.start("7z", {"a", "-bd", m_package.filePath("app.7z"), "."});
    QVERIFY(zip.waitForFinished(60000) && zip.exitCode() == 0);
}

// Returns once the process has started, not once its window is up; callers wait for the window
// with windowOf.
void TstSetupDesktop::start(tvc::test::TestChildProcess &process, const QString &lang, const QStringList &command)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LANG", lang);
    // LC_ALL overrides LANG and the single LC_ settings, so a locale set on the host cannot change
    // the language under test.
    environment.insert("LC_ALL", lang);
    // xdotool needs a real X window, so the xcb platform is set over whatever the test itself runs
    // with.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(environment);
    // The first element is the program, the rest its arguments: {package/TalvoSetup, update,
    // package} runs TalvoSetup with two arguments, an empty list the package's installer with
    // none.
    const QStringList line = command.isEmpty() ? QStringList{m_package.filePath("TalvoSetup")} : command;
    process.start(line.first(), line.mid(1));
    QVERIFY(process.waitForStarted());
}

// Compares whole messages, not parts of them, and takes only the lines of this process id, so an
// earlier run's click or page does not count.
bool TstSetupDesktop::logged(qint64 pid, const QString &message) const
{
    return tvc::test::tracelogMessages(tvc::test::TestEnvironment::root() + "/config", pid).contains(message);
}

// Keeps the last 900 characters, so the first line shown may be cut.
QString TstSetupDesktop::lastLines(qint64 pid) const
{
    return tvc::test::tracelogMessages(tvc::test::TestEnvironment::root() + "/config", pid).join('\n').right(900);
}

// Searches inside the messages because the path of the translation file follows "file ". The
// spaces around the words are part of the match.
bool TstSetupDesktop::spoke(qint64 pid, const QString &language) const
{
    const QString line = " set lang " + language + " file ";
    for (const QString &message : tvc::test::tracelogMessages(tvc::test::TestEnvironment::root() + "/config", pid)) {
        if (message.contains(line))
            return true;
    }
    return false;
}

// One installation goes through all the steps, so their order matters: each block relies on the
// version, the recorded language and the menu entry that the block before it left.
void TstSetupDesktop::installStartReinstallUninstall()
{
    const QString projects = home() + "/TalvoCastProjects";
    QVERIFY(QDir().mkpath(projects));
    // Opening for writing creates an empty file. It stands for the user's own projects, which the
    // uninstall has to leave alone.
    QVERIFY(QFile(projects + "/show.json").open(QIODevice::WriteOnly));

    // Install on a Korean system: the window speaks Korean; Start runs the launcher bare.
    makePayload("1");
    {
        tvc::test::TestChildProcess setup;
        start(setup, "ko_KR.UTF-8");
        const QString window = windowOf(setup.processId());
        QVERIFY(!window.isEmpty());
        QVERIFY(spoke(setup.processId(), QStringLiteral("한국어")));
        // The log line, not the click itself, proves that the button took it.
        QVERIFY(clickUntil(window, kInstallButton, [&] { return logged(setup.processId(), "Install button clicked"); }));
        // Unpacking takes its time, hence 90 seconds; on a timeout the message shows the
        // installer's last log lines.
        QTRY_VERIFY2_WITH_TIMEOUT(logged(setup.processId(), "To start page"), qPrintable(lastLines(setup.processId())), 90000);
        QVERIFY(clickUntil(window, kStartButton, [&] { return setup.state() == QProcess::NotRunning; }));
        QCOMPARE(setup.exitCode(), 0);
        // Polled, because the launcher is a process of its own and may write after the installer
        // has ended.
        QTRY_COMPARE(readText(home() + "/launched"), QString("0"));
    }
    QCOMPARE(readText(installDir() + "version.txt"), QString("1"));
    // 1042 is the Windows language id of Korean. The next runs read their language from this
    // record.
    QCOMPARE(tvc::platform::registryValue(SetupRecords::uninstallKey(), "InstallLanguage").toString(), QString("1042"));

    // Again, on an English system: the recorded language holds. Declined, then accepted.
    makePayload("2");
    // Declining comes first: it leaves version 1 in place, so the accepting round still meets an
    // earlier version to replace.
    for (const bool yes : {false, true}) {
        tvc::test::TestChildProcess setup;
        start(setup, "en_US.UTF-8");
        const QString window = windowOf(setup.processId());
        QVERIFY(!window.isEmpty());
        QVERIFY(spoke(setup.processId(), QStringLiteral("한국어")));
        QVERIFY(clickUntil(window, kInstallButton, [&] { return logged(setup.processId(), "Install button clicked"); }));
        QVERIFY(answer(setup.processId(), window, yes));
        if (yes) {
            QTRY_VERIFY2_WITH_TIMEOUT(logged(setup.processId(), "To start page"), qPrintable(lastLines(setup.processId())), 90000);
            QVERIFY(clickUntil(window, kCloseButton, [&] { return setup.state() == QProcess::NotRunning; }));
        }
        // waitForFinished returns false for a process that has already ended, so the state is
        // asked first. A declined run ends without another click.
        QVERIFY(setup.state() == QProcess::NotRunning || setup.waitForFinished(30000));
        QCOMPARE(setup.exitCode(), yes ? 0 : 1);
        QCOMPARE(readText(installDir() + "version.txt"), QString(yes ? "2" : "1"));
    }

    // Uninstall as the menu entry says, keeping the user's settings.
    const QString settings = tvc::test::TestEnvironment::userFolder() + "/basic/profiles";
    // Has to exist before the uninstall, so that finding it afterwards shows it was kept.
    QVERIFY(QDir().mkpath(settings));
    const QString entry = readText(tvc::test::TestEnvironment::root() + "/data/applications/talvocast-uninstall.desktop");
    // With the multiline option ^ and $ match at each line, so this takes the whole command after
    // "Exec=". splitCommand then honours the quotes around the paths.
    const QString exec = QRegularExpression("^Exec=(.*)$", QRegularExpression::MultilineOption).match(entry).captured(1);
    const QStringList command = QProcess::splitCommand(exec);
    // value(1) gives empty text when the entry was missing or malformed, so this fails as a
    // comparison instead of reading past the list.
    QCOMPARE(command.value(1), QString("uninstall"));
    {
        tvc::test::TestChildProcess uninstall;
        start(uninstall, "en_US.UTF-8", command);
        const QString window = windowOf(uninstall.processId());
        QVERIFY(!window.isEmpty());
        QVERIFY(spoke(uninstall.processId(), QStringLiteral("한국어")));
        QVERIFY(clickUntil(window, kUninstallButton,
                           [&] { return logged(uninstall.processId(), "uninstall button clicked"); }));
        // No to the question about the user's settings; the folder made above must still be there
        // at the end.
        QVERIFY(answer(uninstall.processId(), window, false));
        QTRY_VERIFY2_WITH_TIMEOUT(logged(uninstall.processId(), "to be finished uninstall"),
                                  qPrintable(lastLines(uninstall.processId())), 90000);
        // Finish shows once the closing animation is loaded.
        QVERIFY(clickUntil(window, kFinishButton, [&] { return uninstall.state() == QProcess::NotRunning; }));
        QCOMPARE(uninstall.exitCode(), 0);
    }
    QVERIFY(!QFileInfo::exists(installDir()));
    QVERIFY(QFileInfo(settings).isDir());
    QVERIFY(QFileInfo::exists(projects + "/show.json"));
    QVERIFY(QDir(tvc::test::TestEnvironment::root() + "/data/applications").entryList({"*.desktop"}).isEmpty());
}

// The studio closed for an update: the user closes the update's window instead of updating. The
// installed version starts again and its studio learns why the update was not installed.
void TstSetupDesktop::closedUpdateStartsTheInstalledVersion()
{
    // Sets up version 1 with the installer itself, so that the update has a recorded installation
    // to fall back on.
    makePayload("1");
    {
        tvc::test::TestChildProcess setup;
        start(setup, "en_US.UTF-8");
        const QString window = windowOf(setup.processId());
        QVERIFY(!window.isEmpty());
        QVERIFY(clickUntil(window, kInstallButton, [&] { return logged(setup.processId(), "Install button clicked"); }));
        if (QFileInfo::exists(installDir()))
            QVERIFY(answer(setup.processId(), window, true)); // left by the test before
        QTRY_VERIFY2_WITH_TIMEOUT(logged(setup.processId(), "To start page"), qPrintable(lastLines(setup.processId())), 90000);
        // Close instead of Start, so this run does not start the launcher.
        QVERIFY(clickUntil(window, kCloseButton, [&] { return setup.state() == QProcess::NotRunning; }));
        QCOMPARE(setup.exitCode(), 0);
    }
    QCOMPARE(readText(installDir() + "version.txt"), QString("1"));
    // The test before may have left a "0" here. Once it is gone, the one awaited below can only
    // come from the closed update.
    QFile::remove(home() + "/launched");

    // The launcher's unpacked package: the installer with its payload, in the user folder.
    const QString package = tvc::test::TestEnvironment::userFolder() + "/updates/package";
    // QFile::copy does not overwrite, so leftovers would make the copying below fail.
    QDir(package).removeRecursively();
    QVERIFY(QDir().mkpath(package + "/translations"));
    // The update carries version 2: finding version 1 at the end proves that nothing of it was
    // installed.
    makePayload("2");
    // QDir::Files leaves out subfolders: the two programs and app.7z are copied, while
    // translations stays the empty folder made above.
    for (const QString &file : QDir(m_package.path()).entryList(QDir::Files))
        QVERIFY(QFile::copy(m_package.filePath(file), package + "/" + file));
    const QString note = tvc::test::TestEnvironment::userFolder() + "/updateRefused.ini";
    QFile::remove(note);
    {
        tvc::test::TestChildProcess setup;
        start(setup, "en_US.UTF-8", {package + "/TalvoSetup", "update", package});
        const QString window = windowOf(setup.processId());
        QVERIFY(!window.isEmpty());
        QVERIFY(clickUntil(window, kCloseButton, [&] { return setup.state() == QProcess::NotRunning; }));
        // Closing must not pass for success; the exact code is left open.
        QVERIFY(setup.exitCode() != 0);
    }
    // The same stub as for Start: the installed version's launcher ran, again without arguments.
    QTRY_COMPARE_WITH_TIMEOUT(readText(home() + "/launched"), QString("0"), 30000);
    QCOMPARE(readText(installDir() + "version.txt"), QString("1"));
    QVERIFY(QFileInfo::exists(note));
    QCOMPARE(QSettings(note, QSettings::IniFormat).value("refused/reason").toString(),
             QString("the update installer was closed before it finished"));
    // The installer was started from inside this folder. Linux lets the file of a running program
    // be unlinked, so the folder can go all the same.
    QVERIFY(!QFileInfo::exists(package));
}

// The test has no window of its own, so QCoreApplication is enough; the windows belong to the
// processes it starts.
TVC_TEST_MAIN_APP(QCoreApplication, TstSetupDesktop)
#include "tst_setup_desktop.moc"

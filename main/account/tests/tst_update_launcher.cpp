// An update taken at exit: the launcher that the application's tear-down starts, and what it does
// with the update's arguments. The program runs from a folder of its own, where it places a copy
// of the launcher and a stand-in studio that prints the arguments it was started with.
#include "TestEnvironment.h"
#include "LogCapture.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCUpdateCheck.h"
#include "frontkit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Standard output of this process and of everything it starts goes to a file while it lives.
class StdoutToFile {
public:
    explicit StdoutToFile(const QString &path)
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_saved >= 0 && fd >= 0)
            ::dup2(fd, STDOUT_FILENO);
        if (fd >= 0)
            ::close(fd);
    }
    ~StdoutToFile()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
        }
    }
    StdoutToFile(const StdoutToFile &) = delete;
    StdoutToFile &operator=(const StdoutToFile &) = delete;

private:
    int m_saved = -1;
};

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestUpdateLauncher : public QObject {
    Q_OBJECT

    tvc::test::LogCapture m_log;

private slots:
    void initTestCase()
    {
        const QString folder = QCoreApplication::applicationDirPath();
        const QString launcher = folder + QStringLiteral("/TALVOLauncher");
        QFile::remove(launcher);
        QVERIFY(QFile::copy(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM"), launcher));
        QVERIFY(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile studio(folder + QStringLiteral("/TalvoCast"));
        QVERIFY(studio.open(QIODevice::WriteOnly | QIODevice::Truncate));
        studio.write("#!/bin/sh\necho \"studio stand-in parent=$PPID $*\"\n");
        studio.close();
        QVERIFY(studio.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Last: it runs the application's tear-down callbacks.
    void updateStartsTheLauncherAtTearDown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString output = dir.filePath(QStringLiteral("stdout.txt"));
        tvc_set_gcc_data(QStringLiteral("KR"));
        tvc_update_start_on_exit(true);
        QVERIFY(m_log.messages().filter("restartLauncherApp").isEmpty());
        const auto ended = [&output] {
            return !readLines(output).filter(QRegularExpression("^TALVOLauncher: (studio ended|already running)")).isEmpty();
        };
        {
            StdoutToFile redirect(output);
            tvc_qapp_deconstruct();
        }
        const bool launcherEnded = tvc::test::waitFor(ended, 60000);
        const QStringList lines = readLines(output);
        if (!launcherEnded) {
            // The launcher is the stand-in studio's parent.
            const QRegularExpression parent("^studio stand-in parent=(\\d+)");
            for (const QString &line : lines)
                if (const auto match = parent.match(line); match.hasMatch())
                    ::kill(match.captured(1).toInt(), SIGTERM);
        }
        QVERIFY2(launcherEnded, qPrintable(lines.join('\n')));

        const QStringList commands = m_log.messages().filter("restartLauncherApp with cmd:");
        QCOMPARE(commands.size(), 1);
        QVERIFY2(commands[0].endsWith("cmd:--from-type=update --update-file-url= --update--version= --gcc=KR "
                                      "--log-restarted-talvo-session=***"),
                 qPrintable(commands[0]));

        // The launcher names the update, then starts the studio with the update's arguments passed on.
        QVERIFY2(lines.contains("TALVOLauncher: update requested --update-file-url= --update--version= --gcc=KR"),
                 qPrintable(lines.join('\n')));
        const QStringList studio = lines.filter(QRegularExpression("^studio stand-in "));
        QCOMPARE(studio.size(), 1);
        const QRegularExpression passedOn("parent=\\d+ --from-type=launcher --log-talvo-session=\\S+ "
                                          "--log-talvo-sub-session=\\S+ --log-process-ids=\\d+ --from-type=update "
                                          "--update-file-url= --update--version= --gcc=KR "
                                          "--log-restarted-talvo-session=$");
        QVERIFY2(passedOn.match(studio[0]).hasMatch(), qPrintable(studio[0]));
        QVERIFY2(lines.contains("TALVOLauncher: studio ended code=0"), qPrintable(lines.join('\n')));
    }
};

TVC_TEST_MAIN_STUDIO(TestUpdateLauncher)
#include "tst_update_launcher.moc"

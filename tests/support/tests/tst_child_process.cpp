// A test's peers end with the test: a holder process starts every kind of peer the tests use
// (nginx, mosquitto, the local services, PulseAudio, a D-Bus session with the keyring, and a
// shell with a child of its own) through TestChildProcess and then crashes; none may outlive it.

#include "MosquittoBroker.h"
#include "NginxRtmpServer.h"
#include "ProcessIds.h"
#include "PulseAudioServer.h"
#include "SecretServiceSession.h"
#include "ServicesStandIn.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// Set in the environment, this makes main run the holder instead of the test, so one executable
// plays both parts.
const char kHolderMode[] = "TVC_TEST_CHILD_HOLDER";

// Writes one "name pid" line for the parent. Stdout is a pipe here and so fully buffered; without
// the flush the parent would wait for a line that is still in the buffer.
void announce(const char *name, qint64 pid)
{
    std::printf("%s %lld\n", name, static_cast<long long>(pid));
    std::fflush(stdout);
}

// The holder: starts its peers, names their ids, and crashes once told to.
int runHolder()
{
    tvc::test::TestEnvironment environment;
    tvc::test::NginxRtmpServer nginx;
    tvc::test::MosquittoBroker broker;
    tvc::test::ServicesStandIn services;
    tvc::test::PulseAudioServer pulse;
    tvc::test::SecretServiceSession keyring;
    tvc::test::TestChildProcess shell;
    if (!nginx.start() || !broker.start() || !services.start() || !pulse.start() || !keyring.start()) {
        std::fprintf(stderr, "holder: a peer did not start: %s%s%s%s%s\n", qPrintable(nginx.error()),
                     qPrintable(broker.error()), qPrintable(services.error()), qPrintable(pulse.error()),
                     qPrintable(keyring.error()));
        return 1;
    }
    // The shell puts sleep in the background, prints its id and waits, so both stay alive. sleep
    // is a grandchild of the holder, which no object here started directly.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $!; wait")});
    if (!shell.waitForStarted() || !tvc::test::waitFor([&] { return shell.canReadLine(); }, 20000))
        return 1;
    announce("nginx", nginx.processId());
    announce("mosquitto", broker.processId());
    announce("services", services.processId());
    announce("pulseaudio", pulse.processId());
    announce("dbus-daemon", keyring.busProcessId());
    announce("gnome-keyring-daemon", keyring.keyringProcessId());
    announce("sh", shell.processId());
    announce("sleep", shell.readLine().trimmed().toLongLong());
    std::printf("ready\n");
    std::fflush(stdout);
    // Blocks until the parent writes a line. It also returns when the pipe closes, so the holder
    // doesn't linger if the parent goes first.
    std::string line;
    std::getline(std::cin, line);
    // abort runs no destructors, so the peer objects above get no chance to stop their processes;
    // the peers must end by other means.
    std::abort();
}

// Processes whose environment carries a mark of the holder's peer starts.
QStringList markedBy(qint64 holder)
{
    // The closing dot keeps ids apart: the mark for holder 123 ends in "123." and doesn't match a
    // variable holding "1234.".
    const QByteArray mark = "TVC_TEST_PEER=" + QByteArray::number(holder) + '.';
    QStringList found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        // Entries such as /proc/sys are not processes, and the environment of a process that has
        // ended or belongs to another user can't be opened.
        if (!number || !environ.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &variable : environ.readAll().split('\0'))
            if (variable.startsWith(mark))
                found << entry;
    }
    return found;
}

} // namespace

class tst_child_process : public QObject {
    Q_OBJECT

private slots:
    void peersEndWhenTheirTestCrashes()
    {
        // The holder's crash leaves its test tree: it is made in a folder that goes with this case.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHolderMode), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), scratch.path());
        holder.setProcessEnvironment(env);
        // Stderr goes straight to the test's own output, which leaves stdout to the announced
        // lines.
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(holder.waitForStarted());
        QMap<QString, qint64> peers;
        QMap<QString, QString> programs;
        bool ready = false;
        while (!ready) {
            // The limit applies to each line, not to the whole start. A holder that ends also
            // stops the wait, so an early failure shows at once.
            QVERIFY2(tvc::test::waitFor([&] { return holder.canReadLine() || holder.state() != QProcess::Running; }, 120000),
                     "the holder did not start its peers");
            QVERIFY2(holder.canReadLine(), "the holder ended before its peers ran");
            const QList<QByteArray> words = holder.readLine().trimmed().split(' ');
            ready = words.value(0) == "ready";
            if (!ready)
                peers.insert(QString::fromLatin1(words.value(0)), words.value(1).toLongLong());
        }
        // nginx, mosquitto, services, pulseaudio, dbus-daemon, gnome-keyring-daemon, sh and sleep;
        // a repeated name would overwrite its entry and make the count fall short.
        QCOMPARE(peers.size(), 8);
        // Each runs as its program while the holder lives.
        for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
            // A peer a shell forks is announced before it has executed its program.
            QString program;
            QVERIFY2(tvc::test::waitFor(
                         [&] {
                             program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(it.value()));
                             // Four letters allow for differing file names. For "sh" the whole key
                             // is compared, and it is also found in "dash" or "bash", where the sh
                             // link may lead.
                             return QFileInfo(program).fileName().contains(it.key().left(4));
                         },
                         30000),
                     qPrintable(it.key() + ": " + program));
            QVERIFY(tvc::test::processRunsProgram(it.value(), program));
            // The path is kept for the check after the crash, when an id alone couldn't tell a
            // peer from a later process that was given the same number.
            programs.insert(it.key(), program);
        }
        // Children inherit the environment of their peer, so there can be more marked processes
        // than announced ones.
        QVERIFY(markedBy(holder.processId()).size() >= peers.size());

        // Saved now because QProcess reports 0 once the process has finished.
        const qint64 holderId = holder.processId();
        holder.write("crash\n");
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
        QStringList left;
        for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
            const qint64 pid = it.value();
            const QString program = programs.value(it.key());
            if (!tvc::test::waitFor([&] { return !tvc::test::processRunsProgram(pid, program); }, 20000)) {
                // A survivor is noted and killed, and the loop goes on, so a failing run names
                // each one and doesn't leave them running.
                left << it.key();
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        // The mark also finds children that were not announced by id.
        QVERIFY(tvc::test::waitFor([&] { return markedBy(holderId).isEmpty(); }, 20000));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kHolderMode))
        return runHolder();
    tst_child_process test;
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_child_process.moc"

// The studio, started for real, ended by SIGTERM: the same close as the main frame's close
// button (the launcher is told, the clean-exit mark is written, the next start reports no crash),
// and a second signal during that close ends it at once.
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

const QString kStudio = QStringLiteral(TVC_STUDIO_PROGRAM);
const QString kLauncher = QStringLiteral(TVC_LAUNCHER_PROGRAM);

// One user folder shared by the starts of a test, and the messages its studios logged.
class StudioUser {
public:
    StudioUser()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString config() const { return m_dir.filePath(QStringLiteral("config")); }

    // A process of this user, its output merged and collected.
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.remove(QStringLiteral("TVC_IPCBUS_MAIN"));
        // The stock services module would look for updates on the network.
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        QProcess *raw = p.get();
        QObject::connect(raw, &QProcess::readyRead, raw, [this, raw] { m_output += raw->readAll(); });
        p->start(program, arguments);
        return p;
    }
    QByteArray output() const { return m_output; }

    // The messages of one process's tracelog file.
    QStringList messages(qint64 pid) const
    {
        QStringList found;
        QDirIterator it(config() + QStringLiteral("/TalvoCast/tracelog"),
                        {QStringLiteral("*-%1.jsonl").arg(pid)});
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray &raw : file.readAll().split('\n'))
                    found << QJsonDocument::fromJson(raw).object().value(QStringLiteral("message")).toString();
            }
        }
        return found;
    }
    bool logged(qint64 pid, const QString &start) const
    {
        for (const QString &message : messages(pid)) {
            if (message.startsWith(start))
                return true;
        }
        return false;
    }

    QJsonObject crashRecord() const
    {
        QFile file(config() + QStringLiteral("/TalvoCast/crashDump/crash.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

private:
    QTemporaryDir m_dir {tvc::test::TestEnvironment::root() + QStringLiteral("/user-XXXXXX")};
    QByteArray m_output;
};

// Past the crash report and into the event loop.
const QString kStarted = QStringLiteral("start wakeup thread");

bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A zombie has ended too; its parent has yet to collect it.
    return stat.readAll().contains(") Z ");
}

} // namespace

class TestSignalExit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the studio needs an X display"); }

    void sigtermClosesInOrderAndTheNextStartReportsNoCrash()
    {
        StudioUser user;
        // Through the launcher, which the close tells.
        auto launcher = user.start(kLauncher, {});
        QVERIFY(launcher->waitForStarted(10000));
        static const QRegularExpression started(QStringLiteral("studio started pid=(\\d+)"));
        QTRY_VERIFY_WITH_TIMEOUT(started.match(QString::fromUtf8(user.output())).hasMatch(), 30000);
        const qint64 first = started.match(QString::fromUtf8(user.output())).captured(1).toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(first, kStarted), 60000);

        ::kill(pid_t(first), SIGTERM);
        QVERIFY(launcher->waitForFinished(60000));
        QCOMPARE(launcher->exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher->exitCode(), 0);
        QVERIFY(user.output().contains("close confirmed"));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(first), 60000);
        QVERIFY(user.logged(first, QStringLiteral("termination signal 15 received")));
        QVERIFY(user.logged(first, QStringLiteral("TVCBasic::mainViewClose")));
        // Through the whole shut-down to the end of the entry.
        QVERIFY(user.logged(first, QStringLiteral("Number of memory leaks")));
        const QJsonObject action = user.crashRecord().value(QStringLiteral("actionEvent")).toObject();
        QCOMPARE(action.value(QStringLiteral("crashed")), QJsonValue(false));
        QFile global(user.config() + QStringLiteral("/TalvoCast/global.ini"));
        QVERIFY(global.open(QIODevice::ReadOnly));
        const QByteArray globalText = global.readAll();
        QVERIFY(globalText.contains("geometry="));
        // ---- exit28: the dock layout and the scene collection are written on the way out
        QVERIFY(globalText.contains("DockState="));
        QVERIFY(!QDir(user.config() + QStringLiteral("/TalvoCast/basic/scenes"))
                     .entryList({QStringLiteral("*.json")}, QDir::Files)
                     .isEmpty());

        // The next start (direct, as the launcher would make it) finds no crash, and ends with the
        // clean-exit code on SIGTERM.
        auto next = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(next->waitForStarted(10000));
        const qint64 second = next->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(second, kStarted), 60000);
        QVERIFY(!user.logged(second, QStringLiteral("Talvo crashed last time.")));
        ::kill(pid_t(second), SIGTERM);
        QVERIFY(next->waitForFinished(60000));
        QCOMPARE(next->exitStatus(), QProcess::NormalExit);
        QCOMPARE(next->exitCode(), 0);
        QVERIFY(user.logged(second, QStringLiteral("Number of memory leaks")));

        // Qt WebEngine came up with the application's shared contexts, on the main thread.
        QVERIFY(!user.output().contains("Qt WebEngine seems to be initialized from a plugin"));
    }

    // The studio held still while two signals come: the first asks for the close, the second ends
    // it at once, before any of the shut-down runs.
    void secondSignalEndsAtOnce()
    {
        StudioUser user;
        auto studio = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, kStarted), 60000);

        ::kill(pid_t(pid), SIGSTOP);
        ::kill(pid_t(pid), SIGTERM);
        ::kill(pid_t(pid), SIGINT);
        ::kill(pid_t(pid), SIGCONT);
        QVERIFY(studio->waitForFinished(60000));
        QCOMPARE(studio->exitStatus(), QProcess::CrashExit);
        QVERIFY(!user.logged(pid, QStringLiteral("TVCApp::~TVCApp")));
        QVERIFY(!user.logged(pid, QStringLiteral("Number of memory leaks")));
    }
};

TVC_TEST_GUILESS_MAIN(TestSignalExit)
#include "tst_signal_exit.moc"

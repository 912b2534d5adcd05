// What the entry puts into the environment before any thread of its own starts: the audio-ducking
// opt-out from the global configuration and the browser engine's switches, which the plug-in
// then finds complete and leaves unwritten.
#include "TestEnvironment.h"

#include "EngineEnvironment.h"
#include "program-entry.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const kChildMode = "TVC_PROCESS_ENVIRONMENT_CHILD";

// Prints what the entry's preparation left, one "name=value" a line.
int runChild(int argc, char *argv[])
{
    PrepareProcessEnvironment();
    const char *flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EngineEnvironment::prepare();
    // The same string: the plug-in's preparation wrote nothing.
    const bool rewritten = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") != flags;
    const char *pulse = std::getenv("PULSE_PROP");
    QCoreApplication app(argc, argv);
    const QByteArray plugins = QFile::encodeName(QCoreApplication::applicationDirPath() + "/talvo-plugins");
    const bool pluginsInPath = qgetenv("PATH").split(':').contains(plugins);
    std::printf("PULSE_PROP=%s\nflags=%s\nrewritten=%d\nplugins in PATH=%d\n", pulse ? pulse : "(unset)",
                flags ? flags : "", rewritten ? 1 : 0, pluginsInPath ? 1 : 0);
    return 0;
}

} // namespace

class TestProcessEnvironment : public QObject {
    Q_OBJECT

private slots:
    void entryPreparesTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("globalIni");
        QTest::addColumn<QByteArray>("pulseProp");
        QTest::newRow("no configuration yet: the default opt-out") << QByteArray() << QByteArray("media.role=production");
        QTest::newRow("opted out") << QByteArray("[Audio]\nDisableAudioDucking=true\n")
                                   << QByteArray("media.role=production");
        // Present though empty, so that the settings switch it by its value alone.
        QTest::newRow("ducking allowed") << QByteArray("[Audio]\nDisableAudioDucking=false\n") << QByteArray();
    }
    void entryPreparesTheEnvironment()
    {
        QFETCH(QByteArray, globalIni);
        QFETCH(QByteArray, pulseProp);
        const QString ini = tvc::test::TestEnvironment::userFolder() + "/global.ini";
        QFile::remove(ini);
        if (!globalIni.isEmpty()) {
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(globalIni);
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildMode, "1");
        env.remove("PULSE_PROP");
        env.remove("QTWEBENGINE_CHROMIUM_FLAGS");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines[0], "PULSE_PROP=" + pulseProp);
        QVERIFY(lines[1].contains("--disable-background-networking"));
        QCOMPARE(lines[2], QByteArray("rewritten=0"));
        QCOMPARE(lines[3], QByteArray("plugins in PATH=1"));
    }
};

int main(int argc, char *argv[])
{
    // The child runs in the parent's private folders.
    if (qEnvironmentVariableIsSet(kChildMode))
        return runChild(argc, argv);
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestProcessEnvironment tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_process_environment.moc"

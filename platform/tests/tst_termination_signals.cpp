// The termination signals as a Qt signal on the owner's thread, the end at once on the next one,
// and the handling given back afterwards.
#include "TestEnvironment.h"

#include "TerminationSignals.h"

#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <thread>

using tvc::platform::TerminationSignals;

namespace {

// Only its presence counts: with it set, main goes to runChild and runs no tests.
const char *const kChildMode = "TVC_TERMINATION_CHILD";

// A program whose close never ends: it reports the request and keeps running.
int runChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TerminationSignals bridge;
    if (!bridge.isValid())
        return 3;
    QObject::connect(&bridge, &TerminationSignals::terminationRequested, [](int signo) {
        std::printf("requested %d\n", signo);
        std::fflush(stdout);
    });
    // Printed once the bridge is valid and the slot connected, so the parent knows that a signal
    // sent from now on is caught.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// A plain int is enough: raise runs the handler on the calling thread before it returns.
int g_customCalls = 0;
void customHandler(int)
{
    ++g_customCalls;
}

} // namespace

class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void signalArrivesOnTheOwnersThread_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<bool>("fromOtherThread");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP from a thread") << int(SIGHUP) << true;
    }
    void signalArrivesOnTheOwnersThread()
    {
        QFETCH(int, signo);
        QFETCH(bool, fromOtherThread);
        TerminationSignals bridge;
        QVERIFY(bridge.isValid());
        QThread *emittedOn = nullptr;
        int received = 0;
        // DirectConnection runs the lambda on whichever thread emits. The default connection would
        // queue an emission from a foreign thread to this object's thread and so hide it.
        connect(&bridge, &TerminationSignals::terminationRequested, this, [&](int number) {
            emittedOn = QThread::currentThread();
            received = number;
        }, Qt::DirectConnection);

        if (fromOtherThread)
            std::thread([signo] { raise(signo); }).join();
        else
            raise(signo);
        // The handler has run by now, since raise returns after it and join waits for the thread.
        // The count is 1 in each of the three rows, so it starts again with a new object.
        // QTRY_COMPARE then runs the event loop until the Qt signal comes.
        QCOMPARE(TerminationSignals::receivedCount(), 1);
        QTRY_COMPARE(received, signo);
        QCOMPARE(emittedOn, thread());
    }

    void oneObjectAtATimeAndHandlingGivenBack()
    {
        struct sigaction custom {};
        custom.sa_handler = customHandler;
        sigemptyset(&custom.sa_mask);
        struct sigaction before {};
        QCOMPARE(sigaction(SIGHUP, &custom, &before), 0);
        {
            TerminationSignals first;
            QVERIFY(first.isValid());
            TerminationSignals second;
            QVERIFY(!second.isValid());
        }
        // Both objects are gone, so the handler set above must be back. Under the default action
        // SIGHUP would end the test program here.
        raise(SIGHUP);
        QCOMPARE(g_customCalls, 1);
        // A new object once the first is gone.
        {
            TerminationSignals again;
            QVERIFY(again.isValid());
        }
        sigaction(SIGHUP, &before, nullptr);
    }

    // The first signal is reported and the program goes on with its close; the next ends it at
    // once, by that signal.
    void secondSignalEndsAtOnce_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("SIGTERM, SIGTERM") << int(SIGTERM) << int(SIGTERM);
        QTest::newRow("SIGHUP, SIGINT") << int(SIGHUP) << int(SIGINT);
    }
    void secondSignalEndsAtOnce()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildMode, "1");
        child.setProcessEnvironment(env);
        QByteArray output;
        // Output may come in pieces, so it is gathered and searched as a whole.
        connect(&child, &QProcess::readyReadStandardOutput, this, [&] { output += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(10000));
        // Until the child is ready it may have no handler yet, and the first signal would end it
        // by the default action.
        QTRY_VERIFY_WITH_TIMEOUT(output.contains("ready\n"), 30000);

        ::kill(pid_t(child.processId()), first);
        // For SIGTERM, which is 15, this is "requested 15". The report has to be seen before the
        // second signal goes out, so that the two arrive one after the other.
        const QByteArray requested = "requested " + QByteArray::number(first) + '\n';
        QTRY_VERIFY_WITH_TIMEOUT(output.contains(requested), 30000);
        QCOMPARE(child.state(), QProcess::Running);

        ::kill(pid_t(child.processId()), second);
        QVERIFY(child.waitForFinished(30000));
        // CrashExit is how QProcess reports death by a signal; a return from main would give
        // NormalExit. The single "requested" below shows that the second signal was not reported.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(output.count("requested"), 1);
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildMode))
        return runChild(argc, argv);
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestTerminationSignals tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_termination_signals.moc"

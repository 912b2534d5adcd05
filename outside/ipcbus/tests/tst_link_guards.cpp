// The launcher link's guards against what reaches its socket: frames beyond the size limit, peers
// that run as another user, and close answers that belong to an earlier request.
#include "OtherUser.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "Mainproc.h"
#include "Subproc.h"
#include "TestSkip.h"

#include <QDir>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>

#include <cstdio>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tvc::ipc;

namespace {

const char *const kChildMode = "TVC_LINK_GUARD_CHILD";
const char *const kChildUser = "TVC_LINK_GUARD_USER"; // "other": the child runs as nobody
constexpr int kNotPermitted = 77;
// What the link takes in one frame.
constexpr int kMaxFrame = 16 * 1024 * 1024;
// Long enough for a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 30000;

QByteArray frame(const QJsonObject &object)
{
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray data(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), data.data());
    return data + body;
}

QByteArray hello(const char *role)
{
    return frame({{"k", "hello"}, {"role", role}, {"pid", QCoreApplication::applicationPid()}});
}

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// A sub-process without the library: connects, greets, and tells whether the main side greeted
// back ("greeted") or dropped the connection first ("dropped").
int runRawSub(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kPatienceMs))
        return 3;
    socket.write(hello("sub"));
    socket.waitForBytesWritten(kPatienceMs);
    if (socket.bytesAvailable() == 0)
        socket.waitForReadyRead(kPatienceMs);
    say(socket.bytesAvailable() > 0 ? "greeted" : "dropped");
    return 0;
}

bool inputClosed()
{
    pollfd input {STDIN_FILENO, POLLIN, 0};
    char byte = 0;
    return ::poll(&input, 1, 0) > 0 && ::read(STDIN_FILENO, &byte, 1) <= 0;
}

// A main side without the library: listens at the path, greets whoever connects, and stays until
// its input closes.
int runRawMain(const QString &path)
{
    QLocalServer server;
    QLocalServer::removeServer(path);
    if (!server.listen(path))
        return 3;
    say("listening");
    QLocalSocket *peer = nullptr;
    while (!inputClosed()) {
        if (!peer && server.waitForNewConnection(20)) {
            peer = server.nextPendingConnection();
            peer->write(hello("main"));
            peer->flush();
        }
        if (peer)
            peer->waitForReadyRead(20);
    }
    return 0;
}

// The studio's place in the close test: request 1 stays unanswered; request 2 is answered first
// with the id of request 1 (a late "yes") and then with its own id ("no"); request 3 gets "yes".
int runAnswering(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QObject receiver;
    QList<qint64> requests;
    subproc::Params params;
    params.listen(&receiver, [&requests](subproc::Subproc link, Event event, const QHash<QString, QVariant> &map) {
        if (event == EventDisconnected)
            QCoreApplication::quit();
        if (event != EventCloseRequested)
            return;
        const qint64 id = map.value("requestId").toLongLong();
        requests << id;
        if (requests.size() == 2) {
            link.answerClose(requests.first(), true);
            link.answerClose(id, false);
        } else if (requests.size() == 3) {
            link.answerClose(id, true);
            QCoreApplication::quit();
        }
    });
    params.connectTimeoutMs = kPatienceMs;
    const subproc::Subproc link = subproc::init(params);
    if (link.status() != 2)
        return 3;
    return app.exec();
}

int runChild(int argc, char *argv[], const QString &mode)
{
    if (qEnvironmentVariable(kChildUser) == QLatin1String("other") && !tvc::test::becomeOtherUser())
        return kNotPermitted;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("raw-sub")) {
        QCoreApplication app(argc, argv);
        return runRawSub(path);
    }
    if (mode == QLatin1String("raw-main")) {
        QCoreApplication app(argc, argv);
        return runRawMain(path);
    }
    if (mode == QLatin1String("answer"))
        return runAnswering(argc, argv);
    return 9;
}

std::unique_ptr<QProcess> startChild(const QString &mode, bool otherUser, const QStringList &arguments,
                                     const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = base;
    env.insert(kChildMode, mode);
    env.insert(kChildUser, otherUser ? "other" : "same");
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

// Ends a child that is still running, by its own handle.
void endChild(QProcess &process)
{
    process.closeWriteChannel();
    if (!process.waitForFinished(kPatienceMs)) {
        process.kill();
        process.waitForFinished(kPatienceMs);
    }
}

} // namespace

class TestLinkGuards : public QObject {
    Q_OBJECT

private slots:
    void frameSizeLimit_data();
    void frameSizeLimit();
    void mainRefusesSubOfAnotherUser_data();
    void mainRefusesSubOfAnotherUser();
    void subRefusesMainOfAnotherUser_data();
    void subRefusesMainOfAnotherUser();
    void staleCloseAnswerDoesNotConfirm();

private:
    mainproc::Mainproc listeningMain();

    QList<QPair<Event, QHash<QString, QVariant>>> m_events;
};

mainproc::Mainproc TestLinkGuards::listeningMain()
{
    m_events.clear();
    mainproc::Params params;
    params.name = QStringLiteral("guards");
    params.listen(this, [this](mainproc::Mainproc, Event event, const QHash<QString, QVariant> &map) {
        m_events.append({event, map});
    });
    return mainproc::init(params);
}

void TestLinkGuards::frameSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("taken");
    QTest::newRow("at the limit") << kMaxFrame << true;
    QTest::newRow("one byte over") << kMaxFrame + 1 << false;
}

// A frame of the limit's size is delivered; a longer one ends the link as soon as its length is
// read, without waiting for (or holding) its body.
void TestLinkGuards::frameSizeLimit()
{
    QFETCH(int, size);
    QFETCH(bool, taken);
    const mainproc::Mainproc main = listeningMain();
    QVERIFY(main.isListening());
    QLocalSocket peer;
    peer.connectToServer(main.serverPath());
    QVERIFY(peer.waitForConnected(kPatienceMs));
    peer.write(hello("sub"));
    QVERIFY(tvc::test::waitFor([&] { return main.status() == 2; }, kPatienceMs));

    const QByteArray start = R"({"k":"msg","type":5,"msg":{"pad":")";
    const QByteArray end = R"("}})";
    QByteArray data(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(size), data.data());
    if (taken) {
        data += start + QByteArray(size - start.size() - end.size(), 'x') + end;
    }
    peer.write(data);

    QVERIFY(tvc::test::waitFor([&] {
        return !m_events.isEmpty() && (m_events.last().first == EventMessage || m_events.last().first == EventDisconnected);
    }, kPatienceMs));
    if (taken) {
        QCOMPARE(m_events.last().first, EventMessage);
        QCOMPARE(m_events.last().second.value("type").toInt(), 5);
        QCOMPARE(m_events.last().second.value("msg").toJsonObject().value("pad").toString().size(),
                 size - start.size() - end.size());
        QCOMPARE(main.status(), 2);
    } else {
        QCOMPARE(m_events.last().first, EventDisconnected);
        QCOMPARE(main.status(), 0);
        QVERIFY(tvc::test::waitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, kPatienceMs));
    }
}

void TestLinkGuards::mainRefusesSubOfAnotherUser_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("same user") << false;
    QTest::newRow("another user") << true;
}

// The main side drops a sub-process of another user before it greets or reports anything.
void TestLinkGuards::mainRefusesSubOfAnotherUser()
{
    QFETCH(bool, otherUser);
    const mainproc::Mainproc main = listeningMain();
    QVERIFY(main.isListening());
    auto child = startChild("raw-sub", otherUser, {main.serverPath()});
    QVERIFY(tvc::test::waitFor([&] { return child->state() == QProcess::NotRunning; }, kPatienceMs));
    if (child->exitCode() == kNotPermitted)
        TVC_SKIP_NEEDS_OTHER_USER("this machine does not let the test run a process as another user");
    QCOMPARE(child->exitCode(), 0);
    const QByteArray answer = child->readAllStandardOutput().trimmed();
    if (otherUser) {
        QCOMPARE(answer, QByteArray("dropped"));
        tvc::test::spin(50);
        QVERIFY(m_events.isEmpty());
        QCOMPARE(main.status(), 0);
    } else {
        QCOMPARE(answer, QByteArray("greeted"));
        QVERIFY(tvc::test::waitFor([&] { return !m_events.isEmpty(); }, kPatienceMs));
        QCOMPARE(m_events.first().first, EventConnected);
    }
}

void TestLinkGuards::subRefusesMainOfAnotherUser_data()
{
    mainRefusesSubOfAnotherUser_data();
}

// The sub-process side does not take up a main side of another user, even one that greets.
void TestLinkGuards::subRefusesMainOfAnotherUser()
{
    QFETCH(bool, otherUser);
    const QString path = tvc::test::TestEnvironment::root() + QStringLiteral("/foreign-main");
    auto child = startChild("raw-main", otherUser, {path});
    QVERIFY(child->waitForReadyRead(kPatienceMs) || child->state() == QProcess::NotRunning);
    if (child->state() == QProcess::NotRunning && child->exitCode() == kNotPermitted)
        TVC_SKIP_NEEDS_OTHER_USER("this machine does not let the test run a process as another user");
    QCOMPARE(child->readLine().trimmed(), QByteArray("listening"));

    subproc::Params params;
    params.serverPath = path;
    params.connectTimeoutMs = kPatienceMs;
    const subproc::Subproc link = subproc::init(params);
    QCOMPARE(link.status(), otherUser ? 0 : 2);
    endChild(*child);
}

// A close answer carrying the id of an earlier request confirms nothing: only the answer to the
// current request counts, whatever the late one says.
void TestLinkGuards::staleCloseAnswerDoesNotConfirm()
{
    const mainproc::Mainproc main = listeningMain();
    QVERIFY(main.isListening());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    main.addToEnvironment(env);
    auto child = startChild("answer", false, {}, env);
    QVERIFY(tvc::test::waitFor([&] { return main.status() == 2 || child->state() == QProcess::NotRunning; },
                               kPatienceMs));
    QCOMPARE(main.status(), 2);

    QVERIFY(!main.closeSub(200, WaitConfirm));
    // The late "yes" to the first request arrives before this one's "no".
    QVERIFY(!main.closeSub(kPatienceMs, WaitConfirm));
    QVERIFY(main.closeSub(kPatienceMs, WaitConfirm));
    endChild(*child);
}

int main(int argc, char *argv[])
{
    const QString mode = qEnvironmentVariable(kChildMode);
    if (!mode.isEmpty())
        return runChild(argc, argv, mode);

    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestLinkGuards tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_link_guards.moc"

// The camera pipe: the record, GUID texts, Base64 and whitelist rules, and the studio's server
// against real clients on a Unix socket, strangers among them.
#include "OtherUser.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "vcam-pipe-server.h"
#include "vcam-pipe.h"
#include "vcam-test-owner.h"
#include "TestSkip.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vcamtest::Owner;

QString ownName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// A raw connection to the pipe, without the client library.
int connectRaw(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What a stranger got back: "answered", "closed" (end of the connection, no answer) or
// "open" (nothing by the time).
QByteArray outcome(int fd, int timeoutMs)
{
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    vcam_pipe_packet reply;
    const ssize_t got = recv(fd, &reply, sizeof reply, 0);
    return got > 0 ? "answered" : got == 0 || errno == ECONNRESET ? "closed" : "open";
}

constexpr int kNotPermitted = 77;

// Whether a socket at the path listens (/proc/net/unix: flags 00010000).
bool listening(const std::string &path)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray name = QByteArray::fromStdString(path);
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields[7] == name && (fields[3].toUInt(nullptr, 16) & 0x10000))
            return true;
    }
    return false;
}

// The threads of this process that wait in a read of a socket (/proc's record of the system call
// each thread is in: recvfrom, its first argument the descriptor): the server's idle client threads.
int threadsReadingSockets()
{
    int reading = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile call(tasks.filePath(task + QStringLiteral("/syscall")));
        if (!call.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = call.readAll().simplified().split(' ');
        bool ok = false;
        const int fd = fields.size() > 1 ? fields[1].toInt(&ok, 16) : -1;
        if (!ok || fields[0].toInt() != SYS_recvfrom)
            continue;
        char target[64] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
            ++reading;
    }
    return reading;
}

// The server is destroyed at the end of the case, also when a check failed before the case's own
// destroy, so no server is left to answer the next case.
struct ServerEnd {
    vcam_pipe_server_t *&server;
    ~ServerEnd() { vcam_pipe_server_destroy(&server); }
};

// A server of the camera pipe written by hand, which nobody answers until answerOneTokenQuestion:
// its listening socket, or -1. For a server of another user in a child, and as its positive
// control.
int listenByHand(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0)
        return -1;
    return fd;
}

// Answers one queue-token question with the token.
void answerOneTokenQuestion(int listener, const char *token)
{
    const int fd = accept(listener, nullptr, nullptr);
    vcam_pipe_packet question;
    if (fd >= 0 && recv(fd, &question, sizeof question, 0) == ssize_t(sizeof question)) {
        question.seq_nb += 1;
        std::memset(question.guid, 0, sizeof question.guid);
        std::strncpy(question.guid, token, sizeof question.guid - 1);
        send(fd, &question, sizeof question, MSG_NOSIGNAL);
        // Held open until the asker has read it and gone.
        char byte;
        recv(fd, &byte, 1, 0);
    }
    if (fd >= 0)
        close(fd);
}

// The clients a case opened, closed when it ends.
struct Clients : std::vector<vcam_pipe_client_t *> {
    ~Clients()
    {
        for (vcam_pipe_client_t *client : *this)
            pipe_client_destroy(client);
    }
};

} // namespace

class TestVcamPipe : public QObject {
    Q_OBJECT
    std::string m_path;

    // True once the server listens. A probe connection would be one of its clients until its
    // thread has ended, so the kernel's list of listening sockets is read instead.
    bool startServer(Owner &owner, vcam_pipe_server_t *&server)
    {
        vcam_pipe_server_params params{m_path.c_str(), &owner, Owner::log, Owner::event};
        server = vcam_pipe_server_create(&params);
        bool failed = false;
        tvc::test::waitFor([&] {
            QMutexLocker guard(&owner.lock);
            failed = !owner.logs.filter(QStringLiteral("CreateNamedPipe failed")).isEmpty();
            return failed || listening(m_path);
        }, tvc::test::kNoTimeLimit);
        return server && !failed;
    }

private slots:
    void initTestCase()
    {
        char path[108];
        QVERIFY(vcam_pipe_default_path(path, sizeof path));
        m_path = path;
        QCOMPARE(QFileInfo(QString::fromStdString(m_path)).fileName(),
                 QStringLiteral("TALVOVirtualCamPipe-%1").arg(geteuid()));
    }

    // Another user's programs find a pipe of their own: in a runtime folder that user owns, with
    // that user's name, never the first user's.
    void anotherUserFindsAPipeOfItsOwn()
    {
        if (geteuid() != 0)
            TVC_SKIP_NEEDS_OTHER_USER("taking a second user's identity needs root");
        // Beside the test's own folders, which the other user cannot reach.
        QTemporaryDir theirs(QStringLiteral("/tmp/tvc-vcam-user-XXXXXX"));
        QVERIFY(theirs.isValid());
        QCOMPARE(chown(QFile::encodeName(theirs.path()).constData(), 65534, 65534), 0);
        int pipes[2];
        QCOMPARE(pipe(pipes), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(pipes[0]);
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(9);
            // With the first user's environment, then with a runtime folder of its own.
            char path[108];
            std::string found = vcam_pipe_default_path(path, sizeof path) ? path : "";
            setenv("XDG_RUNTIME_DIR", QFile::encodeName(theirs.path()).constData(), 1);
            found += "\n";
            found += vcam_pipe_default_path(path, sizeof path) ? path : "";
            const bool written = write(pipes[1], found.data(), found.size()) == ssize_t(found.size());
            _exit(written ? 0 : 8);
        }
        close(pipes[1]);
        QByteArray answer;
        char buffer[512];
        for (ssize_t got; (got = read(pipes[0], buffer, sizeof buffer)) > 0;)
            answer.append(buffer, int(got));
        close(pipes[0]);
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const QList<QByteArray> paths = answer.split('\n');
        QCOMPARE(paths.size(), 2);
        QVERIFY2(paths[0] != QByteArray::fromStdString(m_path), paths[0].constData());
        QCOMPARE(paths[1], QFile::encodeName(theirs.path()) + "/TALVOVirtualCamPipe-65534");
    }

    void recordBytes()
    {
        const vcam_pipe_packet packet = vcam::makePacket(u"/opt/app/camapp", "{0123456789ABCDEF0123456789ABCDEF}", 1);
        QCOMPARE(sizeof packet, size_t(596));
        const auto *bytes = reinterpret_cast<const uint8_t *>(&packet);
        const char16_t *path = u"/opt/app/camapp";
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(int(bytes[2 * i]), int(path[i] & 0xFF));
            QCOMPARE(int(bytes[2 * i + 1]), int(path[i] >> 8));
        }
        for (int i = 30; i < 520; ++i)
            QCOMPARE(int(bytes[i]), 0);
        for (int i = 520; i < 524; ++i)
            QCOMPARE(int(bytes[i]), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes + 524)), QByteArray("{0123456789ABCDEF0123456789ABCDEF}"));
        for (int i = 524 + 34; i < 588; ++i)
            QCOMPARE(int(bytes[i]), 0);
        uint32_t pid;
        int32_t request;
        std::memcpy(&pid, bytes + 588, 4);
        std::memcpy(&request, bytes + 592, 4);
        QCOMPARE(pid, uint32_t(getpid()));
        QCOMPARE(request, 1);
    }

    void guidTexts()
    {
        char a[64] = {}, b[64] = {};
        QVERIFY(vcam_make_guid_text(a, sizeof a));
        QVERIFY(vcam_make_guid_text(b, sizeof b));
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{32}\\}$")).match(QString::fromLatin1(a)).hasMatch());
        QCOMPARE(std::strlen(a), size_t(34));
        QVERIFY(std::strcmp(a, b) != 0);
        for (size_t i = 35; i < sizeof a; ++i)
            QCOMPARE(int(a[i]), 0);
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("whitelist") << QByteArray("d2hpdGVsaXN0") << QByteArray("whitelist");
        QTest::newRow("camapp") << QByteArray("Y2FtYXBw") << QByteArray("camapp");
        QTest::newRow("two padded") << QByteArray("YQ==") << QByteArray("a");
        QTest::newRow("one padded") << QByteArray("YWI=") << QByteArray("ab");
        QTest::newRow("unpadded tail of three") << QByteArray("YWI") << QByteArray("ab");
        QTest::newRow("stops at a foreign character") << QByteArray("YWJj!ZGVm") << QByteArray("abc");
        QTest::newRow("plus and slash") << QByteArray("+/8=") << QByteArray("\xfb\xff");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void base64()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, decoded);
        QCOMPARE(QByteArray::fromStdString(vcam::base64Decode(text.toStdString())), decoded);
    }

    void whitelist_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        const QByteArray camapp = R"({"d2hpdGVsaXN0": [1, "Y2FtYXBw"]})";
        QTest::newRow("listed") << camapp << "/usr/bin/camapp" << true;
        QTest::newRow("inside a longer path") << camapp << "/opt/camapp-beta/run" << true;
        QTest::newRow("case differs") << camapp << "/usr/bin/CamApp" << false;
        QTest::newRow("plain member name") << QByteArray(R"({"whitelist": ["Y2FtYXBw"]})") << "/usr/bin/camapp"
                                           << false;
        QTest::newRow("not JSON") << QByteArray("{d2hpdGVsaXN0") << "/usr/bin/camapp" << false;
        QTest::newRow("UTF-8 entry") << QByteArray(R"({"d2hpdGVsaXN0": ["w6lxdWlwZQ=="]})") << QString::fromUtf8("/x/équipe")
                                     << true;
    }
    void whitelist()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(vcam::whitelistAllows(json.toStdString(), path.toStdU16String()), allowed);
    }

    void serverPassesRequestsWithTheRealPeer()
    {
        Owner owner;
        vcam_pipe_server_t *server = nullptr;
        ServerEnd end{server};
        QVERIFY(startServer(owner, server));
        struct stat info {};
        QCOMPARE(stat(m_path.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        vcam_pipe_client_t *client = pipe_client_create(m_path.c_str());
        QVERIFY(client);
        // The record claims another program; the server names the real one.
        vcam_pipe_packet start = vcam::makePacket(u"/usr/bin/camapp", "{GUID-A}", VCAM_REQUEST_START);
        start.process_id = 1;
        QVERIFY(pipe_send_pkg(client, &start));
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_START) == 1; }, tvc::test::kNoTimeLimit));
        vcam_pipe_packet beat = vcam::makePacket(u"/usr/bin/camapp", "{GUID-A}", VCAM_REQUEST_HEARTBEAT);
        QVERIFY(pipe_send_pkg(client, &beat));
        vcam_pipe_packet stop = vcam::makePacket(u"/usr/bin/camapp", "{GUID-A}", VCAM_REQUEST_STOP);
        QVERIFY(pipe_send_pkg(client, &stop));
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_STOP) == 1; }, tvc::test::kNoTimeLimit));
        {
            QMutexLocker guard(&owner.lock);
            const QByteArray expected = "{GUID-A} " + ownName().toUtf8();
            QCOMPARE(owner.events.size(), 3);
            QCOMPARE(owner.events[0], qMakePair(int(VCAM_EVENT_START), expected));
            QCOMPARE(owner.events[1], qMakePair(int(VCAM_EVENT_HEARTBEAT), expected));
            QCOMPARE(owner.events[2], qMakePair(int(VCAM_EVENT_STOP), expected));
        }
        const QString start0 = QStringLiteral("0 [vcam] VCAM [GUID {GUID-A}] in process[%1] %2 is requesting start.")
                                       .arg(getpid())
                                       .arg(ownName());
        QVERIFY(owner.logged(start0));
        pipe_client_destroy(client);
        QVERIFY(tvc::test::waitFor(
            [&] { return owner.logged(QStringLiteral("0 [vcam] InstanceThread: client disconnected.")); },
            tvc::test::kNoTimeLimit));
        // A camera that stopped and then left is stopped once.
        QCOMPARE(owner.count(VCAM_EVENT_STOP), 1);

        // One that leaves without its stop (a crash, a kill) is stopped with its connection; the
        // stopped one of the same connection is not stopped again.
        vcam_pipe_client_t *crashing = pipe_client_create(m_path.c_str());
        QVERIFY(crashing);
        for (const char *guid : {"{GUID-B}", "{GUID-C}"})
            QVERIFY(pipe_send_pkg(crashing, &(start = vcam::makePacket(u"/usr/bin/camapp", guid, VCAM_REQUEST_START))));
        QVERIFY(pipe_send_pkg(crashing, &(stop = vcam::makePacket(u"/usr/bin/camapp", "{GUID-C}", VCAM_REQUEST_STOP))));
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_STOP) == 2; }, tvc::test::kNoTimeLimit));
        pipe_client_destroy(crashing);
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_STOP) == 3; }, tvc::test::kNoTimeLimit));
        QVERIFY(owner.logged(QStringLiteral("1 [vcam] VCAM [GUID {GUID-B}] in process[%1] %2 left without its stop.")
                                 .arg(getpid())
                                 .arg(ownName())));
        {
            QMutexLocker guard(&owner.lock);
            QCOMPARE(owner.events.last(), qMakePair(int(VCAM_EVENT_STOP), "{GUID-B} " + ownName().toUtf8()));
        }

        // Cameras still connected when the server ends get no stop from it.
        vcam_pipe_client_t *connected = pipe_client_create(m_path.c_str());
        QVERIFY(connected);
        QVERIFY(pipe_send_pkg(connected, &(start = vcam::makePacket(u"/usr/bin/camapp", "{GUID-D}", VCAM_REQUEST_START))));
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_START) == 4; }, tvc::test::kNoTimeLimit));
        vcam_pipe_server_destroy(&server);
        pipe_client_destroy(connected);
        QCOMPARE(owner.count(VCAM_EVENT_STOP), 3);
        QVERIFY(!server);
        QVERIFY(owner.logged(QStringLiteral("1 [vcam] Goodbye!.")));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(m_path)));
    }

    void queriesAreJudgedByTheRealPath()
    {
        Owner owner;
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("vcam.json"));
        auto writeList = [&](const QByteArray &name) {
            QFile file(list);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(R"({"d2hpdGVsaXN0": [")" + name.toBase64() + R"("]})");
        };
        owner.whitelist = list.toUtf8();
        vcam_pipe_server_t *server = nullptr;
        ServerEnd end{server};
        QVERIFY(startServer(owner, server));
        auto ask = [&](int32_t seq) {
            vcam_pipe_client_t *client = pipe_client_create(m_path.c_str());
            vcam_pipe_packet query = vcam::makePacket(u"/usr/bin/camapp", std::string(), VCAM_REQUEST_QUERY);
            query.seq_nb = seq;
            int32_t answer = 12345;
            if (pipe_send_pkg(client, &query))
                if (vcam_pipe_packet *reply = pipe_recv_pkg(client)) {
                    answer = reply->seq_nb;
                    // All else comes back as sent.
                    query.seq_nb = reply->seq_nb;
                    if (std::memcmp(reply, &query, sizeof query) != 0)
                        answer = 54321;
                    std::free(reply);
                }
            pipe_client_destroy(client);
            return answer;
        };
        // No file yet: refused.
        QCOMPARE(ask(41), -1);
        // The claimed path is listed, the real one is not.
        writeList("camapp");
        QCOMPARE(ask(41), -1);
        writeList(ownName().toUtf8());
        QCOMPARE(ask(41), 42);
        QVERIFY(owner.logged(QStringLiteral("0 [vcam] Process[%1] %2 is in white list, allow connecting. Reply seq_nb=42.")
                                     .arg(getpid())
                                     .arg(ownName())));
        // The client's own check: seq + 1 is true.
        const std::u16string self = QCoreApplication::applicationFilePath().toStdU16String();
        QVERIFY(vcam::QueryWhitelist(m_path.c_str(), reinterpret_cast<const uint16_t *>(self.c_str()), self.size() * 2));
        // Code 0 answered: allowed without any file.
        QFile::remove(list);
        {
            QMutexLocker guard(&owner.lock);
            owner.allowAll = "1";
        }
        QCOMPARE(ask(7), 8);
        vcam_pipe_server_destroy(&server);

        // Without a server the user's own vcam.json answers.
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/user")));
        QFile user(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/user/vcam.json"));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write(R"({"d2hpdGVsaXN0": ["Y2FtYXBw"]})");
        user.close();
        const std::u16string camapp = u"/usr/bin/camapp";
        QVERIFY(vcam::QueryWhitelist(m_path.c_str(), reinterpret_cast<const uint16_t *>(camapp.c_str()), camapp.size() * 2));
        const std::u16string other = u"/usr/bin/other";
        QVERIFY(!vcam::QueryWhitelist(m_path.c_str(), reinterpret_cast<const uint16_t *>(other.c_str()), other.size() * 2));
    }

    // A camera asks which queue runs: the owner's token comes back in the GUID field of the
    // answer; a text of the owner that is no token never reaches the camera.
    void queueTokenQuestion_data()
    {
        QTest::addColumn<QByteArray>("owned");
        QTest::addColumn<QByteArray>("answered");
        const QByteArray token = "0123456789abcdef0123456789abcdef";
        QTest::newRow("a tokened queue runs") << token << token;
        QTest::newRow("none runs") << QByteArray() << QByteArray();
        QTest::newRow("not a token") << QByteArray("../../dev/shm/x") << QByteArray();
    }

    void queueTokenQuestion()
    {
        QFETCH(QByteArray, owned);
        QFETCH(QByteArray, answered);
        Owner owner;
        owner.token = owned;
        vcam_pipe_server_t *server = nullptr;
        ServerEnd end{server};
        QVERIFY(startServer(owner, server));
        QVERIFY(vcam_pipe_server_listening(server));
        std::string token = "unset";
        QVERIFY(vcam::QueryQueueToken(m_path.c_str(), 20000, token));
        QCOMPARE(QByteArray::fromStdString(token), answered);
        QMutexLocker guard(&owner.lock);
        QCOMPARE(owner.tokenQuestions, 1);
        QCOMPARE(owner.events.size(), 0);
    }

    // Over a camera's lasting connection an answer that comes late, to an earlier question, is
    // not taken for the answer to the next one.
    void anEarlierAnswerIsPassedOver()
    {
        Owner owner;
        owner.token = "00000000000000000000000000000001";
        vcam_pipe_server_t *server = nullptr;
        ServerEnd end{server};
        QVERIFY(startServer(owner, server));
        Clients clients;
        clients.push_back(pipe_client_create(m_path.c_str()));
        QVERIFY(vcam::SendQueueTokenQuery(clients.back(), u"/usr/bin/camapp", 5));
        QVERIFY(tvc::test::waitFor([&] {
            QMutexLocker guard(&owner.lock);
            return owner.tokenQuestions == 1;
        }, tvc::test::kNoTimeLimit));
        {
            QMutexLocker guard(&owner.lock);
            owner.token = "00000000000000000000000000000002";
        }
        QVERIFY(vcam::SendQueueTokenQuery(clients.back(), u"/usr/bin/camapp", 9));
        std::string token;
        QCOMPARE(vcam::ReadQueueTokenReply(clients.back(), 9, 20000, token), 1);
        QCOMPARE(token, std::string("00000000000000000000000000000002"));
        // Nothing more has come.
        QCOMPARE(vcam::ReadQueueTokenReply(clients.back(), 9, 0, token), 0);
    }

    // A server that does not know the question (an older studio) never answers it: the camera
    // stops waiting and has no token.
    void unansweredQuestionEnds()
    {
        const int listener = listenByHand(m_path);
        QVERIFY(listener >= 0);
        std::string token = "unset";
        QVERIFY(!vcam::QueryQueueToken(m_path.c_str(), 300, token));
        QCOMPARE(token, std::string("unset"));
        close(listener);
        unlink(m_path.c_str());
    }

    // The token names a segment the camera maps: one from a server of another user is refused.
    void tokenFromAServerOfAnotherUserIsRefused()
    {
        const char *token = "0123456789abcdef0123456789abcdef";
        int pipes[2];
        QCOMPARE(pipe(pipes), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(pipes[0]);
            if (!tvc::test::becomeOtherUser())
                _exit(kNotPermitted);
            const int listener = listenByHand(m_path);
            const char ready = listener >= 0 ? 'y' : 'n';
            if (write(pipes[1], &ready, 1) != 1 || listener < 0)
                _exit(3);
            answerOneTokenQuestion(listener, token);
            _exit(0);
        }
        close(pipes[1]);
        char ready = 0;
        const bool told = read(pipes[0], &ready, 1) == 1;
        close(pipes[0]);
        std::string got;
        const bool answered = told && ready == 'y' && vcam::QueryQueueToken(m_path.c_str(), 20000, got);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        unlink(m_path.c_str());
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNotPermitted)
            TVC_SKIP_NEEDS_OTHER_USER("this machine does not let the test run a process as another user");
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(!answered);

        // Positive control: the same server of this user is believed.
        const int listener = listenByHand(m_path);
        QVERIFY(listener >= 0);
        std::thread server(answerOneTokenQuestion, listener, token);
        const bool ours = vcam::QueryQueueToken(m_path.c_str(), 20000, got);
        server.join();
        close(listener);
        unlink(m_path.c_str());
        QVERIFY(ours);
        QCOMPARE(got, std::string(token));
    }

    void clientsAreBoundedAndEndWithTheServer()
    {
        Owner owner;
        vcam_pipe_server_t *server = nullptr;
        ServerEnd end{server};
        QVERIFY(startServer(owner, server));
        Clients clients;
        // Each sends its first record, so none is dropped for its silence.
        const vcam_pipe_packet beat = vcam::makePacket(u"/usr/bin/camapp", "{GUID-B}", VCAM_REQUEST_HEARTBEAT);
        for (int i = 0; i < VCAM_PIPE_SERVER_MAX_CLIENTS; ++i) {
            clients.push_back(pipe_client_create(m_path.c_str()));
            QVERIFY(clients.back());
            QVERIFY(pipe_send_pkg(clients.back(), &beat));
        }
        QVERIFY(tvc::test::waitFor([&] {
            QMutexLocker guard(&owner.lock);
            return owner.logs.count(QStringLiteral("0 [vcam] Client connected, creating a processing thread."))
                   >= VCAM_PIPE_SERVER_MAX_CLIENTS;
        }, tvc::test::kNoTimeLimit));
        // One more is refused: its connection closes without an answer.
        vcam_pipe_client_t *extra = pipe_client_create(m_path.c_str());
        QVERIFY(extra);
        vcam_pipe_packet query = vcam::makePacket(u"/x", std::string(), VCAM_REQUEST_QUERY);
        pipe_send_pkg(extra, &query);
        QVERIFY(!pipe_recv_pkg(extra));
        QVERIFY(tvc::test::waitFor(
            [&] { return owner.logged(QStringLiteral("1 [vcam] Too many clients (32), refusing one.")); },
            tvc::test::kNoTimeLimit));
        pipe_client_destroy(extra);
        // Destroying the server ends the idle clients' threads: each has handled its record and
        // waits in its next read (a thread stopped while it handles one ends without a read).
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_HEARTBEAT) >= VCAM_PIPE_SERVER_MAX_CLIENTS; },
                                   tvc::test::kNoTimeLimit));
        QVERIFY(tvc::test::waitFor([] { return threadsReadingSockets() >= VCAM_PIPE_SERVER_MAX_CLIENTS; },
                                   tvc::test::kNoTimeLimit));
        vcam_pipe_server_destroy(&server);
        {
            QMutexLocker guard(&owner.lock);
            QCOMPARE(owner.logs.count(QStringLiteral("2 [vcam] InstanceThread ReadFile failed, ERROR=%1.").arg(ECANCELED)), 32);
        }
        for (vcam_pipe_client_t *client : clients)
            QVERIFY(!pipe_recv_pkg(client));
    }

    // A camera of another user is dropped before its record is read: it gets no answer, and
    // nothing reaches the owner. The socket's mode keeps such a peer out already; the test
    // passes the mode as a peer with the right to pass file permissions would.
    void peerOfAnotherUserIsDropped()
    {
        Owner owner;
        owner.allowAll = "1";
        vcam_pipe_server_t *server = nullptr;
        ServerEnd end{server};
        QVERIFY(startServer(owner, server));
        const pid_t child = fork();
        if (child == 0) {
            if (!tvc::test::becomeOtherUser())
                _exit(kNotPermitted);
            const int fd = connectRaw(m_path);
            if (fd < 0)
                _exit(3);
            const vcam_pipe_packet query = vcam::makePacket(u"/usr/bin/camapp", "{GUID-S}", VCAM_REQUEST_START);
            send(fd, &query, sizeof query, MSG_NOSIGNAL);
            _exit(outcome(fd, 20000) == "closed" ? 0 : 4);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNotPermitted) {
            vcam_pipe_server_destroy(&server);
            TVC_SKIP_NEEDS_OTHER_USER("this machine does not let the test run a process as another user");
        }
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(owner.logged(QStringLiteral("2 [vcam] InstanceThread: peer of another user refused.")));
        QCOMPARE(owner.count(VCAM_EVENT_START), 0);
        // Positive control: the same record from this user starts the camera.
        const int fd = connectRaw(m_path);
        QVERIFY(fd >= 0);
        const vcam_pipe_packet start = vcam::makePacket(u"/usr/bin/camapp", "{GUID-S}", VCAM_REQUEST_START);
        QCOMPARE(send(fd, &start, sizeof start, MSG_NOSIGNAL), ssize_t(sizeof start));
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_START) == 1; }, tvc::test::kNoTimeLimit));
        close(fd);
        vcam_pipe_server_destroy(&server);
    }

    // Records of another size, and a connection that sends nothing, end the connection without
    // an answer; the server serves the next camera as before.
    void strangeRecordsAreDropped_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("logged");
        QTest::newRow("short record") << 100 << "1 [vcam] InstanceThread: a record of 100 bytes is not the pipe's, closing the client.";
        QTest::newRow("long record") << 4096 << "1 [vcam] InstanceThread: a record of 4096 bytes is not the pipe's, closing the client.";
        QTest::newRow("no record") << 0 << "1 [vcam] InstanceThread: no record in time, closing the client.";
    }

    void strangeRecordsAreDropped()
    {
        QFETCH(int, size);
        QFETCH(QString, logged);
        Owner owner;
        owner.allowAll = "1";
        vcam_pipe_server_t *server = nullptr;
        ServerEnd end{server};
        QVERIFY(startServer(owner, server));
        const int fd = connectRaw(m_path);
        QVERIFY(fd >= 0);
        if (size > 0) {
            // A query padded or cut: a right-size one would be answered.
            std::vector<char> record(size_t(size), '\0');
            const vcam_pipe_packet query = vcam::makePacket(u"/usr/bin/camapp", std::string(), VCAM_REQUEST_QUERY);
            std::memcpy(record.data(), &query, std::min(record.size(), sizeof query));
            QCOMPARE(send(fd, record.data(), record.size(), MSG_NOSIGNAL), ssize_t(size));
        }
        QCOMPARE(outcome(fd, VCAM_PIPE_FIRST_RECORD_MS + 20000), QByteArray("closed"));
        close(fd);
        QVERIFY(tvc::test::waitFor([&] { return owner.logged(logged); }, tvc::test::kNoTimeLimit));
        vcam_pipe_client_t *client = pipe_client_create(m_path.c_str());
        vcam_pipe_packet query = vcam::makePacket(u"/usr/bin/camapp", std::string(), VCAM_REQUEST_QUERY);
        query.seq_nb = 5;
        QVERIFY(pipe_send_pkg(client, &query));
        vcam_pipe_packet *reply = pipe_recv_pkg(client);
        QVERIFY(reply);
        QCOMPARE(reply->seq_nb, 6);
        std::free(reply);
        pipe_client_destroy(client);
        vcam_pipe_server_destroy(&server);
    }

    void aSecondServerLeavesTheLiveOne()
    {
        Owner first, second;
        vcam_pipe_server_t *a = nullptr;
        ServerEnd endA{a};
        QVERIFY(startServer(first, a));
        vcam_pipe_server_params params{m_path.c_str(), &second, Owner::log, Owner::event};
        vcam_pipe_server_t *b = vcam_pipe_server_create(&params);
        ServerEnd endB{b};
        QVERIFY(tvc::test::waitFor([&] {
            QMutexLocker guard(&second.lock);
            return !second.logs.filter(QStringLiteral("2 [vcam] CreateNamedPipe failed")).isEmpty();
        }, tvc::test::kNoTimeLimit));
        vcam_pipe_server_destroy(&b);
        // The first still answers and owns the socket.
        vcam_pipe_client_t *client = pipe_client_create(m_path.c_str());
        QVERIFY(client);
        pipe_client_destroy(client);
        vcam_pipe_server_destroy(&a);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(m_path)));
    }
};

TVC_TEST_GUILESS_MAIN(TestVcamPipe)
#include "tst_vcam_pipe.moc"

// The remote chat with real peers on loopback: WebSocket clients speaking the chat protocol,
// raw sockets against the page server, and the limits that keep other pages and devices out.
#include "RemoteChatFixture.h"
#include "TVCLaboratoryManage.h"
#include "TVCPlatformApi.h"
#include "TVCRemoteChatDoor.h"
#include "TVCRemoteChatManage.h"
#include "TVCRemoteChatSockets.h"
#include "TVCRemoteChatView.h"
#include "TVCRemoteChatWebSocketServer.h"

#include "LogCapture.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "application.h"
#include "TestWait.h"
#include "frontkit-callbacks.h"
#include "tracelog-flush.h"
#include "tracelog.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <sys/resource.h>

#include <memory>
#include <vector>

using namespace remote_chat_test;
using tvc::test::waitFor;

namespace {

// A desktop's usual soft limit of open descriptors, under which the whole program runs.
constexpr rlim_t kSoftLimit = 1024;

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The refusals that the counted refusal lines account for: each kind's first ones and the counts.
int refusalsIn(const QStringList &lines)
{
    static const QRegularExpression counted(QStringLiteral("^refused: .* \\((\\d+) more in the last second\\)$"));
    int total = 0;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("refused: ")))
            continue;
        const QRegularExpressionMatch match = counted.match(line);
        total += match.hasMatch() ? match.captured(1).toInt() : 1;
    }
    return total;
}

// One request over a raw socket from a local address: what came back before the server closed,
// or by the time.
QByteArray rawRequest(int port, const QByteArray &request, bool *closed = nullptr, int waitMs = 5000,
                      const QHostAddress &from = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    if (from != QHostAddress(QHostAddress::LocalHost) && !socket.bind(from))
        return "not bound";
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return "not connected";
    socket.write(request);
    QByteArray answer;
    const bool ended = waitFor([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, waitMs);
    answer += socket.readAll();
    if (closed)
        *closed = ended;
    return answer;
}

// A WebSocket handshake request for this target.
QByteArray handshake(const QByteArray &target, const QByteArray &extra = QByteArray())
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
           + extra + "\r\n";
}

// A client's text frame (masked with a zero key, so the payload stands as it is).
QByteArray textFrame(const QByteArray &text)
{
    QByteArray frame;
    frame.append(char(0x81));
    frame.append(char(0x80 | text.size()));
    frame.append(4, '\0');
    return frame + text;
}

// A raw connection that reads whatever comes back.
struct RawPeer {
    explicit RawPeer(int port, const QHostAddress &from = QHostAddress(QHostAddress::LocalHost))
    {
        if (from != QHostAddress(QHostAddress::LocalHost))
            socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    }
    bool closedByServer(int timeoutMs)
    {
        return waitFor([this] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, timeoutMs);
    }
    QTcpSocket socket;
    QByteArray answer;
};

} // namespace

class TestRemoteChat : public QObject {
    Q_OBJECT

private:
    TVCRemoteChatManage *chat = nullptr;
    tvc::test::LogCapture m_log;

    int wsPort() const { return chat->webSocketServer()->port(); }
    QString token() const { return chat->webSocketServer()->token(); }
    int webPort() const { return chat->webServer()->serverPort(); }

private slots:
    // When the places are full, a newcomer takes the place of the longest waiter of the address
    // holding the most: a device's one slow request outlasts a flood of another address's
    // reconnects, however long it has waited.
    void evictionSparesTheLoneWaiter()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::Any, 0));
        QList<QTcpSocket *> evicted;
        TVCRemoteChatSockets sockets(4, 3, 4, 3, [&evicted](QTcpSocket *socket) { evicted << socket; }, nullptr);
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        const auto arrive = [&](const char *from) -> QTcpSocket * {
            auto client = std::make_unique<QTcpSocket>();
            if (!client->bind(QHostAddress(QString::fromLatin1(from))))
                return nullptr;
            client->connectToHost(QHostAddress::LocalHost, server.serverPort());
            clients.push_back(std::move(client));
            if (!server.waitForNewConnection(10000))
                return nullptr;
            QTcpSocket *accepted = server.nextPendingConnection();
            return accepted && sockets.enter(accepted) == TVCRemoteChatSockets::Entry::Waiting ? accepted : nullptr;
        };
        QTcpSocket *device = arrive("127.0.0.1");
        QVERIFY(device);
        QTcpSocket *firstStranger = arrive("127.0.0.2");
        QVERIFY(firstStranger);
        QVERIFY(arrive("127.0.0.2"));
        QVERIFY(arrive("127.0.0.2"));
        QCOMPARE(sockets.waiting(), 4);
        // Full: two newcomers of a third address each push out a waiter of the crowded one.
        QVERIFY(arrive("127.0.0.3"));
        QVERIFY(arrive("127.0.0.3"));
        QCOMPARE(evicted.size(), 2);
        QCOMPARE(evicted.first(), firstStranger);
        QVERIFY(!evicted.contains(device));
        QVERIFY(sockets.isWaiting(device));
        QCOMPARE(sockets.waiting(), 4);
    }

    void initTestCase()
    {
        rlimit limit {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        limit.rlim_cur = std::min(limit.rlim_max, kSoftLimit);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
        QVERIFY(writeFile(userPath("laboratory/secret.txt"), "secret"));
        QVERIFY(installChatLab({{"guidePage.html", "<html>guide</html>"}, {"index.html", "<html>chat</html>"}}));
        chat = TVCRemoteChatManage::instance();
        chat->setBindAddress(QStringLiteral("127.0.0.1"));
    }

    void init()
    {
        chat->openRemoteChat();
        QVERIFY(chat->view());
        QVERIFY(chat->webSocketServer() && chat->webSocketServer()->isRunning());
        QVERIFY(chat->webServer() && chat->webServer()->isListening());
    }

    void cleanup()
    {
        chat->closeRemoteChat();
        QVERIFY(waitFor([this] { return !chat->webSocketServer() && !chat->webServer(); }));
    }

    void guideAddress()
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(webPort());
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(token()).hasMatch());
        QCOMPARE(chat->guideUrl(),
                 QStringLiteral("%1/guidePage.html?chatPageUrl=%1/index.html&wsip=127.0.0.1&wsport=%2&lang=en&token=%3")
                     .arg(base)
                     .arg(wsPort())
                     .arg(token()));
        // Opening twice keeps the one opening; the next opening has a token of its own.
        const int port = wsPort();
        const QString first = token();
        chat->openRemoteChat();
        QCOMPARE(wsPort(), port);
        QCOMPARE(token(), first);
        chat->closeRemoteChat();
        chat->openRemoteChat();
        QVERIFY(!token().isEmpty() && token() != first);
        // The log never holds the token.
        QVERIFY(!m_log.messages().join('\n').contains(first));
        QVERIFY(m_log.messages().join('\n').contains("token=***"));
    }

    void protocol()
    {
        Client a;
        QVERIFY(a.open(wsPort(), token()));
        QVERIFY(waitFor([&] { return a.messages.size() >= 2; }));
        QCOMPARE(a.types().mid(0, 2), (QStringList{"storageData", "liveStatus"}));
        QCOMPARE(a.last("liveStatus").value("data").toObject().value("isLiving").toBool(), false);

        Client b;
        QVERIFY(b.open(wsPort(), token()));
        QVERIFY(waitFor([&] { return b.messages.size() >= 2 && a.messages.size() >= 3; }));
        QCOMPARE(b.types().mid(0, 2), (QStringList{"storageData", "liveStatus"}));
        QCOMPARE(a.types().at(2), QStringLiteral("liveStatus"));

        // Two announcements of one connection leave one record; it goes with the connection.
        a.send("localUserAdd", QJsonObject{{"nick", "first"}});
        a.send("localUserAdd", QJsonObject{{"nick", "phone"}});
        QVERIFY(waitFor([&] { return b.types().count("localUserData") == 2; }));
        QCOMPARE(b.last("localUserData").value("data").toArray(), (QJsonArray{QJsonObject{{"nick", "phone"}}}));
        b.send("localUserAdd", QJsonObject{{"nick", "tab"}});
        QVERIFY(waitFor([&] { return a.last("localUserData").value("data").toArray().size() == 2; }));
        a.socket.close();
        QVERIFY(waitFor([&] { return b.types().count("localUserData") == 4; }));
        QCOMPARE(b.last("localUserData").value("data").toArray(), (QJsonArray{QJsonObject{{"nick", "tab"}}}));

        // A local message comes back to its sender, data untouched.
        b.send("localChatMessageSend", QJsonObject{{"text", "hello"}, {"n", 1}});
        QVERIFY(waitFor([&] { return !b.last("localChatMessage").isEmpty(); }));
        QCOMPARE(b.last("localChatMessage").value("data").toObject(), (QJsonObject{{"text", "hello"}, {"n", 1}}));

        // Common terms: stored and sent to all; what is no object becomes {}.
        b.send("storageUpdate", QJsonObject{{"terms", QJsonArray{"hi", "bye"}}});
        QVERIFY(waitFor([&] { return b.types().count("storageData") == 2; }));
        QCOMPARE(QJsonDocument::fromJson(readAll(userPath("laboratory/commonTerms.json"))).object().value("terms").toArray().size(),
                 2);
        b.send("storageUpdate", QJsonValue("text"));
        QVERIFY(waitFor([&] { return b.types().count("storageData") == 3; }));
        QCOMPARE(b.last("storageData").value("data").toObject(), QJsonObject());

        // Without an active platform a message for the platforms goes nowhere, and the chat goes on.
        b.send("talvoChatMessageSend", QJsonObject{{"message", "to the live"}});
        b.send("localChatMessageSend", QJsonObject{{"text", "after"}});
        QVERIFY(waitFor([&] { return b.last("localChatMessage").value("data").toObject().value("text") == "after"; }));
        QVERIFY(b.last("talvoChatMessage").isEmpty());
    }

    void coordinatorSignals()
    {
        Client a;
        QVERIFY(a.open(wsPort(), token()));
        QVERIFY(waitFor([&] { return a.messages.size() >= 2; }));
        TVCPlatformApi *api = TVCPlatformApi::instance();
        emit api->liveStarted(true);
        QVERIFY(waitFor([&] { return a.last("liveStatus").value("data").toObject().value("isLiving").toBool(); }));
        emit api->liveEnded(true, true);
        QVERIFY(waitFor([&] { return a.types().count("liveStatus") == 3; }));
        QCOMPARE(a.last("liveStatus").value("data").toObject().value("isLiving").toBool(), false);
        emit api->sendWebChatDataJsonObject(QJsonObject{{"message", "[]"}});
        QVERIFY(waitFor([&] { return !a.last("talvoChatMessage").isEmpty(); }));
        QCOMPARE(a.last("talvoChatMessage").value("data").toObject(), (QJsonObject{{"message", "[]"}}));
    }

    void pageServer_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("file") << QByteArray("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n")
                              << QByteArray("HTTP/1.1 200 OK\nContent-Type: text/html;\n\n<html>chat</html>");
        QTest::newRow("query cut") << QByteArray("GET /guidePage.html?lang=en HTTP/1.1\r\n\r\n")
                                   << QByteArray("HTTP/1.1 200 OK\nContent-Type: text/html;\n\n<html>guide</html>");
        QTest::newRow("missing file") << QByteArray("GET /none.html HTTP/1.1\r\n\r\n")
                                      << QByteArray("HTTP/1.1 200 OK\nContent-Type: text/html;\n\n");
        QTest::newRow("/../ outside") << QByteArray("GET /../secret.txt HTTP/1.1\r\n\r\n")
                                      << QByteArray("HTTP/1.1 200 OK\nContent-Type: text/plain;\n\n");
        QTest::newRow("the folder itself") << QByteArray("GET / HTTP/1.1\r\n\r\n")
                                           << QByteArray("HTTP/1.1 200 OK\nContent-Type: inode/directory;\n\n");
    }

    void pageServer()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        bool closed = false;
        QCOMPARE(rawRequest(webPort(), request, &closed), answer);
        QVERIFY(closed);
    }

    void pageServerLimits()
    {
        // Four parts: no answer (a well-formed line on a second socket shows the server answers).
        QTcpSocket quiet;
        quiet.connectToHost(QHostAddress::LocalHost, quint16(webPort()));
        QVERIFY(quiet.waitForConnected(5000));
        quiet.write("GET  /index.html HTTP/1.1\r\n\r\n");
        QVERIFY(rawRequest(webPort(), "GET /index.html HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200 OK"));
        QCOMPARE(quiet.bytesAvailable(), 0);
        // A method of the peer's own words is answered and logged as no method of the server's.
        QVERIFY(rawRequest(webPort(), "GETtvc-marker-of-the-peer /index.html HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1"));
        QVERIFY(m_log.contains(QStringLiteral("receive data is another method")));
        QVERIFY(!m_log.contains(QStringLiteral("tvc-marker-of-the-peer")));
        // A line over 8 KiB is not read on: the connection is closed without an answer.
        bool closed = false;
        QCOMPARE(rawRequest(webPort(), "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n", &closed), QByteArray());
        QVERIFY(closed);
        // An idle connection is closed by the server after its time.
        QVERIFY(waitFor([&] { return quiet.state() == QAbstractSocket::UnconnectedState; },
                        TVCRemoteChatManage::kIdleMs + 10000));
        QCOMPARE(quiet.readAll(), QByteArray());
    }

    void origins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << QString() << true;
        QTest::newRow("own page") << "own" << true;
        QTest::newRow("foreign") << "http://evil.example" << false;
        QTest::newRow("own host, other port") << "http://127.0.0.1:1" << false;
    }

    void origins()
    {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        if (origin == QLatin1String("own"))
            origin = QStringLiteral("http://127.0.0.1:%1").arg(webPort());
        Client client(origin);
        client.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2").arg(wsPort()).arg(token())));
        QVERIFY(waitFor([&] {
            return client.socket.state() == QAbstractSocket::ConnectedState
                   || client.socket.state() == QAbstractSocket::UnconnectedState;
        }));
        if (accepted) {
            QVERIFY(waitFor([&] { return client.messages.size() >= 2; }));
        } else {
            QVERIFY(waitFor([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }));
            QVERIFY(client.messages.isEmpty());
        }
    }

    // Whoever does not present the opening's token is answered with an HTTP error and closed,
    // before anything of theirs is read as a message.
    void strangers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray refused = "HTTP/1.1 403 Forbidden\r\n";
        QTest::newRow("no token") << handshake("/") << refused;
        QTest::newRow("empty token") << handshake("/?token=") << refused;
        QTest::newRow("wrong token") << handshake("/?token=0123456789abcdef0123456789abcdef") << refused;
        QTest::newRow("token cut short") << handshake("/?token=TOKEN").replace("TOKEN", "TOKE") << refused;
        QTest::newRow("token in the path") << handshake("/TOKEN") << refused;
        QTest::newRow("wrong token first") << handshake("/?token=x&token=TOKEN") << refused;
        QTest::newRow("not a GET") << handshake("/?token=TOKEN").replace("GET", "PUT")
                                   << QByteArray("HTTP/1.1 400 Bad Request\r\n");
        QTest::newRow("no request line") << QByteArray("\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request\r\n");
        QTest::newRow("oversized request") << handshake("/?token=TOKEN", "X-Pad: " + QByteArray(9000, 'a') + "\r\n")
                                           << QByteArray("HTTP/1.1 431 Request Header Fields Too Large\r\n");
        QTest::newRow("oversized, never ending") << "GET /?token=TOKEN HTTP/1.1\r\nX-Pad: " + QByteArray(20000, 'a')
                                                 << QByteArray("HTTP/1.1 431 Request Header Fields Too Large\r\n");
        QTest::newRow("own token") << handshake("/?token=TOKEN") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n");
    }

    void strangers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        request.replace("TOKEN", token().toLatin1());
        Client page;
        QVERIFY(page.open(wsPort(), token()));
        QVERIFY(waitFor([&] { return page.messages.size() >= 2; }));
        // A chat message right behind the request: only a page let in gets it read.
        const QByteArray message = R"({"type":"localChatMessageSend","data":{"message":"stranger"}})";
        RawPeer peer(wsPort());
        peer.socket.write(request + textFrame(message));
        const bool admitted = answer.contains(" 101 ");
        if (admitted) {
            QVERIFY(waitFor([&] { return !page.last("localChatMessage").isEmpty(); }));
            QVERIFY(waitFor([&] { peer.answer += peer.socket.readAll(); return peer.answer.contains("\r\n\r\n"); }));
            QVERIFY2(peer.answer.startsWith(answer), peer.answer.constData());
            return;
        }
        QVERIFY(peer.closedByServer(10000));
        QVERIFY2(peer.answer.startsWith(answer), peer.answer.left(200).constData());
        QVERIFY(peer.answer.endsWith("\r\n\r\n"));
        // The page's own message still comes, alone.
        page.send("localChatMessageSend", QJsonObject{{"message", "own"}});
        QVERIFY(waitFor([&] { return !page.last("localChatMessage").isEmpty(); }));
        QCOMPARE(page.types().count("localChatMessage"), 1);
        QCOMPARE(page.last("localChatMessage").value("data").toObject().value("message").toString(), QStringLiteral("own"));
        QCOMPARE(chat->webSocketServer()->clientCount(), 1);
    }

    // A request that never becomes whole is closed, without an answer, when its time is up:
    // silence and a trickle of header lines alike.
    void endlessHandshakes()
    {
        RawPeer silent(wsPort());
        RawPeer trickle(wsPort());
        QVERIFY(silent.socket.waitForConnected(5000) && trickle.socket.waitForConnected(5000));
        silent.socket.write("GET /?token=" + token().toLatin1() + " HTTP/1.1\r\n");
        trickle.socket.write("GET /?token=" + token().toLatin1() + " HTTP/1.1\r\n");
        QElapsedTimer clock;
        clock.start();
        // The trickle stays within the size limit: only the time ends it.
        qint64 trickled = 0;
        QVERIFY(waitFor([&] {
            if (trickle.socket.state() == QAbstractSocket::ConnectedState && trickle.socket.bytesToWrite() == 0
                && trickled < TVCRemoteChatDoor::kMaxHandshakeBytes / 2)
                trickled += trickle.socket.write("X-More: y\r\n");
            silent.answer += silent.socket.readAll();
            trickle.answer += trickle.socket.readAll();
            return silent.socket.state() == QAbstractSocket::UnconnectedState
                   && trickle.socket.state() == QAbstractSocket::UnconnectedState;
        }, TVCRemoteChatDoor::kHandshakeMs + 30000));
        QVERIFY(clock.elapsed() >= TVCRemoteChatDoor::kHandshakeMs - 1000);
        QCOMPARE(silent.answer, QByteArray());
        QCOMPARE(trickle.answer, QByteArray());
    }

    // Slow senders from eight addresses hold every handshake place, a byte a second: the device
    // still gets in, the one that waited longest giving way. One address holds at most its
    // share of the places; another address still finds one.
    void slowSendersGiveWay()
    {
        const TVCRemoteChatDoor *door = chat->webSocketServer()->door();
        std::vector<std::unique_ptr<RawPeer>> slow;
        for (int i = 0; i < TVCRemoteChatDoor::kMaxHandshakes; ++i) {
            slow.push_back(std::make_unique<RawPeer>(wsPort(), QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i))));
            QVERIFY(slow.back()->socket.waitForConnected(5000));
        }
        const QByteArray head = "GET /?token=" + token().toLatin1() + " HTTP/1.1\r\n";
        int sent = 0;
        QTimer drip;
        connect(&drip, &QTimer::timeout, [&] {
            for (auto &peer : slow) {
                if (peer->socket.state() == QAbstractSocket::ConnectedState)
                    peer->socket.write(head.mid(sent % head.size(), 1));
            }
            ++sent;
        });
        drip.start(1000);
        QVERIFY(waitFor([&] { return door->waitingHandshakes() == TVCRemoteChatDoor::kMaxHandshakes; }));

        Client device;
        QVERIFY(device.open(wsPort(), token()));
        QVERIFY(waitFor([&] { return !device.messages.isEmpty(); }));
        QVERIFY(slow.front()->closedByServer(10000));
        QVERIFY2(slow.front()->answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n"), slow.front()->answer.constData());
        // The others still wait for their heads.
        QCOMPARE(door->waitingHandshakes(), TVCRemoteChatDoor::kMaxHandshakes - 1);
        slow.clear();
        QVERIFY(waitFor([&] { return door->waitingHandshakes() == 0; }));

        std::vector<std::unique_ptr<RawPeer>> one;
        for (int i = 0; i < TVCRemoteChatDoor::kMaxHandshakesPerAddress; ++i) {
            one.push_back(std::make_unique<RawPeer>(wsPort(), QHostAddress(QStringLiteral("127.0.0.2"))));
            QVERIFY(one.back()->socket.waitForConnected(5000));
        }
        QVERIFY(waitFor([&] { return door->waitingHandshakes() == TVCRemoteChatDoor::kMaxHandshakesPerAddress; }));
        RawPeer extra(wsPort(), QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(extra.closedByServer(10000));
        QVERIFY2(extra.answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n"), extra.answer.constData());
        QCOMPARE(door->waitingHandshakes(), TVCRemoteChatDoor::kMaxHandshakesPerAddress);
        RawPeer other(wsPort(), QHostAddress(QStringLiteral("127.0.0.3")));
        QVERIFY(waitFor([&] { return door->waitingHandshakes() == TVCRemoteChatDoor::kMaxHandshakesPerAddress + 1; }));
    }

    // 2,000 strangers without the token, under the desktop's soft limit of 1,024 descriptors,
    // each keeping its connection open for 3 s whatever the door does: every one is answered
    // and closed at once, the studio's descriptors stay within the door's bound and come back,
    // a device with the token still gets in, and the log holds a few short counted lines and
    // nothing of what the strangers sent.
    void floodOfStrangers()
    {
        rlimit limit {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        QCOMPARE(qint64(limit.rlim_cur), qint64(kSoftLimit));
        const TVCRemoteChatDoor *door = chat->webSocketServer()->door();
        constexpr int kStrangers = 2000;
        const QByteArray marker = "flood-7c1e";
        tvc_log_flush();
        m_log.clear();
        const int before = openDescriptors();
        int peak = before;
        QTimer sample;
        connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, openDescriptors()); });
        sample.start(5);
        QElapsedTimer clock;
        clock.start();
        tvc::test::TestChildProcess flood;
        flood.start(tvc::test::treePath(TVC_CHAT_FLOOD),
                    {"refused", QString::number(wsPort()), QString::number(kStrangers), "127.0.0.2", "3000",
                     "GET /?token=0123 HTTP/1.1\r\nX-Note: " + marker + "\r\n\r\n"});
        QVERIFY(flood.waitForStarted(10000));
        QVERIFY(waitFor([&] { return flood.state() == QProcess::NotRunning; }, 180000));
        const qint64 floodMs = clock.elapsed();
        sample.stop();
        QCOMPARE(flood.readAllStandardOutput().trimmed(), QByteArray("answered 2000 failed 0"));
        QVERIFY2(peak <= before + door->socketBound() + 10, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(peak)));
        QVERIFY(waitFor([&] { return openDescriptors() <= before + 20; }));
        QCOMPARE(door->heldSockets(), 0);

        tvc_log_flush();
        const QStringList lines = m_log.messages("RemoteChatModule");
        QCOMPARE(refusalsIn(lines), kStrangers);
        // A kind's first refusal and its count once a second, for the two or three kinds there are.
        const int seconds = int(floodMs / 1000) + 2;
        QVERIFY2(lines.size() <= 3 * 2 * seconds, qPrintable(lines.join('\n')));
        for (const QString &line : lines)
            QVERIFY2(line.size() < 200, qPrintable(line));
        QVERIFY(!m_log.messages().join('\n').contains(QString::fromLatin1(marker)));

        Client device;
        QVERIFY(device.open(wsPort(), token()));
        QVERIFY(waitFor([&] { return !device.messages.isEmpty(); }));
    }

    // The first device joins; another address with the token is refused until the user allows
    // one more device in the view; then only that one joins.
    void oneDeviceUnlessTheUserAddsOne()
    {
        auto *label = chat->view()->findChild<QLabel *>("devicesLabel");
        auto *allow = chat->view()->findChild<QPushButton *>("addDeviceButton");
        QVERIFY(label && allow);
        QVERIFY(!allow->isEnabled());
        const QByteArray request = handshake("/?token=" + token().toLatin1());
        Client phone;
        QVERIFY(phone.open(wsPort(), token()));
        QVERIFY(waitFor([&] { return chat->webSocketServer()->joinedDevices() == QStringList{"127.0.0.1"}; }));
        QVERIFY(label->text().contains("127.0.0.1"));
        QVERIFY(allow->isEnabled());

        bool closed = false;
        const QByteArray second = rawRequest(wsPort(), request, &closed, 10000, QHostAddress("127.0.0.2"));
        QVERIFY2(second.startsWith("HTTP/1.1 403 Forbidden\r\n"), second.constData());
        QVERIFY(closed);
        QVERIFY(label->text().contains("127.0.0.2"));
        // Another page of the joined device still comes in.
        Client tab;
        QVERIFY(tab.open(wsPort(), token()));

        QTest::mouseClick(allow, Qt::LeftButton);
        QVERIFY(!allow->isEnabled());
        RawPeer laptop(wsPort(), QHostAddress("127.0.0.2"));
        laptop.socket.write(request);
        QVERIFY(waitFor([&] { laptop.answer += laptop.socket.readAll(); return laptop.answer.contains("\r\n\r\n"); }));
        QVERIFY2(laptop.answer.startsWith("HTTP/1.1 101"), laptop.answer.constData());
        QVERIFY(waitFor([&] { return chat->webSocketServer()->joinedDevices().size() == 2; }));
        QCOMPARE(chat->webSocketServer()->joinedDevices(), (QStringList{"127.0.0.1", "127.0.0.2"}));
        const QByteArray third = rawRequest(wsPort(), request, &closed, 10000, QHostAddress("127.0.0.3"));
        QVERIFY2(third.startsWith("HTTP/1.1 403 Forbidden\r\n"), third.constData());
    }

    void clientAndSizeLimits()
    {
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < TVCRemoteChatWebSocketServer::kMaxClients; ++i) {
            clients.push_back(std::make_unique<Client>());
            QVERIFY(clients.back()->open(wsPort(), token()));
        }
        QCOMPARE(chat->webSocketServer()->clientCount(), TVCRemoteChatWebSocketServer::kMaxClients);
        Client extra;
        extra.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2").arg(wsPort()).arg(token())));
        QVERIFY(waitFor([&] { return extra.socket.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(chat->webSocketServer()->clientCount(), TVCRemoteChatWebSocketServer::kMaxClients);
        clients.resize(1);
        // A message over 1 MiB ends that connection and changes nothing.
        Client &first = *clients.front();
        first.send("storageUpdate", QJsonObject{{"big", QString(TVCRemoteChatWebSocketServer::kMaxMessageBytes, 'x')}});
        QVERIFY(waitFor([&] { return first.socket.state() == QAbstractSocket::UnconnectedState; }));
        QVERIFY(first.last("storageData").value("data").toObject().value("big").isUndefined());
    }

    // Pages that come and go give their sockets back: a device that reloads its page more often
    // than the door holds sockets still gets in.
    void pagesComeAndGo()
    {
        for (int i = 0; i < 100; ++i) {
            Client page;
            QVERIFY2(page.open(wsPort(), token()), qPrintable(QStringLiteral("page %1").arg(i)));
            QVERIFY(waitFor([&] { return chat->webSocketServer()->clientCount() == 1; }));
            page.socket.close();
            QVERIFY(waitFor([&] { return chat->webSocketServer()->clientCount() == 0; }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void closingTheViewFreesBothPorts()
    {
        const int ws = wsPort();
        const int web = webPort();
        Client a;
        QVERIFY(a.open(ws, token()));
        chat->view()->close();
        // The view deletes itself later, as the event loop would.
        QVERIFY(waitFor([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !chat->view() && !chat->webSocketServer() && !chat->webServer();
        }));
        QVERIFY(waitFor([&] { return a.socket.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(int(a.socket.closeCode()), int(QWebSocketProtocol::CloseCodeNormal));
        // Both ports can be taken again.
        QTcpServer again;
        QVERIFY(again.listen(QHostAddress::LocalHost, quint16(ws)));
        again.close();
        QVERIFY(again.listen(QHostAddress::LocalHost, quint16(web)));
        chat->openRemoteChat(); // for cleanup
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestRemoteChat)
#include "tst_remote_chat.moc"

// The remote chat with real peers on loopback: WebSocket clients speaking the chat protocol,
// raw sockets against the page server, and the limits that keep other pages and devices out.
#include "RemoteChatFixture.h"
#include "TVCLaboratoryManage.h"
#include "TVCPlatformApi.h"
#include "TVCRemoteChatManage.h"
#include "TVCRemoteChatView.h"
#include "TVCRemoteChatWebSocketServer.h"

#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"
#include "frontkit-callbacks.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

using namespace remote_chat_test;
using tvc::test::waitFor;

namespace {

// One request over a raw socket: what came back before the server closed, or by the time.
QByteArray rawRequest(int port, const QByteArray &request, bool *closed = nullptr, int waitMs = 5000)
{
    QTcpSocket socket;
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

} // namespace

class TestRemoteChat : public QObject {
    Q_OBJECT

private:
    TVCRemoteChatManage *chat = nullptr;

    int wsPort() const { return chat->webSocketServer()->port(); }
    int webPort() const { return chat->webServer()->serverPort(); }

private slots:
    void initTestCase()
    {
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
        QCOMPARE(chat->guideUrl(), QStringLiteral("%1/guidePage.html?chatPageUrl=%1/index.html&wsip=127.0.0.1&wsport=%2&lang=en")
                                       .arg(base)
                                       .arg(wsPort()));
        // Opening twice keeps the one opening.
        const int port = wsPort();
        chat->openRemoteChat();
        QCOMPARE(wsPort(), port);
    }

    void protocol()
    {
        Client a;
        QVERIFY(a.open(wsPort()));
        QVERIFY(waitFor([&] { return a.messages.size() >= 2; }));
        QCOMPARE(a.types().mid(0, 2), (QStringList{"storageData", "liveStatus"}));
        QCOMPARE(a.last("liveStatus").value("data").toObject().value("isLiving").toBool(), false);

        Client b;
        QVERIFY(b.open(wsPort()));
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
        QVERIFY(a.open(wsPort()));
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
        client.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(wsPort())));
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

    void clientAndSizeLimits()
    {
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < TVCRemoteChatWebSocketServer::kMaxClients; ++i) {
            clients.push_back(std::make_unique<Client>());
            QVERIFY(clients.back()->open(wsPort()));
        }
        QCOMPARE(chat->webSocketServer()->clientCount(), TVCRemoteChatWebSocketServer::kMaxClients);
        Client extra;
        extra.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(wsPort())));
        QVERIFY(waitFor([&] { return extra.socket.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(chat->webSocketServer()->clientCount(), TVCRemoteChatWebSocketServer::kMaxClients);
        clients.resize(1);
        // A message over 1 MiB ends that connection and changes nothing.
        Client &first = *clients.front();
        first.send("storageUpdate", QJsonObject{{"big", QString(TVCRemoteChatWebSocketServer::kMaxMessageBytes, 'x')}});
        QVERIFY(waitFor([&] { return first.socket.state() == QAbstractSocket::UnconnectedState; }));
        QVERIFY(first.last("storageData").value("data").toObject().value("big").isUndefined());
    }

    void closingTheViewFreesBothPorts()
    {
        const int ws = wsPort();
        const int web = webPort();
        Client a;
        QVERIFY(a.open(ws));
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

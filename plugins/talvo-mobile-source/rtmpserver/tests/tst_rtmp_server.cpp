// The RTMP server against a raw client on loopback: handshake, command replies, publishing
// rules, malformed input, the connection bound (per address, and a silent connection giving its
// place to a new one) and deadlines, restart, and high descriptors.
#include "TracelogFiles.h"
#include "TestEnvironment.h"
#include "FakeRtmpOwner.h"
#include "RawRtmpClient.h"
#include "RtmpClient.h"
#include "RtmpServer.h"

#include <QDirIterator>
#include <QtTest>

#include <tracelog.h>

#include <sys/resource.h>
#include <unistd.h>

using tvc::test::RawRtmpClient;
using tvc::test::folderBytes;

namespace {

// As a QString, a value is printed in the message of a failing QCOMPARE.
QString text(const std::string &s) { return QString::fromStdString(s); }

// Payload of a Set Chunk Size message (type 1): four bytes, big-endian, so 1 << 20 becomes 00 10
// 00 00.
std::string chunkSize(uint32_t size)
{
    std::string p;
    rtmp::WriteBE32(p, size);
    return p;
}


// A running server with an owner of its own for each test. The owner is declared first because the
// server keeps company with its address: members are destroyed in reverse order, so the server
// goes before the owner.
struct Server {
    FakeRtmpOwner owner;
    RtmpServer server {&owner};
    Server() { QVERIFY(server.Start(true)); }
    uint16_t port() const { return server.GetPort(); }
};

} // namespace

class TestRtmpServer : public QObject {
    Q_OBJECT
private slots:
    void handshakeForms()
    {
        Server s;
        // An encrypted-handshake request is closed without an answer.
        RawRtmpClient c6;
        QVERIFY(c6.connectTo(s.port()));
        // C0 and a whole C1 are sent, so the close answers the version byte 6 and not an
        // unfinished handshake.
        QVERIFY(c6.sendRaw(std::string(1, '\x06') + std::string(1536, '\0')));
        QVERIFY(c6.waitClosed(10000));

        // S0 and S1 answer C0; S2 (the echo of C1) comes only once C1 is whole.
        RawRtmpClient c;
        QVERIFY(c.connectTo(s.port()));
        QVERIFY(c.sendRaw(std::string(1, '\x03')));
        const std::string s0s1 = c.readRaw(1537, 10000);
        QCOMPARE(s0s1.size(), size_t(1537));
        // S1 is all zeros. The C2 checks below rest on this: a correct echo is zeros after its
        // first eight bytes.
        QCOMPARE(s0s1, std::string(1, '\x03') + std::string(1536, '\0'));
        std::string c1;
        // 13 has no factor in common with 256, so each run of 256 bytes holds every value once.
        // The pieces start at 500 and 1000, not at multiples of 256, so an echo with pieces lost
        // or swapped would not match.
        for (int i = 0; i < 1536; ++i)
            c1.push_back(char(i * 13));
        QVERIFY(c.sendRaw(c1.substr(0, 500)));
        QVERIFY(c.sendRaw(c1.substr(500, 500)));
        // 1000 of the 1536 bytes have been sent by now; 300 ms of silence show that the server
        // waits for the remaining 536.
        QVERIFY(c.readRaw(1, 300).empty());
        QVERIFY(c.sendRaw(c1.substr(1000)));
        QCOMPARE(c.readRaw(1536, 10000), c1);
        // A C2 that differs from S1 only in its first 8 bytes is accepted.
        QVERIFY(c.sendRaw(std::string("12345678") + std::string(1528, '\0')));
        QVERIFY(c.sendCommand("connect", 1, {AmfObject {{"app", "live"}}}));
        const auto reply = c.readCommand();
        QVERIFY(reply && reply->at(0).string() == "_result");

        // A C2 that does not echo S1's random part is closed.
        RawRtmpClient bad;
        QVERIFY(bad.connectTo(s.port()));
        QVERIFY(bad.sendRaw(std::string(1, '\x03') + c1));
        // S0, S1 and S2 are 1 + 2 * 1536 = 3073 bytes. Reading them all makes sure that the
        // handshake got as far as C2.
        QCOMPARE(bad.readRaw(1 + 2 * 1536, 10000).size(), size_t(1 + 2 * 1536));
        std::string c2(1536, '\0');
        // Byte 100 lies behind the eight bytes that may differ, and S1 is zero there, so this one
        // byte breaks the echo.
        c2[100] = 1;
        QVERIFY(bad.sendRaw(c2));
        QVERIFY(bad.waitClosed(10000));
    }

    void connectReplies()
    {
        Server s;
        RawRtmpClient c;
        QVERIFY(c.connectTo(s.port()) && c.handshake());
        // A wrong app (name case counts) gets _error and a status; the connection stays.
        QVERIFY(c.sendCommand("connect", 1, {AmfObject {{"app", "Live"}}}));
        auto error = c.readCommand();
        // The four values are the name, the transaction id of the request, the command object and
        // the information object.
        QVERIFY(error && error->size() == 4);
        QCOMPARE(text(error->at(0).string()), QString("_error"));
        QCOMPARE(error->at(1).number(), 1.0);
        QVERIFY(error->at(2).isNull());
        QVERIFY(error->at(3).object() == (AmfObject {{"code", "NetConnection.Connect.InvalidApp"},
                                                     {"description", "Invalid app: Live"},
                                                     {"level", "error"}}));
        // The refusal comes as two commands in this order. Both must be read here, or the status
        // would be taken for the reply to the next connect.
        auto status = c.readCommand();
        QVERIFY(status);
        QCOMPARE(text(RawRtmpClient::status(*status).second), QString("Invalid app: Live"));

        // Sent on the same connection with transaction id 2: the id in the reply shows that it
        // answers this request and not the refused one.
        QVERIFY(c.sendCommand("connect", 2, {AmfObject {{"app", "live"}, {"tcUrl", "rtmp://x/live"}}}));
        const auto ok = c.readCommand();
        QVERIFY(ok && ok->size() == 4);
        QCOMPARE(text(ok->at(0).string()), QString("_result"));
        QCOMPARE(ok->at(1).number(), 2.0);
        QVERIFY(ok->at(2).object() ==
                (AmfObject {{"capabilities", 255.0}, {"fmsVer", "FMS/3,5,7,7009"}, {"mode", 1.0}}));
        QVERIFY(ok->at(3).object() == (AmfObject {{"code", "NetConnection.Connect.Success"},
                                                  {"description", "Connection succeeded"},
                                                  {"level", "status"},
                                                  {"objectEncoding", 0.0}}));

        // Commands without replies, then createStream numbers its streams.
        QVERIFY(c.sendCommand("releaseStream", 3, {CAmfValue(), "k"}));
        QVERIFY(c.sendCommand("FCPublish", 4, {CAmfValue(), "k"}));
        QVERIFY(c.sendCommand("getStreamLength", 5, {CAmfValue(), "k"}));
        QVERIFY(c.sendCommand("closeStream", 6, {CAmfValue()}));
        // Had one of the four commands above been answered, the first read here would return that
        // answer instead of a _result with id 7. Both requests use the same id on purpose of the
        // loop; only the stream number, 1 and then 2, tells the replies apart.
        for (double expected : {1.0, 2.0}) {
            QVERIFY(c.sendCommand("createStream", 7, {CAmfValue()}));
            const auto created = c.readCommand();
            QVERIFY(created && created->size() == 4);
            QCOMPARE(text(created->at(0).string()), QString("_result"));
            QCOMPARE(created->at(1).number(), 7.0);
            QVERIFY(created->at(2).isNull());
            QCOMPARE(created->at(3).number(), expected);
        }
        QVERIFY(c.sendCommand("seek", 8, {CAmfValue(), 0.0}));
        const auto seek = c.readCommand();
        QVERIFY(seek);
        QCOMPARE(text(RawRtmpClient::status(*seek).first), QString("NetStream.Seek.Notify"));
    }

    void publishRules()
    {
        Server s;
        const std::string key = s.server.GetStreamKey();
        QCOMPARE(key.size(), size_t(16));
        QCOMPARE(text(s.server.GetStreamIdentity()),
                 QString("%1/live/%2").arg(s.port()).arg(text(key)));

        RawRtmpClient wrong;
        std::string code, description;
        QVERIFY(wrong.connectTo(s.port()) && wrong.handshake());
        // The app is right and only the key is wrong, so the description names the key as the
        // reason, with the app in front of it.
        QVERIFY(!wrong.publish("live", "x", &code, &description));
        QCOMPARE(text(code), QString("NetStream.Publish.Rejected"));
        QCOMPARE(text(description), QString("Invalid stream key: live/x"));

        RawRtmpClient pusher;
        QVERIFY(pusher.connectTo(s.port()) && pusher.handshake());
        QVERIFY(pusher.publish("live", key, &code));
        // The address is there as soon as the publish has been answered, without a wait.
        QCOMPARE(text(s.server.GetPhoneAddress()), QString("127.0.0.1"));

        RawRtmpClient second;
        QVERIFY(second.connectTo(s.port()) && second.handshake());
        // The key is right this time, so the only ground for refusal is the publisher already
        // there.
        QVERIFY(!second.publish("live", key, &code, &description));
        QCOMPARE(text(description), QString("Pusher is already exists"));

        // Media of the pusher is counted and its headers stored; metadata reaches the server.
        std::string meta;
        CAmfValue::WriteString(meta, "@setDataFrame");
        CAmfValue::WriteString(meta, "onMetaData");
        CAmfValue::WriteMixedArray(meta, AmfObject {{"width", 640.0}, {"height", 360.0}});
        QVERIFY(pusher.sendMessage(18, meta, 4, 0, 1));
        // AF 00 starts an AAC sequence header. These payloads contain zero bytes, so each string
        // is built with its length; without it the string would end at the first zero.
        QVERIFY(pusher.sendMessage(8, std::string("\xAF\x00\x12\x10", 4), 4, 0, 1));
        QVERIFY(pusher.sendMessage(9, std::string("\x17\x00\x00\x00\x00\x01\x64", 7), 6, 0, 1));
        QVERIFY(pusher.sendMessage(9, std::string("\x17\x01\x00\x00\x00\xAA", 6), 6, 40, 1));
        // The second video message was sent last on this connection. Once it is counted,
        // everything before it has been handled as well, so the checks that follow need no wait.
        // The sequence header is one of the two.
        QTRY_COMPARE_WITH_TIMEOUT(s.server.GetMediaCounts().videoMessages, int64_t(2), 10000);
        QCOMPARE(s.server.GetMediaCounts().audioMessages, int64_t(1));
        QCOMPARE(s.server.GetAudioSequenceHeader().payload, std::string("\xAF\x00\x12\x10", 4));
        QCOMPARE(s.server.GetVideoSequenceHeader().payload.size(), size_t(7));
        double w = 0, h = 0;
        QVERIFY(s.server.GetResolution(w, h));
        QCOMPARE(w, 640.0);
        QCOMPARE(h, 360.0);
        // Only the accepted publish posted a state; the two refused ones left no trace here.
        QCOMPARE(s.owner.postedStates(), std::vector<uint8_t> {1});
        // The rejected connection's media is ignored.
        QVERIFY(second.sendMessage(8, std::string("\xAF\x01\x00", 3), 4, 0, 1));

        // The pusher's close ends the stream and clears what it stored.
        pusher.close();
        QTRY_COMPARE_WITH_TIMEOUT(s.owner.postedStates(), (std::vector<uint8_t> {1, 6}), 10000);
        // Resolution and address go with the publisher, while the message counts outlive the
        // stream.
        QVERIFY(!s.server.GetResolution(w, h));
        QVERIFY(s.server.GetPhoneAddress().empty());
        QCOMPARE(s.server.GetMediaCounts().audioMessages, int64_t(1));
    }

    void unpairedAddressAndPlayKey()
    {
        Server s;
        s.owner.allowOnly({"127.0.0.9"});
        const std::string key = s.server.GetStreamKey();
        RawRtmpClient other;
        std::string code, description;
        QVERIFY(other.connectTo(s.port()) && other.handshake());
        QVERIFY(!other.publish("live", key, &code, &description));
        QCOMPARE(text(code), QString("NetStream.Publish.Rejected"));
        // The owner is asked once for this attempt, and with the bare address, without a port.
        QCOMPARE(s.owner.asked, std::vector<std::string> {"127.0.0.1"});

        RawRtmpClient phone;
        QVERIFY(phone.connectTo(s.port(), "127.0.0.1", "127.0.0.9") && phone.handshake());
        QVERIFY(phone.publish("live", key));
        QCOMPARE(text(s.server.GetPhoneAddress()), QString("127.0.0.9"));

        // A player from another address than the paired phone's gets nothing, key or not.
        RawRtmpClient stranger;
        QVERIFY(stranger.connectTo(s.port()) && stranger.handshake());
        QVERIFY(stranger.sendCommand("connect", 1, {AmfObject {{"app", "live"}}}));
        QVERIFY(stranger.readCommand());
        // The key is right, so the address alone decides. The code in the reply is the same as for
        // a wrong key further down.
        QVERIFY(stranger.sendCommand("play", 2, {CAmfValue(), key}));
        auto notPaired = stranger.readCommand();
        QVERIFY(notPaired);
        QCOMPARE(text(RawRtmpClient::status(*notPaired).first), QString("NetStream.Play.StreamNotFound"));

        // A player must name the key.
        RawRtmpClient player;
        QVERIFY(player.connectTo(s.port(), "127.0.0.1", "127.0.0.9") && player.handshake());
        QVERIFY(player.sendCommand("connect", 1, {AmfObject {{"app", "live"}}}));
        QVERIFY(player.readCommand());
        QVERIFY(player.sendCommand("play", 2, {CAmfValue(), "guess"}));
        auto refused = player.readCommand();
        QVERIFY(refused);
        QCOMPARE(text(RawRtmpClient::status(*refused).first), QString("NetStream.Play.StreamNotFound"));
        // The same connection may try again: a refused play does not close it.
        QVERIFY(player.sendCommand("play", 3, {CAmfValue(), key}));
        auto started = player.readCommand();
        QVERIFY(started);
        QCOMPARE(text(RawRtmpClient::status(*started).first), QString("NetStream.Play.Start"));
        // The player gets the stream from the next keyframe, after the stored header.
        QVERIFY(phone.sendMessage(9, std::string("\x17\x00\x00\x00\x00\x01", 6), 6, 0, 1));
        QVERIFY(phone.sendMessage(9, std::string("\x27\x01\x00\x00\x00\xBB", 6), 6, 10, 1));
        QVERIFY(phone.sendMessage(9, std::string("\x17\x01\x00\x00\x00\xCC", 6), 6, 20, 1));
        std::vector<std::string> video;
        // Passes over messages that are not video until the first video message arrives; a read
        // that brings nothing fails the test instead of looping on.
        while (video.size() < 1) {
            const auto m = player.readMessage();
            QVERIFY(m);
            if (m->type_id == 9)
                video.push_back(m->payload);
        }
        // The sequence header was relayed as it came (the player had started before it).
        QCOMPARE(video[0], std::string("\x17\x00\x00\x00\x00\x01", 6));
        // The inter frame (0x27) that was sent right after the header comes next, with no other
        // message between them. The key frame ending in CC is not read.
        const auto next = player.readMessage();
        QVERIFY(next && next->type_id == 9);
        QCOMPARE(next->payload, std::string("\x27\x01\x00\x00\x00\xBB", 6));
    }

    void malformedInputCloses_data()
    {
        // Each row is one message sent after the handshake and before any connect; "closes" tells
        // whether the server must drop the connection for it.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("closes");
        QTest::newRow("type 0") << 0 << QByteArray("x") << true;
        QTest::newRow("type 23") << 23 << QByteArray("x") << true;
        QTest::newRow("type 0x80") << 0x80 << QByteArray("x") << true;
        QTest::newRow("chunk size 0") << 1 << QByteArray(4, '\0') << true;
        // 80 00 10 00 has the highest bit set, which a chunk size must not have. The length is
        // given because of the zero bytes.
        QTest::newRow("chunk size top bit") << 1 << QByteArray("\x80\x00\x10\x00", 4) << true;
        // 00 is the AMF0 marker of a number, which needs eight more bytes; only one follows, so
        // there is no name to read.
        QTest::newRow("command without a name") << 20 << QByteArray("\x00\x00", 2) << true;
        QTest::newRow("aggregate only logged") << 22 << QByteArray("x") << false;
        QTest::newRow("AMF3 command only logged") << 17 << QByteArray("x") << false;
    }
    void malformedInputCloses()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(bool, closes);
        Server s;
        RawRtmpClient c;
        QVERIFY(c.connectTo(s.port()) && c.handshake());
        QVERIFY(c.sendMessage(uint8_t(type), payload.toStdString(), 3, 0, 0));
        if (closes) {
            QVERIFY(c.waitClosed(10000));
        } else {
            // An answered connect shows that the message was passed over and that the reading of
            // chunks is still in step.
            QVERIFY(c.sendCommand("connect", 1, {AmfObject {{"app", "live"}}}));
            const auto reply = c.readCommand();
            QVERIFY(reply && reply->at(0).string() == "_result");
        }
    }

    void oversizedAssemblyCloses()
    {
        Server s;
        RawRtmpClient c;
        QVERIFY(c.connectTo(s.port()) && c.handshake());
        QVERIFY(c.publish("live", s.server.GetStreamKey()));
        // With chunks of 1 MiB the long message needs few continuation headers. This comes after
        // the publish because a connection that has not published is already closed for announcing
        // 1 MiB, as strangersFirstBytes shows.
        QVERIFY(c.sendMessage(1, chunkSize(1 << 20)));
        // A publisher's 16 MiB message, sent in full: closes once more than 16 MiB would be held.
        std::string header;
        // A full chunk header on chunk stream 4: timestamp 0, a length of 0xFFFFFF (16 MiB less
        // one byte), type 9, and message stream 1, the one little-endian field.
        header.push_back(char(0x04));
        rtmp::WriteBE24(header, 0);
        rtmp::WriteBE24(header, 0xFFFFFF);
        header.push_back(9);
        rtmp::WriteLE32(header, 1);
        QVERIFY(c.sendRaw(header));
        bool sent = true;
        const std::string piece(1 << 20, 'x');
        // The first piece follows the full header; each later one starts with 0xC4, a continuation
        // (format 3) on chunk stream 4. A failed send means that the server has already closed, so
        // it ends the loop without failing the test.
        for (int i = 0; i < 20 && sent; ++i)
            sent = c.sendRaw((i ? std::string(1, char(0xC4)) : std::string()) + piece);
        QVERIFY(c.waitClosed(20000));
    }

    void connectionBoundAndSetupDeadline()
    {
        // The set-up time is set only while no server runs. For the bound it is long, so that
        // the first of 63 silent clients is not closed before the last one is accepted.
        const auto setupTime = rtmp::RtmpClient::SetupTimeout;
        // Restores the time on every way out, also when a QVERIFY returns early. It is declared
        // before the servers of this test and so is destroyed after them, which keeps the rule
        // that no server runs while the time changes.
        struct Restore {
            std::chrono::nanoseconds value;
            ~Restore() { rtmp::RtmpClient::SetupTimeout = value; }
        } restore{setupTime};
        rtmp::RtmpClient::SetupTimeout = std::chrono::minutes(5);
        {
            Server s;
            // One address holds a few connections; the one past its cap is closed at once.
            std::vector<std::unique_ptr<RawRtmpClient>> flood;
            // "<=" opens one connection more than the cap, all from 127.0.0.2.
            for (int i = 0; i <= RtmpServer::kMaxConnectionsPerAddress; ++i) {
                flood.push_back(std::make_unique<RawRtmpClient>());
                QVERIFY(flood.back()->connectTo(s.port(), "127.0.0.1", "127.0.0.2"));
            }
            QVERIFY(flood.back()->waitClosed(10000));
            // The others stay: only the connection past the cap was closed.
            QTRY_COMPARE(s.server.GetConnectionCount(), size_t(RtmpServer::kMaxConnectionsPerAddress));
            flood.clear();
            // Connections still being taken down would count towards the bound, so the next part
            // starts from zero.
            QTRY_COMPARE(s.server.GetConnectionCount(), size_t(0));
            std::vector<std::unique_ptr<RawRtmpClient>> silent;
            for (int i = 0; i < 63; ++i) {
                silent.push_back(std::make_unique<RawRtmpClient>());
                QVERIFY(silent.back()->connectTo(s.port(), "127.0.0.1", qPrintable(QString("127.0.3.%1").arg(i + 1))));
                // In order: the first is the oldest.
                QTRY_COMPARE_WITH_TIMEOUT(s.server.GetConnectionCount(), size_t(i + 1), 30000);
            }
            // The server is full: a new connection takes the place of the oldest silent one.
            RawRtmpClient waiting;
            QVERIFY(waiting.connectTo(s.port(), "127.0.0.1", "127.0.3.200"));
            QVERIFY(silent.front()->waitClosed(10000));
            QVERIFY(waiting.handshake());
            QVERIFY(waiting.publish("live", s.server.GetStreamKey()));
            // One went and one came, so the count is 63 again. The wait allows for the closed
            // connection still being removed.
            QTRY_COMPARE(s.server.GetConnectionCount(), size_t(63));
        }
        // Without handshake and connect they are all closed after the set-up time: ten seconds
        // in the program, two here.
        QCOMPARE(setupTime, std::chrono::nanoseconds(std::chrono::seconds(10)));
        rtmp::RtmpClient::SetupTimeout = std::chrono::seconds(2);
        Server s;
        std::vector<std::unique_ptr<RawRtmpClient>> silent;
        // Taken before the first connect, so the time measured below cannot come out shorter than
        // the server's own.
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) {
            silent.push_back(std::make_unique<RawRtmpClient>());
            QVERIFY(silent.back()->connectTo(s.port()));
        }
        for (auto &c : silent)
            QVERIFY(c->waitClosed(60000));
        QVERIFY(std::chrono::steady_clock::now() - started >= rtmp::RtmpClient::SetupTimeout);
        // The closed connections have given up their places: a publisher gets in afterwards.
        RawRtmpClient phone;
        QVERIFY(phone.connectTo(s.port()) && phone.handshake());
        QVERIFY(phone.publish("live", s.server.GetStreamKey()));
    }

    // A stranger's first bytes: closed at once when they cannot be a phone's, at the set-up
    // time when they never come to a publish or play. The control row publishes in time.
    // 100 MB of commands and messages that no publisher sends, from a connection that never
    // publishes, grow the logs by less than 1 MB: they are counted, and no name they carry is
    // written.
    void strangerCannotFillTheLogs()
    {
        // The long set-up time keeps the deadline from closing this connection, which never
        // publishes, while the data is still being sent.
        const auto setupTime = rtmp::RtmpClient::SetupTimeout;
        auto restore = qScopeGuard([setupTime] { rtmp::RtmpClient::SetupTimeout = setupTime; });
        rtmp::RtmpClient::SetupTimeout = std::chrono::minutes(5);
        const QString folder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/tracelog");
        tvc_log_cleanup();
        const qint64 before = folderBytes(folder);
        Server s;
        RawRtmpClient stranger;
        QVERIFY(stranger.connectTo(s.port(), "127.0.0.1", "127.0.0.2") && stranger.handshake());
        std::string unknownCommand;
        // 60000 characters fit an AMF0 short string (at most 65535) and stay below the 1 MiB
        // command that strangersFirstBytes expects to be closed at once.
        CAmfValue::WriteString(unknownCommand, std::string(60000, 'x'));
        CAmfValue::WriteNumber(unknownCommand, 1);
        const std::string abort(4, '\0');
        // Each round sends about 60 kB, so some 1750 rounds make up the 100 MiB. One log line with
        // the name per round would pass the limit of 1 MiB by far.
        for (qint64 sent = 0; sent < (100ll << 20); sent += qint64(unknownCommand.size() + abort.size())) {
            QVERIFY(stranger.sendMessage(20, unknownCommand));
            QVERIFY(stranger.sendMessage(2, abort));
        }
        // Still served: a connect is answered after all of it.
        QVERIFY(stranger.sendCommand("connect", 1, {CAmfValue(AmfObject {{"app", "live"}})}));
        bool answered = false;
        // Replies to the earlier commands may come first; they are read and dropped until the
        // _result of the connect. A read without any reply within a minute fails the test.
        while (!answered) {
            const auto reply = stranger.readCommand(60000);
            QVERIFY(reply);
            answered = !reply->empty() && reply->front().string() == "_result";
        }
        tvc_log_cleanup();
        const qint64 grown = folderBytes(folder) - before;
        QVERIFY2(grown < (1 << 20), qPrintable(QString::number(grown)));
        // Some growth is required: with a wrong folder the difference would be 0 and the limit
        // above would prove nothing.
        QVERIFY(grown > 0);
    }

    void strangersFirstBytes_data()
    {
        QTest::addColumn<bool>("handshake");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("byteDelayMs");
        QTest::addColumn<bool>("atOnce");
        std::string command;
        // Chunk header with format 0 on chunk stream 3: timestamp 0, length 1 MiB, type 20 (a
        // command), message stream 0.
        command.push_back(char(0x03));
        rtmp::WriteBE24(command, 0);
        rtmp::WriteBE24(command, 1 << 20);
        command.push_back(20);
        rtmp::WriteLE32(command, 0);
        // Only 128 bytes of the announced 1 MiB follow, one chunk of the default size. A close at
        // once can therefore only come from the announced length, not from a complete message.
        const QByteArray oversized = QByteArray::fromStdString(command) + QByteArray(128, '\x02');
        std::string endless;
        endless.push_back(char(0x03));
        rtmp::WriteBE24(endless, 0);
        rtmp::WriteBE24(endless, 60000);
        endless.push_back(20);
        rtmp::WriteLE32(endless, 0);
        QTest::newRow("oversized first command") << true << false << oversized << 0 << true;
        // 12 header bytes and 60 of payload at 50 ms each take 3.6 seconds, longer than the set-up
        // time of two. The bytes keep coming past the deadline, so it cannot be one that starts
        // anew with each byte.
        QTest::newRow("endless first command") << true << false << QByteArray::fromStdString(endless) + QByteArray(60, 'x')
                                               << 50 << false;
        // 1537 bytes at 5 ms each would take over 7 seconds, so the deadline falls in the middle
        // of the handshake.
        QTest::newRow("slow handshake") << false << false << QByteArray(1, '\x03') + QByteArray(1536, '\0') << 5 << false;
        // A connect by itself does not lift the deadline.
        QTest::newRow("connect, then nothing") << true << true << QByteArray() << 0 << false;
    }
    void strangersFirstBytes()
    {
        QFETCH(bool, handshake);
        QFETCH(bool, connect);
        QFETCH(QByteArray, bytes);
        QFETCH(int, byteDelayMs);
        QFETCH(bool, atOnce);
        const auto setupTime = rtmp::RtmpClient::SetupTimeout;
        struct Restore {
            std::chrono::nanoseconds value;
            // Runs after the server below is destroyed, since locals go in reverse order; this
            // holds for an early return from a failed check too.
            ~Restore() { rtmp::RtmpClient::SetupTimeout = value; }
        } restore {setupTime};
        rtmp::RtmpClient::SetupTimeout = std::chrono::seconds(2);
        Server s;
        RawRtmpClient stranger;
        QVERIFY(stranger.connectTo(s.port()));
        // Read after connectTo returns, so the server's own clock may have started a little
        // earlier; the 100 ms allowed below cover that.
        const auto accepted = std::chrono::steady_clock::now();
        if (handshake)
            QVERIFY(stranger.handshake());
        if (connect) {
            QVERIFY(stranger.sendCommand("connect", 1, {AmfObject {{"app", "live"}}}));
            QVERIFY(stranger.readCommand());
        }
        const std::string raw = bytes.toStdString();
        // Without a delay the step is the whole string and one pass sends it all; with a delay it
        // is one byte. An empty string never enters the loop, so the step of 0 it would give does
        // no harm.
        for (size_t i = 0; i < raw.size(); i += byteDelayMs ? 1 : raw.size()) {
            // The server may close while bytes are still being sent. That is an expected end of
            // the loop; whether it came at the right time is checked below.
            if (!stranger.sendRaw(raw.substr(i, byteDelayMs ? 1 : raw.size())))
                break;
            // The wait for a close is also the pause between two bytes.
            if (byteDelayMs && stranger.waitClosed(byteDelayMs))
                break;
        }
        QVERIFY(stranger.waitClosed(30000));
        const auto took = std::chrono::steady_clock::now() - accepted;
        if (atOnce)
            QVERIFY(took < rtmp::RtmpClient::SetupTimeout);
        else
            QVERIFY(took >= rtmp::RtmpClient::SetupTimeout - std::chrono::milliseconds(100));
        // The phone, in the same time, is served.
        RawRtmpClient phone;
        // This client is under the same two-second deadline and meets it by publishing.
        QVERIFY(phone.connectTo(s.port()) && phone.handshake());
        QVERIFY(phone.publish("live", s.server.GetStreamKey()));
    }

    // The server announces its chunk size and sends with it; a publisher that keeps 128-byte
    // chunks all the same still publishes, and its large messages arrive whole.
    void announcedChunkSizeAndAPublisherThatIgnoresIt()
    {
        Server s;
        RawRtmpClient c;
        QVERIFY(c.connectTo(s.port()) && c.handshake());
        QVERIFY(c.sendCommand("connect", 1, {AmfObject {{"app", "live"}}}));
        // Read as a raw message because readCommand passes over it: other tests get the _result
        // from their first readCommand after a connect.
        const auto announce = c.readMessage();
        QVERIFY(announce);
        QCOMPARE(int(announce->type_id), 1);
        QCOMPARE(rtmp::ReadBE32(announce->payload.data()), rtmp::RtmpClient::kOutChunkSize);
        const auto reply = c.readCommand();
        QVERIFY(reply && reply->at(0).string() == "_result");
        QVERIFY(c.sendCommand("createStream", 2, {CAmfValue()}));
        QVERIFY(c.readCommand());
        // The last argument is the message stream, 1, the number that the first createStream of a
        // connection returns.
        QVERIFY(c.sendCommand("publish", 3, {CAmfValue(), s.server.GetStreamKey(), "live"}, 1));
        const auto started = c.readCommand();
        QVERIFY(started);
        QCOMPARE(text(RawRtmpClient::status(*started).first), QString("NetStream.Publish.Start"));
        // 5 + 100000 bytes in chunks of 128 make 782 chunks, so a server that expected its own
        // announced size from the publisher would lose step here.
        std::string frame("\x17\x01\x00\x00\x00", 5);
        frame += std::string(100000, 'v');
        QVERIFY(c.sendMessage(9, frame, 6, 40, 1));
        QVERIFY(c.sendMessage(8, std::string("\xAF\x01", 2) + std::string(300, 'a'), 4, 40, 1));
        // The exact byte count, the five header bytes included, shows that the frame was put
        // together whole. The audio message after it shows that the next chunk header was found in
        // the right place.
        QTRY_COMPARE(s.server.GetMediaCounts().videoBytes, int64_t(frame.size()));
        QTRY_COMPARE(s.server.GetMediaCounts().audioMessages, int64_t(1));
        QVERIFY(!c.waitClosed(200));
    }

    void restartGivesNewPortAndKey()
    {
        Server s;
        const uint16_t port = s.port();
        const std::string key = s.server.GetStreamKey();
        // Start on a running server succeeds and changes nothing: the port is the same, and the
        // publish below still works with the old key.
        QVERIFY(s.server.Start(true));
        QCOMPARE(s.server.GetPort(), port);
        RawRtmpClient c;
        QVERIFY(c.connectTo(port) && c.handshake());
        QVERIFY(c.publish("live", key));
        s.server.Stop();
        QVERIFY(c.waitClosed(10000));
        // Stop ends the publisher's stream like its own close would, with state 6 as the last one
        // posted.
        QCOMPARE(s.owner.postedStates().back(), uint8_t(6));
        QVERIFY(s.server.Start(true));
        // A start after a stop takes a new port and a new key, so an address from before leads
        // nowhere; the last check finds nobody listening on the old port.
        QVERIFY(s.server.GetPort() != port);
        QVERIFY(s.server.GetStreamKey() != key);
        QCOMPARE(s.server.GetConnectionCount(), size_t(0));
        RawRtmpClient old;
        QVERIFY(!old.connectTo(port));
    }

    void descriptorsAbove1023()
    {
        // select() handles only descriptors below 1024. This test moves the sockets of both sides
        // above that and runs a normal publish.
        rlimit limit {};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
        // Root may raise the hard limit; any other user starts with one far above 1200.
        if (limit.rlim_max < 1200 && ::geteuid() == 0) {
            limit.rlim_max = 4096;
            QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        }
        QVERIFY2(limit.rlim_max >= 1200, "the hard descriptor limit is below 1200");
        // Copied before the soft limit is raised, so the setrlimit at the end puts the former soft
        // limit back.
        const rlimit saved = limit;
        // The hard limit may be very large or unlimited; 4096 is enough here.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        std::vector<int> filler;
        // dup returns the lowest free number, so after this loop no descriptor below the last one
        // is free. A soft limit of at least 1200 leaves about a hundred numbers for the server and
        // the client.
        while (filler.empty() || filler.back() < 1100)
            filler.push_back(::dup(0));
        {
            // The block destroys the client and the server before the filler descriptors are
            // closed and the limit is lowered.
            Server s;
            RawRtmpClient c;
            QVERIFY(c.connectTo(s.port()) && c.handshake());
            // The server's sockets are opened after the filler too, so this check on the client's
            // descriptor speaks for both sides.
            QVERIFY(c.fd() > 1023);
            QVERIFY(c.publish("live", s.server.GetStreamKey()));
        }
        for (int fd : filler)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
};

TVC_TEST_GUILESS_MAIN(TestRtmpServer)
#include "tst_rtmp_server.moc"

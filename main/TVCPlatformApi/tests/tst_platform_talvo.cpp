// The live service client against the local services and a scripted server: start bodies, the
// failure table, the heartbeat and end of a direct live, the relay's publish address on nginx,
// the relay stop, token expiry, the start summary and the statistics posts.
#include "TestEnvironment.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "TestChildProcess.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "TVCStudioAPI.h"
#include "file-helpers.h"
#include "paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;

namespace {

// A platform of a custom RTMP channel (or of another type) over a record of the real store.
class TestPlatform : public TVCPlatformBase {
public:
    TestPlatform(const QVariantMap &record, int type) : TVCPlatformBase(record), m_type(type) {}
    int getServiceType() const override { return m_type; }
    void onLiveStopped() override
    {
        ++stopped;
        TVCPlatformBase::onLiveStopped();
    }
    int m_type;
    int stopped = 0;
};

QVariantMap rtmpRecord(const QString &uuid, const QString &url, const QString &key)
{
    return {{"channel_uuid", uuid}, {"channel_name", "Custom RTMP"}, {"data_type", 3}, {"rtmp_url", url},
            {"stream_key", key}, {"display_name", uuid + " name"}, {"user_status", 1}, {"channel_status", 7}};
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class TestPlatformTalvo : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::LivePeers m_peers;
    std::vector<std::unique_ptr<TestPlatform>> m_platforms;

    TVCPlatformApi *api() { return TVCPlatformApi::instance(); }
    TVCPlatformTalvo *talvo() { return TVCPlatformTalvo::instance(); }

    void setSetting(const QString &key, const QString &value) { QVERIFY(m_peers.setServiceSetting(key, value)); }

    // The live API of the scripted server, or of the services.
    void useScripted(bool scripted)
    {
        setSetting("TALVO_API_BASE_ACT", scripted ? m_server.urlString("/api") : m_peers.services.apiBase());
        setSetting("TVC_PC_HMAC_KEY_ACT", QString::fromLatin1(m_peers.services.key()));
    }

    TestPlatform *addPlatform(const QString &uuid, const QString &url, const QString &key, int type = 0)
    {
        const QVariantMap record = rtmpRecord(uuid, url, key);
        TVCChannelDataAPI::getInstance()->addChannelInfo(record, false);
        m_platforms.push_back(std::make_unique<TestPlatform>(record, type));
        TestPlatform *platform = m_platforms.back().get();
        platform->streamUrl = url.toStdString();
        platform->streamKey = key.toStdString();
        platform->isActive = true;
        return platform;
    }

    void usePlatforms(const QList<TVCPlatformBase *> &platforms) { api()->setActivePlatforms(platforms); }

    // Runs the end of the prepare chain; the coordinator's result.
    bool prepare(bool relay)
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        api()->isToTalvo = relay;
        QSignalSpy prepared(api(), &TVCPlatformApi::livePrepared);
        talvo()->onPrepareLive(true);
        if (prepared.isEmpty() && !prepared.wait(20000))
            return false;
        return prepared.first().first().toBool();
    }

    // Ends the live from the stopped status; true once the coordinator is back to normal.
    bool endLive()
    {
        QSignalSpy normal(api(), &TVCPlatformApi::liveEndedForUi);
        api()->liveStatus = TVCPlatformApi::LiveStopped;
        talvo()->onLiveStopped();
        return (!normal.isEmpty() || normal.wait(20000)) && api()->liveStatus == TVCPlatformApi::Normal;
    }

    QList<QJsonObject> servicesLog(const QString &path) const
    {
        return m_peers.services.requestsTo(QStringLiteral("/talvo_pc/api") + path, QStringLiteral("POST"));
    }

    // The last usage record of a go-live attempt that reached the scripted statistics address.
    QJsonObject lastLiveRecord() const
    {
        QJsonObject last;
        for (const RecordedRequest &request : m_server.requests())
            if (request.path == "/stat/talvopc/liverecord")
                last = bodyOf(request);
        return last;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QVERIFY2(m_peers.start(tvc_get_talvo_subpath(QString())), qPrintable(m_peers.error()));
        // Statistics go to the scripted server, which keeps their bodies.
        setSetting("StatusAddress", m_server.urlString("/stat"));
        m_server.setDefaultResponse(HttpTestResponse::json("{}"));
        // One preset destination of the remote configuration, read before the store's first record.
        QVERIFY(tvc_write_data(tvc_get_user_path(QStringLiteral("TalvoCast/user/varno.json")),
                               "{\"KeltoPlatformWhitelist\": [\"rtmp://preset.test/*\"]}"));
        TVCStudioAPI::Create(nullptr);
        // Start-up makes the client early; it follows the coordinator from then on.
        QVERIFY(talvo());
    }

    void cleanup()
    {
        TVCChannelDataAPI::getInstance()->removeChannelInfo("ch-z", false, false);
        usePlatforms({});
        api()->liveStatus = TVCPlatformApi::Normal;
        talvo()->heartbeatTimer->stop();
        talvo()->videoSeq = 0;
        m_server.clearRoutes();
        m_server.clear();
    }

    void cleanupTestCase()
    {
        m_peers.services.stop();
        m_peers.nginx.kill();
        m_server.stop();
    }

    // Both copies of the start summary carry the masked title only. First: the end of a
    // video-service live below makes the stream handler, whose thumbnail of liveStarted needs libobs.
    void startSummaryMasked()
    {
        TestPlatform *platform = addPlatform("ch-m", "rtmp://m.test/live", "km");
        platform->title = "Live with ann.lee@example.com";
        usePlatforms({platform});
        tvc::test::LogCapture capture;
        emit api()->liveStarted(true);
        const QStringList lines = capture.messages("PlatformService").filter("TALVO Start Live Succeed");
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines) {
            QVERIFY2(!line.contains("ann.lee@example.com"), qPrintable(line));
            QVERIFY(line.contains("platformName: Custom RTMP"));
        }
    }

    // A relayed start of three channels, two of one destination: signed, with both login cookies,
    // one entry per destination carrying its credentials, and the later duplicate deselected.
    void relayedStartBody()
    {
        useScripted(true);
        m_server.route("POST", "/api/live/start", HttpTestResponse::json("{\"videoSeq\": 31, \"publishUrl\": \"rtmp://relay.test/app/stream-31\", \"error_code\": \"0\", \"livePlatformList\": [{\"streamUrl\": \"rtmp://b.test/live\", \"streamKey\": \"kb\", \"simulcastSeq\": 8}]}"));
        TestPlatform *a = addPlatform("ch-a", "rtmp://a.test/live", "ka");
        TestPlatform *b = addPlatform("ch-b", "rtmp://b.test/live/", "kb");
        TestPlatform *c = addPlatform("ch-c", "rtmp://a.test/live", "ka");
        a->title = "Morning";
        QVariantMap withToken = a->getInitData();
        usePlatforms({a, b, c});
        QSignalSpy deselected(api(), &TVCPlatformApi::channelSelected);
        tvc::test::ModalAnswerer answerer;

        QVERIFY(prepare(true));
        QCOMPARE(deselected.count(), 1);
        QCOMPARE(deselected.first().at(0).toString(), QStringLiteral("ch-c"));
        QVERIFY(!c->isActive);

        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.path, QByteArray("/api/live/start"));
        const auto signature = HttpTestServer::verifySignedUrl(request, m_peers.services.key());
        QVERIFY2(signature.valid, qPrintable(signature.reason));
        QCOMPARE(request.header("Cookie"), m_peers.services.liveCookies());
        const QJsonObject body = bodyOf(request);
        QCOMPARE(body.value("title").toString(), QStringLiteral("Morning"));
        QCOMPARE(body.value("screenOrientation").toString(), QStringLiteral("HORIZONTAL"));
        QVERIFY(body.value("preset").toString().startsWith("simul_"));
        QVERIFY(!body.contains("publishUrl"));
        const QJsonArray list = body.value("livePlatformList").toArray();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject().value("platform").toString(), QStringLiteral("CUSTOM"));
        QCOMPARE(list.at(0).toObject().value("streamKey").toString(), QStringLiteral("ka"));
        QCOMPARE(list.at(1).toObject().value("streamUrl").toString(), QStringLiteral("rtmp://b.test/live/"));

        // The answer: the relay's address and the platform's relay number (its URL starts with
        // the item's).
        QCOMPARE(talvo()->getVideoSeq(), QStringLiteral("31"));
        QCOMPARE(talvo()->getPublishServer(), std::string("rtmp://relay.test/app"));
        QCOMPARE(talvo()->getPublishKey(), std::string("stream-31"));
        QCOMPARE(b->simulcastSeq, 8);
        QCOMPARE(a->simulcastSeq, 0);
        QVERIFY(!talvo()->heartbeatTimer->isActive());
        QVERIFY(answerer.texts.isEmpty());
    }

    // Relayed, but the only destination is a preset one: it goes direct and the relay is off.
    void presetDestinationGoesDirect()
    {
        useScripted(true);
        m_server.route("POST", "/api/live/direct/v2/start", HttpTestResponse::json("{\"videoSeq\": 12, \"simulcastSeq\": 3}"));
        usePlatforms({addPlatform("ch-p", "rtmp://preset.test/app", "kp")});
        QVERIFY(prepare(true));
        QCOMPARE(m_server.lastRequest().path, QByteArray("/api/live/direct/v2/start"));
        QVERIFY(!api()->isToTalvo);
        QCOMPARE(bodyOf(m_server.lastRequest()).value("publishUrl").toString(), QStringLiteral("rtmp://preset.test/app/kp"));
        QVERIFY(talvo()->heartbeatTimer->isActive());
        QCOMPARE(talvo()->directSimulcastSeq, 3);
    }

    // The start fails: the usage record's reason and code, the alert, and the prepare result.
    void startFailures_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("messageKey");

        QTest::newRow("no answer") << QByteArray("close") << 0 << QByteArray() << 9001
                                   << "Live.Check.talvo.muti.timeout.30s";
        QTest::newRow("400 without body") << QByteArray("status") << 400 << QByteArray() << 9008
                                          << "Live.Check.message.error.start.broadcast";
        QTest::newRow("country") << QByteArray("status") << 400 << QByteArray("{\"code\":104}") << 104
                                 << "Live.Check.message.mutilive.failed.country";
        QTest::newRow("no longer valid") << QByteArray("status") << 500 << QByteArray("{\"code\":106}") << 106
                                         << "broadcast.no.longer.valid";
        QTest::newRow("no platform") << QByteArray("status") << 400 << QByteArray("{\"code\":152}") << 152
                                     << "broadcast.no.valid.platform";
        QTest::newRow("3000 not 401") << QByteArray("status") << 500 << QByteArray("{\"code\":3000}") << 3000
                                      << "Live.Check.message.mutilive.failed.normal";
        QTest::newRow("session expired") << QByteArray("status") << 401 << QByteArray("{\"code\":3000}") << 0
                                         << "main.message.talvo.login.session.expired";
        QTest::newRow("not json") << QByteArray("status") << 200 << QByteArray("<html/>") << 200
                                  << "Live.Check.message.error.start.broadcast";
    }

    void startFailures()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, messageKey);
        useScripted(true);
        m_server.route("POST", "/api/live/direct/v2/start",
                       mode == "close" ? HttpTestResponse::closeWithoutAnswer() : HttpTestResponse(status, body));
        usePlatforms({addPlatform("ch-f", "rtmp://f.test/live", "kf")});
        tvc::test::ModalAnswerer answerer;

        QVERIFY(!prepare(false));
        const QString message = TVCApp::LocaleText(messageKey.toUtf8().constData());
        QVERIFY(waitFor([&] { return answerer.said(message); }, 10000));
        if (code == 0) {
            QVERIFY2(lastLiveRecord().isEmpty(), "an expired session sends no usage record");
            return;
        }
        QVERIFY(waitFor([&] { return !lastLiveRecord().isEmpty(); }));
        const QJsonObject record = lastLiveRecord();
        QCOMPARE(record.value("isSuccess").toBool(true), false);
        QCOMPARE(record.value("failCode").toInt(), code);
        if (mode == "status" && status == 200)
            QCOMPARE(record.value("failReason").toString(),
                     QStringLiteral("live abort because live start api data is not json object"));
        else
            QCOMPARE(record.value("failReason").toString(), message);
        QVERIFY(!talvo()->heartbeatTimer->isActive());
    }

    // An answer with an error code writes nothing and starts nothing, and the number it gave is
    // ended at the service at once.
    void errorCodeEndsTheGivenLive()
    {
        useScripted(true);
        m_server.route("POST", "/api/live/direct/v2/start",
                       HttpTestResponse::json("{\"videoSeq\": 77, \"simulcastSeq\": 5, \"error_code\": \"12\"}"));
        usePlatforms({addPlatform("ch-e", "rtmp://e.test/live", "ke", 1)});
        tvc::test::ModalAnswerer answerer;

        QVERIFY(!prepare(false));
        QVERIFY(waitFor([&] { return !lastLiveRecord().isEmpty(); }));
        QCOMPARE(lastLiveRecord().value("failCode").toInt(), 12);
        QVERIFY(!talvo()->heartbeatTimer->isActive());
        QCOMPARE(talvo()->videoSeq, 0);
        QVERIFY(waitFor([&] {
            for (const RecordedRequest &request : m_server.requests())
                if (request.path == "/api/live/direct/v2/77/end")
                    return true;
            return false;
        }));
    }

    // A channel of the video service takes the video-service start: nothing asked in rehearsal,
    // the number of a good answer, and a usage record with the abort reason otherwise; its end
    // goes through the direct-live end form, and an end without a number asks nothing.
    void videoServiceStart_data()
    {
        QTest::addColumn<bool>("rehearsal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("reason");
        QTest::newRow("rehearsal") << true << 200 << QByteArray() << true << QString();
        QTest::newRow("started") << false << 200 << QByteArray("{\"videoSeq\": 5}") << true << QString();
        QTest::newRow("not json") << false << 200 << QByteArray("[]") << false
                                  << "live abort because live direct start is not json object";
        QTest::newRow("refused") << false << 500 << QByteArray("{}") << false
                                 << "live abort because live direct start call api error";
    }

    void videoServiceStart()
    {
        QFETCH(bool, rehearsal);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QString, reason);
        useScripted(true);
        m_server.route("POST", "/api/live/direct/start", HttpTestResponse(status, body));
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        QVariantMap record = rtmpRecord("ch-z", "rtmp://z.test/live", "kz");
        record.insert("data_type", 1);
        record.insert("channel_name", "ZORBI");
        store->addChannelInfo(record, false);
        TestPlatform *platform = addPlatform("ch-z2", "rtmp://z.test/live", "kz", 4);
        platform->title = "Show";
        usePlatforms({platform});
        QVERIFY(api()->isZorbiSelected());
        store->isRehearsal = rehearsal;

        QCOMPARE(prepare(false), result);
        store->isRehearsal = false;
        if (rehearsal) {
            QCOMPARE(m_server.requestCount(), 0);
            QCOMPARE(talvo()->videoSeq, 0);
        } else {
            const QJsonObject sent = bodyOf(m_server.request(0));
            QCOMPARE(sent.value("directPublishService").toString(), QStringLiteral("ZORBI"));
            QCOMPARE(sent.value("publishUrl").toString(), QStringLiteral("rtmp://z.test/live/kz"));
            QCOMPARE(sent.value("channel").toString(), QStringLiteral("ch-z2 name"));
            QCOMPARE(sent.value("title").toString(), QStringLiteral("Show"));
            QVERIFY(sent.value("startAt").toDouble() > 0);
        }
        if (!result) {
            QVERIFY(waitFor([&] { return !lastLiveRecord().isEmpty(); }));
            QCOMPARE(lastLiveRecord().value("failReason").toString(), reason);
            QCOMPARE(lastLiveRecord().value("failCode").toInt(), status);
        } else if (!rehearsal) {
            QCOMPARE(talvo()->videoSeq, 5);
            QVERIFY(endLive());
            QVERIFY(m_server.waitForRequests(2));
            QCOMPARE(m_server.lastRequest().path, QByteArray("/api/live/direct/5/end"));
            QCOMPARE(talvo()->videoSeq, 0);
        }
        store->removeChannelInfo("ch-z", false, false);
        // No number: back to normal, no request.
        const int before = m_server.requestCount();
        QVERIFY(endLive());
        QCOMPARE(m_server.requestCount(), before);
    }

    // A direct live at the services: its number, heartbeats on the (shortened) timer, and the end
    // with the coordinator's reason; the coordinator returns to normal.
    void directLiveAtTheServices()
    {
        useScripted(false);
        TestPlatform *platform = addPlatform("ch-d", m_peers.nginx.serverUrl(), "direct-key");
        usePlatforms({platform});
        talvo()->heartbeatTimer->setInterval(100);
        QVERIFY(prepare(false));
        const QString seq = talvo()->getVideoSeq();
        QVERIFY(!seq.isEmpty());
        QCOMPARE(talvo()->publishUrl, m_peers.nginx.serverUrl().toStdString() + "/direct-key");
        QVERIFY(talvo()->directSimulcastSeq > 0);
        QVERIFY(waitFor([&] { return servicesLog("/live/direct/v2/" + seq + "/heartbeat").size() >= 2; }, 20000));
        for (const QJsonObject &line : servicesLog("/live/direct/v2/" + seq + "/heartbeat"))
            QCOMPARE(line.value("status").toInt(), 200);

        api()->setLiveEndReason(QStringLiteral("Click finish button"), 3);
        QVERIFY(endLive());
        QVERIFY(!talvo()->heartbeatTimer->isActive());
        QVERIFY(talvo()->getVideoSeq().isEmpty());
        const QJsonObject live = m_peers.services.stateDocument("lives").value(seq).toObject();
        QCOMPARE(live.value("status").toString(), QStringLiteral("ended"));
        QCOMPARE(live.value("reason").toString(), QStringLiteral("Click finish button"));
        talvo()->heartbeatTimer->setInterval(10000);
    }

    // A relayed live at the services: the publish address it answers is a stream on nginx, which
    // a push to it reaches; the end goes to the relayed form.
    void relayedPublishUrlReachesNginx()
    {
        useScripted(false);
        usePlatforms({addPlatform("ch-r1", "rtmp://one.test/live", "k1"), addPlatform("ch-r2", "rtmp://two.test/live", "k2")});
        QVERIFY(prepare(true));
        const QString seq = talvo()->getVideoSeq();
        QCOMPARE(QString::fromStdString(talvo()->getPublishServer()), m_peers.nginx.serverUrl());
        const QString key = QString::fromStdString(talvo()->getPublishKey());
        QCOMPARE(key, QStringLiteral("talvo-") + seq);

        tvc::test::TestChildProcess push;
        push.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15", "-f", "lavfi", "-i",
                              "sine", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-f", "flv",
                              QString::fromStdString(talvo()->publishUrl)});
        QVERIFY(push.waitForFinished(60000));
        QCOMPARE(push.exitCode(), 0);
        QVERIFY(waitFor([&] { return !m_peers.nginx.recordingOf(key).isEmpty(); }, 20000));
        QVERIFY(waitFor([&] { return tvc::test::probeStreams(m_peers.nginx.recordingOf(key)).size() == 2; }, 20000));

        QVERIFY(endLive());
        QCOMPARE(servicesLog("/live/" + seq + "/end").size(), 1);
        QCOMPARE(servicesLog("/live/" + seq + "/end").first().value("status").toInt(), 200);
    }

    // Switching a channel off during a relayed live: no request without a relay number; with
    // one, the platform's own end and true on success; on failure the channel is selected
    // again, an alert shows and the coordinator gets false.
    void relayStop_data()
    {
        QTest::addColumn<int>("simulcastSeq");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("result");
        QTest::newRow("never relayed") << 0 << 200 << true;
        QTest::newRow("stopped") << 4 << 200 << true;
        QTest::newRow("refused") << 4 << 500 << false;
    }

    void relayStop()
    {
        QFETCH(int, simulcastSeq);
        QFETCH(int, status);
        QFETCH(bool, result);
        useScripted(true);
        m_server.route("POST", "/api/live/55/simulcast", HttpTestResponse(status, "{}"));
        TestPlatform *platform = addPlatform("ch-s", "rtmp://s.test/live", "ks");
        usePlatforms({platform});
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->setBroadcastState(ChannelData::StreamStarted);
        QVERIFY(waitFor([&] { return store->isLiving(); }));
        store->setChannelUserStatus("ch-s", ChannelData::Disabled, false);
        QVERIFY(waitFor([&] { return store->getChannelUserStatus("ch-s") == 0; }));
        api()->isToTalvo = true;
        api()->liveStatus = TVCPlatformApi::Living;
        talvo()->videoSeq = 55;
        platform->simulcastSeq = simulcastSeq;
        tvc::test::ModalAnswerer answerer;

        QSignalSpy done(api(), &TVCPlatformApi::channelDeactive);
        api()->deactivatePending = true;
        platform->isActive = false;
        platform->deactivateCallback(true);
        QVERIFY(!done.isEmpty() || done.wait(20000));
        QCOMPARE(done.first().at(1).toBool(), result);
        QVERIFY(!api()->deactivatePending);
        QCOMPARE(m_server.requestCount(), simulcastSeq ? 1 : 0);
        if (simulcastSeq) {
            const QJsonObject body = bodyOf(m_server.lastRequest());
            QCOMPARE(body.value("simulcastSeq").toInt(), simulcastSeq);
            QCOMPARE(body.value("livePlatform").toString(), QStringLiteral("CUSTOM"));
        }
        QCOMPARE(platform->stopped, status == 200 && simulcastSeq ? 1 : 0);
        if (!result) {
            QVERIFY(answerer.said(TVCApp::LocaleText("Live.Check.message.error.broadcast.temporary2")));
            QVERIFY(waitFor([&] { return store->getChannelUserStatus("ch-s") == 1; }));
        }
        store->setBroadcastState(ChannelData::ReadyState);
    }

    // A platform that went away before the relay stop answered: the coordinator stops waiting.
    void relayStopForAGonePlatform()
    {
        useScripted(true);
        m_server.route("POST", "/api/live/56/simulcast", HttpTestResponse::json("{}"));
        auto platform = std::make_unique<TestPlatform>(rtmpRecord("ch-g", "rtmp://g.test/live", "kg"), 0);
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->setBroadcastState(ChannelData::StreamStarted);
        QVERIFY(waitFor([&] { return store->isLiving(); }));
        api()->isToTalvo = true;
        talvo()->videoSeq = 56;
        platform->simulcastSeq = 2;
        api()->deactivatePending = true;
        talvo()->onInactive(platform.get(), true);
        platform.reset();
        QVERIFY(waitFor([&] { return !api()->deactivatePending; }));
        store->setBroadcastState(ChannelData::ReadyState);
    }

    // A token that runs out for a platform refreshed nowhere here: expired once, false at once for
    // every later request of that live, and a new live asks again.
    void tokenExpiryOncePerLive()
    {
        TestPlatform *platform = addPlatform("ch-t", "rtmp://t.test/live", "kt", 1);
        usePlatforms({platform});
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        QVERIFY(waitFor([&] { return store->getChannelStatus("ch-t") == ChannelData::Valid; }));
        int answers = 0, falses = 0;
        const auto completion = [&](bool ok) {
            ++answers;
            falses += !ok;
        };
        talvo()->refreshPlatformToken(platform, completion);
        QVERIFY(waitFor([&] { return store->getChannelStatus("ch-t") == ChannelData::Expired; }));
        talvo()->refreshPlatformToken(platform, completion);
        QCOMPARE(answers, 2);
        QCOMPARE(falses, 2);
        QCOMPARE(platform->tokenRefreshState, 2);

        api()->liveStatus = TVCPlatformApi::LiveEnded;
        useScripted(true);
        talvo()->onLiveEnded();
        QCOMPARE(platform->tokenRefreshState, 0);
    }

    // Statistics carry both cookies, their runtime record no cookie values; an action that
    // cannot be posted leaves one error line.
    void statisticsAndActions()
    {
        tvc::test::LogCapture capture;
        talvo()->postStatus("/talvopc/runapp", "{\"a\":1}");
        QVERIFY(m_server.waitForRequests(1));
        QCOMPARE(m_server.lastRequest().header("Cookie"), m_peers.services.liveCookies());
        for (const auto &record : capture.records())
            QVERIFY2(record.json.find(m_peers.services.checkToken().constData()) == std::string::npos, record.json.c_str());

        HttpTestServer closed;
        const quint16 port = closed.start();
        closed.stop();
        setSetting("StatusAddress", QStringLiteral("http://127.0.0.1:%1/stat").arg(port));
        talvo()->sendAction("[]");
        QVERIFY(waitFor([&] { return capture.count("send action log failed: 0-", "action-log") == 1; }));
        setSetting("StatusAddress", m_server.urlString("/stat"));
    }
};

TVC_TEST_MAIN_STUDIO(TestPlatformTalvo)
#include "tst_platform_talvo.moc"

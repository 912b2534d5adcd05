// The coordinator following a broadcast's live status on a real mosquitto (password file, ACL):
// the long-broadcast notices, a platform's end, the broker's end request (refused from the
// shared client account, obeyed from the service's), unstable simulcasts, statistics into the
// channel store, chat items and the client's life across broadcasts.
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "MosquittoBroker.h"
#include "ServicesStandIn.h"
#include "SignedUrlCheck.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "application.h"
#include "channel-data.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <mosquittopp.h>

using tvc::test::LogCapture;
using tvc::test::ModalAnswerer;
using tvc::test::MosquittoBroker;
using tvc::test::waitFor;

namespace {

QVariantMap rtmpRecord(const QString &uuid)
{
    return {{channel_data::g_channelUUID, uuid},
            {channel_data::g_channelName, QStringLiteral("Local nginx ") + uuid},
            {channel_data::g_data_type, 3},
            {channel_data::g_channelStatus, 7}};
}

QVariantMap twitchRecord(const QString &uuid)
{
    return {{channel_data::g_channelUUID, uuid},
            {channel_data::g_channelName, QStringLiteral("Twitch")},
            {channel_data::g_data_type, 1},
            {channel_data::g_channelStatus, 7}};
}

// A signed POST to the local services; the answer's JSON object and status.
QJsonObject postToServices(const tvc::test::ServicesStandIn &services, const QString &path, const QByteArray &body,
                           const QByteArray &cookie, int *status, const QByteArray &adminKey = QByteArray())
{
    const QByteArray url = (services.baseUrl() + path).toUtf8();
    const QByteArray msgpad = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray md = tvc::test::SignedUrlCheck::expectedMd(url, msgpad, services.key());
    QNetworkRequest request(QUrl::fromEncoded(url + "?msgpad=" + msgpad + "&md=" + md));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    if (!adminKey.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + adminKey);
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return answer;
}

// The Twitch platform of a platform channel record.
class TwitchStandIn : public TVCPlatformBase {
public:
    using TVCPlatformBase::TVCPlatformBase;
    int getServiceType() const override { return 1; }
};

} // namespace

class tst_live_status : public QObject {
    Q_OBJECT

    MosquittoBroker m_broker;
    TVCPlatformApi *m_api = nullptr;
    QList<TVCPlatformBase *> m_platforms;
    int m_videoSeq = 500;
    LogCapture m_log;
    ModalAnswerer m_answerer;

    QString topic(const char *kind) const
    {
        return QStringLiteral("talvo/live/%1/%2").arg(m_videoSeq).arg(QLatin1String(kind));
    }
    TVCChannelDataAPI *store() const { return TVCChannelDataAPI::getInstance(); }

    // A broadcast living on these channels, each platform numbered from 101; returns once the
    // coordinator's client receives its topics (of the test's broker, or of that one).
    bool live(const QList<QVariantMap> &records, int videoSeq = 0, const MosquittoBroker *broker = nullptr)
    {
        if (!broker)
            broker = &m_broker;
        m_videoSeq = videoSeq > 0 ? videoSeq : m_videoSeq + 1;
        int simulcastSeq = 101;
        for (const QVariantMap &record : records) {
            store()->addChannelInfo(record, false);
            auto *platform = record.value(channel_data::g_data_type).toInt() == 1 ? new TwitchStandIn(record)
                                                                                  : new TVCPlatformBase(record);
            platform->simulcastSeq = simulcastSeq++;
            platform->isActive = true;
            m_platforms << platform;
        }
        m_api->setActivePlatforms(m_platforms);
        m_api->liveStatus = TVCPlatformApi::Living;
        m_api->startMqtt(m_videoSeq, true);
        // Probes on the chat topic, the last one subscribed, until one gets through.
        for (int probe = 0; probe < 100; ++probe) {
            const int before = m_log.count(QStringLiteral("mqtt-chat: "));
            if (!broker->publishAsService(topic("pub/chat"), "[]"))
                return false;
            if (waitFor([&] { return m_log.count(QStringLiteral("mqtt-chat: ")) > before; }, 200))
                return true;
        }
        return false;
    }

    // Publishes as the service, then a chat marker, and waits until the coordinator has handled
    // both (or its client was stopped by the message).
    bool deliver(const char *kind, const QByteArray &payload,
                 const QString &user = QStringLiteral("service"))
    {
        const QString password = user == QLatin1String("client") ? m_broker.clientPassword() : m_broker.servicePassword();
        const int before = m_log.count(QStringLiteral("mqtt-chat: "));
        if (!m_broker.publish(user, password, topic(kind), payload) || !m_broker.publishAsService(topic("pub/chat"), "[]"))
            return false;
        // A chat payload logs the same line as the marker: wait for both, so the payload is done.
        const int lines = qstrcmp(kind, "pub/chat") == 0 ? 2 : 1;
        return waitFor([&] { return m_log.count(QStringLiteral("mqtt-chat: ")) >= before + lines || !m_api->isMqttRunning(); });
    }

    int toasts(const QString &key) const { return m_log.count(QStringLiteral("mqtt toast: ") + key); }

private slots:
    void initTestCase()
    {
        mosqpp::lib_init();
        QVERIFY2(m_broker.start(), qPrintable(m_broker.error()));
        m_api = TVCPlatformApi::instance();
    }
    void init()
    {
        m_broker.writeClientSettings();
        m_log.clear();
        m_answerer.texts.clear();
    }
    void cleanup()
    {
        m_api->stopMqtt();
        m_api->liveStatus = TVCPlatformApi::Normal;
        m_api->setActivePlatforms({});
        for (TVCPlatformBase *platform : m_platforms) {
            store()->removeChannelInfo(platform->getChannelUUID(), false, false);
            delete platform;
        }
        m_platforms.clear();
    }

    void longBroadcastNotice_data()
    {
        QTest::addColumn<int>("leftMinutes");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("ends");
        QTest::newRow("0 ends the live") << 0 << QString() << true;
        QTest::newRow("1") << 1 << QStringLiteral("MQTT.LongBroadcast.1Minute") << false;
        QTest::newRow("10") << 10 << QStringLiteral("MQTT.LongBroadcast.Less.10Minuts") << false;
        QTest::newRow("negative") << -2 << QStringLiteral("MQTT.LongBroadcast.Less.10Minuts") << false;
        QTest::newRow("11") << 11 << QStringLiteral("MQTT.LongBroadcast.Less.1Hour") << false;
        QTest::newRow("61 says nothing") << 61 << QString() << false;
    }
    void longBroadcastNotice()
    {
        QFETCH(int, leftMinutes);
        QFETCH(QString, toast);
        QFETCH(bool, ends);
        QSignalSpy stops(store(), &TVCChannelDataAPI::toStopBroadcast);
        QVERIFY(live({rtmpRecord(QStringLiteral("long"))}));
        QVERIFY(deliver("priv/status", QStringLiteral(R"({"statusType":"NOTICE_LONG_BROADCAST","notice":{"leftMinutes":%1}})")
                                           .arg(leftMinutes)
                                           .toUtf8()));
        QVERIFY(m_log.contains(QStringLiteral("Notice long leftMinutes:%1").arg(leftMinutes)));
        QCOMPARE(m_log.count(QStringLiteral("mqtt toast: ")), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty())
            QCOMPARE(toasts(toast), 1);
        QCOMPARE(stops.count(), ends ? 1 : 0);
        QCOMPARE(m_answerer.said(QStringLiteral("MQTT.LongBroadcast.End")), ends);
        if (ends)
            QVERIFY(m_api->getLiveEndReason().contains(QStringLiteral("NOTICE_LONG_BROADCAST left minute 0")));
    }

    // A platform ended by its own side: alone it ends the broadcast, among others only its
    // channel goes back to be checked; a message without a number names no platform.
    void liveFinishedByPlatform_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("channelReset");
        QTest::newRow("only channel") << 1 << QStringLiteral(R"({"simulcastSeq":101})") << true << false;
        QTest::newRow("one of three") << 3 << QStringLiteral(R"({"simulcastSeq":102})") << false << true;
        QTest::newRow("no number") << 1 << QStringLiteral("{}") << false << false;
    }
    void liveFinishedByPlatform()
    {
        QFETCH(int, channels);
        QFETCH(QString, reason);
        QFETCH(bool, ends);
        QFETCH(bool, channelReset);
        QList<QVariantMap> records;
        for (int i = 0; i < channels; ++i)
            records << rtmpRecord(QStringLiteral("fin%1").arg(i));
        QSignalSpy stops(store(), &TVCChannelDataAPI::toStopBroadcast);
        QVERIFY(live(records));
        // A platform the live service has not numbered yet is not named by a missing number.
        if (reason == QLatin1String("{}"))
            m_platforms[0]->simulcastSeq = 0;
        QVERIFY(deliver("priv/status",
                        QStringLiteral(R"({"statusType":"LIVE_FINISHED_BY_PLATFORM","reason":%1})").arg(reason).toUtf8()));
        QCOMPARE(stops.count(), ends ? 1 : 0);
        QCOMPARE(m_api->isMqttRunning(), !ends);
        QCOMPARE(m_answerer.said(QStringLiteral("MQTT.End.Live.Finished.By.Platform")), ends);
        QCOMPARE(toasts(QStringLiteral("MQTT.End.Live.Finished.By.Platform")), channelReset ? 1 : 0);
        if (channelReset) {
            QVERIFY(waitFor([&] { return store()->getChannelStatus(QStringLiteral("fin1")) == ChannelData::Error; }));
            QCOMPARE(store()->getChannelStatus(QStringLiteral("fin0")), ChannelData::Valid);
        }
    }

    // Who may end a broadcast: the shared client account's publish is dropped by the broker;
    // the service's request ends it, at the first entry that names one of our platforms.
    void requestBroadcastEnd_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("ends");
        QTest::newRow("from the client account") << QStringLiteral("client") << false;
        QTest::newRow("from the service") << QStringLiteral("service") << true;
    }
    void requestBroadcastEnd()
    {
        QFETCH(QString, user);
        QFETCH(bool, ends);
        QSignalSpy stops(store(), &TVCChannelDataAPI::toStopBroadcast);
        QVERIFY(live({rtmpRecord(QStringLiteral("end"))}));
        const QByteArray end = R"({"statusType":"REQUEST_BROADCAST_END","statusList":[)"
                               R"({"simulcastSeq":999,"livePlatform":"CUSTOM","broadcastStatus":"END_BROADCAST"},)"
                               R"({"simulcastSeq":101,"livePlatform":"CUSTOM","broadcastStatus":"END_BROADCAST"}]})";
        QVERIFY(deliver("priv/status", end, user));
        QCOMPARE(m_api->isMqttRunning(), !ends);
        QCOMPARE(stops.count(), ends ? 1 : 0);
        QCOMPARE(m_answerer.said(QStringLiteral("main.message.simulcast.each.disconnected")), ends);
        QCOMPARE(m_platforms[0]->mqttStatus, ends ? 2 : 0);
        if (ends)
            QVERIFY(m_api->getLiveEndReason().contains(QStringLiteral("Custom RTMP receive mqtt REQUEST_BROADCAST_END")));
    }

    // The same unstable status twice (in two different texts): one alert, the channel checked again.
    void simulcastUnstableOnce()
    {
        QVERIFY(live({rtmpRecord(QStringLiteral("unstable"))}));
        QVERIFY(deliver("priv/status", R"({"statusType":"SIMULCAST_UNSTABLE","statusList":[)"
                                       R"({"simulcastSeq":101,"broadcastStatus":"CANNOT_CONNECT_TO_SERVER"}]})"));
        QVERIFY(deliver("priv/status", R"({"statusList":[{"broadcastStatus":"CANNOT_CONNECT_TO_SERVER",)"
                                       R"("simulcastSeq":101}],"statusType":"SIMULCAST_UNSTABLE"})"));
        QCOMPARE(m_log.count(QStringLiteral("mqtt alert: LiveInfo.live.error.start.other")), 1);
        QCOMPARE(m_platforms[0]->mqttStatus, 5);
        QVERIFY(waitFor([&] { return store()->getChannelStatus(QStringLiteral("unstable")) == ChannelData::Error; }));
    }

    // Viewer figures land in the store's record; the same payload again is dropped even when
    // the store changed meanwhile.
    void statisticsIntoTheStore()
    {
        QVERIFY(live({twitchRecord(QStringLiteral("tw"))}));
        const QByteArray stat = R"({"twitch":{"viewCount":42}})";
        QVERIFY(deliver("pub/stat", stat));
        QCOMPARE(store()->getChannelInfo(QStringLiteral("tw")).value(channel_data::g_viewers).toInt(), 42);
        store()->changeChannelInfo(QStringLiteral("tw"), [](QVariantMap &info) { info[channel_data::g_viewers] = 0; });
        QVERIFY(deliver("pub/stat", stat));
        QCOMPARE(store()->getChannelInfo(QStringLiteral("tw")).value(channel_data::g_viewers).toInt(), 0);
        QVERIFY(deliver("pub/stat", R"({"twitch":{"viewCount":43}})"));
        QCOMPARE(store()->getChannelInfo(QStringLiteral("tw")).value(channel_data::g_viewers).toInt(), 43);
    }

    // Chat items of active platforms go to the chat pages; viewers' texts never reach the log.
    void chatItems()
    {
        QVERIFY(live({rtmpRecord(QStringLiteral("chat"))}));
        QSignalSpy chat(m_api, &TVCPlatformApi::sendWebChatDataJsonObject);
        QVERIFY(deliver("pub/chat", R"([{"livePlatform":"TWITCH","text":"not ours"}])"));
        QCOMPARE(chat.count(), 0);
        QVERIFY(deliver("pub/chat", R"([{"livePlatform":"CUSTOM","text":"private words"},{"livePlatform":"YOUTUBE"}])"));
        QCOMPARE(chat.count(), 1);
        const QString message = chat[0][0].toJsonObject().value(QStringLiteral("message")).toString();
        QVERIFY(message.contains(QStringLiteral("private words")));
        QVERIFY(!message.contains(QStringLiteral("YOUTUBE")));
        for (const QString &line : m_log.messages())
            QVERIFY2(!line.contains(QStringLiteral("private words")), qPrintable(line));
    }

    // A new broadcast stops the client still running and starts with empty duplicate filters.
    void clientPerBroadcast()
    {
        const QByteArray notice = R"({"statusType":"NOTICE_LONG_BROADCAST","notice":{"leftMinutes":1}})";
        QVERIFY(live({rtmpRecord(QStringLiteral("first"))}));
        QVERIFY(deliver("priv/status", notice));
        QVERIFY(live({}));
        QCOMPARE(m_log.count(QStringLiteral("MQTT status: mqtt start stop")), 1);
        QVERIFY(deliver("priv/status", notice));
        QCOMPARE(toasts(QStringLiteral("MQTT.LongBroadcast.1Minute")), 2);
        m_api->stopMqtt();
        QVERIFY(!m_api->isMqttRunning());
        QVERIFY(waitFor([&] { return m_log.count(QStringLiteral("mqtt start child thread loop.end")) == 2; }));
    }

    // The services end a live of theirs through the broker, which lets the studio read it under
    // its user's own account; a status posted with only the gateway key every studio has (the
    // long broadcast's end) never reaches it.
    void servicesEndTheLive()
    {
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        MosquittoBroker broker;
        QVERIFY(!broker.addUser(services.userCode()).isEmpty());
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QVERIFY(services.writeStateDocument(QStringLiteral("mqtt"), broker.servicesDocument()));
        broker.writeClientSettings(services.userCode());
        int status = 0;
        const QJsonObject started = postToServices(
            services, QStringLiteral("/talvo_pc/api/live/direct/v2/start"),
            R"({"title":"t","livePlatform":{"platform":"CUSTOM","streamUrl":"rtmp://127.0.0.1:1/live","streamKey":"k"}})",
            services.liveCookies(), &status);
        QCOMPARE(status, 200);
        const int videoSeq = started.value(QStringLiteral("videoSeq")).toInt();
        const int simulcastSeq = started.value(QStringLiteral("simulcastSeq")).toInt();
        QVERIFY(videoSeq > 0 && simulcastSeq > 0);
        QVERIFY(live({rtmpRecord(QStringLiteral("svc"))}, videoSeq, &broker));
        m_platforms[0]->simulcastSeq = simulcastSeq;

        QSignalSpy stops(store(), &TVCChannelDataAPI::toStopBroadcast);
        const QString route = QStringLiteral("/talvo_pc/admin/live/%1/status").arg(videoSeq);
        postToServices(services, route, R"({"statusType":"NOTICE_LONG_BROADCAST","notice":{"leftMinutes":0}})", {}, &status);
        QCOMPARE(status, 401);
        const QByteArray end = QStringLiteral(R"({"statusType":"REQUEST_BROADCAST_END","statusList":[)"
                                              R"({"simulcastSeq":%1,"livePlatform":"CUSTOM","broadcastStatus":"END_BROADCAST"}]})")
                                   .arg(simulcastSeq)
                                   .toUtf8();
        postToServices(services, route, end, {}, &status, services.adminKey());
        QCOMPARE(status, 200);
        QVERIFY(waitFor([&] { return !m_api->isMqttRunning() && stops.count() == 1; }));
        QVERIFY(m_api->getLiveEndReason().contains(QStringLiteral("REQUEST_BROADCAST_END")));
        QVERIFY(!m_answerer.said(QStringLiteral("MQTT.LongBroadcast.End")));
        QVERIFY(!m_log.contains(QStringLiteral("Notice long leftMinutes")));
    }

    void noBrokerNoClient()
    {
        MosquittoBroker::writeClientSettings(QString(), 0, QString());
        m_api->liveStatus = TVCPlatformApi::Living;
        m_api->startMqtt(++m_videoSeq, true);
        QVERIFY(!m_api->isMqttRunning());
        QCOMPARE(m_log.count(QStringLiteral("no broker configured")), 1);
        m_api->stopMqtt();
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_live_status)
#include "tst_live_status.moc"

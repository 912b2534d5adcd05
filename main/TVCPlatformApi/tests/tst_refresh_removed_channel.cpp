// A channel removed while its platform refreshes it, for every platform, with the platform's
// service silent: the store is answered (its count of running work back to 0, the channel area
// released, its queued tasks run), the channel stays removed and no error is left to show. Where
// the channel's platform object goes with it, the object's end answers; where the object stays
// (Facebook, shopping live) or the refresh runs in its handler (Twitch), the deadline answers.
#include "AfreecaTVStandIn.h"
#include "CirkloStandIn.h"
#include "FacebookStandIn.h"
#include "HttpTestServer.h"
#include "KeltoShoppingStandIn.h"
#include "KeltoTVStandIn.h"
#include "PlatformTestSetup.h"
#include "TestWait.h"
#include "TwitchStandIn.h"
#include "ZorbiStandIn.h"

#include "ChannelCommonFunctions.h"
#include "ChannelDataBaseHandler.h"
#include "ChannelOperations.h"
#include "ChannelRefreshAnswer.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "channel-data.h"
#include "frontkit.h"
#include "paths.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace tvc::test;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

QString servicesIni()
{
    return tvc_get_talvo_subpath(QStringLiteral("services.ini"));
}

HttpTestResponse silent(const RecordedRequest &)
{
    return HttpTestResponse::noAnswer();
}

} // namespace

class tst_refresh_removed_channel : public QObject {
    Q_OBJECT

    AfreecaTVStandIn m_afreeca;
    FacebookStandIn m_facebook;
    KeltoTVStandIn m_keltoTv;
    CirkloStandIn m_cirklo;
    ZorbiStandIn m_zorbi;
    TwitchStandIn m_twitch;
    KeltoShoppingStandIn m_shopping;
    // The maker's gateway, which some platforms' addresses are built on.
    HttpTestServer m_gateway;

    QList<HttpTestServer *> servers()
    {
        return {&m_afreeca.server(), &m_facebook.server(), &m_keltoTv.server(), &m_cirklo.server(),
                &m_zorbi.server(),   &m_shopping.api(),    &m_twitch.server(), &m_gateway};
    }

    int requestsSoFar()
    {
        int count = 0;
        for (HttpTestServer *server : servers())
            count += server->requestCount();
        return count;
    }

private slots:
    void initTestCase()
    {
        const QString rtmp = QStringLiteral("rtmp://127.0.0.1:1935/live");
        QVERIFY(m_afreeca.start(rtmp));
        QVERIFY(m_facebook.start(rtmp));
        QVERIFY(m_keltoTv.start(QByteArrayLiteral("tv-gateway-key")));
        QVERIFY(m_cirklo.start(rtmp));
        QVERIFY(m_zorbi.start(rtmp));
        QVERIFY(m_shopping.start(rtmp));
        QVERIFY(m_twitch.start(rtmp));
        QVERIFY(m_gateway.start());
        QVERIFY(preparePlatformStudio());
        // As the studio's start does: each platform's refresh is found through its handler.
        ChannelData::registerChannelHandlers();
        // The coordinator lets a removed channel's platform object go.
        QVERIFY(TVCPlatformApi::instance()->initialize());
        QVERIFY(m_afreeca.writeServiceSettings(servicesIni()));
        QVERIFY(m_facebook.writeServiceSettings(servicesIni()));
        QVERIFY(m_keltoTv.writeServiceSettings(servicesIni()));
        QVERIFY(m_cirklo.writeServiceSettings(servicesIni()));
        QVERIFY(m_zorbi.writeServiceSettings(servicesIni()));
        QVERIFY(m_shopping.writeServiceSettings(servicesIni()));
        QVERIFY(m_twitch.writeServiceSettings(servicesIni()));
        const QString gateway = m_gateway.urlString(QString());
        tvc_register_varno_connection([gateway]() { return Connection{QString(), gateway, QString(), QString()}; });
        // No service answers: each refresh waits on its first request for as long as it runs.
        for (HttpTestServer *server : servers())
            server->setHandler(silent);
        QVERIFY(store()->isIdle());
    }

    void removedDuringItsRefresh_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QVariantMap>("signIn");
        // The store's deadline: beyond the wait below where the end of the channel's object must
        // answer; short where the object stays (one for all channels, or kept for the next
        // sign-in) or there is none, and well before the silent service's own time-out.
        QTest::addColumn<int>("deadlineMs");
        const int never = 3600 * 1000;
        const int soon = 2000;
        QTest::newRow("afreecaTV") << "afreecaTV" << AfreecaTVStandIn::signInRecord() << never;
        QTest::newRow("Facebook") << "Facebook" << FacebookStandIn::signInRecord() << soon;
        QTest::newRow("KELTO TV") << "KELTO TV" << KeltoTVStandIn::signInRecord() << never;
        QTest::newRow("CIRKLO") << "CIRKLO" << CirkloStandIn::signInRecord() << never;
        QTest::newRow("ZORBI") << "ZORBI" << ZorbiStandIn::signInRecord(QString()) << never;
        QTest::newRow("Kelto Shopping LIVE") << "Kelto Shopping LIVE" << KeltoShoppingStandIn::signInRecord() << soon;
        QTest::newRow("Twitch") << "Twitch" << TwitchStandIn::signInRecord() << soon;
    }
    void removedDuringItsRefresh()
    {
        QFETCH(QString, platform);
        QFETCH(QVariantMap, signIn);
        QFETCH(int, deadlineMs);
        const int usual = ChannelData::RefreshAnswer::deadlineMs();
        ChannelData::RefreshAnswer::setDeadlineMs(deadlineMs);
        auto restore = qScopeGuard([usual]() { ChannelData::RefreshAnswer::setDeadlineMs(usual); });
        QVariantMap record = ChannelData::createDefaultChannelInfoMap(platform, ChannelData::PlatformChannel);
        const QString uuid = record.value(channel_data::g_channelUUID).toString();
        for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
            record.insert(it.key(), it.value());
        record.insert(channel_data::g_channelUUID, uuid);
        record.insert(channel_data::g_isUpdated, true);
        store()->addChannelInfo(record, false);
        QVERIFY(storeSettled());

        const int before = requestsSoFar();
        QSignalSpy released(store(), &TVCChannelDataAPI::lockerReleased);
        QMetaObject::invokeMethod(store(), [uuid]() { ChannelData::updatePlatformChannel(uuid); });
        QVERIFY(waitFor([this, before]() { return requestsSoFar() > before; }, 20000));
        QVERIFY(!store()->isIdle());
        // What the channel area queues while the store is busy, run when it is answered.
        auto queued = std::make_shared<std::atomic<bool>>(false);
        store()->addTask([queued](const QVariant &) { *queued = true; });

        // As the channel area's remove does; the coordinator lets the channel's object go.
        store()->removeChannelInfo(uuid, true, false);
        QVERIFY2(waitFor([]() { return store()->isIdle(); }, 60000), "the store was never answered");
        QVERIFY(waitFor([queued]() { return queued->load(); }));
        QVERIFY(released.count() >= 1 || released.wait(20000));
        QVERIFY(storeSettled());
        QVERIFY(!store()->isChannelInfoExists(uuid));
        QCOMPARE(store()->getChanelInfosByPlatformName(platform).size(), 0);
        QVERIFY(!store()->hasErrorInfos());
    }
};

TVC_TEST_MAIN_STUDIO(tst_refresh_removed_channel)

#include "tst_refresh_removed_channel.moc"

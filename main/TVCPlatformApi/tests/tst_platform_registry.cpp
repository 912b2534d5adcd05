// The platform objects without a broadcast: service types of channel records, building and
// dropping objects as the store's channels come and go, the custom RTMP platform's start entry,
// the MQTT status bookkeeping and the live-end reason's sources.
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformRtmp.h"
#include "channel-data.h"

#include <QtTest>

#include <atomic>

namespace {

QVariantMap record(int dataType, const QString &name)
{
    QVariantMap info = ChannelData::createDefaultChannelInfoMap(name, dataType);
    info[channel_data::g_channelName] = name;
    info[channel_data::g_data_type] = dataType;
    return info;
}

// Counts the reports a platform gets from its base class.
class CountingPlatform : public TVCPlatformRtmp {
public:
    using TVCPlatformRtmp::TVCPlatformRtmp;
    int started = 0;
    int ended = 0;
    QList<int> changes;
    void onMqttBroadcastStarted() override { ++started; }
    void onMqttStatusChanged(int status) override { changes << status; }
    void onLiveEnded() override
    {
        ++ended;
        TVCPlatformRtmp::onLiveEnded();
    }
};

} // namespace

class tst_platform_registry : public QObject {
    Q_OBJECT

    TVCPlatformApi *api() const { return TVCPlatformApi::instance(); }

private slots:
    void serviceType_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("error");
        QTest::newRow("Twitch") << 1 << "Twitch" << 1 << false;
        QTest::newRow("shopping-live") << 1 << "Kelto Shopping LIVE" << 8 << false;
        QTest::newRow("names compare with case") << 1 << "twitch" << 0 << true;
        QTest::newRow("custom RTMP") << 3 << "Facebook" << 0 << false;
        QTest::newRow("other data type") << 2 << "Twitch" << 0 << true;
    }
    void serviceType()
    {
        QFETCH(int, dataType);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(bool, error);
        tvc::test::LogCapture log;
        QCOMPARE(api()->getServiceType(record(dataType, name)), type);
        QCOMPARE(log.contains(QStringLiteral("unmatched channel type"), "PlatformService"), error);
        QCOMPARE(api()->isValidChannel(record(dataType, name)), dataType != 2);
    }

    // Every service type 0 to 8 has its class (their own tests); any other type is refused and
    // logged.
    void buildPlatform()
    {
        tvc::test::LogCapture log;
        for (int type : {-1, 9})
            QVERIFY(!api()->buildPlatform(type));
        QCOMPARE(log.count(QStringLiteral("TVCPlatformApi::buildPlatform.null"), "PlatformService"), 2);
    }

    // A removed custom channel takes its object along; the uuid later gets a new one.
    void objectsFollowTheStore()
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        QVariantMap info = record(3, QStringLiteral("Custom RTMP"));
        const QString uuid = info.value(channel_data::g_channelUUID).toString();
        info[channel_data::g_channelUserStatus] = ChannelData::Enabled;
        store->addChannelInfo(info, false);
        TVCPlatformBase *first = api()->getPlatformById(uuid, store->getChannelInfo(uuid), false);
        QVERIFY(first);
        QCOMPARE(api()->getPlatformById(uuid, {}, true), first);
        QSignalSpy active(api(), &TVCPlatformApi::channelActive);
        api()->onActive(uuid);
        QVERIFY(first->isActive);
        QCOMPARE(active.count(), 1);
        QCOMPARE(api()->getActivePlatforms(), QList<TVCPlatformBase *>{first});

        QSignalSpy removed(api(), &TVCPlatformApi::channelRemoved);
        store->removeChannelInfo(uuid, false, false);
        api()->onRemoveChannel(uuid);
        QCOMPARE(removed.count(), 1);
        QVERIFY(!api()->findPlatformByUuid(uuid));
        QVERIFY(api()->getActivePlatforms().isEmpty());

        store->addChannelInfo(info, false);
        TVCPlatformBase *second = api()->getPlatformById(uuid, store->getChannelInfo(uuid), false);
        QVERIFY(second);
        QCOMPARE(api()->findPlatformByUuid(uuid), second);
        api()->onClearChannel();
        QVERIFY(!api()->findPlatformByUuid(uuid));
    }

    // The store's thread and the main thread may ask for a channel's object at once: both get the
    // one object, and the channel has no second one whose data another lookup would read.
    void concurrentLookupsShareOneObject()
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        for (int round = 0; round < 300; ++round) {
            const QVariantMap info = record(3, QStringLiteral("Custom RTMP"));
            const QString uuid = info.value(channel_data::g_channelUUID).toString();
            store->addChannelInfo(info, false);
            const QVariantMap stored = store->getChannelInfo(uuid);
            std::atomic<int> ready{0};
            TVCPlatformBase *found[2] = {nullptr, nullptr};
            const auto lookUp = [&](int side) {
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                found[side] = api()->getPlatformById(uuid, stored, false);
            };
            QThread *other = QThread::create(lookUp, 1);
            other->start();
            lookUp(0);
            QVERIFY(other->wait(30000));
            delete other;
            QVERIFY(found[0]);
            QCOMPARE(found[1], found[0]);
            int objects = 0;
            for (TVCPlatformBase *platform : api()->getPlatformsByType(0))
                objects += platform->getChannelUUID() == uuid;
            QCOMPARE(objects, 1);
            store->removeChannelInfo(uuid, false, false);
            api()->onRemoveChannel(uuid);
        }
    }

    // A lookup that hands a found object a new record, beside lookups on another thread that read
    // every object's channel: the record is replaced under the registry's lock.
    void recordReplacedBesideLookups()
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        const QVariantMap info = record(3, QStringLiteral("Custom RTMP"));
        const QString uuid = info.value(channel_data::g_channelUUID).toString();
        store->addChannelInfo(info, false);
        const QVariantMap stored = store->getChannelInfo(uuid);
        TVCPlatformBase *platform = api()->getPlatformById(uuid, stored, false);
        QVERIFY(platform);
        std::atomic<bool> done{false};
        std::atomic<int> misses{0};
        QThread *reader = QThread::create([&] {
            while (!done.load())
                misses += api()->getPlatformById(uuid, {}, true) != platform;
        });
        reader->start();
        for (int round = 0; round < 50000; ++round) {
            QVariantMap fresh = stored; // a map of its own each time: the old one is freed
            fresh.insert(QStringLiteral("round"), round);
            QCOMPARE(api()->getPlatformById(uuid, fresh, false), platform);
        }
        done = true;
        QVERIFY(reader->wait(30000));
        delete reader;
        QCOMPARE(misses.load(), 0);
        QCOMPARE(platform->getChannelUUID(), uuid);
        store->removeChannelInfo(uuid, false, false);
        api()->onRemoveChannel(uuid);
    }

    // The relay gets the RTMP server's password; a direct push sends it nowhere.
    void rtmpStartEntry_data()
    {
        QTest::addColumn<bool>("relayed");
        QTest::addColumn<QString>("password");
        QTest::newRow("relayed") << true << "s3cret";
        QTest::newRow("direct push") << false << "";
    }
    void rtmpStartEntry()
    {
        QFETCH(bool, relayed);
        QFETCH(QString, password);
        QVariantMap info = record(3, QStringLiteral("Custom RTMP"));
        info[channel_data::g_rtmpUserID] = QStringLiteral("ann");
        info[channel_data::g_password] = QStringLiteral("s3cret");
        info[channel_data::g_nickName] = QStringLiteral("Ann's server");
        TVCPlatformRtmp platform(info);
        api()->isToTalvo = relayed;
        const QJsonObject entry = platform.getLiveStartParams();
        api()->isToTalvo = false;
        QCOMPARE(entry, (QJsonObject{{"id", "ann"}, {"password", password}, {"simulcastChannel", "Ann's server"}}));
        QVERIFY(!entry.contains(QStringLiteral("accessToken")));
        QCOMPARE(TVCPlatformRtmp(record(3, QStringLiteral("x"))).getLiveStartParams().value("id").toString(), QString());
    }

    void mqttStatus()
    {
        CountingPlatform platform;
        for (const char *text : {"ON_BROADCAST", "ON_BROADCAST", "CONNECTING_TO_SERVER"})
            platform.setMqttStatus(QString::fromLatin1(text));
        QCOMPARE(platform.started, 1);
        QCOMPARE(platform.changes, (QList<int>{1, 3}));
        QCOMPARE(mqttStatusFromString(QStringLiteral("on_broadcast")), 0);
        QCOMPARE(mqttStatusFromString(QStringLiteral("WAITING_TO_BROADCAST")), 8);
    }

    // Outside status 7 the stop step is the platform's own end step; the URL and key join
    // unchecked.
    void stopStepAndStreamUrl()
    {
        CountingPlatform platform;
        QCOMPARE(api()->getLiveStatus(), int(TVCPlatformApi::Normal));
        platform.onLiveStopped();
        QCOMPARE(platform.ended, 1);
        platform.streamUrl = "rtmp://127.0.0.1/live";
        QCOMPARE(platform.getStreamUrlWithKey(), QStringLiteral("rtmp://127.0.0.1/live/"));
    }

    void liveEndReason_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("reason");
        QTest::newRow("MQTT") << 0 << "MQTT message why";
        QTest::newRow("unknown source keeps the last") << 1 << "MQTT message why";
        QTest::newRow("libobs") << 2 << "OBS message why";
        QTest::newRow("as given") << 3 << "why";
    }
    void liveEndReason()
    {
        QFETCH(int, source);
        QFETCH(QString, reason);
        if (source == 1)
            api()->setLiveEndReason(QStringLiteral("why"), 0);
        api()->setLiveEndReason(QStringLiteral("why"), source);
        QCOMPARE(api()->getLiveEndReason(), reason);
    }
};

TVC_TEST_MAIN(tst_platform_registry)

#include "tst_platform_registry.moc"

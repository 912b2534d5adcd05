// The go-live coordinator's chains in the real studio: custom RTMP channels of the real store,
// the real stream output and nginx as ingest server. The statuses are read at each signal and
// output event, so each row shows the path the broadcast took.
#include "GoLiveStudio.h"
#include "ModalAnswerer.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"

#include "TVCPlatformBase.h"
#include "TVCPlatformRtmp.h"
#include "TVCStudioAPI.h"
#include "tvc-frontend-api.h"

#include <QtTest>

using tvc::test::GoLiveStudio;
using tvc::test::waitFor;

namespace {

// A custom RTMP platform that records the status of each step it is asked, and may refuse
// its prepare step.
class StepRecorder : public TVCPlatformRtmp {
public:
    using TVCPlatformRtmp::TVCPlatformRtmp;
    bool refuse = false;
    QList<QPair<bool, int>> prepares;
    void onPrepareLive(bool value) override
    {
        prepares << qMakePair(value, TVCPlatformApi::instance()->getLiveStatus());
        TVCPlatformRtmp::onPrepareLive(value && !refuse);
    }
};

} // namespace

class tst_golive_chains : public QObject {
    Q_OBJECT

    GoLiveStudio m_studio;

    // Its nginx is the services' relaying ingest, for broadcasts relayed through the live service.
    tvc::test::LivePeers m_peers;
    // "<what>@<status>" for each coordinator signal and stream event, in order.
    QStringList m_path;
    QList<bool> m_prepared;
    int m_liveEnded = 0;

    TVCPlatformApi *api() const { return TVCPlatformApi::instance(); }
    void note(const char *what) { m_path << QStringLiteral("%1@%2").arg(QLatin1String(what)).arg(api()->getLiveStatus()); }

    void setOutputSize(int cx, int cy)
    {
        config_set_uint(m_studio.main->GetProfileConfig(), "Video", "OutputCX", cx);
        config_set_uint(m_studio.main->GetProfileConfig(), "Video", "OutputCY", cy);
    }

    bool waitForPrepared() const
    {
        return waitFor([this]() { return !m_prepared.isEmpty(); }, tvc::test::kGoLivePatienceMs);
    }

    // Finishes a broadcast that went live and waits until everything is at rest.
    bool finish()
    {
        if (!GoLiveStudio::waitForStatus(TVCPlatformApi::Living))
            return false;
        GoLiveStudio::requestFinish();
        return GoLiveStudio::waitForRest();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(m_studio.start());
        // Heard after the coordinator, which has run its chain by then.
        m_studio.main->api()->addEventCallback(
            [this](int event, const QVariantList &, void *) {
                if (event == OBS_FRONTEND_EVENT_STREAMING_STARTED)
                    note("started");
                else if (event == OBS_FRONTEND_EVENT_STREAMING_STOPPED)
                    note("stopped");
            },
            this, {OBS_FRONTEND_EVENT_STREAMING_STARTED, OBS_FRONTEND_EVENT_STREAMING_STOPPED});
        connect(api(), &TVCPlatformApi::livePrepared, this, [this](bool value) {
            m_prepared << value;
            note(value ? "prepared" : "refused");
        });
        connect(api(), &TVCPlatformApi::liveStarted, this, [this]() { note("living"); });
        connect(api(), &TVCPlatformApi::liveToStop, this, [this]() { note("toStop"); });
        connect(api(), &TVCPlatformApi::liveEnded, this, [this]() {
            ++m_liveEnded;
            note("ended");
        });
        connect(api(), &TVCPlatformApi::outputStopped, this, [this]() { note("outputs"); });
    }

    void cleanupTestCase()
    {
        QVERIFY(GoLiveStudio::removeAllChannels());
    }

    void init()
    {
        QVERIFY(GoLiveStudio::removeAllChannels());
        setOutputSize(1920, 1080);
        config_set_uint(m_studio.main->GetProfileConfig(), "SimpleOutput", "VBitrate", 2500);
        m_path.clear();
        m_prepared.clear();
        m_liveEnded = 0;
    }

    void cleanup() { api()->setActivePlatforms({}); }

    // One channel, the user's finish: 0 1 2 3 4 5 6 7 8 0 (the stream events are heard after the
    // coordinator has run its chain), streamed to nginx through the
    // custom service the channel's platform wrote.
    void normalBroadcast()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        GoLiveStudio::addSyncedRtmpChannel(nginx.serverUrl(), QStringLiteral("normal"), 1);
        GoLiveStudio::requestLive();
        QVERIFY(waitForPrepared());
        QCOMPARE(GoLiveStudio::streamingService(),
                 (QStringList{QStringLiteral("rtmp_custom"), nginx.serverUrl(), QStringLiteral("normal")}));
        QVERIFY(GoLiveStudio::waitForStatus(TVCPlatformApi::Living));
        QVERIFY(waitFor([&nginx]() { return QFileInfo(nginx.recordingOf(QStringLiteral("normal"))).size() > 0; }));
        QVERIFY(finish());
        QVERIFY2(waitFor([this]() { return m_path.join(' ').contains(QStringLiteral("stopped@")); }), qPrintable(m_path.join(' ')));
        QVERIFY(waitFor([this]() { return m_path.contains(QStringLiteral("outputs@0")); }));
        // libobs's stop may be heard before or after the coordinator's end, as the stream's
        // teardown goes; the coordinator's own order is fixed.
        QStringList chain;
        for (const QString &step : qAsConst(m_path))
            if (!step.startsWith(QLatin1String("stopped@")))
                chain << step;
        QCOMPARE(chain.join(' '), QStringLiteral("prepared@2 living@4 started@4 toStop@6 ended@8 outputs@0"));
        QCOMPARE(api()->getLiveEndReason(), QStringLiteral("Click finish button"));
    }

    // nginx goes away while living: 4 8 0 without the finish chain.
    void selfStop()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        GoLiveStudio::addSyncedRtmpChannel(nginx.serverUrl(), QStringLiteral("selfstop"), 1);
        GoLiveStudio::requestLive();
        QVERIFY(GoLiveStudio::waitForStatus(TVCPlatformApi::Living));
        tvc::test::ModalAnswerer answerer; // the connection-lost message
        nginx.kill();
        QVERIFY(GoLiveStudio::waitForRest());
        // The stream's stop starts the end chain: heard after the coordinator, it finds it ending.
        QVERIFY2(waitFor([this]() { return m_path.contains(QStringLiteral("outputs@0")); }), qPrintable(m_path.join(' ')));
        QCOMPARE(m_path.join(' '), QStringLiteral("prepared@2 living@4 started@4 stopped@8 ended@8 outputs@0"));
    }

    // The main window cannot start the output: 2 8 0, no start chain.
    void startFailure()
    {
        GoLiveStudio::addSyncedRtmpChannel(QStringLiteral("rtmp://127.0.0.1:9/live"), QStringLiteral("failing"), 1);
        m_studio.main->IncrementOutputsDisabled();
        GoLiveStudio::requestLive();
        QVERIFY(waitForPrepared());
        QVERIFY(GoLiveStudio::waitForRest());
        m_studio.main->DecrementOutputsDisabled();
        QVERIFY(waitFor([this]() { return m_path.contains(QStringLiteral("outputs@0")); }));
        QCOMPARE(m_path.join(' '), QStringLiteral("prepared@2 ended@8 outputs@0"));
    }

    // Nothing selected: the go-live check says so and nothing is prepared; the coordinator,
    // asked all the same, refuses once and ends with (false, false), back to 0.
    void emptySelection()
    {
        const QString uuid = GoLiveStudio::addSyncedRtmpChannel(QStringLiteral("rtmp://127.0.0.1:9/live"), QStringLiteral("k"), 1);
        QVERIFY(!uuid.isEmpty());
        // The list synchronisation that follows the services' answer may still write the
        // channel as it was: switched off again until the store is at rest with it off twice
        // running.
        int quiet = 0;
        QVERIFY(waitFor(
            [uuid, &quiet]() {
                TVCChannelDataAPI *store = GoLiveStudio::store();
                if (store->getChannelUserStatus(uuid) != ChannelData::Disabled) {
                    store->setChannelUserStatus(uuid, ChannelData::Disabled);
                    quiet = 0;
                    return false;
                }
                quiet = store->isIdle() ? quiet + 1 : 0;
                return quiet >= 2;
            },
            tvc::test::kGoLivePatienceMs));
        QSignalSpy ended(api(), &TVCPlatformApi::liveEnded);
        {
            tvc::test::ModalAnswerer answerer;
            GoLiveStudio::requestLive();
            QVERIFY(waitFor([&answerer]() { return answerer.said(QStringLiteral("Channels.ErrorEmptyChannelMessage")); }));
            QVERIFY(GoLiveStudio::waitForRest());
            QVERIFY(m_prepared.isEmpty());
            QCOMPARE(ended.count(), 0);
        }
        emit GoLiveStudio::store()->broadcastGo();
        QVERIFY(waitForPrepared());
        QVERIFY(GoLiveStudio::waitForRest());
        QCOMPARE(m_prepared, QList<bool>{false});
        QVERIFY(waitFor([&ended]() { return ended.count() == 1; }));
        QCOMPARE(ended.first(), (QVariantList{false, false}));
    }

    // Relay or direct push, by the number of platforms and the output size; the platforms run
    // in display order; a direct push writes the last one's destination, a relay the
    // services' ingest.
    void relayOrDirect_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<bool>("toTalvo");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("one platform at 1440p") << 1 << 2560 << 1440 << false << true;
        QTest::newRow("two at 1080p") << 2 << 1920 << 1080 << true << true;
        QTest::newRow("two at 1440p") << 2 << 2560 << 1440 << false << false;
    }
    void relayOrDirect()
    {
        QFETCH(int, channels);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(bool, toTalvo);
        QFETCH(bool, prepared);
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        setOutputSize(cx, cy);
        // Added in the reverse of their display order.
        QStringList uuids;
        for (int i = channels; i >= 1; --i)
            uuids.prepend(GoLiveStudio::addSyncedRtmpChannel(nginx.serverUrl(), QStringLiteral("key%1").arg(i), i));
        const QStringList before = GoLiveStudio::streamingService();
        tvc::test::ModalAnswerer answerer;
        GoLiveStudio::requestLive();
        QVERIFY(waitForPrepared());
        QCOMPARE(api()->isToTalvo, toTalvo);
        QVERIFY2(m_prepared == QList<bool>{prepared}, qPrintable(answerer.texts.join(QLatin1Char('|'))));
        QCOMPARE(QStringList(api()->liveChannelUuids.cbegin(), api()->liveChannelUuids.cend()), uuids);
        if (prepared) {
            // Relayed, the stream goes to the live service's ingest under its broadcast name.
            const QStringList service = GoLiveStudio::streamingService();
            if (toTalvo) {
                QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
                QVERIFY2(service.value(2).startsWith(QStringLiteral("talvo-")), qPrintable(service.value(2)));
            } else {
                QCOMPARE(service.value(2), QStringLiteral("key%1").arg(channels));
            }
            QVERIFY(finish());
        } else {
            QVERIFY(GoLiveStudio::waitForRest());
            QCOMPARE(GoLiveStudio::streamingService(), before);
            QVERIFY2(answerer.said(TVCApp::LocaleText("Live.Check.Multicast.Greater.1080")),
                     qPrintable(answerer.texts.join(QLatin1Char('|'))));
        }
    }

    // Two platforms above the services' multi-platform bit rate: the alert names the limit, and
    // its OK opens the video settings.
    void bitrateAlert()
    {
        config_set_uint(m_studio.main->GetProfileConfig(), "SimpleOutput", "VBitrate", 12000);
        GoLiveStudio::addSyncedRtmpChannel(QStringLiteral("rtmp://127.0.0.1:9/live"), QStringLiteral("a"), 1);
        GoLiveStudio::addSyncedRtmpChannel(QStringLiteral("rtmp://127.0.0.1:9/live"), QStringLiteral("b"), 2);
        tvc::test::ModalAnswerer answerer;
        GoLiveStudio::requestLive();
        QVERIFY(waitForPrepared());
        QVERIFY(GoLiveStudio::waitForRest());
        QCOMPARE(m_prepared, QList<bool>{false});
        QVERIFY2(answerer.texts.first().contains(QStringLiteral("10000")), qPrintable(answerer.texts.first()));
        // Its OK opens the video settings.
        QVERIFY(waitFor([&answerer]() { return answerer.texts.size() == 2; }));
        QCOMPARE(answerer.names.last(), QStringLiteral("TVCBasicSettings"));
    }

    // A platform that refuses: the next one is asked with false and writes nothing; calls that
    // come after the attempt has ended change nothing.
    void falsePassesOnAndLateCallsAreIgnored()
    {
        const QString first = GoLiveStudio::addSyncedRtmpChannel(QStringLiteral("rtmp://127.0.0.1:9/live"), QStringLiteral("a"), 1);
        const QString second = GoLiveStudio::addSyncedRtmpChannel(QStringLiteral("rtmp://127.0.0.1:9/live"), QStringLiteral("b"), 2);
        StepRecorder refusing(GoLiveStudio::store()->getChannelInfo(first));
        StepRecorder next(GoLiveStudio::store()->getChannelInfo(second));
        refusing.refuse = true;
        refusing.isActive = next.isActive = true;
        api()->setActivePlatforms({&refusing, &next});
        const QStringList before = GoLiveStudio::streamingService();
        GoLiveStudio::requestLive();
        QVERIFY(waitForPrepared());
        QVERIFY(GoLiveStudio::waitForRest());
        QCOMPARE(m_prepared, QList<bool>{false});
        QCOMPARE(refusing.prepares, (QList<QPair<bool, int>>{{true, 1}}));
        QCOMPARE(next.prepares, (QList<QPair<bool, int>>{{false, 1}}));
        QCOMPARE(GoLiveStudio::streamingService(), before);

        next.onPrepareLive(true);
        api()->prepareLiveCallback(true);
        api()->onLiveStartedByAll(true);
        api()->prepareFinishToStop();
        api()->resetToNormal();
        QCOMPARE(GoLiveStudio::streamingService(), before);
        QCOMPARE(m_prepared, QList<bool>{false});
        QCOMPARE(m_liveEnded, 1);
        QCOMPARE(api()->getLiveStatus(), int(TVCPlatformApi::Normal));
    }
};

TVC_TEST_MAIN_STUDIO(tst_golive_chains)

#include "tst_golive_chains.moc"

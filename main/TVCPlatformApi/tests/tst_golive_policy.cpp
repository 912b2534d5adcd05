// A go-live checked against the stream policy of the channel that is switched on, in the real
// studio: the remote configuration names the local nginx as the "KELTO TV" destination, whose
// limits refuse 1080p60 and allow 720p30. A plug-in of the studio's own kind reads the live
// service's video sequence through frontkit's table during the broadcast and after it.
#include "FrontkitTestPlugin.h"
#include "GoLiveStudio.h"
#include "ModalAnswerer.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"

#include "TVCTranslator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using tvc::test::GoLiveStudio;
using tvc::test::waitFor;

namespace {

const QString kDestination = QStringLiteral("KELTO TV");

// The remote configuration as the program keeps it: one preset destination at the ingest, with
// its resolution limits.
bool writeRemoteConfiguration(const QString &ingest)
{
    const QJsonObject destination{
        {QStringLiteral("id"), QStringLiteral("keltotv")},
        {QStringLiteral("streamName"), kDestination},
        {QStringLiteral("rtmpUrl"), ingest},
        {QStringLiteral("exposure"), true},
        {QStringLiteral("order"), 1},
        {QStringLiteral("hasResolutionLimit"), true},
        {QStringLiteral("resolutionFps"),
         QJsonObject{{QStringLiteral("1920x1080"), QJsonArray{QStringLiteral("30")}},
                     {QStringLiteral("1280x720"), QJsonArray{QStringLiteral("30")}}}}};
    QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast/user/varno.json"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(QJsonDocument(QJsonObject{{QStringLiteral("rtmpDestination"), QJsonArray{destination}}}).toJson())
                  > 0;
}

} // namespace

class tst_golive_policy : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    GoLiveStudio m_studio;
    tvc::test::FrontkitTestPlugin m_plugin;
    QList<bool> m_prepared;
    // The texts of Qt's translation calls, as the program's entry installs them.
    TVCTranslator m_translator;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(writeRemoteConfiguration(m_peers.nginx.serverUrl()));
        QVERIFY(m_studio.start());
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
        QVERIFY(m_plugin.load());
        connect(GoLiveStudio::coordinator(), &TVCPlatformApi::livePrepared, this,
                [this](bool value) { m_prepared << value; });
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void refusedAtTheLimitThenLiveBelowIt()
    {
        const QString uuid = GoLiveStudio::addSyncedRtmpChannel(m_peers.nginx.serverUrl(), QStringLiteral("policy"), 1, kDestination);
        QVERIFY(!uuid.isEmpty());
        QCOMPARE(GoLiveStudio::store()->getChannelInfo(uuid).value(channel_data::g_channelName).toString(), kDestination);
        QCOMPARE(m_plugin.liveSeq(), 0);

        // 1080p60: the destination allows 1080p only at 30 fps.
        m_studio.setOutput(1920, 1080, "60");
        {
            tvc::test::ModalAnswerer answerer;
            GoLiveStudio::requestLive();
            QVERIFY(waitFor([this]() { return !m_prepared.isEmpty(); }, tvc::test::kGoLivePatienceMs));
            QVERIFY(GoLiveStudio::waitForRest());
            QCOMPARE(m_prepared, QList<bool>{false});
            const QString refusal = TVCApp::LocaleText("Platform.resolution.fps.failed.front") + kDestination
                                    + TVCApp::LocaleText("Platform.resolution.fps.failed.last");
            QVERIFY2(answerer.said(refusal), qPrintable(answerer.texts.join(QLatin1Char('|'))));
            QVERIFY(!refusal.contains(QStringLiteral("Platform.resolution")));
        }
        QVERIFY(!QFileInfo::exists(m_peers.nginx.recordingOf(QStringLiteral("policy"))));
        QCOMPARE(m_plugin.liveSeq(), 0);

        // 720p30 goes: one channel pushes directly, registered with the live service.
        m_prepared.clear();
        m_studio.setOutput(1280, 720, "30");
        QCOMPARE(m_studio.main->ResetVideo(), OBS_VIDEO_SUCCESS);
        GoLiveStudio::requestLive();
        QVERIFY(GoLiveStudio::waitForStatus(TVCPlatformApi::Living));
        QCOMPARE(m_prepared, QList<bool>{true});
        QCOMPARE(GoLiveStudio::streamingService().value(2), QStringLiteral("policy"));
        QVERIFY(waitFor([this]() { return QFileInfo(m_peers.nginx.recordingOf(QStringLiteral("policy"))).size() > 0; }));
        const QJsonObject lives = m_peers.services.stateDocument(QStringLiteral("lives"));
        QStringList running;
        for (auto it = lives.begin(); it != lives.end(); ++it)
            if (it.value().toObject().value(QStringLiteral("status")).toString() == QLatin1String("live"))
                running << it.key();
        QCOMPARE(running.size(), 1);
        QVERIFY(running.first().toInt() > 0);
        QCOMPARE(m_plugin.liveSeq(), running.first().toInt());

        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());
        QCOMPARE(m_plugin.liveSeq(), 0);
    }
};

TVC_TEST_MAIN_STUDIO(tst_golive_policy)
#include "tst_golive_policy.moc"

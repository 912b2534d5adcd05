// The live service client with a main window over real libobs: the start body follows the
// profile's output, and the relay's answer becomes the streaming service, read back from libobs.
#include "TestEnvironment.h"
#include "HttpTestServer.h"
#include "OutputsTestStage.h"
#include "ServicesStandIn.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCDpiHelper.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "file-helpers.h"
#include "paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>

#include <util/config-file.h>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

// Runs the relayed start and the saving of stream settings against a real main window, then checks
// what ended up in the libobs service. Set-up builds the settings, the libobs stage, the window,
// its profile and its service in that order, and clean-up takes them down in reverse. A start test
// writes video values to the profile, lets the client post to the scripted server, and compares
// both the posted body and the resulting service. The profile, the single platform and the
// coordinator's live status are shared by the tests, so each test writes the values it depends on.
class TVCAppTestAccess {
public:
    // Passing null detaches the window; the test class creates and deletes it itself.
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

// A copy of the service's state at one moment. A setting that is absent reads as an empty string.
struct ServiceRead {
    QString id;
    QString service;
    QString server;
    QString key;
};

// The strings libobs returns belong to the service and its settings, so they are copied into
// QStrings before the settings reference is released on return.
ServiceRead readService(TVCBasic *main)
{
    obs_service_t *service = main->GetService();
    OBSDataAutoRelease settings = obs_service_get_settings(service);
    return {QString::fromUtf8(obs_service_get_id(service)), QString::fromUtf8(obs_data_get_string(settings, "service")),
            QString::fromUtf8(obs_data_get_string(settings, "server")), QString::fromUtf8(obs_data_get_string(settings, "key"))};
}

} // namespace

class TestPlatformTalvoStream : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::ServicesStandIn m_services; // gives the user and the key the requests carry
    tvc::test::OutputsTestStage m_stage;
    TVCBasic *m_main = nullptr;
    config_t *m_profile = nullptr;
    // The coordinator is given this member's address, so the active list is emptied in clean-up
    // before the member is destroyed.
    TVCPlatformBase m_platform{QVariantMap{{"channel_uuid", "rtmp-1"}, {"display_name", "Mine"}}};

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY(m_server.start());
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        const QString ini = tvc_get_talvo_subpath(QStringLiteral("services.ini"));
        QVERIFY(m_services.writeServiceSettings(ini));
        // The temporary QSettings writes the file when it is destroyed at the end of this
        // statement, so the scripted address is on disk before the configuration is initialised
        // below.
        QSettings(ini, QSettings::IniFormat).setValue("Services/TALVO_API_BASE_ACT", m_server.urlString("/api"));
        QVERIFY(tvc_write_json_cbor(tvc_get_talvo_subpath(QStringLiteral("user/cache")), m_services.userRecord()));
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start());
        m_main = new TVCBasic(nullptr, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        TVCAppTestAccess::setMainWindow(m_main);
        const QString profileFolder = user + QStringLiteral("/basic/profiles/test");
        QVERIFY(QDir().mkpath(profileFolder));
        m_profile = TVCOutputsTestAccess::openProfile(m_main, profileFolder + QStringLiteral("/basic.ini"));
        QVERIFY(m_profile);
        QVERIFY(m_main->InitService());

        m_platform.streamUrl = "rtmp://dest.test/live";
        m_platform.streamKey = "dest-key";
        m_platform.isActive = true;
        // Registered last, once the address, key and active flag are set, because the start body
        // is built from the active platforms.
        TVCPlatformApi::instance()->setActivePlatforms({&m_platform});
    }

    void cleanupTestCase()
    {
        TVCPlatformApi::instance()->setActivePlatforms({});
        // The application lets go of the window before it is deleted, so it never holds a dangling
        // pointer.
        TVCAppTestAccess::setMainWindow(nullptr);
        delete m_main;
        m_main = nullptr;
        // Objects queued with deleteLater are destroyed here, while libobs is still running; after
        // the stage stops, their destructors could no longer use it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // The preset, orientation, resolution and frame rate of the start body come from the
    // profile's output; the relay's publish address becomes a custom service with its server
    // and key, since stock rtmp-services has no "Talvo".
    void relayedStartFollowsTheProfile_data()
    {
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<QString>("fps"); // FPSCommon, or "<num>/<den>" for FPSType 2
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("framerate");
        // The frame rate is cut, not rounded: 29.97 gives 29.
        QTest::newRow("1080p 29.97") << 1920 << 1080 << "29.97" << "simul_1080p29fps" << "HORIZONTAL" << 29;
        // The preset is named after the shorter side, so 1080x1920 is still 1080p, and only the
        // orientation tells it from landscape.
        QTest::newRow("portrait 60") << 1080 << 1920 << "60" << "simul_1080p60fps" << "VERTICAL" << 60;
        QTest::newRow("720p 50/1") << 1280 << 720 << "50/1" << "simul_720p50fps" << "HORIZONTAL" << 50;
    }

    void relayedStartFollowsTheProfile()
    {
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(QString, fps);
        QFETCH(QString, preset);
        QFETCH(QString, orientation);
        QFETCH(int, framerate);
        config_set_uint(m_profile, "Video", "OutputCX", cx);
        config_set_uint(m_profile, "Video", "OutputCY", cy);
        // A fraction such as "50/1" is split into numerator 50 and denominator 1.
        if (fps.contains('/')) {
            config_set_uint(m_profile, "Video", "FPSType", 2);
            config_set_uint(m_profile, "Video", "FPSNum", fps.section('/', 0, 0).toUInt());
            config_set_uint(m_profile, "Video", "FPSDen", fps.section('/', 1, 1).toUInt());
        } else {
            // The profile is kept between rows, so the type is written in this branch too; a 2
            // left by a fraction row would otherwise remain.
            config_set_uint(m_profile, "Video", "FPSType", 0);
            config_set_string(m_profile, "Video", "FPSCommon", fps.toUtf8().constData());
        }
        m_server.clear();
        m_server.route("POST", "/api/live/start",
                       HttpTestResponse::json("{\"videoSeq\": 9, \"publishUrl\": \"rtmp://relay.test/app/key-9\", \"livePlatformList\": [], \"error_code\": \"0\"}"));

        TVCPlatformApi *api = TVCPlatformApi::instance();
        api->liveStatus = TVCPlatformApi::PrepareLive;
        api->isToTalvo = true;
        // The spy exists before the call because the signal may be emitted before onPrepareLive
        // returns.
        QSignalSpy prepared(api, &TVCPlatformApi::livePrepared);
        TVCPlatformTalvo::instance()->onPrepareLive(true);
        // wait() only sees new emissions, so a signal that has already arrived is checked first.
        QVERIFY(!prepared.isEmpty() || prepared.wait(20000));
        QVERIFY(prepared.first().first().toBool());

        const QJsonObject body = QJsonDocument::fromJson(m_server.lastRequest().body).object();
        QCOMPARE(body.value("preset").toString(), preset);
        QCOMPARE(body.value("screenOrientation").toString(), orientation);
        QCOMPARE(body.value("resolution").toString(), QStringLiteral("%1x%2").arg(cx).arg(cy));
        QCOMPARE(body.value("framerate").toInt(), framerate);
        // The one entry is the active platform; the empty list in the answer does not fail the
        // start.
        QCOMPARE(body.value("livePlatformList").toArray().size(), 1);

        const ServiceRead service = readService(m_main);
        QCOMPARE(service.id, QStringLiteral("rtmp_custom"));
        QCOMPARE(service.server, QStringLiteral("rtmp://relay.test/app"));
        QCOMPARE(service.key, QStringLiteral("key-9"));
        // The coordinator outlives the row, so its status is put back for whatever runs next.
        api->liveStatus = TVCPlatformApi::Normal;
    }

    // A name rtmp-services streams to stays a common service; while living nothing is written.
    void streamSettingsReadBack()
    {
        TVCPlatformApi *api = TVCPlatformApi::instance();
        api->saveStreamSettings(QStringLiteral("Twitch"), QStringLiteral("rtmp://ingest.test/app"), QStringLiteral("tw-key"));
        ServiceRead service = readService(m_main);
        QCOMPARE(service.id, QStringLiteral("rtmp_common"));
        QCOMPARE(service.service, QStringLiteral("Twitch"));
        QCOMPARE(service.key, QStringLiteral("tw-key"));

        // Here the service name is itself the custom type's id, and the given server is stored as
        // it stands.
        api->saveStreamSettings(QStringLiteral("rtmp_custom"), QStringLiteral("rtmp://own.test/live"), QStringLiteral("own-key"));
        service = readService(m_main);
        QCOMPARE(service.id, QStringLiteral("rtmp_custom"));
        QCOMPARE(service.server, QStringLiteral("rtmp://own.test/live"));

        api->liveStatus = TVCPlatformApi::Living;
        api->saveStreamSettings(QStringLiteral("Twitch"), QStringLiteral("rtmp://other.test/app"), QStringLiteral("other"));
        // The server is still the one from the previous save. The ignored call used a different
        // address, so a write that got through would show here.
        QCOMPARE(readService(m_main).server, QStringLiteral("rtmp://own.test/live"));
        api->liveStatus = TVCPlatformApi::Normal;
    }
};

TVC_TEST_MAIN_STUDIO(TestPlatformTalvoStream)
#include "tst_platform_talvo_stream.moc"

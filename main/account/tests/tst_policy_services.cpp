// The remote configuration and the policy library against the local services program: its
// configuration document, its policy package fetched by the resource download library, and the
// package's assets fetched once.
#include "TestEnvironment.h"

#include "LoopbackFetch.h"

#include "ServicesStandIn.h"
#include "TVCChannelDataAPI.h"
#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "TVCServerStreamHandler.h"
#include "TVCSyncServerManager.h"
#include "TVCVarnoData.h"
#include "TestWait.h"
#include "application.h"
#include "frontkit-callbacks.h"

#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>

#include <util/config-file.h>

class TestPolicyServices : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;

    int assetRequests(const QString &name) const
    {
        int count = 0;
        for (const QJsonObject &line : m_services.requestLog())
            count += line.value(QStringLiteral("path")).toString().endsWith(name) ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        QSettings settings(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini"),
                           QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("resources"));
        settings.setValue(QStringLiteral("gateway_base"), m_services.baseUrl());
        settings.setValue(QStringLiteral("gateway_key"), QString::fromLatin1(m_services.key()));
        settings.endGroup();
        settings.sync();
    }

    void cleanupTestCase()
    {
        m_services.stop();
        TVCChannelDataAPI::shutdown();
    }

    // The services' document is published for this release: the store takes it and keeps it.
    void configurationReplyFromTheServices()
    {
        const QString url = m_services.baseUrl() + QStringLiteral("/talvo_pc/config/varno.json");
        const QByteArray body = fetchBody(QUrl(url));
        QVERIFY(!body.isEmpty());
        TVCVarnoData *data = TVCVarnoData::instance();
        data->setPendingRequestUrl(url);
        QSignalSpy done(data, &TVCVarnoData::finished);
        data->onReplyResultData(200, url, body);
        QCOMPARE(done.count(), 1);
        QFile cache(tvc_get_user_path(QStringLiteral("TalvoCast/user/varno.json")));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QCOMPARE(cache.readAll(), body);
        data->initVarnoData();
        QCOMPARE(data->getCommon().stage, QStringLiteral("local"));
        QCOMPARE(data->getConnection().url, m_services.baseUrl());
    }

    // The resource check fetches the package and unpacks it in lower case; the library finds it
    // and fetches each asset once, unsigned.
    void packageAndAssetsFromTheServices()
    {
        TVCResourceManager::setParams({{QStringLiteral("gcc"), QStringLiteral("US")}});
        TVCResourceManager *resources = TVCResourceManager::instance();
        QSignalSpy checked(resources, &TVCResourceManager::resCheckFinished);
        resources->startCheckResource();
        const QString folder = tvc_get_user_path(QStringLiteral("TalvoCast/library/library_policy_pc"));
        QVERIFY(tvc::test::waitFor([&] { return QFile::exists(folder + QStringLiteral("/Policy_Outro_PC_v2.6.0.json")); },
                                   30000));
        QVERIFY(checked.count() == 1 || checked.wait(30000));
        QVERIFY(!m_services.requestsTo(QStringLiteral("/res/library_policy_pc.zip")).isEmpty());

        TVCSyncServerManager *library = TVCSyncServerManager::instance();
        QCOMPARE(TVCSyncServerManager::libraryFolder(), folder);
        const QStringList assets{QStringLiteral("outro_talvo.mp4"), QStringLiteral("outro_talvo_portrait.mp4"),
                                 QStringLiteral("talvo_watermark.png")};
        QVERIFY(tvc::test::waitFor(
            [&] {
                for (const QString &asset : assets)
                    if (!QFileInfo(folder + QLatin1Char('/') + asset).isFile())
                        return false;
                return true;
            },
            30000));
        QVERIFY(library->getSupportedResolutionFPS().size() > 0);

        // A second start reads the same policies: the assets are in place, nothing is fetched.
        QVERIFY(library->loadOutroPolicyFile(folder + QStringLiteral("/Policy_Outro_PC_v2.6.0.json")));
        QVERIFY(library->loadWatermarkPolicyFile(folder + QStringLiteral("/Policy_Watermark_PC_2.6.0.json")));
        // A request after them, on the same client, comes back after any they would have made.
        TVCResCommonFuns::downloadResource(m_services.baseUrl() + QStringLiteral("/res/library.json"), {},
                                           tvc::test::TestEnvironment::root() + QStringLiteral("/after.json"), false,
                                           false, true, 15000);
        for (const QString &asset : assets) {
            QCOMPARE(assetRequests(asset), 1);
            for (const QJsonObject &line : m_services.requestLog())
                if (line.value(QStringLiteral("path")).toString().endsWith(asset))
                    QVERIFY(!line.value(QStringLiteral("query")).toString().contains(QStringLiteral("md=")));
        }

        // The stream policies play the fetched clip.
        config_t *profile = nullptr;
        const QString ini = tvc::test::TestEnvironment::root() + QStringLiteral("/basic.ini");
        QCOMPARE(config_open(&profile, ini.toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
        config_set_uint(profile, "Video", "OutputCX", 1280);
        config_set_uint(profile, "Video", "OutputCY", 720);
        TVCServerStreamHandler::setProfileConfigSource([profile] { return profile; });
        QString clip;
        uint32_t timeoutMs = 0;
        QVERIFY(TVCServerStreamHandler::instance()->getOutroPolicy(clip, timeoutMs));
        QCOMPARE(clip, folder + QStringLiteral("/outro_talvo.mp4"));
        QCOMPARE(timeoutMs, 4000u);
        TVCServerStreamHandler::setProfileConfigSource({});
        config_close(profile);
    }
};

// The HTTP client starts with the application object.
TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, TestPolicyServices)
#include "tst_policy_services.moc"

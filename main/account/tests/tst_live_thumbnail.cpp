#include "TestEnvironment.h"
#include "HttpTestServer.h"
#include "ServicesStandIn.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "OutputsTestStage.h"
#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "TVCServerStreamHandler.h"
#include "file-helpers.h"
#include "obs-ext-thumbnail.h"
#include "paths.h"

#include <QDateTime>
#include <QImage>
#include <QSettings>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;

namespace {

class VodPlatform : public TVCPlatformBase {
public:
    using TVCPlatformBase::TVCPlatformBase;
    QString getVodUrl() const override { return m_vod; }
    QMap<QString, QString> getDirectEndParams() const override { return m_extra; }
    QString m_vod;
    QMap<QString, QString> m_extra;
};

QStringList names(const RecordedRequest &request)
{
    QStringList list;
    for (const auto &part : request.multipartParts())
        list << part.name;
    return list;
}

QString field(const RecordedRequest &request, const QString &name)
{
    for (const auto &part : request.multipartParts())
        if (part.name == name)
            return QString::fromUtf8(part.body);
    return QStringLiteral("<missing>");
}

QString thumbnailPath()
{
    return tvc_get_talvo_subpath(QStringLiteral("library/library_Policy_PC/thumbnail.png"));
}

} // namespace

class TestLiveThumbnail : public QObject {
    Q_OBJECT

    // The scripted server shows the forms' parts in order; the services take them as the
    // maker's would.
    HttpTestServer m_server;
    tvc::test::ServicesStandIn m_services;
    tvc::test::OutputsTestStage m_stage;
    VodPlatform m_platform{QVariantMap{{"channel_uuid", "yt-1"}, {"display_name", "Ann's channel"},
                                       {"title", "Morning show"}, {"views", "120"}, {"likes", 7}}};

    // The API base of the scripted server, or the services' own template.
    void useScripted(bool scripted)
    {
        QSettings services(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        services.setValue("Services/TALVO_API_BASE_ACT",
                          scripted ? m_server.urlString(QStringLiteral("/api")) : QStringLiteral("%1/talvo_pc/api"));
    }

    QList<QJsonObject> servicesLog(const char *path) const
    {
        return m_services.requestsTo(QStringLiteral("/talvo_pc/api") + QLatin1String(path), QStringLiteral("POST"));
    }

    QImage storedPicture(const QString &name) const
    {
        return QImage(m_services.stateFolder() + QStringLiteral("/thumbnails/") + name);
    }

    // The end request of a direct live, once the server has it.
    RecordedRequest endRequest()
    {
        const int before = m_server.requestCount();
        TVCServerStreamHandler::instance()->requestLiveDirectEnd();
        if (!m_server.waitForRequests(before + 1, 20000))
            return {};
        return m_server.lastRequest();
    }

    void verifyCommon(const RecordedRequest &request, const QByteArray &path)
    {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        const auto signature = HttpTestServer::verifySignedUrl(request, m_services.key());
        QVERIFY2(signature.valid, qPrintable(signature.reason));
        QCOMPARE(request.header("Cookie"), m_services.sessionCookie());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setDefaultResponse(HttpTestResponse::json("{}"));
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        QVERIFY(m_services.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        useScripted(true);
        QVERIFY(tvc_write_json_cbor(tvc_get_talvo_subpath(QStringLiteral("user/cache")), m_services.userRecord()));
        // The program renders at another size than the thumbnail's.
        QVERIFY(m_stage.start(640, 360));
        TVCPlatformTalvo::instance()->setVideoSeq(42);
        m_platform.title = "Morning show";
        m_platform.isActive = true;
        m_platform.m_vod = QStringLiteral("https://video.example.test/v/1");
        m_platform.m_extra = {{"zeta", "z"}, {"alpha", "a"}};
    }

    void cleanupTestCase()
    {
        m_stage.stop();
    }

    // Before any frame of this run, a file an earlier run left goes nowhere.
    void noFrameSendsNoStaleFile()
    {
        QVERIFY(tvc_write_data(thumbnailPath(), "stale picture"));
        TVCPlatformApi::instance()->setLiveEndReason(QStringLiteral("user stop"), 3);
        const RecordedRequest request = endRequest();
        verifyCommon(request, "/api/live/direct/42/end");
        QCOMPARE(names(request), (QStringList{"videoSeq", "endAt", "reason"}));
        QVERIFY(!QFile::exists(thumbnailPath()));
    }

    void liveStartUploadsTheProgram()
    {
        TVCPlatformApi::instance()->setActivePlatforms({&m_platform});
        const int before = m_server.requestCount();
        // A failed start asks for nothing; the successful one right after uploads once.
        emit TVCPlatformApi::instance()->liveStarted(false);
        emit TVCPlatformApi::instance()->liveStarted(true);
        QVERIFY(m_server.waitForRequests(before + 1, 20000));
        const RecordedRequest request = m_server.lastRequest();
        verifyCommon(request, "/api/live/thumbnail");
        QCOMPARE(names(request), (QStringList{"thumbnailFile", "video.title", "video.channel", "video.videoSeq"}));
        QCOMPARE(field(request, "video.title"), QStringLiteral("Morning show"));
        QCOMPARE(field(request, "video.channel"), QStringLiteral("Ann's channel"));
        QCOMPARE(field(request, "video.videoSeq"), QStringLiteral("42"));

        const QImage image = QImage::fromData(request.multipartParts().first().body, "PNG");
        QCOMPARE(image.size(), QSize(1280, 720));
        // The colour source's colour, scaled up from the program.
        const QColor centre = image.pixelColor(640, 360);
        QVERIFY2(qAbs(centre.red() - 0xc0) <= 8 && qAbs(centre.green() - 0x70) <= 8 && qAbs(centre.blue() - 0x30) <= 8,
                 qPrintable(centre.name()));
        tvc::test::spin(200);
        QCOMPARE(m_server.requestCount(), before + 1);
    }

    void directEndCarriesThePlatform()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch() * 1000;
        RecordedRequest request = endRequest();
        verifyCommon(request, "/api/live/direct/42/end");
        QCOMPARE(names(request), (QStringList{"thumbnailFile", "videoSeq", "endAt", "reason", "viewCount", "likeCount",
                                              "serviceLiveLink", "alpha", "zeta"}));
        QCOMPARE(QImage::fromData(request.multipartParts().first().body, "PNG").size(), QSize(1280, 720));
        const qint64 endAt = field(request, "endAt").toLongLong();
        QCOMPARE(endAt % 1000, 0);
        QVERIFY(endAt >= now && endAt - now < 60000);
        QCOMPARE(field(request, "reason"), QStringLiteral("user stop"));
        QCOMPARE(field(request, "viewCount"), QStringLiteral("120"));
        QCOMPARE(field(request, "likeCount"), QStringLiteral("7"));
        QCOMPARE(field(request, "serviceLiveLink"), QStringLiteral("https://video.example.test/v/1"));

        m_platform.m_vod.clear();
        QVERIFY(!names(endRequest()).contains("serviceLiveLink"));

        TVCPlatformApi::instance()->setActivePlatforms({});
        QCOMPARE(names(endRequest()), (QStringList{"thumbnailFile", "videoSeq", "endAt", "reason"}));
    }

    void rehearsalSendsNoEnd()
    {
        const int before = m_server.requestCount();
        TVCPlatformApi::instance()->setLiveEndReason(QStringLiteral("rehearsal"), 3);
        TVCChannelDataAPI::getInstance()->isRehearsal = true;
        TVCServerStreamHandler::instance()->requestLiveDirectEnd();
        TVCChannelDataAPI::getInstance()->isRehearsal = false;
        TVCPlatformApi::instance()->setLiveEndReason(QStringLiteral("after rehearsal"), 3);
        TVCServerStreamHandler::instance()->requestLiveDirectEnd();
        QVERIFY(m_server.waitForRequests(before + 1, 20000));
        tvc::test::spin(200);
        const QList<RecordedRequest> requests = m_server.requests().mid(before);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(field(requests.first(), "reason"), QStringLiteral("after rehearsal"));
    }

    // The services take the upload and the end of a live of the seeded user.
    void againstTheServices()
    {
        useScripted(false);
        QString userCode = m_services.userRecord().value("userCode").toString();
        QVERIFY(!userCode.isEmpty());
        QJsonObject lives = m_services.stateDocument(QStringLiteral("lives"));
        lives.insert("42", QJsonObject{{"userCode", userCode}, {"kind", "direct"}, {"status", "live"}});
        QVERIFY(m_services.writeStateDocument(QStringLiteral("lives"), lives));
        TVCPlatformApi::instance()->setActivePlatforms({&m_platform});
        TVCPlatformApi::instance()->setLiveEndReason(QStringLiteral("user stop"), 3);

        emit TVCPlatformApi::instance()->liveStarted(true);
        QVERIFY(tvc::test::waitFor([&] { return !servicesLog("/live/thumbnail").isEmpty(); }, 20000));
        QJsonObject line = servicesLog("/live/thumbnail").last();
        QCOMPARE(line.value("status").toInt(), 200);
        QVERIFY(line.value("signatureOk").toBool());
        QCOMPARE(line.value("session").toString(), userCode);
        QCOMPARE(storedPicture(QStringLiteral("42.png")).size(), QSize(1280, 720));

        TVCChannelDataAPI::getInstance()->isRehearsal = true;
        TVCServerStreamHandler::instance()->requestLiveDirectEnd();
        TVCChannelDataAPI::getInstance()->isRehearsal = false;
        TVCServerStreamHandler::instance()->requestLiveDirectEnd();
        QVERIFY(tvc::test::waitFor([&] { return !servicesLog("/live/direct/42/end").isEmpty(); }, 20000));
        tvc::test::spin(200);
        QCOMPARE(servicesLog("/live/direct/42/end").size(), 1);
        line = servicesLog("/live/direct/42/end").last();
        QCOMPARE(line.value("status").toInt(), 200);
        QVERIFY(line.value("signatureOk").toBool());
        const QJsonObject live = m_services.stateDocument(QStringLiteral("lives")).value("42").toObject();
        QCOMPARE(live.value("status").toString(), QStringLiteral("ended"));
        QCOMPARE(live.value("reason").toString(), QStringLiteral("user stop"));
        const QJsonObject end = live.value("end").toObject();
        QCOMPARE(end.value("viewCount").toString(), QStringLiteral("120"));
        QCOMPARE(end.value("thumbnail").toBool(), true);
        QCOMPARE(storedPicture(QStringLiteral("42-end.png")).size(), QSize(1280, 720));
        useScripted(true);
    }

    void requestsAreRefusedWithoutVideo()
    {
        QVERIFY(!obs_thumbnail_request(0, 720, [](void *, uint32_t, uint32_t, bool) { return true; }, nullptr));
        QVERIFY(!obs_thumbnail_request(1280, 720, nullptr, nullptr));
        obs_set_wgc_borderless_enable(true);
        QVERIFY(obs_get_wgc_borderless_enable());
        obs_set_wgc_borderless_enable(false);
        QVERIFY(!obs_get_wgc_borderless_enable());
    }
};

TVC_TEST_MAIN_STUDIO(TestLiveThumbnail)
#include "tst_live_thumbnail.moc"

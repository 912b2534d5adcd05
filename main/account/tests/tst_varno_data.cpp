#include "TestEnvironment.h"

#include "LoopbackFetch.h"

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "TVCVarnoData.h"
#include "frontkit-callbacks.h"
#include "obs-ext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

QString cachePath()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/user/varno.json"));
}

QString fallbackPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/user/varno.json");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray document(const QString &version, const QJsonObject &extra = {})
{
    QJsonObject doc = extra;
    doc.insert(QStringLiteral("win64"), QJsonObject{{QStringLiteral("version"), version}});
    doc.insert(QStringLiteral("optional"),
               QJsonObject{{QStringLiteral("common"), QJsonObject{{QStringLiteral("deviceType"), QStringLiteral("PC")}}}});
    return QJsonDocument(doc).toJson();
}


} // namespace

class TestVarnoData : public QObject {
    Q_OBJECT

private slots:
    // First: nothing has loaded a document yet, and neither file exists.
    void defaultsWithNoFiles()
    {
        QVERIFY(!QFile::exists(cachePath()));
        QVERIFY(!QFile::exists(fallbackPath()));
        TVCVarnoData *data = TVCVarnoData::instance();
        QCOMPARE(data->getInitialFailedAutoExitTime(), 30000);
        tvc::test::LogCapture log;
        data->initVarnoData();
        QVERIFY(log.contains(QStringLiteral("initPlatformVersionInfo:can't find"), "TVCVarnoData"));
        QVERIFY(log.contains(QStringLiteral("initKeltoPlatformWhiteList:can't find"), "TVCVarnoData"));
        QCOMPARE(data->getMultiplePlatformMaxBitrate(), 10000);
        QCOMPARE(data->getUiBlockingTimeS(), 5);
        QCOMPARE(data->getCameraAutoRestartTimes(), 3);
        QCOMPARE(data->getDropNetworkFramePercentThreshold(), 0.5f);
        QCOMPARE(data->getDropRenderingFramePercentThreshold(), 0.5f);
        QCOMPARE(data->getDropEncodingFramePercentThreshold(), 0.5f);
        QCOMPARE(data->getBufferedDurationMs(), 3000);
        QCOMPARE(data->getInitialFailedAutoExitTime(), 30000);
        QVERIFY(!data->getH265());

        // The built-in destinations: the eleven exposed ones, ordered 1 to 11, Instagram last.
        const QMap<int, RtmpDestination> destinations = data->getRtmpDestination();
        QCOMPARE(destinations.keys(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        QCOMPARE(destinations.value(11).streamName, QStringLiteral("Instagram"));
        QCOMPARE(destinations.value(4).streamName, QStringLiteral("KELTO TV"));
        // Limits of exposed destinations only; CIRKLO stops at 1280x720 and eight rates.
        QStringList limited = data->getRtmpResolutionFps().keys();
        limited.sort();
        QCOMPARE(limited, (QStringList{"afreecatv", "cirklo", "keltotv", "tova"}));
        const QVariantMap cirklo = data->getRtmpResolutionFps().value(QStringLiteral("cirklo")).toMap();
        QVERIFY(!cirklo.contains(QStringLiteral("1920x1080")));
        QCOMPARE(cirklo.value(QStringLiteral("1280x720")).toStringList().size(), 8);

        const QVariantMap versions = data->getPlatformVersionInfo();
        QCOMPARE(versions.size(), 8);
        for (const QVariant &version : versions)
            QCOMPARE(version.toMap().value(QStringLiteral("version")).toString(), QStringLiteral("2.6.0"));
        QVERIFY(!data->isPresetRtmp(QStringLiteral("rtmp://live.twitch.tv/app")));
    }

    void replyAcceptance_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pendingUrl");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("cached");   // the cache's version afterwards
        QTest::addColumn<QString>("document"); // the document's deviceType afterwards
        QTest::newRow("this release") << 200 << true << "3.0.1" << true << "3.0.1" << "PC";
        QTest::newRow("201 is ignored") << 201 << true << "3.0.1" << false << "old" << "old";
        QTest::newRow("another URL is ignored") << 200 << false << "3.0.1" << false << "old" << "old";
        QTest::newRow("another version loads the fallback") << 200 << true << "3.0.2" << true << "old" << "fallback";
        QTest::newRow("no version loads the fallback") << 200 << true << "" << true << "old" << "fallback";
    }
    void replyAcceptance()
    {
        QFETCH(int, status);
        QFETCH(bool, pendingUrl);
        QFETCH(QString, version);
        QFETCH(bool, finished);
        QFETCH(QString, cached);
        QFETCH(QString, document);

        const QJsonObject oldCommon{{QStringLiteral("optional"),
                                     QJsonObject{{QStringLiteral("common"),
                                                  QJsonObject{{QStringLiteral("deviceType"), QStringLiteral("old")}}}}},
                                    {QStringLiteral("win64"), QJsonObject{{QStringLiteral("version"), QStringLiteral("old")}}}};
        writeFile(cachePath(), QJsonDocument(oldCommon).toJson());
        QJsonObject fallback = oldCommon;
        fallback.insert(QStringLiteral("optional"),
                        QJsonObject{{QStringLiteral("common"),
                                     QJsonObject{{QStringLiteral("deviceType"), QStringLiteral("fallback")}}}});
        writeFile(fallbackPath(), QJsonDocument(fallback).toJson());

        // The reply's body comes over loopback HTTP, as the request would fetch it.
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        server.route("GET", "/config", tvc::test::HttpTestResponse::json(::document(version)));
        const QString url = server.urlString(QStringLiteral("/config"));
        const QByteArray body = fetchBody(QUrl(url));
        QVERIFY(!body.isEmpty());

        TVCVarnoData *data = TVCVarnoData::instance();
        data->clearDocument();
        data->loadVarnoFile();
        data->setPendingRequestUrl(pendingUrl ? url : QStringLiteral("http://127.0.0.1:9/other"));
        QSignalSpy done(data, &TVCVarnoData::finished);
        data->onReplyResultData(status, url, body);
        QCOMPARE(done.count(), finished ? 1 : 0);

        const QJsonObject cache = QJsonDocument::fromJson(readFile(cachePath())).object();
        QCOMPARE(cache.value(QStringLiteral("win64")).toObject().value(QStringLiteral("version")).toString(), cached);
        // The readers run on the document that is in place now.
        data->initVarnoData();
        QCOMPARE(data->getCommon().deviceType, document);
        QFile::remove(fallbackPath());
    }

    // A configuration that arrives after the first read replaces what the readers give: the
    // cache rewritten (a later download), then an accepted reply.
    void laterConfigurationIsRead()
    {
        const auto pages = [](const QString &terms) {
            return QJsonObject{{QStringLiteral("KeltoShoppingLiveServiceTermsOfUse"), QJsonObject{{"v1", terms}}},
                               {QStringLiteral("KeltoShoppingOperationPolicy"), QJsonObject{{"v1", terms + "/policy"}}},
                               {QStringLiteral("KeltoShoppingLiveServiceNotes"), QJsonObject{{"v1", terms + "/notes"}}},
                               {QStringLiteral("multiplePlatformMaxBitrate"), terms.size() * 1000}};
        };
        QFile::remove(cachePath());
        writeFile(fallbackPath(), ::document(QStringLiteral("3.0.1")));
        TVCVarnoData *data = TVCVarnoData::instance();
        data->clearDocument();
        data->initVarnoData();
        QVERIFY(data->getShoppingTermsOfUse().isEmpty());

        // The cache appears beside the fallback that was read.
        writeFile(cachePath(), ::document(QStringLiteral("3.0.1"), pages(QStringLiteral("https://a.example"))));
        QCOMPARE(data->getShoppingTermsOfUse().value("v1"), QStringLiteral("https://a.example"));
        QCOMPARE(data->getShoppingOperationPolicy().value("v1"), QStringLiteral("https://a.example/policy"));
        QCOMPARE(data->getMultiplePlatformMaxBitrate(), 17000);

        // Rewritten with other pages: read again, every reader follows.
        writeFile(cachePath(), ::document(QStringLiteral("3.0.1"), pages(QStringLiteral("https://bb.example"))));
        QCOMPARE(data->getShoppingTermsOfUse().value("v1"), QStringLiteral("https://bb.example"));
        QCOMPARE(data->getShoppingServiceNotes().value("v1"), QStringLiteral("https://bb.example/notes"));
        QCOMPARE(data->getShoppingOperationPolicy().value("v1"), QStringLiteral("https://bb.example/policy"));
        QCOMPARE(data->getMultiplePlatformMaxBitrate(), 18000);

        // An accepted reply: its document, and the cache it writes is not read back over it.
        const QString url = QStringLiteral("http://127.0.0.1:9/config");
        data->setPendingRequestUrl(url);
        data->onReplyResultData(200, url, ::document(QStringLiteral("3.0.1"), pages(QStringLiteral("https://ccc.example"))));
        QCOMPARE(data->getShoppingTermsOfUse().value("v1"), QStringLiteral("https://ccc.example"));
        QCOMPARE(data->getShoppingOperationPolicy().value("v1"), QStringLiteral("https://ccc.example/policy"));

        // A reply of another version loads the fallback, which names no pages; the older cache
        // stays unread.
        data->onReplyResultData(200, url, ::document(QStringLiteral("9.9.9"), pages(QStringLiteral("https://d.example"))));
        QVERIFY(data->getShoppingTermsOfUse().isEmpty());
        QVERIFY(data->getShoppingOperationPolicy().isEmpty());
        QCOMPARE(data->getMultiplePlatformMaxBitrate(), 10000);
        QFile::remove(fallbackPath());
        QFile::remove(cachePath());
        data->clearDocument();
    }

    void requestErrorForThePendingUrlOnly()
    {
        TVCVarnoData *data = TVCVarnoData::instance();
        data->setPendingRequestUrl(QStringLiteral("http://127.0.0.1:9/config"));
        QSignalSpy done(data, &TVCVarnoData::finished);
        tvc::test::LogCapture log;
        data->onReplyErrorData(500, QStringLiteral("http://127.0.0.1:9/elsewhere"), {}, QStringLiteral("boom"));
        QCOMPARE(done.count(), 0);
        data->onReplyErrorData(500, QStringLiteral("http://127.0.0.1:9/config"), {}, QStringLiteral("boom"));
        QCOMPARE(done.count(), 1);
        QVERIFY(log.contains(QStringLiteral("get varno data failed, errorMsg = boom"), "TVCVarnoData"));
    }

    // Keys at any depth, the lower bound of the blocking time and values kept when a key goes.
    void readersTable_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("blockingS");
        QTest::addColumn<bool>("h265");
        QTest::addColumn<int>("maxBitrate");
        QTest::addColumn<bool>("borderless");
        QTest::newRow("below five") << QByteArray(R"({"ui_blocking_time_s": 2, "h265": true, "uwp_borderless_enable": false})")
                                    << 5 << true << 10000 << false;
        QTest::newRow("nested")
            << QByteArray(R"({"optional": {"x": {"ui_blocking_time_s": 12, "h265": false, "uwp_borderless_enable": true}}})")
            << 12 << false << 10000 << true;
        QTest::newRow("missing keys keep values") << QByteArray(R"({"multiplePlatformMaxBitrate": 6000})") << 12 << false
                                                  << 6000 << true;
        QTest::newRow("not JSON") << QByteArray("{broken") << 12 << false << 10000 << true;
    }
    void readersTable()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, blockingS);
        QFETCH(bool, h265);
        QFETCH(int, maxBitrate);
        QFETCH(bool, borderless);
        writeFile(cachePath(), json);
        TVCVarnoData *data = TVCVarnoData::instance();
        data->clearDocument();
        QSignalSpy hevc(data, &TVCVarnoData::initH265Finished);
        data->initVarnoData();
        QCOMPARE(hevc.count(), 1);
        QCOMPARE(data->getUiBlockingTimeS(), blockingS);
        QCOMPARE(data->getH265(), h265);
        QCOMPARE(data->getMultiplePlatformMaxBitrate(), maxBitrate);
        QCOMPARE(obs_get_wgc_borderless_enable(), borderless);
    }

    void rtmpDestinationsFromTheDocument()
    {
        writeFile(cachePath(), R"({"rtmpDestination": [
            {"id": "a", "streamName": "A", "rtmpUrl": "rtmp:\/\/a", "exposure": true, "order": 1},
            {"id": "b", "streamName": "B", "rtmpUrl": "rtmp:\/\/b", "exposure": true, "order": 1},
            {"id": "hidden", "streamName": "H", "exposure": false, "order": 2, "hasResolutionLimit": true,
             "resolutionFps": {"1280x720": ["30"]}}]})");
        TVCVarnoData *data = TVCVarnoData::instance();
        data->clearDocument();
        data->initVarnoData();
        const QMap<int, RtmpDestination> destinations = data->getRtmpDestination();
        QCOMPARE(destinations.size(), 1);
        QCOMPARE(destinations.value(1).streamName, QStringLiteral("B"));
        QVERIFY(!data->getRtmpResolutionFps().contains(QStringLiteral("hidden")));
    }

    // The whitelist is read once, at the first call; its patterns match anywhere in the URL.
    // A document with an empty list logs nothing; one without the key logs it once, however
    // often the list is looked up (each channel added does).
    void whiteListLookupsLogOncePerDocument()
    {
        TVCVarnoData *data = TVCVarnoData::instance();
        const QString missing = QStringLiteral("initKeltoPlatformWhiteList:can't find");
        tvc::test::LogCapture log;
        writeFile(cachePath(), QJsonDocument(QJsonObject{{QStringLiteral("KeltoPlatformWhitelist"), QJsonArray()}}).toJson());
        data->clearDocument();
        data->initVarnoData();
        for (int i = 0; i < 3; ++i)
            QVERIFY(data->getKeltoPlatformWhiteList().isEmpty());
        QCOMPARE(log.count(missing, "TVCVarnoData"), 0);

        writeFile(cachePath(), QJsonDocument(QJsonObject{{QStringLiteral("ui_blocking_time_s"), 5}}).toJson());
        data->clearDocument();
        data->initVarnoData();
        QCOMPARE(log.count(missing, "TVCVarnoData"), 1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(data->getKeltoPlatformWhiteList().isEmpty());
        QCOMPARE(log.count(missing, "TVCVarnoData"), 1);
    }

    void wildcardTable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("preset");
        QTest::newRow("exact") << "rtmp://live.twitch.tv/app" << true;
        QTest::newRow("letter case") << "RTMP://LIVE-SEL.TWITCH.TV/APP" << true;
        QTest::newRow("inside a longer URL") << "x-rtmp://live.twitch.tv/app/key?y" << true;
        QTest::newRow("question mark") << "rtmp://ingest1.example.com/live" << true;
        QTest::newRow("character set") << "rtmps://b.brackets.example/" << true;
        QTest::newRow("outside the set") << "rtmps://z.brackets.example/" << false;
        QTest::newRow("other host") << "rtmp://127.0.0.1/live" << false;
    }
    void wildcardTable()
    {
        static const bool written = [] {
            const QJsonArray patterns{QStringLiteral("rtmp://live*.twitch.tv/app"),
                                      QStringLiteral("rtmp://ingest?.example.com/") + QLatin1Char('*'),
                                      QStringLiteral("rtmps://[abc].brackets.example/")};
            writeFile(cachePath(), QJsonDocument(QJsonObject{{QStringLiteral("KeltoPlatformWhitelist"), patterns}}).toJson());
            TVCVarnoData::instance()->clearDocument();
            TVCVarnoData::instance()->initVarnoData();
            return true;
        }();
        Q_UNUSED(written);
        QFETCH(QString, url);
        QFETCH(bool, preset);
        QCOMPARE(TVCVarnoData::instance()->isPresetRtmp(url), preset);
    }
};

TVC_TEST_GUILESS_MAIN(TestVarnoData)
#include "tst_varno_data.moc"

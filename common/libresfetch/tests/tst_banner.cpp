// The banner request: signed, replaces the banner file only with a complete new one, and ends
// with one bannerJsonDownloaded per call, also when the service address is not set.

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ResTestSupport.h"
#include "TestEnvironment.h"

#include "TVCResourceManager.h"
#include "application.h"

#include <QSignalSpy>

using namespace tvc::test;

// Each test calls getBannerJson through requestBanner and then compares the banner file, its
// folder, the log and the requests the server saw. The fixture state is shared: initTestCase must
// have filled m_manager and m_banner before a test runs, and the service settings written there
// stay in force from test to test.
class BannerTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;
    TVCResourceManager *m_manager = nullptr;
    QString m_banner;

    QStringList bannerFolder() const
    {
        // Hidden files are listed too, so a temporary file left beside the banner makes the
        // comparison fail.
        return QDir(QFileInfo(m_banner).path()).entryList(QDir::Files | QDir::Hidden);
    }

    // Requests the banner and waits for its signal; false when it does not come once.
    bool requestBanner()
    {
        // wait() counts only signals that arrive after it starts, so the result is true only if
        // the signal comes later through the event loop, not from inside getBannerJson.
        QSignalSpy spy(m_manager, &TVCResourceManager::bannerJsonDownloaded);
        m_manager->getBannerJson();
        if (!spy.wait(10000)) {
            return false;
        }
        // The extra 100 ms gives a second signal time to show up; a count of 2 then yields false.
        spin(100);
        return spy.count() == 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        writeServiceSettings(m_server.urlString(""));
        m_manager = TVCResourceManager::instance();
        m_banner = TestEnvironment::userFolder() + "/library/library_policy_pc/banner_resources.json";
    }

    // Recorded requests would otherwise carry over and spoil the counts of 1 and 0 expected below.
    void init() { m_server.clear(); }

    void successReplacesTheBanner()
    {
        const QByteArray body = R"({"banners":[{"image":"a.png"}]})";
        m_server.route("GET", "/talvo_pc/talvo-sync-api/pc-banner", HttpTestResponse::json(body));
        QVERIFY(writeFile(m_banner, "old banner"));
        LogCapture log;

        QVERIFY(requestBanner());
        QCOMPARE(readFile(m_banner), body);
        QCOMPARE(bannerFolder(), QStringList{"banner_resources.json"});
        QVERIFY(log.contains(" request new banner json ok", "resource/download"));
        QCOMPARE(m_server.requestCount(), 1);
        const auto check = HttpTestServer::verifySignedUrl(m_server.lastRequest(), kGatewayKey);
        QVERIFY2(check.valid, qPrintable(check.reason));
        // The address recovered from the signed URL must equal the service address plus the route,
        // so signing changed nothing else.
        QCOMPARE(check.unsignedUrl, m_server.urlString("/talvo_pc/talvo-sync-api/pc-banner").toUtf8());
        QCOMPARE(m_server.lastRequest().header("gcc"), QByteArray("KR"));
    }

    void failureKeepsTheEarlierBanner_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << 404;
        QTest::newRow("server error") << 503;
    }

    void failureKeepsTheEarlierBanner()
    {
        QFETCH(int, status);
        m_server.route("GET", "/talvo_pc/talvo-sync-api/pc-banner", HttpTestResponse(status, "error page"));
        QVERIFY(writeFile(m_banner, "earlier banner"));
        LogCapture log;

        QVERIFY(requestBanner());
        QCOMPARE(readFile(m_banner), QByteArray("earlier banner"));
        QCOMPARE(bannerFolder(), QStringList{"banner_resources.json"});
        QVERIFY(log.contains(" request new banner json falied", "resource/download"));

        // Without an earlier banner nothing is left behind.
        QVERIFY(QFile::remove(m_banner));
        // The route still answers with the error, so this is a second failure, now starting from
        // an empty folder.
        QVERIFY(requestBanner());
        QVERIFY(bannerFolder().isEmpty());
    }

    void unsetServiceAddressFailsClearly()
    {
        writeServiceSettings(QString());
        LogCapture log;
        QVERIFY(requestBanner());
        QVERIFY(log.contains("resource service address is not set", "resource/download"));
        // The failure is found before anything is sent, yet the signal still arrives.
        QCOMPARE(m_server.requestCount(), 0);
        writeServiceSettings(m_server.urlString(""));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, BannerTest)
#include "tst_banner.moc"

// The background catalogue from the local services as the studio meets it: the signed category
// index names the catalogue, whose items (made by ffmpeg at build) arrive complete.

#include "TVCMotionNetwork.h"

#include "ServicesStandIn.h"
#include "TestEnvironment.h"
#include "application.h"
#include "libnetclient.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

class TestMotionServices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        // QVERIFY2 returns on failure, so the settings are written only for a server that has
        // started.
        QVERIFY(m_services.writeServiceSettings(tvc::test::TestEnvironment::userFolder() + "/services.ini"));
    }
    void cleanupTestCase() { m_services.stop(); }

    void everyItemOfTheServicesArrives()
    {
        const QString index = tvc::test::TestEnvironment::root() + "/category.json";
        bool fetched = false;
        tvc::http::Request request;
        request.method(tvc::http::Method::Get)
            .hmacUrl(QUrl(m_services.baseUrl() + "/talvo_pc/talvo-sync-api/resource/v3/latest/categories"),
                     m_services.key())
            .forDownload(true)
            .saveFilePath(index)
            .workInMainThread()
            .result([&fetched](tvc::http::Reply reply) { fetched = reply.isOk(); });
        tvc::http::request(request);
        QTRY_VERIFY_WITH_TIMEOUT(fetched, 30000);

        TVCMotionNetwork *network = TVCMotionNetwork::instance();
        // The spies are attached before downloadList(), so a list that finishes during the call is
        // counted too.
        QSignalSpy talvo(network, &TVCMotionNetwork::talvoListFinishedSignal);
        QSignalSpy free(network, &TVCMotionNetwork::freeListFinishedSignal);
        network->downloadList(index);
        QTRY_VERIFY_WITH_TIMEOUT(talvo.size() == 1 && free.size() == 1, 60000);
        QCOMPARE(network->talvoItems().size(), 3);
        QCOMPARE(network->freeItems().size(), 2);
        for (const MotionData &md : network->talvoItems() + network->freeItems()) {
            QVERIFY2(TVCMotionNetwork::isItemComplete(md), qPrintable(md.itemId));
            QVERIFY(QFileInfo(md.thumbnailPath).size() > 0);
            // Both sides are booleans: a motion item must point to the video, and an item of
            // another type must not.
            QCOMPARE(md.type == MotionType::Motion, md.resourcePath.endsWith("background_motion.mp4"));
        }
        MotionData window;
        QVERIFY(network->findResource(window, "talvo_window"));
        QCOMPARE(window.foregroundState, 1);
        QVERIFY(window.foregroundStaticImgPath.endsWith("foreground_static.png"));
        // Still one request after findResource(): the lookup used the list already loaded.
        QCOMPARE(m_services.requestsTo("/res/virtual_bg.json").size(), 1);
    }

private:
    tvc::test::ServicesStandIn m_services;
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestMotionServices)
#include "tst_motion_services.moc"

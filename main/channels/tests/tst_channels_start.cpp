// The channels' start in a main window as the application's start-up makes it: the area comes
// with the window's initialisation, then the application raises frontkit event 5 once; the store
// loads, refreshes against the maker's list and rests initialized, with one start only.
#include "ChannelTestSession.h"
#include "HttpTestServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "ChannelsArea.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "TVCMainView.h"
#include "TVCStudioAPI.h"

#include <QtTest>

#include <atomic>
#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

class tst_channels_start : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::OutputsTestStage m_stage;
    std::unique_ptr<TVCMainView> m_frame;
    TVCBasic *m_main = nullptr;
    std::atomic<int> m_starts{0};
    std::atomic<int> m_refreshes{0};

    static TVCChannelDataAPI *store() { return TVCChannelDataAPI::getInstance(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY(m_server.start());
        m_server.route("GET", "/rtmp/channels", HttpTestResponse::json("[]"));
        tvc::test::startChannelSession(m_server.urlString(QString()));
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start(320, 180));
        // The window in its frame, whose channels container the area fills.
        m_frame = std::make_unique<TVCMainView>(nullptr, TVCDpiHelper());
        m_main = new TVCBasic(m_frame.get(), TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        TVCAppTestAccess::setMainWindow(m_main);
    }

    void cleanupTestCase()
    {
        if (!m_main)
            return;
        store()->exitApi();
        TVCAppTestAccess::setMainWindow(nullptr);
        delete m_main;
        m_main = nullptr;
        m_frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // A second start would clear `initialized` after the first refresh had finished; a refresh
    // ending while the cards were built then left the store idle and never initialized again.
    void startsOnceAndRestsInitialized()
    {
        m_main->api()->tvc_frontend_add_event_callback(
            5, +[](int, const QList<QVariant> &, void *counter) { ++*static_cast<std::atomic<int> *>(counter); },
            &m_starts);
        connect(store(), &TVCChannelDataAPI::sigRefreshAllChannels, this, [this]() { ++m_refreshes; },
                Qt::DirectConnection);

        QVERIFY(TVCChannelsArea::createChannelsArea());
        // As the application does once the window's initialisation has returned.
        m_main->api()->dispatchFrontendEvent(5, {});
        auto *area = m_main->getChannelsContainer()->findChild<TVCChannelsArea *>();
        QVERIFY(area);
        QVERIFY(tvc::test::waitFor(
            [area]() { return area->isAreaInitialized() && store()->initialized.load() && store()->isIdle(); }));
        // Whatever the event loops still hold has run: the main thread's, then the store's.
        QCoreApplication::processEvents();
        QMetaObject::invokeMethod(store(), []() {}, Qt::BlockingQueuedConnection);
        QVERIFY(tvc::test::waitFor([]() { return store()->isIdle(); }));

        QCOMPARE(m_starts.load(), 1);
        QCOMPARE(m_refreshes.load(), 1);
        QVERIFY(store()->initialized.load());
    }
};

TVC_TEST_MAIN_STUDIO(tst_channels_start)
#include "tst_channels_start.moc"

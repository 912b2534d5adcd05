// Start-up in a host that started libobs but did not load the browser plug-in: the library adds
// the plug-in to the host's libobs (put off until first use when the host asks), and its clean-up
// leaves that libobs running.

#include "HostObs.h"
#include "HttpTestServer.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "WebViewTestSupport.h"

#include "libwebview.h"

#include "live-objects.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tvc::browser;

class tst_init_hostobs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startPutOffUntilFirstUse();
    void addsPluginToHostObs();
    void cleanupLeavesHostObs();
};

void tst_init_hostobs::initTestCase()
{
    QVERIFY(tvc::test::startHostObs(tvc::test::TestEnvironment::root() + "/host-obs-config"));
}

void tst_init_hostobs::startPutOffUntilFirstUse()
{
    initOnFirstUse(QStringLiteral("en-US"));
    QVERIFY(tvc::test::loadedObsModules().isEmpty());
    // The first page asks for the engine: the plug-in comes in then, once.
    QScopedPointer<BrowserWidget> widget(newBrowserWidget(Params(), {}));
    QVERIFY(widget);
    QCOMPARE(tvc::test::loadedObsModules(), QStringList{"obs-browser.so"});
    QCef *first = engine();
    QVERIFY(first);
    QScopedPointer<BrowserWidget> second(newBrowserWidget(Params(), {}));
    QCOMPARE(engine(), first);
}

void tst_init_hostobs::addsPluginToHostObs()
{
    // A later init keeps the engine that the first use started.
    QCef *started = engine();
    QVERIFY(init(QStringLiteral("en-US")));
    QCOMPARE(engine(), started);
    // The host's libobs, with its own locale, and the plug-in only.
    QCOMPARE(QString::fromUtf8(obs_get_locale()), QStringLiteral("ko-KR"));
    QCOMPARE(tvc::test::loadedObsModules(), QStringList{"obs-browser.so"});
    QVERIFY(!tvc::test::decoyModuleLoaded());

    tvc::test::HttpTestServer server;
    QVERIFY(server.start());
    server.setDefaultResponse(tvc::test::HttpTestResponse::ok("<title>Host</title>", "text/html"));
    QScopedPointer<BrowserWidget> widget(newBrowserWidget(Params().url(server.url("/host")), {}));
    QVERIFY(widget);
    widget->show();
    QSignalSpy loaded(widget.data(), &BrowserWidget::loadEnded);
    QVERIFY(loaded.wait(15000));
}

void tst_init_hostobs::cleanupLeavesHostObs()
{
    tvc_qapp_deconstruct();
    QVERIFY(!newBrowserWidget(Params(), {}));
    QVERIFY(obs_initialized());
    tvc::test::shutdownObs();
}

TVC_TEST_MAIN_APP(tvc::test::WebViewTestApp, tst_init_hostobs)
#include "tst_init_hostobs.moc"

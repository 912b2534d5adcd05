// Start-up in a host that loaded the browser plug-in itself: the library takes the loaded module,
// changes neither PATH nor the current folder, and its clean-up does not shut libobs down. The
// plug-in cannot make the default cookie store here, so init answers false and widgets still come.

#include "HostObs.h"
#include "LogCapture.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "WebViewTestSupport.h"

#include "libwebview.h"

#include "live-objects.h"
#include "paths.h"

#include <QtTest>

using namespace tvc::browser;

class tst_init_hostmodule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void takesLoadedPlugin();
    void cleanupLeavesHostObs();
};

void tst_init_hostmodule::initTestCase()
{
    const QString config = tvc::test::TestEnvironment::root() + "/host-obs-config";
    QVERIFY(tvc::test::startHostObs(config));
    // A file where the plug-in keeps its cookie stores: no store can be made.
    QVERIFY(QDir().mkpath(config + "/obs-browser"));
    QFile blocker(config + "/obs-browser/storage");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    obs_module_t *module = nullptr;
    const QString binary = tvc_get_app_dir() + "/talvo-plugins/obs-browser.so";
    QCOMPARE(obs_open_module(&module, binary.toUtf8().constData(), ""), MODULE_SUCCESS);
    QVERIFY(obs_init_module(module));
}

void tst_init_hostmodule::takesLoadedPlugin()
{
    // Somewhere else than the program folder, to see that the library does not move there.
    QVERIFY(QDir::setCurrent(tvc::test::TestEnvironment::root()));
    const tvc::test::ProcessFacts before = tvc::test::ProcessFacts::now();

    tvc::test::LogCapture log;
    QVERIFY(!init(QStringLiteral("en-US")));
    QVERIFY(log.messages("libwebview").filter("failed").isEmpty());
    QCOMPARE(qgetenv("PATH"), before.path);
    QCOMPARE(QDir::currentPath(), before.currentDir);
    QCOMPARE(QString::fromUtf8(obs_get_locale()), QStringLiteral("ko-KR"));
    QCOMPARE(tvc::test::loadedObsModules(), QStringList{"obs-browser.so"});

    // Without a store the cookie calls answer empty and flushing reports false.
    QScopedPointer<BrowserWidget> widget(newBrowserWidget(Params(), {}));
    QVERIFY(widget);
    bool answered = false;
    QList<Cookie> cookies{Cookie()};
    widget->getAllCookies(widget.data(), [&](const QList<Cookie> &list) {
        answered = true;
        cookies = list;
    });
    QTRY_VERIFY(answered);
    QVERIFY(cookies.isEmpty());
    QVERIFY(!widget->flushCookies());
}

void tst_init_hostmodule::cleanupLeavesHostObs()
{
    tvc_qapp_deconstruct();
    QVERIFY(!newBrowserWidget(Params(), {}));
    QVERIFY(obs_initialized());
    tvc::test::shutdownObs();
}

TVC_TEST_MAIN_APP(tvc::test::WebViewTestApp, tst_init_hostmodule)
#include "tst_init_hostmodule.moc"

// Start-up in a program folder without the browser plug-in: libobs starts, the plug-in is missing,
// init fails with its log line, the factories stay empty, and the clean-up shuts libobs down.

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "WebViewTestSupport.h"

#include "libwebview.h"

#include "live-objects.h"

#include <QtTest>

using namespace tvc::browser;

class tst_init_noplugin : public QObject {
    Q_OBJECT

private slots:
    void failsWithoutPlugin();
    void cleanupShutsDownOwnObs();
};

void tst_init_noplugin::failsWithoutPlugin()
{
    tvc::test::LogCapture log;
    QVERIFY(!init(QStringLiteral("en-US")));
    QVERIFY(obs_initialized());
    QVERIFY(tvc::test::loadedObsModules().isEmpty());
    const QStringList errors = log.messages("libwebview").filter("load obs-browser failed, error: ");
    QCOMPARE(errors.size(), 1);

    QCOMPARE(newBrowserWidget(Params(), {}), nullptr);
    QCOMPARE(newBrowserDialog(Params()), nullptr);
    QCOMPARE(openBrowser(Params()), -1);
}

void tst_init_noplugin::cleanupShutsDownOwnObs()
{
    tvc_qapp_deconstruct();
    QVERIFY(!obs_initialized());
}

TVC_TEST_MAIN_APP(tvc::test::WebViewTestApp, tst_init_noplugin)
#include "tst_init_noplugin.moc"

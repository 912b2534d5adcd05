// The frame while the main window's broadcast streams to a local nginx over real libobs: the
// frame asks the frontend library, so a lost phone becomes a toast instead of a modal warning,
// and the help menu's update entry is greyed.
#include "FrameTestSetup.h"

#include "NginxRtmpServer.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCMainView.h"
#include "TVCSideBar.h"
#include "TVCToastMsgPopup.h"
#include "TestWait.h"
#include "frontkit.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <obs.hpp>
#include <util/config-file.h>

#include <memory>

namespace {

int visibleAlerts()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TVCAlertView *>(widget) && widget->isVisible())
            ++count;
    return count;
}

} // namespace

class TestFrameLive : public QObject {
    Q_OBJECT

    std::unique_ptr<TVCMainView> frame;
    TVCBasic *main = nullptr;

    // Opens the help menu as a click does and reads the update entry while it is open.
    void readUpdateEntry(bool *enabled, QString *style)
    {
        TVCSideBar *bar = frame->sideBar();
        QTimer::singleShot(0, this, [bar, enabled, style]() {
            QListWidgetItem *update = bar->helpList()->item(3);
            *enabled = update->flags() & Qt::ItemIsEnabled;
            *style = bar->helpList()->itemWidget(update)->findChild<QLabel *>(QStringLiteral("helpItemText"))->styleSheet();
            bar->helpMenu()->hide();
        });
        QTest::mouseClick(bar->button("help"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        // The stock services module looks for updates on the network: keep it on this machine.
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        QVERIFY(tvc::test::initGlobalConfig());
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        obs_audio_info ai = {};
        ai.samples_per_sec = 48000;
        ai.speakers = SPEAKERS_STEREO;
        QVERIFY(obs_reset_audio(&ai));
        for (const char *module : {"obs-outputs", "obs-x264", "obs-ffmpeg", "rtmp-services"})
            QVERIFY2(tvc::test::loadStockModule(module), module);
        frame = tvc::test::shownFrame();
        QVERIFY(frame);
        // The frame's main window, with its frontend API object and a simple-mode profile.
        config_set_string(App()->GlobalConfig(), "Basic", "ProfileDir", "live");
        main = new TVCBasic(frame.get(), TVCDpiHelper());
        QVERIFY(main->InitBasicConfig());
        config_set_string(main->GetProfileConfig(), "Output", "Mode", "Simple");
        config_set_uint(main->GetProfileConfig(), "Output", "MaxRetries", 0);
        main->ResetOutputs();
    }

    void cleanupTestCase()
    {
        delete main;
        frame.reset();
        tvc::test::shutdownObs();
    }

    void phoneLostWhileStreamingIsToast()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "server", nginx.serverUrl().toUtf8().constData());
        obs_data_set_string(settings, "key", "live");
        OBSServiceAutoRelease service = obs_service_create("rtmp_custom", "frame live", settings, nullptr);
        QVERIFY(service);
        main->SetService(service);

        bool enabled = false;
        QString style;
        readUpdateEntry(&enabled, &style);
        QVERIFY(enabled);
        QCOMPARE(style, QStringLiteral("color:#ffffff"));

        QVERIFY(main->StartStreaming());
        QVERIFY(tvc::test::waitFor([]() { return tvc_is_streaming(); }, 60000));

        frame->on_mobile_lost();
        QCOMPARE(visibleAlerts(), 0);
        QCOMPARE(frame->getToastCount(), 1);
        QVERIFY(frame->toastPopup()->isVisible());
        QCOMPARE(frame->toastPopup()->property("toastWaning").toBool(), true);
        QCOMPARE(frame->toastPopup()->text(), TVCApp::LocaleText("TavloMobile.device_lost"));

        // No update while live.
        readUpdateEntry(&enabled, &style);
        QVERIFY(!enabled);
        QCOMPARE(style, QStringLiteral("color:#666666"));

        main->ForceStopStreaming();
        QVERIFY(tvc::test::waitFor([]() { return !tvc_is_streaming() && !tvc_is_output_actived(); }, 60000));
        readUpdateEntry(&enabled, &style);
        QVERIFY(enabled);
    }
};

TVC_TEST_MAIN_STUDIO(TestFrameLive)
#include "tst_frame_live.moc"

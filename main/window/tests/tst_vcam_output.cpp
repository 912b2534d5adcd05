// The studio's virtual camera with the camera plug-in loaded: the output handler starts the
// plug-in's virtualcam_output, the frontend events of starting, started and stopped arrive in
// order, and a program that opens the camera reads the program's picture.
#include "BasicOutputHandler.h"
#include "ObsPluginModule.h"
#include "OutputsTestStage.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCStudioAPI.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "log-setup.h"
#include "TestPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

#include <sys/mman.h>
#include <unistd.h>

class tst_vcam_output : public QObject {
    Q_OBJECT

    tvc::test::OutputsTestStage m_stage;
    TVCBasic *m_main = nullptr;
    QList<int> m_events;
    QTemporaryDir m_dir;

    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        qputenv("TVC_VCAM_QUEUE_NAME", QByteArray("/tvc-studio-vcam-test-") + QByteArray::number(getpid()));
        tvc_log_setup("vcam-session", "vcam-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start(320, 180));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow"));
        m_main = new TVCBasic(nullptr, TVCDpiHelper());
        static_cast<TVCStudioAPI *>(m_main->api())->setMainWindow(m_main);
        // As the studio's start-up reads it from the private data the plug-in set.
        OBSDataAutoRelease priv = obs_get_private_data();
        QVERIFY(obs_data_get_bool(priv, "vcamEnabled"));
        TVCOutputsTestAccess::setVcamEnabled(m_main, true);
        QVERIFY(tvc::test::OutputsTestStage::simpleProfile(m_main, user + QStringLiteral("/basic/profiles/vcam"),
                                                           tvc::test::TestEnvironment::root() + QStringLiteral("/rec")));
        QVERIFY(handler() && handler()->virtualCam);
        TVCOutputsTestAccess::setSavingDisabled(m_main, 0);
        m_main->api()->obs_frontend_add_event_callback(
            [](obs_frontend_event event, void *data) {
                if (event >= OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING && event <= OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED)
                    static_cast<tst_vcam_output *>(data)->m_events << int(event);
            },
            this);
    }

    void cleanupTestCase()
    {
        if (handler() && handler()->VirtualCamActive())
            m_main->StopVirtualCam();
        delete m_main;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
        shm_unlink(qgetenv("TVC_VCAM_QUEUE_NAME").constData());
    }

    // Started by the output's own call or by the side bar's button (feature 9), which stops it
    // again as well.
    void startedCameraShowsTheProgram_data()
    {
        QTest::addColumn<bool>("sideBar");
        QTest::newRow("started") << false;
        QTest::newRow("side bar's button") << true;
    }

    void startedCameraShowsTheProgram()
    {
        QFETCH(bool, sideBar);
        m_events.clear();
        if (sideBar)
            m_main->OnSideBarButtonClicked(9);
        else
            m_main->StartVirtualCam();
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(obs_output_get_total_frames(handler()->virtualCam) > 0, 20000);
        QCOMPARE(m_events, (QList<int>{OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING, OBS_FRONTEND_EVENT_VIRTUALCAM_STARTED}));

        tvc::test::TestChildProcess consumer;
        const QString file = m_dir.filePath(sideBar ? QStringLiteral("side-bar.nut") : QStringLiteral("studio.nut"));
        consumer.start(tvc::test::treePath(TVC_VCAM_CONSUMER), {tvc::test::treePathUtf8(TVC_VCAM_MODULE), "read", "-", "0", "0", "20", file});
        QVERIFY(consumer.waitForFinished(60000));
        const QByteArray out = consumer.readAllStandardOutput();
        QVERIFY2(out.contains("current 201 320x180 333333"), out.constData());
        QFile last(file + QStringLiteral(".last"));
        QVERIFY(last.open(QIODevice::ReadOnly));
        const QByteArray picture = last.readAll();
        QCOMPARE(picture.size(), 320 * 180 * 3 / 2);
        // The stage's colour (red 0xc0, green 0x70, blue 0x30) in BT.601 limited range: Y 127, Cb 88,
        // Cr 168, within the GPU conversion's rounding.
        const int y = uint8_t(picture[320 * 90 + 160]);
        const int cb = uint8_t(picture[320 * 180 + 320 * 45 + 160]);
        const int cr = uint8_t(picture[320 * 180 + 320 * 45 + 161]);
        const QString got = QStringLiteral("%1 %2 %3").arg(y).arg(cb).arg(cr);
        QVERIFY2(qAbs(y - 127) <= 4 && qAbs(cb - 88) <= 4 && qAbs(cr - 168) <= 4, qPrintable(got));

        if (sideBar)
            m_main->OnSideBarButtonClicked(9);
        else
            m_main->StopVirtualCam();
        QTRY_VERIFY_WITH_TIMEOUT(!handler()->VirtualCamActive(), 20000);
        QTRY_COMPARE(m_events, (QList<int>{OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING, OBS_FRONTEND_EVENT_VIRTUALCAM_STARTED,
                                           OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED}));
    }
};

TVC_TEST_MAIN_STUDIO(tst_vcam_output)
#include "tst_vcam_output.moc"

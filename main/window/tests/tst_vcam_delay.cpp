// The delayed virtual-camera start under libobs: a request while the channel store is between
// broadcast states, or while saving is held back, waits and starts the camera once it settles,
// unless a second click, a stop or the leaving of the programs that asked takes it back; the
// channel area's readiness starts it only for a program that opened the camera before. The side
// bar's button and the main menu's entry start a camera that is off and stop one that runs.
#include "BasicOutputHandler.h"
#include "OutputsTestStage.h"
#include "TVCApp.h"
#include "TVCApplication.h"
#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "TVCPopupMenu.h"
#include "TVCStudioAPI.h"
#include "TestEnvironment.h"
#include "log-setup.h"

#include <QDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>

class tst_vcam_delay : public QObject {
    Q_OBJECT

    tvc::test::OutputsTestStage m_stage;
    TVCBasic *m_main = nullptr;
    QList<int> m_events;

    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    void raise(const char *signal)
    {
        calldata_t data = {};
        signal_handler_signal(obs_output_get_signal_handler(handler()->virtualCam), signal, &data);
        calldata_free(&data);
    }

    // Clicks the camera's button right after the retry timer's next round, before the call it
    // queued has run.
    bool clickOnRetry()
    {
        QTimer *retry = TVCOutputsTestAccess::vcamRetryTimer(m_main);
        if (!retry || !retry->isActive())
            return false;
        bool clicked = false;
        QMetaObject::Connection once;
        once = connect(
                retry, &QTimer::timeout, this,
                [&]() {
                    disconnect(once);
                    m_main->OnSideBarButtonClicked(9);
                    clicked = true;
                },
                Qt::DirectConnection);
        const bool came = QTest::qWaitFor([&] { return clicked; }, 20000);
        disconnect(once);
        return came;
    }

    // Between broadcast states: stopping is asked, the stop has not run yet.
    static bool holdBroadcastState()
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->setBroadcastState(ChannelData::StreamStarted);
        store->setBroadcastState(ChannelData::CanBroadcastStop);
        return QTest::qWaitFor([store] { return store->isLiveStateChanging(); });
    }
    static bool settleBroadcastState()
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->setBroadcastState(ChannelData::ReadyState);
        return QTest::qWaitFor([store] { return !store->isLiveStateChanging(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("vcam-session", "vcam-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start());
        tvc::test::OutputsTestStage::registerTestVirtualCam();
        m_main = new TVCBasic(nullptr, TVCDpiHelper());
        TVCOutputsTestAccess::setVcamEnabled(m_main, true);
        QVERIFY(tvc::test::OutputsTestStage::simpleProfile(m_main, user + QStringLiteral("/basic/profiles/vcam"),
                                                           tvc::test::TestEnvironment::root() + QStringLiteral("/rec")));
        QVERIFY(handler());
        // The stock frontend events reach the window, as after its start-up.
        static_cast<TVCStudioAPI *>(m_main->api())->setMainWindow(m_main);
        m_main->registerFrontendEvents();
        // Saving is let through as after the first collection load.
        TVCOutputsTestAccess::setSavingDisabled(m_main, 0);
        m_main->api()->obs_frontend_add_event_callback(
            [](obs_frontend_event event, void *data) {
                if (event == OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING)
                    static_cast<tst_vcam_delay *>(data)->m_events << int(event);
            },
            this);
    }

    void cleanupTestCase()
    {
        if (handler() && handler()->VirtualCamActive())
            m_main->StopVirtualCam();
        m_main->unregisterFrontendEvents();
        delete m_main;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // A case that failed leaves neither a running camera nor a broadcast between states.
    void cleanup()
    {
        settleBroadcastState();
        m_main->StopVirtualCam();
        QTRY_VERIFY(!handler()->VirtualCamActive());
    }

    void startWaitsWhileTheBroadcastStateChanges()
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        // Between broadcast states: stopping is asked, the stop has not run yet.
        store->setBroadcastState(ChannelData::StreamStarted);
        QTRY_COMPARE(int(store->currentBroadcastState()), int(ChannelData::StreamStarted));
        store->setBroadcastState(ChannelData::CanBroadcastStop);
        QTRY_VERIFY(store->isLiveStateChanging());

        m_main->delayStartVirtualCam();
        QTest::qWait(1500);
        QVERIFY(!handler()->VirtualCamActive());

        store->setBroadcastState(ChannelData::ReadyState);
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 10000);
        // Once started, the retries stop: a stop stays a stop.
        m_main->StopVirtualCam();
        QTRY_VERIFY(!handler()->VirtualCamActive());
        QTest::qWait(1500);
        QVERIFY(!handler()->VirtualCamActive());
    }

    void startWaitsForSavingToBeLetThrough()
    {
        TVCOutputsTestAccess::setSavingDisabled(m_main, 1);
        m_main->delayStartVirtualCam();
        QTest::qWait(1500);
        QVERIFY(!handler()->VirtualCamActive());
        TVCOutputsTestAccess::setSavingDisabled(m_main, 0);
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 10000);
        m_main->StopVirtualCam();
        QTRY_VERIFY(!handler()->VirtualCamActive());
    }

    // A start that waits for the broadcast to settle, asked by a click or by a program that
    // opened the camera, then what follows before it settles: a second click, a stop, or the
    // leaving of the programs take it back, and the camera stays off past the retry timer's next
    // round; otherwise it starts once.
    void waitingStartIsTakenBack_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("starts");
        QTest::newRow("a second click") << QStringList{"click", "click"} << false;
        QTest::newRow("a stop") << QStringList{"click", "stop"} << false;
        // The click comes between the retry timer's round and the start it queued.
        QTest::newRow("a second click as the retry comes") << QStringList{"click", "click on retry"} << false;
        QTest::newRow("the programs leave") << QStringList{"program", "leave"} << false;
        QTest::newRow("a click") << QStringList{"click"} << true;
        QTest::newRow("a program") << QStringList{"program"} << true;
        QTest::newRow("a third click asks again") << QStringList{"click", "click", "click"} << true;
        QTest::newRow("a click makes the programs' start the user's")
                << QStringList{"program", "click", "leave"} << true;
    }

    void waitingStartIsTakenBack()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, starts);
        // A program's request acts at once only once the channels are loaded.
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        const bool loaded = store->channelsLoaded;
        store->channelsLoaded = true;
        const std::unique_ptr<TVCChannelDataAPI, std::function<void(TVCChannelDataAPI *)>> restore(
                store, [loaded](TVCChannelDataAPI *channels) { channels->channelsLoaded = loaded; });
        QVERIFY(!handler()->VirtualCamActive());
        QVERIFY(holdBroadcastState());
        m_events.clear();
        for (const QString &step : steps) {
            if (step == QLatin1String("click"))
                m_main->OnSideBarButtonClicked(9);
            else if (step == QLatin1String("stop"))
                m_main->StopVirtualCam();
            else if (step == QLatin1String("click on retry"))
                QVERIFY(clickOnRetry());
            else if (step == QLatin1String("program"))
                raise("vcam_auto_start");
            else
                raise("vcam_auto_stop");
            // The output's signals reach the window queued.
            QCoreApplication::sendPostedEvents();
        }
        QVERIFY(!handler()->VirtualCamActive());
        QVERIFY(settleBroadcastState());
        if (starts) {
            QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 10000);
            QCOMPARE(m_events.size(), 1);
            m_main->StopVirtualCam();
            QTRY_VERIFY(!handler()->VirtualCamActive());
            return;
        }
        // The retry timer (1 s, coarse: at most 5% late) is due before this precise one, and its
        // queued start runs with the events that follow.
        QTimer past;
        past.setTimerType(Qt::PreciseTimer);
        past.setSingleShot(true);
        QSignalSpy passed(&past, &QTimer::timeout);
        past.start(2500);
        QVERIFY(passed.wait(20000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_events.size(), 0);
        QVERIFY(!handler()->VirtualCamActive());
    }

    void sideBarButtonStartsAndStops()
    {
        // The side bar's virtual camera button (feature 9).
        m_main->OnSideBarButtonClicked(9);
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 10000);
        m_main->OnSideBarButtonClicked(9);
        QTRY_VERIFY_WITH_TIMEOUT(!handler()->VirtualCamActive(), 10000);
        // A click while a broadcast changes state waits for it, as the delayed start does.
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->setBroadcastState(ChannelData::StreamStarted);
        store->setBroadcastState(ChannelData::CanBroadcastStop);
        QTRY_VERIFY(store->isLiveStateChanging());
        m_main->OnSideBarButtonClicked(9);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!handler()->VirtualCamActive());
        store->setBroadcastState(ChannelData::ReadyState);
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 10000);
        m_main->OnSideBarButtonClicked(9);
        QTRY_VERIFY_WITH_TIMEOUT(!handler()->VirtualCamActive(), 10000);
    }

    void mainMenuEntryFollowsTheCamera()
    {
        auto *popup = new TVCPopupMenu(nullptr, TVCDpiHelper());
        m_main->setMainMenu(popup);
        m_main->CreateVirtualCameraMenu();
        auto *menu = popup->findChild<TVCPopupMenu *>(QStringLiteral("VirtualCameraMenu"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), TVCApplication::LocaleText("Basic.MainMenu.virtualCamera"));
        QVERIFY(popup->actions().contains(menu->menuAction()));
        QCOMPARE(menu->actions().size(), 1);
        QAction *toggle = menu->actions().first();
        QVERIFY(toggle->isCheckable());
        QCOMPARE(toggle->text(), TVCApplication::LocaleText("sidebar.virtualcamera.inactive.tips"));

        toggle->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(toggle->text(), TVCApplication::LocaleText("sidebar.virtualcamera.active.tips"), 10000);
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!handler()->VirtualCamActive(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(toggle->text(), TVCApplication::LocaleText("sidebar.virtualcamera.inactive.tips"),
                                  10000);
        QVERIFY(!toggle->isChecked());
        m_main->setMainMenu(nullptr);
        delete popup;
    }

    void channelAreaStartsOnlyACameraAskedFor()
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        const bool loaded = store->channelsLoaded;
        // No program asked: the channel area's readiness leaves the camera off.
        emit store->sigChannelAreaInialized();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!handler()->VirtualCamActive());

        // A program opens the camera before the channels are loaded: the readiness starts it.
        store->channelsLoaded = false;
        calldata_t data = {};
        signal_handler_signal(obs_output_get_signal_handler(handler()->virtualCam), "vcam_auto_start", &data);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!handler()->VirtualCamActive());
        emit store->sigChannelAreaInialized();
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 10000);
        m_main->StopVirtualCam();
        QTRY_VERIFY(!handler()->VirtualCamActive());
        // Taken once: a later readiness leaves it off.
        emit store->sigChannelAreaInialized();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!handler()->VirtualCamActive());

        // A program that opened and closed it meanwhile asks for nothing.
        signal_handler_signal(obs_output_get_signal_handler(handler()->virtualCam), "vcam_auto_start", &data);
        signal_handler_signal(obs_output_get_signal_handler(handler()->virtualCam), "vcam_auto_stop", &data);
        QCoreApplication::sendPostedEvents();
        emit store->sigChannelAreaInialized();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!handler()->VirtualCamActive());
        calldata_free(&data);
        store->channelsLoaded = loaded;
    }
};

TVC_TEST_MAIN_STUDIO(tst_vcam_delay)
#include "tst_vcam_delay.moc"

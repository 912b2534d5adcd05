// The close step and the destruction of the main window, each run in a child process (this
// program re-run with a scenario) that holds a real main frame, window and libobs: a hung stage
// ends the process through the watchdog, the named event from another process releases the
// watchdog, outputs finish before the watchdog is armed, a close during a blocking call is
// retried, a close while recording asks, and a normal destruction writes the window state.
#include "TestEnvironment.h"

#include "ExitWatchdog.h"
#include "NamedEvent.h"
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "BasicOutputHandler.h"
#include "ObsStockModule.h"
#include "TVCChannelDataAPI.h"
#include "app-state.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCMainView.h"
#include "TVCBasicForm.h"
#include "TVCDock.h"
#include "TracelogFiles.h"
#include "log-setup.h"
#include "qt-wrappers.h"
#include "user-dirs.h"
#include "tvc-frontend-api.h"

#include <obs.hpp>

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <sys/stat.h>

namespace {

const char *const kScenarioVariable = "TVC_TEARDOWN_SCENARIO";
// The road scenario's ingest server and recording folder.
const char *const kServerVariable = "TVC_TEARDOWN_RTMP";
const char *const kRecordVariable = "TVC_TEARDOWN_RECORDINGS";
const char *const kStreamKey = "exitroad";
const QString kEventName = QStringLiteral("TALVO_EXITING");
// Long enough for a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 90000;
// Longer than the watchdog's 5 s: a stage that takes it is cut unless something releases it.
constexpr int kSlowStageMs = 7000;

void say(const char *text)
{
    std::printf("child: %s\n", text);
    std::fflush(stdout);
}

// ---- the child's libobs kinds

std::atomic<int> g_destroyDelayMs{0};

// A source whose destruction takes g_destroyDelayMs, as a plug-in that does not let go.
void registerSlowDestroySource()
{
    obs_source_info info = {};
    info.id = "tvc_exit_slow_destroy";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.get_name = [](void *) { return "slow destroy"; };
    info.create = [](obs_data_t *, obs_source_t *source) { return static_cast<void *>(source); };
    info.destroy = [](void *) {
        say("slow destroy begins");
        std::this_thread::sleep_for(std::chrono::milliseconds(g_destroyDelayMs.load()));
        say("slow destroy ends");
    };
    obs_register_source(&info);
}

// An output that takes kSlowStageMs to stop, as a recording that writes its end.
struct SlowOutput {
    obs_output_t *output = nullptr;
    std::atomic<bool> stopping{false};
    std::thread stopper;
};

void registerSlowOutput()
{
    obs_output_info info = {};
    info.id = "tvc_exit_slow_output";
    info.flags = OBS_OUTPUT_VIDEO;
    info.get_name = [](void *) { return "slow output"; };
    info.create = [](obs_data_t *, obs_output_t *output) {
        auto *data = new SlowOutput;
        data->output = output;
        return static_cast<void *>(data);
    };
    info.destroy = [](void *param) {
        auto *data = static_cast<SlowOutput *>(param);
        if (data->stopper.joinable())
            data->stopper.join();
        delete data;
    };
    info.start = [](void *param) { return obs_output_begin_data_capture(static_cast<SlowOutput *>(param)->output, 0); };
    info.stop = [](void *param, uint64_t) {
        auto *data = static_cast<SlowOutput *>(param);
        if (data->stopping.exchange(true))
            return;
        data->stopper = std::thread([data] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSlowStageMs));
            say("slow output stopped");
            obs_output_end_data_capture(data->output);
        });
    };
    info.raw_video = [](void *, struct video_data *) {};
    obs_register_output(&info);
}

// A source that runs a slow output while it exists and releases it when it is destroyed.
void registerRecorderSource()
{
    obs_source_info info = {};
    info.id = "tvc_exit_recorder";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.get_name = [](void *) { return "recorder"; };
    info.create = [](obs_data_t *, obs_source_t *) {
        obs_output_t *output = obs_output_create("tvc_exit_slow_output", "Recorder", nullptr, nullptr);
        say(obs_output_start(output) ? "recording" : "recording did not start");
        return static_cast<void *>(output);
    };
    info.destroy = [](void *output) { obs_output_release(static_cast<obs_output_t *>(output)); };
    obs_register_source(&info);
}

// Puts a source of the kind on an output channel, which then holds its only reference.
void putOnChannel(const char *id)
{
    OBSSourceAutoRelease source = obs_source_create(id, id, nullptr, nullptr);
    obs_set_output_source(3, source);
}

// The studio as the application object builds it, then the scenario, then the close.
int runChild(int argc, char *argv[], const QString &scenario)
{
    tvc_log_setup("teardown-test", "teardown-test-sub", "talvocast-pc", "talvocast-pc-second",
                  std::chrono::steady_clock::now());
    TVCApp app(argc, argv, nullptr);
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast/crashDump"));
    if (!MakeUserDirs() || !app.AppInit() || !TVCApp::StartupOBS("en-US", nullptr))
        return 90;
    // With audio too: libobs waits for its destruction queue only when both run.
    obs_audio_info audio = {};
    audio.samples_per_sec = 48000;
    audio.speakers = SPEAKERS_STEREO;
    if (tvc::test::resetTestVideo() != OBS_VIDEO_SUCCESS || !obs_reset_audio(&audio))
        return 91;
    registerSlowDestroySource();
    registerSlowOutput();
    registerRecorderSource();
    const bool road = scenario == QLatin1String("road");
    const bool vcam = scenario == QLatin1String("vcam");
    if (vcam)
        tvc::test::OutputsTestStage::registerTestVirtualCam();
    if (road || vcam) {
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        obs_load_all_modules();
        obs_post_load_modules();
        if (tvc::test::resetTestVideo(1280, 720) != OBS_VIDEO_SUCCESS)
            return 91;
    }

    auto *frame = new TVCMainView(nullptr, TVCDpiHelper());
    auto *window = new TVCBasic(frame, TVCDpiHelper());
    (new QHBoxLayout(frame->content()))->addWidget(window);
    QPointer<TVCBasic> guard = window;
    frame->setCloseEventCallback([guard](QCloseEvent *event) {
        if (guard)
            guard->mainViewClose(event);
    });
    frame->setAttribute(Qt::WA_DeleteOnClose, true);
    QObject::connect(frame, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->InitTVCCallbacks();
    {
        OBSSceneAutoRelease scene = obs_scene_create("Exit Scene");
        window->SetCurrentScene(obs_scene_get_source(scene));
    }
    frame->show();

    std::atomic<bool> releaseBlocking{false};
    // Made by the scenarios below; freed before the application object.
    std::unique_ptr<tvc::test::ModalAnswerer> answererOwner;
    std::unique_ptr<QDialog> dialogOwner;
    if (scenario == QLatin1String("hang-shutdown")) {
        // Left to libobs's shutdown, which destroys what is still there.
        g_destroyDelayMs = 10 * 60 * 1000;
        obs_source_create("tvc_exit_slow_destroy", "Left over", nullptr, nullptr);
    } else if (scenario == QLatin1String("hang") || scenario == QLatin1String("release")) {
        g_destroyDelayMs = scenario == QLatin1String("hang") ? 10 * 60 * 1000 : kSlowStageMs;
        putOnChannel("tvc_exit_slow_destroy");
    } else if (scenario == QLatin1String("slow-output")) {
        putOnChannel("tvc_exit_recorder");
    } else if (scenario == QLatin1String("normal")) {
        QAction *lock = window->findChild<QAction *>(QStringLiteral("lockUI"));
        if (!lock) {
            lock = new QAction(window);
            lock->setObjectName(QStringLiteral("lockUI"));
            lock->setCheckable(true);
        }
        lock->setChecked(true);
    }

    if (scenario == QLatin1String("load-close")) {
        // A collection of a few colour sources, loaded again while a close is asked for.
        if (!tvc::test::loadStockModule("image-source"))
            return 92;
        for (const char *name : {"Red", "Green", "Blue"}) {
            OBSSourceAutoRelease colour = obs_source_create("color_source_v3", name, nullptr, nullptr);
            OBSSourceAutoRelease scene = window->GetCurrentScene();
            obs_scene_add(obs_scene_from_source(scene), colour);
        }
        const QByteArray file = (qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/reload.json")).toUtf8();
        if (!window->Save(file.constData()))
            return 93;
        QTimer::singleShot(0, frame, [frame, window, file]() {
            // Reached from the load's progress callback, which runs events.
            QTimer::singleShot(0, frame, [frame]() {
                frame->close();
                say(frame->isVisible() ? "close refused while loading" : "closed while loading");
            });
            window->LoadSceneCollectionData(file.constData());
            say("collection loaded");
        });
    } else if (scenario == QLatin1String("blocking-close")) {
        QTimer::singleShot(0, frame, [frame, &releaseBlocking]() {
            // Asked while the blocking call below runs its events.
            QTimer::singleShot(0, frame, [frame, &releaseBlocking]() {
                frame->close();
                say(frame->isVisible() ? "close refused while blocking" : "closed while blocking");
                releaseBlocking = true;
            });
            ExecuteBlocking(
                [&releaseBlocking]() {
                    while (!releaseBlocking)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                },
                QString(), QString());
            say("blocking call ended");
        });
    } else if (vcam) {
        // Only the virtual camera runs: the close names it.
        TVCOutputsTestAccess::setVcamEnabled(window, true);
        const QString user = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast");
        if (!tvc::test::OutputsTestStage::simpleProfile(window, user + QStringLiteral("/basic/profiles/vcam"),
                                                        user + QStringLiteral("/recordings")))
            return 94;
        answererOwner = std::make_unique<tvc::test::ModalAnswerer>();
        auto *answerer = answererOwner.get();
        QTimer::singleShot(0, frame, [frame, window, answerer]() {
            window->StartVirtualCam();
            while (!window->VirtualCamActive())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            answerer->answer = QDialogButtonBox::Cancel;
            frame->close();
            say(frame->isVisible() && window->VirtualCamActive() ? "kept open" : "closed on cancel");
            say(answerer->said(TVCApp::LocaleText("main.message.exit_virtual_camera_on_alert")) ? "asked virtual camera"
                                                                                               : "asked something else");
            answerer->answer = QDialogButtonBox::Ok;
            frame->close();
        });
    } else if (road) {
        // A picture, a simple-mode profile, a stream to the ingest server and a recording.
        OBSDataAutoRelease colour = obs_data_create();
        obs_data_set_int(colour, "width", 1280);
        obs_data_set_int(colour, "height", 720);
        OBSSourceAutoRelease picture = obs_source_create("color_source_v3", "Road colour", colour, nullptr);
        {
            OBSSourceAutoRelease scene = window->GetCurrentScene();
            obs_scene_add(obs_scene_from_source(scene), picture);
        }
        const QString user = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast");
        if (!tvc::test::OutputsTestStage::simpleProfile(window, user + QStringLiteral("/basic/profiles/road"),
                                                        qEnvironmentVariable(kRecordVariable)))
            return 94;
        OBSServiceAutoRelease service =
            tvc::test::OutputsTestStage::customService(qEnvironmentVariable(kServerVariable), kStreamKey);
        window->SetService(service);
        answererOwner = std::make_unique<tvc::test::ModalAnswerer>();
        auto *answerer = answererOwner.get();
        QTimer::singleShot(0, frame, [frame, window, answerer]() {
            if (!window->StartStreaming() || !window->StartRecording()) {
                say("outputs did not start");
                QCoreApplication::exit(95);
                return;
            }
            BasicOutputHandler *outputs = window->GetOutputHandler();
            while (obs_output_get_total_frames(outputs->streamOutput) < 90
                   || obs_output_get_total_frames(outputs->fileOutput) < 90)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            answerer->answer = QDialogButtonBox::Cancel;
            frame->close();
            say(frame->isVisible() ? "kept open" : "closed on cancel");
            say(window->StreamingActive() && window->RecordingActive() ? "both running" : "an output stopped");
            say(window->isClosing() ? "closing still set" : "closing cleared");
            say(answerer->said(TVCApp::LocaleText("main.message.exit_broadcasting_alert")) ? "asked broadcasting"
                                                                                          : "asked something else");
            answerer->answer = QDialogButtonBox::Ok;
            frame->close();
        });
    } else if (scenario == QLatin1String("confirm") || scenario == QLatin1String("no-confirm")) {
        // A recording runs as far as the channel store knows: the close asks first.
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->setRecordState(ChannelData::RecordStarted);
        answererOwner = std::make_unique<tvc::test::ModalAnswerer>();
        auto *answerer = answererOwner.get();
        window->noExitConfirmation = scenario == QLatin1String("no-confirm");
        QTimer::singleShot(0, frame, [frame, window, store, answerer]() {
            while (!store->isRecording())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!window->noExitConfirmation) {
                answerer->answer = QDialogButtonBox::Cancel;
                frame->close();
                say(frame->isVisible() ? "kept open" : "closed on cancel");
                say(window->isClosing() || tvc_is_main_window_closing() ? "closing still set" : "closing cleared");
                say(answerer->said(TVCApp::LocaleText("main.message.exit_broadcasting_alert")) ? "asked broadcasting"
                                                                                              : "asked something else");
                answerer->answer = QDialogButtonBox::Ok;
            }
            const int asked = answerer->texts.size();
            frame->close();
            say(answerer->texts.size() > asked ? "asked again" : "not asked");
        });
    } else if (scenario == QLatin1String("hide")) {
        // A floating dock, a dialog and the chroma-key properties window are open at the close.
        TVCDock *dock = window->form()->scenesDock;
        dock->setFloating(true);
        dock->show();
        dialogOwner = std::make_unique<QDialog>();
        auto *dialog = dialogOwner.get();
        dialog->show();
        auto *chromaKey = new QWidget;
        chromaKey->show();
        TVCOutputsTestAccess::setChromaKeyWindow(window, chromaKey);
        QObject::connect(chromaKey, &QObject::destroyed, [] { say("chroma-key window deleted"); });
        // Plug-ins hear that the program exits (the stock events pass once a collection loaded).
        TVCOutputsTestAccess::collectionLoaded(window);
        obs_frontend_add_event_callback(
            [](enum obs_frontend_event event, void *) {
                if (event == OBS_FRONTEND_EVENT_EXIT)
                    say("exit event");
            },
            nullptr);
        QObject::connect(window, &TVCBasic::mainClosing, [frame, dock, dialog]() {
            say(!frame->isVisible() && !dock->isVisible() && !dialog->isVisible() ? "all hidden at closing"
                                                                                  : "something shown at closing");
        });
        QTimer::singleShot(0, frame, [frame]() { frame->close(); });
    } else {
        QTimer::singleShot(0, frame, [frame]() { frame->close(); });
    }
    return app.exec();
}

// ---- the parent's side

class Child {
public:
    explicit Child(const QString &scenario, const QMap<QString, QString> &extra = {})
    {
        QDir().mkpath(config());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kScenarioVariable), scenario);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
        process.start(QCoreApplication::applicationFilePath(), QStringList());
        if (process.waitForStarted(kPatienceMs))
            pid = process.processId();
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString config() const { return m_dir.filePath(QStringLiteral("config")); }

    // Waits, processing events, until the exit event exists; false when the child ended first.
    bool waitForExitEvent()
    {
        QElapsedTimer timer;
        timer.start();
        while (!tvc::platform::NamedEvent::exists(kEventName)) {
            if (process.state() == QProcess::NotRunning || timer.elapsed() > kPatienceMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    bool finish()
    {
        const bool ended = process.waitForFinished(kPatienceMs);
        output += process.readAll();
        return ended;
    }

    QStringList messages() const { return tvc::test::tracelogMessages(config(), pid); }

    QString dump() const { return QString::fromUtf8(output) + QStringLiteral("\n--- log:\n") + messages().join('\n'); }

    QProcess process;
    QByteArray output;
    qint64 pid = 0;

private:
    QTemporaryDir m_dir{tvc::test::TestEnvironment::root() + QStringLiteral("/child-XXXXXX")};
};

} // namespace

class tst_teardown : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display"); }

    // A stage that ends in time: the process goes on and the event is gone with the watchdog.
    void stageInTimeLeavesNoEvent()
    {
        {
            ExitWatchdog watchdog;
            QVERIFY(tvc::platform::NamedEvent::exists(kEventName));
        }
        QVERIFY(!tvc::platform::NamedEvent::exists(kEventName));
    }

    void hungStageEndsWithTheWatchdog()
    {
        Child child("hang");
        QVERIFY(child.pid > 0);
        QVERIFY2(child.waitForExitEvent(), qPrintable(child.dump()));
        QElapsedTimer stage;
        stage.start();
        QVERIFY(child.finish());
        QVERIFY2(stage.elapsed() >= 4500, qPrintable(QString::number(stage.elapsed())));
        QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
        // The launcher sees a clean exit; the log line tells the hang.
        QCOMPARE(child.process.exitCode(), 0);
        const QStringList log = child.messages();
        QVERIFY2(log.contains(QStringLiteral("TALVO exit timeout. (%1)").arg(child.pid)), qPrintable(child.dump()));
        // The encoder states are asked for before the end.
        QVERIFY2(log.filter(QStringLiteral("encoder state list")).size() == 1, qPrintable(child.dump()));
        QVERIFY(!log.contains(QStringLiteral("All scene data cleared")));
    }

    // libobs's shutdown after the window is gone waits for every destruction too.
    void hungShutdownEndsWithTheWatchdog()
    {
        Child child("hang-shutdown");
        QVERIFY(child.pid > 0);
        QVERIFY(child.finish());
        // The launcher sees a clean exit; the log line tells the hang.
        QCOMPARE(child.process.exitCode(), 0);
        const QStringList log = child.messages();
        QVERIFY2(log.contains(QStringLiteral("TALVO exit timeout. (%1)").arg(child.pid)), qPrintable(child.dump()));
        QVERIFY2(log.contains(QStringLiteral("All scene data cleared")), qPrintable(child.dump()));
    }

    void exitEventFromAnotherProcessReleasesTheWatchdog()
    {
        Child child("release");
        QVERIFY(child.pid > 0);
        QVERIFY2(child.waitForExitEvent(), qPrintable(child.dump()));
        auto event = tvc::platform::NamedEvent::open(kEventName);
        QVERIFY(event);
        QVERIFY(event->set());
        // The stage then takes longer than the watchdog's time and still ends normally.
        QVERIFY(child.finish());
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY2(child.output.contains("slow destroy ends"), qPrintable(child.dump()));
        const QStringList log = child.messages();
        QVERIFY2(log.contains(QStringLiteral("All scene data cleared")), qPrintable(child.dump()));
        QVERIFY(log.filter(QStringLiteral("TALVO exit timeout")).isEmpty());
    }

    // A recording that takes longer than the watchdog's time to stop is not cut: the watchdog is
    // armed only once every output has stopped.
    void outputsFinishBeforeTheWatchdogIsArmed()
    {
        Child child("slow-output");
        QVERIFY(child.pid > 0);
        QVERIFY(child.finish());
        QVERIFY2(child.output.contains("child: recording\n"), qPrintable(child.dump()));
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY2(child.output.contains("slow output stopped"), qPrintable(child.dump()));
        const QStringList log = child.messages();
        QVERIFY2(!log.filter(QStringLiteral("outputs stopped after")).isEmpty(), qPrintable(child.dump()));
        QVERIFY(log.filter(QStringLiteral("TALVO exit timeout")).isEmpty());
    }

    // A close asked for while a blocking call runs events, or while a collection load does (its
    // progress callback runs them), waits for it and goes through on the retry.
    void closeDuringABlockingCallIsRetried_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QByteArray>("order");
        QTest::newRow("blocking call") << "blocking-close"
                                       << QByteArray("child: close refused while blocking\nchild: blocking call ended\n");
        QTest::newRow("collection load") << "load-close"
                                         << QByteArray("child: close refused while loading\nchild: collection loaded\n");
    }
    void closeDuringABlockingCallIsRetried()
    {
        QFETCH(QString, scenario);
        QFETCH(QByteArray, order);
        Child child(scenario);
        QVERIFY(child.pid > 0);
        QVERIFY(child.finish());
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY2(child.output.contains(order), qPrintable(child.dump()));
        const QStringList log = child.messages();
        const int deferred = log.indexOf(QStringLiteral("close deferred: a blocking call is running"));
        QVERIFY2(deferred >= 0, qPrintable(child.dump()));
        // The retry is the close that goes through.
        QVERIFY2(log.indexOf(QStringLiteral("TVCBasic::mainViewClose"), deferred) > deferred, qPrintable(child.dump()));
        QVERIFY2(log.indexOf(QStringLiteral("All scene data cleared"), deferred) > deferred, qPrintable(child.dump()));
    }

    // Cancel keeps the window open with the closing flag cleared, so a later stop is not forced;
    // OK then closes with exit code 0. Without confirmation nothing is asked; with only the
    // virtual camera on, the question names it.
    void closeWhileAnOutputRunsAsks_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("cancel, then ok") << "confirm"
                                         << QByteArray("child: kept open\nchild: closing cleared\nchild: asked broadcasting\n"
                                                       "child: asked again\n");
        QTest::newRow("no confirmation") << "no-confirm" << QByteArray("child: not asked\n");
        QTest::newRow("virtual camera only") << "vcam" << QByteArray("child: kept open\nchild: asked virtual camera\n");
    }
    void closeWhileAnOutputRunsAsks()
    {
        QFETCH(QString, scenario);
        QFETCH(QByteArray, expected);
        Child child(scenario);
        QVERIFY(child.pid > 0);
        QVERIFY(child.finish());
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY2(child.output.contains(expected), qPrintable(child.dump()));
        const QStringList log = child.messages();
        QCOMPARE(log.filter(QStringLiteral("TVCBasic::mainViewClose")).size(), scenario == QLatin1String("no-confirm") ? 1 : 2);
        QVERIFY2(log.contains(QStringLiteral("All scene data cleared")), qPrintable(child.dump()));
        QSettings global(child.config() + QStringLiteral("/TalvoCast/global.ini"), QSettings::IniFormat);
        QVERIFY(global.contains(QStringLiteral("BasicWindow/DockState")));
        QVERIFY(global.contains(QStringLiteral("BasicWindow/geometry")));
    }

    // A broadcast to nginx and a recording: the close asks, Cancel keeps both running without
    // the forced-stop flag, OK exits 0 after both outputs ended, and both media files are whole.
    void exitRoadWithStreamAndRecording()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        QTemporaryDir recordings(tvc::test::TestEnvironment::root() + QStringLiteral("/road-XXXXXX"));
        Child child("road", {{QString::fromLatin1(kServerVariable), nginx.serverUrl()},
                             {QString::fromLatin1(kRecordVariable), recordings.path()}});
        QVERIFY(child.pid > 0);
        QVERIFY(child.finish());
        QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY2(child.output.contains("child: kept open\nchild: both running\nchild: closing cleared\n"
                                       "child: asked broadcasting\n"),
                 qPrintable(child.dump()));
        const QStringList log = child.messages();
        QVERIFY2(log.contains(QStringLiteral("All scene data cleared")), qPrintable(child.dump()));
        QVERIFY(log.filter(QStringLiteral("TALVO exit timeout")).isEmpty());
        QSettings global(child.config() + QStringLiteral("/TalvoCast/global.ini"), QSettings::IniFormat);
        QVERIFY(global.contains(QStringLiteral("BasicWindow/DockState")));
        QVERIFY(global.contains(QStringLiteral("BasicWindow/geometry")));

        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(nginx.recordingOf(QString::fromLatin1(kStreamKey))),
                                          1280, 720, &why),
                 qPrintable(why));
        const QStringList files = QDir(recordings.path()).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(QDir(recordings.path()).filePath(files.first())),
                                          1280, 720, &why),
                 qPrintable(why));
    }

    // The close hides the window with its floating docks and dialogs at once, as the tray does,
    // closes the chroma-key properties window and tells plug-ins that the program exits.
    void closeHidesTheWindowWithWhatFloats()
    {
        Child child("hide");
        QVERIFY(child.pid > 0);
        QVERIFY(child.finish());
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY2(child.output.contains("child: all hidden at closing\n"), qPrintable(child.dump()));
        QVERIFY2(child.output.contains("child: chroma-key window deleted\n"), qPrintable(child.dump()));
        QVERIFY2(child.output.contains("child: exit event\n"), qPrintable(child.dump()));
        const QStringList log = child.messages();
        QVERIFY2(log.contains(QStringLiteral("hide main window")), qPrintable(child.dump()));
        QVERIFY2(log.contains(QStringLiteral("All scene data cleared")), qPrintable(child.dump()));
    }

    void normalDestructionWritesTheWindowState()
    {
        Child child("normal");
        QVERIFY(child.pid > 0);
        QVERIFY(child.finish());
        QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.process.exitCode(), 0);
        QSettings global(child.config() + QStringLiteral("/TalvoCast/global.ini"), QSettings::IniFormat);
        QCOMPARE(global.value(QStringLiteral("BasicWindow/DocksLocked")).toString(), QStringLiteral("true"));
        QVERIFY(global.contains(QStringLiteral("BasicWindow/PreviewProgramMode")));
        // QSettings reads the section [General] as its top level.
        QCOMPARE(global.value(QStringLiteral("LastVersion")).toString(), QStringLiteral("402653187"));
        QCOMPARE(global.value(QStringLiteral("LastRCVersion")).toString(), QStringLiteral("50331649"));
        // Both stages asked for the encoder states; neither timed out.
        const QStringList log = child.messages();
        QCOMPARE(log.filter(QStringLiteral("encoder state list")).size(), 2);
        QVERIFY(log.filter(QStringLiteral("TALVO exit timeout")).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    const QString scenario = qEnvironmentVariable(kScenarioVariable);
    if (!scenario.isEmpty())
        return runChild(argc, argv, scenario);

    tvc::test::TestEnvironment environment;
    // The exit event lives in the runtime folder: a private one, shared with the children.
    const QString runtime = tvc::test::TestEnvironment::root() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    tst_teardown tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_teardown.moc"

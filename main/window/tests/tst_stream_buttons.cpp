// The stream and record buttons of the main window inside its frame, with libobs, its stock
// modules and a colour source at 1280 x 720: the checks the channel store invokes by name ask
// the questions the settings want (a closed alert counts as No), the buttons take a broadcast to
// a real nginx-rtmp ingest and a recording to a file (both checked with ffprobe), and a settings
// change that needs a restart restarts while live without the close asking.
#include "HotkeyLookup.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCAboutView.h"
#include "ChannelDefines.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "TVCMainView.h"
#include "TVCStudioAPI.h"
#include "app-state.h"
#include "log-setup.h"
#include "qt-wrappers.h"
#include "TestWindowWait.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <obs.hpp>
#include <util/config-file.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>

// ---- the settings dialog finds the main window through the application
class TVCAppTestAccess {
public:
    // Writes the application's main window pointer straight from the test. It stays until set
    // again, so a caller has to put null back before the window is deleted, as
    // secondSettingsRequestIsRefused() does with its guard.
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

using tvc::test::ModalAnswerer;
constexpr int kPatienceMs = 60000;
const char *kKey = "tvc-button-key-41d7";

// The data table stores these as int, so the enum needs no metatype registration. NoQuestion marks
// the rows that expect no box at all.
enum Answer { NoQuestion, AnswerYes, AnswerNo, AnswerOk, AnswerCancel, CloseAlert };

// NoQuestion falls to the default case and leaves the answerer as constructed. Should a listed box
// appear anyway, the comparison with askedTitles() fails the row.
void configure(ModalAnswerer &answerer, int answer)
{
    switch (answer) {
    case AnswerYes: answerer.answer = QDialogButtonBox::Yes; break;
    case AnswerNo: answerer.answer = QDialogButtonBox::No; break;
    case AnswerOk: answerer.answer = QDialogButtonBox::Ok; break;
    case AnswerCancel: answerer.answer = QDialogButtonBox::Cancel; break;
    // Closes the box without pressing a button, so the code under test has to cope with an answer
    // that is none of its choices.
    case CloseAlert: answerer.closeOnly = true; break;
    default: break;
    }
}

// The locale texts of the title keys the boxes showed, in order.
QStringList askedTitles(const ModalAnswerer &answerer)
{
    // Only these five titles are recognised. A box with another text is left out of the result, so
    // a check that gains a new question needs its key added here.
    static const char *const kTitles[] = {"NoSources.Title", "ConfirmBWTest.Title", "ConfirmStart.Title",
                                          "ConfirmStop.Title", "ConfirmStopRecord.Title"};
    QStringList asked;
    // The outer loop runs over the box texts, which keeps the order in which they were shown.
    // Matching is by substring, so one text yields an entry for each listed title it contains.
    for (const QString &text : answerer.texts)
        for (const char *key : kTitles)
            if (text.contains(TVCApp::LocaleText(key)))
                asked << QString::fromLatin1(key);
    return asked;
}

} // namespace

// One frame and one main window serve all the tests, and Qt Test runs the slots in the order they
// are declared. State that init() does not reset, such as files in the record folder, therefore
// carries over to later tests.
class tst_stream_buttons : public QObject {
    Q_OBJECT

    tvc::test::OutputsTestStage m_stage;
    TVCMainView *m_frame = nullptr;
    TVCBasic *m_main = nullptr;
    config_t *m_profile = nullptr;
    QString m_recordFolder;
    // Event numbers in order of arrival since the last init(). The callback registered in
    // initTestCase() fills the list and waitForEvent() searches it.
    QList<int> m_events;

    // Fetched on each call and not cached, so the tests use the handler the window has now, also
    // after ResetOutputs().
    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    // Changes the global configuration, which outlives a single test; init() switches all three
    // warnings off again.
    void setWarnings(bool start, bool stop, bool stopRecord)
    {
        config_t *global = GetGlobalConfig();
        config_set_bool(global, "BasicWindow", "WarnBeforeStartingStream", start);
        config_set_bool(global, "BasicWindow", "WarnBeforeStoppingStream", stop);
        config_set_bool(global, "BasicWindow", "WarnBeforeStoppingRecord", stopRecord);
    }

    // Gives the window a fresh service with the test key. The bandwidth flag is in the settings
    // before SetService() hands the service over, so the window gets it complete. The local
    // references are released on return.
    void useService(const QString &server, bool bandwidthTest)
    {
        OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(server, kKey);
        OBSDataAutoRelease settings = obs_service_get_settings(service);
        obs_data_set_bool(settings, "bwtest", bandwidthTest);
        obs_service_update(service, settings);
        m_main->SetService(service);
    }

    // The checks behave differently when the frame is hidden, so showing waits until the window is
    // really exposed. A QVERIFY that fails in here marks the test as failed but returns only from
    // this helper; the caller runs on.
    void showFrame(bool shown)
    {
        if (shown) {
            m_frame->show();
            QVERIFY(tvc::test::waitForWindowExposed(m_frame));
        } else {
            m_frame->hide();
        }
    }

    // Looks through everything collected since init(), so an event that came before the call
    // counts too. A test that needs the same number twice has to clear m_events in between.
    bool waitForEvent(int event) const
    {
        return tvc::test::waitFor([this, event]() { return m_events.contains(event); }, kPatienceMs);
    }

    // A slot name that cannot be invoked gives false, the same as a check that refuses; the rows
    // that expect true tell the two apart. The direct connection runs the slot in this thread, so
    // its return value is there when the call comes back.
    bool invokeCheck(const char *slot)
    {
        bool result = false;
        const bool made = QMetaObject::invokeMethod(m_main, slot, Qt::DirectConnection, Q_RETURN_ARG(bool, result));
        return made && result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("buttons-session", "buttons-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        // The folders are made before InitGlobalConfig() runs. mkpath() also succeeds for a folder
        // that already exists.
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start());
        tvc::test::OutputsTestStage::registerTestVirtualCam();

        // The frame has no parent, so cleanupTestCase() has to delete it.
        m_frame = new TVCMainView(nullptr, TVCDpiHelper());
        m_main = new TVCBasic(m_frame, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        auto *layout = new QHBoxLayout(m_frame->content());
        // The layout makes the main window a child of the frame's content widget. Deleting the
        // frame first would take the main window with it, and m_main would dangle.
        layout->addWidget(m_main, 1);
        // Keeps the number of each event and drops its arguments.
        m_main->api()->addEventCallback([this](int event, const QVariantList &, void *) { m_events << event; }, this,
                                        {});

        m_recordFolder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        m_profile = tvc::test::OutputsTestStage::simpleProfile(m_main, user + QStringLiteral("/basic/profiles/buttons"),
                                                                m_recordFolder);
        QVERIFY(m_profile);
        QVERIFY(handler());
        // A placeholder address on this machine. The tests that go live replace it with the
        // address of their own nginx server before they start.
        useService(QStringLiteral("rtmp://127.0.0.1:9/live"), false);
        showFrame(true);
    }

    void cleanupTestCase()
    {
        if (handler()) {
            // A test that failed halfway may have left an output running. Both are stopped by
            // force, and the wait for Active() to turn false keeps the window from being deleted
            // under a running output.
            if (handler()->StreamingActive())
                handler()->StopStreaming(true);
            if (handler()->RecordingActive())
                handler()->StopRecording(true);
            tvc::test::waitFor([this]() { return !handler()->Active(); }, kPatienceMs);
        }
        // As the application ends them: the window first, while its frame still stands.
        delete m_main;
        m_main = nullptr;
        delete m_frame;
        // Objects handed to deleteLater() are normally removed by the event loop. This call
        // removes them now, before the stage stops beneath them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // Runs before each test function and before each row of a data table, so a row that emptied
    // the scene or hid the frame leaves nothing behind for the next one.
    void init()
    {
        m_events.clear();
        m_stage.restorePicture();
        setWarnings(false, false, false);
        useService(QStringLiteral("rtmp://127.0.0.1:9/live"), false);
        showFrame(true);
    }

    // The checks as the channel store invokes them, by name, while nothing runs.
    void checksAskWhatTheSettingsWant_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<bool>("emptyScene");
        QTest::addColumn<bool>("frameShown");
        QTest::addColumn<bool>("bandwidthTest");
        // One value for all three warnings: start, stop and stop recording.
        QTest::addColumn<bool>("warn");
        QTest::addColumn<int>("answer");
        // What the check returns: true lets the action go ahead.
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("asked");
        const QString start = QStringLiteral("startStreamingCheck");
        const QString record = QStringLiteral("startRecordCheck");
        const QStringList noSources{"NoSources.Title"};
        // The start warning is on as well, but Cancel on the first question ends the check, so its
        // title is not expected.
        QTest::newRow("empty scene, cancelled") << start << true << true << false << true << int(AnswerCancel) << false
                                                << noSources;
        // With the start warning off, Ok on the empty scene is the only answer needed for true.
        QTest::newRow("empty scene, ok") << start << true << true << false << false << int(AnswerOk) << true
                                         << noSources;
        // A hidden frame suppresses both the empty scene question and the start warning, and the
        // check lets the stream go.
        QTest::newRow("empty scene, frame hidden") << start << true << false << false << true << int(NoQuestion)
                                                   << true << QStringList();
        QTest::newRow("record, empty scene, cancelled") << record << true << true << false << true << int(AnswerCancel)
                                                        << false << noSources;
        QTest::newRow("record, empty scene, frame hidden") << record << true << false << false << false
                                                           << int(NoQuestion) << true << QStringList();
        // The bandwidth test and the warnings are switched on here to show that neither concerns
        // the start of a recording.
        QTest::newRow("record asks nothing else") << record << false << true << true << true << int(NoQuestion)
                                                  << true << QStringList();
        // The bandwidth question does not depend on the start warning, which is off in this row.
        QTest::newRow("bandwidth test without warning, yes") << start << false << true << true << false
                                                             << int(AnswerYes) << true
                                                             << QStringList{"ConfirmBWTest.Title"};
        // Bandwidth test and start warning are both on, yet only the bandwidth title is expected,
        // and No ends the check with false.
        QTest::newRow("bandwidth test with warning, no") << start << false << true << true << true << int(AnswerNo)
                                                         << false << QStringList{"ConfirmBWTest.Title"};
        QTest::newRow("bandwidth test, frame hidden") << start << false << false << true << true << int(NoQuestion)
                                                      << true << QStringList();
        QTest::newRow("warning, yes") << start << false << true << false << true << int(AnswerYes) << true
                                      << QStringList{"ConfirmStart.Title"};
        QTest::newRow("warning, alert closed") << start << false << true << false << true << int(CloseAlert) << false
                                               << QStringList{"ConfirmStart.Title"};
        QTest::newRow("no warning") << start << false << true << false << false << int(NoQuestion) << true
                                    << QStringList();
        // The stop warning is on, but with no stream running there is nothing to confirm: the
        // check returns true without a box.
        QTest::newRow("stop stream while idle") << QStringLiteral("stopStreamingCheck") << false << true << false << true
                                                << int(NoQuestion) << true << QStringList();
        QTest::newRow("stop recording while idle") << QStringLiteral("stopRecordCheck") << false << true << false
                                                   << true << int(NoQuestion) << true << QStringList();
    }

    void checksAskWhatTheSettingsWant()
    {
        QFETCH(QString, slot);
        QFETCH(bool, emptyScene);
        QFETCH(bool, frameShown);
        QFETCH(bool, bandwidthTest);
        QFETCH(bool, warn);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, asked);

        // init() has put the picture back before each row, so only the rows that ask for an empty
        // scene remove it.
        if (emptyScene)
            m_stage.removePicture();
        setWarnings(warn, warn, warn);
        useService(QStringLiteral("rtmp://127.0.0.1:9/live"), bandwidthTest);
        showFrame(frameShown);
        // Has to exist before the check is invoked: a question keeps invokeCheck() from returning
        // until something answers it.
        ModalAnswerer answerer;
        configure(answerer, answer);

        QCOMPARE(invokeCheck(slot.toLatin1().constData()), result);
        QCOMPARE(askedTitles(answerer), asked);
        // The checks only ask. Even a row that ends with true must not have started an output.
        QVERIFY(!m_main->StreamingActive());
        QVERIFY(!m_main->RecordingActive());
    }

    // The channel store asks from another thread: the call waits while the question is open
    // and gets its answer; the encoder check lets a simple-mode profile go live.
    void storeAsksFromItsOwnThread()
    {
        setWarnings(true, false, false);
        ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::No;
        TVCChannelDataAPI::setMainWindowTarget(m_main);
        // -1 stands for no reply yet, 0 for false and 1 for true. Atomic because the store thread
        // writes while this thread polls.
        std::atomic<int> started{-1};
        std::atomic<int> encoder{-1};
        std::thread store([&started, &encoder]() {
            TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
            started = channels->invokeMainWindow("startStreamingCheck") ? 1 : 0;
            encoder = channels->invokeMainWindow("CheckHevcEncoder") ? 1 : 0;
        });
        // This thread has to go on handling events while it waits, since the question opens here
        // and the store thread is held until it is answered. Joining first would leave both
        // waiting for each other. The encoder value is written last, so it shows that both calls
        // are done.
        const bool answered = tvc::test::waitFor([&encoder]() { return encoder >= 0; }, kPatienceMs);
        // Joined before the first check: a failing check returns from the function, and destroying
        // a std::thread that is still joinable ends the process.
        store.join();
        // Also reset ahead of the checks, so a failure does not leave the target set for later
        // tests.
        TVCChannelDataAPI::setMainWindowTarget(nullptr);
        QVERIFY(answered);
        QCOMPARE(started.load(), 0);
        QCOMPARE(encoder.load(), 1);
        QCOMPARE(askedTitles(answerer), QStringList{"ConfirmStart.Title"});
    }

    // The main road from the buttons: a broadcast to nginx and a recording, each stop asked and
    // the first one declined.
    void buttonsStreamAndRecord()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        useService(nginx.serverUrl(), false);
        setWarnings(true, true, true);

        {
            // Each answerer lives in its own block, so the one that says Yes is gone before the
            // one that says No is made, and each collects only its own texts.
            ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            m_main->on_streamButton_clicked();
            QCOMPARE(askedTitles(answerer), QStringList{"ConfirmStart.Title"});
            m_main->on_recordButton_clicked();
            // The list is unchanged after the second click: starting a recording added no
            // question, although all warnings are on.
            QCOMPARE(askedTitles(answerer), QStringList{"ConfirmStart.Title"});
        }
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForEvent(5));
        // Both outputs have to reach 150 frames before they are stopped, so that ffprobe finds
        // real content in the stream and in the file.
        QVERIFY(tvc::test::waitFor([this]() { return obs_output_get_total_frames(handler()->streamOutput) >= 150; },
                                   kPatienceMs));
        QVERIFY(tvc::test::waitFor([this]() { return obs_output_get_total_frames(handler()->fileOutput) >= 150; },
                                   kPatienceMs));

        {
            ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::No;
            m_main->on_streamButton_clicked();
            m_main->on_recordButton_clicked();
            QCOMPARE(askedTitles(answerer), (QStringList{"ConfirmStop.Title", "ConfirmStopRecord.Title"}));
            // Both stops were declined, so both outputs must still run; the next block depends on
            // it.
            QVERIFY(m_main->StreamingActive());
            QVERIFY(m_main->RecordingActive());
        }
        {
            ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            m_main->on_streamButton_clicked();
            m_main->on_recordButton_clicked();
            QCOMPARE(askedTitles(answerer), (QStringList{"ConfirmStop.Title", "ConfirmStopRecord.Title"}));
        }
        // The clicks only begin the stops. The active flags are read after both events have
        // arrived.
        QVERIFY(waitForEvent(3));
        QVERIFY(waitForEvent(7));
        QVERIFY(!m_main->StreamingActive());
        QVERIFY(!m_main->RecordingActive());

        QString why;
        // The server's recording is looked up by the stream key, which has to be the one
        // useService() put into the service.
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(nginx.recordingOf(QString::fromUtf8(kKey))), 1280, 720,
                                          &why),
                 qPrintable(why));
        const QStringList files = QDir(m_recordFolder).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        // Counts every recording in the shared folder. The other tests that record are declared
        // further down; one placed before this test would raise the count to 2. The check also
        // guards files.first() below.
        QCOMPARE(files.size(), 1);
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(QDir(m_recordFolder).filePath(files.first())), 1280,
                                          720, &why),
                 qPrintable(why));
    }

    // A settings change that needs a restart, confirmed while live: the restart is pending before
    // the frame closes, so the close sees it, and the restart is registered once the frame went.
    // A frame that refuses to close registers nothing; No keeps everything as it was.
    void restartAfterSettingsWhileLive()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        useService(nginx.serverUrl(), false);
        // init() switched the warnings off, so this click goes live without a question.
        m_main->on_streamButton_clicked();
        QVERIFY(waitForEvent(1));

        // One pass of the loop: whether the frame refuses to close, the answer to the restart
        // question, and whether a restart must come out of it.
        struct Restart {
            bool refuseClose;
            QDialogButtonBox::StandardButton answer;
            bool restarted;
        };
        // The order matters. The first two passes leave the frame open and no restart pending; the
        // accepted restart hides the frame and leaves the restart pending, so it comes last.
        for (const Restart &step : {Restart{false, QDialogButtonBox::No, false}, Restart{true, QDialogButtonBox::Yes, false},
                                    Restart{false, QDialogButtonBox::Yes, true}}) {
            showFrame(true);
            tvc_set_main_window_closing(false);
            bool pendingAtClose = false;
            // Records at the moment of closing whether the restart was already pending, then
            // accepts or refuses as the step says. The lambda refers to a local of this pass and
            // each pass installs its own.
            m_frame->setCloseEventCallback([this, &pendingAtClose, step](QCloseEvent *event) {
                pendingAtClose = m_main->isRestartPending();
                if (step.refuseClose)
                    event->ignore();
                else
                    event->accept();
            });
            // A new capture in each pass, so log lines from an earlier step cannot satisfy the
            // checks below.
            tvc::test::LogCapture log;
            // The settings dialog ends with "a change needs a restart"; its question follows.
            bool askedRestart = false;
            // The call that opens the settings returns only after the dialogs have ended, so they
            // have to be answered from a timer that fires inside their event loops.
            QTimer answerer;
            connect(&answerer, &QTimer::timeout, this, [&askedRestart, step]() {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal)
                    return;
                // The same timer serves both dialogs, first the settings and then the question,
                // and tells them apart by object name.
                if (modal->objectName() == QLatin1String("TVCBasicSettings")) {
                    static_cast<QDialog *>(modal)->done(1281);
                    return;
                }
                // Collected with |= over all labels and ticks, so once the text has been seen it
                // stays true.
                for (QLabel *label : modal->findChildren<QLabel *>())
                    askedRestart |= label->text() == TVCApp::LocaleText("Basic.Settings.NeedRestart");
                auto *buttons = modal->findChild<QDialogButtonBox *>();
                // A box without the wanted button is closed instead, so an unexpected dialog
                // cannot keep the test waiting.
                if (QAbstractButton *button = buttons ? buttons->button(step.answer) : nullptr)
                    button->click();
                else
                    modal->close();
            });
            answerer.start(10);
            // Both objects live in this thread, so the slot runs directly and both dialogs are
            // finished when the call returns. The checks can follow without a wait.
            QMetaObject::invokeMethod(m_main, "onPopupSettingView", Q_ARG(QString, QStringLiteral("Output")),
                                      Q_ARG(QString, QString()));
            QVERIFY(askedRestart);
            // Expected for both Yes steps, including the one where the frame refuses to close: the
            // line tells of the attempt, the next check of its success.
            QCOMPARE(log.contains(QStringLiteral("talvo app start restart."), "main/main-frame"),
                     step.answer == QDialogButtonBox::Yes);
            QCOMPARE(log.contains(QStringLiteral("restart registered at exit"), "main/main-frame"), step.restarted);
            QCOMPARE(m_frame->isVisible(), !step.restarted);
            // After a refused close the pending mark has to be gone again; in the second step it
            // was true during the close and is false here.
            QCOMPARE(m_main->isRestartPending(), step.restarted);
            if (step.answer == QDialogButtonBox::Yes)
                QVERIFY(pendingAtClose);
            // Checked after every step: neither the question nor the closing frame may end the
            // broadcast.
            QVERIFY(m_main->StreamingActive());
        }
        // The last callback refers to variables of a finished pass, so it is replaced before the
        // frame can be closed again.
        m_frame->setCloseEventCallback([](QCloseEvent *event) { event->accept(); });
        tvc_set_main_window_closing(false);
        showFrame(true);
        m_main->on_streamButton_clicked();
        QVERIFY(waitForEvent(3));
    }

    // A second settings request while one dialog is open is refused.
    void secondSettingsRequestIsRefused()
    {
        // The dialog counts itself on the application's main window.
        TVCAppTestAccess::setMainWindow(m_main);
        // Resets the pointer on every way out, including the early return of a failed comparison.
        struct Unset {
            ~Unset() { TVCAppTestAccess::setMainWindow(nullptr); }
        } unset;
        int second = 0;
        // Queued before the first dialog opens and run by that dialog's event loop, so the second
        // request comes while the first is open. It then ends the first dialog, which lets the
        // call below return.
        QTimer::singleShot(0, this, [this, &second]() {
            second = m_main->showSettingView(QStringLiteral("General"), QString());
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->done(0);
        });
        // 0 is the code given to done(), handed through as the return value; the refused request
        // returns -1.
        QCOMPARE(m_main->showSettingView(QStringLiteral("General"), QString()), 0);
        QCOMPARE(second, -1);
        // The count is back at 0 afterwards.
        QTimer::singleShot(0, this, []() {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->done(7);
        });
        // Returning 7 shows that a dialog opened and was ended by the timer, since a refusal would
        // give -1.
        QCOMPARE(m_main->showSettingView(QStringLiteral("General"), QString()), 7);
    }

    // A settings request during a blocking wait is put off, and the dialog opens on a retry once
    // the wait has ended.
    void settingsWaitForABlockingCall()
    {
        std::atomic<bool> release{false};
        int during = 0;
        // Has to run during the blocking wait below, because nothing else sets release. It notes
        // the result of the request first and ends the wait afterwards.
        QTimer::singleShot(0, this, [&]() {
            during = m_main->showSettingView(QStringLiteral("General"), QString());
            release = true;
        });
        // The waiting function ends only once release is set, so the settings request is certain
        // to fall within the wait.
        ExecuteBlocking(
            [&release]() {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            },
            QStringLiteral("Wait"), QStringLiteral("Waiting"));
        QCOMPARE(during, -1);

        bool opened = false;
        // Started after the wait is over, so the dialog it finds is the one opened by the retry,
        // as this test makes no second request.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&opened]() {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                dialog && dialog->objectName() == QLatin1String("TVCBasicSettings")) {
                opened = true;
                dialog->done(0);
            }
        });
        closer.start(10);
        QVERIFY(tvc::test::waitFor([&opened]() { return opened; }));
    }

    // A forced update waits for the virtual camera: the warning shows and nothing closes.
    void forcedUpdateWaitsForTheVirtualCamera()
    {
        // The flag is on only while ResetOutputs() runs. The camera start below has to succeed
        // although the flag is off again by then.
        TVCOutputsTestAccess::setVcamEnabled(m_main, true);
        m_main->ResetOutputs();
        TVCOutputsTestAccess::setVcamEnabled(m_main, false);
        QVERIFY(handler()->StartVirtualCam());
        // The update is requested only after this event, so the camera is known to be running by
        // then.
        QVERIFY(waitForEvent(34));

        tvc::test::LogCapture log;
        {
            ModalAnswerer answerer;
            m_main->startForceUpdate();
            QVERIFY(answerer.said(TVCApp::LocaleText("update.force.tooltip.virtual.camera.active")));
        }
        QVERIFY(m_frame->isVisible());
        QVERIFY(!log.contains(QStringLiteral("talvo app start restart."), "main/main-frame"));
        // Stopped and waited for, so the next test begins without a running camera.
        m_main->StopVirtualCam();
        QVERIFY(waitForEvent(35));
    }

    // ---- the stream and record hotkeys while the outputs run: a stop acts only while the
    // store also says so, a start never, and the forced stop whatever the store says.
    void hotkeysFollowTheRunningOutputs()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        useService(nginx.serverUrl(), false);
        // The hotkeys have to be registered before press() can look them up by name.
        m_main->InitHotkeys();
        m_main->CreateHotkeys();
        // Passes a press and a release straight to the window, so no key has to be bound to the
        // hotkey.
        auto press = [this](const char *name) {
            const obs_hotkey_id id = tvc::test::hotkeyByName(name);
            m_main->ProcessHotkey(id, true);
            m_main->ProcessHotkey(id, false);
        };
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        QSignalSpy startBroadcast(store, &TVCChannelDataAPI::toStartBroadcast);
        QSignalSpy stopBroadcast(store, &TVCChannelDataAPI::toStopBroadcast);
        QSignalSpy stopRecord(store, &TVCChannelDataAPI::toStopRecord);

        // Started through the handler and not through the buttons or the store, so the outputs run
        // while the store still reports nothing.
        QVERIFY(handler()->StartStreaming(m_main->GetService()));
        QVERIFY(handler()->StartRecording());
        QVERIFY(tvc::test::waitFor([this]() { return handler()->StreamingActive() && handler()->RecordingActive(); },
                                   kPatienceMs));

        press("TVCBasic.StopStreaming");
        press("TVCBasic.StopRecording");
        // A count is never negative, so a sum of 0 means that neither signal was sent.
        QCOMPARE(stopBroadcast.count() + stopRecord.count(), 0);

        store->setBroadcastState(ChannelData::StreamStarted);
        store->setRecordState(ChannelData::RecordStarted);
        // The hotkeys consult the store, so they are pressed only after it reports both states.
        QVERIFY(tvc::test::waitFor([store]() { return store->isLiving() && store->isRecording(); }));
        press("TVCBasic.StartStreaming");
        QCOMPARE(startBroadcast.count(), 0);
        press("TVCBasic.StopStreaming");
        press("TVCBasic.StopRecording");
        QCOMPARE(stopBroadcast.count(), 1);
        QCOMPARE(stopRecord.count(), 1);

        // The store goes back to idle while the outputs were never told to stop, which sets up the
        // case for the forced stop.
        store->setBroadcastState(ChannelData::ReadyState);
        store->setRecordState(ChannelData::RecordReady);
        QVERIFY(tvc::test::waitFor([store]() { return !store->isLivingOrRecording(); }));
        press("TVCBasic.ForceStopStreaming");
        // The spy counts from the start of the test: one request from the ordinary stop and one
        // from the forced stop make 2.
        QCOMPARE(stopBroadcast.count(), 2);

        // The hotkeys are judged by the store's signals alone; the outputs themselves are ended
        // here through the handler.
        handler()->StopStreaming(true);
        handler()->StopRecording(true);
        QVERIFY(tvc::test::waitFor([this]() { return !handler()->Active(); }, kPatienceMs));
        m_main->ClearHotkeys();
        // Takes the routing function out of libobs, so later hotkey events are no longer passed to
        // it. The call below then handles what is still queued.
        obs_hotkey_set_callback_routing_func(nullptr, nullptr);
        QCoreApplication::processEvents();
    }

    // ---- the about view reads once whether an output runs; no update starts meanwhile
    void aboutViewDuringARecording()
    {
        QVERIFY(handler()->StartRecording());
        // Waits for the first frame, so the view is built while the recording is really under way.
        QVERIFY(tvc::test::waitFor([this]() { return obs_output_get_total_frames(handler()->fileOutput) > 0; },
                                   kPatienceMs));
        {
            TVCAboutView about;
            QVERIFY(!about.findChild<QPushButton *>("checkUpdateButton")->isEnabled());
        }
        handler()->StopRecording(true);
        QVERIFY(tvc::test::waitFor([this]() { return !handler()->Active(); }, kPatienceMs));
        // The first view would not notice the end of the recording, so a new one is built to see
        // the button enabled.
        TVCAboutView about;
        QVERIFY(about.findChild<QPushButton *>("checkUpdateButton")->isEnabled());
    }
};

TVC_TEST_MAIN_STUDIO(tst_stream_buttons)

#include "tst_stream_buttons.moc"

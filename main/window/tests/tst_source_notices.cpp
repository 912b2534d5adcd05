// What the main window shows of source events, in a real main frame under libobs: camera
// notices held until the frame is first shown, the unstable-camera notice as a toast while
// recording and a tray line otherwise, the chat source's parameters and the per-type source
// count.
#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "TVCChannelDataAPI.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "obs-test-ext.h"
#include "TestWindowWait.h"

#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QPushButton>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Hands source events straight to the main window's methods and checks what comes out: queued
// alerts, toasts, log lines, parameters sent to sources and counts. One stage and one camera
// source serve the whole class, and the order of the functions matters, since the first one needs
// a frame that has not been shown and then shows it. Camera reports are gathered in sourceNotices
// and leave it as alerts when a one-second timer fires, which takeQueuedAlerts waits for. Tests of
// what happens at the first show reset the window's flag and call the handler again.
struct ChatParams {
    QList<QPair<QByteArray, int>> received;
};

void onChatParams(void *data, calldata_t *params)
{
    auto *chat = static_cast<ChatParams *>(data);
    // QByteArray makes its own copy of the text, which belongs to the call's data and may be gone
    // once the call has ended.
    chat->received.append({QByteArray(calldata_string(params, "json")), int(calldata_int(params, "type"))});
}

// The launcher's updateRestored.ini with these values under "restored/".
QString writeRestoredNote(const QVariantMap &values)
{
    const QString path = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/updateRestored.ini");
    // Keys already in the file would stay beside the new ones, so each note counts on the window
    // having removed the one before; the tests check that it does.
    QSettings note(path, QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        note.setValue(QStringLiteral("restored/") + it.key(), it.value());
    // Writes the file now, so it is complete before the window looks for it.
    note.sync();
    return path;
}

// Gives null when no visible alert has this object name, so the same function serves to wait for
// the alert to appear and to wait for it to go.
TVCAlertView *updateAgainAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<TVCAlertView *>(widget);
            alert && alert->isVisible() && alert->objectName() == QLatin1String("updateAgainAlert"))
            return alert;
    return nullptr;
}

} // namespace

class tst_source_notices : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    // Held for the whole class; each notice call below gets a strong reference made from this one.
    OBSSourceAutoRelease camera;

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(640, 360));
        // As after the first collection load.
        stage.main->loaded = true;
        // These are type ids that the window treats in their own ways. Backed by test sources they
        // need no camera, chat service or visualizer.
        tvc::test::registerTestSource("dshow_input", OBS_ICON_TYPE_CAMERA);
        tvc::test::registerTestSource("talvo_chat_source");
        tvc::test::registerTestSource("talvo_audio_visualizer_source");
        camera = obs_source_create("dshow_input", "Camera", nullptr, nullptr);
        QVERIFY(camera);
    }

    void cleanupTestCase()
    {
        // Released before the stage stops. Left to the member's destructor, the release would come
        // after libobs has been taken down.
        camera = nullptr;
        stage.stop();
    }

    // Runs first: the frame has not been shown yet.
    void cameraNoticesWaitForTheFirstShowAndComeOnce()
    {
        // The signal follows each report, repeated or not and shown or not, so two equal reports
        // count 2 here although they lead to one alert.
        QSignalSpy errors(stage.main, &TVCBasic::beautyErroroccurred);
        stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 2, 0);
        stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 2, 0);
        QCOMPARE(errors.count(), 2);
        QCoreApplication::processEvents();
        // Even after a turn of the event loop nothing is queued, as the frame is still hidden.
        QVERIFY(stage.main->sourceNotices().isEmpty());

        // Shown, both reports make one alert.
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
        const QString d3d = QStringLiteral("Camera: ") + TVCBasic::tr("main.beauty.exception.d3d");
        QCOMPARE(tvc::test::takeQueuedAlerts(stage.main, 1), QStringList{d3d});

        // Once shown, a notice goes to the queue at once, the same one only once, and the
        // queue's timer of a second starts again with each.
        stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 2, 0);
        // For message 1 the code picks the text: 7 gives the general text with the code in it,
        // while code 3 gives the network text, as noticeTexts shows.
        stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 1, 7);
        stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 2, 0);
        const QString sdk =
            QStringLiteral("Camera: %1(7).").arg(TVCBasic::tr("main.beauty.exception.sensetime"));
        // Three reports, of which the first and the third are equal, leave two notices.
        QCOMPARE(stage.main->sourceNotices().size(), 2);
        QVERIFY(stage.main->alertTimer.isActive() && stage.main->alertTimer.isSingleShot());
        // The interval in milliseconds: notices that come within a second of each other are
        // collected before the alert is made.
        QCOMPARE(stage.main->alertTimer.interval(), 1000);
        QStringList both{d3d, sdk};
        // Sorted because the comparison is about which texts were shown, not about the order in
        // which they came.
        both.sort();
        QCOMPARE(tvc::test::takeQueuedAlerts(stage.main, 2), both);

        // Messages without a text add nothing.
        stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 16, 1);
        QVERIFY(stage.main->sourceNotices().isEmpty());
    }

    // The launcher's note after an update's new version failed, taken at the first show: why the
    // earlier version is back (an earlier launcher's note has no reason).
    void updateRestoredNoteAtTheFirstShow_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        const QString crashed = QStringLiteral("it crashed (signal 6) after its window showed");
        // The numbers are the failed version, 2.0, and the one that was restored, 1.0, in the
        // order in which the texts expect them.
        QTest::newRow("with its reason") << crashed
                                         << TVCBasic::tr("main.update.restored.reason").arg("2.0", "1.0", crashed);
        QTest::newRow("earlier launcher's note") << QString() << TVCBasic::tr("main.update.restored").arg("2.0", "1.0");
    }

    void updateRestoredNoteAtTheFirstShow()
    {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        const QString path = writeRestoredNote({{"failedVersion", "2.0"}, {"restoredVersion", "1.0"}, {"reason", reason}});
        // OnMainViewFirstShown does its work once per window. Clearing the flag lets each row go
        // through the first show again.
        stage.main->mainViewShownOnce = false;
        stage.main->OnMainViewFirstShown(true);
        QCOMPARE(tvc::test::takeQueuedAlerts(stage.main, 1), QStringList{TVCBasic::tr("Alert.Title") + ": " + text});
        // Taking the note also deletes its file, so the same message does not come back at the
        // next start.
        QVERIFY(!QFile::exists(path));
    }

    // With no earlier version kept, the note comes with an offer of the update: its button runs
    // Help > Check for Updates.
    void failedUpdateWithNothingKeptOffersTheUpdate()
    {
        const QString reason = QStringLiteral("it crashed (signal 6) after it had run cleanly; no earlier version is kept");
        // There is no restored version here, and earlierKept is false; that is what turns the
        // plain alert into an offer with buttons.
        const QString path = writeRestoredNote({{"failedVersion", "2.0"}, {"reason", reason}, {"earlierKept", false}});
        stage.main->mainViewShownOnce = false;
        stage.main->OnMainViewFirstShown(true);
        QVERIFY(!QFile::exists(path));
        TVCAlertView *offer = nullptr;
        // The assignment inside the condition keeps the alert found by the last poll. The inner
        // parentheses make it a single value for the macro.
        QTRY_VERIFY_WITH_TIMEOUT((offer = updateAgainAlert()), 20000);
        auto *message = offer->findChild<QLabel *>(QStringLiteral("message"));
        QVERIFY(message);
        QCOMPARE(message->text(), TVCBasic::tr("main.update.broken").arg("2.0", reason));
        auto *buttons = offer->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Yes));
        // The Yes button carries the menu entry's label, so it is looked up by its role and its
        // text is checked separately.
        QCOMPARE(buttons->button(QDialogButtonBox::Yes)->text(), TVCBasic::tr("Basic.MainMenu.Help.CheckForUpdates"));
        // Starts before the click, so the first log line of the check cannot be missed.
        tvc::test::LogCapture log;
        buttons->button(QDialogButtonBox::Yes)->click();
        // Waits for the start of the request only; the test does not depend on an answer from the
        // server.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("UPDATE STATUS: check update appversion api request start")), 20000);
        QTRY_VERIFY(!updateAgainAlert());
    }

    void noticeTexts_data()
    {
        QTest::addColumn<int>("msg");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("network") << 1 << 3 << TVCBasic::tr("login.check.note.network");
        // Messages 4 and 15 share one text, so they cannot be told apart by what the user reads.
        QTest::newRow("no files") << 4 << 0 << TVCBasic::tr("main.beauty.exception.noexe");
        QTest::newRow("preset lost") << 15 << 0 << TVCBasic::tr("main.beauty.exception.noexe");
        QTest::newRow("unstable") << 10 << 0 << TVCBasic::tr("main.beauty.exception.unstable");
        // A message without a text of its own gives an empty string, which is why such a notice
        // adds nothing to the queue.
        QTest::newRow("other") << 17 << 2 << QString();
    }

    void noticeTexts()
    {
        QFETCH(int, msg);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(TVCBasic::CameraNoticeText(msg, code), text);
    }

    void unstableCameraIsAToastWhileRecording()
    {
        TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
        // Earlier tests may have left toasts in the frame, so the checks compare with this count
        // and not with 0.
        const int toasts = stage.frame->getToastCount();
        {
            tvc::test::LogCapture log;
            stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 10, 0);
            // Not recording, the notice goes to the tray. There is no tray icon in this run, so
            // the log line is the evidence that it took that way.
            QVERIFY(log.contains(QStringLiteral("no tray icon for the notice: %1").arg(TVCBasic::tr("main.beauty.exception.unstable"))));
            QCoreApplication::processEvents();
            // Compared after a turn of the event loop, so that a toast put off to the next turn
            // would show up here as well.
            QCOMPARE(stage.frame->getToastCount(), toasts);
        }

        channels->setRecordState(ChannelData::RecordStarted);
        // The change of state need not have taken effect when setRecordState returns, and the
        // notice chooses between toast and tray by it.
        QVERIFY(tvc::test::waitFor([channels] { return channels->isRecording(); }));
        stage.main->sourceNotifyAsyncDShowSource(OBSSource(camera.Get()), QStringLiteral("Camera"), 10, 0);
        QTRY_COMPARE(stage.frame->getToastCount(), toasts + 1);
        // The channel data is one shared instance, so the recording state is put back for the
        // tests that follow.
        channels->setRecordState(ChannelData::RecordReady);
        QVERIFY(tvc::test::waitFor([channels] { return !channels->isRecording(); }));
    }

    void chatSourceParameters()
    {
        OBSSourceAutoRelease chat = obs_source_create("talvo_chat_source", "Chat", nullptr, nullptr);
        ChatParams params;
        // The chat source's side of the exchange is added to this one source, and what it is sent
        // ends up in the local params.
        proc_handler_add(obs_source_get_proc_handler(chat), "void update_extern_params(string json, int type)",
                         onChatParams, &params);

        stage.main->UpdateChatSourceParams(chat, 1);
        QCOMPARE(params.received.size(), 1);
        QCOMPARE(params.received.first().second, 1);
        const QJsonObject sent = QJsonDocument::fromJson(params.received.first().first).object();
        QCOMPARE(sent.value("type").toString(), QStringLiteral("setting"));
        const QJsonObject data = sent.value("data").toObject();
        // Not streaming, no video number of the own live service.
        QCOMPARE(data.value("singlePlatform"), QJsonValue(false));
        QVERIFY(!data.contains("videoSeq"));
        QCOMPARE(data.value("preview").toString(), QStringLiteral("1"));
        QVERIFY(data.contains("NEO_SES") && data.contains("userCode"));
        // The four are singlePlatform, preview, NEO_SES and userCode. The count makes a new key
        // show up here.
        QCOMPARE(data.keys().size(), 4);

        // The live start goes only while streaming; other types send nothing.
        stage.main->UpdateChatSourceParams(chat, 3);
        // Type 3 is the live start, held back because nothing is streaming, and 7 stands for the
        // types that send nothing, so the count stays at 1.
        stage.main->UpdateChatSourceParams(chat, 7);
        QCOMPARE(params.received.size(), 1);
    }

    void visualizerGetsTheFirstMixerRow()
    {
        OBSSourceAutoRelease visualizer =
            obs_source_create("talvo_audio_visualizer_source", "Visualizer", nullptr, nullptr);
        // Returns the last command given to the source as JSON text, or a null string if it has
        // none.
        const auto command = [](obs_source_t *source) {
            OBSDataAutoRelease data = obs_source_get_private_data(source);
            return data ? QString::fromUtf8(obs_data_get_json(data)) : QString();
        };
        // Two conditions have to hold. The first call fails on the flag, the second on the
        // source's type, and only the third, with both met, leaves a command.
        stage.main->SetVisualizerDefaultAudioSource(obs_source_get_ref(visualizer), false);
        QCOMPARE(command(visualizer), QString());
        stage.main->SetVisualizerDefaultAudioSource(obs_source_get_ref(camera), true);
        QCOMPARE(command(camera), QString());

        stage.main->SetVisualizerDefaultAudioSource(obs_source_get_ref(visualizer), true);
        OBSDataAutoRelease data = obs_source_get_private_data(visualizer);
        QVERIFY(data);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(data, "method")), QStringLiteral("set_default_audio_source"));
        // Reading a missing string also gives an empty one, so this check is what shows that the
        // key was really set.
        QVERIFY(obs_data_has_user_value(data, "default_audio_source"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(data, "default_audio_source")), QString());
    }

    void sideBarUserPictureFallsBackToTheBlankProfile()
    {
        auto *user = stage.frame->findChild<QPushButton *>(QStringLiteral("user"));
        QVERIFY(user);
        // Cleared first, so an icon found afterwards can only have come from the call under test.
        user->setIcon(QIcon());
        tvc::test::LogCapture log;
        QVERIFY(stage.main->InitSideBarUserThumbnail());
        QVERIFY(log.contains(QStringLiteral("use talvo default thumbnail"), "launcher/login"));
        QVERIFY(!user->icon().isNull());
    }

    void sourceCountIsLoggedOnceAfterTheChanges()
    {
        tvc::test::LogCapture log;
        // Calls the slots directly, without real sources. The type name is used nowhere else in
        // the class, so its count starts from 0.
        for (int i = 0; i < 3; ++i)
            stage.main->onSourceCreated(QStringLiteral("tvc_counted"));
        stage.main->onSourceDestroyed(QStringLiteral("tvc_counted"));
        // The line is written some time after the changes, so that several in a row are reported
        // together.
        QVERIFY(tvc::test::waitFor([&log] { return log.count(QStringLiteral("[SOURCE-COUNT]"), "main/source") > 0; }));
        // Four changes give one line, and the count is 3 created less 1 destroyed, 2.
        QCOMPARE(log.count(QStringLiteral("[SOURCE-COUNT]"), "main/source"), 1);
        QCOMPARE(stage.main->sourceTypeCounts().value(QStringLiteral("tvc_counted")), 2);
    }
};

TVC_TEST_MAIN_STUDIO(tst_source_notices)
#include "tst_source_notices.moc"

// The sources' notifications, the engine reports and the stickers of the main window, in a real
// main frame under libobs: device notices once and after the first show, the ignored and silent
// messages, the machine's hashed target, a scene made on a worker thread, the plug-ins' action
// texts, the adapter reports, and sticker sources with their downloads and cache.
#include "ItemsTestStage.h"
#include "ServicesStandIn.h"
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "TVCAction.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "GiphyDownloader.h"
#include "TVCGipyStickerView.h"
#include "TVCTalvoSticker.h"
#include "frontkit-machine.h"
#include "paths.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "obs-ext-notify.h"
#include "usage-statistics.h"
#include "global-config.h"
#include "TestWindowWait.h"

#include <thread>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// The sender lambda registered in initTestCase appends under this lock, and the helpers below read
// and clear under it, so the list stays consistent whichever thread the sender is called on.
std::mutex g_sentMutex;
// One entry is one sent text, a JSON array that can hold several records. Parsing is left to
// sentRecords so that the sender does as little as possible while it holds the lock.
QStringList g_sent;

// Flattens the sent texts into one list in the order they arrived: a text with one record followed
// by a text with three gives four. A text that does not parse as a JSON array adds nothing, since
// array() is then empty. The result is a copy and can be used after the lock is gone.
QList<QJsonObject> sentRecords()
{
    std::lock_guard<std::mutex> lock(g_sentMutex);
    QList<QJsonObject> records;
    for (const QString &text : g_sent)
        for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array())
            records.append(value.toObject());
    return records;
}

// The list is shared by the whole run, so a test that counts records calls this just before the
// step it measures; otherwise records of earlier tests would be counted too.
void clearSent()
{
    std::lock_guard<std::mutex> lock(g_sentMutex);
    g_sent.clear();
}

// Picks the records whose event2 equals the given text exactly. sentRecords has already released
// the mutex when the loop runs, which matters because std::mutex must not be locked twice by one
// thread.
QList<QJsonObject> recordsOf(const QString &event2)
{
    QList<QJsonObject> found;
    for (const QJsonObject &record : sentRecords())
        if (record.value("event2").toString() == event2)
            found.append(record);
    return found;
}

} // namespace

// The per-source handlers reach the window through the application.
class TVCAppTestAccess {
public:
    // The cast is unchecked, so the running application object has to be a TVCApp. Passing null
    // detaches the window again.
    static void setMainWindow(TVCBasic *main) { static_cast<TVCApp *>(qApp)->mainWindow = main; }
};

// Qt Test runs the private slots in the order they are declared, and the tests share one stage, so
// the order is part of the design: the first test needs a frame that has not been shown, and later
// ones start from a new scene where earlier ones may have changed the current one. Notifications
// find their source by name, so a new test should give its sources names of their own.
class tst_source_notify : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

private slots:
    void initTestCase()
    {
        // The sender is registered and both ready calls are made before stage.start, so that
        // records sent while the frame starts can reach g_sent as well.
        tvc_register_action_sender(
            [](const QString &text) {
                std::lock_guard<std::mutex> lock(g_sentMutex);
                g_sent.append(text);
            },
            [] { return false; });
        tvc_action_sender_ready();
        tvc_action_deferred_ready();
        QVERIFY(stage.start(640, 360));
        // This has to follow stage.start, which provides the window, and come before a test source
        // raises a signal whose handler looks the window up.
        TVCAppTestAccess::setMainWindow(stage.main);
        stage.main->InitTVCCallbacks();
        // Test types take over the ids of the plug-ins, so obs_source_create works with these ids
        // without the real modules. The two dshow ids carry the camera icon; the sticker ids do
        // not.
        tvc::test::registerTestSource("dshow_input", OBS_ICON_TYPE_CAMERA);
        tvc::test::registerTestSource("dshow_input_obs", OBS_ICON_TYPE_CAMERA);
        tvc::test::registerTestSource("talvo_sticker_source");
        tvc::test::registerTestSource("talvo_sticker_reaction");
        stage.newScene("Scene");
    }

    void cleanupTestCase()
    {
        // The application lets go of the window before stop takes the stage down, so that it is
        // not left with a pointer to a window that is gone.
        TVCAppTestAccess::setMainWindow(nullptr);
        stage.stop();
    }

    // Runs first: the frame has not been shown yet.
    void deviceErrorsWaitForTheFirstShowAndComeOnce()
    {
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "Camera", nullptr, nullptr);
        // Raised by the source on a libobs thread, as the plug-in does.
        std::thread([&] { obs_source_signal_notify(camera, 3, 0); }).join();
        // The same message a second time, now called directly on the main thread. The join above
        // guarantees that the signal was raised first, and processEvents then delivers what was
        // queued, so the empty list below means held back and not merely late.
        stage.main->OnSourceNotifyAsync(QStringLiteral("Camera"), 3, 0);
        QCoreApplication::processEvents();
        QVERIFY(stage.main->sourceNotices().isEmpty());

        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
        const QString notice =
            QStringLiteral("Camera: ") + TVCApp::LocaleText("main.message.error.talvo.deviceexception");
        // Comparing whole lists checks the number as well as the text: two raises before the show
        // must give one alert. Taking it also empties the queue for the next step.
        QCOMPARE(tvc::test::takeQueuedAlerts(stage.main, 1), QStringList{notice});

        // Shown now: twice before the queue's timer fires is one alert.
        std::thread([&] {
            obs_source_signal_notify(camera, 3, 0);
            obs_source_signal_notify(camera, 3, 0);
        }).join();
        QCOMPARE(tvc::test::takeQueuedAlerts(stage.main, 1), QStringList{notice});
    }

    void ignoredAndSilentMessages()
    {
        OBSSourceAutoRelease other = obs_source_create("talvo_sticker_source", "NotACamera", nullptr, nullptr);
        tvc::test::LogCapture log;
        // 9 is dropped before the source is even looked up.
        stage.main->OnSourceNotifyAsync(QStringLiteral("Nobody"), 9, 0);
        stage.main->OnSourceNotifyAsync(QStringLiteral("NotACamera"), 9, 0);
        // The source does exist here, so the absence of the log line shows that the message number
        // alone stops the handling.
        QVERIFY(!log.contains(QStringLiteral("Recieved source exception from [NotACamera]. msg:9 code:0")));
        // A device error of a source that is no camera has no notice.
        stage.main->OnSourceNotifyAsync(QStringLiteral("NotACamera"), 3, 0);
        // The same wording with msg:3 does appear, which also proves that the text searched for
        // above is spelled as the log writes it.
        QVERIFY(log.contains(QStringLiteral("Recieved source exception from [NotACamera]. msg:3 code:0")));
        QCoreApplication::processEvents();
        // An empty list can be expected because the previous test took its alerts out of the
        // queue.
        QVERIFY(stage.main->sourceNotices().isEmpty());

        // The capture plug-in's camera has its own text.
        OBSSourceAutoRelease capture = obs_source_create("dshow_input_obs", "Capture", nullptr, nullptr);
        stage.main->OnSourceNotifyAsync(QStringLiteral("Capture"), 3, 0);
        QCOMPARE(tvc::test::takeQueuedAlerts(stage.main, 1),
                 QStringList{QStringLiteral("Capture: ") + TVCApp::LocaleText("main.message.error.deviceexception")});
    }

    void machineTargetIsSaltedAndStable()
    {
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "Camera 6", nullptr, nullptr);
        clearSent();
        // The same message twice gives two records, so that the target can be compared between two
        // separate computations.
        stage.main->OnSourceNotifyAsync(QStringLiteral("Camera 6"), 6, 0);
        stage.main->OnSourceNotifyAsync(QStringLiteral("Camera 6"), 6, 0);
        QTRY_COMPARE(recordsOf(QStringLiteral("SenseAR")).size(), 2);
        const QList<QJsonObject> records = recordsOf(QStringLiteral("SenseAR"));
        const QString target = records.first().value("targetId").toString();
        QCOMPARE(records.last().value("targetId").toString(), target);
        QCOMPARE(target.size(), 16);
        // A 64-bit hash written in hexadecimal has 16 digits, leading zeros included. The anchors
        // and the lower-case class also pin the format.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(target).hasMatch());
        // The target differs from the plain hash of the machine's address, so something besides
        // the address goes into it.
        QVERIFY(target != tvc_fnv1a_hex(tvc_get_mac_address()));
        // The usage statistics send the same salted form.
        const QJsonObject body = QJsonDocument::fromJson(tvc_analog_body({}, false).toUtf8()).object();
        // Both senders must derive the value in the same way; if one of them changed its salt, the
        // two reports could no longer be matched.
        QCOMPARE(body.value("hashMac").toString(), target);
        QCOMPARE(records.first().value("event1").toString(), QStringLiteral("init"));
        QCOMPARE(records.first().value("event3").toString(), QStringLiteral("v.7.3.2"));
    }

    void fnv1aKnownValues()
    {
        // With no bytes to mix in, FNV-1a returns its 64-bit offset basis unchanged.
        QCOMPARE(tvc_fnv1a_hex(QString()), QStringLiteral("cbf29ce484222325"));
        // One round: the basis is XORed with 0x61, so its last byte 25 becomes 44, and the result
        // is multiplied by the prime 0x100000001b3 modulo 2^64. FNV-1, which multiplies first,
        // gives another value, so this pins the order of the two steps.
        QCOMPARE(tvc_fnv1a_hex(QStringLiteral("a")), QStringLiteral("af63dc4c8601ec8c"));
    }

    // The plug-in's texts arrive in the record as they were, format characters included.
    void actionTextsAreValuesOnly()
    {
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "Actor", nullptr, nullptr);
        clearSent();
        // Percent sequences would be expanded, or read missing arguments, if the text were used as
        // a format string, and the quotes would break the JSON if it were pasted in without
        // escaping.
        const char *odd = "%s%n%d \"quoted\"";
        // After the message number the arguments are event1, event2, event3 and the target. The
        // odd text goes into event2, so the lookup below finds the record only if the text came
        // through unchanged.
        std::thread([&] { obs_ext_signal_source_action_notify(camera, 8, "plug", odd, "e3", "t%x"); }).join();
        QTRY_COMPARE(recordsOf(QString::fromUtf8(odd)).size(), 1);
        const QJsonObject record = recordsOf(QString::fromUtf8(odd)).first();
        QCOMPARE(record.value("event1").toString(), QStringLiteral("plug"));
        QCOMPARE(record.value("targetId").toString(), QStringLiteral("t%x"));
        // Other messages send nothing.
        stage.main->OnSourceActionNotify(QStringLiteral("Actor"), 9, "x", "nine", "z", "t");
        QCoreApplication::processEvents();
        QVERIFY(recordsOf(QStringLiteral("nine")).isEmpty());
    }

    // A type of no outside module: the plain warning with the plug-in's name; an empty name
    // shows nothing.
    void outsidePluginWarning()
    {
        // Answers the warnings with OK and collects their texts. The counts are compared straight
        // after the calls, without waiting, so a warning has to be shown and answered before the
        // call returns.
        tvc::test::AlertAnswer answer(QDialogButtonBox::Ok);
        stage.main->OnUsingThirdPartyPlugins(QString());
        QCOMPARE(answer.texts.size(), 0);
        stage.main->OnUsingThirdPartyPlugins(QStringLiteral("dshow_input"));
        QCOMPARE(answer.texts.size(), 1);
        QVERIFY(answer.texts.first().contains(
            TVCApp::LocaleText("Blacklist.ThirdParty.Plugins.Warning").arg(QStringLiteral("dshow_input"))));
        // States the condition for the plain warning: this type was registered by the test itself,
        // so libobs knows no external module for it and gives an empty name.
        QCOMPARE(QString::fromUtf8(obs_get_external_module_dll_name("dshow_input")), QString());
    }

    // A scene made on a worker thread while the main thread keeps libobs busy does not wait for it.
    void workerThreadSceneDoesNotDeadlock()
    {
        // Written by the worker and polled by the main thread without a lock, hence atomic.
        std::atomic<bool> done{false};
        std::thread worker([&done] {
            for (int i = 0; i < 5; ++i) {
                // A round makes a private scene, a named scene and a sticker source, and drops the
                // three references at its end, so creation and release both run beside the busy
                // main thread.
                OBSSceneAutoRelease scene = obs_scene_create_private(nullptr);
                OBSSceneAutoRelease named = obs_scene_create(QStringLiteral("Worker %1").arg(i).toUtf8().constData());
                OBSSourceAutoRelease sticker = obs_source_create("talvo_sticker_source",
                                                                 QStringLiteral("Worker sticker %1").arg(i).toUtf8().constData(),
                                                                 nullptr, nullptr);
            }
            done = true;
        });
        // The main thread holds libobs's graphics lock meanwhile, as a collection load does.
        QElapsedTimer timer;
        timer.start();
        // Runs until the worker has finished or 20 seconds have passed, so the main thread keeps
        // taking the graphics lock for as long as the worker is creating.
        while (!done && timer.elapsed() < 20000) {
            obs_enter_graphics();
            // Created while the graphics lock is held, so whatever the main window does on
            // creation runs under that lock. The reference is dropped at the closing brace, after
            // obs_leave_graphics.
            OBSSourceAutoRelease made = obs_source_create("dshow_input", nullptr, nullptr, nullptr);
            obs_leave_graphics();
        }
        worker.join();
        QVERIFY(done);
        // Work that the creations queued for the main thread runs here, after the worker has
        // dropped its references, so it must cope with sources that may already be gone.
        QCoreApplication::processEvents();
    }

    void rebuiltDeviceWithoutNamesIsUnknown()
    {
        stage.main->UpdateAdapater(QString(), QString());
        QCOMPARE(tvc_d3d_version_text(), QStringLiteral("Unknown"));
    }

    void engineCodes()
    {
        tvc::test::LogCapture log;
        stage.main->EngineNotifyMessage(1);
        QVERIFY(!log.contains(QStringLiteral("no tray icon for the message"), "main/outputs"));
        stage.main->EngineNotifyMessage(6);
        // The text is meant for the tray icon. Without one it goes to the log, where the test can
        // read it; the exact count also rules out a doubled message.
        QVERIFY(log.count(QStringLiteral("no tray icon for the message: %1")
                              .arg(TVCApp::LocaleText("talvo.engine.alert.rebuild.failed")))
                == 1);
    }

    void initRecordsCarryTheRenderer()
    {
        clearSent();
        stage.main->ReportGraphicsInfo();
        // Records can arrive after the call returns, so the test waits for both groups to be
        // complete before it reads them.
        QTRY_COMPARE(recordsOf(QStringLiteral("device")).size(), 3);
        QTRY_COMPARE(recordsOf(QStringLiteral("version")).size(), 3);
        QString gpu, directx;
        // The values are told apart by event3 and not by position, so the sending order is free to
        // change.
        for (const QJsonObject &record : sentRecords()) {
            if (record.value("event3") == QLatin1String("gpu"))
                gpu = record.value("targetId").toString();
            if (record.value("event3") == QLatin1String("directx_ver"))
                directx = record.value("targetId").toString();
            if (record.value("event3") == QLatin1String("mem"))
                QVERIFY(record.value("targetId").toString().endsWith(QLatin1String("MB")));
        }
        // Xvfb's renderer is Mesa's software one.
        QVERIFY2(!gpu.isEmpty() && gpu != QLatin1String("Microsoft Basic Render Driver"), qPrintable(gpu));
        QVERIFY2(directx.startsWith(QLatin1String("OpenGL ")), qPrintable(directx));
        // The reported name must come from the same source as the adapter list, not merely look
        // plausible.
        QVERIFY(tvc_video_adapter_names().contains(gpu));
    }

    // The row name is the code itself, so a failure names it. An empty number marks a code that
    // must send no record.
    void videoResetFailureCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("number");
        QTest::newRow("-6") << -6 << "4100";
        QTest::newRow("-3") << -3 << "4099";
        QTest::newRow("-2") << -2 << "4098";
        QTest::newRow("-1") << -1 << QString();
    }

    void videoResetFailureCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, number);
        clearSent();
        stage.main->InitEngineActionNotify(code);
        // Read at once, without waiting: the record has to be sent before InitEngineActionNotify
        // returns.
        const QList<QJsonObject> records = recordsOf(QStringLiteral("init"));
        if (number.isEmpty()) {
            QVERIFY(records.isEmpty());
            return;
        }
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value("resourceId").toString(), number);
        QCOMPARE(records.first().value("targetId").toString(), QStringLiteral("dxError"));
    }

    // ---- the update check against the local services
    void updateResults()
    {
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        // The address of the local services is written into the settings file that the product
        // reads, so this must come before the first CheckAppUpdate.
        QVERIFY(services.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
        // One row of the table: what the service offers, the result code expected from it, and
        // whether an alert is expected.
        struct Case {
            const char *name;
            QJsonObject offer; // empty: none
            int result;
            bool warned;
        };
        const QJsonObject optional{{"version", "99.0.0"}, {"updateType", "OPTIONAL"}, {"fileUrl", "http://127.0.0.1/f"}};
        const QJsonObject forced{{"version", "99.0.1"}, {"updateType", "FORCE"}, {"fileUrl", "http://127.0.0.1/g"}};
        const Case cases[] = {
            // ---- 1 an update (forced or not), 2 up to date
            {"up to date", QJsonObject(), 2, false},
            {"optional", optional, 1, false},
            {"forced", forced, 1, false},
        };
        for (const Case &c : cases) {
            // An offer is nested under its platform key. For the row without one the document is
            // left empty, so the check finds no WIN64 entry and must report 2.
            QVERIFY(services.writeStateDocument(QStringLiteral("update"),
                                                c.offer.isEmpty() ? QJsonObject()
                                                                  : QJsonObject{{"WIN64", c.offer}}));
            tvc::test::AlertAnswer answer(QDialogButtonBox::Ok);
            stage.main->CheckAppUpdate();
            // The result can be read directly because CheckAppUpdate does not return until its
            // answer has been handled.
            QVERIFY(!stage.main->isUpdateCheckRunning());
            QCOMPARE(stage.main->getCheckUpdateResult(), c.result);
            QCoreApplication::processEvents();
            QVERIFY2(answer.texts.isEmpty() == !c.warned, qPrintable(QString::fromUtf8(c.name) + answer.texts.join('|')));
        }
        // These two members keep the last offer, the forced 99.0.1, so the forced row has to stay
        // last in the table.
        QCOMPARE(stage.main->m_updateVersion, QStringLiteral("99.0.1"));
        QVERIFY(stage.main->m_updateForceUpdate);

        // A second check while one waits for its answer returns at once.
        QVERIFY(services.writeStateDocument(QStringLiteral("update"), QJsonObject()));
        const int before = services.requestsTo(QStringLiteral("/talvo_pc/api/app/update")).size();
        bool nested = false;
        // The zero timer fires inside the event loop in which the outer check waits for its
        // answer, so the inner call really meets a check in progress. Had it not fired there,
        // nested would still be false after the outer call.
        QTimer::singleShot(0, stage.main, [&] {
            stage.main->CheckAppUpdate();
            nested = true;
        });
        stage.main->CheckAppUpdate();
        QVERIFY(nested);
        // Two calls, one request: the inner call must not reach the service.
        QCOMPARE(services.requestsTo(QStringLiteral("/talvo_pc/api/app/update")).size(), before + 1);

        // No answer at all: undecided, and the network warning shows.
        services.stop();
        {
            // The surrounding block ends this answerer before the quiet one below is made, so the
            // two do not overlap and the alert is counted here alone.
            tvc::test::AlertAnswer answer(QDialogButtonBox::Ok);
            stage.main->CheckAppUpdate();
            QTRY_COMPARE(answer.texts.size(), 1);
            QVERIFY(answer.texts.first().contains(TVCApp::LocaleText("login.check.note.network")));
        }
        QCOMPARE(stage.main->getCheckUpdateResult(), 0);

        // Without an update address nothing is asked and nothing is said.
        QSettings ini(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        // sync writes the removal to disk, since CheckAppUpdate gets its address from the file and
        // not from this QSettings object.
        ini.remove(QStringLiteral("Services/APP_UPDATE_URL_ACT"));
        ini.sync();
        tvc::test::AlertAnswer quiet(QDialogButtonBox::Ok);
        stage.main->CheckAppUpdate();
        QCoreApplication::processEvents();
        QVERIFY(quiet.texts.isEmpty());
        QVERIFY(!stage.main->m_updateUndecided);
    }

    // ---- stickers
    void stickerNamesAreNumbered()
    {
        // The worker-thread scenes above may have become current.
        stage.newScene("Stickers");
        QStringList names;
        GiphyData data;
        data.id = QStringLiteral("abc");
        // Three additions of the same sticker. Source names must be unique, so the first takes the
        // plain name and the next ones get 2 and 3 appended.
        for (int i = 0; i < 3; ++i) {
            stage.main->AddStickerSource(QStringLiteral("/tmp/abc_original.gif"), data);
        }
        for (const char *name : {"test source", "test source 2", "test source 3"}) {
            OBSSourceAutoRelease source = obs_get_source_by_name(name);
            QVERIFY2(source, name);
            OBSDataAutoRelease settings = obs_source_get_settings(source);
            QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "file")), QStringLiteral("/tmp/abc_original.gif"));
            // 0 x 0 original: still added, at the canvas centre.
            obs_sceneitem_t *item = obs_scene_find_source(stage.scene, name);
            QVERIFY(item);
            // The stage was started at 640 x 360, so the centre is 320, 180. With a size of 0 x 0
            // there is no half width or height to subtract from it.
            vec2 pos;
            obs_sceneitem_get_pos(item, &pos);
            // The source list's arrival step may round the place to whole canvas pixels.
            QVERIFY2(qAbs(pos.x - 320.0f) <= 1.0f && qAbs(pos.y - 180.0f) <= 1.0f,
                     qPrintable(QStringLiteral("%1,%2").arg(pos.x).arg(pos.y)));
        }
    }

    // The side-bar button opens a sticker panel and, clicked again, closes it.
    void stickerPanelsToggle()
    {
        // Searches the top-level windows anew at every call, since the test holds no pointer to
        // the panel. It gives null until the first click has made one, which is why the first wait
        // tests the pointer too.
        const auto panel = []() -> TVCTalvoSticker * {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<TVCTalvoSticker *>(widget))
                    return found;
            return nullptr;
        };
        stage.main->OnTalvoStickerClicked();
        QTRY_VERIFY(panel() && panel()->isVisible());
        stage.main->OnTalvoStickerClicked();
        QTRY_VERIFY(!panel()->isVisible());
        stage.main->OnTalvoStickerClicked();
        QTRY_VERIFY(panel()->isVisible());
        // Closing the panel directly is the other way out. The check that follows dereferences the
        // panel, so closing may hide it but must not delete it.
        panel()->close();
        QTRY_VERIFY(!panel()->isVisible());
    }

    void reactionWithoutSizeHasNoTransform()
    {
        stage.newScene("Reaction");
        // Only the ids and the landscape video are filled in; no size is given, so there is
        // nothing from which to compute a place or a scale.
        StickerHandleResult result;
        result.data.id = QStringLiteral("r1");
        result.data.category = QStringLiteral("c1");
        result.landscapeVideo = QStringLiteral("/tmp/l.webm");
        stage.main->OnTALVOStickerApplied(result);
        obs_sceneitem_t *found = nullptr;
        // The callback returns false to stop at the first item. The scene was made just above, so
        // that item is the reaction.
        obs_scene_enum_items(stage.scene, [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            *static_cast<obs_sceneitem_t **>(param) = item;
            return false;
        }, &found);
        QVERIFY(found);
        // A borrowed pointer, valid while the item lives; the settings below do carry a reference
        // of their own and are therefore released.
        obs_source_t *source = obs_sceneitem_get_source(found);
        QCOMPARE(QString::fromUtf8(obs_source_get_id(source)), QStringLiteral("talvo_sticker_reaction"));
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "resourceId")), QStringLiteral("r1"));
        QVERIFY(obs_data_get_bool(settings, "loop"));
        vec2 pos, scale;
        obs_sceneitem_get_pos(found, &pos);
        obs_sceneitem_get_scale(found, &scale);
        // Position 0 and scale 1 are what libobs gives a new item, so the transform was left
        // alone.
        QCOMPARE(pos.x, 0.0f);
        QCOMPARE(scale.x, 1.0f);
        obs_sceneitem_remove(found);
    }

    // The file comes from the configured Giphy media host, whatever host the record names.
    void loadedStickerDownloadsItsFile()
    {
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        const QString ini = tvc_get_talvo_subpath(QStringLiteral("services.ini"));
        QVERIFY(services.writeServiceSettings(ini));
        // Makes a sticker source whose settings hold the Giphy record but no file, the state in
        // which a download is needed.
        const auto loadSticker = [](const char *name, const char *id) {
            OBSDataAutoRelease settings = obs_data_create();
            obs_data_set_string(settings, "id", id);
            obs_data_set_int(settings, "original_width", 10);
            obs_data_set_int(settings, "original_height", 10);
            // For id xyz the path and query are /media/xyz/giphy.gif?cid=c1. The host is replaced
            // by the configured address, so the local service sees /giphy/media/xyz/giphy.gif with
            // the query cid=c1.
            const QByteArray url = QByteArray("https://media2.giphy.example/media/") + id + "/giphy.gif?cid=c1";
            obs_data_set_string(settings, "original_url", url.constData());
            // As a collection load makes it: on the main thread, with its Giphy record.
            return OBSSourceAutoRelease(obs_source_create("talvo_sticker_source", name, settings, nullptr));
        };
        const auto fileOf = [](obs_source_t *source) {
            OBSDataAutoRelease settings = obs_source_get_settings(source);
            return QString::fromUtf8(obs_data_get_string(settings, "file"));
        };

        OBSSourceAutoRelease sticker = loadSticker("Loaded", "xyz");
        // Checked before events are processed: creating the source on the main thread must itself
        // register the download.
        QVERIFY(stage.main->pendingStickerDownloads() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(fileOf(sticker).endsWith(QLatin1String("original.gif")), 20000);
        QFile file(fileOf(sticker));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("GIF89a"));
        const QList<QJsonObject> asked = services.requestsTo(QStringLiteral("/giphy/media/xyz/giphy.gif"), "GET");
        // Exactly one request, so the creation and the later update of the settings must not both
        // start a download.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().value("query").toString(), QStringLiteral("cid=c1"));

        // Without the address nothing is fetched and the source keeps no file.
        QSettings settings(ini, QSettings::IniFormat);
        // The local services keep running, so a request that was sent all the same would show up
        // in their log.
        settings.remove(QStringLiteral("Services/GiphyMediaAddress"));
        settings.sync();
        // Only the sticker's requests count: the studio reports to the services meanwhile.
        const auto giphyRequests = [&services]() {
            const QList<QJsonObject> all = services.requestLog();
            return std::count_if(all.cbegin(), all.cend(), [](const QJsonObject &line) {
                return line.value("path").toString().startsWith(QLatin1String("/giphy/"));
            });
        };
        const auto before = giphyRequests();
        tvc::test::LogCapture log;
        OBSSourceAutoRelease unset = loadSticker("Unconfigured", "abc");
        // The entry disappears once the attempt is over, refused or not. The test still holds the
        // source, so its address cannot pass to another source during the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!stage.main->stickerDownloads.count(unset.Get()), 20000);
        QVERIFY(log.contains(QStringLiteral("sticker download refused: the Giphy media address is not configured")));
        QVERIFY(fileOf(unset).isEmpty());
        QCOMPARE(giphyRequests(), before);
    }

    void resultForDestroyedSourceChangesNothing()
    {
        OBSSourceAutoRelease gone = obs_source_create("talvo_sticker_source", "Gone", nullptr, nullptr);
        // Kept as a plain number for looking up the map and filling the result; it is not
        // dereferenced after the source has been released.
        obs_source_t *address = gone.Get();
        QVERIFY(stage.main->stickerDownloads.count(address));
        obs_source_remove(gone);
        gone = nullptr;
        TaskResponData result;
        // A download result names its source by address. This one carries no userData, so the
        // callback has to manage with the address and the entry stored for it.
        result.taskData.userValue = qint64(reinterpret_cast<uintptr_t>(address));
        result.filePath = QStringLiteral("/tmp/late_original.gif");
        stage.main->OnStickerDownloadCallback(result);
        QVERIFY(!stage.main->stickerDownloads.count(address));
        // Whatever source lives at that address now keeps its settings.
        bool stillSet = true;
        // Returning true continues the enumeration, so the flag drops if one of the listed sources
        // received the late path.
        obs_enum_sources([](void *param, obs_source_t *source) {
            OBSDataAutoRelease settings = obs_source_get_settings(source);
            if (QString::fromUtf8(obs_data_get_string(settings, "file")) == QLatin1String("/tmp/late_original.gif"))
                *static_cast<bool *>(param) = false;
            return true;
        }, &stillSet);
        QVERIFY(stillSet);
    }

    // A new sticker source in the place of a freed one still asks for its file, and a late
    // result of the freed one does not reach it. The freed one's entry is planted at the new
    // source's address, as the allocator leaves it when it gives the new source that memory.
    void reusedAddressIsANewSource()
    {
        // A weak reference keeps libobs's small control record alive but not the source, so it
        // stays usable as an identity after the inner block has released the source.
        OBSWeakSourceAutoRelease freed;
        {
            OBSSourceAutoRelease old = obs_source_create("talvo_sticker_source", "Old", nullptr, nullptr);
            freed = obs_source_get_weak_source(old);
        }
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "original_width", 4);
        obs_data_set_int(settings, "original_height", 4);
        obs_data_set_string(settings, "id", "reuse");
        OBSSourceAutoRelease fresh = obs_source_create("talvo_sticker_source", "New", settings, nullptr);
        obs_source_t *address = fresh.Get();
        // Overwrites the entry that creating the fresh source made. The key now matches the fresh
        // source while the weak reference still belongs to the old one.
        stage.main->stickerDownloads[address] = OBSWeakSource(freed.Get());
        // A check of the key alone would take the download as already running. The entry's weak
        // reference has to be compared as well, and replaced when it belongs to another source.
        stage.main->CreateStickerDownloader(OBSSource(address));
        QVERIFY(stage.main->stickerDownloads.count(address));
        // Turning the stored weak reference into a strong one gives null for a freed source, so
        // equality with fresh proves that the entry was renewed.
        OBSSourceAutoRelease held = obs_weak_source_get_source(stage.main->stickerDownloads.at(address));
        QCOMPARE(held.Get(), fresh.Get());

        TaskResponData stale;
        stale.taskData.userValue = qint64(reinterpret_cast<uintptr_t>(address));
        // userData carries the weak reference's pointer value as a second identity. Here the
        // address matches the fresh source but the weak reference does not, so the result must be
        // dropped.
        stale.taskData.userData = QVariant::fromValue(quint64(reinterpret_cast<uintptr_t>(freed.Get())));
        stale.filePath = QStringLiteral("/tmp/stale_original.gif");
        stage.main->OnStickerDownloadCallback(stale);
        OBSDataAutoRelease after = obs_source_get_settings(fresh);
        QVERIFY(QString::fromUtf8(obs_data_get_string(after, "file")).isEmpty());
        // The fresh source's own result still reaches it.
        TaskResponData own;
        own.taskData.userValue = qint64(reinterpret_cast<uintptr_t>(address));
        // The same address as in the stale result, but with the weak reference now stored in the
        // map. That difference alone decides that the file path is accepted.
        own.taskData.userData =
            QVariant::fromValue(quint64(reinterpret_cast<uintptr_t>(stage.main->stickerDownloads.at(address).Get())));
        own.filePath = QStringLiteral("/tmp/own_original.gif");
        stage.main->OnStickerDownloadCallback(own);
        OBSDataAutoRelease updated = obs_source_get_settings(fresh);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(updated, "file")), own.filePath);
    }

    void cacheCleanUpKeepsFilesInUse()
    {
        const QDir cache(TVCBasic::StickerCacheFolder());
        QVERIFY(QDir().mkpath(cache.path()));
        // Makes a one-byte file and reports false if it cannot be opened or written, so a broken
        // set-up fails here and not in the clean-up checks.
        const auto touch = [&cache](const QString &name) {
            QFile file(cache.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
        };
        // The shared pair is used by live sources, the other file by a stored collection and the
        // stale pair by nobody. CAPS_original.GIF and notes.txt are unused as well but must stay,
        // so being unused is not enough for removal.
        for (const char *name : {"shared_original.gif", "shared_thumbnail.gif", "CAPS_original.GIF", "other_original.gif",
                                 "stale_original.gif", "stale_thumbnail.gif", "notes.txt"})
            QVERIFY(touch(QString::fromUtf8(name)));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "file", cache.filePath(QStringLiteral("shared_original.gif")).toUtf8().constData());
        OBSSourceAutoRelease first = obs_source_create("talvo_sticker_source", "Shared 1", settings, nullptr);
        OBSSourceAutoRelease second = obs_source_create("talvo_sticker_source", "Shared 2", settings, nullptr);
        // Another collection's file names its sticker.
        char scenes[512];
        QVERIFY(GetConfigPath(scenes, sizeof(scenes), "TalvoCast/basic/scenes") > 0);
        QVERIFY(QDir().mkpath(QString::fromUtf8(scenes)));
        QFile other(QDir(QString::fromUtf8(scenes)).filePath(QStringLiteral("Other.json")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        // The smallest collection that names a file: a sources array with the sticker's id and the
        // file in its settings.
        const QJsonObject sticker{{"id", "talvo_sticker_source"},
                                  {"settings", QJsonObject{{"file", cache.filePath(QStringLiteral("other_original.gif"))}}}};
        other.write(QJsonDocument(QJsonObject{{"sources", QJsonArray{sticker}}}).toJson());
        // Closed before the clean-up so that the buffered text is on disk when the collection is
        // read.
        other.close();

        stage.main->ClearUnusedStickerCache();
        // shared_thumbnail.gif is named by no source; it stays because the original with the same
        // stem is in use.
        for (const char *kept : {"shared_original.gif", "shared_thumbnail.gif", "CAPS_original.GIF", "other_original.gif",
                                 "notes.txt"})
            QVERIFY2(cache.exists(QString::fromUtf8(kept)), kept);
        QVERIFY(!cache.exists(QStringLiteral("stale_original.gif")));
        QVERIFY(!cache.exists(QStringLiteral("stale_thumbnail.gif")));
        // Removed again so that it does not remain among the scene collections.
        other.remove();
    }
};

TVC_TEST_MAIN_STUDIO(tst_source_notify)
#include "tst_source_notify.moc"

// The main window's libobs signal handlers: real libobs signals, raised on a libobs-like thread
// or on the main thread, reach the window's slots by name, once, on the main thread.
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "ObsStockModule.h"
#include "ObsTestSource.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "obs-ext.h"
#include "usage-statistics.h"

#include <obs.hpp>

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <functional>
#include <mutex>
#include <thread>

namespace {

// Raises real libobs signals and checks which slots of the main window are invoked, with which
// arguments, how often and on which thread. SlotProbe takes the window's place: InitTVCCallbacks
// hooks up the handlers, and their calls by name land in its slots, which do nothing but record.
// Most signals are raised on a short-lived thread that is joined at once, so the invocation is
// then still queued and shows only after the main thread has run its events. The codec report
// leaves by another way, the status client, whose posts are kept in a list under a mutex.
const char *kAudioId = "tvc_signal_audio";
const char *kPlainId = "tvc_signal_plain";

// Runs the call on a thread of its own, as libobs raises most signals.
void onWorker(const std::function<void()> &call)
{
    std::thread worker(call);
    // After the join the call has finished, so lambdas may capture the caller's locals by
    // reference, and whatever has not arrived yet can only be queued.
    worker.join();
}

// A null source gives an empty name, so a slot can record it like any other.
QString nameOf(const OBSSource &source)
{
    return QString::fromUtf8(source ? obs_source_get_name(source) : "");
}

struct Post {
    QString path;
    QJsonObject body;
    QThread *thread;
};
// Posts may be recorded on one thread while the test polls the list from another, so each access
// to g_posts takes this lock.
std::mutex g_postsMutex;
QList<Post> g_posts;

void recordPost(const QString &path, const QString &body)
{
    std::lock_guard<std::mutex> lock(g_postsMutex);
    // The thread is noted here, inside the callback, since that is what the test checks. A body
    // that is not a JSON object is stored as an empty one.
    g_posts.append({path, QJsonDocument::fromJson(body.toUtf8()).object(), QThread::currentThread()});
}

// Fills the second callback that the registration takes; it hands back a default request.
tvc::http::Request noRequest(const QString &)
{
    return {};
}

} // namespace

// The window with each slot the handlers call by name recorded: the same names and arguments
// as the window's own slots, which they hide for the meta-object lookup.
class SlotProbe : public TVCBasic {
    Q_OBJECT

public:
    struct Call {
        QString slot;
        QString detail;
        QThread *thread;
    };
    // Without a lock, as the slots are expected to run on the main thread, which also reads the
    // list. The thread stored with each call shows whether that held.
    QList<Call> calls;

    // Counts the calls whose slot and detail both match exactly; each comparison adds 0 or 1.
    int count(const QString &slot, const QString &detail) const
    {
        int n = 0;
        for (const Call &call : calls)
            n += call.slot == slot && call.detail == detail;
        return n;
    }
    // Also true for an empty list, so it says something only after the expected calls have been
    // counted.
    bool allOnMainThread() const
    {
        for (const Call &call : calls) {
            if (call.thread != qApp->thread())
                return false;
        }
        return true;
    }

public slots:
    void onSourceCreated(const QString &id) { record("onSourceCreated", id); }
    void onSourceDestroyed(const QString &id) { record("onSourceDestroyed", id); }
    void RemoveScene(OBSSource source) { record("RemoveScene", nameOf(source)); }
    void RenameSources(OBSSource source, QString newName, QString prevName)
    {
        // The slot receives the new name before the previous one, but the detail reads in order of
        // time. For a source renamed from Plain it is "Renamed:Plain->Renamed", starting with the
        // name the source has now.
        record("RenameSources", nameOf(source) + ':' + prevName + "->" + newName);
    }
    void ActivateAudioSource(OBSSource source) { record("ActivateAudioSource", nameOf(source)); }
    void DeactivateAudioSource(OBSSource source) { record("DeactivateAudioSource", nameOf(source)); }
    // The spelling of the slot is part of the lookup by name and has to stay the same here, in the
    // window and in the list of signatures below.
    void UpdateAdapater(QString adapter, QString dx) { record("UpdateAdapater", adapter + '/' + dx); }
    void OnSourceActionNotify(QString name, int msg, QString e1, QString e2, QString e3, QString target)
    {
        // The last four texts are filled in by one arg() call, so a percent sign in one of them is
        // not taken for a placeholder. An empty text leaves two spaces in a row.
        record("OnSourceActionNotify", QStringLiteral("%1 %2 %3 %4 %5 %6").arg(name).arg(msg).arg(e1, e2, e3, target));
    }
    void EngineNotifyMessage(int code) { record("EngineNotifyMessage", QString::number(code)); }

private:
    void record(const char *slot, const QString &detail)
    {
        calls.append({QString::fromLatin1(slot), detail, QThread::currentThread()});
    }
};

class tst_signals : public QObject {
    Q_OBJECT

    SlotProbe *probe = nullptr;

    // Waits for the call, lets everything queued arrive, and checks it came exactly once.
    void expectOnce(const QString &slot, const QString &detail)
    {
        QTRY_VERIFY2(probe->count(slot, detail) > 0, qPrintable(slot + ' ' + detail));
        // The wait above ends at the first match. Sending what is still queued lets a second,
        // unwanted invocation arrive before the count is compared with 1.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(probe->count(slot, detail), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        // Supplies color_source_v3, the video-only source of conditionsHoldTheCallBack.
        QVERIFY(tvc::test::loadStockModule("image-source"));
        // The two ids differ in the audio flag, so one type can raise audio activation and the
        // other serves for plain creation, renaming and removal.
        tvc::test::registerTestSource(kAudioId, OBS_ICON_TYPE_UNKNOWN, OBS_SOURCE_AUDIO);
        tvc::test::registerTestSource(kPlainId);
        tvc_register_status_client(recordPost, noRequest);
        probe = new SlotProbe;
        // Comes last, when libobs is running and the source types exist; signals raised before
        // this call are not recorded.
        probe->InitTVCCallbacks();
    }

    void cleanupTestCase()
    {
        delete probe;
        probe = nullptr;
        // An output channel holds a reference to its source, so the channels are emptied before
        // libobs shuts down.
        for (int channel = 0; channel < MAX_CHANNELS; ++channel)
            obs_set_output_source(channel, nullptr);
        tvc::test::shutdownObs();
    }

    // Runs after each test function and each data row. expectOnce counts from the start of the
    // list, so a call left over from an earlier function would spoil it.
    void cleanup() { probe->calls.clear(); }

    // The invocations are by name: each must name a slot the window declares.
    void handlersNameDeclaredSlots_data()
    {
        QTest::addColumn<QString>("signature");
        for (const char *slot : {"RemoveScene(OBSSource)", "RenameSources(OBSSource,QString,QString)",
                                 "ActivateAudioSource(OBSSource)", "DeactivateAudioSource(OBSSource)",
                                 "UpdateAdapater(QString,QString)",
                                 "OnSourceActionNotify(QString,int,QString,QString,QString,QString)",
                                 "EngineNotifyMessage(int)"})
            QTest::newRow(slot) << QString::fromLatin1(slot);
    }
    void handlersNameDeclaredSlots()
    {
        QFETCH(QString, signature);
        // Asks the meta-object of TVCBasic and not that of the probe, which declares these slots
        // itself and would always answer yes. indexOfSlot needs the normalised form, without
        // spaces or const references.
        QVERIFY(TVCBasic::staticMetaObject.indexOfSlot(signature.toLatin1().constData()) >= 0);
    }

    void eachSignalReachesItsSlotOnceOnTheMainThread()
    {
        tvc::test::LogCapture log;
        OBSSourceAutoRelease plain;
        onWorker([&plain] { plain = obs_source_create(kPlainId, "Plain", nullptr, nullptr); });
        // Creation and destruction report the type id, not the source's name.
        expectOnce("onSourceCreated", kPlainId);

        onWorker([&plain] { obs_source_set_name(plain, "Renamed"); });
        expectOnce("RenameSources", "Renamed:Plain->Renamed");
        QVERIFY(log.contains("Source 'Plain' renamed to 'Renamed'", "main/source"));

        // Drops the only reference the test holds, which lets libobs destroy the source.
        onWorker([&plain] { plain = nullptr; });
        expectOnce("onSourceDestroyed", kPlainId);

        OBSSourceAutoRelease mic = obs_source_create(kAudioId, "Mic", nullptr, nullptr);
        // Putting the source on an output channel makes it active, and with its audio on this
        // counts as an audio activation.
        onWorker([&mic] { obs_set_output_source(1, mic); });
        expectOnce("ActivateAudioSource", "Mic");
        onWorker([&mic] { obs_source_set_audio_active(mic, false); });
        expectOnce("DeactivateAudioSource", "Mic");
        onWorker([&mic] { obs_source_set_audio_active(mic, true); });
        // Compares with a total of 2, one from the channel and one from switching audio back on;
        // expectOnce would insist on 1. Taking the source off the channel completes the second
        // deactivation in the same way.
        QTRY_COMPARE(probe->count("ActivateAudioSource", "Mic"), 2);
        onWorker([] { obs_set_output_source(1, nullptr); });
        QTRY_COMPARE(probe->count("DeactivateAudioSource", "Mic"), 2);

        onWorker([] { obs_ext_signal_device_rebuilt("llvmpipe", "GL 4.5"); });
        expectOnce("UpdateAdapater", "llvmpipe/GL 4.5");
        onWorker([&mic] { obs_ext_signal_source_action_notify(mic, 3, "a", "b", nullptr, "t"); });
        // The null third text arrives empty, hence the two spaces before "t".
        expectOnce("OnSourceActionNotify", "Mic 3 a b  t");
        onWorker([] { obs_ext_signal_engine_notify(77); });
        expectOnce("EngineNotifyMessage", "77");

        QVERIFY(probe->allOnMainThread());
    }

    // The codec report goes out as a usage event from the main thread, without the machine fields.
    void codecUseSendsTheUsageEvent()
    {
        {
            std::lock_guard<std::mutex> lock(g_postsMutex);
            // Earlier tests may have caused posts of their own, and the size is compared with
            // exactly 1 below.
            g_posts.clear();
        }
        onWorker([] { obs_ext_signal_analog_codec("hevc", "encode", true); });
        // The lock is taken anew for each poll and given up in between. Holding it while the
        // events run would block recordPost, which needs it on this same thread.
        QTRY_VERIFY([] {
            std::lock_guard<std::mutex> lock(g_postsMutex);
            return !g_posts.isEmpty();
        }());
        std::lock_guard<std::mutex> lock(g_postsMutex);
        QCOMPARE(g_posts.size(), 1);
        const Post post = g_posts.first();
        QCOMPARE(post.thread, qApp->thread());
        QVERIFY2(post.path.endsWith("/talvopc/license/codec"), qPrintable(post.path));
        QCOMPARE(post.body.value("codec").toString(), QStringLiteral("hevc"));
        QCOMPARE(post.body.value("encodeDecode").toString(), QStringLiteral("encode"));
        QCOMPARE(post.body.value("hw").toVariant().toBool(), true);
        QVERIFY(!post.body.contains("envCpu"));
    }

    // Raised on the main thread, as when the window itself removes a scene: still one turn later.
    void removedSceneInvokesRemoveSceneOneTurnLater()
    {
        OBSSceneAutoRelease scene = obs_scene_create("Gone Scene");
        OBSSourceAutoRelease plain = obs_source_create(kPlainId, "Gone Plain", nullptr, nullptr);
        // A removed source that is not a scene must not lead to RemoveScene; the last line checks
        // that.
        obs_source_remove(plain);
        obs_source_remove(obs_scene_get_source(scene));
        // Still 0 although the signal was raised on the main thread: the invocation is queued, not
        // called directly.
        QCOMPARE(probe->count("RemoveScene", "Gone Scene"), 0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(probe->count("RemoveScene", "Gone Scene"), 1);
        QCOMPARE(probe->count("RemoveScene", "Gone Plain"), 0);
    }

    // Conditions that hold the call back: a video-only source's (de)activation, and the audio
    // activation of a source that is not active. The audio deactivation always goes through.
    void conditionsHoldTheCallBack()
    {
        OBSDataAutoRelease settings = obs_data_create();
        OBSSourceAutoRelease colour = obs_source_create("color_source_v3", "Colour", settings, nullptr);
        QVERIFY(colour);
        std::atomic<int> activations{0};
        // The probe is expected to see nothing of this source, so a listener of the test's own
        // proves that the activation really took place.
        OBSSignal seen(obs_source_get_signal_handler(colour), "activate",
                       [](void *data, calldata_t *) { ++*static_cast<std::atomic<int> *>(data); }, &activations);
        onWorker([&colour] { obs_set_output_source(2, colour); });
        QTRY_COMPARE(activations.load(), 1);
        onWorker([] { obs_set_output_source(2, nullptr); });

        OBSSourceAutoRelease idle = obs_source_create(kAudioId, "Idle Mic", nullptr, nullptr);
        // This source is on no output channel and so not active. Switching its audio off must come
        // through, switching it on must be held back.
        onWorker([&idle] {
            obs_source_set_audio_active(idle, false);
            obs_source_set_audio_active(idle, true);
        });
        // This signal was raised after those of the colour source, so waiting for it gives any
        // unwanted earlier call time to arrive before the counts of 0 are checked.
        expectOnce("DeactivateAudioSource", "Idle Mic");

        QCOMPARE(probe->count("ActivateAudioSource", "Colour"), 0);
        QCOMPARE(probe->count("DeactivateAudioSource", "Colour"), 0);
        QCOMPARE(probe->count("ActivateAudioSource", "Idle Mic"), 0);
    }

    // The code is logged on the raising thread, before (and whatever) the window does with it.
    void engineNotificationLogsItsCode()
    {
        tvc::test::LogCapture log;
        onWorker([] { obs_ext_signal_engine_notify(4242); });
        // No wait is needed: the line is written on the raising thread, which has been joined,
        // while the slot's call is still in the queue.
        QVERIFY(log.contains("Engine notify code:4242", "main/notice"));
        QCOMPARE(probe->count("EngineNotifyMessage", "4242"), 0);
        expectOnce("EngineNotifyMessage", "4242");
    }
};

TVC_TEST_MAIN_STUDIO(tst_signals)

#include "tst_signals.moc"

// The manager's side of the messages: what each incoming message does to the renderer and the
// capture (stand-ins that record their calls), the coalescing of pending messages, the exact
// outgoing bodies and the renderer events' messages.
#include "PipeMessageType.h"
#include "SessionMessages.h"
#include "TVCCamEffectMgr.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <stdexcept>

namespace {

// One log for the fake renderer and the fake capture, so a test can compare the order of calls
// across both. Handlers write to it from the manager's message thread while the test reads, hence
// the mutex.
QMutex g_callsMutex;
QStringList g_calls;

void record(const QString &call)
{
    QMutexLocker lock(&g_callsMutex);
    g_calls.append(call);
}

QStringList calls()
{
    QMutexLocker lock(&g_callsMutex);
    return g_calls;
}

// Takes the media calls and drops them. The fake renderer has to hand out a real object as its
// sink, but no test here looks at frames.
struct FakeSink : TVCICamDataCallback {
    void OnAudioData(AVFrame *) override {}
    void SetAudioFormat(std::int32_t, std::int32_t, std::int32_t) override {}
    void OnVideoData(const video_data *) override {}
    void SetColorInfo(std::int32_t, std::int32_t, std::uint8_t, std::uint8_t) override {}
    void SetVideoDelay(std::int32_t, std::uint8_t) override {}
    void OnDeviceRestart() override {}
    void OnFirstVideoFrame(std::uint8_t, std::uint64_t, const std::string &) override {}
};

// Writes each command down as a line of text with its arguments. Init, Uninit and the getters
// leave no line, so starting the manager adds nothing to the log that the tests compare in full.
struct FakeRender : TVCIRender {
    TVCIRenderCallback *callback = nullptr;
    std::int32_t Init(const render_init_info *) override { return 0; }
    void Uninit() override {}
    std::shared_ptr<TVCICamDataCallback> GetCamDataCallback() override { return std::make_shared<FakeSink>(); }
    bool EnableFilter(FILTER_TYPE type, const std::string &settings) override
    {
        // The settings are filled in last, so a percent sign and digit inside them cannot be taken
        // for a placeholder.
        record(QStringLiteral("enable %1 %2").arg(type).arg(QString::fromStdString(settings)));
        return true;
    }
    void DisableFilter(FILTER_TYPE type) override { record(QStringLiteral("disable %1").arg(type)); }
    void SetRenderCallback(TVCIRenderCallback *c) override { callback = c; }
    bool UpdateAdapterLuid(const std::int32_t *luid) override
    {
        // The low part travels in a signed 32-bit slot. Cast back to unsigned, the bits of
        // 4294967295 print as that number and not as -1, while the high part keeps its sign.
        record(QStringLiteral("luid %1 %2").arg(std::uint32_t(luid[0])).arg(luid[1]));
        return true;
    }
    std::u16string GetCurrentAdapterName() override { return u"llvmpipe"; }
    std::string GetVideoAdapter() override { return "llvmpipe"; }
    void SetDeinterlace(std::int32_t mode, std::int32_t order) override
    {
        record(QStringLiteral("deinterlace %1 %2").arg(mode).arg(order));
    }
    void SetRenderFps(std::int32_t fps) override { record(QStringLiteral("fps %1").arg(fps)); }
};

// The capture's counterpart, with two ways to disturb the message thread: the settings text
// "throw" raises an exception, and the gate holds the video device list until the test releases
// it.
struct FakeCapture : TVCDShowCapture {
    QSemaphore *gate = nullptr; // the device list waits on it when set
    void UpdateSettings(const std::string &s) override
    {
        // Recorded before the throw, so a test can see that the handler was reached.
        record("settings " + QString::fromStdString(s));
        if (s == "throw")
            throw std::runtime_error("bad settings");
    }
    void SetActive(bool active) override { record(QStringLiteral("active %1").arg(active)); }
    bool IsActive() override { return true; }
    void OpenDialog(int type, uintptr_t parent) override { record(QStringLiteral("dialog %1 %2").arg(type).arg(parent)); }
    void GetVideoDevices(std::vector<DShow::VideoDevice> &) override
    {
        // Recorded before the wait, so a test that sees this line knows the message thread is in
        // this call and will stay there until the gate opens.
        record("video devices");
        if (gate)
            gate->acquire();
    }
    void GetAudioDevices(std::vector<DShow::AudioDevice> &) override { record("audio devices"); }
    void OnDeviceChange() override {}
    void UpdateAudioConfig(const std::string &s) override { record("audio " + QString::fromStdString(s)); }
    void SetDefaultFrameInterval(int64_t) override {}
    void SetSourceName(const std::string &) override {}
};

// The real manager with its surroundings replaced: the factories return the fakes, outgoing
// messages go into a list instead of a pipe, and the alive checks answer true because no camera
// source or main window exists here. Messages enter through the same callback a pipe endpoint
// would use.
class TestManager : public TVCCamEffectMgr {
public:
    TestManager() : TVCCamEffectMgr("{g}", "", "", nullptr, 0, 0, 0, "Camera") {}
    std::shared_ptr<FakeRender> render = std::make_shared<FakeRender>();
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    mutable QMutex sentMutex;
    QList<QPair<std::uint32_t, QString>> sent;

    // Hands over a body the way it comes off the pipe: the length counts the closing NUL, and a
    // null body gives length 0 with a null pointer.
    void receive(std::uint32_t type, const char *body)
    {
        const std::uint32_t length = body ? std::uint32_t(std::strlen(body) + 1) : 0;
        std::shared_ptr<char[]> bytes;
        if (length) {
            bytes.reset(new char[length]);
            std::memcpy(bytes.get(), body, length);
        }
        OnPipeMessageReceived({kPipeMessageMagic, type, length}, bytes);
    }
    QList<QPair<std::uint32_t, QString>> sentList() const
    {
        QMutexLocker lock(&sentMutex);
        return sent;
    }

protected:
    std::shared_ptr<TVCIRender> MakeRender() override { return render; }
    std::shared_ptr<TVCDShowCapture> MakeCapture(std::shared_ptr<TVCICamDataCallback>) override { return capture; }
    bool SendMessage(std::uint32_t type, const std::string *body, bool) override
    {
        // Heartbeats depend on time and would make the number of sent messages unpredictable, so
        // they are left out of the list.
        if (type == PIPE_MSG_HEARTBEAT)
            return true;
        QMutexLocker lock(&sentMutex);
        // A missing body is stored as a null QString, which compares equal to an empty one, so the
        // list does not tell the two apart.
        sent.append({type, body ? QString::fromStdString(*body) : QString()});
        return true;
    }
    bool IsCameraSourceAlive() override { return true; }
    bool IsMainWindowAlive() override { return true; }
    void PostDestroy() override {}
};

} // namespace

class TestSessionMessages : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // The manager's named events live in the entry's private runtime folder (its short path
        // leaves room for their socket names).
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    // Runs before every test function and every data row, so each starts with an empty log.
    void init()
    {
        QMutexLocker lock(&g_callsMutex);
        g_calls.clear();
    }

    // Each row gives one incoming message and the complete list of calls it must cause. An empty
    // list means that the message must have no effect.
    void handlers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char *name, int type, const QString &body, const QStringList &expected) {
            QTest::newRow(name) << type << body << expected;
        };
        const QString beauty = R"({"enable":true,"white":30})";
        // One message drives two filters, 1 and then 2, and both receive the body's text
        // unchanged.
        row("beauty on: beauty, then skin", 16, beauty, {"enable 1 " + beauty, "enable 2 " + beauty});
        // The string "true" is not the JSON value true, so it counts as off.
        row("beauty \"true\" switches off", 16, R"({"enable":"true"})", {"disable 1", "disable 2"});
        // Broken JSON must leave the filters as they are, which differs from valid JSON without
        // the key: the next row switches its filter off.
        row("beauty not JSON: dropped", 16, "{enable", {});
        row("segmentation without key: off", 17, "{}", {"disable 4"});
        row("segmentation on", 17, R"({"vb_enable":true})", {R"(enable 4 {"vb_enable":true})"});
        row("auto beauty on", 18, R"({"enable":true})", {R"(enable 8 {"enable":true})"});
        // A number with a fraction is not rounded to 30; it counts as no integer and gives 0.
        row("fps 29.97 is 0", 21, R"({"render_fps":29.97})", {"fps 0"});
        row("fps 30", 21, R"({"render_fps":30})", {"fps 30"});
        row("fps not JSON: nothing", 21, "x", {});
        // The largest unsigned 32-bit value must survive as the low part, while a negative low
        // part, as in the next row, becomes 0.
        row("luid bounds", 20, R"({"low_part":4294967295,"high_part":-1})", {"luid 4294967295 -1"});
        row("luid low -5 is 0", 20, R"({"low_part":-5,"high_part":7})", {"luid 0 7"});
        row("deinterlace", 23, R"({"deinterlace_mode":2,"deinterlace_order":1})", {"deinterlace 2 1"});
        row("dialog", 11, R"({"dialog_type":1,"parent_window":133090})", {"dialog 1 133090"});
        // The number 1 is not the JSON value true, so the capture is set inactive.
        row("active 1 is false", 22, R"({"active_flag":1})", {"active 0"});
        // The keys are deliberately out of alphabetical order: a body that was parsed and written
        // again with sorted keys would not match.
        row("capture settings unchanged", 15, R"({"b":1,"a":2})", {R"(settings {"b":1,"a":2})"});
        row("audio settings unchanged", 19, R"({"z":1,"a":2})", {R"(audio {"z":1,"a":2})"});
        row("audio settings not JSON: dropped", 19, "not json", {});
        // This text is not JSON and still reaches the capture, so capture settings are passed on
        // unparsed, unlike the audio settings in the row above.
        row("a handler that throws costs only its message", 15, "throw", {"settings throw"});
        row("unknown type dropped", 99, "{}", {});
        row("capture_image dropped", 27, "{}", {});
    }
    void handlers()
    {
        QFETCH(int, type);
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        auto manager = std::make_shared<TestManager>();
        // Handled while neither renderer nor capture exists, the message must do nothing. It is
        // then sent again before InitProcess, and the expected calls must appear once, although
        // the message came twice.
        manager->receive(std::uint32_t(type), body.toUtf8().constData());
        manager->ProcessPendingMessages(); // the handlers need render and capture: not yet made
        QVERIFY(calls().isEmpty());
        manager->receive(std::uint32_t(type), body.toUtf8().constData());
        QVERIFY(manager->InitProcess(0, 0));
        if (expected.isEmpty()) {
            // A positive control: a later message runs, so the first one was really dropped.
            manager->receive(PIPE_MSG_NOTIFY_USER_CONFIRM, nullptr);
            // That nothing happens cannot be waited for. Messages run in arrival order, so once
            // this request shows in the log, the row's message has had its turn.
            manager->receive(PIPE_MSG_AUDIO_DEVICE_REQUEST, nullptr);
            QTRY_VERIFY(calls().contains("audio devices"));
            QCOMPARE(calls(), QStringList{"audio devices"});
        } else {
            // The handlers run on another thread, so the number of calls is waited for before the
            // contents are compared.
            QTRY_COMPARE(calls().size(), expected.size());
            QCOMPARE(calls(), expected);
            // The message thread goes on after every one of them.
            manager->receive(PIPE_MSG_AUDIO_DEVICE_REQUEST, nullptr);
            QTRY_COMPARE(calls().size(), expected.size() + 1);
            QCOMPARE(calls().last(), QStringLiteral("audio devices"));
        }
        manager->Stop();
    }

    // Segmentation commands numbered by their camera source: one older than a command carried
    // out is dropped, the same one again (a resend) and unnumbered ones (older sources) act, and a
    // command that came before the renderer was carried out by nothing.
    void segmentationActsOnTheNewest_data()
    {
        QTest::addColumn<QStringList>("beforeRenderer");
        QTest::addColumn<QStringList>("bodies");
        QTest::addColumn<QStringList>("expected");
        // The digit in each name is the generation inside the body.
        const QString on2 = R"({"generation":2,"vb_enable":true})", off1 = R"({"generation":1,"vb_enable":false})";
        const QString on3 = R"({"generation":3,"vb_enable":true})";
        // After 2 is carried out, 1 is older and dropped, while 3 is newer and acts.
        QTest::newRow("an older one after a newer is dropped")
            << QStringList() << QStringList{on2, off1, on3} << QStringList{"enable 4 " + on2, "enable 4 " + on3};
        // Equal is not older: the second 2 acts like the first.
        QTest::newRow("a resend acts again") << QStringList() << QStringList{on2, on2}
                                             << QStringList{"enable 4 " + on2, "enable 4 " + on2};
        // A body without a generation is not compared at all, so it switches the filter off even
        // after 2.
        QTest::newRow("unnumbered ones act") << QStringList() << QStringList{on2, R"({"vb_enable":false})"}
                                             << QStringList{"enable 4 " + on2, "disable 4"};
        // If the 3 that came too early were remembered, the 2 sent after the start would be
        // dropped as older and the list would be empty.
        QTest::newRow("one before the renderer does not count")
            << QStringList{on3} << QStringList{on2} << QStringList{"enable 4 " + on2};
    }
    void segmentationActsOnTheNewest()
    {
        QFETCH(QStringList, beforeRenderer);
        QFETCH(QStringList, bodies);
        QFETCH(QStringList, expected);
        auto manager = std::make_shared<TestManager>();
        for (const QString &body : beforeRenderer)
            manager->receive(PIPE_MSG_SEGMEN_CONFIG, body.toUtf8().constData());
        // Called by hand to handle the early commands now, before InitProcess makes the renderer.
        manager->ProcessPendingMessages();
        QVERIFY(manager->InitProcess(0, 0));
        // Each command on its own, a device list after it as the mark that it was handled.
        for (int i = 0; i < bodies.size(); ++i) {
            manager->receive(PIPE_MSG_SEGMEN_CONFIG, bodies[i].toUtf8().constData());
            manager->receive(PIPE_MSG_AUDIO_DEVICE_REQUEST, nullptr);
            // Waiting for the mark before the next command keeps two of them from being pending
            // together, where the later could replace the earlier and hide what the generation
            // check does.
            QTRY_COMPARE(calls().count(QStringLiteral("audio devices")), i + 1);
        }
        QStringList filters = calls();
        // The marks have done their work; what remains are the filter calls in order.
        filters.removeAll(QStringLiteral("audio devices"));
        QCOMPARE(filters, expected);
        manager->Stop();
    }

    // While a slow device list runs, three beauty messages come: the filters change once, with
    // the third; a frame rate that came between them still runs, in arrival order.
    void coalescing()
    {
        auto manager = std::make_shared<TestManager>();
        QSemaphore gate;
        // Set before InitProcess, so the gate is in place before a request can reach the capture.
        // The semaphore starts at 0, so the first acquire blocks.
        manager->capture->gate = &gate;
        QVERIFY(manager->InitProcess(0, 0));
        manager->receive(PIPE_MSG_VIDEO_DEVICE_REQUEST, "{}");
        // The message thread must be inside the device list before the others are sent. Otherwise
        // it could handle the first beauty message before the third arrives.
        QTRY_VERIFY(calls().contains("video devices"));
        manager->receive(PIPE_MSG_BEAUTY_CONFIG, R"({"enable":true,"n":1})");
        manager->receive(PIPE_MSG_RENDER_FPS, R"({"render_fps":25})");
        manager->receive(PIPE_MSG_BEAUTY_CONFIG, R"({"enable":true,"n":2})");
        manager->receive(PIPE_MSG_BEAUTY_CONFIG, R"({"enable":true,"n":3})");
        gate.release();
        // Four calls: the device list, the frame rate, and two filters for the one beauty message
        // that is left.
        QTRY_COMPARE(calls().size(), 4);
        const QString third = R"({"enable":true,"n":3})";
        // The surviving beauty message runs after the frame rate, so it keeps the place of the
        // last arrival. Had it taken over the place of the first, both enable calls would come
        // before "fps 25".
        QCOMPARE(calls(), (QStringList{"video devices", "fps 25", "enable 1 " + third, "enable 2 " + third}));
        // The device request is answered; the beauty and frame rate messages send nothing back.
        QCOMPARE(manager->sentList().size(), 1);
        QCOMPARE(manager->sentList()[0], qMakePair(std::uint32_t(PIPE_MSG_VIDEO_DEVICE_RESPONSE),
                                                   QStringLiteral(R"({"count":0,"device_list":[]})")));
        manager->Stop();
    }

    void reports_data()
    {
        QTest::addColumn<int>("source"); // 0 render event, 1 capture status
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        // The type of the message that must go out; 0 means that none may.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("body");
        QTest::newRow("render 1") << 0 << 1 << 0 << 3 << R"({"exception_type":1,"sub_code":0})";
        QTest::newRow("render 2") << 0 << 2 << 0 << 3 << R"({"exception_type":2,"sub_code":0})";
        // This event has a message type of its own and no body, unlike the others around it.
        QTest::newRow("render 4") << 0 << 4 << 0 << 2 << QString();
        // The event code and the reported exception type are separate numberings: 6 becomes 4, and
        // 11 becomes 7 in the next row.
        QTest::newRow("render 6") << 0 << 6 << 0 << 3 << R"({"exception_type":4,"sub_code":0})";
        QTest::newRow("render 11") << 0 << 11 << 0 << 3 << R"({"exception_type":7,"sub_code":0})";
        QTest::newRow("render 3: nothing") << 0 << 3 << 0 << 0 << QString();
        // The value -1 does not appear in the body; for status 3 in the next row, the value is
        // passed on as the error code.
        QTest::newRow("status 0") << 1 << 0 << -1 << 6 << R"({"image_normal_flag":true})";
        QTest::newRow("status 3") << 1 << 3 << 2 << 4 << R"({"valid_error_code":2,"valid_flag":false})";
        QTest::newRow("status 4") << 1 << 4 << 0 << 3 << R"({"exception_type":3,"sub_code":0})";
    }
    void reports()
    {
        QFETCH(int, source);
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(int, type);
        QFETCH(QString, body);
        // The manager is never started here. The reports are sent from within the call itself, so
        // the list can be read without waiting.
        TestManager manager;
        if (source == 0)
            manager.OnRenderEvent(code, 0);
        else
            manager.OnStatus(code, value);
        manager.OnBufferingChanged(true, false); // a positive control after it
        const auto sent = manager.sentList();
        // The control message is counted in both cases, so an event that sends nothing leaves a
        // list of one.
        QCOMPARE(sent.size(), type ? 2 : 1);
        if (type)
            QCOMPARE(sent[0], qMakePair(std::uint32_t(type), body));
        QCOMPARE(sent.last(), qMakePair(std::uint32_t(PIPE_MSG_SETUP_VIDEO_BUFFERING),
                                        QStringLiteral(R"({"use_buffering":true,"video_decoupled":false})")));
    }

    void deviceLists()
    {
        DShow::VideoDevice first;
        // One letter takes two bytes in UTF-8 and the other three. Both must appear in the list as
        // plain bytes, not as escapes.
        first.name = u"Kamera \u00fc\u6444";
        first.path = u"/dev/v4l/by-path/a";
        first.audioAvailable = true;
        DShow::VideoCaps cap;
        cap.minCX = 640;
        cap.minCY = 480;
        cap.maxCX = 1280;
        cap.maxCY = 720;
        cap.granularityCX = 1;
        cap.granularityCY = 1;
        cap.minInterval = 333333;
        cap.maxInterval = 666666;
        first.caps.push_back(cap);
        // No path and no capabilities are set: the list must still carry both keys, as an empty
        // string and an empty array.
        DShow::VideoDevice second;
        second.name = u"B";
        // The whole text is compared, so the alphabetical key order is part of the check. The
        // format is never set above, so its number is taken from the struct.
        QCOMPARE(QString::fromStdString(MakeVideoDeviceList({first, second})),
                 QString::fromUtf8("{\"count\":2,\"device_list\":[{\"audioAttached\":true,\"caps_list\":[{\"format\":"
                                   + QByteArray::number(int(cap.format))
                                   + ",\"granularityCX\":1,\"granularityCY\":1,\"maxCX\":1280,\"maxCY\":720,"
                                     "\"maxInterval\":666666,\"minCX\":640,\"minCY\":480,\"minInterval\":333333}],"
                                     "\"name\":\"Kamera \xc3\xbc\xe6\x91\x84\",\"path\":\"/dev/v4l/by-path/a\","
                                     "\"separateAudioFilter\":false},{\"audioAttached\":false,\"caps_list\":[],"
                                     "\"name\":\"B\",\"path\":\"\",\"separateAudioFilter\":false}]}"));
        QCOMPARE(MakeAudioDeviceList({}), std::string(R"({"count":0,"device_list":[]})"));

        // The largest list a session meets (64 devices of 64 capabilities, wide values) fits
        // the pipe's limit, with room to spare.
        DShow::VideoDevice big;
        big.name = std::u16string(64, u'x');
        big.path = std::u16string(128, u'p');
        DShow::VideoCaps wide;
        wide.minCX = wide.maxCX = 3840;
        wide.minCY = wide.maxCY = 2160;
        wide.minInterval = wide.maxInterval = 10000000;
        // 64 devices of 64 capabilities make 4096 entries, and these make up most of the text.
        big.caps.assign(64, wide);
        const std::string list = MakeVideoDeviceList(std::vector<DShow::VideoDevice>(64, big));
        // The added 1 is the NUL that travels with the body. With a limit of 1 MiB, two thirds are
        // 699050 bytes, about 170 for each capability entry. A failure prints the size reached.
        QVERIFY2(list.size() + 1 < kPipeMaxBodyLength * 2 / 3, QByteArray::number(qulonglong(list.size())));
    }
};

TVC_TEST_GUILESS_MAIN(TestSessionMessages)
#include "tst_session_messages.moc"

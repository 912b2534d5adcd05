// The phone source loaded as a module into real libobs with the mobile source API plug-in: a
// simulated phone reads the source's QR code, pairs and pushes 1280x720 with ffmpeg; the picture,
// the sound, the properties' answers, the output modes, the unstable, lost and new-pairing states
// under a clock of the test's, the disconnect button (the frames going on while it runs), the phone
// leaving.
// The phone protocol before Xlib, whose "Success" macro would rename its enumerator.
#include "PhoneSimulator.h"

#include "obs-ext.h"

#include "FrontendStub.h"
#include "LogCapture.h"
#include "ObsAudioCapture.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "PictureChecks.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TestPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QTcpSocket>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <obs.hpp>
#include <util/platform.h>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>

#include <pthread.h>

using namespace connection_space;
using tvc::test::PhoneSimulator;
using tvc::test::waitFor;

namespace {

// Xlib's "Success" macro hides the protocol's enumerator of that name.
const int kSuccess = mobile_protocol::commandIndex(QStringLiteral("success"));

// The source's deadlines see only the test's steps: a slow machine moves nothing.
std::atomic<uint64_t> g_offset {0};
const uint64_t g_start = os_gettime_ns();
uint64_t testClock()
{
    return g_start + g_offset.load();
}
void advance(double seconds)
{
    g_offset += uint64_t(seconds * 1e9);
}

// The main frame's three phone slots, counted.
class MainViewProbe : public QWidget {
    Q_OBJECT
public:
    int connected = 0;
    int lost = 0;
    int disconnected = 0;
    QString lastName;
public slots:
    void on_mobile_connected(QString name)
    {
        ++connected;
        lastName = name;
    }
    void on_mobile_disconnect() { ++disconnected; }
    void on_mobile_lost() { ++lost; }
};

// The frames libobs ticked and rendered: counted from its tick callbacks, which run before the
// sources' ticks, to its main render callbacks after them.
struct TickProbe {
    std::mutex mutex;
    bool ticking = false;
    int frames = 0;

    static void tick(void *param, float)
    {
        auto *self = static_cast<TickProbe *>(param);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->ticking = true;
    }
    static void render(void *param, uint32_t, uint32_t)
    {
        auto *self = static_cast<TickProbe *>(param);
        std::lock_guard<std::mutex> lock(self->mutex);
        if (!self->ticking)
            return;
        self->ticking = false;
        ++self->frames;
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    void attach()
    {
        obs_add_tick_callback(tick, this);
        obs_add_main_render_callback(render, this);
    }
    void detach()
    {
        obs_remove_tick_callback(tick, this);
        obs_remove_main_render_callback(render, this);
    }
};

// Holds the source's worker where its disconnect announces the new QR code (while the disconnect
// holds the source's record) until released.
struct WorkerHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;

    static void announced(void *param, calldata_t *data)
    {
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof thread);
        const char *name = calldata_string(data, "name");
        if (std::strcmp(thread, "mobile-worker") != 0 || !name || std::strcmp(name, "update_qr_image") != 0)
            return;
        auto *self = static_cast<WorkerHold *>(param);
        std::unique_lock<std::mutex> lock(self->mutex);
        self->held = true;
        self->changed.notify_all();
        self->changed.wait(lock, [self] { return self->released; });
    }
    bool isHeld()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

} // namespace

class TestMobileSource : public QObject {
    Q_OBJECT
    tvc::test::LogCapture m_log;
    tvc::test::ObsTestStartup m_obs;
    tvc::test::FrontendStub m_frontend;
    MainViewProbe m_view;
    OBSSourceAutoRelease m_sceneSource;
    obs_scene_t *m_scene = nullptr;
    OBSSourceAutoRelease m_source;
    obs_sceneitem_t *m_item = nullptr;
    tvc::test::ObsAudioCapture m_audio;
    std::unique_ptr<PhoneSimulator> m_phone;
    tvc::test::TestChildProcess m_push;
    QString m_url;

    QJsonObject privateData()
    {
        OBSDataAutoRelease query = obs_data_create();
        obs_source_get_private_data(m_source, query.Get());
        return QJsonDocument::fromJson(obs_data_get_json(query)).object();
    }
    // The control port the source's QR code names, read back from its image.
    int qrPort(obs_source_t *source = nullptr)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        uint8_t *rgba = obs_source_get_qr_image(source ? source : m_source.Get(), &width, &height);
        if (!rgba)
            return 0;
        const QImage image = QImage(rgba, int(width), int(height), QImage::Format_RGBA8888).copy();
        bfree(rgba);
        const QJsonArray ends = QJsonDocument::fromJson(tvc::test::decodeQr(image)).object().value("endInfos").toArray();
        if (ends.isEmpty() || ends.at(0).toObject().value("host").toString() != QLatin1String("192.168.1.20"))
            return 0;
        return ends.at(0).toObject().value("port").toInt();
    }
    // A few of libobs's video frames (each ticks the source) after now.
    bool ticked(int frames = 3)
    {
        const uint64_t start = obs_get_video_frame_time();
        return waitFor([&] { return obs_get_video_frame_time() > start + uint64_t(frames) * 34000000ull; }, 20000);
    }
    // The studio's question about a phone, once it is shown.
    static QMessageBox *openQuestion()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("phonePairingQuestion") && widget->isVisible())
                return qobject_cast<QMessageBox *>(widget);
        return nullptr;
    }
    // The phone asks to pair; the user answers the studio's question that names it.
    bool askAndAnswer(const QString &name, bool allow)
    {
        m_phone->askToPair();
        if (!m_phone->nextOf(GetDeviceInfo))
            return false;
        m_phone->sendDeviceInfo(name);
        QMessageBox *question = nullptr;
        if (!waitFor([&] { return (question = openQuestion()) != nullptr; }, 20000))
            return false;
        if (!question->text().contains(name) || !question->informativeText().contains(m_phone->address()))
            return false;
        auto *button = question->findChild<QAbstractButton *>(allow ? "allowButton" : "denyButton");
        if (!button)
            return false;
        button->click();
        return waitFor([] { return !openQuestion(); });
    }
    bool pair(const QString &name)
    {
        const int port = qrPort();
        if (!port)
            return false;
        m_phone = std::make_unique<PhoneSimulator>();
        if (!m_phone->connectTo(QStringLiteral("127.0.0.1"), quint16(port)) || !askAndAnswer(name, true))
            return false;
        if (m_phone->pairingAnswer(name) != kSuccess)
            return false;
        m_phone->send(QStringLiteral("getDeviceInfo"));
        if (!m_phone->nextOf(DeviceInfo))
            return false;
        m_phone->sendDeviceInfo(name);
        // The main thread is held here: the manager answers with the URL all the same.
        m_url = m_phone->requestStream();
        return !m_url.isEmpty();
    }
    // kinds: "av", "video" (-an) or "audio" (-vn).
    bool push(const QString &kinds = QStringLiteral("av"))
    {
        QStringList arguments {"-hide_banner", "-loglevel", "error", "-re"};
        if (kinds != QLatin1String("audio"))
            arguments << QStringList {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30"};
        if (kinds != QLatin1String("video"))
            arguments << QStringList {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
        arguments << QStringList {"-t", "300"};
        if (kinds != QLatin1String("audio"))
            arguments << QStringList {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g", "30",
                                      "-pix_fmt", "yuv420p"};
        if (kinds != QLatin1String("video"))
            arguments << QStringList {"-ac", "2", "-c:a", "aac"};
        arguments << QStringList {"-f", "flv", m_url};
        m_push.setProcessChannelMode(QProcess::MergedChannels);
        m_push.start(QStringLiteral("ffmpeg"), arguments);
        return m_push.waitForStarted(10000);
    }
    bool streaming() { return obs_source_get_width(m_source) == 1280 && privateData().value("statusText") == "Connected"; }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(640, 360), OBS_VIDEO_SUCCESS);
        obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        m_frontend.mainView = &m_view;
        tvc_frontend_set_callbacks_internal(&m_frontend);
        QCoreApplication::addLibraryPath(tvc::test::treePath(TVC_PLUGIN_DIR));
        QLibrary api(tvc::test::treePath(TVC_PLUGIN_DIR "/talvo-mobile-source-api"));
        QVERIFY2(api.load(), qPrintable(api.errorString()));
        auto setAddresses = reinterpret_cast<void (*)(const char *)>(api.resolve("talvo_mobile_api_set_addresses"));
        QVERIFY(setAddresses);
        setAddresses("192.168.1.20");
        obs_module_t *module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-mobile-source");
        QVERIFY(module);
        auto setClock = reinterpret_cast<void (*)(uint64_t (*)(void))>(
            os_dlsym(obs_get_module_lib(module), "talvo_mobile_set_clock"));
        QVERIFY(setClock);
        setClock(testClock);
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("talvo_mobile")), QStringLiteral("Phone Camera"));
        // Stock flags only; the program's bit 15 is in the side table.
        QCOMPARE(obs_get_source_output_flags("talvo_mobile"),
                 uint32_t(OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_ASYNC | OBS_SOURCE_DO_NOT_DUPLICATE));
        // The scene's one reference is the one obs_scene_create gives, which m_sceneSource releases.
        m_sceneSource = obs_scene_get_source(obs_scene_create("scene"));
        m_scene = obs_scene_from_source(m_sceneSource);
        m_source = obs_source_create("talvo_mobile", "phone", nullptr, nullptr);
        QVERIFY(m_source);
        m_item = obs_scene_add(m_scene, m_source);
        m_audio.attach(m_source);
    }

    void cleanupTestCase()
    {
        m_push.killAndWait();
        m_phone.reset();
        if (m_source)
            m_audio.detach(m_source);
        tvc::test::emptyTestScene(m_scene);
        m_source = nullptr;
        m_sceneSource = nullptr;
        tvc_frontend_set_callbacks_internal(nullptr);
        tvc::test::shutdownObs();
    }

    void newSourceWaitsWithItsQrCode()
    {
        OBSDataAutoRelease settings = obs_source_get_settings(m_source);
        QCOMPARE(obs_data_get_bool(settings, "default_trick"), false);
        QCOMPARE(QString::fromUtf8(obs_source_get_name_ext(m_source)), QStringLiteral("(No phone)"));
        const QJsonObject data = privateData();
        QCOMPARE(data.value("isQRCode").toBool(), true);
        QCOMPARE(data.value("statusText").toString(), QStringLiteral("Waiting for a phone"));
        QCOMPARE(data.value("mobile").toString(), QString());
        QVERIFY(qrPort() > 0);
        QVERIFY(waitFor([&] { return obs_source_get_width(m_source) == 360; }));
        QCOMPARE(obs_source_get_height(m_source), 360u * 16 / 9);
        OBSDataAutoRelease params = obs_source_get_props_params(m_source);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(params, "output mode")), QStringLiteral("Audio and Video"));
    }

    void phoneStreamsPictureAndSound()
    {
        // Studio mode shows the program through a private copy of the scene: its item follows too.
        OBSSceneAutoRelease program = obs_scene_duplicate(m_scene, "program", OBS_SCENE_DUP_PRIVATE_REFS);
        obs_sceneitem_t *programItem = obs_scene_find_source(program, "phone");
        QVERIFY(programItem);
        QVERIFY(pair(QStringLiteral("Pixel 8")));
        QVERIFY(m_url.startsWith("rtmp://127.0.0.1:"));
        QVERIFY(push());
        QVERIFY2(waitFor([&] { return streaming(); }, 60000),
                 qPrintable(QJsonDocument(privateData()).toJson() + m_push.readAll() + m_url.toUtf8()));
        QCOMPARE(obs_source_get_height(m_source), 720u);
        // testsrc2 is colourful; the placeholder has only greys.
        QVERIFY(waitFor([&] { return tvc::test::isColourful(tvc::test::renderOf(m_source)); }, 20000));
        QVERIFY(waitFor([&] {
            std::lock_guard<std::mutex> lock(m_audio.mutex);
            return m_audio.peak > 0.05f && m_audio.frames > 48000;
        }, 30000));
        QVERIFY(waitFor([&] { return m_view.connected == 1; }));
        QCOMPARE(m_view.lastName, QStringLiteral("Pixel 8"));
        const QJsonObject data = privateData();
        QCOMPARE(data.value("mobile").toString(), QStringLiteral("Pixel 8"));
        QCOMPARE(data.value("statusImage").toString(), QStringLiteral(":/images/talvo-mobile/img-status-good.svg"));
        QCOMPARE(data.value("resolution").toString(), QStringLiteral("1280x720"));
        QCOMPARE(data.value("isQRCode").toBool(), false);
        QCOMPARE(QString::fromUtf8(obs_source_get_name_ext(m_source)), QStringLiteral("(Pixel 8)"));
        // The item keeps its larger side: 640 of the placeholder over 1280.
        vec2 scale;
        obs_sceneitem_get_scale(m_item, &scale);
        QCOMPARE(scale.x, 0.5f);
        QCOMPARE(scale.y, 0.5f);
        obs_sceneitem_get_scale(programItem, &scale);
        QCOMPARE(scale.x, 0.5f);
        QCOMPARE(scale.y, 0.5f);
        tvc::test::emptyTestScene(program);
    }

    void outputModes()
    {
        OBSDataAutoRelease audioOnly = obs_data_create();
        obs_data_set_int(audioOnly, "output", 2);
        obs_source_update(m_source, audioOnly);
        QVERIFY(waitFor([&] { return obs_source_get_width(m_source) == 118; }, 20000));
        QCOMPARE(obs_source_get_height(m_source), 210u);
        const auto audio = m_phone->nextOf(Notification, 20000);
        QVERIFY2(audio, qPrintable(QString::number(m_phone->frames.size()) + " " + QString::number(m_phone->socket.state()) +
                                   " " + QString::number(m_phone->socket.bytesAvailable()) + " " + m_phone->socket.errorString()));
        QCOMPARE(audio->command.value("info").toString(), QStringLiteral("changedOutputModeToAudio"));
        // The audio image stays while the stream goes on: no picture is decoded.
        QVERIFY(ticked(15));
        QCOMPARE(obs_source_get_width(m_source), 118u);

        OBSDataAutoRelease videoOnly = obs_data_create();
        obs_data_set_int(videoOnly, "output", 1);
        obs_source_update(m_source, videoOnly);
        const auto video = m_phone->nextOf(Notification, 20000);
        QVERIFY(video);
        QCOMPARE(video->command.value("info").toString(), QStringLiteral("changedOutputModeToVideo"));
        QVERIFY(waitFor([&] { return obs_source_get_width(m_source) == 1280; }, 20000));
        // No further sound: a second of pictures brings well under a second of samples.
        QVERIFY(ticked(5));
        const size_t before = m_audio.size();
        QVERIFY(ticked(30));
        QVERIFY2(m_audio.size() - before < 24000, qPrintable(QString::number(m_audio.size() - before)));

        OBSDataAutoRelease all = obs_data_create();
        obs_data_set_int(all, "output", 0);
        obs_source_update(m_source, all);
        QVERIFY(m_phone->nextOf(Notification, 20000));
        const size_t resumed = m_audio.size();
        QVERIFY(waitFor([&] { return m_audio.size() > resumed + 48000; }, 30000));
    }

    void stopIsUnstableThenLostThenANewPairing()
    {
        const int port = qrPort();
        // A phone that stops sending is closed as silent after 2 s.
        const pid_t pusher = pid_t(m_push.processId());
        QVERIFY(m_push.state() == QProcess::Running && pusher > 0);
        ::kill(pusher, SIGSTOP);
        QVERIFY(waitFor([&] { return obs_source_get_width(m_source) == 0 || obs_source_get_width(m_source) == 360; }, 20000));
        QVERIFY(ticked());
        ::kill(pusher, SIGCONT);
        m_push.killAndWait();
        // The deadlines run on the test's clock: nothing before it moves.
        QCOMPARE(m_log.count(QStringLiteral("Show unstable")), 0);
        QCOMPARE(privateData().value("isQRCode").toBool(), false);
        advance(2.1);
        QVERIFY(waitFor([&] { return m_log.count(QStringLiteral("Show unstable")) == 1; }));
        QCOMPARE(privateData().value("statusText").toString(), QStringLiteral("Unstable connection"));
        QCOMPARE(privateData().value("statusImage").toString(), QStringLiteral(":/images/talvo-mobile/img-status-bad.svg"));
        QCOMPARE(m_view.lost, 0);
        advance(3.0);
        QVERIFY(waitFor([&] { return m_view.lost == 1; }));
        QVERIFY(ticked());
        QCOMPARE(m_view.lost, 1);
        QCOMPARE(m_view.disconnected, 0);
        advance(55.0);
        QVERIFY(waitFor([&] { return m_view.disconnected == 1; }));
        QVERIFY(waitFor([&] { return privateData().value("isQRCode").toBool(); }));
        QVERIFY(waitFor([&] { return qrPort() != port && qrPort() != 0; }, 20000));
        QCOMPARE(QString::fromUtf8(obs_source_get_name_ext(m_source)), QStringLiteral("(No phone)"));
        QCOMPARE(privateData().value("mobile").toString(), QString());
        QVERIFY(waitFor([&] { return obs_source_get_width(m_source) == 360; }));
        QVERIFY(ticked());
        QCOMPARE(m_view.lost, 1);
        QCOMPARE(m_view.disconnected, 1);
    }

    void restartWithinTwoSecondsShowsNothing()
    {
        QVERIFY(pair(QStringLiteral("Pixel 8")));
        QVERIFY(push());
        QVERIFY(waitFor([&] { return streaming(); }, 60000));
        m_push.killAndWait();
        QVERIFY(waitFor([&] { return obs_source_get_width(m_source) != 1280; }, 20000));
        // The display keeps the stopped stream's state: the source's log tells the new start.
        const int started = m_log.count(QStringLiteral("media_state_changed: 1"));
        QVERIFY(push());
        QVERIFY(waitFor([&] { return m_log.count(QStringLiteral("media_state_changed: 1")) > started; }, 60000));
        QVERIFY(waitFor([&] { return streaming(); }, 60000));
        // Deadlines of the stop are not looked at while a stream plays.
        advance(70.0);
        QVERIFY(ticked(10));
        QCOMPARE(m_log.count(QStringLiteral("Show unstable")), 1);
        QCOMPARE(m_view.lost, 1);
        QCOMPARE(m_view.disconnected, 1);
    }

    void disconnectButtonWhileStreaming()
    {
        QVERIFY(streaming());
        const int port = qrPort();
        obs_properties_t *props = obs_source_properties(m_source);
        obs_property_t *mobile = obs_properties_get(props, "mobile");
        QVERIFY(mobile);
        // The frames go on while the disconnect, held on the source's worker, holds its record.
        TickProbe probe;
        WorkerHold hold;
        signal_handler_t *handler = obs_source_get_signal_handler(m_source);
        signal_handler_connect(handler, "update_partial_property", WorkerHold::announced, &hold);
        probe.attach();
        obs_property_text_button_clicked(mobile, m_source.Get());
        const bool held = waitFor([&] { return hold.isHeld(); }, 20000);
        const int before = probe.count();
        const bool framesWentOn = held && waitFor([&] { return probe.count() >= before + 3; }, 20000);
        hold.release();
        signal_handler_disconnect(handler, "update_partial_property", WorkerHold::announced, &hold);
        QVERIFY(held);
        QVERIFY(framesWentOn);
        QVERIFY(waitFor([&] { return qrPort() != port && qrPort() != 0; }, 20000));
        QVERIFY(ticked());
        probe.detach();
        obs_properties_destroy(props);
        // The push's connection went with the old server, which listens no more.
        QVERIFY(waitFor([&] { return privateData().value("isQRCode").toBool(); }, 20000));
        QTcpSocket old;
        old.connectToHost(QHostAddress::LocalHost, quint16(QUrl(m_url).port()));
        QVERIFY(!old.waitForConnected(5000));
        QCOMPARE(old.error(), QAbstractSocket::ConnectionRefusedError);
        m_push.killAndWait();
        QVERIFY(ticked());
        QCOMPARE(m_view.lost, 1);
        QCOMPARE(m_view.disconnected, 1);
        QCOMPARE(privateData().value("statusText").toString(), QStringLiteral("Waiting for a phone"));
    }

    void phoneLeavingStartsANewPairing()
    {
        const int port = qrPort();
        m_phone = std::make_unique<PhoneSimulator>();
        QVERIFY(m_phone->connectTo(QStringLiteral("127.0.0.3"), quint16(port)));
        QVERIFY(askAndAnswer(QStringLiteral("Galaxy"), true));
        QCOMPARE(m_phone->pairingAnswer(QStringLiteral("Galaxy")), kSuccess);
        m_phone->send(QStringLiteral("disconnect"));
        QVERIFY(waitFor([&] { return qrPort() != port && qrPort() != 0; }, 20000));
        QVERIFY(ticked());
        QCOMPARE(m_view.lost, 1);
        QCOMPARE(m_view.disconnected, 1);
    }

    // A phone whose app quits ends its push and its control connection together, without a
    // word: the source lets it go at once, with no unstable status and no alert.
    void phoneThatQuitsIsLetGoAtOnce()
    {
        QVERIFY(pair(QStringLiteral("Pixel 8")));
        QVERIFY(push());
        QVERIFY(waitFor([&] { return streaming(); }, 60000));
        const int port = qrPort();
        const int unstable = m_log.count(QStringLiteral("Show unstable"));
        const int lost = m_view.lost;
        const int disconnected = m_view.disconnected;
        m_push.killAndWait();
        m_phone->socket.abort();
        // The test's clock stands still: only the phone's leaving moves the source on.
        QVERIFY(waitFor([&] { return qrPort() != port && qrPort() != 0; }, 20000));
        QVERIFY(waitFor([&] { return privateData().value("isQRCode").toBool(); }, 20000));
        QVERIFY(ticked());
        QCOMPARE(privateData().value("statusText").toString(), QStringLiteral("Waiting for a phone"));
        QCOMPARE(m_log.count(QStringLiteral("Show unstable")), unstable);
        QCOMPARE(m_view.lost, lost);
        QCOMPARE(m_view.disconnected, disconnected);
    }

    // The properties' reset to defaults pairs anew; a second source has a pairing of its own.
    void resetAndASecondSource()
    {
        const int port = qrPort();
        OBSDataAutoRelease reset = obs_data_create();
        obs_data_set_bool(reset, "default_trick", true);
        obs_source_update(m_source, reset);
        QVERIFY(waitFor([&] { return qrPort() != port && qrPort() != 0; }, 20000));
        OBSDataAutoRelease settings = obs_source_get_settings(m_source);
        QCOMPARE(obs_data_get_bool(settings, "default_trick"), false);
        QVERIFY(ticked());
        QCOMPARE(m_view.disconnected, 1);
        OBSSourceAutoRelease second = obs_source_create("talvo_mobile", "phone 2", nullptr, nullptr);
        const int secondPort = qrPort(second);
        QVERIFY(secondPort != 0);
        QVERIFY(secondPort != qrPort());
    }

    // A second, independent publisher: GStreamer's rtmp2sink, checked as ffmpeg's push.
    void gstreamerPushShowsTheSame()
    {
        QVERIFY(pair(QStringLiteral("Pixel 9")));
        const QString pipeline =
            QStringLiteral("videotestsrc pattern=smpte is-live=true ! video/x-raw,width=1280,height=720,framerate=30/1 ! "
                           "openh264enc ! h264parse ! flvmux name=m streamable=true ! rtmp2sink location=%1 "
                           "audiotestsrc is-live=true freq=440 volume=0.5 ! audio/x-raw,rate=48000,channels=2 ! "
                           "voaacenc ! m.")
                .arg(m_url);
        m_push.setProcessChannelMode(QProcess::MergedChannels);
        m_push.start(QStringLiteral("gst-launch-1.0"), QStringList {QStringLiteral("-q")} + pipeline.split(' '));
        QVERIFY(m_push.waitForStarted(10000));
        const size_t before = m_audio.size();
        QVERIFY2(waitFor([&] { return streaming(); }, 60000), m_push.readAll().constData());
        QVERIFY(waitFor([&] {
            const QImage image = tvc::test::renderOf(m_source);
            // SMPTE bars: a yellow bar at the left.
            const QColor c = image.isNull() ? QColor() : image.pixelColor(image.width() * 3 / 14, image.height() / 3);
            return c.red() > 150 && c.green() > 150 && c.blue() < 80;
        }, 20000));
        QVERIFY(waitFor([&] { return m_audio.size() > before + 48000; }, 30000));
        QCOMPARE(privateData().value("mobile").toString(), QStringLiteral("Pixel 9"));
        // Read from the stream's metadata, which may follow its first media.
        QVERIFY2(waitFor([&] { return privateData().value("resolution").toString() == QLatin1String("1280x720"); }, 20000),
                 qPrintable(privateData().value("resolution").toString()));
        m_push.killAndWait();
    }

    // The user says "Deny" in the studio's question: the phone is refused and gets no stream.
    void deniedPhoneGetsNothing()
    {
        // The last phone leaves; the source offers a new code.
        const int port = qrPort();
        m_phone->send(QStringLiteral("disconnect"));
        QVERIFY(waitFor([&] { return qrPort() != port && qrPort() != 0; }, 20000));
        m_phone = std::make_unique<PhoneSimulator>();
        QVERIFY(m_phone->connectTo(QStringLiteral("127.0.0.4"), quint16(qrPort())));
        QVERIFY(askAndAnswer(QStringLiteral("Stranger"), false));
        QCOMPARE(m_phone->pairingAnswer(QStringLiteral("Stranger")), int(AnotherDeviceConnected));
        QCOMPARE(m_phone->requestStream(), QString());
        QCOMPARE(privateData().value("isQRCode").toBool(), true);
        QCOMPARE(QString::fromUtf8(obs_source_get_name_ext(m_source)), QStringLiteral("(No phone)"));
        m_phone.reset();
    }

    // A phone without a microphone, or without a camera: it is connected from its first sequence
    // header and stays so, with its size and its picture (or the microphone picture), also when
    // it publishes again after a stop whose deadlines would otherwise come due.
    void phoneWithoutSound_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("resolution");
        QTest::newRow("video only") << "video" << 1280 << 720 << "1280x720";
        QTest::newRow("sound only") << "audio" << 118 << 210 << "";
    }
    void phoneWithoutSound()
    {
        QFETCH(QString, kinds);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, resolution);
        QVERIFY(waitFor([&] { return qrPort() != 0; }, 20000));
        QVERIFY(pair(QStringLiteral("Quiet")));
        const int lost = m_view.lost;
        const int disconnected = m_view.disconnected;
        const int unstable = m_log.count(QStringLiteral("Show unstable"));
        auto shows = [&] {
            return obs_source_get_width(m_source) == uint32_t(width) &&
                   obs_source_get_height(m_source) == uint32_t(height) &&
                   privateData().value("statusText") == QLatin1String("Connected") &&
                   privateData().value("resolution").toString() == resolution;
        };
        const int started = m_log.count(QStringLiteral("media_state_changed: 1"));
        QVERIFY(push(kinds));
        QVERIFY2(waitFor([&] { return m_log.count(QStringLiteral("media_state_changed: 1")) > started; }, 60000),
                 m_push.readAll().constData());
        // The status checks, and with them the microphone picture, run on the test's clock.
        QVERIFY(waitFor([&] {
            advance(1.5);
            return shows();
        }, 60000));
        // A stop, then a new publish at once: the stop's deadlines go with it.
        const int stopped = m_log.count(QStringLiteral("media_state_changed: 6"));
        m_push.killAndWait();
        QVERIFY(waitFor([&] { return m_log.count(QStringLiteral("media_state_changed: 6")) > stopped; }, 20000));
        const int playing = m_log.count(QStringLiteral("media_state_changed: 1"));
        QVERIFY(push(kinds));
        QVERIFY(waitFor([&] { return m_log.count(QStringLiteral("media_state_changed: 1")) > playing; }, 60000));
        for (int i = 0; i < 60; ++i) {
            advance(1.5);
            QVERIFY(ticked(2));
        }
        QVERIFY2(waitFor(shows, 20000), qPrintable(QJsonDocument(privateData()).toJson() + QByteArray::number(
                                                       obs_source_get_width(m_source))));
        QCOMPARE(privateData().value("mobile").toString(), QStringLiteral("Quiet"));
        QCOMPARE(privateData().value("isQRCode").toBool(), false);
        if (kinds == QLatin1String("video"))
            QVERIFY(waitFor([&] { return tvc::test::isColourful(tvc::test::renderOf(m_source)); }, 20000));
        QCOMPARE(m_log.count(QStringLiteral("Show unstable")), unstable);
        QCOMPARE(m_view.lost, lost);
        QCOMPARE(m_view.disconnected, disconnected);
        // The phone leaves; the next row pairs anew.
        m_push.killAndWait();
        const int port = qrPort();
        m_phone->send(QStringLiteral("disconnect"));
        QVERIFY(waitFor([&] { return qrPort() != port && qrPort() != 0; }, 20000));
    }
};

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    QApplication app(argc, argv);
    TestMobileSource test;
    return tvc::test::exec(&test, argc, argv);
}
#include "tst_mobile_source.moc"

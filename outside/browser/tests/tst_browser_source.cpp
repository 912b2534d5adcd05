// The browser source of the plug-in module loaded into real libobs, with a page of the test's own
// that echoes the program's script events back as page messages: an event reaches the page and
// its answer comes back as "sub_web_receive"; the page is drawn at the size of the settings, and
// follows a new size, and libobs draws on the application's thread beside a page that keeps
// changing; with audio rerouted, the page's audio element plays through the source. The pages'
// profile goes when the module unloads.
#include "obs-ext.h"

#include "HttpTestServer.h"
#include "MediaProbe.h"
#include "ObsAudioCapture.h"
#include "ObsLogWatch.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestWait.h"
#include "ToneFrequency.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <obs.hpp>

#include <mutex>

namespace {

const char kPage[] = R"(<!DOCTYPE html>
<html><body style="margin:0;background:transparent">
<div id="box" style="position:absolute;left:0;top:0;width:50%;height:100%;background:#ff0000"></div>
<script>
window.addEventListener('echo', function (event) {
    window.talvo.send('echo', { module: 'test', data: { got: event.detail } });
    if (event.detail && event.detail.play) {
        new Audio(event.detail.play).play();
    }
});
window.addEventListener('load', function () { window.talvo.send('echo', { module: 'test', data: 'loaded' }); });
</script></body></html>)";

// The same halves, with a small square in the red half that changes colour every frame.
const char kChangingPage[] = R"(<!DOCTYPE html>
<html><body style="margin:0;background:transparent">
<div style="position:absolute;left:0;top:0;width:50%;height:100%;background:#ff0000"></div>
<div id="tick" style="position:absolute;left:4px;top:4px;width:8px;height:8px"></div>
<script>
let n = 0;
function step() {
    document.getElementById('tick').style.background = (++n % 2) ? '#00ff00' : '#0000ff';
    requestAnimationFrame(step);
}
requestAnimationFrame(step);
</script></body></html>)";

struct Received {
    std::mutex mutex;
    QStringList messages;
    static void receive(void *param, calldata_t *cd)
    {
        auto *received = static_cast<Received *>(param);
        std::lock_guard<std::mutex> lock(received->mutex);
        received->messages << QString::fromUtf8(calldata_string(cd, "msg"));
    }
    bool contains(const QString &text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const QString &message : messages)
            if (message.contains(text))
                return true;
        return false;
    }
};

} // namespace

class tst_browser_source : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    QTemporaryDir m_dir;

    OBSSourceAutoRelease page(const char *name, int width, int height, bool reroute)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "is_local_file", true);
        obs_data_set_string(settings, "local_file", m_dir.filePath("page.html").toUtf8().constData());
        obs_data_set_int(settings, "width", width);
        obs_data_set_int(settings, "height", height);
        obs_data_set_bool(settings, "reroute_audio", reroute);
        return obs_source_create_private("browser_source", name, settings);
    }

    static int webProfiles()
    {
        int count = 0;
        for (QObject *child : qApp->children())
            count += child->inherits("QWebEngineProfile") ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(320, 180), OBS_VIDEO_SUCCESS);
        obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "obs-browser"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("browser_source")), QStringLiteral("Browser"));
        QFile file(m_dir.filePath("page.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kPage);
        file.close();
        QFile changing(m_dir.filePath("changing.html"));
        QVERIFY(changing.open(QIODevice::WriteOnly));
        changing.write(kChangingPage);
        changing.close();
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ar", "48000", "-c:a",
                                      "pcm_s16le", m_dir.filePath("tone.wav")}));
    }

    void cleanupTestCase()
    {
        m_obs.stop();
        // The pages' profile went with the module while the engine still ran; kept until the
        // application's end, it outlived the engine, and what the engine made for the pages stayed.
        QTRY_COMPARE(webProfiles(), 0);
    }

    void eventsGoInAndMessagesComeOut()
    {
        OBSSourceAutoRelease source = page("echo", 200, 100, false);
        Received received;
        signal_handler_connect(obs_source_get_signal_handler(source), "sub_web_receive", Received::receive, &received);
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("loaded")), 30000);
        obs_source_dispatch_cef_js(source, "echo", R"({"value":42,"text":"héllo"})");
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("\"value\":42")), 10000);
        QVERIFY(received.contains(QStringLiteral("héllo")));
        // What the page sent, as it sent it.
        const QJsonObject last = QJsonDocument::fromJson(received.messages.last().toUtf8()).object();
        QCOMPARE(last.value("module").toString(), QStringLiteral("test"));
        signal_handler_disconnect(obs_source_get_signal_handler(source), "sub_web_receive", Received::receive, &received);
    }

    // Drawn while shown: the page's left half red, its right half transparent, at each size.
    void drawnAtTheSizeOfItsSettings()
    {
        OBSSourceAutoRelease source = page("drawn", 200, 100, false);
        QCOMPARE(obs_source_get_width(source), 200u);
        QCOMPARE(obs_source_get_height(source), 100u);
        obs_source_inc_showing(source);
        QTRY_VERIFY_WITH_TIMEOUT(tvc::test::near(tvc::test::renderOf(source).pixel(50, 50), 255, 0, 0), 30000);
        const QImage first = tvc::test::renderOf(source);
        QCOMPARE(qAlpha(first.pixel(150, 50)), 0);

        OBSDataAutoRelease larger = obs_data_create();
        obs_data_set_int(larger, "width", 400);
        obs_data_set_int(larger, "height", 120);
        obs_source_update(source, larger);
        QTRY_COMPARE(obs_source_get_width(source), 400u);
        QCOMPARE(obs_source_get_height(source), 120u);
        QTRY_VERIFY_WITH_TIMEOUT(tvc::test::near(tvc::test::renderOf(source).pixel(190, 60), 255, 0, 0), 30000);
        QCOMPARE(qAlpha(tvc::test::renderOf(source).pixel(210, 60)), 0);
        obs_source_dec_showing(source);
    }

    // A page that changes every frame has Qt draw it on this thread all the time; libobs's
    // drawing here, between those frames, still binds its own context and draws right.
    void drawingBesideAPageThatKeepsChanging()
    {
        OBSSourceAutoRelease source = page("changing", 200, 100, false);
        obs_data_t *settings = obs_source_get_settings(source);
        obs_data_set_string(settings, "local_file", m_dir.filePath("changing.html").toUtf8().constData());
        obs_source_update(source, settings);
        obs_data_release(settings);
        obs_source_inc_showing(source);
        QTRY_VERIFY_WITH_TIMEOUT(tvc::test::near(tvc::test::renderOf(source).pixel(50, 50), 255, 0, 0), 30000);
        for (int i = 0; i < 60; ++i) {
            tvc::test::spin(20);
            const QImage image = tvc::test::renderOf(source);
            QVERIFY2(tvc::test::near(image.pixel(50, 50), 255, 0, 0) && qAlpha(image.pixel(150, 50)) == 0,
                     qPrintable(QStringLiteral("frame %1: %2 %3")
                                    .arg(i)
                                    .arg(image.pixel(50, 50), 0, 16)
                                    .arg(image.pixel(150, 50), 0, 16)));
        }
        obs_source_dec_showing(source);
    }

    void rerouteAudioPlaysThePageElement_data()
    {
        QTest::addColumn<bool>("reroute");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("rerouted") << true << false;
        QTest::newRow("not rerouted") << false << false;
        QTest::newRow("rerouted from the network") << true << true;
    }

    // A sound from the network: the stock player opens it again after it ends, waiting its
    // reconnect delay in a thread that its destruction joins, so the page's player has a short
    // one and the source goes at once (with the player's own 10 s, a close waited for it).
    void rerouteAudioPlaysThePageElement()
    {
        QFETCH(bool, reroute);
        QFETCH(bool, streamed);
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        server.route("GET", "/tone.wav",
                     tvc::test::HttpTestResponse::ok(tvc::test::readFile(m_dir.filePath("tone.wav")), "audio/wav"));
        tvc::test::ObsLogWatch reconnecting("Disconnected. Reconnecting");
        OBSSourceAutoRelease source = page("audio", 100, 100, reroute);
        Received received;
        tvc::test::ObsAudioCapture captured;
        signal_handler_connect(obs_source_get_signal_handler(source), "sub_web_receive", Received::receive, &received);
        captured.attach(source);
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("loaded")), 30000);
        const QString sound = streamed ? server.urlString(QStringLiteral("/tone.wav")) : QStringLiteral("tone.wav");
        obs_source_dispatch_cef_js(source, "echo",
                                   QJsonDocument(QJsonObject{{"play", sound}}).toJson(QJsonDocument::Compact).constData());
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("tone.wav")), 10000);
        if (!reroute) {
            // The positive control is the other row: without reroute nothing plays through libobs.
            tvc::test::spin(1500);
            QCOMPARE(captured.size(), size_t(0));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(captured.size() > 48000, 20000);
            const double hz = tvc::test::toneFrequency(captured.samples(), 4800, 48000, 48000);
            QVERIFY2(std::abs(hz - 440.0) < 10.0, QByteArray::number(hz));
        }
        // The two seconds played, a streamed sound's player reconnects; it must not play the
        // sound again (a second later it would ask for it once more; the page's own element
        // may have asked for it too).
        if (streamed) {
            QTRY_VERIFY_WITH_TIMEOUT(reconnecting.seen(), 30000);
            const int asked = server.requestCount();
            QVERIFY2(!server.waitForRequests(asked + 1, 4000), qPrintable(QString::number(asked)));
        }
        captured.detach(source);
        signal_handler_disconnect(obs_source_get_signal_handler(source), "sub_web_receive", Received::receive, &received);
        source = nullptr;
        const long long destroyMs = tvc::test::destroyQueueMs();
        QVERIFY2(destroyMs < 5000, qPrintable(QString::number(destroyMs)));
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    // Qt WebEngine needs the shared contexts before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_browser_source test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_browser_source.moc"

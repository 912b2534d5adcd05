// The timer source loaded as a module into real libobs, with the browser source of the program's
// browser plug-in showing the timer's own page, and a PulseAudio server of the test's own: the
// page is built at message 9 and answers the source's messages; the setting message of each
// template; the buttons of each state and type; the live timer at the frontend's streaming
// events; the window's rows; closing the window without OK; the end sound's audio; a picture of
// the counting page.
#include "obs-ext.h"
#include "obs-test-ext.h"

#include "FrontendStub.h"
#include "ObsAudioCapture.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "PulseAudioServer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "tracelog-testing.h"

#include "timer-source.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <obs.hpp>

#include <mutex>

namespace {

// The last line of the timer's log that starts with the prefix, without it.
QString lastLogged(const char *prefix)
{
    // Each match overwrites the last, so the newest line wins. With no match the result is empty,
    // which lets a polling compare keep waiting. rfind with position 0 tests the start of the
    // message and does not search further.
    QString found;
    for (const auto &record : tracelog::testing::captured())
        if (record.module == "TALVOTimer" && record.message.rfind(prefix, 0) == 0)
            found = QString::fromStdString(record.message.substr(strlen(prefix)));
    return found;
}

// Counts the timer's log lines that hold the text anywhere, since the last clearCaptured(). init()
// clears the log before a test, so an expected count such as 1 covers that test alone.
int loggedCount(const char *text)
{
    int count = 0;
    for (const auto &record : tracelog::testing::captured())
        if (record.module == "TALVOTimer" && record.message.find(text) != std::string::npos)
            ++count;
    return count;
}

// libobs hands back the pointer that the plug-in returned when the source was created, so the cast
// is valid just for a source of type talvo_timer_source.
timer_source *timerOf(obs_source_t *source)
{
    return static_cast<timer_source *>(obs_obj_get_data(source));
}

// The query object carries the method name in and the answer out: the source writes its fields
// into the same object, which is then read back as JSON.
QJsonObject timerState(obs_source_t *source)
{
    OBSDataAutoRelease query = obs_data_create();
    obs_data_set_string(query, "method", "get_timer_state");
    obs_source_get_private_data(source, query.Get());
    return QJsonDocument::fromJson(obs_data_get_json(query)).object();
}

// Goes through libobs with a method name instead of calling timer_source directly, so the
// plug-in's own handling of the name is tested too.
void command(obs_source_t *source, const char *method)
{
    OBSDataAutoRelease data = obs_data_create();
    obs_data_set_string(data, "method", method);
    obs_source_set_private_data(source, data);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row. The tests share one running libobs, so a test that changes global
// state has to put it back.
class tst_timer_source : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    // Stands in for the program's frontend. A test sets its fields and then fires an event, as
    // liveTimerFollowsTheBroadcast does.
    tvc::test::FrontendStub m_frontend;
    tvc::test::PulseAudioServer m_pulse;

    // The settings are filled before the source exists, so its creation already sees them; keys
    // left out fall to the plug-in's defaults. The source is released when the returned holder
    // leaves the test's scope.
    OBSSourceAutoRelease timer(const char *name, std::initializer_list<std::pair<const char *, long long>> ints = {},
                               const char *sound = "")
    {
        OBSDataAutoRelease settings = obs_data_create();
        for (const auto &[key, value] : ints)
            obs_data_set_int(settings, key, value);
        obs_data_set_string(settings, "listen_list", sound);
        return obs_source_create("talvo_timer_source", name, settings, nullptr);
    }

    void update(obs_source_t *source, std::initializer_list<std::pair<const char *, long long>> ints)
    {
        OBSDataAutoRelease settings = obs_data_create();
        for (const auto &[key, value] : ints)
            obs_data_set_int(settings, key, value);
        obs_source_update(source, settings);
    }

private slots:
    void initTestCase()
    {
        // The sound server has to run before libobs starts its audio, or libobs would not find it.
        QVERIFY2(m_pulse.start(), qPrintable(m_pulse.error()));
        // Registered before the modules load, so a frontend call made during loading reaches the
        // stub.
        tvc_frontend_set_callbacks_internal(&m_frontend);
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        // The canvas has the size that the timer's page reports, 720 by 210, so pixel positions in
        // pictureOfTheCountingPage() are page positions.
        QCOMPARE(tvc::test::resetTestVideo(720, 210), OBS_VIDEO_SUCCESS);
        // Stereo at 48 kHz is the layout the tests expect; pageChunksAreRelayed() changes it for a
        // while and restores it.
        obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        // This module provides ffmpeg_source, the type that the end-sound preview creates.
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        // Loaded ahead of the timer's module, so that the browser source type exists by the time a
        // timer builds its page.
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_BROWSER_DIR), tvc::test::treePathUtf8(TVC_BROWSER_DATA_DIR), "obs-browser"));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-timer-source"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("talvo_timer_source")), QStringLiteral("Timer"));
        QVERIFY(QFileInfo::exists(QDir(timer_page_folder()).filePath("index.html")));
        // Capture starts after the modules have loaded, so their loading messages are not in the
        // log.
        tracelog::testing::startCapture();
    }

    void cleanupTestCase()
    {
        // Taken down roughly in reverse: libobs stops while the frontend stub and the sound server
        // still exist, because sources and outputs may use both until then.
        tracelog::testing::stopCapture();
        m_obs.stop();
        tvc_frontend_set_callbacks_internal(nullptr);
        m_pulse.stop();
    }

    // Qt Test calls this before a test function and also before each of its data rows.
    void init() { tracelog::testing::clearCaptured(); }

    // A new source writes its style once; the page exists from message 9, answers "start" with
    // its own "start" (state 1), counts a second down and reports the end (state 4).
    void pageIsBuiltAndAnswers()
    {
        // The minute is set to 0 explicitly, so the countdown lasts exactly 1 second whatever the
        // default minute is.
        OBSSourceAutoRelease source = timer("page", {{"timer_type", 2}, {"checkbox_minute", 0}, {"checkbox_second", 1}});
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        QCOMPARE(obs_data_get_int(settings, "font_color"), 0xFFFFFFll);
        QVERIFY(!obs_data_get_bool(settings, "need_force_set_data"));
        // The width is still 0 here because no event loop has run since creation, so the page
        // cannot exist yet. The polling compare on the next line runs the loop and lets it be
        // built.
        QCOMPARE(obs_source_get_width(source), 0u);
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 720u, 10000);
        QCOMPARE(obs_source_get_height(source), 210u);
        // The page's "pageLoaded" runs the update, which sends the setting.
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount("pageLoaded") == 1, 30000);
        // The setting follows the page's load asynchronously, hence the polling. A substring is
        // enough here; settingMessagePerTemplate() compares the whole message.
        QTRY_VERIFY(lastLogged("timer log normal:").contains("\"mold\":\"countDown\""));

        // The log line shows that the page itself answered, and the state is compared once that
        // answer has arrived.
        command(source, "start_clicked");
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount("\"eventName\":\"start\"") == 1, 10000);
        QCOMPARE(timerOf(source)->state(), int32_t(TIMER_COUNTING));
        QCOMPARE(timerState(source).value("start_text").toString(), QStringLiteral("Pause"));
        // The page counts 1 second down and reports the end; 10 seconds leaves room for a slow
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(timerOf(source)->state(), int32_t(TIMER_FINISHED), 10000);
        QCOMPARE(loggedCount("\"eventName\":\"finish\""), 1);

        // A reloaded source keeps what was stored.
        OBSDataAutoRelease saved = obs_save_source(source);
        // obs_data_get_obj returns a new reference to the object inside saved, not a copy, so the
        // colour written through stored is in saved when obs_load_source reads it.
        OBSDataAutoRelease stored = obs_data_get_obj(saved, "settings");
        obs_data_set_int(stored, "font_color", 0x123456);
        OBSSourceAutoRelease reloaded = obs_load_source(saved);
        OBSDataAutoRelease again = obs_source_get_settings(reloaded);
        // If loading applied the default style again, the colour would be back at 0xFFFFFF.
        QCOMPARE(obs_data_get_int(again, "font_color"), 0x123456ll);
    }

    void settingMessagePerTemplate_data()
    {
        // A row pairs the settings as JSON with the "data" object the page should receive. The
        // texts are compared byte for byte, so the keys must stand in alphabetical order, as
        // QJsonObject writes them.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("data");
        // A clock has nothing to count, so countTime is -1. The style values come from the
        // defaults, as the row sets just the template.
        QTest::newRow("basic, default style") << QByteArray(R"({"template_list":0})")
            << QByteArray(R"({"background":"#000000","color":"#ffffff","countTime":-1,"endMusicName":"","endText":"Time is up",)"
                          R"("fontName":"Segoe UI","fontWeight":"Bold","hasBackground":false,"mold":"clock","opacity":"1",)"
                          R"("startText":"Starting soon","text":"Current time","type":"basic"})");
        // libobs keeps red in the lowest byte. 4278190335 is 0xFF0000FF, so red is FF and the page
        // gets #ff0000; 16711680 is 0xFF0000, where the FF is blue, so the page gets #0000ff.
        QTest::newRow("basic, colours in libobs order") << QByteArray(R"({"template_list":0,"timer_type":3,"font_color":4278190335,)"
                          R"("bg_color":{"color_val":16711680,"is_enable":true}})")
            << QByteArray(R"({"background":"#0000ff","color":"#ff0000","countTime":-1,"endMusicName":"","endText":"Time is up",)"
                          R"("fontName":"Segoe UI","fontWeight":"Bold","hasBackground":true,"mold":"countUp","opacity":"1",)"
                          R"("startText":"Starting soon","text":"Stopwatch","type":"basic"})");
        // In the round template the chosen colour row fills the background; in the flip row below
        // it colours the digits instead.
        QTest::newRow("round, white") << QByteArray(R"({"template_list":1,"list_corlors":12})")
            << QByteArray(R"({"background":"#FFFFFF","color":"#000000","countTime":-1,"endMusicName":"","endText":"Time is up",)"
                          R"("fontName":"Segoe UI","fontWeight":"Bold","hasBackground":true,"mold":"clock","opacity":"1",)"
                          R"("startText":"Starting soon","text":"Current time","type":"round"})");
        // countTime is the total in seconds: 1 * 3600 + 2 * 60 + 3 = 3723.
        QTest::newRow("flip, a countdown") << QByteArray(R"({"template_list":2,"list_corlors":3,"timer_type":2,)"
                          R"("checkbox_hour":1,"checkbox_minute":2,"checkbox_second":3,"listen_list":"7_Doorbell.wav"})")
            << QByteArray(R"({"background":"#ffffff","color":"#6fd96f","countTime":3723,"endMusicName":"7_Doorbell.wav",)"
                          R"("endText":"Time is up","fontName":"Segoe UI","fontWeight":"Bold","hasBackground":true,)"
                          R"("mold":"countDown","opacity":"1","startText":"Starting soon","text":"","type":"flip"})");
        // The message template reads its own colour list, whose first row gives two gradient
        // colours joined by a comma. The slider's 55 becomes the opacity 0.55, and the caption
        // comes from text_stream because the type is the live timer.
        QTest::newRow("message, gradient, 55 %") << QByteArray(R"({"template_list":3,"list_corlors_4":0,"opacity_bar":55,)"
                          R"("timer_type":1,"text_stream":"On air"})")
            << QByteArray(R"({"background":"#F662A5,#7026FD","color":"#ffffff","countTime":-1,"endMusicName":"",)"
                          R"("endText":"Time is up","fontName":"Segoe UI","fontWeight":"Bold","hasBackground":true,)"
                          R"("mold":"liveTimer","opacity":"0.55","startText":"Starting soon","text":"On air","type":"message"})");
        // Rows and templates beyond the tables (from a scene file) give empty colours.
        QTest::newRow("round, row beyond the table") << QByteArray(R"({"template_list":1,"list_corlors":40})")
            << QByteArray(R"({"background":"","color":"","countTime":-1,"endMusicName":"","endText":"Time is up",)"
                          R"("fontName":"Segoe UI","fontWeight":"Bold","hasBackground":true,"mold":"clock","opacity":"1",)"
                          R"("startText":"Starting soon","text":"Current time","type":"round"})");
        // An unknown template is sent as type "basic" but still with a background and without
        // colours, unlike a real basic template with its default style.
        QTest::newRow("template beyond the table") << QByteArray(R"({"template_list":7,"list_corlors_4":-3})")
            << QByteArray(R"({"background":"","color":"","countTime":-1,"endMusicName":"","endText":"Time is up",)"
                          R"("fontName":"Segoe UI","fontWeight":"Bold","hasBackground":true,"mold":"clock","opacity":"1",)"
                          R"("startText":"Starting soon","text":"Current time","type":"basic"})");
    }

    void settingMessagePerTemplate()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, data);
        // The source starts with defaults and takes the row's values as an update, so the path of
        // a changed setting is tested. Reading the last logged message skips the one from the
        // defaults.
        OBSSourceAutoRelease source = timer("golden");
        OBSDataAutoRelease values = obs_data_create_from_json(settings.constData());
        obs_source_update(source, values);
        // The outer keys are in alphabetical order too, "data" before "type".
        const QByteArray expected = R"({"data":)" + data + R"(,"type":"setting"})";
        QTRY_COMPARE(lastLogged("timer log normal:").toUtf8(), expected);
    }

    void buttonsOfEachState_data()
    {
        // type 2 is the countdown and 3 the stopwatch. The states run from 0 to 4: idle, counting,
        // paused, resumed, finished.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("cancelText");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<bool>("cancelEnabled");
        QTest::newRow("countdown idle") << 2 << 60 << 0 << "Start" << "Cancel" << true << false;
        // With no seconds to count the start button is disabled, which also makes this the row
        // where the start command has to be refused.
        QTest::newRow("countdown of 0 s") << 2 << 0 << 0 << "Start" << "Cancel" << false << false;
        QTest::newRow("countdown counting") << 2 << 60 << 1 << "Pause" << "Cancel" << true << true;
        QTest::newRow("countdown paused") << 2 << 60 << 2 << "Resume" << "Cancel" << true << true;
        QTest::newRow("countdown resumed") << 2 << 60 << 3 << "Resume" << "Cancel" << true << true;
        QTest::newRow("countdown finished") << 2 << 60 << 4 << "Start again" << "Cancel" << true << false;
        // A finished stopwatch can still be reset to zero, while a finished countdown has nothing
        // left to cancel.
        QTest::newRow("stopwatch finished") << 3 << 60 << 4 << "Start again" << "Reset" << true << true;
        QTest::newRow("stopwatch counting") << 3 << 60 << 1 << "Pause" << "Reset" << true << true;
    }

    void buttonsOfEachState()
    {
        QFETCH(int, type);
        QFETCH(int, seconds);
        QFETCH(int, state);
        QFETCH(QString, startText);
        QFETCH(QString, cancelText);
        QFETCH(bool, startEnabled);
        QFETCH(bool, cancelEnabled);
        // The seconds are split over two settings: 60 becomes minute 1 and second 0, and 0 becomes
        // 0 and 0.
        OBSSourceAutoRelease source =
            timer("buttons", {{"timer_type", type}, {"checkbox_minute", seconds / 60}, {"checkbox_second", seconds % 60}});
        // The state is set directly, so the buttons can be checked without waiting for a page to
        // load and count.
        timerOf(source)->setTimerState(state, false, false);
        const QJsonObject answer = timerState(source);
        QCOMPARE(answer.value("start_text").toString(), startText);
        QCOMPARE(answer.value("cancel_text").toString(), cancelText);
        QCOMPARE(answer.value("start_state").toBool(), startEnabled);
        QCOMPARE(answer.value("cancel_state").toBool(), cancelEnabled);
        // The start button is highlighted in the four states other than idle, and the cancel
        // button in none of these rows.
        QCOMPARE(answer.value("start_highlight").toBool(), state != 0);
        QVERIFY(!answer.value("cancel_highlight").toBool());
        // A disabled button takes no command; the clock and the live timer take none at all.
        command(source, "start_clicked");
        // In rows with an enabled button the command may move the state, so the state is compared
        // just for the disabled one.
        if (!startEnabled)
            QCOMPARE(timerOf(source)->state(), int32_t(state));
    }

    void liveTimerFollowsTheBroadcast()
    {
        OBSSourceAutoRelease source = timer("live", {{"timer_type", 1}});
        // Lets work queued by the creation run before the first event is fired.
        tvc::test::spin(100);
        // The stub's answers are set before the event fires, so a handler that asks the frontend
        // during the event gets the new values.
        m_frontend.streaming = true;
        m_frontend.liveStartTime = 1700000000;
        m_frontend.fire(OBS_FRONTEND_EVENT_STREAMING_STARTED);
        // The frontend gives the start in seconds and the page gets milliseconds: 1700000000 *
        // 1000 = 1700000000000.
        QTRY_COMPARE(lastLogged("timer Log control:"),
                     QStringLiteral(R"({"data":{"action":"start","countTime":-1,"liveStartTime":1700000000000},"type":"control"})"));
        m_frontend.streaming = false;
        m_frontend.fire(OBS_FRONTEND_EVENT_STREAMING_STOPPED);
        // After the stop the start time is sent as -1, although the stub still holds the old one.
        QTRY_COMPARE(lastLogged("timer Log control:"),
                     QStringLiteral(R"({"data":{"action":"stop","countTime":-1,"liveStartTime":-1},"type":"control"})"));
        // Its state never moves: the start and cancel commands are ignored.
        command(source, "start_clicked");
        QCOMPARE(timerOf(source)->state(), int32_t(TIMER_IDLE));
        // An unchanged state alone could also mean a late reaction; the log line proves that the
        // command arrived and was refused.
        QCOMPARE(loggedCount("timer type not support timer control, ignore this action"), 1);
    }

    void rowsOfTheWindow_data()
    {
        // tab 0 is the template page and 1 the settings page. The names must be listed in the
        // order in which properties() adds the rows, because the lists are compared with their
        // order.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("templ");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("template page") << 0 << 0 << 0 << QStringList{"tab", "template_list"};
        QTest::newRow("basic clock") << 1 << 0 << 0
            << QStringList{"tab", "timer_type", "line_timerType", "font_famliy", "font_color", "bg_color", "opacity_bar", "line_font"};
        // The captions and the gradient list belong to the message template, and the duration,
        // sound and tip rows to the countdown.
        QTest::newRow("message countdown") << 1 << 3 << 2
            << QStringList{"tab", "timer_type", "line_timerType", "timer_checkbox_group", "listen_list", "control_group",
                           "control_tip", "line_timerControl", "text_start", "text_stop", "list_corlors_4", "opacity_bar", "line_font"};
        QTest::newRow("round stopwatch") << 1 << 1 << 3
            << QStringList{"tab", "timer_type", "line_timerType", "control_group", "stopwatch_tip", "line_timerControl",
                           "list_corlors", "opacity_bar", "line_font"};
        // A live timer follows the broadcast, so it has no control buttons. Round and flip share
        // the list list_corlors.
        QTest::newRow("flip live timer") << 1 << 2 << 1
            << QStringList{"tab", "timer_type", "line_timerType", "list_corlors", "opacity_bar", "line_font"};
    }

    void rowsOfTheWindow()
    {
        QFETCH(int, tab);
        QFETCH(int, templ);
        QFETCH(int, type);
        QFETCH(QStringList, visible);
        OBSSourceAutoRelease source = timer("rows", {{"tab", tab}, {"template_list", templ}, {"timer_type", type}});
        obs_properties_t *props = obs_source_properties(source);
        QStringList shown;
        // obs_property_next moves p to the next row and leaves it null after the last one, which
        // ends the loop.
        for (obs_property_t *p = obs_properties_first(props); p; obs_property_next(&p))
            if (obs_property_visible(p))
                shown << QString::fromUtf8(obs_property_name(p));
        // Destroyed before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leak the properties.
        obs_properties_destroy(props);
        QCOMPARE(shown, visible);
    }

    // The user starts the countdown in the window and closes it without OK: back to idle, and the
    // page hears "cancel".
    void closingWithoutOkCancels()
    {
        OBSSourceAutoRelease source = timer("cancel", {{"timer_type", 2}});
        // The page must be loaded first, or nobody would answer the "cancel" that the last check
        // waits for.
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount("pageLoaded") == 1, 30000);
        // Opening the window clears the mark that the user touched the timer, so the start command
        // has to come after it; otherwise closing would leave the count running.
        obs_source_properties_edit_start(source);
        command(source, "start_clicked");
        QTRY_COMPARE_WITH_TIMEOUT(timerOf(source)->state(), int32_t(TIMER_COUNTING), 10000);
        // Emptied while the timer counts, so a "cancel" found afterwards can come from the closing
        // alone.
        tracelog::testing::clearCaptured();
        obs_source_properties_edit_end(source, false);
        // State and control message are compared without waiting, as propertiesEditEnd() changes
        // both before it returns. The page's answer comes later and is polled for.
        QCOMPARE(timerOf(source)->state(), int32_t(TIMER_IDLE));
        QVERIFY(lastLogged("timer Log control:").contains("\"action\":\"cancel\""));
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount("\"eventName\":\"cancel\"") == 1, 10000);
    }

    // With an end sound the countdown has audio; the page plays it at the end, and the source
    // outputs it as its own.
    void endSoundIsTheTimersAudio()
    {
        // The counterpart without a sound. Once the width is there the page exists, and the extra
        // 300 ms give an unwanted audio activation time to show.
        OBSSourceAutoRelease clock = timer("no sound");
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(clock), 720u, 10000);
        tvc::test::spin(300);
        QVERIFY(!obs_source_audio_active(clock));

        OBSSourceAutoRelease source =
            timer("sound", {{"timer_type", 2}, {"checkbox_minute", 0}, {"checkbox_second", 1}}, "4_Button.wav");
        tvc::test::ObsAudioCapture captured;
        // Attached before the start, so the short sound at the end cannot be missed.
        captured.attach(source);
        // The clock above is still alive and its page has logged "pageLoaded" too, so the second
        // one belongs to this source.
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount("pageLoaded") == 2, 30000);
        QTRY_VERIFY(obs_source_audio_active(source));
        command(source, "start_clicked");
        QTRY_COMPARE_WITH_TIMEOUT(timerOf(source)->state(), int32_t(TIMER_FINISHED), 10000);
        // Samples reach 1.0 at full scale, so a peak above 0.2 means real sound and not silence or
        // noise.
        QTRY_VERIFY_WITH_TIMEOUT(captured.peak > 0.2f, 20000);
        // Detached by hand because captured is destroyed before source, and the source must not
        // call a capture that is gone.
        captured.detach(source);
    }

    // The relay of a page chunk: a 7.1 output gets all eight planes; a muted chunk goes nowhere.
    void pageChunksAreRelayed()
    {
        OBSSourceAutoRelease source = timer("relay", {{"timer_type", 2}}, "1_Classic.wav");
        // pageAudio() ignores a null page, so the page's source has to exist before the chunks are
        // handed in.
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 720u, 10000);
        // pageAudio() takes the layout from libobs's audio output, so eight channels need the
        // whole output switched to 7.1.
        obs_audio_info surround = {48000, SPEAKERS_7POINT1};
        QVERIFY(obs_reset_audio(&surround));
        tvc::test::ObsAudioCapture captured;
        captured.attach(source);
        // 480 frames are 10 ms at 48 kHz.
        std::vector<std::vector<float>> planes(8, std::vector<float>(480));
        audio_data chunk = {};
        for (int c = 0; c < 8; ++c) {
            // Each plane gets its own level, from 0.0125 in the first to 0.1 in the eighth, so a
            // swapped or missing plane shows.
            std::fill(planes[c].begin(), planes[c].end(), 0.1f * float(c + 1) / 8.0f);
            chunk.data[c] = reinterpret_cast<uint8_t *>(planes[c].data());
        }
        chunk.frames = 480;
        chunk.timestamp = os_gettime_ns();
        // The relay is called directly with the muted flag set. The wait gives a wrongly queued
        // chunk time to arrive before the count is checked for 0.
        timer_source::pageAudio(timerOf(source), timerOf(source)->pageChild(), &chunk, true);
        tvc::test::spin(300);
        {
            // The lock is needed because the capture is filled from another thread.
            std::lock_guard<std::mutex> lock(captured.mutex);
            QCOMPARE(captured.frames, size_t(0));
        }
        // The same chunk without the flag must come through.
        timer_source::pageAudio(timerOf(source), timerOf(source)->pageChild(), &chunk, false);
        QTRY_VERIFY(captured.frames >= 480);
        {
            std::lock_guard<std::mutex> lock(captured.mutex);
            QCOMPARE(captured.planes, 8);
            // The last plane holds 0.1 * 8 / 8 = 0.1, which shows that the eighth plane arrived in
            // its place.
            QCOMPARE(captured.firstSamples.back(), 0.1f);
        }
        captured.detach(source);
        // Back to stereo for the tests that follow, after the capture is detached.
        obs_audio_info stereo = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&stereo));
    }

    // The counting page drawn through the source (saved with TVC_CAPTURE_SHOT_DIR).
    void pictureOfTheCountingPage()
    {
        OBSSourceAutoRelease source = timer("picture", {{"timer_type", 2}, {"template_list", 1}, {"list_corlors", 2}});
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount("pageLoaded") == 1, 30000);
        command(source, "start_clicked");
        QTRY_COMPARE_WITH_TIMEOUT(timerOf(source)->state(), int32_t(TIMER_COUNTING), 10000);
        // The round template's pill (#3c5fff) at the middle of its left end.
        QTRY_VERIFY_WITH_TIMEOUT(tvc::test::near(tvc::test::renderOf(source).pixel(60, 105), 0x3c, 0x5f, 0xff, 12),
                                 15000);
        // The picture is kept once the pill has been seen, so the remaining checks and the saved
        // file use the same frame.
        const QImage picture = tvc::test::renderOf(source);
        // The corner lies outside the pill's rounded end and must stay fully transparent.
        QCOMPARE(qAlpha(picture.pixel(2, 2)), 0);
        // White digits somewhere across the middle.
        bool digits = false;
        // Row 105 is the middle of the 210 px height. The scan covers x from 200 to 519 and stops
        // at the first nearly white pixel; the tolerance of 30 allows for smoothed edges.
        for (int x = 200; x < 520 && !digits; ++x)
            digits = tvc::test::near(picture.pixel(x, 105), 255, 255, 255, 30);
        QVERIFY(digits);
        // An unset variable reads as an empty string, and then no file is written.
        const QString shots = qEnvironmentVariable("TVC_CAPTURE_SHOT_DIR");
        if (!shots.isEmpty())
            picture.save(QDir(shots).filePath("timer-round.png"));
    }
};

int main(int argc, char *argv[])
{
    // Declared first and therefore destroyed last, after the test object and the application.
    tvc::test::TestEnvironment environment;
    // Qt requires this attribute to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_timer_source test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_timer_source.moc"

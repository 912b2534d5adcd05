// frontkit's services for the channels: settings read from services.ini (an empty one reported
// by name), the session headers, the sign-in registry and its one answer, and frontkit events.
#include "ChannelTestSession.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "application.h"
#include "frontkit-channels.h"

namespace {

// The counters sit at file scope because the callback is registered with a null context pointer
// and so gets no object to write to.
int g_events1 = 0;
int g_events5 = 0;

// An event other than 1 adds to the counter for 5, so the counts tell the two apart only while the
// callback is registered for nothing else.
void onEvent(int event, const QList<QVariant> &, void *)
{
    (event == 1 ? g_events1 : g_events5)++;
}

} // namespace

class tst_frontkit_services : public QObject {
    Q_OBJECT

private slots:
    // The session opened here serves every test until sessionHeaders() ends it.
    void initTestCase() { tvc::test::startChannelSession(QStringLiteral("http://127.0.0.1:9")); }

    void settingsReadLive()
    {
        // The capture starts before the first setting is read, so a report made on the very first
        // read is counted too.
        tvc::test::LogCapture log;
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        QCOMPARE(TVCNetUrlValues::TVC_RTMP_ADD_ACT(), QStringLiteral("%1/rtmp/channels"));
        QCOMPARE(TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8(), tvc::test::kChannelGatewayKey);
        // Written with a trailing slash and read back without it, so callers can append a path
        // that begins with one.
        settings.setValue("Services/TwitchApiAddress", QStringLiteral("http://twitch.example/"));
        settings.sync();
        QCOMPARE(TVCNetUrlValues::TWITCH_API_ACT(), QStringLiteral("http://twitch.example"));
        // Two reads of the same empty setting must leave a single log line: the report is made
        // once, not on each read.
        QVERIFY(TVCNetUrlValues::MQTT_SERVER_ACT().isEmpty());
        QVERIFY(TVCNetUrlValues::MQTT_SERVER_ACT().isEmpty());
        QCOMPARE(log.count(QStringLiteral("[Services] MqttServer is empty")), 1);
    }

    void signIn()
    {
        QList<bool> answers;
        auto collect = [&answers](bool ok, const QJsonObject &) { answers << ok; };
        tvc::test::LogCapture log;
        // With nothing registered the call returns false and still answers the callback, before it
        // returns, as the check right after it relies on.
        QVERIFY(!tvc_channel_login_async(collect, QStringLiteral("Twitch"), nullptr));
        QCOMPARE(answers, QList<bool>{false});
        QVERIFY(log.contains(QStringLiteral("no sign-in available for platform Twitch")));

        answers.clear();
        // Registered as TWITCH and asked for as twitch, so the lookup ignores case. The handler
        // answers twice on purpose; only its first answer may reach the caller.
        tvc_register_channel_login(QStringLiteral("TWITCH"), [](const tvc_channel_login_cb &done, QWidget *) {
            done(true, QJsonObject{{"access_token", "t"}});
            done(false, QJsonObject());
        });
        QVERIFY(tvc_channel_login_async(collect, QStringLiteral("twitch"), nullptr));
        QCOMPARE(answers, QList<bool>{true});
        // Registering a null handler takes the platform's sign-in away again. The call after it
        // also passes a null callback, which must be tolerated on the refusal path.
        tvc_register_channel_login(QStringLiteral("Twitch"), nullptr);
        QVERIFY(!tvc_channel_login_async(nullptr, QStringLiteral("Twitch"), nullptr));
    }

    void events()
    {
        tvc_frontend_add_event_callback(1, onEvent, nullptr);
        tvc_frontend_add_event_callback(5, onEvent, nullptr);
        tvc_frontend_raise_event(5);
        QCOMPARE(g_events5, 1);
        QCOMPARE(g_events1, 0);
        // Removal names the same event, function and context as the registration; the count
        // staying at 1 after the second raise shows that it took effect.
        tvc_frontend_remove_event_callback(5, onEvent, nullptr);
        tvc_frontend_raise_event(5);
        QCOMPARE(g_events5, 1);
    }

    void language()
    {
        QCOMPARE(tvc_get_current_language_short_str(), tvc_get_current_language().left(2));
        // Separator and case do not matter: a language such as en-US has to match as en_us, and
        // its two-letter form as EN.
        QVERIFY(tvc_is_match_current_language(tvc_get_current_language().replace('-', '_').toLower()));
        QVERIFY(tvc_is_match_current_language(tvc_get_current_language_short_str().toUpper()));
        QVERIFY(!tvc_is_match_current_language(QStringLiteral("xx")));
    }
    // Last: the session does not come back.
    void sessionHeaders()
    {
        QMap<QString, QVariant> headers{{"Content-Type", "application/json;charset=UTF-8"}};
        tvc_http_request_head(headers, true);
        QCOMPARE(headers.value("Content-Type").toString(), QStringLiteral("application/json;charset=UTF-8"));
        QVERIFY(headers.contains("User-Agent"));
        QVERIFY(headers.contains("Accept-Language"));

        // Test functions run in the order of their declaration, so this must stay in the last one.
        // Without a session the map comes back empty, losing even the Content-Type the caller had
        // put in.
        tvc::test::endChannelSession();
        QMap<QString, QVariant> none{{"Content-Type", "application/json"}};
        tvc_http_request_head(none, true);
        QVERIFY(none.isEmpty());
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_frontkit_services)
#include "tst_frontkit_services.moc"

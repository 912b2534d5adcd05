// The background-music source loaded as a module into real libobs with the stock media, text,
// image and filter modules, playing one-second tones that ffmpeg makes for the test, driven as the
// program's music dock drives it (commands, restart, and "bgm_get_opening" when it sees an item
// open): the command table, the play orders, the relayed audio, "scene enable" and the card.
#include "obs-ext.h"
#include "obs-test-ext.h"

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

#include "bgm-source.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <obs.hpp>

#include <mutex>
#include <set>

namespace {

constexpr uint32_t kRate = 48000;

// The dock's part: it pops the opening item and tells which item each play began with. Plays are
// counted at each opening of the play source, whose signal carries the state it changed to (the
// source's own notification reads the state when it is handled, and on a loaded machine a
// one-second item may have ended by then).
struct Host {
    obs_source_t *source = nullptr;
    obs_source_t *play = nullptr;
    std::mutex mutex;
    QStringList played;
    QList<int> states;
    obs_media_state last = OBS_MEDIA_STATE_NONE;

    // After the source's own handler of the same signal, which made the opening item current.
    static void playChanged(void *param, calldata_t *data)
    {
        auto *host = static_cast<Host *>(param);
        long long state = 0;
        if (!calldata_get_int(data, "state", &state) || state != OBS_MEDIA_STATE_OPENING)
            return;
        OBSDataAutoRelease query = obs_data_create();
        obs_data_set_string(query, "method", "get_current_url");
        obs_source_get_private_data(host->source, query.Get());
        const QString music = QFileInfo(QString::fromUtf8(obs_data_get_string(query, "music"))).baseName();
        OBSDataAutoRelease command = obs_data_create();
        obs_data_set_string(command, "method", "bgm_get_opening");
        obs_source_set_private_data(host->source, command);
        std::lock_guard<std::mutex> lock(host->mutex);
        if (!music.isEmpty())
            host->played << music;
    }

    static void changed(void *param, calldata_t *)
    {
        auto *host = static_cast<Host *>(param);
        const obs_media_state state = obs_source_media_get_state(host->source);
        std::lock_guard<std::mutex> lock(host->mutex);
        host->last = state;
        host->states << int(state);
    }

    explicit Host(obs_source_t *bgm) : source(bgm)
    {
        obs_source_declare_media_signals(source);
        signal_handler_connect(obs_source_get_signal_handler(source), "media_state_changed", changed, this);
        // The play source comes with the source's first update, on a video tick.
        auto *ctx = static_cast<bgm_source_context *>(obs_obj_get_data(source));
        tvc::test::waitFor([ctx]() { return ctx->play_source != nullptr; });
        play = ctx->play_source;
        signal_handler_connect(obs_source_get_signal_handler(play), "media_state_changed", playChanged, this);
    }
    ~Host()
    {
        signal_handler_disconnect(obs_source_get_signal_handler(play), "media_state_changed", playChanged, this);
        signal_handler_disconnect(obs_source_get_signal_handler(source), "media_state_changed", changed, this);
    }

    // A list of its own: a shared one would be grown in place by the signal's thread once the
    // caller's copy is gone.
    QStringList plays()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList copy;
        copy.reserve(played.size());
        for (const QString &music : played)
            copy << music;
        return copy;
    }
    QString statesText()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList list;
        for (int s : states)
            list << QString::number(s);
        return list.join(' ');
    }
    // Stopped, or ended: the stock media source reports its stop as either.
    bool over()
    {
        const obs_media_state now = state();
        return now == OBS_MEDIA_STATE_STOPPED || now == OBS_MEDIA_STATE_ENDED;
    }
    obs_media_state state()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return last;
    }
};

bgm_source_context *contextOf(obs_source_t *source)
{
    return static_cast<bgm_source_context *>(obs_obj_get_data(source));
}

// A value of the card's state, read on the graphics thread that composes the card.
template <class F> auto onGraphics(F f) -> decltype(f())
{
    struct Call {
        F &f;
        decltype(f()) result;
    } call{f, {}};
    obs_queue_task(
        OBS_TASK_GRAPHICS, [](void *p) {
            auto *c = static_cast<Call *>(p);
            c->result = c->f();
        },
        &call, true);
    return call.result;
}

} // namespace

class tst_bgm_source : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    QTemporaryDir m_dir;

    QString song(const QString &name) const { return m_dir.filePath(name.left(1) + QStringLiteral(".wav")); }

    // An item: a letter names its song (A 440 Hz, B 880 Hz, C 660 Hz), a digit after it its type.
    QJsonObject item(const QString &name, bool disabled = false) const
    {
        return QJsonObject{{"title", "Title " + name},         {"producer", "Producer " + name},
                           {"music", song(name)},               {"duration_type", name.mid(1).isEmpty() ? "0" : name.mid(1)},
                           {"duration", "1"},                   {"cover_path", ""},
                           {"group", "test"},                   {"is_local_file", true},
                           {"is_disable", disabled},            {"is_current", false},
                           {"has_cover", false}};
    }

    static void command(obs_source_t *source, const QJsonObject &object)
    {
        OBSDataAutoRelease data =
            obs_data_create_from_json(QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
        obs_source_set_private_data(source, data);
    }

    static QJsonObject query(obs_source_t *source, const QString &method)
    {
        OBSDataAutoRelease data = obs_data_create();
        obs_data_set_string(data, "method", method.toUtf8().constData());
        obs_source_get_private_data(source, data.Get());
        return QJsonDocument::fromJson(obs_data_get_json(data)).object();
    }

    // The playlist by item names, from the query and from the stored mirror.
    QStringList names(const QJsonArray &array) const
    {
        QStringList result;
        for (const QJsonValue &value : array) {
            const QJsonObject object = value.toObject();
            result << QFileInfo(object.value("music").toString()).baseName() +
                          (object.value("duration_type").toString() == "0" ? QString()
                                                                            : object.value("duration_type").toString());
        }
        return result;
    }
    QStringList playlist(obs_source_t *source) const { return names(query(source, "get_current_url").value("play list").toArray()); }
    QStringList mirror(obs_source_t *source) const
    {
        OBSDataAutoRelease priv = obs_source_get_private_settings(source);
        OBSDataArrayAutoRelease list = obs_data_get_array(priv, "play list");
        OBSDataAutoRelease holder = obs_data_create();
        obs_data_set_array(holder, "list", list);
        return names(QJsonDocument::fromJson(obs_data_get_json(holder)).object().value("list").toArray());
    }

    void insert(obs_source_t *source, const QStringList &items, const QStringList &disabled = QStringList())
    {
        QJsonArray array;
        for (const QString &name : items)
            array.append(item(name, disabled.contains(name)));
        command(source, {{"method", "bgm_insert_playlist"}, {"play list", array}});
    }

    void play(obs_source_t *source, const QString &name)
    {
        QJsonObject selection = item(name);
        selection.insert("method", "bgm_play");
        command(source, selection);
        obs_source_media_restart(source);
    }

    // The song of that name as the server streams it.
    QJsonObject streamedItem(const QString &name, const QString &url) const
    {
        QJsonObject streamed = item(name);
        streamed.insert("music", url);
        streamed.insert("is_local_file", false);
        return streamed;
    }

    // The items inserted, which puts the last first, and that one played.
    static void insertAndPlay(obs_source_t *source, const QJsonArray &items)
    {
        command(source, {{"method", "bgm_insert_playlist"}, {"play list", items}});
        QJsonObject first = items.last().toObject();
        first.insert("method", "bgm_play");
        command(source, first);
        obs_source_media_restart(source);
    }

    OBSSourceAutoRelease bgm(const char *name, bool inOrder, bool random, bool loop)
    {
        OBSSourceAutoRelease source = obs_source_create("talvo_bgm_source", name, nullptr, nullptr);
        command(source, {{"method", "bgm_play_mode"}, {"play in order", inOrder}, {"random play", random}});
        command(source, {{"method", "bgm_loop"}, {"is_loop", loop}});
        return source;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
        obs_audio_info audio = {kRate, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        for (const char *module : {"obs-ffmpeg", "text-freetype2", "image-source", "obs-filters"})
            QVERIFY2(tvc::test::loadStockModule(module), module);
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-bgm-plugins"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("talvo_bgm_source")), QStringLiteral("Background Music"));
        for (const auto &[name, hz] : {std::pair<const char *, int>{"A", 440}, {"B", 880}, {"C", 660}})
            QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=1").arg(hz),
                                          "-ar", "48000", "-c:a", "pcm_s16le", song(name)}));
        // L: 20 s at 550 Hz.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=550:duration=20", "-ar", "48000", "-c:a",
                                      "pcm_s16le", song("L")}));
    }

    void cleanupTestCase() { m_obs.stop(); }

    // The stock player opens a streamed song again a second after it stopped or ended, and plays
    // it: a stopped list, or one whose last song ended, must stay silent.
    void streamedSongStaysStopped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped") << "L" << true;
        QTest::newRow("the list's end") << "A" << false;
    }
    void streamedSongStaysStopped()
    {
        QFETCH(QString, name);
        QFETCH(bool, stop);
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        server.route("GET", "/song.wav", tvc::test::HttpTestResponse::ok(tvc::test::readFile(song(name)), "audio/wav"));
        OBSSourceAutoRelease source = bgm("silent", true, false, false);
        auto host = std::make_unique<Host>(source);
        insertAndPlay(source, {streamedItem(name, server.urlString(QStringLiteral("/song.wav")))});
        QVERIFY(tvc::test::waitFor([&] { return host->state() == OBS_MEDIA_STATE_PLAYING; }, 30000));
        if (stop)
            obs_source_media_stop(source);
        QVERIFY(tvc::test::waitFor([&] { return host->over(); }, 30000));
        // A reconnect is due a second after the stop or the end; a replay would ask for the song
        // again.
        QVERIFY2(!server.waitForRequests(2, 5000), qPrintable(host->statesText()));
        QVERIFY2(host->over(), qPrintable(host->statesText()));
        host.reset();
        source = nullptr;
        obs_wait_for_destroy_queue();
        server.stop();
    }

    // The stock player reconnects a streamed song when it ends, and the next song's update waits
    // for that: with the player's own delay of 10 s a second streamed song came 10 s late.
    void streamedSongsFollowEachOther()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        OBSSourceAutoRelease source = bgm("streamed", true, false, false);
        auto host = std::make_unique<Host>(source);
        QJsonArray list;
        for (const char *name : {"B", "A"}) {
            const QString path = QStringLiteral("/%1.wav").arg(QLatin1String(name));
            server.route("GET", path.toLatin1(), tvc::test::HttpTestResponse::ok(tvc::test::readFile(song(name)), "audio/wav"));
            list.append(streamedItem(name, server.urlString(path)));
        }
        QElapsedTimer clock;
        clock.start();
        insertAndPlay(source, list);
        // A, of one second, then B.
        QVERIFY(tvc::test::waitFor([&] { return host->plays().size() >= 2; }, 30000));
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(host->plays().mid(0, 2), (QStringList{"A", "B"}));
        host.reset();
        source = nullptr;
        obs_wait_for_destroy_queue();
        server.stop();
    }

    // A streamed song whose connection drops: the stock player waits out its reconnect delay in
    // a thread that its destruction joins, so the source gives it a short one and goes at once
    // (with the player's own 10 s, a studio closing then ran into its exit watchdog).
    void droppedStreamLetsTheSourceGo()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        // Half of the 20 s song, which the player opens and plays, then nothing until the drop.
        server.route("GET", "/song.wav",
                     tvc::test::HttpTestResponse::ok(tvc::test::readFile(song("L")), "audio/wav")
                         .untilClose()
                         .stallAfter(960 * 1024));
        tvc::test::ObsLogWatch reconnecting("Disconnected. Reconnecting");
        OBSSourceAutoRelease source = bgm("dropped", true, false, false);
        auto host = std::make_unique<Host>(source);
        insertAndPlay(source, {streamedItem("L", server.urlString(QStringLiteral("/song.wav")))});
        QVERIFY2(tvc::test::waitFor([&] { return host->state() == OBS_MEDIA_STATE_PLAYING; }, 30000),
                 qPrintable(host->statesText()));
        server.dropConnections();
        QVERIFY(tvc::test::waitFor([&] { return reconnecting.seen(); }, 30000));

        host.reset();
        source = nullptr;
        const long long destroyMs = tvc::test::destroyQueueMs();
        QVERIFY2(destroyMs < 5000, qPrintable(QString::number(destroyMs)));
        server.stop();
    }

    // The end of a song is handled on the media signals' thread, which may come to it after the
    // next song was fed: the next song's input stays, and it plays.
    void lateEndKeepsTheNextSong()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        const QString first = server.urlString(QStringLiteral("/L.wav"));
        const QString next = server.urlString(QStringLiteral("/B.wav"));
        server.route("GET", "/L.wav", tvc::test::HttpTestResponse::ok(tvc::test::readFile(song("L")), "audio/wav"));
        server.route("GET", "/B.wav", tvc::test::HttpTestResponse::ok(tvc::test::readFile(song("B")), "audio/wav"));
        OBSSourceAutoRelease source = bgm("late end", true, false, false);
        auto host = std::make_unique<Host>(source);
        insertAndPlay(source, {streamedItem("B", next), streamedItem("L", first)});
        QVERIFY2(tvc::test::waitFor([&] { return host->state() == OBS_MEDIA_STATE_PLAYING; }, 30000),
                 qPrintable(host->statesText()));
        bgm_source_context *ctx = contextOf(source);
        // Read under the lock of those who write it.
        const auto input = [ctx] {
            std::lock_guard<std::mutex> lock(ctx->input_mutex);
            OBSDataAutoRelease settings = obs_source_get_settings(ctx->play_source);
            return QString::fromUtf8(obs_data_get_string(settings, "input"));
        };
        // The user chooses B, which the next tick feeds to the player.
        QJsonObject choice = streamedItem("B", next);
        choice.insert("method", "bgm_play");
        command(source, choice);
        obs_source_media_restart(source);
        QVERIFY(tvc::test::waitFor([&] { return input() == next; }, 30000));
        // Then L's end comes to be handled.
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            ctx->current_music = first.toStdString();
        }
        bgm_play_source_state_changed(ctx, OBS_MEDIA_STATE_ENDED);
        QCOMPARE(input(), next);
        QVERIFY2(tvc::test::waitFor([&] { return host->plays().contains(QStringLiteral("B")); }, 30000),
                 qPrintable(host->plays().join(' ')));
        host.reset();
        source = nullptr;
        obs_wait_for_destroy_queue();
        server.stop();
    }

    void commandTable_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("enabled");
        const QStringList none;
        QTest::newRow("insert puts the last first") << QStringList{"C"} << QStringList() << QByteArray() << QStringList{"B", "A", "C"} << none;
        QTest::newRow("row 0 to 2") << QStringList{"D", "C", "B", "A"} << QStringList()
                                    << QByteArray(R"([{"method":"bgm_row_changed","src_index":0,"dest_index":2}])")
                                    << QStringList{"B", "C", "A", "D"} << none;
        QTest::newRow("row out of range") << QStringList{"B", "A"} << QStringList()
                                          << QByteArray(R"([{"method":"bgm_row_changed","src_index":0,"dest_index":7}])")
                                          << QStringList{"A", "B"} << none;
        QTest::newRow("remove, not the selection")
            << QStringList{"B", "A"} << QStringList()
            << QByteArray(R"([{"method":"bgm_remove","remove_url":"@A","duration_type":"0"}])")
            << QStringList{"B"} << none;
        QTest::newRow("enable clears every duplicate")
            << QStringList{"A", "B", "A"} << QStringList{"A"}
            << QByteArray(R"([{"method":"bgm_enable","urls":[{"music":"@A","duration_type":"0"}]}])")
            << QStringList{"A", "B", "A"} << QStringList{"A", "B", "A"};
        QTest::newRow("disable the first match") << QStringList{"A", "B", "A"} << QStringList()
                                                 << QByteArray(R"([{"method":"bgm_disable","music":"@A","duration_type":"0"}])")
                                                 << QStringList{"A", "B", "A"} << QStringList{"B", "A"};
        QTest::newRow("unknown command") << QStringList{"A"} << QStringList() << QByteArray(R"([{"method":"bgm_nothing"},{}])")
                                         << QStringList{"A"} << none;
    }

    void commandTable()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, disabled);
        QFETCH(QByteArray, commands);
        QFETCH(QStringList, after);
        QFETCH(QStringList, enabled);
        OBSSourceAutoRelease source = bgm("commands", true, false, false);
        insert(source, before, disabled);
        if (QTest::currentDataTag() == QByteArray("insert puts the last first"))
            insert(source, {"A", "B"});
        const QByteArray text = commands.replace("@A", song("A").toUtf8());
        for (const QJsonValue &value : QJsonDocument::fromJson(text).array())
            command(source, value.toObject());
        QCOMPARE(playlist(source), after);
        QCOMPARE(mirror(source), after);
        if (!enabled.isEmpty()) {
            QStringList on;
            for (const QJsonValue &value : query(source, "get_current_url").value("play list").toArray())
                if (!value.toObject().value("is_disable").toBool())
                    on << QFileInfo(value.toObject().value("music").toString()).baseName();
            QCOMPARE(on, enabled);
        }
    }

    // A query of no known method is answered as "get_current_url"; a restored source answers its
    // stored list at the first query.
    void queriesOfARestoredSource()
    {
        OBSSourceAutoRelease source = bgm("restored", true, false, false);
        OBSDataAutoRelease priv = obs_source_get_private_settings(source);
        OBSDataArrayAutoRelease stored = obs_data_array_create();
        for (const char *name : {"A", "B", "C"}) {
            OBSDataAutoRelease element =
                obs_data_create_from_json(QJsonDocument(item(name)).toJson(QJsonDocument::Compact).constData());
            obs_data_array_push_back(stored, element);
        }
        obs_data_set_array(priv, "play list", stored);
        const QJsonObject answer = query(source, "no such query");
        QCOMPARE(answer.value("method").toString(), QStringLiteral("get_current_url"));
        QCOMPARE(names(answer.value("play list").toArray()), (QStringList{"A", "B", "C"}));
        QVERIFY(answer.contains("is_show") && answer.contains("random play"));
        // The selection is not in the list: the current item (none) answers.
        QJsonObject selection = item("Z");
        selection.insert("method", "bgm_play");
        command(source, selection);
        obs_source_media_restart(source);
        QCOMPARE(query(source, "get_select_url").value("music").toString(), QString());
    }

    void playOrders_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("plays");
        // Inserted in reverse, so the list reads as given.
        QTest::newRow("in order, then stopped") << QStringList{"A", "B"} << QStringList() << true << false << "A"
                                                << QStringList{"A", "B"};
        QTest::newRow("one looped item repeats") << QStringList{"A"} << QStringList() << true << true << "A"
                                                 << QStringList{"A", "A", "A"};
        QTest::newRow("disabled is skipped") << QStringList{"A", "B", "C"} << QStringList{"B"} << true << false << "A"
                                             << QStringList{"A", "C"};
        QTest::newRow("random pass plays each once") << QStringList{"A", "B", "C"} << QStringList() << false << false
                                                     << "B" << QStringList{"A", "B", "C"};
    }

    void playOrders()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, disabled);
        QFETCH(bool, inOrder);
        QFETCH(bool, loop);
        QFETCH(QString, first);
        QFETCH(QStringList, plays);
        OBSSourceAutoRelease source = bgm("orders", inOrder, !inOrder, loop);
        Host host(source);
        QStringList reversed = items;
        std::reverse(reversed.begin(), reversed.end());
        insert(source, reversed, disabled);
        QCOMPARE(playlist(source), items);
        play(source, first);
        QTRY_VERIFY_WITH_TIMEOUT(host.plays().size() >= plays.size(), 30000);
        if (loop) {
            QCOMPARE(host.plays(), plays.mid(0, host.plays().size()));
            obs_source_media_stop(source);
            QTRY_VERIFY2_WITH_TIMEOUT(host.over(), qPrintable(host.statesText()), 10000);
            return;
        }
        // Nothing more plays after the last: the source resets and says it stopped.
        QTRY_VERIFY_WITH_TIMEOUT(host.over(), 10000);
        tvc::test::spin(1500);
        if (inOrder) {
            QCOMPARE(host.plays(), plays);
        } else {
            QStringList sorted = host.plays();
            sorted.sort();
            QCOMPARE(sorted, plays);
            QCOMPARE(host.plays().first(), first);
        }
        QCOMPARE(query(source, "get_current_url").value("music").toString(), QString());
    }

    // The source's notification of a play source change carries the state the change was about,
    // not the one a handler would read later.
    void notificationCarriesTheChangedState()
    {
        OBSSourceAutoRelease source = bgm("carried", true, false, true);
        Host host(source);
        insert(source, {"L"});
        play(source, "L");
        QTRY_COMPARE_WITH_TIMEOUT(host.state(), OBS_MEDIA_STATE_PLAYING, 10000);
        QList<long long> carried;
        const signal_callback_t record = [](void *param, calldata_t *data) {
            long long state = -1;
            calldata_get_int(data, "state", &state);
            static_cast<QList<long long> *>(param)->append(state);
        };
        signal_handler_t *handler = obs_source_get_signal_handler(source);
        signal_handler_connect(handler, "media_state_changed", record, &carried);
        bgm_play_source_state_changed(contextOf(source), OBS_MEDIA_STATE_PAUSED);
        signal_handler_disconnect(handler, "media_state_changed", record, &carried);
        QCOMPARE(carried, QList<long long>{OBS_MEDIA_STATE_PAUSED});
        QCOMPARE(obs_source_media_get_state(source), OBS_MEDIA_STATE_PLAYING);
        obs_source_media_stop(source);
        QTRY_VERIFY_WITH_TIMEOUT(host.over(), 10000);
    }

    // The selection removed while it plays: the item after it follows.
    void removingTheSelectionPlaysTheNext()
    {
        OBSSourceAutoRelease source = bgm("remove", true, false, false);
        Host host(source);
        insert(source, {"B", "A"});
        play(source, "A");
        QTRY_COMPARE_WITH_TIMEOUT(host.plays(), QStringList{"A"}, 10000);
        command(source, {{"method", "bgm_remove"}, {"remove_url", song("A")}, {"duration_type", "0"}});
        QTRY_COMPARE_WITH_TIMEOUT(host.plays(), (QStringList{"A", "B"}), 10000);
        QCOMPARE(playlist(source), QStringList{"B"});
        obs_source_media_stop(source);
    }

    // What the source outputs is its play source's audio: 440 Hz, then 880 Hz.
    void audioFollowsTheItems()
    {
        OBSSourceAutoRelease source = bgm("audio", true, false, false);
        Host host(source);
        tvc::test::ObsAudioCapture captured;
        captured.attach(source);
        insert(source, {"B", "A"});
        play(source, "A");
        QTRY_COMPARE_WITH_TIMEOUT(host.plays(), (QStringList{"A", "B"}), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(host.over(), 10000);
        captured.detach(source);
        const std::vector<float> left = captured.samples();
        QVERIFY2(left.size() > kRate * 3 / 2, QByteArray::number(qulonglong(left.size())));
        const double first = tvc::test::toneFrequency(left, kRate / 4, kRate, kRate * 3 / 4);
        const double last = tvc::test::toneFrequency(left, left.size() - kRate * 3 / 4, kRate, left.size() - kRate / 4);
        QVERIFY2(std::abs(first - 440.0) < 10.0, QByteArray::number(first));
        QVERIFY2(std::abs(last - 880.0) < 20.0, QByteArray::number(last));
    }

    void sceneEnablePausesOutsideTheOutput_data()
    {
        QTest::addColumn<bool>("sceneEnable");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    // With a song long enough to be playing throughout (a one-second tone ends or loops while the
    // source leaves the output, and is then not paused).
    void sceneEnablePausesOutsideTheOutput()
    {
        QFETCH(bool, sceneEnable);
        OBSSourceAutoRelease source = bgm("scene", true, false, true);
        Host host(source);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "scene enable", sceneEnable);
        obs_source_update(source, settings);
        insert(source, {"L"});
        obs_source_inc_active(source);
        play(source, "L");
        QTRY_COMPARE_WITH_TIMEOUT(host.state(), OBS_MEDIA_STATE_PLAYING, 10000);
        obs_source_dec_active(source);
        if (sceneEnable) {
            QTRY_COMPARE_WITH_TIMEOUT(host.state(), OBS_MEDIA_STATE_PAUSED, 10000);
            obs_source_inc_active(source);
            QTRY_COMPARE_WITH_TIMEOUT(host.state(), OBS_MEDIA_STATE_PLAYING, 10000);
            obs_source_dec_active(source);
            QTRY_COMPARE_WITH_TIMEOUT(host.state(), OBS_MEDIA_STATE_PAUSED, 10000);
        } else {
            // Still playing outside the output: its time moves on.
            const int64_t left = obs_source_media_get_time(source);
            QTRY_VERIFY_WITH_TIMEOUT(obs_source_media_get_time(source) > left + 500, 10000);
            QCOMPARE(host.state(), OBS_MEDIA_STATE_PLAYING);
        }
        obs_source_media_stop(source);
        QTRY_VERIFY_WITH_TIMEOUT(host.over(), 10000);
    }

    // The card, read from the source's texture: the panel's colour and alpha, transparent corners,
    // the texts at their places, a long title scrolling and a short one not.
    void card()
    {
        OBSSourceAutoRelease source = bgm("card", true, false, true);
        Host host(source);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "is_show", true);
        obs_source_update(source, settings);
        insert(source, {"A"});
        play(source, "A");
        QTRY_COMPARE_WITH_TIMEOUT(host.state(), OBS_MEDIA_STATE_PLAYING, 10000);
        bgm_source_context *ctx = contextOf(source);
        QCOMPARE(obs_source_get_width(source), 734u);
        QCOMPARE(obs_source_get_height(source), 242u);
        QTRY_VERIFY_WITH_TIMEOUT(onGraphics([ctx] { return ctx->cover_layer.texture && ctx->name_layer.texture; }), 10000);
        tvc::test::spin(200);
        const QImage image = tvc::test::textureImage(onGraphics([ctx] { return ctx->output_texture; }));
        QCOMPARE(image.size(), QSize(734, 242));
        const QString shots = qEnvironmentVariable("TVC_CAPTURE_SHOT_DIR");
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath("bgm-card.png"));
        const QRgb panel = image.pixel(40, 210);
        QVERIFY2(tvc::test::near(panel, 21, 21, 21, 3) && std::abs(qAlpha(panel) - 204) <= 2,
                 qPrintable(QString::number(panel, 16)));
        for (const QPoint &outside : {QPoint(22, 22), QPoint(711, 22), QPoint(22, 219), QPoint(711, 219), QPoint(5, 5),
                                      QPoint(720, 230)})
            QVERIFY2(qAlpha(image.pixel(outside)) == 0, qPrintable(QString("%1,%2").arg(outside.x()).arg(outside.y())));
        QVERIFY(qAlpha(image.pixel(23, 23)) > 0);
        // The cover (the default picture) inside its rounded square, from (62, 56).
        QVERIFY(qAlpha(image.pixel(127, 121)) > 200 && qBlue(image.pixel(127, 121)) > 150);
        QCOMPARE(qAlpha(image.pixel(62, 56)), qAlpha(panel));
        // The title's bottom at 121, the producer's top at 126, both from x 222.
        QCOMPARE(onGraphics([ctx] { return ctx->name_layer.x; }), 222);
        QCOMPARE(onGraphics([ctx] { return ctx->name_layer.y + ctx->name_layer.h; }), 121);
        QCOMPARE(onGraphics([ctx] { return ctx->producer_layer.y; }), 126);
        QVERIFY(!onGraphics([ctx] { return ctx->name_scroll_filter; }));

        // A title wider than 406 px scrolls; shortened, it loses its filter; long again, a new one.
        const auto setTitle = [&](const QString &title) {
            OBSDataAutoRelease priv = obs_source_get_private_settings(source);
            obs_data_set_string(priv, "title", title.toUtf8().constData());
            obs_source_media_restart(source);
        };
        setTitle(QStringLiteral("A title long enough to pass four hundred pixels"));
        QTRY_VERIFY_WITH_TIMEOUT(onGraphics([ctx] { return ctx->name_scroll_filter != nullptr; }), 10000);
        obs_source_t *const name = onGraphics([ctx] { return ctx->name_layer.display_source; });
        OBSSourceAutoRelease scroll = obs_source_get_filter_by_name(name, "talvo_bgm_scroll_source");
        QVERIFY(scroll);
        QVERIFY(onGraphics([ctx] { return ctx->name_layer.source_width; }) > 406u);
        QCOMPARE(onGraphics([ctx] { return ctx->name_layer.w; }), 406);
        setTitle(QStringLiteral("Short"));
        QTRY_VERIFY_WITH_TIMEOUT(onGraphics([ctx] { return ctx->name_scroll_filter == nullptr; }), 10000);
        OBSSourceAutoRelease gone = obs_source_get_filter_by_name(name, "talvo_bgm_scroll_source");
        QVERIFY(!gone);
        obs_source_media_stop(source);
    }

    void coverNames_data()
    {
        QTest::addColumn<QString>("coverPath");
        QTest::addColumn<QString>("name");
        QTest::newRow("last segment") << "https://example.invalid/covers/abc.png" << "abc.png";
        QTest::newRow("no slash") << "abc.png" << "abc.png";
        QTest::newRow("empty") << "" << "bgm-default.png";
        QTest::newRow("ends in a slash") << "https://example.invalid/covers/" << "bgm-default.png";
        QTest::newRow("dot") << "https://example.invalid/." << "bgm-default.png";
        QTest::newRow("dot dot") << "https://example.invalid/.." << "bgm-default.png";
    }

    void coverNames()
    {
        QFETCH(QString, coverPath);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(bgm_cover_file_name(coverPath.toStdString())), name);
    }
};

TVC_TEST_MAIN(tst_bgm_source)
#include "tst_bgm_source.moc"

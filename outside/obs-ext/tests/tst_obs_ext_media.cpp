// The media extensions over a running libobs and the stock media source: the followed states and
// their signals for a file that plays, one that does not open and one whose restart never opens;
// the network flag and its query; restart at a position; the audio output switch; the media
// information reader; hotkey flags; the OK-button signal; and the plug-ins' declarers.
#include "obs-ext.h"

#include "MediaProbe.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <obs.hpp>

#include <mutex>
#include <vector>

namespace {

// Every media signal of one source, with the followed state at each "media_state_changed".
struct MediaLog {
    // Signal callbacks append on whichever thread raises the signal while the test thread polls,
    // so events is read and written only under this lock.
    std::mutex mutex;
    // One text per signal in order of arrival, such as "load 1" or "state 6", so that a test can
    // compare a whole sequence at once.
    QStringList events;

    // Static because libobs takes a plain function with a data pointer; param is the log that
    // connect() handed over. The state is written as its obs_media_state number: 1 playing, 2
    // opening, 4 paused, 6 ended, 7 error.
    static void changed(void *param, calldata_t *cd)
    {
        auto *log = static_cast<MediaLog *>(param);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->events << QStringLiteral("state %1").arg(calldata_int(cd, "state"));
    }
    static void load(void *param, calldata_t *cd)
    {
        auto *log = static_cast<MediaLog *>(param);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->events << QStringLiteral("load %1").arg(calldata_bool(cd, "load") ? 1 : 0);
    }
    static void skipped(void *param, calldata_t *)
    {
        auto *log = static_cast<MediaLog *>(param);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->events << QStringLiteral("skipped");
    }
    static void network(void *param, calldata_t *cd)
    {
        auto *log = static_cast<MediaLog *>(param);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->events << QStringLiteral("network_off %1").arg(calldata_bool(cd, "network_off") ? 1 : 0);
    }

    // Stores the bare address of this log in the source's handler, so the log must stay where it
    // is until disconnect() has run.
    void connect(obs_source_t *source)
    {
        signal_handler_t *handler = obs_source_get_signal_handler(source);
        signal_handler_connect(handler, "media_state_changed", changed, this);
        signal_handler_connect(handler, "media_load", load, this);
        signal_handler_connect(handler, "media_skipped", skipped, this);
        signal_handler_connect(handler, "network_changed", network, this);
    }
    // libobs finds a connection by its function and data pointer together, so each line must
    // repeat the pair that connect() used.
    void disconnect(obs_source_t *source)
    {
        signal_handler_t *handler = obs_source_get_signal_handler(source);
        signal_handler_disconnect(handler, "media_state_changed", changed, this);
        signal_handler_disconnect(handler, "media_load", load, this);
        signal_handler_disconnect(handler, "media_skipped", skipped, this);
        signal_handler_disconnect(handler, "network_changed", network, this);
    }
    // Reads and empties under one lock, so no event is lost between the two steps. A later has()
    // then answers for signals raised after this call and not for an older one with the same text.
    QStringList take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(events, {});
    }
    // Looks without removing, which lets a waiting loop call it repeatedly and leaves the full
    // sequence for take(). The whole text must match.
    bool has(const QString &event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.contains(event);
    }
};

// Keeps the number of raises and the last value sent. The test reads both straight after the
// raising call and without a lock, so the signal has to be delivered within that call.
struct OkButton {
    int count = 0;
    bool enable = false;
    static void raised(void *param, calldata_t *cd)
    {
        auto *ok = static_cast<OkButton *>(param);
        ++ok->count;
        ok->enable = calldata_bool(cd, "enable");
    }
};

// The callback of a single button. It leaves a mark in the string passed to the click and returns
// true, while the group's callback returns false, so the click's result also tells which of the
// two ran.
bool clickedFirst(obs_properties_t *, obs_property_t *, void *data)
{
    *static_cast<QString *>(data) = QStringLiteral("first");
    return true;
}

// The callback of the whole group, for a button without its own; idx is the position of the
// clicked button, so the second one writes "group 1".
bool clickedGroup(obs_properties_t *, obs_property_t *, void *data, size_t idx)
{
    *static_cast<QString *>(data) = QStringLiteral("group %1").arg(idx);
    return false;
}

// Counts the calls that are not reported as a refresh. The count changes only on the path that
// returns true, so the result and the counter can be checked against each other.
bool modifiedCount(void *priv, obs_properties_t *, obs_property_t *p, obs_data_t *)
{
    if (tvc_property_callback_is_refresh(p))
        return false;
    ++*static_cast<int *>(priv);
    return true;
}

} // namespace

// All test functions share one libobs and one folder of generated files. Qt Test runs none of them
// if initTestCase fails, so they take both for granted; each makes and releases its own sources.
class tst_obs_ext_media : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    QTemporaryDir m_dir;

    // Joins the name to the folder without looking for the file, which is how the "missing" rows
    // get a path that leads nowhere.
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // A stock media source of the file, followed; the caller makes it active, as a played child
    // is (the stock source then starts its file).
    OBSSourceAutoRelease media(const char *name, const QString &file)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "is_local_file", true);
        // Without looping the file runs to its end, which the wait for the ended state relies on.
        obs_data_set_bool(settings, "looping", false);
        obs_data_set_string(settings, "local_file", file.toUtf8().constData());
        OBSSourceAutoRelease source = obs_source_create_private("ffmpeg_source", name, settings);
        // This comes before a log connects, because libobs refuses a connection to a signal name
        // that its handler does not know.
        obs_source_declare_media_signals(source);
        return source;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
        obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        // This module registers "ffmpeg_source", the type that media() creates, so it has to be
        // loaded before the first test.
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        // One second is short enough to wait for its end, and mediaInformation expects the same
        // length as 1000 ms.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "pcm_s16le",
                                      path("tone.wav")}));
        // The size and length come back as expected values in mediaInformation: 96, 54 and 2000
        // ms. Two seconds also leave room for the restart at 1500 ms.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=96x54:r=25:d=2", "-pix_fmt", "yuv420p",
                                      path("clip.mp4")}));
        // Twenty seconds let a test pause, jump to 10000 ms and resume with ten seconds still to
        // play, so no ended state mixes into its events.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-c:a", "pcm_s16le",
                                      path("long.wav")}));
        QFile broken(path("broken.wav"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The file exists and has content but no media header, so it fails at opening and not at
        // finding the file.
        broken.write(QByteArray(3000, '\x5a'));
    }

    void cleanupTestCase()
    {
        m_obs.stop();
    }

    // Stock ffmpeg_source reports playing at once and never opening or an error.
    void followedStatesOfAFileThatPlays()
    {
        // Declared before the source and so destroyed after it: when a failed check leaves the
        // function early and skips disconnect(), the source's reference is still given up first.
        MediaLog log;
        OBSSourceAutoRelease source = media("plays", path("tone.wav"));
        // Connected while the source is still inactive, so the log holds the opening from its
        // first signal.
        log.connect(source);
        obs_source_inc_active(source);
        // The last expected event is the one to wait for; once it is there, the list below is
        // complete. The 20 seconds are a ceiling for slow machines, not a delay.
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 6")), 20000);
        // The opening is framed by "load 1" and "load 0", with state 2 inside, and playing is
        // announced after the frame has closed.
        QCOMPARE(log.take(), (QStringList{"load 1", "state 2", "load 0", "state 1", "state 6"}));
        QCOMPARE(tvc_source_media_get_state(source), OBS_MEDIA_STATE_ENDED);
        log.disconnect(source);
        // Gives back the activation taken above; libobs counts them, so each one needs its
        // counterpart.
        obs_source_dec_active(source);
    }

    // The stock source says its media started when it resumes from a pause: that is no opening.
    // A restart while it plays is one.
    void aResumeIsNoOpening()
    {
        MediaLog log;
        OBSSourceAutoRelease source = media("resumed", path("long.wav"));
        log.connect(source);
        obs_source_inc_active(source);
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 1")), 20000);
        // Drops the events of the first opening, so that the comparison after the resume holds
        // nothing but the pause and what follows it.
        log.take();
        obs_source_media_play_pause(source, true);
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 4")), 20000);
        // The jump happens while paused, and the list below shows that it adds no event of its
        // own.
        obs_source_media_set_time(source, 10000);
        obs_source_media_play_pause(source, false);
        // The take() above removed the earlier "state 1", so this wait can end only through the
        // resume.
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 1")), 20000);
        // No "load" and no "state 2" stand between pause and playing: the resume was not taken for
        // an opening.
        QCOMPARE(log.take(), (QStringList{"state 4", "state 1"}));
        QCOMPARE(tvc_source_media_get_state(source), OBS_MEDIA_STATE_PLAYING);

        obs_source_media_restart(source);
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 1")), 20000);
        // The same four events as at the first start, in the same order, although the source was
        // already playing when it was restarted.
        QCOMPARE(log.take(), (QStringList{"load 1", "state 2", "load 0", "state 1"}));
        log.disconnect(source);
        obs_source_dec_active(source);
    }

    // One file is there but unreadable, the other does not exist; both must go through the same
    // sequence of events.
    void aFileThatDoesNotOpenIsSkipped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("damaged") << "broken.wav";
        QTest::newRow("missing") << "missing.wav";
    }

    void aFileThatDoesNotOpenIsSkipped()
    {
        QFETCH(QString, file);
        MediaLog log;
        OBSSourceAutoRelease source = media("fails", path(file.toUtf8().constData()));
        log.connect(source);
        // Created inactive, it tried the file once and ended; nothing was opening. On a loaded
        // machine it may have ended before it was followed: then there is no change to raise.
        if (tvc_source_media_get_state(source) != OBS_MEDIA_STATE_ENDED) {
            QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 6")), 20000);
            // The ended state stands alone, with no "load" or "skipped", because the try at
            // creation was not followed as an opening.
            QCOMPARE(log.take(), QStringList{"state 6"});
        } else {
            QCOMPARE(log.take(), QStringList());
        }
        // The start at activation is a restart, which stock libobs reports as playing for good:
        // the opening ends in an error after its time.
        obs_source_inc_active(source);
        // The limit has to be longer than the time the follower grants an opening, since the error
        // is raised only when that has run out.
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 7")), 20000);
        {
            // take() empties the log, so the list is kept here for both the comparison and the
            // failure message.
            const QStringList events = log.take();
            // "skipped" comes while the load is still open, then "load 0" closes it and the error
            // follows last, which makes state 7 the right event to wait for.
            QVERIFY2(events == (QStringList{"load 1", "state 2", "skipped", "load 0", "state 7"}),
                     qPrintable(events.join(", ")));
        }
        QCOMPARE(tvc_source_media_get_state(source), OBS_MEDIA_STATE_ERROR);
        // Stock libobs's own state is "playing" for good or "ended", as its restart and its failed
        // try fell in time: the follower's error is what counts.
        const auto stockSettled = [&] {
            // Read once into a local, since the state can change between two calls and the two
            // comparisons must judge the same value.
            const obs_media_state stock = obs_source_media_get_state(source);
            return stock == OBS_MEDIA_STATE_PLAYING || stock == OBS_MEDIA_STATE_ENDED;
        };
        QVERIFY2(stockSettled(), QByteArray::number(int(obs_source_media_get_state(source))));

        // An update that opens the file again fails.
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        // The settings are the source's own and unchanged, so the same file is tried again and has
        // to give the full failing sequence a second time.
        obs_source_update(source, settings);
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("state 7")), 20000);
        {
            const QStringList events = log.take();
            QVERIFY2(events == (QStringList{"load 1", "state 2", "skipped", "load 0", "state 7"}),
                     qPrintable(events.join(", ")));
        }
        // Polled here, unlike after the activation, because the update's own try may still be
        // moving the stock state.
        QTRY_VERIFY2_WITH_TIMEOUT(stockSettled(), QByteArray::number(int(obs_source_media_get_state(source))), 20000);
        log.disconnect(source);
        obs_source_dec_active(source);
    }

    void networkFlagIsKeptAndAnswered()
    {
        MediaLog log;
        // No file is given, as the comparisons below expect the network events alone in the log.
        OBSSourceAutoRelease source = media("network", QString());
        log.connect(source);
        OBSDataAutoRelease query = obs_data_create();
        obs_data_set_string(query, "method", "network_off");
        // The question and its answer share one data object: "method" names what is asked, and the
        // answer is written under a key of that same name.
        obs_source_get_private_data(source, query.Get());
        // obs_data_get_bool also gives false for a key that was never set, so this check proves
        // that false was really answered.
        QVERIFY(obs_data_has_user_value(query, "network_off"));
        QVERIFY(!obs_data_get_bool(query, "network_off"));

        obs_source_network_state_changed(source, true);
        // Compared without waiting, so the signal must be raised before the call returns.
        QCOMPARE(log.take(), QStringList{"network_off 1"});
        // The same object is asked again, so the false left from the first answer has to be
        // overwritten.
        obs_source_get_private_data(source, query.Get());
        QVERIFY(obs_data_get_bool(query, "network_off"));
        obs_source_network_state_changed(source, false);
        QCOMPARE(log.take(), QStringList{"network_off 0"});
        QVERIFY(!obs_source_get_network_off(source));
        log.disconnect(source);
    }

    // The answers the playback bar and the music dock ask of a stock media source.
    void queriesAndUpdateDone()
    {
        // Asks one yes-or-no question with a fresh object, so no earlier answer can linger. A
        // method that writes nothing reads as false too.
        const auto answer = [](obs_source_t *source, const char *method) {
            OBSDataAutoRelease query = obs_data_create();
            obs_data_set_string(query, "method", method);
            obs_source_get_private_data(source, query.Get());
            return obs_data_get_bool(query, method);
        };
        OBSSourceAutoRelease source = media("queries", path("clip.mp4"));
        // Not yet activated, the source has opened nothing that could count as done; the same
        // question turns true once it plays.
        QVERIFY(!obs_source_media_is_update_done(source));
        obs_source_inc_active(source);
        QTRY_VERIFY_WITH_TIMEOUT(tvc_source_media_get_state(source) == OBS_MEDIA_STATE_PLAYING, 20000);
        QVERIFY(obs_source_media_is_update_done(source));
        QVERIFY(!answer(source, "media_opening"));
        QVERIFY(!answer(source, "invalid_duration_local_file"));
        obs_source_media_play_pause(source, true);
        QTRY_VERIFY_WITH_TIMEOUT(tvc_source_media_get_state(source) == OBS_MEDIA_STATE_PAUSED, 20000);
        // Pausing does not take the finished update back: done covers playing and paused alike.
        QVERIFY(obs_source_media_is_update_done(source));
        obs_source_dec_active(source);

        // A file that never opens is not done, and is no local file without a duration either.
        OBSSourceAutoRelease broken = media("queries broken", path("broken.wav"));
        obs_source_inc_active(broken);
        QTRY_VERIFY_WITH_TIMEOUT(tvc_source_media_get_state(broken) == OBS_MEDIA_STATE_ERROR, 20000);
        QVERIFY(!obs_source_media_is_update_done(broken));
        QVERIFY(!answer(broken, "invalid_duration_local_file"));
        obs_source_dec_active(broken);
        // A null source is a permitted question and answers false.
        QVERIFY(!obs_source_media_is_update_done(nullptr));
    }

    void restartToPositionAndAudioOutput()
    {
        OBSSourceAutoRelease source = media("position", path("clip.mp4"));
        obs_source_inc_active(source);
        QTRY_VERIFY_WITH_TIMEOUT(tvc_source_media_get_state(source) == OBS_MEDIA_STATE_PLAYING, 20000);
        obs_source_media_restart_to_pos(source, 0, 1500);
        // Polled because the new position shows only after the restart has taken effect. The limit
        // lies 100 ms under the requested 1500, so a landing slightly early still counts.
        QTRY_VERIFY_WITH_TIMEOUT(obs_source_media_get_time(source) >= 1400, 20000);

        QCOMPARE(obs_source_get_audio_output_flag(source), 1);
        obs_source_set_audio_output_flag(source, 0);
        QCOMPARE(obs_source_get_audio_output_flag(source), 0);
        QVERIFY(obs_source_muted(source));
        // Switching the output off does two things: it mutes the source and takes it out of every
        // mixer, leaving a mask of 0.
        QCOMPARE(obs_source_get_audio_mixers(source), 0u);
        obs_source_set_audio_output_flag(source, 1);
        QVERIFY(!obs_source_muted(source));
        // Switching it on again undoes both. 0x3f is binary 111111, one bit for each of the six
        // libobs mixers.
        QCOMPARE(obs_source_get_audio_mixers(source), 0x3fu);
        obs_source_dec_active(source);
    }

    void mediaInformation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<qint64>("duration");
        // The ll suffix matters: the columns are qint64, and Qt Test wants each value to have
        // exactly its column's type. Durations are in milliseconds.
        QTest::newRow("video") << "clip.mp4" << true << 96ll << 54ll << 2000ll;
        QTest::newRow("audio") << "tone.wav" << true << 0ll << 0ll << 1000ll;
        // A failed open is expected to leave zeros and not old or random values, so these rows go
        // through the same checks as the good ones.
        QTest::newRow("damaged") << "broken.wav" << false << 0ll << 0ll << 0ll;
        QTest::newRow("missing") << "missing.mp4" << false << 0ll << 0ll << 0ll;
    }

    void mediaInformation()
    {
        QFETCH(QString, file);
        QFETCH(bool, opens);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(qint64, duration);
        media_info_t info;
        QCOMPARE(mi_open(&info, path(file.toUtf8().constData()).toUtf8().constData(), MI_OPEN_PROBE), opens);
        QCOMPARE(qint64(mi_get_int(&info, "width")), width);
        QCOMPARE(qint64(mi_get_int(&info, "height")), height);
        // Containers round a length to their own units, so 50 ms either way are allowed: a clip of
        // 2000 may report 1950 to 2050.
        QVERIFY2(std::abs(mi_get_int(&info, "duration") - duration) <= 50,
                 qPrintable(QString::number(mi_get_int(&info, "duration"))));
        QCOMPARE(mi_get_int(&info, "no such key"), 0);
        mi_free(&info);
        // After mi_free the structure can still be asked and answers 0, as it does for an unknown
        // key.
        QCOMPARE(mi_get_int(&info, "width"), 0);
    }

    void hotkeyFlagsGoWithTheirHotkey()
    {
        // Private sources get no hotkeys.
        OBSSourceAutoRelease owner = obs_source_create("ffmpeg_source", "hotkeys", nullptr, nullptr);
        const obs_hotkey_id id = obs_hotkey_register_source(
            owner, "Test.Hotkey", "Test hotkey", [](void *, obs_hotkey_id, obs_hotkey_t *, bool) {}, nullptr);
        QVERIFY(id != OBS_INVALID_HOTKEY_ID);
        QCOMPARE(obs_hotkey_get_flags(id), 0u);
        // Two flags go in together so that the removal below can show it clears the named one and
        // leaves the 4.
        obs_hotkey_add_flags(id, OBS_HOTKEY_FLAG_NOT_IN_SETTINGS | 4u);
        QCOMPARE(obs_hotkey_get_flags(id), OBS_HOTKEY_FLAG_NOT_IN_SETTINGS | 4u);
        obs_hotkey_remove_flags(id, OBS_HOTKEY_FLAG_NOT_IN_SETTINGS);
        QCOMPARE(obs_hotkey_get_flags(id), 4u);
        obs_hotkey_unregister(id);
        // The flag 4 was still set before unregistering, so this 0 shows that the flags went away
        // with the hotkey.
        QCOMPARE(obs_hotkey_get_flags(id), 0u);
    }

    void okButtonSignal()
    {
        OBSSourceAutoRelease source = media("ok", QString());
        OkButton ok;
        // Raised before the handler is connected, so it is not counted: the next call brings the
        // count to 1, not 2.
        obs_source_properties_view_ok_button_enable(source, true);
        signal_handler_connect(obs_source_get_signal_handler(source), "update_properties_ok_button_enable",
                               OkButton::raised, &ok);
        obs_source_properties_view_ok_button_enable(source, false);
        QCOMPARE(ok.count, 1);
        QVERIFY(!ok.enable);
        obs_source_properties_view_ok_button_enable(source, true);
        QCOMPARE(ok.count, 2);
        QVERIFY(ok.enable);
        signal_handler_disconnect(obs_source_get_signal_handler(source), "update_properties_ok_button_enable",
                                  OkButton::raised, &ok);
    }

    // The declarers that name no list reach the list of the property's record.
    void declarersWithoutTheirList()
    {
        obs_properties_t *props = obs_properties_create();
        obs_property_t *buttons = obs_properties_add_button_group(props, "buttons", "Buttons");
        QCOMPARE(tvc_property_owner(buttons), props);
        QString clicked;
        // This button brings its own callback and the next one passes null, which sends its click
        // to the group's callback set below.
        obs_property_button_group_add_item(buttons, "first_item", "First", true, clickedFirst);
        obs_property_button_group_add_item(buttons, "second_item", "Second", false, nullptr);
        obs_property_button_group_set_clicked_callback(props, buttons, clickedGroup);
        obs_property_button_group_set_item_text(buttons, 1, "Renamed");
        obs_property_button_group_set_item_enable(buttons, 1, true);
        obs_property_button_group_set_item_highlight(buttons, 0, true);
        // With two buttons the valid positions are 0 and 1; position 5 must change nothing and add
        // nothing, as the count of 2 confirms.
        obs_property_button_group_set_item_text(buttons, 5, "ignored");
        QCOMPARE(obs_property_button_group_item_count(buttons), size_t(2));
        QCOMPARE(QString::fromUtf8(obs_property_button_group_item_name(buttons, 1)), QStringLiteral("second_item"));
        QCOMPARE(QString::fromUtf8(obs_property_button_group_item_text(buttons, 1)), QStringLiteral("Renamed"));
        QVERIFY(obs_property_button_group_item_enable(buttons, 1));
        QVERIFY(obs_property_button_group_get_item_highlight(buttons, 0));
        QVERIFY(obs_property_button_group_clicked(buttons, &clicked, 0));
        QCOMPARE(clicked, QStringLiteral("first"));
        // The false comes from clickedGroup, so it means that the callback ran and asked for no
        // refresh, not that the click failed.
        QVERIFY(!obs_property_button_group_clicked(buttons, &clicked, 1));
        QCOMPARE(clicked, QStringLiteral("group 1"));

        obs_property_t *images = obs_properties_add_image_group(props, "images", "Images", 1, 4, 4);
        obs_property_image_group_add_item(images, "one", ":/one.png", 0, nullptr);
        int rows = 0, columns = 0, style = 0;
        obs_property_image_group_params(images, &rows, &columns, &style);
        QCOMPARE(QVector<int>({rows, columns, style}), QVector<int>({1, 4, 4}));
        QCOMPARE(QString::fromUtf8(obs_property_image_group_item_url(images, 0)), QStringLiteral(":/one.png"));

        obs_property_t *limited = tvc_properties_add_text_limited(props, "caption", "Caption", 0);
        // The property was created with a limit of 0, so the 11 read back can come only from this
        // call.
        obs_property_set_length_limit(limited, 11);
        obs_property_set_placeholder(limited, "at most 11");
        obs_property_add_flags(limited, TVC_PROPERTY_FLAG_NO_LABEL);
        obs_property_add_flags(limited, TVC_PROPERTY_FLAG_WRAP);
        QCOMPARE(obs_property_get_length_limit(limited), 11);
        QCOMPARE(QString::fromUtf8(obs_property_placeholder(limited)), QStringLiteral("at most 11"));
        // Both flags are present, so the second obs_property_add_flags added to the first and did
        // not replace it.
        QCOMPARE(obs_property_get_flags(limited), TVC_PROPERTY_FLAG_NO_LABEL | TVC_PROPERTY_FLAG_WRAP);

        obs_property_t *songs = obs_properties_add_bgm_music_list(props, "music", "Songs");
        obs_property_music_group_add_item(songs, "Title", "Producer", "/music/a.mp3", 1200, 3, 0);
        QCOMPARE(QString::fromUtf8(obs_property_music_group_item_music(songs, 0)), QStringLiteral("/music/a.mp3"));
        QCOMPARE(obs_property_music_group_item_duration(songs, 0), 1200);
        QCOMPARE(obs_property_music_group_item_duration_type(songs, 0), 3);
        obs_property_music_group_clear(songs);
        QCOMPARE(obs_property_music_group_item_count(songs), size_t(0));

        // A stock property without attributes has no record: these leave it alone.
        obs_property_t *plain = obs_properties_add_int(props, "plain", "Plain", 0, 10, 1);
        obs_property_add_flags(plain, TVC_PROPERTY_FLAG_NO_LABEL);
        QCOMPARE(obs_property_get_flags(plain), 0u);

        // Each declarer stands beside the type that its property must report. The entries run in
        // order and add to the same list, so every name has to be different.
        const std::pair<obs_property_t *, int> kinds[] = {
            {obs_properties_add_tm_tab(props, "tab"), TVC_PROPERTY_TM_TAB_FRAME},
            {obs_properties_add_int_group(props, "ints", "Ints"), TVC_PROPERTY_INT_GROUP},
            {obs_properties_add_timer_list_Listen(props, "listen", "Listen"), TVC_PROPERTY_LIST_LISTEN},
            {obs_properties_add_label_tip(props, "tip", "Tip"), TVC_PROPERTY_TIP_LABEL},
            {obs_properties_add_h_line(props, "line", ""), TVC_PROPERTY_SEPARATOR},
            {obs_properties_add_font_simple(props, "font", "Font"), TVC_PROPERTY_FONT_FAMILY_WEIGHT},
            {obs_properties_add_color_checkbox(props, "background", "Background"), TVC_PROPERTY_OBJECT_CHECKBOX},
            {obs_properties_add_tips(props, "tips", "Tips"), TVC_PROPERTY_SONG_TIPS},
            {obs_properties_add_virtual_background_resource(props, "item", ""), TVC_PROPERTY_VB_RESOURCE},
        };
        for (const auto &[property, kind] : kinds)
            QCOMPARE(tvc_property_get_type(property), kind);
        // Index 1 is the "ints" entry of the table above; a change in the table's order has to be
        // followed here.
        obs_properties_add_int_group_item(kinds[1].first, "minutes", "m", 0, 59, 1);
        QCOMPARE(obs_property_int_group_item_count(kinds[1].first), size_t(1));
        // Destroys the properties along with their list, so none of the pointers taken above may
        // be used after this.
        obs_properties_destroy(props);
    }

    // A callback that ignores refreshes runs for the user's changes only.
    void callbacksOfUserChangesOnly()
    {
        obs_properties_t *props = obs_properties_create();
        int calls = 0;
        obs_property_t *group = obs_properties_add_bool_group(props, "type", "Type");
        obs_property_set_modified_callback2(group, modifiedCount, &calls);
        obs_property_set_ignore_callback_when_refresh(group, true);
        OBSDataAutoRelease settings = obs_data_create();
        obs_properties_apply_settings(props, settings);
        QCOMPARE(calls, 0);
        // Called directly, obs_property_modified also counts as a refresh while the flag is set,
        // so the callback is held back and the result is false.
        QVERIFY(!obs_property_modified(group, settings));
        QCOMPARE(calls, 0);
        // This call stands for a change by the user, and it gets through although the flag is
        // still set.
        QVERIFY(tvc_property_modified_by_user(group, settings));
        QCOMPARE(calls, 1);
        // Without the flag the callback runs on a refresh as libobs calls it.
        obs_property_set_ignore_callback_when_refresh(group, false);
        obs_properties_apply_settings(props, settings);
        // One call from the user's change and one from applying the settings, which was held back
        // before the flag was cleared.
        QCOMPARE(calls, 2);
        obs_properties_destroy(props);
    }
};

// The class is declared in a .cpp file, so the .moc included below has to bring in its meta-object
// code.
TVC_TEST_MAIN_APP(QGuiApplication, tst_obs_ext_media)
#include "tst_obs_ext_media.moc"

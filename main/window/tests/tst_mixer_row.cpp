// Mixer rows and the advanced audio window under real libobs, with a PulseAudio server of the
// test's own: volume, mute, monitoring heard on the null sink, noise suppression, the two
// windows kept in step, and the advanced rows' balance, sync, volume, mono and order.
#include "ObsStockModule.h"
#include "ObsTestSource.h"
#include "ObsTestVideo.h"
#include "BasicOutputHandler.h"
#include "OutputsTestStage.h"
#include "PulseAudioServer.h"
#include "SliderIgnoreScroll.h"
#include "TVCAdvAudioCtrl.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicAdvAudio.h"
#include "TVCStudioAPI.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "VolControl.h"
#include "VolumeMeter.h"
#include "frontkit-outputs.h"
#include "obs-ext-noise.h"
#include "user-dirs.h"

#include <obs.hpp>

#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QPointer>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>

// Sets the application's main window pointer directly, since the tests build the window
// themselves. It has to be cleared again before that window is deleted.
class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

const char *kAudioKind = "tvc_row_audio";
const char *kNoiseId = "noise_suppress_filter_rnnoise";

// Carries levels from libobs' audio thread to the test's thread, hence the atomic. The start value
// of minus infinity means silence, so a meter that has reported nothing yet reads as quiet.
struct Levels {
    std::atomic<float> peak{-INFINITY};
    static void callback(void *data, const float[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
                         const float[MAX_AUDIO_CHANNELS])
    {
        // The louder of the first two channels, which are all there are with the stereo setup of
        // initTestCase.
        static_cast<Levels *>(data)->peak = std::max(peak[0], peak[1]);
    }
};

// Counts by type id, not by name, so a filter is found whatever the row chose to call it.
int filterCount(obs_source_t *source, const char *id)
{
    // The enumeration takes a plain function and one pointer, so the id and the counter travel
    // together in this struct.
    struct Count {
        const char *id;
        int n = 0;
    } count{id};
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *data) {
            auto *c = static_cast<Count *>(data);
            if (std::strcmp(obs_source_get_id(filter), c->id) == 0)
                ++c->n;
        },
        &count);
    return count.n;
}

} // namespace

// Most tests build their own row on the stack over a source on an output channel. The window, the
// sound server and the tone file are shared; cleanup() clears the channels, the advanced window
// and the event list in between.
class tst_mixer_row : public QObject {
    Q_OBJECT

    tvc::test::PulseAudioServer pulse;
    QTemporaryDir dir;
    QString tone;
    TVCBasic *main = nullptr;
    // The codes of the two extension events subscribed to, in order of arrival. In the tests a
    // mixer row's monitor button gives 4 and a choice in the advanced window gives 3, so the list
    // also tells which side wrote.
    QList<int> events;

    // Going onto a channel makes the source active, and the channel holds a reference until
    // cleanup() clears it. The returned OBSSource holds another, so the source outlives its
    // removal from the channel.
    OBSSource audioSource(const char *name, uint32_t channel)
    {
        OBSSourceAutoRelease source = obs_source_create(kAudioKind, name, nullptr, nullptr);
        obs_set_output_source(channel, source);
        return source.Get();
    }

    OBSSource toneSource(uint32_t channel)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "is_local_file", true);
        obs_data_set_string(settings, "local_file", tone.toUtf8().constData());
        // The file lasts four seconds and some waits run up to twenty, so it has to repeat.
        obs_data_set_bool(settings, "looping", true);
        OBSSourceAutoRelease source = obs_source_create("ffmpeg_source", "Tone", settings, nullptr);
        obs_set_output_source(channel, source);
        return source.Get();
    }

    TVCBasicAdvAudio *openAdvanced()
    {
        main->on_actionAdvAudioProperties_triggered();
        return main->advAudioWindow();
    }

    // Null until the window has made the row, so callers wait for it.
    static TVCAdvAudioCtrl *advRow(TVCBasicAdvAudio *window, const QString &name)
    {
        for (TVCAdvAudioCtrl *row : window->rows())
            if (row->objectName() == name)
                return row;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(pulse.start(), qPrintable(pulse.error()));
        QVERIFY(dir.isValid());
        tone = dir.filePath("tone.wav");
        QProcess ffmpeg;
        // Two equal channels of a 1000 Hz sine at amplitude 0.5, which peaks at 20 * log10(0.5),
        // about -6 dB. monitoringIsHeardOnTheSink looks for that level.
        ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000", "-t", "4", tone});
        // Also false when ffmpeg could not be started, so a machine without it fails here and not
        // in a later test.
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        const obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        QVERIFY(tvc::test::loadStockModule("linux-pulseaudio"));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        QVERIFY(obs_ext_register_noise_suppression());
        tvc::test::registerTestSource(kAudioKind, OBS_ICON_TYPE_AUDIO_OUTPUT, OBS_SOURCE_AUDIO);
        main = new TVCBasic;
        // The window is made known in two places, the API object and the application, as code
        // under test may reach it through either.
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        TVCAppTestAccess::setMainWindow(main);
        main->api()->addEventCallback([this](int event, const QVariantList &, void *) { events << event; }, nullptr,
                                      {3, 4}, TVCStudioAPI::EventKind::Extension);
    }

    // The application's pointer is cleared before the window goes, so nothing can reach a deleted
    // window through it. Channels are emptied before libobs shuts down, and the sound server stops
    // after its clients.
    void cleanupTestCase()
    {
        TVCAppTestAccess::setMainWindow(nullptr);
        delete main;
        main = nullptr;
        for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
            obs_set_output_source(channel, nullptr);
        tvc::test::shutdownObs();
        pulse.stop();
    }

    void cleanup()
    {
        // Deleted first, so that its rows do not have to follow the channels being emptied. The
        // next openAdvanced() then starts with a new window.
        if (main->advAudioWindow())
            delete main->advAudioWindow();
        for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
            obs_set_output_source(channel, nullptr);
        events.clear();
    }

    void sliderFaderAndText_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("deflection");
        QTest::addColumn<QString>("text");
        // The slider counts 4096 steps from silence to full volume, and the two ends are where the
        // text changes form: 0.0 dB at the top, minus infinity at the bottom.
        QTest::newRow("top") << 4096 << 1.0 << "0.0 dB";
        QTest::newRow("bottom") << 0 << 0.0 << "-inf dB";
    }

    void sliderFaderAndText()
    {
        QFETCH(int, slider);
        QFETCH(double, deflection);
        QFETCH(QString, text);
        OBSSource source = audioSource("Slider", 1);
        VolControl row(source, true, false);
        // A slider reports only real changes, and a new source at full volume may already show the
        // top value. Moving away first makes the next call a change in both data rows.
        row.volumeSlider()->setValue(2000);
        row.volumeSlider()->setValue(slider);
        QTRY_COMPARE(row.volumeLabel()->text(), text);
        // A second fader on the same source reads back what the row wrote to libobs, independently
        // of the row's own widgets.
        obs_fader_t *fader = obs_fader_create(OBS_FADER_LOG);
        obs_fader_attach_source(fader, source);
        QVERIFY(std::fabs(obs_fader_get_deflection(fader) - deflection) < 1e-4);
        obs_fader_destroy(fader);
    }

    // Under a style sheet a row's slider style must not take the application's style with it.
    void rowLeavesTheApplicationStyle()
    {
        // Kept so that the sheet set for this test does not stay for the later ones.
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(QStringLiteral("QSlider { margin: 0px; }"));
        // Taken after the sheet is set, because setting one can change the application's style
        // object. The guarded pointer turns null if that object is deleted.
        QPointer<QStyle> appStyle = QApplication::style();
        {
            // The block ends the row's life before the checks, since destroying the row is the
            // moment at which a shared style could be deleted with it.
            OBSSource source = audioSource("Styled", 1);
            VolControl row(source, true, false);
            row.show();
            QVERIFY(row.volumeSlider()->style() != appStyle.data());
        }
        QVERIFY(appStyle);
        QCOMPARE(QApplication::style(), appStyle.data());
        qApp->setStyleSheet(sheet);
    }

    void faderReportsReachTheRow()
    {
        OBSSource source = audioSource("Fader", 1);
        VolControl row(source, true, false);
        obs_fader_t *fader = obs_fader_create(OBS_FADER_LOG);
        obs_fader_attach_source(fader, source);
        // 0.49999 * 4096 is 2047.96, so the expected 2047 shows that the position is cut off and
        // not rounded to 2048.
        obs_fader_set_deflection(fader, 0.49999f);
        QTRY_COMPARE(row.volumeSlider()->value(), 2047);
        // -96 dB is the last level shown as a number. -97 dB lies below the range of the
        // logarithmic fader and is shown as minus infinity.
        obs_fader_set_db(fader, -96.0f);
        QTRY_COMPARE(row.volumeLabel()->text(), QString("-96.0 dB"));
        obs_fader_set_db(fader, -97.0f);
        QTRY_COMPARE(row.volumeLabel()->text(), QString("-inf dB"));
        obs_fader_destroy(fader);
    }

    void muteBothWays()
    {
        OBSSource source = audioSource("Mute", 1);
        VolControl row(source, true, false);
        QCOMPARE(row.muteBox()->toolTip(), TVCApp::LocaleText("Mute"));
        // A click takes effect before it returns, so these checks need no wait. Changes made in
        // libobs reach the row through the event loop, and the checks further down wait for the
        // box.
        row.muteBox()->click();
        QVERIFY(obs_source_muted(source));
        QVERIFY(!row.volumeSlider()->isEnabled());
        QCOMPARE(row.muteBox()->toolTip(), TVCApp::LocaleText("Unmute"));

        // From libobs (a hotkey, mute-all): the box, the slider and the tool tip follow.
        obs_source_set_muted(source, false);
        QTRY_VERIFY(!row.muteBox()->isChecked());
        // Checked without a further wait: once the box has followed, the slider and the tool tip
        // must have changed in the same step.
        QVERIFY(row.volumeSlider()->isEnabled());
        QCOMPARE(row.muteBox()->toolTip(), TVCApp::LocaleText("Mute"));
        obs_source_set_muted(source, true);
        QTRY_VERIFY(row.muteBox()->isChecked());
        QVERIFY(!row.volumeSlider()->isEnabled());
        QCOMPARE(row.muteBox()->toolTip(), TVCApp::LocaleText("Unmute"));
    }

    void nameIsElidedAfterAResize()
    {
        const QString name = QStringLiteral("A rather long name of an audio source in the mixer");
        OBSSource source = audioSource(name.toUtf8().constData(), 1);
        VolControl row(source, true, false);
        row.resize(600, 90);
        // A hidden widget gets its resize event only when it is shown, and the label text is
        // worked out after a resize.
        row.show();
        QTRY_COMPARE(row.nameLabel()->text(), name);
        row.resize(250, 90);
        QTRY_VERIFY(row.nameLabel()->text() != name);
        // U+2026 is the ellipsis that Qt puts where it cuts text. Only the label is shortened;
        // GetName() still gives the full name.
        QVERIFY(row.nameLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(row.GetName(), name);
        row.SetNameLabel(QStringLiteral("Short"));
        QCOMPARE(row.nameLabel()->text(), QString("Short"));
    }

    void monitoringNeverWritesMonitorOnly()
    {
        OBSSource source = audioSource("Monitor", 1);
        // Set before the row is built, so that the row has to read an existing type and not just
        // follow a change.
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_ONLY);
        VolControl row(source, true, false);
        QVERIFY(row.monitorBox()->isChecked());
        row.monitorBox()->click();
        QCOMPARE(obs_source_get_monitoring_type(source), OBS_MONITORING_TYPE_NONE);
        row.monitorBox()->click();
        // Off and on again does not return to the monitor-only type the source began with; the
        // row's button switches between none and monitor-and-output.
        QCOMPARE(obs_source_get_monitoring_type(source), OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
        QCOMPARE(events, (QList<int>{4, 4}));
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_NONE);
    }

    void monitoringIsHeardOnTheSink()
    {
        // Monitoring plays to the server's default output, and the capture below records that
        // sink's monitor, so what the row sends to monitoring comes back to the meter.
        obs_set_audio_monitoring_device("default", "default");
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "device_id", pulse.monitorName().toUtf8().constData());
        OBSSourceAutoRelease capture = obs_source_create_private("pulse_input_capture", "Sink", settings);
        QVERIFY(capture);
        obs_volmeter_t *meter = obs_volmeter_create(OBS_FADER_LOG);
        Levels levels;
        obs_volmeter_add_callback(meter, Levels::callback, &levels);
        obs_volmeter_attach_source(meter, capture);
        // The capture is on no output channel, so nothing else would mark it as in use. The
        // matching call near the end balances the count.
        obs_source_inc_showing(capture);

        OBSSource source = toneSource(1);
        VolControl row(source, true, false);
        QVERIFY(!row.monitorBox()->isChecked());
        auto heard = [&](float low, float high) {
            return tvc::test::waitFor(
                [&] {
                    // Read once, so both limits are tested against the same level even if the
                    // audio thread writes in between.
                    const float peak = levels.peak;
                    return peak >= low && peak <= high;
                },
                20000);
        };
        // Nothing reaches the sink while the row does not monitor.
        tvc::test::spin(1000);
        // Silence at minus infinity passes as well, which is also what levels holds if the meter
        // has not reported at all.
        QVERIFY2(!(levels.peak > -50.0f), qPrintable(QString::number(levels.peak)));

        row.monitorBox()->click();
        // The tone peaks at about -6 dB, so one decibel to either side accepts it at unchanged
        // volume and rejects silence or a clearly altered level.
        QVERIFY2(heard(-7.0f, -5.0f), qPrintable(QString::number(levels.peak)));
        // In a mixer page whose rows get only the height they ask for, the meter still shows
        // both channels.
        QWidget page;
        auto *pageLayout = new QVBoxLayout(&page);
        pageLayout->addWidget(&row);
        // The stretch takes the spare height of the page, so the row is not made taller than it
        // asks to be.
        pageLayout->addStretch();
        // The row lives on this stack: it leaves the page before the page goes.
        const auto unparent = qScopeGuard([&row] { row.setParent(nullptr); });
        page.resize(420, 200);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(row.meter()->channelCount(), 2, 10000);
        QTRY_VERIFY(row.meter()->height() >= row.meter()->minimumHeight() && row.meter()->minimumHeight() > 12);
        const QString shot = qEnvironmentVariable("TVC_MIXER_ROW_SHOT");
        if (!shot.isEmpty()) {
            QVERIFY(tvc::test::waitFor([&] { return row.meter()->shownDb() > -10.0; }, 10000));
            tvc::test::spin(200);
            page.grab().save(shot);
        }

        row.monitorBox()->click();
        // The lower limit of minus infinity lets complete silence count. The wait gives the audio
        // already queued for the sink time to run out.
        QVERIFY2(heard(-INFINITY, -50.0f), qPrintable(QString::number(levels.peak)));

        obs_source_dec_showing(capture);
        // The callback goes before the meter is detached and destroyed, since it writes into
        // levels, a local of this function.
        obs_volmeter_remove_callback(meter, Levels::callback, &levels);
        obs_volmeter_detach_source(meter);
        obs_volmeter_destroy(meter);
    }

    void noiseSuppressionToggle()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "device_id", pulse.monitorName().toUtf8().constData());
        OBSSourceAutoRelease mic = obs_source_create("pulse_input_capture", "Mic", settings, nullptr);
        obs_set_output_source(1, mic);
        VolControl row(mic.Get(), true, false);
        QCheckBox *box = row.noiseBox();
        QVERIFY(box);
        QVERIFY(!box->isChecked());

        box->click();
        QCOMPARE(filterCount(mic, kNoiseId), 1);
        // The filter exists as soon as the click returns, but the box is waited for, as it has to
        // be both checked and enabled before it can be clicked again.
        QTRY_VERIFY(box->isChecked() && box->isEnabled());
        QVERIFY(row.noiseFilter());
        // A bare pointer, valid while the source's filter list holds the filter. It is kept to
        // compare identities over the next clicks.
        obs_source_t *filter = row.noiseFilter();
        QCOMPARE(box->toolTip(), TVCApp::LocaleText("audio.mixer.rnnoise.off"));

        // Off and on again: the same filter is disabled and enabled, no second one is made.
        box->click();
        QVERIFY(!obs_source_enabled(filter));
        box->click();
        QVERIFY(obs_source_enabled(filter));
        QCOMPARE(filterCount(mic, kNoiseId), 1);
        QCOMPARE(row.noiseFilter(), filter);

        // Disabled elsewhere (the filters window's eye): the box follows.
        obs_source_set_enabled(filter, false);
        QTRY_VERIFY(!box->isChecked());
        obs_source_set_enabled(filter, true);
        QTRY_VERIFY(box->isChecked());

        // Removed elsewhere: unchecked; checking again makes a new filter. The old one is held,
        // so the new one cannot take its address.
        OBSSource removed = filter;
        obs_source_filter_remove(mic, filter);
        QTRY_VERIFY(!box->isChecked());
        QVERIFY(!row.noiseFilter());
        box->click();
        QCOMPARE(filterCount(mic, kNoiseId), 1);
        QTRY_VERIFY(row.noiseFilter() && row.noiseFilter() != filter);

        // A row made later finds the last such filter in filter order.
        OBSSourceAutoRelease second = obs_source_create_private(kNoiseId, "second", nullptr);
        // The source now has two such filters: the enabled one made by the click and this disabled
        // one. The unchecked box below shows that the new row took this one and read its state.
        obs_source_filter_add(mic, second);
        obs_source_set_enabled(second, false);
        VolControl later(mic.Get(), true, false);
        QCOMPARE(later.noiseFilter(), second.Get());
        QVERIFY(!later.noiseBox()->isChecked());

        // Types the library does not support get no box.
        OBSSource plain = audioSource("Plain", 2);
        VolControl other(plain, true, false);
        // No box at all is made for such a source, so code that uses noiseBox() has to allow for
        // null.
        QVERIFY(!other.noiseBox());
    }

    void pluginRowFromTheFrontendApi()
    {
        OBSSource source = audioSource("Plugin", 1);
        // Becomes the parent of the new row and so deletes it when the test ends, which is why
        // nothing here deletes the wrapper.
        QWidget holder;
        TVCAudioMeterWrapper *wrapper = tvc_frontend_get_callbacks()->tvc_create_audio_meter(&holder, source);
        QVERIFY(wrapper);
        QWidget *widget = wrapper->meterWidget();
        QCOMPARE(widget->parentWidget(), &holder);
        auto *row = qobject_cast<VolControl *>(widget);
        QVERIFY(row);
        // The widget and the interface are one object: casting back from the widget has to give
        // the same pointer that the API returned.
        QCOMPARE(qobject_cast<TVCAudioMeterWrapper *>(widget), wrapper);
        QCOMPARE(row->GetSource(), source);
        QVERIFY(!row->configButton());
        QVERIFY(!row->isVertical());
    }

    void monitoringStaysInStepWithTheAdvancedWindow()
    {
        OBSSource source = audioSource("Both", 1);
        VolControl row(source, true, false);
        TVCBasicAdvAudio *window = openAdvanced();
        QVERIFY(window);
        TVCAdvAudioCtrl *adv = nullptr;
        // The assignment is part of the condition, so each retry looks the row up again and adv is
        // left pointing to it.
        QTRY_VERIFY((adv = advRow(window, "Both")));

        // The mixer row's toggle: the open window shows the type and writes nothing back.
        row.monitorBox()->click();
        QCOMPARE(adv->monitoringBox()->currentData().toInt(), int(OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT));
        // A single 4 and no 3: if the window had answered the update by writing the type back, its
        // own event would be in the list too.
        QCOMPARE(events, QList<int>{4});

        // The window's choice: the row follows.
        events.clear();
        // The entry is found by its stored type, so the test does not depend on the order of the
        // list.
        adv->monitoringBox()->setCurrentIndex(adv->monitoringBox()->findData(int(OBS_MONITORING_TYPE_NONE)));
        QCOMPARE(obs_source_get_monitoring_type(source), OBS_MONITORING_TYPE_NONE);
        QVERIFY(!row.monitorBox()->isChecked());
        adv->monitoringBox()->setCurrentIndex(adv->monitoringBox()->findData(int(OBS_MONITORING_TYPE_MONITOR_ONLY)));
        // The row's box has two states for three types, and monitor-only counts as on.
        QVERIFY(row.monitorBox()->isChecked());
        QCOMPARE(events, (QList<int>{3, 3}));

        // A second request raises the same window.
        main->on_actionAdvAudioProperties_triggered();
        QCOMPARE(main->advAudioWindow(), window);
    }

    void advancedRowsFollowActivationInNameOrder()
    {
        OBSSource b = audioSource("b", 1);
        audioSource("A", 2);
        TVCBasicAdvAudio *window = openAdvanced();
        QTRY_COMPARE(window->rows().size(), 2);
        OBSSource c = audioSource("C", 3);
        // Asks the window anew on each call, so that a retry sees rows that were added or removed
        // meanwhile.
        auto names = [&] {
            QStringList list;
            for (TVCAdvAudioCtrl *row : window->rows())
                list << row->objectName();
            return list;
        };
        // By code unit A is 65, C is 67 and b is 98. An order that ignores case would put b
        // between the other two.
        QTRY_COMPARE(names(), (QStringList{"A", "C", "b"}));
        // One grid row per source, in that order.
        QCOMPARE(window->grid()->rowCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window->grid()->itemAtPosition(i, 0)->widget(), static_cast<QWidget *>(window->rows()[i]->nameLabel()));

        obs_set_output_source(1, nullptr);
        QTRY_COMPARE(names(), (QStringList{"A", "C"}));
        // A source without audio gets no row.
        OBSSourceAutoRelease scene = obs_source_create("scene", "Scene", nullptr, nullptr);
        obs_set_output_source(4, scene);
        // A row that must not appear cannot be waited for, so the event loop gets some time before
        // the list is compared.
        tvc::test::spin(200);
        QCOMPARE(names(), (QStringList{"A", "C"}));
    }

    void balance_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::addColumn<float>("balance");
        // 41 and 59 are the ends of the stretch around the centre that jumps to 50; 40 and 60 are
        // the first values that stay as they are. libobs takes the balance from 0 to 1, so 40
        // becomes 0.4.
        QTest::newRow("41 snaps") << 41 << 50 << 0.5f;
        QTest::newRow("59 snaps") << 59 << 50 << 0.5f;
        QTest::newRow("40") << 40 << 40 << 0.4f;
        QTest::newRow("60") << 60 << 60 << 0.6f;
        QTest::newRow("0") << 0 << 0 << 0.0f;
    }

    void balance()
    {
        QFETCH(int, value);
        QFETCH(int, shown);
        QFETCH(float, balance);
        OBSSource source = audioSource("Balance", 1);
        TVCAdvAudioCtrl row(nullptr, source);
        row.balanceSlider()->setValue(value);
        QCOMPARE(row.balanceSlider()->value(), shown);
        QVERIFY(std::fabs(obs_source_get_balance_value(source) - balance) < 1e-5f);

        // A double click asks for the centre.
        QTest::mouseDClick(row.balanceSlider(), Qt::LeftButton);
        QVERIFY(std::fabs(obs_source_get_balance_value(source) - 0.5f) < 1e-5f);
    }

    void balanceFollowsTheProfileChannels()
    {
        config_t *profile = TVCOutputsTestAccess::openProfile(main, dir.filePath("basic.ini"));
        QVERIFY(profile);
        OBSSource source = audioSource("Layout", 1);
        // The setting is read when a row is built, so the test makes a new row after each change
        // instead of expecting an existing one to follow.
        config_set_string(profile, "Audio", "ChannelSetup", "Mono");
        {
            TVCAdvAudioCtrl row(nullptr, source);
            QVERIFY(!row.balanceSlider()->isEnabled());
        }
        config_set_string(profile, "Audio", "ChannelSetup", "Stereo");
        TVCAdvAudioCtrl row(nullptr, source);
        QVERIFY(row.balanceSlider()->isEnabled());
        // A source whose layout is not stereo (this one has given no audio) has an empty cell;
        // a stereo one shows L, slider and R.
        QCOMPARE(row.balanceBox()->layout()->count(), 0);
        OBSSource tone = toneSource(2);
        // The layout is known only once the file has delivered audio, so the row is built after
        // this wait and not before.
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_speaker_layout(tone), SPEAKERS_STEREO, 20000);
        TVCAdvAudioCtrl stereo(nullptr, tone);
        QCOMPARE(stereo.balanceBox()->layout()->count(), 3);
    }

    void immersiveTracks()
    {
        OBSSource source = audioSource("Immersive", 1);
        obs_source_set_audio_mixers(source, 0x1);
        // The switch counts at the moment the row is built. It is turned off again at once so that
        // later tests get ordinary rows, while this row keeps its two boxes.
        tvc_set_immersive_audio(true);
        TVCAdvAudioCtrl row(nullptr, source);
        tvc_set_immersive_audio(false);
        QList<QCheckBox *> tracks = row.trackBoxes();
        QCOMPARE(tracks.size(), 2);
        QVERIFY(tracks[0]->isChecked() && !tracks[1]->isChecked());
        // Each box stands for one bit of the source's mixer mask: 0x1 is already set, the second
        // box adds 0x2, and the result is 0x3.
        tracks[1]->click();
        QCOMPARE(obs_source_get_audio_mixers(source), uint32_t(0x3));
    }

    void syncVolumeAndMono()
    {
        OBSSource source = audioSource("Sync", 1);
        // The offset is in nanoseconds and the box shows milliseconds: -1500000 is -1.5 ms and
        // appears as -1, cut towards zero and not rounded down to -2.
        obs_source_set_sync_offset(source, -1500000);
        TVCAdvAudioCtrl row(nullptr, source);
        QCOMPARE(row.syncBox()->value(), -1);
        row.syncBox()->setValue(-950);
        QCOMPARE(obs_source_get_sync_offset(source), int64_t(-950000000));

        // Set elsewhere beyond the range: shown clamped, never written back.
        obs_source_set_sync_offset(source, int64_t(30000) * 1000000);
        QTRY_COMPARE(row.syncBox()->value(), 20000);
        QCOMPARE(obs_source_get_sync_offset(source), int64_t(30000) * 1000000);
        TVCAdvAudioCtrl fresh(nullptr, source);
        QCOMPARE(fresh.syncBox()->value(), 20000);
        QCOMPARE(obs_source_get_sync_offset(source), int64_t(30000) * 1000000);

        // Just below -96 dB the box stands for silence: the volume becomes exactly 0 and the text
        // turns to minus infinity.
        row.volumeBox()->setValue(-96.1);
        QCOMPARE(obs_source_get_volume(source), 0.0f);
        QCOMPARE(row.volumeBox()->text(), QString("-inf dB"));
        row.volumeBox()->setValue(-6.0);
        QVERIFY(std::fabs(obs_source_get_volume(source) - obs_db_to_mul(-6.0f)) < 1e-5f);
        // From libobs, without writing back.
        obs_source_set_volume(source, obs_db_to_mul(-12.0f));
        // The box holds a rounded number of decibels, so the comparison leaves room for 0.05.
        QTRY_VERIFY(std::fabs(row.volumeBox()->value() + 12.0) < 0.05);

        row.monoBox()->click();
        QVERIFY(obs_source_get_flags(source) & OBS_SOURCE_FLAG_FORCE_MONO);
        // Clears the flags in libobs directly; the box has to follow through the event loop.
        obs_source_set_flags(source, 0);
        QTRY_VERIFY(!row.monoBox()->isChecked());

        QList<QCheckBox *> tracks = row.trackBoxes();
        QCOMPARE(tracks.size(), 6);
        obs_source_set_audio_mixers(source, 0x1);
        // The third box is bit 2, so 0x1 becomes 0x1 | 0x4, which is 0x5: the bit already set
        // survives the click.
        tracks[2]->click();
        QCOMPARE(obs_source_get_audio_mixers(source), uint32_t(0x5));
        // Replaces the whole mask from outside. With 0x2 the second box alone is on, so the first
        // and third have to be cleared as well.
        obs_source_set_audio_mixers(source, 0x2);
        QTRY_VERIFY(tracks[1]->isChecked() && !tracks[0]->isChecked() && !tracks[2]->isChecked());
    }
};

TVC_TEST_MAIN_STUDIO(tst_mixer_row)
#include "tst_mixer_row.moc"

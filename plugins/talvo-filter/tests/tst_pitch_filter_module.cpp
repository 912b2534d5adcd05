// sound_touch_filter loaded as a module from the program's plug-in folder into real libobs, on a
// source whose audio the test writes: an octave up doubles a tone, a jump of the timestamps resets
// the pipe once, and the preset buttons store and highlight their choice.
#include "obs-ext.h"

#include "ObsAudioCapture.h"
#include "ObsPluginModule.h"
#include "ObsTestStartup.h"
#include "TestEnvironment.h"
#include "ToneFrequency.h"
#include "tracelog-testing.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <obs.hpp>

#include <cmath>
#include <mutex>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlock = 1024;

// Counts captured records since the last clear that contain the text. Records of other modules are
// left out, so a similar message from elsewhere cannot spoil an exact count.
int logLines(const char *text)
{
    int count = 0;
    for (const auto &record : tracelog::testing::captured())
        if (record.message.find(text) != std::string::npos && record.module == "talvo-filter-module")
            ++count;
    return count;
}

} // namespace

// Both tests share one running libobs, the loaded module and the registered voice source. Each
// creates its own filter, so no setting passes from one to the other.
class tst_pitch_filter_module : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    // Timestamp and tone position of the next block. They live across calls of feed, so a later
    // call continues both the time and the phase of the tone.
    uint64_t m_next = 1000000000ull;
    uint64_t m_sample = 0;

    // Blocks of a 440 Hz tone with consecutive timestamps (after the jump, when given).
    void feed(obs_source_t *source, int blocks, uint64_t jump = 0)
    {
        // Moves the timestamps alone; the tone goes on from m_sample without a break, so the
        // filter sees a jump in time but not in sound.
        m_next += jump;
        std::vector<float> left(kBlock), right(kBlock);
        for (int b = 0; b < blocks; ++b) {
            for (uint32_t i = 0; i < kBlock; ++i)
                left[i] = right[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(m_sample + i) / kRate));
            obs_source_audio audio = {};
            audio.data[0] = reinterpret_cast<const uint8_t *>(left.data());
            audio.data[1] = reinterpret_cast<const uint8_t *>(right.data());
            audio.frames = kBlock;
            audio.speakers = SPEAKERS_STEREO;
            audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
            audio.samples_per_sec = kRate;
            audio.timestamp = m_next;
            obs_source_output_audio(source, &audio);
            m_sample += kBlock;
            // 1024 frames last 21333333 ns, rounded down. The part lost per block is under a
            // nanosecond, nowhere near the one-second limit of the filter.
            m_next += uint64_t(kBlock) * 1000000000ull / kRate;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        obs_audio_info oai = {kRate, SPEAKERS_STEREO};
        // Audio is set up before a source exists, with the rate and layout of the tone, so the
        // blocks need no rate conversion on the way to the filter.
        QVERIFY(obs_reset_audio(&oai));
        obs_module_t *module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-filter");
        QVERIFY(module);
        QCOMPARE(QString::fromUtf8(obs_get_module_name(module)), QStringLiteral("talvo-filter-module"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("sound_touch_filter")), QStringLiteral("Voice Changer"));
        // Audio only (libobs adds its asynchronous flag to audio filters).
        QCOMPARE(obs_get_source_output_flags("sound_touch_filter") & (OBS_SOURCE_AUDIO | OBS_SOURCE_VIDEO), uint32_t(OBS_SOURCE_AUDIO));

        obs_source_info voice = {};
        voice.id = "tvc_test_voice";
        voice.type = OBS_SOURCE_TYPE_INPUT;
        voice.output_flags = OBS_SOURCE_AUDIO;
        voice.get_name = [](void *) { return "voice"; };
        // Hands back the source itself as data, because libobs reports a null result as a failed
        // creation. Nothing is allocated, so destroy has nothing to free.
        voice.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
        voice.destroy = [](void *) {};
        obs_register_source(&voice);
        // Starts last, so messages from start-up and module loading are not among the captured
        // records.
        tracelog::testing::startCapture();
    }

    void cleanupTestCase()
    {
        tracelog::testing::stopCapture();
        m_obs.stop();
    }

    // +12 semitones: 440 Hz comes out at 880 Hz; then a 2 s jump of the input timestamps resets
    // the pipe once, and the audio goes on.
    void octaveUpAndJump()
    {
        // The counts below are exact, so records from before this test have to go.
        tracelog::testing::clearCaptured();
        OBSSourceAutoRelease voice = obs_source_create("tvc_test_voice", "voice", nullptr, nullptr);
        OBSDataAutoRelease settings = obs_data_create();
        // Beyond the slider's limit of 9, which applies to the view and not to the stored value.
        // Given at creation, it is in force from the first block.
        obs_data_set_int(settings, "filter.soundtouch.pitch", 12);
        OBSSourceAutoRelease filter = obs_source_create_private("sound_touch_filter", "pitch", settings);
        QVERIFY(voice && filter);
        obs_source_filter_add(voice, filter);
        tvc::test::ObsAudioCapture captured;
        captured.attach(voice);

        // 150 × 1024 = 153600 frames, or 3.2 s of tone.
        feed(voice, 150);
        const std::vector<float> output = captured.samples();
        // Asks for more than 96000 samples and not for all that was fed, since the pipe keeps some
        // audio back.
        QVERIFY2(output.size() > kRate * 2, QByteArray::number(qulonglong(output.size())));
        const double hz = tvc::test::toneFrequency(output, kRate / 2, kRate);
        // Two percent of 880 is 17.6 Hz, while a tone that passed unshifted would be off by 440
        // Hz.
        QVERIFY2(std::abs(hz - 880.0) < 880.0 * 0.02, QByteArray::number(hz));

        // Before the jump no reset; one after it, however many blocks follow.
        QCOMPARE(logLines("Reset soundtouch because timestamp is dramatically changed"), 0);
        // The first of these blocks lies about 2.02 s after its predecessor, over the limit. The
        // others follow at 21 ms, so they must not reset again.
        feed(voice, 20, 2000000000ull);
        feed(voice, 20);
        QCOMPARE(logLines("Reset soundtouch because timestamp is dramatically changed"), 1);
        // More output than before the jump shows that the replacement pipe delivers too.
        QVERIFY(captured.size() > output.size());

        // Undone by hand while voice and filter are still held; their references are released only
        // at the end of the scope.
        captured.detach(voice);
        obs_source_filter_remove(voice, filter);
    }

    // Woman: pitch 3 in group "model1" at index 1; only her button is highlighted.
    void presetButtons()
    {
        // Null settings leave the defaults, so pitch starts at 0 and no button is stored as
        // clicked. The buttons need no parent source, as click works on the filter's own settings.
        OBSSourceAutoRelease filter = obs_source_create_private("sound_touch_filter", "buttons", nullptr);
        QVERIFY(filter);
        obs_properties_t *props = obs_source_properties(filter);
        // QVERIFY and QCOMPARE return from the test on failure; the guard frees the properties on
        // that path as well.
        auto destroy = qScopeGuard([&] { obs_properties_destroy(props); });
        obs_property_t *model1 = obs_properties_get(props, "model1");
        obs_property_t *model2 = obs_properties_get(props, "model2");
        QVERIFY(model1 && model2);
        QCOMPARE(tvc_property_get_type(model1), int(TVC_PROPERTY_BUTTON_GROUP));
        QCOMPARE(QString::fromUtf8(obs_property_button_group_item_text(model1, 1)), QStringLiteral("Woman"));
        QCOMPARE(obs_property_int_min(obs_properties_get(props, "filter.soundtouch.pitch")), -9);

        // Clicks in the other group first, which stores pitch -6 and lights its first button. The
        // second click then has something to overwrite and a highlight to put out.
        tvc_property_button_group_click(model2, filter, 0);
        QVERIFY(tvc_property_button_group_click(model1, filter, 1));
        // Read from the source and not from the view, so these checks cover what would be saved.
        OBSDataAutoRelease settings = obs_source_get_settings(filter);
        QCOMPARE(obs_data_get_int(settings, "filter.soundtouch.pitch"), 3);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "clicked_name")), QStringLiteral("model1"));
        QCOMPARE(obs_data_get_int(settings, "clicked_index"), 1);
        QVERIFY(!obs_property_button_group_get_item_highlight(model1, 0));
        QVERIFY(obs_property_button_group_get_item_highlight(model1, 1));
        QVERIFY(!obs_property_button_group_get_item_highlight(model2, 0));
        QVERIFY(!obs_property_button_group_get_item_highlight(model2, 1));

        // A view built again shows the same highlight.
        obs_properties_t *again = obs_source_properties(filter);
        // Here the highlight is worked out from clicked_name and clicked_index while the view is
        // built; the checks above covered the one click sets on an open view.
        QVERIFY(obs_property_button_group_get_item_highlight(obs_properties_get(again, "model1"), 1));
        QVERIFY(!obs_property_button_group_get_item_highlight(obs_properties_get(again, "model2"), 0));
        obs_properties_destroy(again);
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_pitch_filter_module)
#include "tst_pitch_filter_module.moc"

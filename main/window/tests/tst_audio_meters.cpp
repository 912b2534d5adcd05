// The level meter, the peak samplers and the noise suppression filter under real libobs: a
// looping media source plays a 1 kHz sine at -6 dBFS (or noise), made with ffmpeg.
#include "AudioMeter.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "VolumeMeter.h"
#include "obs-ext-noise.h"

#include <obs.hpp>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace {

// Checks drawing and timing in two ways. The painting tests give fixed levels to a meter and read
// single pixels back, while the live tests put a generated sound on a libobs output channel and
// poll until the measured levels settle in a range. The sound files, the running libobs and one
// unattached volmeter are made once before the first test and shared by the rest, so a test that
// alters the volmeter has to set it back. Level callbacks arrive on libobs's audio thread, so what
// they write to must outlive their registration.
const QColor kUnpainted(1, 2, 3);
using PixelList = QList<QPair<int, QString>>;

// Levels of a volume meter as its callback last gave them: the loudest channel.
struct Levels {
    // Atomic because the audio thread writes while the test thread reads. Minus infinity stands
    // until the first callback, so a reader can tell with std::isfinite that nothing was measured
    // yet.
    std::atomic<float> peak{-INFINITY};
    std::atomic<float> magnitude{-INFINITY};

    static void callback(void *data, const float magnitude[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
                         const float[MAX_AUDIO_CHANNELS])
    {
        // Only channels 0 and 1 are compared, as the audio is set up as stereo. The values are in
        // dB, so the larger one is the louder: of -12 and -9 it keeps -9.
        auto *levels = static_cast<Levels *>(data);
        levels->peak = std::max(peak[0], peak[1]);
        levels->magnitude = std::max(magnitude[0], magnitude[1]);
    }
};

// Four seconds of stereo; a mono graph is up-mixed, which lowers it by 3 dB, so the tone is
// given per channel.
bool makeAudio(const QString &path, const QString &graph)
{
    QProcess ffmpeg;
    // The lavfi graphs have no end of their own, so "-t 4" is what makes ffmpeg finish; "-y" lets
    // it overwrite without asking.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-y", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-t", "4",
                                            "-ac", "2", "-ar", "48000", path});
    // False when ffmpeg could not be started, ran longer than a minute or reported an error; the
    // exit code is only looked at once the process has finished.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

OBSSource mediaSource(const char *name, const QString &file)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_bool(settings, "is_local_file", true);
    obs_data_set_string(settings, "local_file", file.toUtf8().constData());
    // The file lasts four seconds but the live tests may wait up to 30 for a level, so the sound
    // has to repeat.
    obs_data_set_bool(settings, "looping", true);
    OBSSourceAutoRelease source = obs_source_create("ffmpeg_source", name, settings, nullptr);
    // The returned OBSSource takes its own reference before the local one is released, so the
    // source survives the return. If creation failed the result is null, which the caller has to
    // check.
    return source.Get();
}

} // namespace

class tst_audio_meters : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tone;
    QString silence;
    QString noise;
    // Attached to no source and used by the meters of the painting tests. Its peak meter type
    // outlasts a single test.
    obs_volmeter_t *volmeter = nullptr;

    // A bar of the meter drawn 600 pixels wide at x 0.
    QImage paintBar(VolumeMeter &meter, float magnitude, float peak, float peakHold)
    {
        QImage image(600, 2, QImage::Format_RGB32);
        // A colour the meter does not use, so that a pixel the bar left alone can be told from one
        // painted as background.
        image.fill(kUnpainted);
        QPainter painter(&image);
        // With the default scale of -60 to 0 dB over 600 pixels, one dB is 10 pixels and a level
        // ends at x = 600 + 10 * dB: -30 dB at 300.
        meter.PaintChannelBar(painter, 0, 0, 600, 2, magnitude, peak, peakHold);
        return image;
    }

    // Plays file on output channel 1 while run measures it; the source leaves the channel after.
    void play(const QString &file, const std::function<void(obs_source_t *)> &run)
    {
        // The local reference keeps the source alive for the whole run. A failed check inside run
        // returns only from run, so the channel is still emptied afterwards.
        OBSSource source = mediaSource("media", file);
        QVERIFY(source);
        obs_set_output_source(1, source);
        run(source);
        obs_set_output_source(1, nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        tone = dir.filePath("tone.wav");
        silence = dir.filePath("silence.wav");
        noise = dir.filePath("noise.wav");
        // An amplitude of 0.5 peaks at 20 * log10(0.5) = -6.02 dB, and a sine's RMS lies 3.01 dB
        // lower, at about -9.03 dB. The live tests expect these two figures. The "|" separates the
        // expressions of the two channels.
        QVERIFY(makeAudio(tone, "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000"));
        QVERIFY(makeAudio(silence, "aevalsrc=0|0:s=48000"));
        // One channel only, so the up-mix lowers it; that does no harm, as its level is only
        // compared with itself, with and without the filter.
        QVERIFY(makeAudio(noise, "anoisesrc=color=white:amplitude=0.3:sample_rate=48000"));
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        const obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        // Brings the "ffmpeg_source" type that mediaSource creates; without it every live test
        // would get a null source.
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        QVERIFY(obs_ext_register_noise_suppression());
        // A second registration, or one over an existing type, changes nothing.
        QVERIFY(obs_ext_register_noise_suppression());
        volmeter = obs_volmeter_create(OBS_FADER_LOG);
    }

    void cleanupTestCase()
    {
        // The volmeter and whatever is on the channel are let go while libobs is still running,
        // since they belong to it.
        obs_volmeter_destroy(volmeter);
        obs_set_output_source(1, nullptr);
        tvc::test::shutdownObs();
    }

    void barGeometry_data()
    {
        QTest::addColumn<float>("peak");
        // (pixel, expected colour name) pairs: "fgN" lit nominal, "bgW" warning background …
        QTest::addColumn<PixelList>("pixels");
        // With the defaults -60 dB maps to 0, -20 to 400, -9 to 510 and 0 to 600.
        QTest::newRow("below the scale") << -70.0f << PixelList{{0, "bgN"}, {399, "bgN"}, {400, "bgW"}, {509, "bgW"},
                                                               {510, "bgE"}, {599, "bgE"}};
        // The peak ends at 600 - 300 = 300, so 299 is the last lit pixel and 300 the first unlit
        // one.
        QTest::newRow("nominal") << -30.0f << PixelList{{0, "fgN"}, {299, "fgN"}, {300, "bgN"}, {400, "bgW"},
                                                       {510, "bgE"}};
        // The peak ends at 450. Pixels below 400 keep the nominal colour, so a loud level lights
        // each zone in that zone's own colour instead of recolouring the whole bar.
        QTest::newRow("warning") << -15.0f << PixelList{{399, "fgN"}, {400, "fgW"}, {449, "fgW"}, {450, "bgW"},
                                                       {510, "bgE"}};
        // The peak ends at 550: all three zones are lit, the last one only in part.
        QTest::newRow("error") << -5.0f << PixelList{{399, "fgN"}, {509, "fgW"}, {510, "fgE"}, {549, "fgE"},
                                                    {550, "bgE"}, {599, "bgE"}};
    }

    void barGeometry()
    {
        QFETCH(float, peak);
        QFETCH(PixelList, pixels);
        // A new meter for each row, so zones and clipping state start from the defaults.
        VolumeMeter meter(nullptr, volmeter, false);
        // The colours are read from the meter itself, so the test pins where the zones lie and not
        // their shades. A name missing from the map gives an invalid QColor, which equals no pixel
        // and fails the row.
        const QMap<QString, QColor> colours{{"fgN", meter.getForegroundNominalColor()},
                                            {"fgW", meter.getForegroundWarningColor()},
                                            {"fgE", meter.getForegroundErrorColor()},
                                            {"bgN", meter.getBackgroundNominalColor()},
                                            {"bgW", meter.getBackgroundWarningColor()},
                                            {"bgE", meter.getBackgroundErrorColor()}};
        // Minus infinity for magnitude and hold: neither marker is drawn.
        const QImage image = paintBar(meter, -INFINITY, peak, -INFINITY);
        for (const auto &pixel : pixels)
            QVERIFY2(QColor(image.pixel(pixel.first, 0)) == colours[pixel.second],
                     qPrintable(QStringLiteral("pixel %1 is not %2").arg(pixel.first).arg(pixel.second)));
        // The loudest row is -5 dB; a peak below 0 dB must not set off the clipping display.
        QVERIFY(!meter.isClipping());
    }

    void markersAndNothingAtZeroMinimum()
    {
        VolumeMeter meter(nullptr, volmeter, false);
        // Hold at -30 dB: a marker of 3 scaled pixels ending at 300; magnitude at -40: one ending
        // at 200; the peak at -50 lights up to 100.
        QImage image = paintBar(meter, -40.0f, -50.0f, -30.0f);
        // The hold marker covers 297 to 299 and takes the lit colour of the zone it lies in, here
        // nominal; 300 is already background.
        QCOMPARE(QColor(image.pixel(298, 0)), meter.getForegroundNominalColor());
        QCOMPARE(QColor(image.pixel(300, 0)), meter.getBackgroundNominalColor());
        QCOMPARE(QColor(image.pixel(197, 0)), meter.getMagnitudeColor());
        // Between the lit part, which stops at 100, and the magnitude marker the bar stays unlit.
        QCOMPARE(QColor(image.pixel(150, 0)), meter.getBackgroundNominalColor());
        QCOMPARE(QColor(image.pixel(99, 0)), meter.getForegroundNominalColor());

        // With the minimum raised to 0 dB the scale has no length and a level has no position on
        // it. The bar must then paint nothing at all, not even its background.
        meter.setMinimumLevel(0.0);
        image = paintBar(meter, -10.0f, -10.0f, -10.0f);
        for (int x : {0, 300, 599})
            QCOMPARE(QColor(image.pixel(x, 0)), kUnpainted);
    }

    void peakMeterType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("warning");
        QTest::addColumn<double>("error");
        QTest::newRow("true peak") << int(TRUE_PEAK_METER) << -13.0 << -2.0;
        QTest::newRow("sample peak") << int(SAMPLE_PEAK_METER) << -20.0 << -9.0;
        // A value that is neither known type gets the sample peak levels.
        QTest::newRow("other") << 7 << -20.0 << -9.0;
    }

    void peakMeterType()
    {
        QFETCH(int, type);
        QFETCH(double, warning);
        QFETCH(double, error);
        VolumeMeter meter(nullptr, volmeter, false);
        // Starts from the true peak levels because -20 and -9 are also the defaults: without this
        // step the last two rows would pass even if the second call did nothing.
        meter.SetPeakMeterType(TRUE_PEAK_METER);
        meter.SetPeakMeterType(obs_peak_meter_type(type));
        QCOMPARE(meter.getWarningLevel(), warning);
        QCOMPARE(meter.getErrorLevel(), error);
        // The zones move with them: the warning zone starts at the level's position.
        const QImage image = paintBar(meter, -INFINITY, -70.0f, -INFINITY);
        // The warning level's position: -13 dB gives 470 and -20 dB gives 400. The peak of -70 dB
        // lights nothing, so both pixels next to the border show background.
        const int w = int(600 + warning * 10);
        QCOMPARE(QColor(image.pixel(w, 0)), meter.getBackgroundWarningColor());
        QCOMPARE(QColor(image.pixel(w - 1, 0)), meter.getBackgroundNominalColor());
        // Puts the shared volmeter back to the sample peak type for the tests that follow.
        obs_volmeter_set_peak_meter_type(volmeter, SAMPLE_PEAK_METER);
    }

    void clipLastsOneSecond()
    {
        VolumeMeter meter(nullptr, volmeter, false);
        QElapsedTimer clock;
        // Started before the paint that sets off clipping, so the elapsed time cannot come out
        // shorter than the clipping itself.
        clock.start();
        QImage image = paintBar(meter, -INFINITY, 0.0f, -INFINITY);
        QVERIFY(meter.isClipping());
        for (int x : {0, 450, 599})
            QCOMPARE(QColor(image.pixel(x, 0)), meter.getForegroundErrorColor());
        // While clipping every bar is fully lit, whatever its peak.
        image = paintBar(meter, -INFINITY, -50.0f, -INFINITY);
        QCOMPARE(QColor(image.pixel(450, 0)), meter.getForegroundErrorColor());
        QTRY_VERIFY_WITH_TIMEOUT(!meter.isClipping(), 10000);
        // The lower bound is the real check, with 10 ms of slack; the 10 seconds above only limit
        // the wait.
        QVERIFY(clock.elapsed() >= 990);
        // Back to normal: -50 dB lights up to 100, so 450 is unlit warning background again.
        image = paintBar(meter, -INFINITY, -50.0f, -INFINITY);
        QCOMPARE(QColor(image.pixel(450, 0)), meter.getBackgroundWarningColor());
    }

    void channelCountAndSharedTimer()
    {
        VolumeMeter first(nullptr, volmeter, false);
        // One timer serves all living meters. The counts below hold because the meters of the
        // other tests are locals and gone by now.
        VolumeMeterTimer *timer = VolumeMeter::sharedTimer();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 34);
        {
            VolumeMeter second(nullptr, volmeter, false);
            QCOMPARE(VolumeMeter::sharedTimer(), timer);
            QCOMPARE(timer->meterCount(), 2);
        }
        QCOMPARE(timer->meterCount(), 1);
        // A meter attached to nothing has no channels: 5 pixels high at DPI 1.
        first.CheckChannelCount(1.0, true);
        QCOMPARE(first.channelCount(), 0);
        // The height follows 7 * channels - 7 + 12, which gives 5 for none.
        QCOMPARE(first.minimumSize(), QSize(130, 5));
    }

    void ballistics_data()
    {
        QTest::addColumn<float>("shown");
        QTest::addColumn<float>("current");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<float>("peak");
        QTest::newRow("rises at once") << -30.0f << -6.0f << 0.0 << -6.0f;
        // One second at 11.76 dB per second: -6 - 11.76 = -17.76.
        QTest::newRow("falls by the decay rate") << -6.0f << -60.0f << 1.0 << -17.76f;
        // The decay alone would reach -17.76, but the shown level does not drop below the current
        // one.
        QTest::newRow("a louder current stops the fall") << -6.0f << -10.0f << 1.0 << -10.0f;
        // 5 - 1.176 = 3.824 would still be above the scale, so it is capped at 0.
        QTest::newRow("never above 0 dB when falling") << 5.0f << -60.0f << 0.1 << 0.0f;
    }

    void ballistics()
    {
        QFETCH(float, shown);
        QFETCH(float, current);
        QFETCH(double, seconds);
        QFETCH(float, peak);
        VolumeLevels levels;
        float values[MAX_AUDIO_CHANNELS];
        std::fill(std::begin(values), std::end(values), shown);
        levels.Store(1, values, values, values);
        // Zero seconds passed, yet the level is taken over in full because rises are immediate;
        // this sets the starting point for the second round.
        levels.Calculate(1, 0.0, {});
        std::fill(std::begin(values), std::end(values), current);
        levels.Store(2, values, values, values);
        levels.Calculate(2, seconds, {});
        QVERIFY2(std::fabs(levels.displayPeak[0] - peak) < 0.01f, qPrintable(QString::number(levels.displayPeak[0])));
    }

    // The audio thread may store levels between another thread's reading of the clock and its
    // lock: they are fresh, and holds set then are not older than their durations.
    void levelsStoredAfterTheReading()
    {
        constexpr uint64_t kSecond = 1000000000;
        VolumeLevels levels;
        // Nothing has been stored yet, which counts as idle.
        QVERIFY(levels.Idle(kSecond));
        float loud[MAX_AUDIO_CHANNELS];
        float quiet[MAX_AUDIO_CHANNELS];
        std::fill(std::begin(loud), std::end(loud), -6.0f);
        std::fill(std::begin(quiet), std::end(quiet), -30.0f);
        levels.Store(2 * kSecond, loud, loud, loud);
        levels.Calculate(2 * kSecond, 0.0, {});
        // The reading is 1000 ns older than the stored levels. Taken as an unsigned difference,
        // their age would wrap to an enormous number and look idle, so such levels must count as
        // fresh.
        QVERIFY(!levels.Idle(2 * kSecond - 1000));
        // Exactly half a second is still fresh; 0.6 seconds is idle.
        QVERIFY(!levels.Idle(2 * kSecond + kSecond / 2));
        QVERIFY(levels.Idle(2 * kSecond + kSecond * 6 / 10));
        levels.Store(2 * kSecond, quiet, quiet, quiet);
        // The same reversed order for the holds: the current level has dropped to -30, but a hold
        // set 1000 ns "in the future" must stay at -6 and not be taken for expired.
        levels.Calculate(2 * kSecond - 1000, 0.0, {});
        QCOMPARE(levels.displayPeakHold[0], -6.0f);
        QCOMPARE(levels.displayInputPeakHold[0], -6.0f);
    }

    void samplerPercent_data()
    {
        QTest::addColumn<float>("peak");
        QTest::addColumn<int>("percent");
        QTest::newRow("-30 dB") << -30.0f << 50;
        // (60 - 3) / 60 = 0.95. Levels outside -60 to 0 dB are clamped to 0 or 100.
        QTest::newRow("-3 dB") << -3.0f << 95;
        QTest::newRow("above 0 dB") << 2.0f << 100;
        QTest::newRow("-60 dB") << -60.0f << 0;
        // Close to the lowest float, the kind of value a cleared meter holds.
        QTest::newRow("cleared") << -3.4e38f << 0;
    }

    void samplerPercent()
    {
        QFETCH(float, peak);
        QFETCH(int, percent);
        QCOMPARE(AudioMeterBase::PeakPercent(peak, -60.0), percent);
    }

    void samplerAverage_data()
    {
        QTest::addColumn<QList<int>>("pushed");
        QTest::addColumn<int>("mean");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("10 11 12") << QList<int>{10, 11, 12} << 11;
        // The mean is a whole number with the fraction dropped: 3 / 2 gives 1.
        QTest::newRow("1 2") << QList<int>{1, 2} << 1;
    }

    void samplerAverage()
    {
        QFETCH(QList<int>, pushed);
        QFETCH(int, mean);
        OutputMeter meter(11.76);
        for (int value : pushed)
            meter.PushPeak(value);
        QCOMPARE(meter.TakeAveragePeak(), mean);
        // Taking the mean also empties the sampler, and an empty one gives 0.
        QCOMPARE(meter.TakeAveragePeak(), 0);
    }

    void samplerMemoryIsBounded()
    {
        // Half an hour of updates that nobody asked for, then a short silence: the mean of all.
        OutputMeter meter(11.76);
        for (int i = 0; i < 100000; ++i)
            meter.PushPeak(90);
        for (int i = 0; i < 1000; ++i)
            meter.PushPeak(0);
        // 100000 * 90 / 101000 = 89.1, so 89. A sampler that kept only its latest values would
        // give far less, down to 0 for the last thousand.
        QCOMPARE(meter.TakeAveragePeak(), 89);
    }

    void meterShowsTheTone()
    {
        play(tone, [this](obs_source_t *source) {
            obs_fader_t *fader = obs_fader_create(OBS_FADER_LOG);
            obs_fader_attach_source(fader, source);
            obs_volmeter_t *sourceMeter = obs_volmeter_create(OBS_FADER_LOG);
            VolumeMeter meter(nullptr, sourceMeter, false);
            // Captures nothing, so it converts to the plain function pointer libobs wants, and to
            // the same one again when the callback is removed. The meter travels as the data
            // pointer.
            auto feed = [](void *data, const float magnitude[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
                           const float inputPeak[MAX_AUDIO_CHANNELS]) {
                static_cast<VolumeMeter *>(data)->StoreLevels(magnitude, peak, inputPeak);
            };
            obs_volmeter_add_callback(sourceMeter, feed, &meter);
            obs_volmeter_attach_source(sourceMeter, source);
            meter.resize(300, 30);
            meter.show();

            // Waits up to 20 seconds for both levels to come within 0.5 dB, as playback and the
            // ballistics need time to settle.
            auto near = [&](float peak, float magnitude) {
                return tvc::test::waitFor(
                    [&] {
                        return std::fabs(meter.displayPeak(0) - peak) < 0.5f &&
                               std::fabs(meter.displayMagnitude(0) - magnitude) < 0.5f;
                    },
                    20000);
            };
            QVERIFY2(near(-6.0f, -9.0f), qPrintable(QStringLiteral("peak %1 magnitude %2")
                                                        .arg(meter.displayPeak(0))
                                                        .arg(meter.displayMagnitude(0))));
            QCOMPARE(meter.channelCount(), 2);
            // For two channels 14 - 7 + 12 = 19 pixels.
            QCOMPARE(meter.minimumHeight(), int((7 * 2 - 7) * 1.0 + 12 * 1.0));
            // When this variable names a file, a picture of the meter is saved there for looking
            // at; it has no part in the checks.
            const QString shot = qEnvironmentVariable("TVC_METER_SHOT");
            if (!shot.isEmpty())
                meter.grab().save(shot);

            // The fader at -12 dB takes the levels 12 dB down.
            obs_fader_set_db(fader, -12.0f);
            // Both levels move by the same amount: -6 - 12 = -18 and -9 - 12 = -21.
            QVERIFY2(near(-18.0f, -21.0f), qPrintable(QString::number(meter.displayPeak(0))));

            // A stopped source: no levels for half a second clear the meter.
            obs_volmeter_detach_source(sourceMeter);
            QTRY_VERIFY_WITH_TIMEOUT(meter.displayPeak(0) < -1e37f, 10000);

            // The callback holds a pointer to the local meter, so it is removed before the meter
            // goes out of scope.
            obs_volmeter_remove_callback(sourceMeter, feed, &meter);
            obs_volmeter_destroy(sourceMeter);
            obs_fader_destroy(fader);
        });
    }

    void samplersReadTheToneAndSilence()
    {
        auto settled = [](AudioMeterBase &meter, int low, int high) {
            // Throws away what was gathered before, then takes a fresh mean every 300 ms until one
            // is in range. The result is empty on success and otherwise names the last mean.
            meter.TakeAveragePeak();
            int mean = -1;
            const bool ok = tvc::test::waitFor(
                [&] {
                    tvc::test::spin(300);
                    mean = meter.TakeAveragePeak();
                    return mean >= low && mean <= high;
                },
                30000);
            return ok ? QString() : QStringLiteral("mean %1").arg(mean);
        };
        play(tone, [&](obs_source_t *source) {
            AudioMeter sourceMeter(source, 11.76);
            sourceMeter.AttachMeter();
            OutputMeter outputMeter(11.76);
            outputMeter.AttachMeter();
            QVERIFY(outputMeter.attached());
            // A peak of -6.02 dB is (60 - 6.02) / 60 = 89.97 percent, which comes out as 89 or 90
            // depending on small variations.
            QString failure = settled(sourceMeter, 89, 90);
            QVERIFY2(failure.isEmpty(), qPrintable("source: " + failure));
            // The source is the only sound in the mix, so the output has to read the same as the
            // source.
            failure = settled(outputMeter, 89, 90);
            QVERIFY2(failure.isEmpty(), qPrintable("output: " + failure));
            // The sampler hands out a reference of its own, which this holder releases.
            OBSSourceAutoRelease held = sourceMeter.GetSource();
            QCOMPARE(held.Get(), source);
        });
        play(silence, [&](obs_source_t *source) {
            AudioMeter sourceMeter(source, 11.76);
            sourceMeter.AttachMeter();
            OutputMeter outputMeter(11.76);
            outputMeter.AttachMeter();
            // Only a mean of exactly 0 passes, so a single louder peak within the 300 ms can spoil
            // a round and the next one is tried.
            QString failure = settled(sourceMeter, 0, 0);
            QVERIFY2(failure.isEmpty(), qPrintable("source: " + failure));
            failure = settled(outputMeter, 0, 0);
            QVERIFY2(failure.isEmpty(), qPrintable("output: " + failure));
        });
    }

    void noiseSuppressionLowersNoise()
    {
        play(noise, [this](obs_source_t *source) {
            obs_volmeter_t *sourceMeter = obs_volmeter_create(OBS_FADER_LOG);
            Levels levels;
            obs_volmeter_add_callback(sourceMeter, Levels::callback, &levels);
            obs_volmeter_attach_source(sourceMeter, source);
            // The mean magnitude over a second and a half, once the filter has learnt the noise.
            auto mean = [&]() {
                // Lets playback start, or the newly added filter adapt, before anything is
                // counted.
                tvc::test::spin(2000);
                double sum = 0;
                int count = 0;
                tvc::test::waitFor(
                    [&] {
                        const float m = levels.magnitude;
                        // A silent moment reads as minus infinity, and one such value would drag
                        // the whole sum down with it.
                        if (std::isfinite(m)) {
                            sum += m;
                            ++count;
                        }
                        tvc::test::spin(50);
                        // Never satisfied on purpose: waitFor serves as a loop that samples about
                        // every 50 ms until its 1500 ms are over.
                        return false;
                    },
                    1500);
                // Without a finite reading the result is minus infinity. The check on the
                // unfiltered level rejects that, while with the filter on it means complete
                // silence and passes as lowered.
                return count ? sum / count : -INFINITY;
            };
            const double off = mean();
            QVERIFY(std::isfinite(off));
            OBSSourceAutoRelease filter = obs_source_create_private("noise_suppress_filter_rnnoise", "Noise", nullptr);
            QVERIFY(filter);
            obs_source_filter_add(source, filter);
            const double on = mean();
            // The filter has to take off more than 6 dB, about half the amplitude: from -20 dB to
            // below -26 dB, for example.
            QVERIFY2(on < off - 6.0, qPrintable(QStringLiteral("off %1 dB, on %2 dB").arg(off).arg(on)));
            obs_source_filter_remove(source, filter);
            // The audio thread writes into the local levels through this callback, so it has to go
            // before they do.
            obs_volmeter_remove_callback(sourceMeter, Levels::callback, &levels);
            obs_volmeter_detach_source(sourceMeter);
            obs_volmeter_destroy(sourceMeter);
        });
    }
};

TVC_TEST_MAIN(tst_audio_meters)
#include "tst_audio_meters.moc"

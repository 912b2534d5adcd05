/*
 * Keeps the latest audio levels and paints them as one coloured bar per channel, with falling
 * peaks, held peaks and a smoothed magnitude. StoreLevels takes in levels from the audio side
 * under dataMutex; a timer shared by the meters asks for repaints; paintEvent advances the shown
 * values by the time since the last paint, copies them under the lock and paints from the copies.
 * The helpers that paint and CheckChannelCount take the lock themselves, so they are called
 * without it.
 */
#include "VolumeMeter.h"

#include "TVCDpiHelper.h"

#include <util/platform.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWeakPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Far below a real level yet finite, so Calculate compares and decays it like an ordinary number.
constexpr float kClearedLevel = -3.4e38f;

// Weak, so the timer lives just as long as some meter holds it and a later meter starts a new one.
QWeakPointer<VolumeMeterTimer> runningTimer;

// A double as int: 0 when not finite, the int range's end beyond it, truncated otherwise.
int conv(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Casting a double outside the int range is undefined, so both ends are cut off before the
    // cast.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Seconds from then to t, none when then is later: a time read before the lock, while another
// thread stored a later one.
double secondsSince(uint64_t then, uint64_t t)
{
    // The times are unsigned: without the test, 3 minus 5 would wrap round to a huge span and end
    // a hold at once.
    return t > then ? double(t - then) * 1e-9 : 0.0;
}

} // namespace

// A levelsTime of 0 keeps Idle true until the next Store.
void VolumeLevels::Clear()
{
    levelsTime = 0;
    for (int i = 0; i < MAX_AUDIO_CHANNELS; ++i) {
        currentMagnitude[i] = currentPeak[i] = currentInputPeak[i] = kClearedLevel;
        displayMagnitude[i] = displayPeak[i] = displayPeakHold[i] = displayInputPeakHold[i] = kClearedLevel;
        peakHoldTime[i] = inputPeakHoldTime[i] = 0;
    }
}

// Changes the current values and leaves the shown ones to Calculate.
void VolumeLevels::Store(uint64_t time, const float magnitude[MAX_AUDIO_CHANNELS],
                         const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS])
{
    levelsTime = time;
    for (int i = 0; i < MAX_AUDIO_CHANNELS; ++i) {
        currentMagnitude[i] = magnitude[i];
        currentPeak[i] = peak[i];
        currentInputPeak[i] = inputPeak[i];
    }
}

// Moves the shown values towards the current ones; t is the time now and e the seconds to decay
// by. The caller holds the lock.
void VolumeLevels::Calculate(uint64_t t, double e, const Params &params)
{
    for (int i = 0; i < MAX_AUDIO_CHANNELS; ++i) {
        if (currentPeak[i] >= displayPeak[i] || std::isnan(displayPeak[i])) {
            displayPeak[i] = currentPeak[i];
        } else {
            // Falls at a steady rate but not below the current peak: at 20 dB per second, -10
            // becomes -20 after half a second, or -15 if that is the current peak.
            const float d = displayPeak[i] - float(e * params.peakDecayRate);
            displayPeak[i] = currentPeak[i] > d ? currentPeak[i] : std::min(d, 0.0f);
        }

        // The held peak gives way to an equal or higher one, when it is not a finite number, or
        // once its hold time has passed.
        if (currentPeak[i] >= displayPeakHold[i] || !std::isfinite(displayPeakHold[i]) ||
            secondsSince(peakHoldTime[i], t) > params.peakHoldDuration) {
            displayPeakHold[i] = currentPeak[i];
            peakHoldTime[i] = t;
        }

        if (currentInputPeak[i] >= displayInputPeakHold[i] || !std::isfinite(displayInputPeakHold[i]) ||
            secondsSince(inputPeakHoldTime[i], t) > params.inputPeakHoldDuration) {
            displayInputPeakHold[i] = currentInputPeak[i];
            inputPeakHoldTime[i] = t;
        }

        if (std::isfinite(displayMagnitude[i])) {
            // Covers a share of the remaining distance: with e 0.03 and an integration time of 0.3
            // the share is 0.099, so -40 moves to -38.02 on its way to -20. The result is kept
            // between the minimum level and 0.
            const float m = displayMagnitude[i] +
                            float(e / params.magnitudeIntegrationTime * (currentMagnitude[i] - displayMagnitude[i]) *
                                  0.99);
            const float floor = float(params.minimumLevel);
            displayMagnitude[i] = floor > m ? floor : std::min(m, 0.0f);
        } else {
            displayMagnitude[i] = currentMagnitude[i];
        }
    }
}

bool VolumeLevels::Idle(uint64_t t) const
{
    return secondsSince(levelsTime, t) > 0.5;
}

void VolumeMeterTimer::AddMeter(VolumeMeter *meter)
{
    volumeMeters.append(meter);
}

void VolumeMeterTimer::RemoveMeter(VolumeMeter *meter)
{
    volumeMeters.removeOne(meter);
}

// update merely schedules a paint, so several requests before the next one are merged.
void VolumeMeterTimer::timerEvent(QTimerEvent *)
{
    for (VolumeMeter *meter : qAsConst(volumeMeters))
        meter->update();
}

VolumeMeter::VolumeMeter(QWidget *parent, obs_volmeter_t *volmeter, bool flag_)
    : QWidget(parent), obs_volmeter(volmeter), flag(flag_)
{
    // Forced, because a new scale changes the minimum size even when the channel count does not.
    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi) { CheckChannelCount(dpi, true); });
    // The least size of no channels, so that a layout gives the meter room for its first paint,
    // which sets the size for the channels it finds.
    CheckChannelCount(TVCDpiHelper::getDpi(this), true);

    // The first meter creates and starts the timer; later ones join it. A period of 34 ms gives
    // about 29 repaints a second.
    updateTimerRef = runningTimer.toStrongRef();
    if (!updateTimerRef) {
        updateTimerRef = QSharedPointer<VolumeMeterTimer>::create();
        updateTimerRef->start(34);
        runningTimer = updateTimerRef;
    }
    updateTimerRef->AddMeter(this);
}

VolumeMeter::~VolumeMeter()
{
    // The timer's list holds plain pointers, and its next tick would call a meter that is gone.
    updateTimerRef->RemoveMeter(this);
}

// Null when there is no meter. The strong reference ends on return, so the pointer is good only
// while some meter lives.
VolumeMeterTimer *VolumeMeter::sharedTimer()
{
    return runningTimer.toStrongRef().data();
}

void VolumeMeter::StoreLevels(const float magnitude[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
                              const float inputPeak[MAX_AUDIO_CHANNELS])
{
    const uint64_t t = os_gettime_ns();
    QMutexLocker locker(&dataMutex);
    levels.Store(t, magnitude, peak, inputPeak);
    // Rising levels show at once.
    levels.Calculate(t, 0.0, params);
}

void VolumeMeter::SetPeakMeterType(enum obs_peak_meter_type type)
{
    obs_volmeter_set_peak_meter_type(obs_volmeter, type);
    QMutexLocker locker(&dataMutex);
    // Moves the bounds of the coloured zones: -15 dB is nominal for a true peak meter, but in the
    // warning zone for the other type.
    if (type == TRUE_PEAK_METER) {
        errorLevel = -2.0;
        warningLevel = -13.0;
    } else {
        errorLevel = -9.0;
        warningLevel = -20.0;
    }
}

void VolumeMeter::ClearLevels()
{
    QMutexLocker locker(&dataMutex);
    levels.Clear();
}

void VolumeMeter::CheckChannelCount(double dpi, bool force)
{
    QMutexLocker locker(&dataMutex);
    const int n = obs_volmeter ? obs_volmeter_get_nr_channels(obs_volmeter) : 0;
    if (!force && n == displayNrAudioChannels)
        return;
    // Room for bars 7 apart below a top margin: two channels at a scale of 1 need 7 + 12 = 19,
    // where the second bar, at 17 and 2 high, ends.
    setMinimumSize(int(130 * dpi), int((7 * n - 7) * dpi + 12 * dpi));
    if (n != displayNrAudioChannels) {
        displayNrAudioChannels = n;
        // Levels kept under the old channel layout do not carry over to the new one.
        levels.Clear();
    }
}

float VolumeMeter::displayPeak(int channel)
{
    QMutexLocker locker(&dataMutex);
    return levels.displayPeak[channel];
}

float VolumeMeter::displayMagnitude(int channel)
{
    QMutexLocker locker(&dataMutex);
    return levels.displayMagnitude[channel];
}

// The loudest shown peak, but not less than the minimum level. With no channels it still looks at
// the first entry.
double VolumeMeter::shownDb()
{
    QMutexLocker locker(&dataMutex);
    float loudest = kClearedLevel;
    for (int i = 0; i < std::max(displayNrAudioChannels, 1); ++i)
        loudest = std::max(loudest, levels.displayPeak[i]);
    return std::max(double(loudest), params.minimumLevel);
}

// Called one second after PaintChannelBar saw a peak at the right edge.
void VolumeMeter::ClipEnding()
{
    clipping = false;
}

void VolumeMeter::mousePressEvent(QMouseEvent *event)
{
    // With a focus proxy set, Qt gives the focus to the proxy.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void VolumeMeter::wheelEvent(QWheelEvent *event)
{
    if (QWidget *proxy = focusProxy())
        QApplication::sendEvent(proxy, event);
}

// A level equal to a bound belongs to the zone above it, except at clipLevel, which still counts
// as error.
void VolumeMeter::PaintInputIndicator(QPainter &painter, int x, int y, int width, int height, float peakHold)
{
    QColor colour;
    {
        QMutexLocker locker(&dataMutex);
        if (peakHold < minimumInputLevel)
            colour = backgroundNominalColor;
        else if (peakHold < warningLevel)
            colour = foregroundNominalColor;
        else if (peakHold < errorLevel)
            colour = foregroundWarningColor;
        else if (peakHold <= clipLevel)
            colour = foregroundErrorColor;
        else
            colour = clipColor;
    }
    painter.fillRect(x, y, width, height, colour);
}

// Positions count back from the right edge, which is 0 dB. With width 200 and a minimum of -60 the
// scale is -3.33, so -20 lands at 133 and -9 at 170, giving zones of 133, 37 and 30.
void VolumeMeter::PaintChannelBar(QPainter &painter, int x, int y, int width, int height, float magnitude,
                                  float peak, float peakHold)
{
    const double dpi = TVCDpiHelper::getDpi(this);
    int M, H, W, E, nominalLength, warningLength, errorLength;
    QColor bgNominal, bgWarning, bgError, fgNominal, fgWarning, fgError, magColour;
    double scale;
    {
        QMutexLocker locker(&dataMutex);
        // Guards the division below.
        if (params.minimumLevel == 0.0)
            return;
        scale = width / params.minimumLevel;
        // A level below the minimum (silence is -inf) or none at all sits at the left edge: an
        // infinite one would not fit the pixel positions.
        const double minimum = params.minimumLevel;
        auto position = [&](double level) {
            return conv(x + width - (std::isnan(level) || level < minimum ? minimum : level) * scale);
        };
        // Read under the lock, since SetPeakMeterType may move the bounds; the painting itself
        // runs without it, so incoming levels wait only briefly.
        M = position(magnitude);
        H = position(peakHold);
        W = position(warningLevel);
        E = position(errorLevel);
        bgNominal = backgroundNominalColor;
        bgWarning = backgroundWarningColor;
        bgError = backgroundErrorColor;
        fgNominal = foregroundNominalColor;
        fgWarning = foregroundWarningColor;
        fgError = foregroundErrorColor;
        magColour = magnitudeColor;
    }
    nominalLength = W - x;
    warningLength = E - W;
    errorLength = x + width - E;

    // While clipping lasts the bar counts as full, whatever the present peak is.
    const int p = clipping ? x + width : conv(x + width - peak * scale);
    auto fill = [&](int left, int length, const QColor &colour) { painter.fillRect(left, y, length, height, colour); };
    // In each case the strips join up over the whole width, foreground colours left of p and
    // background colours right of it. A cleared level lands far left of x and shows background
    // alone.
    if (p < x) {
        fill(x, nominalLength, bgNominal);
        fill(W, warningLength, bgWarning);
        fill(E, errorLength, bgError);
    } else if (p < W) {
        fill(x, p - x, fgNominal);
        fill(p, W - p, bgNominal);
        fill(W, warningLength, bgWarning);
        fill(E, errorLength, bgError);
    } else if (p < E) {
        fill(x, nominalLength, fgNominal);
        fill(W, p - W, fgWarning);
        fill(p, E - p, bgWarning);
        fill(E, errorLength, bgError);
    } else if (p < x + width) {
        fill(x, nominalLength, fgNominal);
        fill(W, warningLength, fgWarning);
        fill(E, p - E, fgError);
        fill(p, x + width - p, bgError);
    } else {
        // Tested so that repaints during the second do not start more timers.
        if (!clipping) {
            QTimer::singleShot(1000, this, &VolumeMeter::ClipEnding);
            clipping = true;
        }
        fill(x, nominalLength + warningLength + errorLength, fgError);
    }

    // The markers go on top of the bar and end at their level; one that would start left of x is
    // left out.
    const double m = 3 * dpi;
    if (H - m >= x)
        painter.fillRect(conv(H - m), y, int(m), height, H < W ? fgNominal : H < E ? fgWarning : fgError);
    if (M - 3 >= x)
        painter.fillRect(conv(M - m), y, int(m), height, magColour);
}

void VolumeMeter::paintEvent(QPaintEvent *event)
{
    const double dpi = TVCDpiHelper::getDpi(this);
    const uint64_t t = os_gettime_ns();
    const double e = double(t - redrawTime) * 1e-9;
    const int w0 = event->region().boundingRect().width();

    // Before the lock below, which it takes itself, and before the channel count is copied.
    CheckChannelCount(dpi, false);

    float magnitude[MAX_AUDIO_CHANNELS], peak[MAX_AUDIO_CHANNELS], peakHold[MAX_AUDIO_CHANNELS],
        inputPeakHold[MAX_AUDIO_CHANNELS];
    bool idle;
    int channels;
    {
        QMutexLocker locker(&dataMutex);
        levels.Calculate(t, e, params);
        idle = levels.Idle(t);
        // No levels for more than half a second: clearing them before the copy empties the bars,
        // and the input indicators are left out.
        if (idle)
            levels.Clear();
        channels = displayNrAudioChannels;
        for (int i = 0; i < MAX_AUDIO_CHANNELS; ++i) {
            magnitude[i] = levels.displayMagnitude[i];
            peak[i] = levels.displayPeak[i];
            peakHold[i] = levels.displayPeakHold[i];
            inputPeakHold[i] = levels.displayInputPeakHold[i];
        }
    }

    QPainter painter(this);
    for (int i = 0; i < channels; ++i) {
        // At a scale of 1 the bars start at 10, 17, 24 and so on.
        const int y = int(i * 7 * dpi + 10 * dpi);
        PaintChannelBar(painter, 0, y, int(w0 - 4 * dpi), int(2 * dpi), magnitude[i], peak[i], peakHold[i]);
        if (!idle)
            PaintInputIndicator(painter, 0, y, int(3 * dpi), int(2 * dpi), inputPeakHold[i]);
    }
    // The time read at the start, so the next decay step also covers the time spent painting.
    redrawTime = t;
}

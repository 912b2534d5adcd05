/*
 * Splits metering into a level state that draws nothing, a widget that shows it and a timer that
 * many widgets share. Levels arrive on the audio thread through StoreLevels and rest in
 * VolumeLevels as current values, from which Calculate moves the display values. Two threads meet
 * in that state, so the widget pairs it with dataMutex, and the generated property accessors take
 * the same lock. Meters hold the timer by shared pointer while the timer lists them by plain
 * pointer, so a meter has to leave the list before it dies.
 */
#pragma once
// The level meter of a mixer row: one bar per channel over three coloured zones, with a
// peak-hold and a magnitude marker, an input indicator and a one-second clip; every meter is
// repainted by one shared 34 ms timer.

#include <obs.h>

#include <QColor>
#include <QMutex>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>

// Level state and its ballistics, shared by the meter widget and the peak samplers.
struct VolumeLevels {
    // Tuning that Calculate takes by const reference, so the same state can run with different
    // settings. The widget's setters for the floor, decay, integration and hold times write
    // straight into its own copy.
    struct Params {
        double minimumLevel = -60.0;
        double peakDecayRate = 11.76;
        double magnitudeIntegrationTime = 0.3;
        double peakHoldDuration = 20.0;
        double inputPeakHoldDuration = 1.0;
    };

    // Unsigned, which matters when it is compared with a clock value read earlier: if levels were
    // stored 5 units after t, a plain t - levelsTime wraps to a number near 2^64 and would look
    // like a very long silence.
    uint64_t levelsTime = 0;
    // None of these arrays has an initialiser, so their first values depend on the constructor
    // calling Clear(). An array added here needs to be set there too.
    float currentMagnitude[MAX_AUDIO_CHANNELS];
    float currentPeak[MAX_AUDIO_CHANNELS];
    float currentInputPeak[MAX_AUDIO_CHANNELS];
    float displayMagnitude[MAX_AUDIO_CHANNELS];
    float displayPeak[MAX_AUDIO_CHANNELS];
    float displayPeakHold[MAX_AUDIO_CHANNELS];
    float displayInputPeakHold[MAX_AUDIO_CHANNELS];
    uint64_t peakHoldTime[MAX_AUDIO_CHANNELS];
    uint64_t inputPeakHoldTime[MAX_AUDIO_CHANNELS];

    VolumeLevels() { Clear(); }
    void Clear();
    // The array bounds are only notes to the reader: each such parameter is a plain pointer in
    // C++, so the compiler accepts a caller that passes fewer than MAX_AUDIO_CHANNELS values.
    void Store(uint64_t time, const float magnitude[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
               const float inputPeak[MAX_AUDIO_CHANNELS]);
    // Moves the display levels toward the current ones: t now, e seconds since the last run.
    void Calculate(uint64_t t, double e, const Params &params);
    // Whether no levels came in the half second before t; levels stored after t was read (by
    // the audio thread meanwhile) are fresh.
    bool Idle(uint64_t t) const;
};

class VolumeMeter;

class VolumeMeterTimer : public QTimer {
public:
    void AddMeter(VolumeMeter *meter);
    void RemoveMeter(VolumeMeter *meter);
    int meterCount() const { return int(volumeMeters.size()); }

protected:
    // Replaces QTimer's own handler, which is what emits timeout(); a connection to that signal
    // works only if the override passes the event on to the base class.
    void timerEvent(QTimerEvent *event) override;

private:
    // Plain pointers do not turn null when a widget is deleted, so RemoveMeter must run first.
    QList<VolumeMeter *> volumeMeters;
};

class VolumeMeter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundNominalColor READ getBackgroundNominalColor WRITE setBackgroundNominalColor)
    Q_PROPERTY(QColor backgroundWarningColor READ getBackgroundWarningColor WRITE setBackgroundWarningColor)
    Q_PROPERTY(QColor backgroundErrorColor READ getBackgroundErrorColor WRITE setBackgroundErrorColor)
    Q_PROPERTY(QColor foregroundNominalColor READ getForegroundNominalColor WRITE setForegroundNominalColor)
    Q_PROPERTY(QColor foregroundWarningColor READ getForegroundWarningColor WRITE setForegroundWarningColor)
    Q_PROPERTY(QColor foregroundErrorColor READ getForegroundErrorColor WRITE setForegroundErrorColor)
    Q_PROPERTY(QColor clipColor READ getClipColor WRITE setClipColor)
    Q_PROPERTY(QColor magnitudeColor READ getMagnitudeColor WRITE setMagnitudeColor)
    Q_PROPERTY(QColor majorTickColor READ getMajorTickColor WRITE setMajorTickColor)
    Q_PROPERTY(QColor minorTickColor READ getMinorTickColor WRITE setMinorTickColor)
    Q_PROPERTY(qreal minimumLevel READ getMinimumLevel WRITE setMinimumLevel)
    Q_PROPERTY(qreal warningLevel READ getWarningLevel WRITE setWarningLevel)
    Q_PROPERTY(qreal errorLevel READ getErrorLevel WRITE setErrorLevel)
    Q_PROPERTY(qreal clipLevel READ getClipLevel WRITE setClipLevel)
    Q_PROPERTY(qreal minimumInputLevel READ getMinimumInputLevel WRITE setMinimumInputLevel)
    Q_PROPERTY(qreal peakDecayRate READ getPeakDecayRate WRITE setPeakDecayRate)
    Q_PROPERTY(qreal magnitudeIntegrationTime READ getMagnitudeIntegrationTime WRITE setMagnitudeIntegrationTime)
    Q_PROPERTY(qreal peakHoldDuration READ getPeakHoldDuration WRITE setPeakHoldDuration)
    Q_PROPERTY(qreal inputPeakHoldDuration READ getInputPeakHoldDuration WRITE setInputPeakHoldDuration)

public:
    VolumeMeter(QWidget *parent, obs_volmeter_t *volmeter, bool flag);
    ~VolumeMeter() override;

    // Audio thread: the levels of one volume meter callback.
    void StoreLevels(const float magnitude[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
                     const float inputPeak[MAX_AUDIO_CHANNELS]);
    // 0 sample peak, 1 true peak (which moves the warning and error zones up).
    void SetPeakMeterType(enum obs_peak_meter_type type);
    void ClearLevels();
    void CheckChannelCount(double dpi, bool force);
    void PaintChannelBar(QPainter &painter, int x, int y, int width, int height, float magnitude, float peak,
                         float peakHold);
    void PaintInputIndicator(QPainter &painter, int x, int y, int width, int height, float peakHold);

    // Read without dataMutex, as is channelCount(), so both belong on the widget's own thread.
    bool isClipping() const { return clipping; }
    int channelCount() const { return displayNrAudioChannels; }
    // The shown peak and magnitude of a channel (dB).
    float displayPeak(int channel);
    float displayMagnitude(int channel);
    // The loudest shown peak of all channels (dB); -60 and below is silence.
    double shownDb();
    // The plain pointer returned keeps nothing alive, unlike a meter's updateTimerRef, so use it
    // at once rather than storing it.
    static VolumeMeterTimer *sharedTimer();

// Writes the accessor pair that the Q_PROPERTY lines name: PeakDecayRate with params.peakDecayRate
// gives getPeakDecayRate() and setPeakDecayRate(). The getter's result is copied before the locker
// is destroyed. QMutex is not recursive by default, so calling one of these while the same thread
// already holds dataMutex deadlocks. The setters neither check ranges nor ask for a repaint.
#define TVC_METER_PROPERTY(type, name, member)                                                    \
    type get##name()                                                                               \
    {                                                                                              \
        QMutexLocker locker(&dataMutex);                                                           \
        return member;                                                                             \
    }                                                                                              \
    void set##name(type value)                                                                     \
    {                                                                                              \
        QMutexLocker locker(&dataMutex);                                                           \
        member = value;                                                                            \
    }
    TVC_METER_PROPERTY(QColor, BackgroundNominalColor, backgroundNominalColor)
    TVC_METER_PROPERTY(QColor, BackgroundWarningColor, backgroundWarningColor)
    TVC_METER_PROPERTY(QColor, BackgroundErrorColor, backgroundErrorColor)
    TVC_METER_PROPERTY(QColor, ForegroundNominalColor, foregroundNominalColor)
    TVC_METER_PROPERTY(QColor, ForegroundWarningColor, foregroundWarningColor)
    TVC_METER_PROPERTY(QColor, ForegroundErrorColor, foregroundErrorColor)
    TVC_METER_PROPERTY(QColor, ClipColor, clipColor)
    TVC_METER_PROPERTY(QColor, MagnitudeColor, magnitudeColor)
    TVC_METER_PROPERTY(QColor, MajorTickColor, majorTickColor)
    TVC_METER_PROPERTY(QColor, MinorTickColor, minorTickColor)
    TVC_METER_PROPERTY(qreal, MinimumLevel, params.minimumLevel)
    TVC_METER_PROPERTY(qreal, WarningLevel, warningLevel)
    TVC_METER_PROPERTY(qreal, ErrorLevel, errorLevel)
    TVC_METER_PROPERTY(qreal, ClipLevel, clipLevel)
    TVC_METER_PROPERTY(qreal, MinimumInputLevel, minimumInputLevel)
    TVC_METER_PROPERTY(qreal, PeakDecayRate, params.peakDecayRate)
    TVC_METER_PROPERTY(qreal, MagnitudeIntegrationTime, params.magnitudeIntegrationTime)
    TVC_METER_PROPERTY(qreal, PeakHoldDuration, params.peakHoldDuration)
    TVC_METER_PROPERTY(qreal, InputPeakHoldDuration, params.inputPeakHoldDuration)
#undef TVC_METER_PROPERTY

public slots:
    void ClipEnding();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    obs_volmeter_t *obs_volmeter;
    QSharedPointer<VolumeMeterTimer> updateTimerRef;
    // Guards the levels and every property against the audio thread.
    QMutex dataMutex;
    VolumeLevels levels;
    int displayNrAudioChannels = 0;

    // Each zone's background is its foreground colour at half strength: 76 / 2 = 38, and 255 / 2 =
    // 127 after rounding down.
    QColor backgroundNominalColor{38, 127, 38};
    QColor backgroundWarningColor{127, 127, 38};
    QColor backgroundErrorColor{127, 38, 38};
    QColor foregroundNominalColor{76, 255, 76};
    QColor foregroundWarningColor{255, 255, 76};
    QColor foregroundErrorColor{255, 76, 76};
    QColor clipColor{255, 255, 255};
    QColor magnitudeColor{0, 0, 0};
    QColor majorTickColor{255, 255, 255};
    QColor minorTickColor{204, 204, 204};
    VolumeLevels::Params params;
    // The limits rise in order: from -60 the nominal zone covers 40 dB up to -20, the warning zone
    // 11 dB up to -9, and the error zone starts there, with the clip level inside it. The setters
    // store any value, so a caller has to keep that order.
    double warningLevel = -20.0;
    double errorLevel = -9.0;
    double clipLevel = -0.5;
    double minimumInputLevel = -50.0;

    uint64_t redrawTime = 0;
    bool clipping = false;
    bool flag;
};

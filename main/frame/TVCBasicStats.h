#pragma once
// The statistics view of the statistics window: resources, frame drops, stream and recording
// figures, recomputed every 2 s, coloured by state, fed to the status bar, and a notice (log
// line, or toast for errors) once per episode when a figure crosses its threshold.

#include "TVCDpiHelper.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <obs.h>

#include <atomic>
#include <cstdint>

class QLabel;

class TVCBasicStats : public QWidget {
    Q_OBJECT

public:
    // The figures of one output: index 0 streaming, 1 recording.
    struct OutputFigures {
        uint64_t lastBytesSent = 0;
        uint64_t lastBytesSentTime = 0;
        int32_t firstTotal = 0;
        int32_t firstDropped = 0;
        double kbps = 0.0;

        void Update(TVCBasicStats *stats, obs_output_t *output, bool rec);
        void Clear(TVCBasicStats *stats, bool rec);
    };

    // owner is the popup dialog whose show and hide events the view reports.
    TVCBasicStats(QWidget *owner, QWidget *parent, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBasicStats() override;

    // Takes the current frame counts of libobs as the bases of the drop figures; enable lets
    // updates run (false leaves that as it was).
    static void InitializeValues(bool enable);
    // Raises (once until cleared) or clears notice index 0..9 of the table below; count and
    // value fill the notice text.
    static void NotifyState(int index, bool clear, double count = 0.0, double value = 0.0);
    static bool noticeRaised(int index);

    // One recomputation; the timer runs it every 2000 ms.
    void Update();
    bool isRunning() const { return m_timer->isActive(); }
    const QList<OutputFigures> &outputFigures() const { return m_outputs; }

signals:
    void showSignal();
    void hideSignal();

public slots:
    // Restarts the timer when stopped; the next update re-bases every counter.
    void Reset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Form;

    void ResetCounters(obs_output_t *stream, obs_output_t *record);
    void UpdateGpu();
    void updateEncoding(bool active);
    void updateRendering();
    void updateFramerate();
    // The state mark of a checked figure: disabled while its output does not run, an error above
    // errorAbove, a warning above warningAbove, else normal; the warning notice (warningIndex)
    // and the error notice after it follow.
    void applyThreshold(QLabel *mark, bool active, double figure, double errorAbove, int warningIndex, double count,
                        double value, double warningAbove = 30.0);
    // The if-visible flush of a "state" or "active" change.
    void setState(QLabel *label, const char *state, bool onlyIfVisible);
    void setActive(QWidget *widget, bool active);

    Form *ui = nullptr;
    QWidget *m_owner = nullptr;
    QTimer *m_timer = nullptr;
    QList<OutputFigures> m_outputs;
    std::atomic<bool> m_resetRequested{false};
};

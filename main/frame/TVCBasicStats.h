#pragma once
// The statistics view of the statistics window: frames rendered, lagged and skipped since its
// start values were taken, refreshed every second while it runs.

#include "TVCDpiHelper.h"

#include <QDateTime>
#include <QFrame>
#include <QTimer>

#include <cstdint>

class QLabel;

class TVCBasicStats : public QFrame {
    Q_OBJECT

public:
    TVCBasicStats(QWidget *dialog, QWidget *content, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // Stores the start values of total, skipped, rendered and lagged frames.
    void InitializeValues(bool firstRun);
    QDateTime resetTime() const { return m_resetTime; }
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void showSignal();
    void hideSignal();

public slots:
    // Restarts the refresh when it is not running and takes now as the moment of the reset.
    void Reset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Update();

    QWidget *m_dialog = nullptr;
    QLabel *m_figures = nullptr;
    QTimer m_timer;
    QDateTime m_resetTime;
    uint32_t m_firstTotal = 0;
    uint32_t m_firstSkipped = 0;
    uint32_t m_firstRendered = 0;
    uint32_t m_firstLagged = 0;
};

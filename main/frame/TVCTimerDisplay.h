#pragma once
// One elapsed-time display of the preview title: its type ("LIVE", "REC", "Rehearsal") and the
// time since it was started, as hh:mm:ss.

#include <QWidget>

class QLabel;

class TVCTimerDisplay : public QWidget {
    Q_OBJECT

public:
    enum Type { Live = 0, Record = 1, Rehearsal = 2 };
    enum StateKind { LiveState = 1, RecordState = 2, StudioModeState = 3 };

    explicit TVCTimerDisplay(int type, QWidget *parent = nullptr);

    void setType(int type);
    // Resets the time to 00:00:00 and stores now as the start; on runs the 500 ms tick.
    void startOrStop(bool on);
    // kind 1 "live", 2 "record", 3 "studio_mode"; any other kind turns all three off.
    void setStateProperty(int kind, bool on);
    uint startTimeStamp() const { return m_startTimeStamp; }
    bool isActive() const { return m_active; }
    QString timeText() const;
    QLabel *typeLabel() const { return m_typeLabel; }

    // hh:mm:ss; hours in plain decimal from 100 on.
    static QString elapsedText(qint64 seconds);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool m_active = false;
    uint m_startTimeStamp = 0;
    int m_timerId = 0;
    QLabel *m_typeLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
};

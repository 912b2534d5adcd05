#pragma once
// The spinner that steps a widget's "status" property on a timer; style rules on that property
// draw its frames. One shared instance serves the widgets that show a loading state.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TVCLoadingEvent : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    static TVCLoadingEvent *instance();

    // Moves the animation to target; a running timer keeps its interval.
    void startLoadingTimer(QWidget *target, int intervalMs);
    void stopLoadingTimer();

public slots:
    // The next frame: "status" runs 1 to 8 and round again.
    void handleTVCLoadingEvent();

signals:
    void startLoading();
    void stopLoading();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int m_timerId = 0;
    int m_counter = 0;
    QPointer<QWidget> m_target;
};

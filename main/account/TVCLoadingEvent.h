#pragma once
// Drives a loading indicator: a timer whose ticks the indicator follows, with signals at start
// and stop.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TVCLoadingEvent : public QObject {
    Q_OBJECT

public:
    TVCLoadingEvent() = default;

    // Remembers the widget and, unless it runs, starts the timer and emits startLoading.
    void startLoadingTimer(QWidget *widget, int interval);
    void stopLoadingTimer();
    bool isLoading() const { return timerId != 0; }
    QWidget *loadingWidget() const { return widget; }

signals:
    void startLoading();
    void stopLoading();
    void loadingTick(QWidget *widget);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QPointer<QWidget> widget;
    int timerId = 0;
};

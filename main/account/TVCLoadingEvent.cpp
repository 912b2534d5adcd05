/*
 * Runs at most one timer and passes its ticks on with the widget given last.
 */
#include "TVCLoadingEvent.h"

#include <QTimerEvent>

void TVCLoadingEvent::startLoadingTimer(QWidget *w, int interval)
{
    widget = w;
    if (timerId)
        return;
    timerId = startTimer(interval);
    emit startLoading();
}

void TVCLoadingEvent::stopLoadingTimer()
{
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
    // Emitted even when no timer was running, so listeners must accept a stop without a start.
    emit stopLoading();
}

void TVCLoadingEvent::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        emit loadingTick(widget);
}

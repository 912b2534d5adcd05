/*
 * Dispatches mouse moves, button releases and key presses to the dialog's private object by event
 * type, which also makes each static_cast valid.
 */
#include "dpi-qcolorpickingeventfilter_p.h"

#include "dpi-qcolordialog_p.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

QColorPickingEventFilter::QColorPickingEventFilter(QColorDialogPrivate *dp, QObject *parent)
    : QObject(parent), m_dp(dp)
{
}

bool QColorPickingEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    switch (event->type()) {
    case QEvent::MouseMove:
        // The handler's result becomes the filter's: true stops the event here, false lets it go
        // on to the watched object.
        return m_dp->handleColorPickingMouseMove(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return m_dp->handleColorPickingMouseButtonRelease(static_cast<QMouseEvent *>(event));
    case QEvent::KeyPress:
        return m_dp->handleColorPickingKeyPress(static_cast<QKeyEvent *>(event));
    default:
        return false;
    }
}

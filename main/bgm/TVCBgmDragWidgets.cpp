/*
 * Two small widgets that turn raw mouse and drop events into signals. The frame accepts a drag by
 * its file names and, on the drop, emits the paths that exist on disk. The label filters its own
 * events and reports how far the pointer has moved since the left press.
 */
#include "TVCBgmDragWidgets.h"

#include "TVCBgmDataManager.h"
#include "tracelog.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>

DragInFrame::DragInFrame(QWidget *parent) : QFrame(parent)
{
    setAcceptDrops(true);
}

void DragInFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && TVCBgmDataManager::HasSupportAudioFile(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragInFrame::dropEvent(QDropEvent *event)
{
    QFrame::dropEvent(event);
    if (!event->mimeData()->hasUrls())
        return;
    // This check is stricter than the one on entry, so the list can be empty and is still emitted.
    const QStringList paths = TVCBgmDataManager::SupportAudioFiles(event->mimeData()->urls());
    tvc_ui_step(false, "main/bgm", QStringLiteral("%1 Songs").arg(paths.size()).toUtf8().constData(), "Drag",
                __FILE__, __LINE__);
    emit AudioFileDraggedIn(paths);
}

DragLabel::DragLabel(QWidget *parent) : QLabel(parent)
{
    // Being its own filter, the label sees each event before its normal handlers do.
    installEventFilter(this);
    setCursor(Qt::ArrowCursor);
}

bool DragLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        // Valid only under the mouse event types below; other events must not be read through it.
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                pressPos = mouse->pos();
                pressed = true;
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (pressed) {
                // Measured from the press point, not from the last move: a press at (10, 10) and a
                // move to (25, 14) give (15, 4).
                emit CoverPressed(mouse->pos() - pressPos);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The release of any button ends the tracking.
            pressed = false;
            return true;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

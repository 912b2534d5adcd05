#include "FirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tvc::widgets {

namespace {

// Queues the work from the window's first expose, which its own handling paints and flushes
// before the queued call runs, or once its patience runs out.
class AfterExpose : public QObject {
public:
    AfterExpose(QWindow *window, QObject *context, std::function<void()> work)
        : QObject(window), m_context(context), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kFirstPaintPatienceMs, this, [this]() { release(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            release();
        return false;
    }

private:
    void release()
    {
        if (!m_work)
            return;
        parent()->removeEventFilter(this);
        if (m_context)
            QTimer::singleShot(0, m_context, std::move(m_work));
        m_work = nullptr;
        deleteLater();
    }

    QPointer<QObject> m_context;
    std::function<void()> m_work;
};

} // namespace

void runAfterFirstPaint(QWidget *view, QObject *context, std::function<void()> work)
{
    QWindow *window = view ? view->windowHandle() : nullptr;
    if (!window || window->isExposed() || view->isMinimized())
        QTimer::singleShot(0, context, std::move(work));
    else
        new AfterExpose(window, context, std::move(work));
}

} // namespace tvc::widgets

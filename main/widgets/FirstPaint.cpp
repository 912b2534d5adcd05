#include "FirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace tvc::widgets {

namespace {

// Queues the works, in the order they came, from the window's first expose, which its own
// handling paints and flushes before the queued calls run, or once its patience runs out.
class AfterExpose : public QObject {
public:
    explicit AfterExpose(QWindow *window) : QObject(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(kFirstPaintPatienceMs, this, [this]() { release(); });
    }

    void add(QObject *context, std::function<void()> work) { m_works.push_back({context, std::move(work)}); }
    bool released() const { return m_released; }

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
        if (m_released)
            return;
        m_released = true;
        parent()->removeEventFilter(this);
        for (Work &work : m_works) {
            if (work.context)
                QTimer::singleShot(0, work.context, std::move(work.run));
        }
        m_works.clear();
        deleteLater();
    }

    struct Work {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::vector<Work> m_works;
    bool m_released = false;
};

} // namespace

void runAfterFirstPaint(QWidget *view, QObject *context, std::function<void()> work)
{
    QWindow *window = view ? view->windowHandle() : nullptr;
    if (!window || window->isExposed() || view->isMinimized()) {
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    // The window's other children are no concern of this; the one waiting already takes more.
    AfterExpose *waiting = nullptr;
    for (QObject *child : window->children()) {
        waiting = dynamic_cast<AfterExpose *>(child);
        if (waiting && !waiting->released())
            break;
        waiting = nullptr;
    }
    (waiting ? waiting : new AfterExpose(window))->add(context, std::move(work));
}

} // namespace tvc::widgets

/*
 * Draws an eight-frame SVG spinner over a widget and, separately, reports when a scroll area nears
 * its end. A view gets its offset and callback first and its watched widget after them, because
 * watching works out the geometry at once from both. From then on the watched widget's resize
 * events keep the rectangle current, while a 100 ms timer moves the frame index and asks for a
 * repaint. The scroll watcher shares no state with the view.
 */
#include "TVCLoadingView.h"

#include "TVCDpiHelper.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimerEvent>

#include <algorithm>

TVCLoadingView::TVCLoadingView(QWidget *parent) : QFrame(parent)
{
    for (int k = 1; k <= 8; ++k)
        frames[k - 1] = new QSvgRenderer(QStringLiteral(":/images/loading-%1.svg").arg(k), this);
    dpi = TVCDpiHelper::getDpi(this);
    timerId = startTimer(100, Qt::CoarseTimer);
    setFocusPolicy(Qt::NoFocus);
}

TVCLoadingView::~TVCLoadingView()
{
    setWatched(nullptr);
    killTimer(timerId);
}

TVCLoadingView *TVCLoadingView::create(QWidget *parent, int topOffset, GeometryCallback callback)
{
    auto *view = new TVCLoadingView(parent);
    view->topOffset = topOffset;
    view->geometryCallback = std::move(callback);
    view->raise();
    view->setWatched(parent);
    view->show();
    return view;
}

// The offset of -1 stands for no offset, which centres the spinner vertically as well.
TVCLoadingView *TVCLoadingView::newLoadingView(TVCLoadingView *&view, QWidget *parent, GeometryCallback callback)
{
    return newLoadingView(view, parent, -1, std::move(callback));
}

TVCLoadingView *TVCLoadingView::newLoadingView(TVCLoadingView *&view, QWidget *parent, int topOffset,
                                               GeometryCallback callback)
{
    deleteLoadingView(view);
    view = create(parent, topOffset, std::move(callback));
    return view;
}

// When the condition is false, a view already in the holder stays there; the null result says only
// that no new one was made.
TVCLoadingView *TVCLoadingView::newLoadingViewIf(TVCLoadingView *&view, bool condition, QWidget *parent,
                                                 int topOffset, GeometryCallback callback)
{
    return condition ? newLoadingView(view, parent, topOffset, std::move(callback)) : nullptr;
}

TVCLoadingView *TVCLoadingView::newLoadingView(QWidget *parent, GeometryCallback callback)
{
    return create(parent, -1, std::move(callback));
}

void TVCLoadingView::deleteLoadingView(TVCLoadingView *&view)
{
    if (!view)
        return;
    TVCLoadingView *old = view;
    // The caller's pointer is cleared before the delete, so code that runs while the view is
    // hidden or destroyed already finds it null.
    view = nullptr;
    old->hide();
    delete old;
}

void TVCLoadingView::setWatched(QWidget *widget)
{
    if (widget == watched)
        return;
    if (watched)
        watched->removeEventFilter(this);
    watched = widget;
    if (watched) {
        watched->installEventFilter(this);
        updateViewGeometry(watched->rect());
    }
}

bool TVCLoadingView::eventFilter(QObject *object, QEvent *event)
{
    if (object == watched && event->type() == QEvent::Resize)
        updateViewGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent *>(event)->size()));
    return QFrame::eventFilter(object, event);
}

void TVCLoadingView::updateViewGeometry()
{
    if (watched)
        updateViewGeometry(watched->rect());
}

void TVCLoadingView::updateViewGeometry(const QRect &rect)
{
    QRect area = rect;
    if (geometryCallback) {
        QRect filled;
        if (geometryCallback(filled, this))
            area = filled;
    }
    // Keeps room for the spinner in a widget smaller than it. At a dpi of 1.5 the minimum is 36 by
    // 36 without an offset; with an offset of 10 the height is at least (10 + 25) * 1.5 = 52.5,
    // cut to 52.
    const int minHeight = static_cast<int>((topOffset >= 0 ? topOffset + 25 : 24) * dpi);
    const QSize size(std::max(static_cast<int>(24 * dpi), area.width()), std::max(minHeight, area.height()));
    setGeometry(QRect(area.topLeft(), size));
}

void TVCLoadingView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId)
        return;
    // The index runs 0 to 7 and matches the images 1 to 8.
    frameIndex = (frameIndex + 1) % 8;
    update();
}

void TVCLoadingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::transparent);

    const double side = 24 * dpi;
    QRectF target(0, 0, side, side);
    target.moveCenter(QRectF(rect()).center());
    if (topOffset >= 0)
        target.moveTop(topOffset * dpi);
    frames[frameIndex]->render(&painter, target);
}

void TVCLoadingView::resizeEvent(QResizeEvent *event)
{
    dpi = TVCDpiHelper::getDpi(this);
    QFrame::resizeEvent(event);
}

TVCLoadNextPage::TVCLoadNextPage(QAbstractScrollArea *area)
    : QObject(area), scrollBar(area->verticalScrollBar()), threshold(TVCDpiHelper::calculate(area, 15))
{
    connection = connect(scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // With a maximum of 400 and a threshold of 15, the signal goes out once the value reaches
        // 385. The flag is set before the emit, so a slot that moves the scroll bar does not raise
        // the signal again.
        if (!triggered && value >= scrollBar->maximum() - threshold) {
            triggered = true;
            emit loadNextPage();
        }
    });
}

TVCLoadNextPage::~TVCLoadNextPage()
{
    disconnect(connection);
}

void TVCLoadNextPage::newLoadNextPage(TVCLoadNextPage *&holder, QAbstractScrollArea *area)
{
    holder = new TVCLoadNextPage(area);
}

void TVCLoadNextPage::deleteLoadNextPage(TVCLoadNextPage *&holder)
{
    if (!holder)
        return;
    delete holder;
    holder = nullptr;
}

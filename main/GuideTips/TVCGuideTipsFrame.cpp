/*
 * Builds one guide tip bubble and keeps it beside the widget it is aligned to. updateDirection
 * picks a side from where that widget's centre lies in the reference widget, and a change of side
 * emits needToUpdate, which reaches updateUI through the event loop. updateUI arranges the grid,
 * then sizes and moves the window, then paints the triangle; the layout comes first because the
 * later steps read the triangle size it sets. Events of the watched widgets enter through
 * eventFilter, which repositions, hides or closes the tip to match.
 */
#include "TVCGuideTipsFrame.h"

#include "GuideRegisterManager.h"
#include "TVCDpiHelper.h"
#include "TVCMainWindow.h"
#include "TVCThemeManager.h"

#include <QDockWidget>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QtMath>

TVCGuideTipsFrame::TVCGuideTipsFrame(QWidget *parent) : TVCWidgetDpiAdapterHelper<QFrame>(parent)
{
    setObjectName(QStringLiteral("TVCGuideTipsFrame"));
    resize(425, 58);
    setWindowTitle(tr("Frame"));
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(0);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);

    m_triangleFrame = new QFrame(this);
    m_triangleFrame->setObjectName(QStringLiteral("TrianleFrame"));
    m_triangleLayout = new QHBoxLayout(m_triangleFrame);
    m_triangleLayout->setObjectName(QStringLiteral("TriaLayout"));
    m_triangleLayout->setSpacing(0);
    m_triangleLayout->setContentsMargins(0, 0, 0, 0);
    m_triangleLabel = new QLabel(m_triangleFrame);
    m_triangleLabel->setObjectName(QStringLiteral("TriangleLabel"));
    m_triangleLabel->setAlignment(Qt::AlignCenter);
    m_triangleLayout->addWidget(m_triangleLabel);

    m_contentFrame = new QFrame(this);
    m_contentFrame->setObjectName(QStringLiteral("contentFrame"));
    auto *contentLayout = new QHBoxLayout(m_contentFrame);
    contentLayout->setObjectName(QStringLiteral("horizontalLayout"));
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(tr("icon"), m_contentFrame);
    icon->setObjectName(QStringLiteral("Icon"));
    m_textLabel = new QLabel(tr("text"), m_contentFrame);
    m_textLabel->setObjectName(QStringLiteral("TextLabel"));
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setWordWrap(true);
    contentLayout->addWidget(icon);
    contentLayout->addWidget(m_textLabel, 1);
    m_gridLayout->addWidget(m_contentFrame, 0, 0);
    m_gridLayout->addWidget(m_triangleFrame, 1, 0);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // close() therefore also destroys the tip through a deferred delete, so holders need a guarded
    // pointer such as QPointer. hide() keeps the tip for a later show.
    setAttribute(Qt::WA_DeleteOnClose);
    // The tip filters its own events too, which is how eventFilter sees its Show and its mouse
    // presses.
    installEventFilter(this);
    TVCDpiHelper dpiHelper;
    dpiHelper.setCss(this, {TVCThemeManager::TVCGuideTipsframe});
    // Queued, so updateUI resizes and moves the window only after the event that raised the signal
    // has been handled.
    connect(this, &TVCGuideTipsFrame::needToUpdate, this, &TVCGuideTipsFrame::updateUI, Qt::QueuedConnection);
    // A new DPI changes the scaled sizes even when the side stays the same, and updateDirection
    // signals only a change of side, so updateUI is called directly.
    dpiHelper.notifyDpiChanged(this, [this]() {
        updateDirection();
        updateUI();
    });
}

TVCGuideTipsFrame::~TVCGuideTipsFrame() = default;

// The cast lets const methods such as tipPoint scale a length by this widget's DPI.
int TVCGuideTipsFrame::scaled(int value) const
{
    return TVCDpiHelper::calculate(const_cast<TVCGuideTipsFrame *>(this), value);
}

void TVCGuideTipsFrame::setAlignWidget(QWidget *widget)
{
    m_alignWidget = widget;
    watchWithParent(widget);
}

// Sets the widget whose area is divided into regions to choose the side. Without one,
// calculateDirection falls back to the parent widget.
void TVCGuideTipsFrame::setReferenceWidget(QWidget *widget)
{
    m_referenceWidget = widget;
    watchWithParent(widget);
}

// The parent is watched as well, because moving it shifts the widget on screen without sending the
// widget a Move event of its own. A widget without a parent is fine, since addWatchedWidget drops
// null.
void TVCGuideTipsFrame::watchWithParent(QWidget *widget)
{
    if (!widget)
        return;
    addWatchedWidget(widget);
    addWatchedWidget(widget->parentWidget());
}

void TVCGuideTipsFrame::addWatchedWidget(QObject *object)
{
    if (!object)
        return;
    // An object already watched is skipped; otherwise a dock shared by several callers would have
    // its signal connected twice. Entries whose object was destroyed read as null and match
    // nothing.
    for (const QPointer<QObject> &watched : qAsConst(m_watchedWidgets)) {
        if (watched == object)
            return;
    }
    m_watchedWidgets.append(object);
    object->installEventFilter(this);
    if (auto *dock = qobject_cast<QDockWidget *>(object)) {
        // topLevelChanged reports later changes only, so the present state is read here.
        setIsFloat(dock->isFloating());
        connect(dock, &QDockWidget::topLevelChanged, this, &TVCGuideTipsFrame::onDockStateChanged, Qt::QueuedConnection);
    }
}

void TVCGuideTipsFrame::addWatchedWidgets(const QList<QPointer<QWidget>> &widgets)
{
    for (const QPointer<QWidget> &widget : widgets) {
        if (widget)
            addWatchedWidget(widget);
    }
}

// Keeps the bare text next to the label's markup because updatePosition measures the bare text.
// The window takes its new size at the next updatePosition, not here.
void TVCGuideTipsFrame::setText(const QString &text)
{
    m_text = text;
    m_textLabel->setText(QStringLiteral("<p style=\"line-height:20px;\">%1</p>").arg(text));
}

// A DockType tip closes on either change, docking or floating; other tips just record the state
// for the next choice of side.
void TVCGuideTipsFrame::onDockStateChanged(bool isFloating)
{
    if (m_watchType == DockType)
        close();
    else
        setIsFloat(isFloating);
}

// Returns the side and sets m_arrowAngle to match: 1 right of the widget, 2 left of it, 3 and 5
// below, 4 and 6 above. 3 and 4 serve the left half of the reference widget, 5 and 6 the right
// half. A floating tip, or one with no reference, takes 4.
int TVCGuideTipsFrame::calculateDirection()
{
    QWidget *reference = m_referenceWidget ? m_referenceWidget.data() : parentWidget();
    if (m_isFloat || !reference) {
        m_arrowAngle = 180;
        return 4;
    }
    const int w = reference->width();
    const int h = reference->height();
    const QWidget *source = m_alignWidget ? m_alignWidget.data() : this;
    // Goes through global coordinates because the aligned widget need not be a descendant of the
    // reference widget.
    const QPoint p = reference->mapFromGlobal(source->mapToGlobal(source->rect().center()));

    // Within 100 pixels of the left or right edge updateLayout uses the narrower margin. For a
    // width of 800 that means x up to 100 or from 700.
    if (p.x() <= 100 || p.x() >= w - 100)
        m_nearEdge = true;
    bool dockLeft = false;
    if (m_watchType == DockType) {
        auto *dock = qobject_cast<QDockWidget *>(m_alignWidget.data());
        TVCMainWindow *main = TVCMainWindow::Get();
        // A DockType tip counts as docked left unless both the dock and the main window are found
        // and the dock lies in another area.
        dockLeft = !dock || !main || main->dockWidgetArea(dock) == Qt::LeftDockWidgetArea;
    }
    const QPoint c(w / 2, h / 2);
    const bool left = p.x() <= c.x();
    const bool top = p.y() <= c.y();
    if (left) {
        if (dockLeft) {
            m_arrowAngle = -90;
            m_nearEdge = true;
            return 1;
        }
        m_arrowAngle = top ? 0 : 180;
        return top ? 3 : 4;
    }
    // The right strip leaves out its top and bottom 100 pixels. In an 800 by 600 reference, (750,
    // 300) gives side 2, while (750, 50) falls through to side 5.
    if (p.x() >= w - 100 && p.y() >= 100 && p.y() <= h - 101) {
        m_arrowAngle = 90;
        m_nearEdge = true;
        return 2;
    }
    if (top) {
        m_arrowAngle = 0;
        return 5;
    }
    m_arrowAngle = 180;
    return 6;
}

// The first call always signals, since m_direction starts at 0 and calculateDirection returns 1 to
// 6.
void TVCGuideTipsFrame::updateDirection()
{
    const int direction = calculateDirection();
    if (direction != m_direction) {
        m_direction = direction;
        emit needToUpdate();
    }
}

void TVCGuideTipsFrame::updateUI()
{
    updateLayout();
    updatePosition();
    updateTriangle();
    if (!m_followTimer) {
        m_followTimer = new QTimer(this);
        m_followTimer->setSingleShot(true);
        m_followTimer->setInterval(100);
        connect(m_followTimer, &QTimer::timeout, this, &TVCGuideTipsFrame::updatePosition);
    }
    // Positions once more 100 ms later, when pending layout work has had time to run. Restarting
    // the single-shot timer folds a burst of updates into one such pass.
    m_followTimer->start();
}

void TVCGuideTipsFrame::updateLayout()
{
    const int m = scaled(m_arrowMargin);
    // At scale 1 the margin is 10 near an edge and 15 elsewhere.
    const int mWide = m_nearEdge ? m : m + scaled(5);
    // Both frames leave the grid before they are added to new cells, and the stretches are cleared
    // so that those of sides 1 and 2 don't linger on the others.
    m_gridLayout->removeWidget(m_contentFrame);
    m_gridLayout->removeWidget(m_triangleFrame);
    for (int column = 0; column < 2; ++column)
        m_gridLayout->setColumnStretch(column, 0);
    // Size for the tips above and below; sides 1 and 2 swap it, as their triangle lies sideways.
    QSize triangle(16, 10);
    switch (m_direction) {
    case 1:
        m_gridLayout->addWidget(m_contentFrame, 0, 1);
        m_gridLayout->addWidget(m_triangleFrame, 0, 0);
        m_gridLayout->setColumnStretch(0, 1);
        m_gridLayout->setColumnStretch(1, 10);
        m_triangleLayout->setContentsMargins(m, 0, 0, 0);
        m_triangleLayout->setAlignment(Qt::AlignRight);
        // The pixmap is square and larger than the label in one dimension, so the alignment
        // decides which part shows. Here, as on the other sides, it keeps the broad base next to
        // the bubble.
        m_triangleLabel->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        triangle = QSize(10, 16);
        break;
    case 2:
        m_gridLayout->addWidget(m_contentFrame, 0, 0);
        m_gridLayout->addWidget(m_triangleFrame, 0, 1);
        m_gridLayout->setColumnStretch(0, 10);
        m_gridLayout->setColumnStretch(1, 1);
        m_triangleLayout->setContentsMargins(0, 0, 0, 0);
        m_triangleLayout->setAlignment(Qt::AlignLeft);
        m_triangleLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        triangle = QSize(10, 16);
        break;
    case 3:
        m_gridLayout->addWidget(m_contentFrame, 1, 0);
        m_gridLayout->addWidget(m_triangleFrame, 0, 0, Qt::AlignLeft);
        m_triangleLayout->setContentsMargins(mWide, 0, 0, 0);
        m_triangleLayout->setAlignment(Qt::AlignRight);
        m_triangleLabel->setAlignment(Qt::AlignBottom | Qt::AlignRight);
        break;
    case 5:
        m_gridLayout->addWidget(m_contentFrame, 1, 0);
        m_gridLayout->addWidget(m_triangleFrame, 0, 0, Qt::AlignRight);
        m_triangleLayout->setContentsMargins(0, 0, mWide, 0);
        m_triangleLabel->setAlignment(Qt::AlignBottom | Qt::AlignRight);
        break;
    case 6:
        m_gridLayout->addWidget(m_contentFrame, 0, 0);
        m_gridLayout->addWidget(m_triangleFrame, 1, 0, Qt::AlignRight);
        m_triangleLayout->setContentsMargins(0, 0, mWide, 0);
        m_triangleLayout->setAlignment(Qt::AlignLeft);
        m_triangleLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        break;
    default: // 0 and 4
        m_gridLayout->addWidget(m_contentFrame, 0, 0);
        m_gridLayout->addWidget(m_triangleFrame, 1, 0, Qt::AlignLeft);
        m_triangleLayout->setContentsMargins(mWide, 0, 0, 0);
        m_triangleLayout->setAlignment(Qt::AlignRight);
        m_triangleLabel->setAlignment(Qt::AlignTop | Qt::AlignRight);
        break;
    }
    const QSize size = TVCDpiHelper::calculate(this, triangle);
    m_triangleLabel->setMinimumSize(size);
    m_triangleLabel->setFixedSize(size);
    m_triangleFrame->setMaximumHeight(size.height());
}

// The point to touch, in the aligned widget's own coordinates; the widget must not be null, which
// updatePosition checks. A 40 by 30 button with side 3 gives (20, 30), its bottom centre.
QPoint TVCGuideTipsFrame::anchorPoint() const
{
    const int w = m_alignWidget->width();
    // A WidgetType tip uses a fixed height of 20, so side 3 touches 20 pixels below the widget's
    // top however tall it is.
    const int h = m_watchType == WidgetType ? 20 : m_alignWidget->frameGeometry().height();
    switch (m_direction) {
    case 1:
        return QPoint(w, h / 2);
    case 2:
        return QPoint(0, h / 2);
    case 3:
    case 5:
        return QPoint(w / 2, h);
    default:
        return QPoint(w / 2, 0);
    }
}

// The point, in the triangle label's coordinates, that updatePosition lays on anchorPoint. A point
// outside the label leaves a gap: side 3 returns a y of -4 at scale 1, so the label starts 4
// pixels below the widget.
QPoint TVCGuideTipsFrame::tipPoint() const
{
    const int tw = m_triangleLabel->width();
    const int th = m_triangleLabel->height();
    switch (m_direction) {
    case 1:
        return QPoint(0, th / 2);
    case 2:
        return QPoint(tw + scaled(6), th / 2);
    case 3:
        return QPoint(tw / 2, -scaled(4));
    case 5:
        return QPoint(tw / 2, 0);
    default:
        return QPoint(tw / 2, th);
    }
}

void TVCGuideTipsFrame::updatePosition()
{
    if (!m_alignWidget)
        return;
    const QRect measured = m_textLabel->fontMetrics().boundingRect(
        QRect(0, 0, scaled(221), scaled(1024)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextIncludeTrailingSpaces,
        m_text);
    const QSize text = measured.size();
    const int lines = qCeil(text.height() / double(scaled(20)));
    if (text != m_textLabel->size()) {
        // At scale 1 a text of 150 by 34 counts as 2 lines and gives 209 by 59; with side 3 and a
        // triangle frame 10 high the window becomes 209 by 69.
        QSize size = text + TVCDpiHelper::calculate(this, QSize(59, 23)) + QSize(0, lines * scaled(1));
        if (m_direction == 1 || m_direction == 2)
            size.rwidth() += m_triangleFrame->width();
        else
            size.rheight() += m_triangleFrame->height();
        resize(size);
    }
    if (m_direction < 0 || m_direction > 6)
        return;
    // Applies the pending layout now; otherwise the triangle label would still report its place
    // from before the change.
    if (layout())
        layout()->activate();
    // Shifts the window by the distance between the two points. With the window at (300, 200), the
    // anchor at (400, 250) and the tip point at (330, 190), it moves by (70, 60) to (370, 260).
    move(pos() + m_alignWidget->mapToGlobal(anchorPoint()) - m_triangleLabel->mapToGlobal(tipPoint()));
}

// Draws an upward triangle with a slightly blunted point on a square image and turns it by
// m_arrowAngle. For a 16 by 10 label the square is 16, the point lies at (8, 2) and the shoulders
// at (6, 5) and (10, 5).
void TVCGuideTipsFrame::updateTriangle()
{
    const int s = qMax(m_triangleLabel->width(), m_triangleLabel->height());
    if (s <= 0)
        return;
    QImage image(s, s, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    const int a = s / 2;
    const int b = s / 9 + 1;
    const int c = s / 9 + 2 + b;
    QPainterPath path;
    path.moveTo(a - 2, c);
    path.lineTo(a, b);
    path.lineTo(a + 2, c);
    path.lineTo(s, s);
    path.lineTo(0, s);
    path.closeSubpath();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rotates about the image's centre, so the turned shape stays within the square.
    painter.translate(s / 2.0, s / 2.0);
    painter.rotate(m_arrowAngle);
    painter.translate(-s / 2.0, -s / 2.0);
    painter.setClipPath(path);
    painter.fillPath(path, m_color);
    painter.end();
    m_triangleLabel->setPixmap(QPixmap::fromImage(image));
}

void TVCGuideTipsFrame::showTip()
{
    show();
    updateDirection();
    updateUI();
    // Hidden rather than closed, so a later Show of a watched widget can bring the tip back.
    if (!m_alignWidget || !m_alignWidget->isVisible())
        hide();
}

// Only the nearest enclosing scroll area is consulted, and only the widget's centre counts. A
// widget outside any scroll area passes; null fails.
bool TVCGuideTipsFrame::isVisibleInScrollArea(QWidget *alignWidget)
{
    if (!alignWidget)
        return false;
    for (QWidget *ancestor = alignWidget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(ancestor);
        if (!area)
            continue;
        const QPoint centre = area->mapFromGlobal(alignWidget->mapToGlobal(alignWidget->rect().center()));
        return area->contentsRect().contains(centre);
    }
    return true;
}

bool TVCGuideTipsFrame::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == this) {
        if (type == QEvent::MouseButtonPress) {
            GuideRegisterManager::instance()->closeAll();
        } else if (type == QEvent::Show) {
            if (isVisibleInScrollArea(m_alignWidget))
                emit needToUpdate();
            else
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        return TVCWidgetDpiAdapterHelper<QFrame>::eventFilter(watched, event);
    }
    switch (type) {
    case QEvent::MouseButtonPress:
        GuideRegisterManager::instance()->closeAll();
        break;
    case QEvent::MouseMove:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Move:
        if (isVisibleInScrollArea(m_alignWidget)) {
            if (!isVisible())
                show();
            // A floating tip stands above its widget wherever that is, so only its position needs
            // refreshing.
            if (!m_isFloat)
                updateDirection();
            updatePosition();
        } else {
            // The delete is deferred, so the object still exists for the base call at the end.
            close();
        }
        break;
    case QEvent::Hide:
        hide();
        break;
    case QEvent::Close:
        close();
        break;
    case QEvent::WindowActivate:
        raise();
        break;
    default:
        break;
    }
    return TVCWidgetDpiAdapterHelper<QFrame>::eventFilter(watched, event);
}

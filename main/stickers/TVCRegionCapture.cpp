#include "TVCRegionCapture.h"

#include "GlobalEscapeKey.h"
#include "TVCDpiHelper.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <mutex>

namespace {

constexpr const char *kModule = "main/area-capture";

// The open selectors, newest last, and the grab they share.
std::mutex g_escapeLock;
QList<QPointer<TVCRegionCapture>> g_overlays;

void step(const char *text)
{
    tvc_ui_step(false, kModule, text, "Click", __FILE__, __LINE__);
}

QScreen *screenUnder(QPoint global)
{
    return QGuiApplication::screenAt(global);
}

bool strictlyInside(const QRect &outer, const QRect &inner)
{
    return inner.left() > outer.left() && inner.top() > outer.top() && inner.right() < outer.right()
           && inner.bottom() < outer.bottom();
}

const QRect *screenContaining(const QList<QRect> &screens, QPoint point)
{
    for (const QRect &screen : screens)
        if (screen.contains(point))
            return &screen;
    return nullptr;
}

} // namespace

TVCRegionCapture::TVCRegionCapture(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TVCRegionCapture"));
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(qApp, &QGuiApplication::screenAdded, this, &TVCRegionCapture::onScreenAdded);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TVCRegionCapture::onScreenRemoved);

    labelRect = new QLabel(this);
    labelRect->setObjectName(QStringLiteral("labelRect"));
    labelRect->setAttribute(Qt::WA_TransparentForMouseEvents);
    labelRect->setStyleSheet(
        QStringLiteral("#labelRect{border:2px solid #effc35;background-color:rgba(255, 255, 255, 0.2);}"));
    labelRect->hide();

    frameMenu = new QFrame(this);
    frameMenu->setObjectName(QStringLiteral("frameMenu"));
    frameMenu->setAttribute(Qt::WA_StyledBackground);
    frameMenu->installEventFilter(this);
    frameMenu->hide();
    auto *menuLayout = new QHBoxLayout(frameMenu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    cancelBtn = new QPushButton(frameMenu);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn->setFocusPolicy(Qt::NoFocus);
    labelSpace = new QLabel(frameMenu);
    labelSpace->setObjectName(QStringLiteral("label_space"));
    confirmBtn = new QPushButton(frameMenu);
    confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    confirmBtn->setFocusPolicy(Qt::NoFocus);
    menuLayout->addStretch();
    menuLayout->addWidget(cancelBtn);
    menuLayout->addStretch();
    menuLayout->addWidget(labelSpace);
    menuLayout->addStretch();
    menuLayout->addWidget(confirmBtn);
    menuLayout->addStretch();

    tip = new QLabel(this);
    tip->setObjectName(QStringLiteral("CaptureTipLabel"));
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setAlignment(Qt::AlignCenter);

    connect(confirmBtn, &QPushButton::clicked, this, &TVCRegionCapture::onConfirm);
    connect(cancelBtn, &QPushButton::clicked, this, [this]() { onCancel(true); });
    updateStyles(QPoint());
}

TVCRegionCapture::~TVCRegionCapture()
{
    unregisterEscape();
}

// ---- the shared Escape grab

void TVCRegionCapture::registerEscape()
{
    std::lock_guard<std::mutex> guard(g_escapeLock);
    if (registered) {
        qWarning("TVCRegionCapture: this window has registerd keybord hook");
        return;
    }
    if (!tvc::platform::GlobalEscapeKey::isGrabbed()) {
        const bool grabbed = tvc::platform::GlobalEscapeKey::grab([]() {
            QPointer<TVCRegionCapture> newest;
            {
                std::lock_guard<std::mutex> guard(g_escapeLock);
                for (const QPointer<TVCRegionCapture> &overlay : g_overlays)
                    if (overlay)
                        newest = overlay;
            }
            if (newest) {
                QMetaObject::invokeMethod(newest, "close", Qt::QueuedConnection);
                step("Esc button");
            }
        });
        if (!grabbed) {
            // Without the grab, Esc still closes a focused selector.
            qWarning("TVCRegionCapture: hook WH_KEYBOARD_LL failed");
            tvc_error(false, kModule, __FILE__, __LINE__, 0, "TVCRegionCapture: hook WH_KEYBOARD_LL failed");
            return;
        }
    }
    g_overlays.append(this);
    registered = true;
}

void TVCRegionCapture::unregisterEscape()
{
    std::lock_guard<std::mutex> guard(g_escapeLock);
    // Once per selector (close, then its destruction): the grab goes with the last one.
    if (!registered)
        return;
    registered = false;
    for (int i = g_overlays.size() - 1; i >= 0; --i)
        if (!g_overlays[i] || g_overlays[i] == this)
            g_overlays.removeAt(i);
    if (g_overlays.isEmpty())
        tvc::platform::GlobalEscapeKey::ungrab();
}

int TVCRegionCapture::registeredCount()
{
    std::lock_guard<std::mutex> guard(g_escapeLock);
    return int(g_overlays.size());
}

// ---- placement

TVCRegionCapture::Selection TVCRegionCapture::selectionFor(QPoint press, QPoint cursor, int maxW, int maxH)
{
    Selection s;
    const int dx = std::abs(cursor.x() - press.x()), dy = std::abs(cursor.y() - press.y());
    if (maxW && maxH) {
        s.widthLimited = dx > maxW;
        s.heightLimited = dy > maxH;
    }
    const int width = s.widthLimited ? maxW : dx, height = s.heightLimited ? maxH : dy;
    const int left = cursor.x() < press.x() ? (s.widthLimited ? press.x() - maxW : cursor.x()) : press.x();
    const int top = cursor.y() < press.y() ? (s.heightLimited ? press.y() - maxH : cursor.y()) : press.y();
    s.rect = QRect(left, top, width, height);
    return s;
}

QPoint TVCRegionCapture::tipPosition(const QList<QRect> &screens, QPoint c, QSize size, int g)
{
    const int w = size.width(), h = size.height();
    const QPoint fallback(c.x() - w - g, c.y() - h - g);
    const QRect *screen = screenContaining(screens, c);
    if (!screen)
        return fallback;
    for (const QPoint &candidate : {QPoint(c.x() + g, c.y() + g), QPoint(c.x() - w - g, c.y() + g),
                                    QPoint(c.x() + g, c.y() - h - g), fallback})
        if (strictlyInside(*screen, QRect(candidate, size)))
            return candidate;
    return fallback;
}

std::optional<QPoint> TVCRegionCapture::menuPosition(const QList<QRect> &screens, const QRect &selection,
                                                     QPoint release, QSize menu, int g)
{
    const int mw = menu.width(), mh = menu.height();
    QPoint P(selection.x() + selection.width(), selection.y() + selection.height());
    const QRect *screen = screenContaining(screens, P);
    QList<QPoint> candidates;
    if (screen) {
        candidates = {QPoint(P.x() - mw, P.y() + g), QPoint(P.x() + g, P.y() - mh),
                      QPoint(P.x() - mw, P.y() - mh - selection.height() - g),
                      QPoint(P.x() - mw - selection.width() - g, P.y() - mh)};
    } else {
        P = release;
        screen = screenContaining(screens, P);
        if (!screen)
            return std::nullopt;
        candidates = {QPoint(P.x(), P.y() + g), QPoint(P.x(), P.y() - mh - g), QPoint(P.x() - mw - g, P.y() - mh),
                      QPoint(P.x() + g, P.y() - mh)};
    }
    for (const QPoint &candidate : candidates) {
        const QRect placed(candidate, menu);
        if (strictlyInside(*screen, placed) && !selection.contains(placed))
            return candidate;
    }
    return P - QPoint(mw, mh);
}

QRect TVCRegionCapture::wholeRect(const QList<QRect> &screens)
{
    QRect rect(0, 0, 0, 0);
    for (const QRect &screen : screens)
        rect = rect.isEmpty() ? QRect(QPoint(0, 0), QSize(1, 1)).united(screen) : rect.united(screen);
    return rect;
}

QList<QRect> TVCRegionCapture::screenRects()
{
    QList<QRect> rects;
    for (QScreen *screen : QGuiApplication::screens())
        rects << screen->geometry();
    return rects;
}

// ---- the selection

void TVCRegionCapture::startCapture(int maxW, int maxH)
{
    registerEscape();
    maxWidth = maxW;
    maxHeight = maxH;
    setCursor(Qt::CrossCursor);
    int n = 0;
    for (QScreen *screen : QGuiApplication::screens())
        qDebug() << "screen" << n++ << "geometry=" << screen->geometry() << "\nDpi=" << screen->logicalDotsPerInch();
    recalculateFrame();
    cursorPos = mapFromGlobal(QCursor::pos());
    updateStyles(QCursor::pos());
    updateTip();
    raise();
    show();
    activateWindow();
}

void TVCRegionCapture::recalculateFrame()
{
    whole = wholeRect(screenRects());
    qInfo() << "whole rect" << whole;
    resize(whole.size());
    move(whole.topLeft());
}

void TVCRegionCapture::updateSelection()
{
    const Selection s = selectionFor(pressPos, cursorPos, maxWidth, maxHeight);
    widthLimited = s.widthLimited;
    heightLimited = s.heightLimited;
    selectionRect = s.rect;
}

void TVCRegionCapture::updateTip()
{
    const bool valid = selectionRect.isValid() && !selectionRect.isEmpty();
    QString text;
    if (valid) {
        if (!selecting) {
            tip->hide();
            return;
        }
        text = QStringLiteral("%1 X %2").arg(selectionRect.width()).arg(selectionRect.height());
    } else {
        text = selecting ? QStringLiteral("0 X 0") : QStringLiteral("%1,%2").arg(cursorPos.x()).arg(cursorPos.y());
    }
    const double s = dpiScale > 0 ? dpiScale : 1.0;
    const QFontMetrics metrics(tip->font());
    const QSize size(metrics.horizontalAdvance(text) + TVCDpiHelper::calculate(s, 40),
                     metrics.height() + TVCDpiHelper::calculate(s, 5));
    const QPoint global = tipPosition(screenRects(), mapToGlobal(cursorPos), size, TVCDpiHelper::calculate(s, 5));
    tipPos = mapFromGlobal(global);
    tip->resize(size);
    tip->move(tipPos);
    if (valid) {
        const auto part = [](int value, bool limited) {
            return limited ? QStringLiteral("<span style='color:red;'>%1</span>").arg(value) : QString::number(value);
        };
        text = part(selectionRect.width(), widthLimited) + QStringLiteral(" X ")
               + part(selectionRect.height(), heightLimited);
    }
    tip->setText(text);
    tip->show();
}

void TVCRegionCapture::placeMenu()
{
    QPoint corner = mapToGlobal(selectionRect.bottomRight() + QPoint(1, 1));
    QScreen *screen = screenUnder(corner);
    if (!screen)
        screen = screenUnder(mapToGlobal(releasePos));
    if (!screen)
        return;
    const double s = screen->logicalDotsPerInch() / 100.0;
    const QSize menu(TVCDpiHelper::calculate(s, 80), TVCDpiHelper::calculate(s, 40));
    const QRect selectionGlobal(mapToGlobal(selectionRect.topLeft()), selectionRect.size());
    const std::optional<QPoint> at =
        menuPosition(screenRects(), selectionGlobal, mapToGlobal(releasePos), menu, TVCDpiHelper::calculate(s, 5));
    if (!at)
        return;
    menuRect = QRect(mapFromGlobal(*at), menu);
    frameMenu->setGeometry(menuRect);
    const QSize button(TVCDpiHelper::calculate(s, 22), TVCDpiHelper::calculate(s, 22));
    confirmBtn->setFixedSize(button);
    cancelBtn->setFixedSize(button);
    labelSpace->setFixedWidth(TVCDpiHelper::calculate(s, 1));
}

void TVCRegionCapture::updateStyles(QPoint global)
{
    QScreen *screen = global.isNull() && dpiScale == 0.0 ? QGuiApplication::primaryScreen() : screenUnder(global);
    if (!screen)
        return;
    const double s = screen->logicalDotsPerInch() / 100.0;
    if (s == dpiScale)
        return;
    dpiScale = s;
    tip->setStyleSheet(
        QStringLiteral("#CaptureTipLabel{color:black;background-color: #effc35;font-weight:bold;font-size:%1px;}")
            .arg(TVCDpiHelper::calculate(s, 12)));
    frameMenu->setStyleSheet(
        QStringLiteral("#frameMenu{background:rgba(39, 39, 39, 0.953);border:%1px solid rgba(255, 255, 255, 0.098);}"
                       "#frameMenu > #label_space{background:rgba(255, 255, 255, 0.071);min-width:%2px;max-width: "
                       "%3px;border:none;}")
            .arg(TVCDpiHelper::calculate(s, 1))
            .arg(TVCDpiHelper::calculate(s, 1))
            .arg(TVCDpiHelper::calculate(s, 1)));
    for (QWidget *w : {static_cast<QWidget *>(tip), static_cast<QWidget *>(frameMenu)}) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

bool TVCRegionCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == frameMenu
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TVCRegionCapture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    labelRect->hide();
    selectionRect = QRect();
    selecting = true;
    setCursor(Qt::CrossCursor);
    frameMenu->hide();
    pressPos = event->pos();
}

void TVCRegionCapture::mouseMoveEvent(QMouseEvent *event)
{
    cursorPos = event->pos();
    if (selecting) {
        updateSelection();
        if (selectionRect.isValid() && !selectionRect.isEmpty()) {
            labelRect->setGeometry(selectionRect);
            labelRect->show();
        }
    }
    if (frameMenu->isHidden()) {
        updateStyles(event->globalPos());
        updateTip();
    }
}

void TVCRegionCapture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selecting = false;
    releasePos = event->pos();
    if (selectionRect.isValid() && !selectionRect.isEmpty()) {
        tip->hide();
        setCursor(Qt::ArrowCursor);
        placeMenu();
        frameMenu->show();
        frameMenu->raise();
    } else {
        labelRect->hide();
        updateTip();
    }
}

void TVCRegionCapture::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TVCRegionCapture::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Black at alpha 1 keeps the translucent window taking the mouse everywhere.
    painter.fillRect(event->rect(), maskVisible ? QColor(0, 0, 0, 1) : QColor(Qt::transparent));
}

void TVCRegionCapture::closeEvent(QCloseEvent *event)
{
    unregisterEscape();
    QWidget::closeEvent(event);
}

void TVCRegionCapture::onConfirm()
{
    step("ok button");
    maskVisible = false;
    repaint();
    const QRect region(mapToGlobal(selectionRect.topLeft()), selectionRect.size());
    qInfo() << "selected region point=" << region.topLeft() << "size=" << region.size();
    emit selectedRegion(region);
    close();
}

void TVCRegionCapture::onCancel(bool logStep)
{
    if (logStep)
        step("Cancel button");
    cursorPos = mapFromGlobal(QCursor::pos());
    updateStyles(QCursor::pos());
    pressPos = releasePos = QPoint(0, 0);
    selectionRect = QRect();
    selecting = false;
    labelRect->setGeometry(QRect());
    labelRect->hide();
    setCursor(Qt::CrossCursor);
    frameMenu->hide();
    updateTip();
    update();
}

void TVCRegionCapture::onScreenAdded(QScreen *)
{
    qInfo() << "screen Added, recalculate frame rect";
    recalculateFrame();
}

void TVCRegionCapture::onScreenRemoved(QScreen *screen)
{
    const QRect gone = screen->geometry();
    qInfo() << "screen removed, recalculate frame rect";
    const QRect selectionGlobal(mapToGlobal(selectionRect.topLeft()), selectionRect.size());
    recalculateFrame();
    if (gone.intersects(selectionGlobal))
        onCancel(false);
}

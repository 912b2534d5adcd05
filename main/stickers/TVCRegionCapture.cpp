#include "TVCRegionCapture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

TVCRegionCapture::TVCRegionCapture(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TVCRegionCapture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
}

void TVCRegionCapture::startCapture(int maxWidth, int maxHeight)
{
    m_max = QSize(maxWidth, maxHeight);
    QRect desktop;
    for (QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    setGeometry(desktop);
    show();
    raise();
    activateWindow();
}

QRect TVCRegionCapture::region() const
{
    QRect rect = QRect(m_start, m_end).normalized();
    if (m_max.isValid())
        rect.setSize(rect.size().boundedTo(m_max));
    return rect.translated(geometry().topLeft());
}

void TVCRegionCapture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_start = m_end = event->pos();
    update();
}

void TVCRegionCapture::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_end = event->pos();
    update();
}

void TVCRegionCapture::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_end = event->pos();
    const QRect chosen = region();
    // A click without a drag selects nothing; the selector stays for another try.
    if (chosen.width() < 1 || chosen.height() < 1)
        return;
    emit selectedRegion(chosen);
    close();
}

void TVCRegionCapture::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TVCRegionCapture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    if (m_dragging) {
        const QRect chosen = region().translated(-geometry().topLeft());
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(chosen, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(QColor(0xef, 0xfc, 0x35), 1));
        painter.drawRect(chosen.adjusted(0, 0, -1, -1));
    }
}

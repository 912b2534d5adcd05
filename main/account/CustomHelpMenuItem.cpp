#include "CustomHelpMenuItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

CustomHelpMenuItem::CustomHelpMenuItem(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomHelpMenuItem"));
    // The theme paints the hovered row's background over the whole row.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("hover", false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(6);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("helpItemText"));
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text, 1);
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("helpItemTip"));
    // Drawn at twice its size, so it stays sharp on scaled screens.
    QPixmap badge(32, 32);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    QSvgRenderer(QStringLiteral(":/images/img-help-badge-new.svg")).render(&painter);
    painter.end();
    badge.setDevicePixelRatio(2.0);
    m_tip->setPixmap(badge);
    m_tip->hide();
    layout->addWidget(m_tip);
    setTextDisabled(false);
}

void CustomHelpMenuItem::setTipVisible(bool visible)
{
    m_tip->setVisible(visible);
}

void CustomHelpMenuItem::setTextDisabled(bool disabled)
{
    m_textDisabled = disabled;
    if (disabled)
        setHovered(false);
    m_text->setStyleSheet(disabled ? QStringLiteral("color:#666666") : QStringLiteral("color:#ffffff"));
}

void CustomHelpMenuItem::setHovered(bool hovered)
{
    if (property("hover").toBool() == hovered)
        return;
    setProperty("hover", hovered);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void CustomHelpMenuItem::enterEvent(QEvent *event)
{
    if (m_textDisabled)
        return;
    setHovered(true);
    QWidget::enterEvent(event);
}

void CustomHelpMenuItem::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void CustomHelpMenuItem::hideEvent(QHideEvent *event)
{
    // The menu closes under the pointer: the row is not marked when it opens again.
    setHovered(false);
    QWidget::hideEvent(event);
}

void CustomHelpMenuItem::mousePressEvent(QMouseEvent *event)
{
    if (m_textDisabled) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CustomHelpMenuItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_textDisabled) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

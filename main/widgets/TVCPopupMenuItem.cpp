#include "TVCPopupMenuItem.h"
#include "TVCPopupMenu.h"

#include "frontkit.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QWidgetAction>

namespace {

const char kRole[] = "menuItemRole";

// Sets a dynamic property on the widget and everything below it, then re-polishes them.
void setPropertyRecursive(QWidget *widget, const char *name, bool value)
{
    widget->setProperty(name, value);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->setProperty(name, value);
    tvc_flush_style_recursive(widget, -1);
}

bool isCheckedAction(const QAction *action)
{
    return action->isCheckable() && action->isChecked();
}

} // namespace

TVCPopupMenuItem::TVCPopupMenuItem(QAction *action, TVCPopupMenu *menu)
    : QFrame(menu), m_action(action), m_menu(menu)
{
    setObjectName(action->objectName());
    connect(action, &QObject::objectNameChanged, this, &QObject::setObjectName);
    TVCPopupMenu::setActionUserdata(action, false, menu, nullptr, this);
    setVisible(action->isVisible());
    connect(action, &QAction::changed, this, &TVCPopupMenuItem::updateFromAction);
}

void TVCPopupMenuItem::setMarginLeft(int margin)
{
    m_marginLeft = margin;
}

void TVCPopupMenuItem::hover()
{
    m_action->activate(QAction::Hover);
}

void TVCPopupMenuItem::trigger()
{
    commonTrigger();
}

void TVCPopupMenuItem::updateFromAction()
{
    setVisible(m_action->isVisible());
}

void TVCPopupMenuItem::commonTrigger()
{
    QPointer<QAction> action(m_action);
    if (action->property("isThirdPartyPlugins").toBool())
        tvc_alert_third_party_plugins(action->text(), nullptr);
    if (action)
        action->activate(QAction::Trigger);
}

QString TVCPopupMenuItem::mnemonicText(const QString &text, int *mnemonicKey, bool altDown)
{
    *mnemonicKey = 0;
    if (text.size() <= 1)
        return text;
    if (text.startsWith(QLatin1Char('&'))) {
        const QString rest = text.mid(1);
        *mnemonicKey = rest.at(0).toUpper().unicode();
        if (!altDown)
            return rest;
        return QStringLiteral("<u>%1</u>%2")
            .arg(QString(rest.at(0)).toHtmlEscaped(), rest.mid(1).toHtmlEscaped());
    }
    const QStringList parts = text.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return text;
    *mnemonicKey = parts[1].at(0).toUpper().unicode();
    if (!altDown)
        return parts[0] + parts[1];
    return QStringLiteral("%1<u>%2</u>%3")
        .arg(parts[0].toHtmlEscaped(), parts[1].left(1).toHtmlEscaped(), parts[1].mid(1).toHtmlEscaped());
}

TVCPopupMenuItemSeparator::TVCPopupMenuItemSeparator(QAction *action, TVCPopupMenu *menu)
    : TVCPopupMenuItem(action, menu)
{
}

TVCPopupMenuItemContent::TVCPopupMenuItemContent(QAction *action, TVCPopupMenu *menu)
    : TVCPopupMenuItem(action, menu)
{
    m_contentLayout = new QHBoxLayout(this);
    m_contentLayout->setSpacing(0);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setProperty(kRole, "icon");
    m_iconLabel->setVisible(m_hasIcon);

    m_textLabel = new QLabel(this);
    m_textLabel->installEventFilter(this);
    m_spacer = new QWidget(this);
    m_spacer->setProperty(kRole, "spacer");
    m_spacer->installEventFilter(this);
    updateText();

    m_contentLayout->addWidget(m_iconLabel);
    m_contentLayout->addWidget(m_textLabel);
    m_contentLayout->addWidget(m_spacer, 1);

    if (menu->isToolTipsVisible()) {
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setToolTip(action->toolTip());
    }
    setAttribute(Qt::WA_MouseTracking);
    setEnabled(action->isEnabled());
    setPropertyRecursive(this, "checked", isCheckedAction(action));

    auto select = [this](QAction *selected) {
        const bool value = selected == m_action;
        if (property("selected").toBool() != value)
            setPropertyRecursive(this, "selected", value);
    };
    connect(menu, &TVCPopupMenu::hovered, this, select);
    connect(menu, &TVCPopupMenu::triggered, this, select);
}

void TVCPopupMenuItemContent::updateText()
{
    const QString text = mnemonicText(m_action->text(), &m_mnemonicKey, TVCPopupMenu::isAltDown());
    m_textLabel->setTextFormat(text == m_action->text() || !TVCPopupMenu::isAltDown() ? Qt::PlainText
                                                                                      : Qt::RichText);
    m_textLabel->setProperty("fullText", text);
    m_textLabel->setText(text);
    m_textLabel->setProperty(kRole, m_action->isEnabled() ? "text" : "disabled-text");
}

void TVCPopupMenuItemContent::setHasIcon(bool hasIcon)
{
    m_hasIcon = hasIcon;
    m_iconLabel->setVisible(hasIcon);
}

void TVCPopupMenuItemContent::setIsLeftIcon(bool isLeftIcon)
{
    if (m_isLeftIcon == isLeftIcon)
        return;
    m_isLeftIcon = isLeftIcon;
    m_contentLayout->removeWidget(m_iconLabel);
    m_contentLayout->insertWidget(isLeftIcon ? 0 : 1, m_iconLabel);
}

void TVCPopupMenuItemContent::setToolTipsVisible(bool visible)
{
    if (m_toolTipsVisible == visible)
        return;
    m_toolTipsVisible = visible;
    updateFromAction();
}

void TVCPopupMenuItemContent::setMarginLeft(int margin)
{
    TVCPopupMenuItem::setMarginLeft(margin);
    QMargins margins = contentsMargins();
    margins.setLeft(margin);
    m_contentLayout->setContentsMargins(margins);
}

void TVCPopupMenuItemContent::updateFromAction()
{
    TVCPopupMenuItem::updateFromAction();
    setProperty("checked", isCheckedAction(m_action));
    if (m_toolTipsVisible || m_menu->isToolTipsVisible()) {
        setAttribute(Qt::WA_AlwaysShowToolTips, true);
        setToolTip(m_action->toolTip());
    } else {
        setAttribute(Qt::WA_AlwaysShowToolTips, false);
        setToolTip(QString());
    }
    updateText();
    setEnabled(m_action->isEnabled());
}

bool TVCPopupMenuItemContent::eventFilter(QObject *watched, QEvent *event)
{
    if (m_action && event->type() == QEvent::Resize && (watched == m_textLabel || watched == m_spacer)) {
        const QMargins own = contentsMargins();
        const QMargins layout = m_contentLayout->contentsMargins();
        int available = width() - own.left() - own.right() - layout.left() - layout.right() - extraWidth();
        if (m_iconLabel->isVisible())
            available -= m_iconLabel->width();
        const QString full = m_textLabel->property("fullText").toString();
        const QString plain = m_textLabel->textFormat() == Qt::RichText
                                  ? mnemonicText(m_action->text(), &m_mnemonicKey, false)
                                  : full;
        const QString elided = m_textLabel->fontMetrics().elidedText(plain, Qt::ElideRight, qMax(available, 0));
        const QString shown = elided == plain ? full : elided;
        if (m_textLabel->text() != shown) {
            if (elided != plain)
                m_textLabel->setTextFormat(Qt::PlainText);
            m_textLabel->setText(shown);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TVCPopupMenuItemContent::enterEvent(QEvent *event)
{
    QFrame::enterEvent(event);
    emit m_menu->hovered(m_action);
}

void TVCPopupMenuItemContent::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
}

TVCPopupMenuItemAction::TVCPopupMenuItemAction(QAction *action, TVCPopupMenu *menu)
    : TVCPopupMenuItemContent(action, menu)
{
    m_shortcutLabel = new QLabel(this);
    m_shortcutLabel->setProperty(kRole, "shortcut");
    const QString shortcut = action->shortcut().toString(QKeySequence::PortableText);
    m_shortcutLabel->setText(shortcut);
    m_shortcutLabel->setVisible(!shortcut.isEmpty());
    m_contentLayout->addWidget(m_shortcutLabel);
}

void TVCPopupMenuItemAction::hover()
{
    TVCPopupMenu::hideSubmenus(m_menu);
    m_action->activate(QAction::Hover);
}

void TVCPopupMenuItemAction::trigger()
{
    TVCPopupMenu::hideAllShown();
    commonTrigger();
}

void TVCPopupMenuItemAction::updateFromAction()
{
    TVCPopupMenuItemContent::updateFromAction();
    const QString shortcut = m_action->shortcut().toString(QKeySequence::PortableText);
    m_shortcutLabel->setText(shortcut);
    m_shortcutLabel->setVisible(!shortcut.isEmpty());
    tvc_flush_style_recursive(this, -1);
}

int TVCPopupMenuItemAction::extraWidth() const
{
    return m_shortcutLabel->isVisible() ? m_shortcutLabel->width() : 0;
}

void TVCPopupMenuItemAction::leaveEvent(QEvent *event)
{
    TVCPopupMenuItemContent::leaveEvent(event);
    setPropertyRecursive(this, "selected", false);
}

void TVCPopupMenuItemAction::mouseReleaseEvent(QMouseEvent *event)
{
    TVCPopupMenuItemContent::mouseReleaseEvent(event);
    if (!rect().contains(event->pos()))
        return;
    QPointer<TVCPopupMenu> menu(m_menu);
    QPointer<QAction> action(m_action);
    for (TVCPopupMenu *popup = m_menu; popup; popup = popup->parentMenu())
        popup->hide();
    if (menu && action)
        emit menu->triggered(action);
}

TVCPopupMenuItemWidgetAction::TVCPopupMenuItemWidgetAction(QAction *action, TVCPopupMenu *menu)
    : TVCPopupMenuItem(action, menu)
{
    QWidget *widget = static_cast<QWidgetAction *>(action)->defaultWidget();
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (widget) {
        widget->setParent(this);
        tvc_flush_style_recursive(this, -1);
        layout->addWidget(widget);
        widget->show();
        m_widget = widget;
    }
}

// The action owns its widget: hand it back before this entry goes.
TVCPopupMenuItemWidgetAction::~TVCPopupMenuItemWidgetAction()
{
    if (m_widget && m_widget->parent() == this) {
        m_widget->hide();
        m_widget->setParent(nullptr);
    }
}

void TVCPopupMenuItemWidgetAction::updateFromAction()
{
    TVCPopupMenuItem::updateFromAction();
    setEnabled(m_action->isEnabled());
    tvc_flush_style_recursive(this, -1);
}

TVCPopupMenuItemMenu::TVCPopupMenuItemMenu(QAction *action, TVCPopupMenu *menu)
    : TVCPopupMenuItemContent(action, menu)
{
    m_arrowLabel = new QLabel(this);
    m_arrowLabel->setProperty(kRole, "arrow-normal");
    m_contentLayout->addWidget(m_arrowLabel);
}

void TVCPopupMenuItemMenu::hover()
{
    if (m_action->isEnabled())
        TVCPopupMenu::openSubmenu(m_menu, m_action);
    else
        TVCPopupMenu::hideSubmenus(m_menu);
    m_action->activate(QAction::Hover);
}

void TVCPopupMenuItemMenu::trigger()
{
    if (m_action->isEnabled())
        TVCPopupMenu::openSubmenu(m_menu, m_action);
    else
        TVCPopupMenu::hideSubmenus(m_menu);
    commonTrigger();
}

void TVCPopupMenuItemMenu::updateFromAction()
{
    TVCPopupMenuItemContent::updateFromAction();
    m_arrowLabel->setProperty(kRole, m_action->isEnabled() ? "arrow-normal" : "arrow-disable");
    tvc_flush_style_recursive(this, -1);
}

int TVCPopupMenuItemMenu::extraWidth() const
{
    return m_arrowLabel->width();
}

void TVCPopupMenuItemMenu::setArrowRole(const char *role)
{
    m_arrowLabel->setProperty(kRole, role);
    tvc_flush_style(m_arrowLabel);
}

void TVCPopupMenuItemMenu::mousePressEvent(QMouseEvent *event)
{
    TVCPopupMenuItemContent::mousePressEvent(event);
    setArrowRole("arrow-click");
}

void TVCPopupMenuItemMenu::mouseReleaseEvent(QMouseEvent *event)
{
    TVCPopupMenuItemContent::mouseReleaseEvent(event);
    setArrowRole(m_action->isEnabled() ? "arrow-normal" : "arrow-disable");
    emit m_menu->triggered(m_action);
}

/*
 * Implements popup menus as frameless tool windows whose rows follow the widget's own list of
 * actions. Adding an action makes event() build a row for it, and an ActionUserdata record on the
 * action links the popup that lists it, the submenu it opens and its row. The popups share one
 * PopupState: which are shown, which one the keys drive and which button opened them. An
 * application event filter turns keys into the hovered and triggered signals and hides the popups
 * on a press elsewhere. popup() enters a popup in the shown list, and hideEvent() takes it out.
 */
#include "TVCPopupMenu.h"
#include "TVCPopupMenuItem.h"

#include "TVCThemeManager.h"
#include "frontkit.h"

#include <QAbstractButton>
#include <QActionEvent>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QWindow>

#include "dpi-screens.h"

namespace {

// The dynamic property that holds an action's ActionUserdata; setActionUserdata() writes it and
// actionUserdata() reads it.
const char kUserdataProperty[] = "g_ActionUserdata";

// shownMenus is in opening order, so its last entry is the popup opened latest. Its pointers are
// plain ones, which is why both hideEvent() and the destructor must remove the popup; the current
// popup and the anchor are QPointers and turn null by themselves.
struct PopupState {
    QList<TVCPopupMenu *> shownMenus;
    QPointer<TVCPopupMenu> currentMenu;
    QPointer<QWidget> anchorWidget;
    QObject *filter = nullptr;
    bool altDown = false;
};

PopupState &state()
{
    static PopupState s;
    return s;
}

// Disabled actions count as selectable; only null, separators and hidden actions are passed over.
bool isSelectable(const QAction *action)
{
    return action && !action->isSeparator() && action->isVisible();
}

// The popup that lists the action, as against submenuOf(), which gives the popup the action opens.
// Both accept null.
TVCPopupMenu *menuOf(QAction *action)
{
    ActionUserdata *userdata = TVCPopupMenu::actionUserdata(action);
    return userdata ? qobject_cast<TVCPopupMenu *>(userdata->menu) : nullptr;
}

TVCPopupMenu *submenuOf(QAction *action)
{
    ActionUserdata *userdata = TVCPopupMenu::actionUserdata(action);
    return userdata && userdata->isMenuAction ? qobject_cast<TVCPopupMenu *>(userdata->submenu)
                                               : nullptr;
}

} // namespace

// The thread-hook replacement: one application event filter that watches the key and mouse
// events of the program's windows and never consumes them, so the focused widget still gets
// its keys while the popups are driven.
class TVCPopupMenuKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each window-system event reaches its window first; later deliveries to widgets and
        // their parents are the same event again.
        if (!qobject_cast<QWindow *>(watched))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            onKey(static_cast<QKeyEvent *>(event));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            onMousePress(static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Updates the Alt flag before any early return, so isAltDown() is right even for keys pressed
    // while no popup is shown. For Alt itself the kind of event gives the state; for other keys
    // the modifier flags do, which also corrects the flag after an Alt event that was not seen
    // here.
    static void onKey(QKeyEvent *event)
    {
        PopupState &s = state();
        const bool press = event->type() == QEvent::KeyPress;
        if (event->key() == Qt::Key_Alt)
            s.altDown = press;
        else
            s.altDown = event->modifiers().testFlag(Qt::AltModifier);
        // Act when the key was already down: the final release and each auto-repeated press.
        const bool alreadyDown = press ? event->isAutoRepeat() : !event->isAutoRepeat();
        // A short tap of Down sends a press, which is ignored, and a release, which moves one row.
        // While the key is held, each repeated press moves a row, the repeated releases are
        // ignored and the last release moves once more.
        if (!alreadyDown || s.shownMenus.isEmpty())
            return;
        TVCPopupMenu *menu = TVCPopupMenu::currentMenu();
        const int key = event->key();
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (QAction *action = currentOrFirst(menu)) {
                if (TVCPopupMenu *holder = menuOf(action))
                    emit holder->triggered(action);
            }
            return;
        case Qt::Key_Alt:
            // The flag already has its new value here, so rows that ask isAltDown() in
            // updateText() see the present state.
            for (TVCPopupMenu *shown : QList<TVCPopupMenu *>(s.shownMenus))
                for (auto *item : shown->findChildren<TVCPopupMenuItemContent *>())
                    item->updateText();
            return;
        case Qt::Key_Escape:
            TVCPopupMenu::hideAllShown();
            return;
        case Qt::Key_Left:
            if (menu) {
                // The parent becomes current before the popup is hidden. hideEvent() clears the
                // current popup only if it is the one being hidden, so the keys pass to the parent
                // and not to nobody.
                s.currentMenu = menu->parentMenu();
                TVCPopupMenu::hideSubmenus(menu);
                menu->clearSelection();
                menu->hide();
            }
            return;
        case Qt::Key_Up:
            if (menu)
                menu->selectPrevious();
            return;
        case Qt::Key_Down:
            if (menu)
                menu->selectNext();
            return;
        case Qt::Key_Right:
            // currentOrFirst() gives null for a null menu, so menu can be used inside. Selecting
            // with true also steps into the action's submenu, if it has one.
            if (QAction *action = currentOrFirst(menu))
                menu->selectAction(action, true);
            return;
        default:
            break;
        }
        // Qt's codes for these keys equal the characters 0 to 9 and A to Z whatever the Shift
        // state, so they can be compared with a row's mnemonic directly.
        if (!menu || !((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)))
            return;
        QPointer<TVCPopupMenu> guarded(menu);
        for (QAction *action : menu->actions()) {
            ActionUserdata *userdata = TVCPopupMenu::actionUserdata(action);
            auto *item = userdata ? qobject_cast<TVCPopupMenuItemContent *>(userdata->item) : nullptr;
            if (guarded && item && item->mnemonicKey() == key)
                emit guarded->triggered(action);
        }
    }

    // Stores the first action as the current one when there is none, so Enter and Right work in a
    // popup where nothing has been hovered yet.
    static QAction *currentOrFirst(TVCPopupMenu *menu)
    {
        if (!menu)
            return nullptr;
        if (!menu->m_currentAction && !menu->actions().isEmpty())
            menu->m_currentAction = menu->actions().first();
        return menu->m_currentAction;
    }

    static void onMousePress(QMouseEvent *event)
    {
        PopupState &s = state();
        if (s.shownMenus.isEmpty())
            return;
        if (!(event->button() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
            return;
        const QPoint point = event->globalPos();
        // A press on the button that opened the popup must leave it shown. The click handler from
        // bindToButton() then finds it visible and closes it; hidden here, it would be opened
        // again by the same click.
        if (QWidget *anchor = s.anchorWidget) {
            if (QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()).contains(point))
                return;
        }
        for (TVCPopupMenu *menu : s.shownMenus) {
            if (menu->frameGeometry().contains(point))
                return;
        }
        TVCPopupMenu::hideAllShown();
    }
};

// QMenu handles the event first, so slots of the two signals find it done with the change. A plain
// QMenu has no such signals, so only a TVCMenu can be followed by a popup.
bool TVCMenu::event(QEvent *event)
{
    const bool result = QMenu::event(event);
    if (event->type() == QEvent::ActionAdded) {
        auto *actionEvent = static_cast<QActionEvent *>(event);
        emit actionAdded(actionEvent->action(), actionEvent->before());
    } else if (event->type() == QEvent::ActionRemoved) {
        emit actionRemoved(static_cast<QActionEvent *>(event)->action());
    }
    return result;
}

// The action is the parent, so the record lives exactly as long as the action does. The clear
// functions run when the object behind a pointer is destroyed, through the connections made in
// setActionUserdata().
ActionUserdata::ActionUserdata(bool isMenuAction_, QObject *parent)
    : QObject(parent), isMenuAction(isMenuAction_)
{
}

void ActionUserdata::clearMenu()
{
    menu = nullptr;
}

void ActionUserdata::clearSubmenu()
{
    submenu = nullptr;
}

void ActionUserdata::clearMenuItem()
{
    item = nullptr;
}

TVCPopupMenu::TVCPopupMenu(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCPopupMenu(static_cast<QAction *>(nullptr), QIcon(), QString(), false, parent, dpiHelper)
{
}

TVCPopupMenu::TVCPopupMenu(bool toolTipsVisible, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCPopupMenu(static_cast<QAction *>(nullptr), QIcon(), QString(), toolTipsVisible, parent, dpiHelper)
{
}

TVCPopupMenu::TVCPopupMenu(const QString &title, bool toolTipsVisible, QWidget *parent,
                           TVCDpiHelper dpiHelper)
    : TVCPopupMenu(static_cast<QAction *>(nullptr), QIcon(), title, toolTipsVisible, parent, dpiHelper)
{
}

TVCPopupMenu::TVCPopupMenu(const QIcon &icon, const QString &title, bool toolTipsVisible,
                           QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCPopupMenu(static_cast<QAction *>(nullptr), icon, title, toolTipsVisible, parent, dpiHelper)
{
}

TVCPopupMenu::TVCPopupMenu(QAction *menuAction, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCPopupMenu(menuAction, menuAction && menuAction->menu() && menuAction->menu()->toolTipsVisible(),
                   parent, dpiHelper)
{
}

TVCPopupMenu::TVCPopupMenu(QAction *menuAction, bool toolTipsVisible, QWidget *parent,
                           TVCDpiHelper dpiHelper)
    : TVCPopupMenu(menuAction, menuAction ? menuAction->icon() : QIcon(),
                   menuAction ? menuAction->text() : QString(), toolTipsVisible, parent, dpiHelper)
{
    // The actions are added only after the delegated constructor has finished, because each one
    // makes event() insert a row into itemLayout at once.
    if (menuAction && menuAction->menu())
        addMenuActions(menuAction->menu(), true);
}

TVCPopupMenu::TVCPopupMenu(QMenu *menu, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCPopupMenu(menu, menu && menu->toolTipsVisible(), parent, dpiHelper)
{
}

TVCPopupMenu::TVCPopupMenu(QMenu *menu, bool toolTipsVisible, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCPopupMenu(static_cast<QAction *>(nullptr), menu ? menu->icon() : QIcon(), menu ? menu->title() : QString(),
                   toolTipsVisible, parent, dpiHelper)
{
    if (menu)
        addMenuActions(menu, true);
}

// The cast loses nothing: addMenuActions() finds out again whether the menu is a TVCMenu and then
// follows its later changes.
TVCPopupMenu::TVCPopupMenu(TVCMenu *menu, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCPopupMenu(static_cast<QMenu *>(menu), parent, dpiHelper)
{
}

TVCPopupMenu::TVCPopupMenu(TVCMenu *menu, bool toolTipsVisible, QWidget *parent,
                           TVCDpiHelper dpiHelper)
    : TVCPopupMenu(static_cast<QMenu *>(menu), toolTipsVisible, parent, dpiHelper)
{
}

// The other constructors end here; they differ in where the icon, title and tooltip setting come
// from and in whether a menu's actions are added afterwards.
TVCPopupMenu::TVCPopupMenu(QAction *menuAction, const QIcon &icon, const QString &title,
                           bool toolTipsVisible, QWidget *parent, const TVCDpiHelper &dpiHelper)
    // Above other windows from the start: set on the hidden popup later, the flag would take the
    // popup back through its parent change.
    : TVCWidgetDpiAdapterHelper<QFrame>(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // An action passed in stays with its owner. One made here has no parent, so it is kept in
    // m_ownMenuAction for the destructor to delete.
    if (!menuAction) {
        menuAction = new QAction(icon, title, nullptr);
        m_ownMenuAction = menuAction;
    }
    m_menuAction = menuAction;
    m_toolTipsVisible = toolTipsVisible;

    dpiHelper.setCss(this, {TVCThemeManager::QMenu});
    // Registers this popup as the submenu of its own menu action. Any popup the action is added to
    // later can then tell that it opens a submenu, and which one.
    setActionUserdata(menuAction, true, nullptr, this, nullptr);

    setAttribute(Qt::WA_MouseTracking);
    // The popup never takes the focus from the window that opened it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    itemLayout = new QVBoxLayout(this);
    itemLayout->setSpacing(0);
    itemLayout->setContentsMargins(0, 0, 0, 0);

    menuAction->setIcon(icon);
    menuAction->setText(title);

    // Without the focus there is no focus loss to react to, so a change of the application's
    // state, as when the user goes to another program, hides the popup instead.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &QWidget::hide);
    // The first popup installs the filter for them all. It belongs to qApp, so it outlives that
    // popup.
    if (!state().filter) {
        state().filter = new TVCPopupMenuKeyFilter(qApp);
        qApp->installEventFilter(state().filter);
    }

    // These two signals are also the way in for the key filter: emitting them runs the row's
    // trigger() or hover(), so keys and code take the same path. The row is looked up at each
    // emit, as it may be gone by then.
    connect(this, &TVCPopupMenu::triggered, this, [this](QAction *action) {
        m_currentAction = action;
        ActionUserdata *userdata = actionUserdata(action);
        if (auto *item = userdata ? qobject_cast<TVCPopupMenuItem *>(userdata->item) : nullptr)
            item->trigger();
    });
    connect(this, &TVCPopupMenu::hovered, this, [this](QAction *action) {
        // The popup hovered last is the one the arrow keys drive.
        state().currentMenu = this;
        m_currentAction = action;
        ActionUserdata *userdata = actionUserdata(action);
        if (auto *item = userdata ? qobject_cast<TVCPopupMenuItem *>(userdata->item) : nullptr)
            item->hover();
    });
    // Queued, so the code that emits the signal finishes before the popups are hidden.
    connect(this, &TVCPopupMenu::hideAllPopupMenu, this, &TVCPopupMenu::onHideAllPopupMenu,
            Qt::QueuedConnection);
}

TVCPopupMenu::~TVCPopupMenu()
{
    // When QWidget's destructor hides a popup that is still visible, this class's hideEvent() is
    // no longer called, so the shared state has to be cleaned here.
    PopupState &s = state();
    s.shownMenus.removeAll(this);
    if (s.currentMenu == this)
        s.currentMenu = nullptr;
    delete m_ownMenuAction;
}

// The actions are shared, not copied, so a change to one shows in both menus. The object name is
// taken over too, which lets style rules that select by name match the popup. With follow, later
// additions and removals in a TVCMenu are repeated here; a null before appends.
void TVCPopupMenu::addMenuActions(QMenu *menu, bool follow)
{
    setObjectName(menu->objectName());
    for (QAction *action : menu->actions())
        addAction(action);
    if (follow) {
        if (auto *tvcMenu = qobject_cast<TVCMenu *>(menu)) {
            connect(tvcMenu, &TVCMenu::actionAdded, this,
                    [this](QAction *action, QAction *before) { insertAction(before, action); });
            connect(tvcMenu, &TVCMenu::actionRemoved, this,
                    [this](QAction *action) { removeAction(action); });
        }
    }
}

QString TVCPopupMenu::title() const
{
    return m_menuAction ? m_menuAction->text() : QString();
}

void TVCPopupMenu::setTitle(const QString &title)
{
    if (m_menuAction)
        m_menuAction->setText(title);
}

QIcon TVCPopupMenu::icon() const
{
    return m_menuAction ? m_menuAction->icon() : QIcon();
}

void TVCPopupMenu::setIcon(const QIcon &icon)
{
    if (m_menuAction)
        m_menuAction->setIcon(icon);
}

// Emits each action's own changed() signal, so whatever listens to the actions can read the new
// setting.
void TVCPopupMenu::setToolTipsVisible(bool visible)
{
    m_toolTipsVisible = visible;
    for (QAction *action : actions())
        emit action->changed();
}

// A popup with nothing but separators and hidden actions counts as empty.
bool TVCPopupMenu::isEmpty() const
{
    for (QAction *action : actions()) {
        if (isSelectable(action))
            return false;
    }
    return true;
}

int TVCPopupMenu::marginLeft() const
{
    return itemLayout->contentsMargins().left();
}

void TVCPopupMenu::setMarginLeft(int margin)
{
    setMargin(0, margin);
}

int TVCPopupMenu::marginTop() const
{
    return itemLayout->contentsMargins().top();
}

void TVCPopupMenu::setMarginTop(int margin)
{
    setMargin(1, margin);
}

int TVCPopupMenu::marginRight() const
{
    return itemLayout->contentsMargins().right();
}

void TVCPopupMenu::setMarginRight(int margin)
{
    setMargin(2, margin);
}

int TVCPopupMenu::marginBottom() const
{
    return itemLayout->contentsMargins().bottom();
}

void TVCPopupMenu::setMarginBottom(int margin)
{
    setMargin(3, margin);
}

// The sides are 0 left, 1 top, 2 right and 3 bottom. The other three margins are read back first
// and kept.
void TVCPopupMenu::setMargin(int side, int margin)
{
    QMargins margins = itemLayout->contentsMargins();
    switch (side) {
    case 0: margins.setLeft(margin); break;
    case 1: margins.setTop(margin); break;
    case 2: margins.setRight(margin); break;
    default: margins.setBottom(margin); break;
    }
    itemLayout->setContentsMargins(margins);
    TVCDpiHelper::setDynamicContentsMargins(itemLayout, true);
}

void TVCPopupMenu::setHasIcon(QAction *action, bool hasIcon)
{
    setItemProperty(action, "hasIcon", hasIcon);
}

void TVCPopupMenu::setActionToolTip(QAction *action, const QString &toolTip)
{
    if (!action)
        return;
    action->setToolTip(toolTip);
    setItemProperty(action, "toolTipsVisible", !toolTip.isEmpty());
}

// Does nothing while the action has no row, and the value is not kept for later, so the action
// must be added first. The children get the property too, because style rules may test it on them.
void TVCPopupMenu::setItemProperty(QAction *action, const char *name, bool value)
{
    ActionUserdata *userdata = actionUserdata(action);
    auto *item = userdata ? qobject_cast<QWidget *>(userdata->item) : nullptr;
    if (!item)
        return;
    item->setProperty(name, value);
    for (QWidget *child : item->findChildren<QWidget *>())
        child->setProperty(name, value);
    tvc_flush_style_recursive(item, -1);
}

// Gives null for a null action, a missing property or a value of another type, so callers can pass
// on what they have and test only the result.
ActionUserdata *TVCPopupMenu::actionUserdata(QObject *action)
{
    if (!action)
        return nullptr;
    const QVariant value = action->property(kUserdataProperty);
    if (!value.isValid() || value.userType() != QMetaType::QObjectStar)
        return nullptr;
    return qobject_cast<ActionUserdata *>(value.value<QObject *>());
}

bool TVCPopupMenu::isMenuAction(QObject *action)
{
    ActionUserdata *userdata = actionUserdata(action);
    return userdata && userdata->isMenuAction;
}

// A null argument leaves the stored pointer alone: the popup's constructor can register the
// submenu, and the list and the row can be filled in by later calls. isMenuAction counts only in
// the call that creates the record.
void TVCPopupMenu::setActionUserdata(QObject *action, bool isMenuAction, QObject *menu,
                                     QObject *submenu, QObject *item)
{
    if (!action)
        return;
    ActionUserdata *userdata = actionUserdata(action);
    if (!userdata) {
        userdata = new ActionUserdata(isMenuAction, action);
        action->setProperty(kUserdataProperty, QVariant::fromValue<QObject *>(userdata));
    }
    auto store = [userdata](QObject *&member, QObject *value, void (ActionUserdata::*clear)()) {
        if (!value)
            return;
        // Without this, destroying the former object later would clear the pointer to the new one.
        // It also avoids a second connection when the same object is stored again.
        if (member)
            QObject::disconnect(member, &QObject::destroyed, userdata, clear);
        member = value;
        QObject::connect(value, &QObject::destroyed, userdata, clear);
    };
    store(userdata->menu, menu, &ActionUserdata::clearMenu);
    store(userdata->submenu, submenu, &ActionUserdata::clearSubmenu);
    store(userdata->item, item, &ActionUserdata::clearMenuItem);
}

// Keeps the rows in step with the actions: an added action gets a row of the type that suits it at
// that moment, a removed one loses its row. Changing an action's kind afterwards, say into a
// separator, does not change the row's type.
bool TVCPopupMenu::event(QEvent *event)
{
    const bool result = TVCWidgetDpiAdapterHelper<QFrame>::event(event);
    if (event->type() == QEvent::ActionAdded) {
        auto *actionEvent = static_cast<QActionEvent *>(event);
        QAction *action = actionEvent->action();
        TVCPopupMenuItem *item = nullptr;
        if (!action) {
            return result;
        } else if (qobject_cast<QWidgetAction *>(action)) {
            item = new TVCPopupMenuItemWidgetAction(action, this);
        } else if (action->isSeparator()) {
            item = new TVCPopupMenuItemSeparator(action, this);
        } else if (!action->menu() && isMenuAction(action)) {
            // Without it the Left key could not go back from a popup added by its action.
            if (TVCPopupMenu *submenu = submenuOf(action); submenu && !submenu->parentMenu())
                submenu->setParentMenu(this);
            item = new TVCPopupMenuItemMenu(action, this);
        } else if (!action->menu()) {
            item = new TVCPopupMenuItemAction(action, this);
        } else {
            // An action with a QMenu gets a popup built from that menu and owned by this one. Its
            // constructor registers it as the action's submenu, so it has to exist before the row
            // is made.
            auto *child = new TVCPopupMenu(action, this);
            child->setParentMenu(this);
            tvc_flush_style_recursive(child, -1);
            item = new TVCPopupMenuItemMenu(action, this);
        }
        // An action's place in the list is also its row's place in the layout: one inserted as the
        // third action gets row index 2. The limit covers a layout that has fewer rows than that.
        const int index = actions().indexOf(action);
        itemLayout->insertWidget(index < 0 ? itemLayout->count() : qMin(index, itemLayout->count()), item);
    } else if (event->type() == QEvent::ActionRemoved) {
        QAction *action = static_cast<QActionEvent *>(event)->action();
        if (action == m_currentAction)
            m_currentAction = nullptr;
        ActionUserdata *userdata = actionUserdata(action);
        // Removing an action also destroys the submenu it opens, and with it the action itself if
        // the popup made it, so neither pointer may be kept after a removal.
        if (userdata && userdata->submenu && userdata->submenu != this) {
            userdata->submenu->deleteLater();
            userdata->clearSubmenu();
        }
        // Runs backwards because removing a row moves the ones after it. The deletion is deferred,
        // as the removal may come from a slot the row itself has set off.
        for (int i = itemLayout->count() - 1; i >= 0; --i) {
            auto *item = qobject_cast<TVCPopupMenuItem *>(itemLayout->itemAt(i)->widget());
            if (!item || item->action() != action)
                continue;
            item->hide();
            itemLayout->removeWidget(item);
            item->deleteLater();
            // The action may have a newer row in another popup; then the record points to that one
            // and must stay.
            if (userdata && userdata->item == item)
                userdata->clearMenuItem();
        }
    }
    return result;
}

void TVCPopupMenu::showEvent(QShowEvent *event)
{
    TVCWidgetDpiAdapterHelper<QFrame>::showEvent(event);
    emit shown();
}

// Does the cleaning up for each way of closing a popup: it leaves the shown list, its own
// selection and the highlight of its row in the parent go, and its submenus close. hidden() comes
// last, since exec() returns on it.
void TVCPopupMenu::hideEvent(QHideEvent *event)
{
    PopupState &s = state();
    s.shownMenus.removeAll(this);
    if (s.currentMenu == this)
        s.currentMenu = nullptr;
    clearSelection();
    if (m_menuAction)
        setItemProperty(m_menuAction, "selected", false);
    hideSubmenus(this);
    TVCWidgetDpiAdapterHelper<QFrame>::hideEvent(event);
    emit hidden();
}

bool TVCPopupMenu::needQtProcessDpiChangedEvent() const
{
    return false;
}

bool TVCPopupMenu::needProcessScreenChangedEvent() const
{
    return false;
}

// The rows change size with the new scale, so the popup is fitted to them again.
void TVCPopupMenu::onDpiChanged(double dpi, double oldDpi, bool firstShow)
{
    TVCWidgetDpiAdapter::onDpiChanged(dpi, oldDpi, firstShow);
    adjustSize();
}

void TVCPopupMenu::clearSelection()
{
    if (m_currentAction) {
        setItemProperty(m_currentAction, "selected", false);
        m_currentAction = nullptr;
    }
}

// Blocks in a local event loop until the popup is hidden or destroyed. A popup that did not become
// visible returns at once, as hidden() would not come to end the loop. After the loop the popup
// may be gone, so no member is used there.
void TVCPopupMenu::exec(const QPoint &pos, QAction *action)
{
    popup(pos, action);
    state().currentMenu = this;
    if (!isVisible())
        return;
    QEventLoop loop;
    connect(this, &TVCPopupMenu::hidden, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opening a popup that is already listed keeps its place in the order. Style and size have to be
// settled before the move, because placedPosition() works with the popup's final size.
void TVCPopupMenu::popup(const QPoint &pos, QAction *action)
{
    PopupState &s = state();
    if (!s.shownMenus.contains(this))
        s.shownMenus.append(this);
    clearSelection();
    ensurePolished();
    tvc_flush_style_recursive(this, -1);
    adjustSize();
    move(placedPosition(pos, action));
    show();
}

QPoint TVCPopupMenu::placedPosition(const QPoint &pos, QAction *action)
{
    const QRect available = getScreenAvailableRect(pos);
    const QSize size = this->size();
    QPoint result = pos;
    bool movedLeft = false;
    // Flips to the left of pos when the right edge would leave the screen. On a screen 1920 wide
    // from 0, a popup 300 wide asked for at 1700 would end at 2000, so it goes to 1400. The
    // vertical test works the same way.
    if (pos.x() - available.left() + size.width() > available.width()) {
        result.setX(pos.x() > size.width() ? pos.x() - size.width() : 0);
        movedLeft = true;
    }
    if (pos.y() - available.top() + size.height() > available.height())
        result.setY(pos.y() > size.height() ? pos.y() - size.height() : 0);

    TVCPopupMenu *holder = menuOf(action);
    // Only a popup opened for an action in another popup goes on to the overlap handling.
    if (!holder)
        return result;
    const QList<TVCPopupMenu *> shown = state().shownMenus;
    // The first popup from index `from` backwards that the rectangle at result overlaps.
    auto overlapped = [&](int from) {
        for (int i = qMin(from, shown.size() - 1); i >= 0; --i) {
            if (shown[i] != this && QRect(result, size).intersects(shown[i]->frameGeometry()))
                return i;
        }
        return -1;
    };
    const int holderIndex = shown.indexOf(holder);
    int found = holderIndex >= 0 ? overlapped(holderIndex) : -1;
    // A holder that is not in the shown list is marked by an index one past the end, which the
    // loop below turns into the last entry.
    if (found < 0 && holderIndex < 0 && QRect(result, size).intersects(holder->frameGeometry()))
        found = shown.size();
    if (found < 0)
        return result;
    // Moves a submenu clear of its holder. With the holder at 1500, 200 wide, and the submenu
    // flipped to 1400, 300 wide, it goes to 1200 and ends where the holder begins. When not
    // flipped it still starts at pos, so its own width is taken off as well.
    result.rx() -= movedLeft ? holder->width() : holder->width() + size.width();
    // Each move clears one popup; the bound only guards against a screen full of them.
    for (int guard = 0; guard <= shown.size(); ++guard) {
        found = overlapped(found < shown.size() ? found : shown.size() - 1);
        if (found < 0)
            break;
        result.rx() -= shown[found]->width();
    }
    return result;
}

// The popup's corner is the widget's lower left corner on the screen plus the offset; a null
// widget shows nothing. execBelowWidget() does the same but blocks.
void TVCPopupMenu::showBelowWidget(QWidget *widget, const QPoint &offset, QAction *action)
{
    if (widget)
        popup(widget->mapToGlobal(QPoint(0, widget->height())) + offset, action);
}

void TVCPopupMenu::execBelowWidget(QWidget *widget, const QPoint &offset, QAction *action)
{
    if (widget)
        exec(widget->mapToGlobal(QPoint(0, widget->height())) + offset, action);
}

void TVCPopupMenu::selectAction(QAction *action)
{
    selectAction(action, true);
}

// Works on the popup that lists the action, which need not be this one. With openSubmenu the keys
// then pass to the action's submenu, where selectNext() picks the first selectable row if none is
// current.
void TVCPopupMenu::selectAction(QAction *action, bool openSubmenu)
{
    TVCPopupMenu *holder = menuOf(action);
    if (!holder)
        return;
    emit holder->hovered(action);
    if (!openSubmenu)
        return;
    if (TVCPopupMenu *submenu = submenuOf(action)) {
        state().currentMenu = submenu;
        submenu->selectNext();
    }
}

void TVCPopupMenu::selectNext()
{
    selectStep(1);
}

void TVCPopupMenu::selectPrevious()
{
    selectStep(-1);
}

// Looks for the next selectable action in a circle. With a separator at index 1, Down from 0 tries
// 1 and takes 2. The search may run a full round, so a single selectable action is selected again;
// if there is none, nothing changes.
void TVCPopupMenu::selectStep(int direction)
{
    const QList<QAction *> list = actions();
    const int count = list.size();
    if (count == 0)
        return;
    QAction *edge = direction > 0 ? list.first() : list.last();
    QAction *result = nullptr;
    if (!m_currentAction && isSelectable(edge)) {
        result = edge;
    } else {
        // An action no longer in the list counts as just before the first (or after the last).
        int start = m_currentAction ? list.indexOf(m_currentAction) : list.indexOf(edge);
        if (start < 0)
            start = direction > 0 ? -1 : count;
        for (int step = 1; step <= count; ++step) {
            // The remainder of a negative number is negative in C++, so count is added before the
            // second one: Up from index 0 of 4 gives -1, then 3.
            const int i = ((start + direction * step) % count + count) % count;
            if (isSelectable(list[i])) {
                result = list[i];
                break;
            }
        }
    }
    // Passes false, so moving up or down a popup does not step into the submenus on the way.
    if (result)
        selectAction(result, false);
}

void TVCPopupMenu::onHideAllPopupMenu()
{
    hideAllShown();
}

QList<TVCPopupMenu *> TVCPopupMenu::shownMenus()
{
    return state().shownMenus;
}

// Falls back to the popup opened last and stores it as the current one. The result is null when
// none is set and none is shown.
TVCPopupMenu *TVCPopupMenu::currentMenu()
{
    PopupState &s = state();
    if (!s.currentMenu && !s.shownMenus.isEmpty())
        s.currentMenu = s.shownMenus.last();
    return s.currentMenu;
}

void TVCPopupMenu::hideAllShown()
{
    // Each hide takes its popup out of the list.
    for (TVCPopupMenu *menu : QList<TVCPopupMenu *>(state().shownMenus))
        menu->hide();
}

// Hides the submenus of the menu's other actions and opens the one of the given action; an action
// without a submenu just closes them. The submenu starts at the menu's right edge, level with the
// row: a menu at x 100, 180 wide, with the row at y 240 gives (280, 240).
void TVCPopupMenu::openSubmenu(TVCPopupMenu *menu, QAction *action)
{
    if (!menu)
        return;
    for (QAction *entry : menu->actions()) {
        TVCPopupMenu *submenu = submenuOf(entry);
        if (!submenu)
            continue;
        if (entry != action) {
            submenu->hide();
            continue;
        }
        if (submenu->isVisible())
            continue;
        ActionUserdata *userdata = actionUserdata(entry);
        auto *item = userdata ? qobject_cast<QWidget *>(userdata->item) : nullptr;
        const int top = item ? item->mapToGlobal(QPoint(0, 0)).y() : menu->y();
        submenu->popup(QPoint(menu->x() + menu->width(), top), entry);
    }
}

// Works from the innermost popup outwards. The test against menu keeps a popup that lists its own
// menu action from recursing without end.
void TVCPopupMenu::hideSubmenus(TVCPopupMenu *menu)
{
    if (!menu)
        return;
    for (QAction *entry : menu->actions()) {
        TVCPopupMenu *submenu = submenuOf(entry);
        if (!submenu || submenu == menu)
            continue;
        hideSubmenus(submenu);
        submenu->clearSelection();
        submenu->hide();
    }
}

bool TVCPopupMenu::isAltDown()
{
    return state().altDown;
}

// Makes the button a toggle for the popup. The popup is the connection's context, so the
// connection ends with it, and the button is held by a QPointer.
void TVCPopupMenu::bindToButton(TVCPopupMenu *popup, QAbstractButton *button, const QPoint &offset)
{
    if (!popup || !button)
        return;
    QPointer<QAbstractButton> guarded(button);
    QObject::connect(button, &QAbstractButton::clicked, popup, [popup, guarded, offset]() {
        PopupState &s = state();
        if (popup->isVisible()) {
            s.anchorWidget = nullptr;
            popup->hide();
        } else if (guarded) {
            // The anchor is set before the blocking call below, because the next press on the
            // button arrives while that call is still running and must find it there.
            s.anchorWidget = guarded.data();
            hideAllShown();
            popup->execBelowWidget(guarded, offset);
        }
    });
}

// The widget owns the action, so both go together. If the widget is a TVCPopupMenu, addAction()
// also creates the row.
QAction *tvc_add_action(QWidget *widget, const QString &text)
{
    auto *action = new QAction(text, widget);
    widget->addAction(action);
    return action;
}

QAction *tvc_add_action(QWidget *widget, const QIcon &icon, const QString &text)
{
    auto *action = new QAction(icon, text, widget);
    widget->addAction(action);
    return action;
}

QAction *tvc_add_action(QWidget *widget, const QString &text, const QObject *receiver,
                        const char *member, const QKeySequence &shortcut)
{
    return tvc_add_action(widget, QIcon(), text, receiver, member, shortcut);
}

QAction *tvc_add_action(QWidget *widget, const QIcon &icon, const QString &text,
                        const QObject *receiver, const char *member, const QKeySequence &shortcut)
{
    QAction *action = tvc_add_action(widget, icon, text);
    action->setShortcut(shortcut);
    // The connection is made by name, so member has to be a string from SLOT() or SIGNAL().
    QObject::connect(action, SIGNAL(triggered(bool)), receiver, member);
    return action;
}

// The popup is a child of widget and owns its menu action; adding that action is what makes the
// popup a submenu when widget is itself a popup.
TVCPopupMenu *tvc_add_menu(QWidget *widget, const QString &title)
{
    auto *popup = new TVCPopupMenu(title, false, widget);
    widget->addAction(popup->menuAction());
    return popup;
}

TVCPopupMenu *tvc_add_menu(QWidget *widget, const QIcon &icon, const QString &title)
{
    auto *popup = new TVCPopupMenu(icon, title, false, widget);
    widget->addAction(popup->menuAction());
    return popup;
}

QAction *tvc_add_menu_action(QWidget *widget, TVCPopupMenu *popup)
{
    QAction *action = popup->menuAction();
    widget->addAction(action);
    return action;
}

QAction *tvc_insert_menu_action(QWidget *widget, QAction *before, TVCPopupMenu *popup)
{
    QAction *action = popup->menuAction();
    widget->insertAction(before, action);
    return action;
}

QAction *tvc_add_separator(QWidget *widget)
{
    auto *action = new QAction(widget);
    // Must come before the action is added, since a popup picks the row type as soon as it gets
    // the action.
    action->setSeparator(true);
    widget->addAction(action);
    return action;
}

// With a null before the separator goes to the end.
QAction *tvc_insert_separator(QWidget *widget, QAction *before)
{
    auto *action = new QAction(widget);
    action->setSeparator(true);
    widget->insertAction(before, action);
    return action;
}

#pragma once
// The program's own popup menu: a frameless tool window on top of all others that lists one
// item widget per action, styled by the theme's menu sheet, with its own keyboard and mouse
// handling since it never takes the focus or grabs the mouse.

#include "TVCDpiHelper.h"
#include "TVCToplevelView.h"

#include <QFrame>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractButton;
class QAction;
class QVBoxLayout;

// A QMenu that reports its action list changes, so a popup made from it can follow them.
class TVCMenu : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

signals:
    void actionAdded(QAction *action, QAction *before);
    void actionRemoved(QAction *action);

protected:
    bool event(QEvent *event) override;
};

// What ties an action to the popup showing it, the popup it opens and its item widget. Kept on
// the action as the dynamic property "g_ActionUserdata"; every pointer drops to null when its
// object is destroyed. The action owns the record.
class ActionUserdata : public QObject, public QObjectUserData {
    Q_OBJECT

public:
    ActionUserdata(bool isMenuAction, QObject *parent);

    bool isMenuAction = false;
    QObject *menu = nullptr;
    QObject *submenu = nullptr;
    QObject *item = nullptr;

public slots:
    void clearMenu();
    void clearSubmenu();
    void clearMenuItem();
};

class TVCPopupMenu : public TVCWidgetDpiAdapterHelper<QFrame> {
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(int marginLeft READ marginLeft WRITE setMarginLeft)
    Q_PROPERTY(int marginTop READ marginTop WRITE setMarginTop)
    Q_PROPERTY(int marginRight READ marginRight WRITE setMarginRight)
    Q_PROPERTY(int marginBottom READ marginBottom WRITE setMarginBottom)

public:
    explicit TVCPopupMenu(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    explicit TVCPopupMenu(bool toolTipsVisible, QWidget *parent = nullptr,
                          TVCDpiHelper dpiHelper = TVCDpiHelper());
    explicit TVCPopupMenu(const QString &title, bool toolTipsVisible = false,
                          QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    TVCPopupMenu(const QIcon &icon, const QString &title, bool toolTipsVisible = false,
                 QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    explicit TVCPopupMenu(QAction *menuAction, QWidget *parent = nullptr,
                          TVCDpiHelper dpiHelper = TVCDpiHelper());
    TVCPopupMenu(QAction *menuAction, bool toolTipsVisible, QWidget *parent = nullptr,
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    explicit TVCPopupMenu(QMenu *menu, QWidget *parent = nullptr,
                          TVCDpiHelper dpiHelper = TVCDpiHelper());
    TVCPopupMenu(QMenu *menu, bool toolTipsVisible, QWidget *parent = nullptr,
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    explicit TVCPopupMenu(TVCMenu *menu, QWidget *parent = nullptr,
                          TVCDpiHelper dpiHelper = TVCDpiHelper());
    TVCPopupMenu(TVCMenu *menu, bool toolTipsVisible, QWidget *parent = nullptr,
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCPopupMenu() override;

    QPointer<QAction> menuAction() const { return m_menuAction; }
    QString title() const;
    void setTitle(const QString &title);
    QIcon icon() const;
    void setIcon(const QIcon &icon);

    TVCPopupMenu *parentMenu() const { return m_parentMenu; }
    void setParentMenu(TVCPopupMenu *menu) { m_parentMenu = menu; }
    QAction *currentAction() const { return m_currentAction; }

    bool isToolTipsVisible() const { return m_toolTipsVisible; }
    void setToolTipsVisible(bool visible);
    bool isEmpty() const;

    int marginLeft() const;
    void setMarginLeft(int margin);
    int marginTop() const;
    void setMarginTop(int margin);
    int marginRight() const;
    void setMarginRight(int margin);
    int marginBottom() const;
    void setMarginBottom(int margin);

    void setHasIcon(QAction *action, bool hasIcon);
    void setActionToolTip(QAction *action, const QString &toolTip);

    // Shows at pos and waits until the popup hides; action is the entry this one is the
    // submenu of, used only for placement.
    void exec(const QPoint &pos, QAction *action = nullptr);
    void popup(const QPoint &pos, QAction *action = nullptr);
    void showBelowWidget(QWidget *widget, const QPoint &offset, QAction *action = nullptr);
    void execBelowWidget(QWidget *widget, const QPoint &offset, QAction *action = nullptr);
    // Keyboard selection of an entry, with its submenu opened.
    void selectAction(QAction *action);

    // A click on the button hides the popup when it is visible, else closes every popup and
    // shows this one below the button, moved by offset.
    static void bindToButton(TVCPopupMenu *popup, QAbstractButton *button, const QPoint &offset);

    static void setItemProperty(QAction *action, const char *name, bool value);
    static ActionUserdata *actionUserdata(QObject *action);
    static bool isMenuAction(QObject *action);
    static void setActionUserdata(QObject *action, bool isMenuAction, QObject *menu,
                                  QObject *submenu, QObject *item);

    // The popup placement against the available area of P's screen; public for the item code.
    QPoint placedPosition(const QPoint &pos, QAction *action);

    // Process-wide popup state (Qt main thread only).
    static QList<TVCPopupMenu *> shownMenus();
    static TVCPopupMenu *currentMenu();
    static void hideAllShown();
    static void openSubmenu(TVCPopupMenu *menu, QAction *action);
    static void hideSubmenus(TVCPopupMenu *menu);
    // Whether Alt reads as down for the mnemonic underline.
    static bool isAltDown();

signals:
    void triggered(QAction *action);
    void hovered(QAction *action);
    void shown();
    void hidden();
    void hideAllPopupMenu();

public slots:
    void onHideAllPopupMenu();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    bool needQtProcessDpiChangedEvent() const override;
    bool needProcessScreenChangedEvent() const override;
    void onDpiChanged(double dpi, double oldDpi, bool firstShow) override;

private:
    friend class TVCPopupMenuKeyFilter;

    TVCPopupMenu(QAction *menuAction, const QIcon &icon, const QString &title,
                 bool toolTipsVisible, QWidget *parent, const TVCDpiHelper &dpiHelper);
    void addMenuActions(QMenu *menu, bool follow);
    void clearSelection();
    void selectNext();
    void selectPrevious();
    void selectStep(int direction);
    void selectAction(QAction *action, bool openSubmenu);
    void setMargin(int side, int margin);

    TVCPopupMenu *m_parentMenu = nullptr;
    QPointer<QAction> m_menuAction;
    QAction *m_currentAction = nullptr;
    QVBoxLayout *itemLayout = nullptr;
    bool m_toolTipsVisible = false;
    // The menu action this popup made itself; the popup deletes it.
    QAction *m_ownMenuAction = nullptr;
};

QAction *tvc_add_action(QWidget *widget, const QString &text);
QAction *tvc_add_action(QWidget *widget, const QIcon &icon, const QString &text);
QAction *tvc_add_action(QWidget *widget, const QString &text, const QObject *receiver,
                        const char *member, const QKeySequence &shortcut = QKeySequence());
QAction *tvc_add_action(QWidget *widget, const QIcon &icon, const QString &text,
                        const QObject *receiver, const char *member,
                        const QKeySequence &shortcut = QKeySequence());
TVCPopupMenu *tvc_add_menu(QWidget *widget, const QString &title);
TVCPopupMenu *tvc_add_menu(QWidget *widget, const QIcon &icon, const QString &title);
QAction *tvc_add_menu_action(QWidget *widget, TVCPopupMenu *popup);
QAction *tvc_insert_menu_action(QWidget *widget, QAction *before, TVCPopupMenu *popup);
QAction *tvc_add_separator(QWidget *widget);
QAction *tvc_insert_separator(QWidget *widget, QAction *before);

#pragma once
// The entries of a TVCPopupMenu: one widget per action, of the kind the action needs
// (separator, plain action, hosted widget, submenu).

#include <QFrame>
#include <QPointer>

class QAction;
class QHBoxLayout;
class QLabel;
class TVCPopupMenu;

class TVCPopupMenuItem : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int marginLeft READ marginLeft WRITE setMarginLeft)

public:
    TVCPopupMenuItem(QAction *action, TVCPopupMenu *menu);

    QAction *action() const { return m_action; }
    TVCPopupMenu *menu() const { return m_menu; }
    int marginLeft() const { return m_marginLeft; }

    virtual void setMarginLeft(int margin);
    virtual int type() const = 0;
    virtual void hover();
    virtual void trigger();
    virtual void updateFromAction();

    // The label text and mnemonic key (0 when none) of an action text; Alt underlines the key.
    static QString mnemonicText(const QString &text, int *mnemonicKey, bool altDown);

protected:
    // Shows the plug-in notice when the action asks for it, then triggers the action.
    void commonTrigger();

    // Guarded: the entry is deleted later than its action when the action goes first.
    QPointer<QAction> m_action;
    TVCPopupMenu *m_menu = nullptr;
    int m_marginLeft = 0;
};

class TVCPopupMenuItemSeparator : public TVCPopupMenuItem {
    Q_OBJECT

public:
    TVCPopupMenuItemSeparator(QAction *action, TVCPopupMenu *menu);
    int type() const override { return 0; }
};

class TVCPopupMenuItemContent : public TVCPopupMenuItem {
    Q_OBJECT
    Q_PROPERTY(bool hasIcon READ hasIcon WRITE setHasIcon)
    Q_PROPERTY(bool isLeftIcon READ isLeftIcon WRITE setIsLeftIcon)
    Q_PROPERTY(bool toolTipsVisible READ toolTipsVisible WRITE setToolTipsVisible)

public:
    TVCPopupMenuItemContent(QAction *action, TVCPopupMenu *menu);

    bool hasIcon() const { return m_hasIcon; }
    void setHasIcon(bool hasIcon);
    bool isLeftIcon() const { return m_isLeftIcon; }
    void setIsLeftIcon(bool isLeftIcon);
    bool toolTipsVisible() const { return m_toolTipsVisible; }
    void setToolTipsVisible(bool visible);
    int mnemonicKey() const { return m_mnemonicKey; }
    QLabel *textLabel() const { return m_textLabel; }

    void setMarginLeft(int margin) override;
    void updateFromAction() override;
    virtual int extraWidth() const { return 0; }
    // Renders the mnemonic text again (the Alt state may have changed).
    void updateText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    bool m_hasIcon = false;
    bool m_isLeftIcon = true;
    bool m_toolTipsVisible = false;
    QHBoxLayout *m_contentLayout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QWidget *m_spacer = nullptr;
    int m_mnemonicKey = 0;
};

class TVCPopupMenuItemAction : public TVCPopupMenuItemContent {
    Q_OBJECT

public:
    TVCPopupMenuItemAction(QAction *action, TVCPopupMenu *menu);
    int type() const override { return 1; }
    void hover() override;
    void trigger() override;
    void updateFromAction() override;
    int extraWidth() const override;

protected:
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_shortcutLabel = nullptr;
};

class TVCPopupMenuItemWidgetAction : public TVCPopupMenuItem {
    Q_OBJECT

public:
    TVCPopupMenuItemWidgetAction(QAction *action, TVCPopupMenu *menu);
    ~TVCPopupMenuItemWidgetAction() override;
    int type() const override { return 2; }
    void hover() override {}
    void trigger() override {}
    void updateFromAction() override;

private:
    QPointer<QWidget> m_widget;
};

class TVCPopupMenuItemMenu : public TVCPopupMenuItemContent {
    Q_OBJECT

public:
    TVCPopupMenuItemMenu(QAction *action, TVCPopupMenu *menu);
    int type() const override { return 3; }
    void hover() override;
    void trigger() override;
    void updateFromAction() override;
    int extraWidth() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setArrowRole(const char *role);
    QLabel *m_arrowLabel = nullptr;
};

#pragma once
// The side bar down the right edge of the main frame: the user, studio-mode, help, settings and
// resolution buttons, the fixed chat and alert buttons and the scrolling column of feature
// buttons, the help menu and the tip bubbles beside the buttons. The buttons only report clicks;
// the panels behind them report back whether they are shown ("showMode").

#include "frontkit-sidebar.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QIcon;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TVCToastButton;
class CustomHelpMenuItem;

class TVCSideBar : public QWidget {
    Q_OBJECT

public:
    // frame is the window the tips belong to and follow.
    explicit TVCSideBar(QWidget *frame, QWidget *parent = nullptr);
    ~TVCSideBar() override;

    // Area of a feature button: the fixed group under the studio-mode button, or the scrolling column.
    enum class Area { Fixed, Scrolling };
    void addSideBarButton(int id, const QString &iconPrefix, const QString &toolTip, const QSize &size, Area area);

    void setSidebarButtonShowMode(int id, bool showMode);
    // A click on the button when its "showMode" differs from show.
    void clickSidebarButton(int id, bool show);
    QList<SideBarItemInfo> getSidebarButtonIds() const { return m_items; }
    void setSidebarButtonToolTip(int id, const QString &toolTip);
    void blockSidebarButtonSignals(int id, bool block);
    // Whether the button's top-left corner lies inside the scrolling column's visible part.
    bool isSidebarButtonVisible(int id) const;
    void setUserButtonIcon(const QIcon &icon);
    void setResolutionButtonChecked(bool checked);

    QAbstractButton *sidebarButton(int id) const;
    // The alert counter of the fixed group, found by its name from the group's last item.
    TVCToastButton *alertButton() const;
    QPushButton *button(const char *objectName) const;
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QLabel *bottomSeparator() const { return m_separatorBottom; }
    // The help menu and its list, made when first asked for.
    QMenu *helpMenu();
    QListWidget *helpList();
    QWidget *resolutionTip() const { return m_resolutionTip; }
    QWidget *virtualCameraTip() const { return m_virtualCameraTip; }

    // A tip bubble beside alignWidget, a window of the frame; with autoClose it closes after 5 s.
    QWidget *createSidebarTipFrame(const QString &text, QWidget *alignWidget, bool autoClose = true,
                                   const QString &objectName = QStringLiteral("ResolutionTipsLabel"));

public slots:
    void on_user_clicked();
    void on_studioMode_clicked();
    void on_help_clicked();
    void on_settings_clicked();
    void on_listWidget_itemClicked(const QListWidgetItem *item);
    void showResolutionGuidePage(bool visible);
    void showResolutionGuidePage() { showResolutionGuidePage(true); }
    void showResolutionTips(const QString &platform);
    void showVirtualCameraTips(const QString &tips = QString());
    // Shows the bottom separator exactly while the scrolling column overflows.
    void updateBottomSeparator();

signals:
    void sideBarButtonClicked(int id);
    void popupSettingView(const QString &tab, const QString &group);
    void studioModeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initSideBar();
    void initHelpMenu();
    void raiseShowModeEvent(int id, bool showMode) const;

    QPointer<QWidget> m_frame;
    QVBoxLayout *m_fixedLayout = nullptr;
    QVBoxLayout *m_scrollingLayout = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QLabel *m_separatorBottom = nullptr;
    QButtonGroup *m_group = nullptr;
    QList<SideBarItemInfo> m_items;
    QMenu *m_helpMenu = nullptr;
    QListWidget *m_helpList = nullptr;
    QListWidgetItem *m_checkUpdateItem = nullptr;
    CustomHelpMenuItem *m_checkUpdateWidget = nullptr;
    QPointer<QWidget> m_resolutionTip;
    QPointer<QWidget> m_virtualCameraTip;
    QList<QPointer<QWidget>> m_tips;
};

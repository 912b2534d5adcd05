// The main frame's side bar: built into the right area, its operations handed to TVCSideBar.
#include "TVCMainView.h"

#include "TVCLivingMsgView.h"
#include "TVCSideBar.h"
#include "TVCToastMsgPopup.h"
#include "frontkit-sidebar.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>

// When no rightArea frame is found, the main view itself becomes the bar's parent; the bar then
// exists and takes calls, but no layout places it. initPanels() comes last, when m_sideBar is set
// and its signals are connected.
void TVCMainView::initSideBar()
{
    // Searches all descendants by object name, so the frame must already be built and named when
    // this runs.
    QWidget *rightArea = findChild<QFrame *>(QStringLiteral("rightArea"));
    m_sideBar = new TVCSideBar(this, rightArea ? rightArea : this);
    if (rightArea) {
        // A layout given its widget installs itself there, so rightArea must not have one already.
        auto *layout = new QVBoxLayout(rightArea);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_sideBar);
    }
    connect(m_sideBar, &TVCSideBar::sideBarButtonClicked, this, &TVCMainView::sideBarButtonClicked);
    connect(m_sideBar, &TVCSideBar::popupSettingView, this, &TVCMainView::popupSettingView);
    connect(m_sideBar, &TVCSideBar::studioModeChanged, this, &TVCMainView::studioModeChanged);

    initPanels();
}

TVCToastButton *TVCMainView::alertButton() const
{
    // Null while there is no bar, which announceCount() takes as nothing to update.
    return m_sideBar ? m_sideBar->alertButton() : nullptr;
}

void TVCMainView::setSidebarButtonShowMode(int id, bool showMode)
{
    // Without a bar the call is dropped, not kept for later, yet the keepShowMode() step below
    // still runs, so the stored flag does not depend on the bar.
    if (m_sideBar)
        m_sideBar->setSidebarButtonShowMode(id, showMode);
    // The virtual background's button turns its stored "showMode" over and opens the window
    // when it comes out true: the flag follows the window however it was closed (its X too).
    if (id == WindowConfigEnum::VirtualbackgroundConfig)
        keepShowMode(id, showMode);
}

void TVCMainView::clickSidebarButton(int id, bool show)
{
    if (m_sideBar)
        m_sideBar->clickSidebarButton(id, show);
}

QList<SideBarItemInfo> TVCMainView::getSidebarButtonIds() const
{
    return m_sideBar ? m_sideBar->getSidebarButtonIds() : QList<SideBarItemInfo>();
}

void TVCMainView::setSidebarButtonToolTip(int id, const QString &toolTip)
{
    if (m_sideBar)
        m_sideBar->setSidebarButtonToolTip(id, toolTip);
}

void TVCMainView::blockSidebarButtonSignals(int id, bool block)
{
    if (m_sideBar)
        m_sideBar->blockSidebarButtonSignals(id, block);
}

bool TVCMainView::isSidebarButtonVisible(int id) const
{
    // The null check comes first, so a missing bar reads as a hidden button.
    return m_sideBar && m_sideBar->isSidebarButtonVisible(id);
}

void TVCMainView::setUserButtonIcon(const QIcon &icon)
{
    if (m_sideBar)
        m_sideBar->setUserButtonIcon(icon);
}

void TVCMainView::setResolutionButtonChecked(bool checked)
{
    if (m_sideBar)
        m_sideBar->setResolutionButtonChecked(checked);
}

void TVCMainView::showResolutionTips(QString platform)
{
    if (m_sideBar)
        m_sideBar->showResolutionTips(platform);
}

void TVCMainView::showVirtualCameraTips(QString tips)
{
    if (m_sideBar)
        m_sideBar->showVirtualCameraTips(tips);
}

void TVCMainView::showResolutionGuidePage(bool visible)
{
    if (m_sideBar)
        m_sideBar->showResolutionGuidePage(visible);
}

QWidget *TVCMainView::createSidebarTipFrame(QString txt, QWidget *aliginWidget, bool isAutoColose, QString objectName)
{
    // The caller gets null when there is no bar and must check before using the frame.
    return m_sideBar ? m_sideBar->createSidebarTipFrame(txt, aliginWidget, isAutoColose, objectName) : nullptr;
}

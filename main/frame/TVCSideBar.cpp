/*
 * Builds the side bar's buttons, help menu and tip windows, and turns clicks into signals for the
 * panels behind them. The constructor lays out the column and then fills it from a table of
 * feature buttons, which share one button group whose clicks leave as sideBarButtonClicked. State
 * comes back the other way: setSidebarButtonShowMode records whether a feature is shown, restyles
 * its button and raises a frontend event. Tips are separate windows that an event filter on the
 * frame keeps in step with it, so the side bar tracks them through weak pointers and deletes the
 * leftovers itself.
 */
#include "TVCSideBar.h"

#include "ChannelCommonFunctions.h"
#include "CustomHelpMenuItem.h"
#include "ResolutionGuidePage.h"
#include "ResolutionTipFrame.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCDpiHelper.h"
#include "TVCFrontendApi.h"
#include "TVCToastButton.h"
#include "app-state.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QButtonGroup>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

const char kModule[] = "main/main-frame";

// The frontend events the side bar raises with arguments: a button's show mode.
constexpr int kSideBarStateEvent = 9;
// These two ids must match rows of kFeatureButtons: the first picks the toast button and the
// separator below it, the second the button that the virtual camera's tip is aligned to.
constexpr int kAlertFeature = 4;
constexpr int kVirtualCameraFeature = 9;
constexpr int kTipAutoCloseMs = 5000;

// One feature button. The id is its key in the button group, in m_items and in the show-mode
// event, and featureName turns it into the object name and config section, so ids have to be
// unique. iconPrefix is a path without its ending; featureStyle adds the eight state suffixes.
struct FeatureButton {
    int id;
    const char *iconPrefix;
    QSize size;
    const char *toolTipKey;
    TVCSideBar::Area area;
};

// In the order the side bar creates them.
const FeatureButton kFeatureButtons[] = {
    {5, ":/images/ic-chat", {22, 22}, "main.rightbar.chat.tooltip", TVCSideBar::Area::Fixed},
    {4, ":/images/ic-error", {22, 22}, "main.rightbar.alert.tooltip", TVCSideBar::Area::Fixed},
    {9, ":/images/ic-virtualcamera", {26, 25}, "sidebar.virtualcamera.inactive.tips", TVCSideBar::Area::Scrolling},
    {1, ":/images/ic-beautyeffect", {26, 25}, "main.beauty.title", TVCSideBar::Area::Scrolling},
    {7, ":/images/virtual/ic-vbg", {26, 25}, "virtual.view.main.button.toolTip", TVCSideBar::Area::Scrolling},
    {10, ":/images/draw-pen/ic-drawing", {26, 25}, "drawpen.view.main.button.toolTip", TVCSideBar::Area::Scrolling},
    {8, ":/images/talvo-sticker/ic-talvesticker", {26, 25}, "main.talvo.sticker.title", TVCSideBar::Area::Scrolling},
    {2, ":/images/giphy/ic-giphy", {26, 25}, "main.giphy.title", TVCSideBar::Area::Scrolling},
    {3, ":/images/bgm/ic-bgm", {26, 25}, "Bgm.Title", TVCSideBar::Area::Scrolling},
    {6, ":/images/wifi-help/ic-mobile", {26, 25}, "sidebar.wifihelper.tooltip", TVCSideBar::Area::Scrolling},
};

// One help row. data is stored in the list item under Qt::UserRole and leads a click back to its
// entry: 101 finds the row that calls on_actionTalvoWebsite_triggered. slot is looked up by name
// at run time, so renaming the main window's method without this string still compiles but the row
// stops working.
struct HelpEntry {
    int data;
    const char *textKey;
    const char *step;
    const char *slot;
};

// The check-update row, which the menu greys out while an output runs and marks after an update was found.
constexpr int kCheckUpdateData = 103;
const HelpEntry kHelpEntries[] = {
    {100, "MainFrame.SideBar.Help.TalvoFAQ", "TVCMainView SideBar Help MenuItemList TalvoFAQ Button",
     "on_actionTalvoFAQ_triggered"},
    {101, "MainFrame.SideBar.Help.TalvoWebsite", "TVCMainView SideBar Help MenuItemList TalvoWebsite Button",
     "on_actionTalvoWebsite_triggered"},
    {102, "MainFrame.SideBar.Help.ContactUs", "TVCMainView SideBar Help MenuItemList ContactUs Button",
     "on_actionContactUs_triggered"},
    {kCheckUpdateData, "MainFrame.SideBar.Help.checkUpdate", "TVCMainView SideBar Help MenuItemList checkFourUpdate Button",
     "on_actionCheckUpdate_triggered"},
};

// Null before the application object exists, so callers have to check the result.
config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// Builds the style sheet that picks a button's image from its showMode property and its mouse
// state. The prefix ":/images/ic-chat" puts ":/images/ic-chat-off-normal.svg" at %2 and the
// "-on-disable.svg" file at %9, so the order of the suffix list below must follow the
// placeholders.
QString featureStyle(const QString &name, const QString &prefix, const QSize &size)
{
    QStringList icons;
    for (const char *suffix : {"-off-normal.svg", "-off-over.svg", "-off-click.svg", "-off-disable.svg",
                               "-on-normal.svg", "-on-over.svg", "-on-click.svg", "-on-disable.svg"})
        icons << prefix + QLatin1String(suffix);
    // Nine arguments: QString::arg takes at most nine at a time, so the name goes first.
    const QString iconCss =
        QStringLiteral("#%1 {image: url(\"%2\");background: transparent;}#%1[showMode=\"false\"]{image:url(\"%2\");}"
                       "#%1[showMode =\"false\"]:hover{image:url(\"%3\");}#%1[showMode =\"false\"]:pressed{image:url(\"%4\");}"
                       "#%1[showMode =\"false\"]:!enable{image:url(\"%5\");}#%1[showMode=\"true\"]{image:url(\"%6\");}"
                       "#%1[showMode=\"true\"]:hover{image:url(\"%7\");}#%1[showMode =\"true\"]:pressed{image:url(\"%8\");}"
                       "#%1[showMode=\"true\"]:!enable{image:url(\"%9\");}")
            .arg(name, icons[0], icons[1], icons[2], icons[3], icons[4], icons[5], icons[6], icons[7]);
    // Chained arg calls each fill the lowest placeholder left, which is why width and height are
    // passed twice: a size of 26 by 25 gives 26 for both width limits and 25 for both height
    // limits, fixing the button's size.
    const QString sizeCss = QStringLiteral("#%1 {min-width: /*hdpi*/ %2px;max-width: /*hdpi*/ %3px;"
                                           "min-height: /*hdpi*/ %4px;max-height: /*hdpi*/ %5px;}")
                                .arg(name)
                                .arg(size.width())
                                .arg(size.width())
                                .arg(size.height())
                                .arg(size.height());
    return iconCss + sizeCss;
}

QPushButton *makeButton(QWidget *parent, const char *name, bool checkable)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::ArrowCursor);
    button->setCheckable(checkable);
    button->setProperty("useFor", QStringLiteral("QToolButton"));
    return button;
}

void addSpacer(QVBoxLayout *layout)
{
    layout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
}

} // namespace

TVCSideBar::TVCSideBar(QWidget *frame, QWidget *parent) : QWidget(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("sideBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    addSpacer(layout);
    QPushButton *user = makeButton(this, "user", false);
    user->setIconSize(QSize(34, 34));
    layout->addWidget(user, 0, Qt::AlignHCenter);
    addSpacer(layout);
    QPushButton *studioMode = makeButton(this, "studioMode", true);
    studioMode->setToolTip(TVCApplication::LocaleText("main.rightbar.studiomode.tooltip"));
    layout->addWidget(studioMode, 0, Qt::AlignHCenter);
    addSpacer(layout);

    // The fixed group and the scrolling column start empty; initSideBar fills them further down,
    // so both layouts and the scroll area's widget must exist before it is called.
    m_fixedLayout = new QVBoxLayout;
    m_fixedLayout->setObjectName(QStringLiteral("verticalLayout_fixed"));
    m_fixedLayout->setSpacing(14);
    layout->addLayout(m_fixedLayout);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("sidebarMenuScrollarea"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *menus = new QWidget;
    menus->setObjectName(QStringLiteral("side_bar_menus"));
    m_scrollingLayout = new QVBoxLayout(menus);
    m_scrollingLayout->setObjectName(QStringLiteral("verticalLayout_side_bar"));
    m_scrollingLayout->setSpacing(20);
    m_scrollingLayout->setContentsMargins(0, 20, 0, 20);
    m_scrollArea->setWidget(menus);
    m_scrollArea->setMouseTracking(true);
    menus->setMouseTracking(true);
    // The stretch factor of 1 gives the scroll area the spare height, so the buttons below it stay
    // at the bottom edge.
    layout->addWidget(m_scrollArea, 1);

    m_separatorBottom = new QLabel(this);
    m_separatorBottom->setObjectName(QStringLiteral("label_separator_bottom"));
    m_separatorBottom->hide();
    layout->addWidget(m_separatorBottom, 0, Qt::AlignHCenter);
    auto *space = new QLabel(this);
    space->setObjectName(QStringLiteral("label_space"));
    layout->addWidget(space);
    QPushButton *resolution = new QPushButton(this);
    resolution->setObjectName(QStringLiteral("ResolutionBtn"));
    resolution->setCheckable(true);
    resolution->setCursor(Qt::ArrowCursor);
    resolution->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(resolution, 0, Qt::AlignHCenter);
    addSpacer(layout);
    layout->addWidget(makeButton(this, "help", true), 0, Qt::AlignHCenter);
    addSpacer(layout);
    layout->addWidget(makeButton(this, "settings", true), 0, Qt::AlignHCenter);
    addSpacer(layout);

    // Must follow the creation of the layouts, since addSideBarButton uses them and the scroll
    // area's widget without a null check.
    initSideBar();
    connect(user, &QPushButton::clicked, this, &TVCSideBar::on_user_clicked);
    connect(studioMode, &QPushButton::clicked, this, &TVCSideBar::on_studioMode_clicked);
    connect(button("help"), &QPushButton::clicked, this, &TVCSideBar::on_help_clicked);
    connect(button("settings"), &QPushButton::clicked, this, &TVCSideBar::on_settings_clicked);

    // Queued, so the guide page opens after the click that toggled the button has been fully
    // handled. The page's state returns through setResolutionButtonChecked, which does not set off
    // this connection again.
    connect(resolution, &QPushButton::toggled, this, qOverload<bool>(&TVCSideBar::showResolutionGuidePage),
            Qt::QueuedConnection);
    // Scrolling moves the buttons away from the virtual camera's tip.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this]() { QMetaObject::invokeMethod(this, "showVirtualCameraTips", Qt::QueuedConnection, Q_ARG(QString, QString())); });
    if (m_frame)
        m_frame->installEventFilter(this);
}

TVCSideBar::~TVCSideBar()
{
    // Tips belong to the frame and not to the side bar, so they would outlive it. One that has
    // already gone reads as null here, and deleting null does nothing.
    for (const QPointer<QWidget> &tip : m_tips)
        delete tip.data();
}

void TVCSideBar::initSideBar()
{
    for (const FeatureButton &row : kFeatureButtons) {
        addSideBarButton(row.id, QString::fromLatin1(row.iconPrefix), TVCApplication::LocaleText(row.toolTipKey), row.size,
                         row.area);
        if (row.id == kAlertFeature) {
            auto *separator = new QLabel(this);
            separator->setObjectName(QStringLiteral("label_separate"));
            m_fixedLayout->addWidget(separator, 0, Qt::AlignHCenter | Qt::AlignTop);
        }
    }
    // Keeps the buttons packed at the top when the column is taller than they need. Widgets are
    // appended to the layout, so a scrolling button added after this point lands below the
    // stretch.
    m_scrollingLayout->addStretch(1);
}

// Creates a feature button, registers it under its id and restores its last saved show mode. The
// restored state goes to the button and to m_items without raising the frontend event that
// setSidebarButtonShowMode sends.
void TVCSideBar::addSideBarButton(int id, const QString &iconPrefix, const QString &toolTip, const QSize &size,
                                  Area area)
{
    if (!m_group) {
        m_group = new QButtonGroup(this);
        // Several features can be shown at once, so the group must not force a single choice; it
        // serves to map ids to buttons and to merge their clicks into one signal.
        m_group->setExclusive(false);
        connect(m_group, &QButtonGroup::idClicked, this, &TVCSideBar::sideBarButtonClicked);
    }
    QVBoxLayout *layout = area == Area::Fixed ? m_fixedLayout : m_scrollingLayout;
    QWidget *host = area == Area::Fixed ? this : m_scrollArea->widget();
    QPushButton *button = nullptr;
    if (id == kAlertFeature) {
        // The toast button is a wrapper: the wrapper goes into the layout under the name "alert",
        // which alertButton searches for, while its inner button joins the group and gets the
        // feature name like the others.
        auto *alert = new TVCToastButton(host);
        alert->setObjectName(QStringLiteral("alert"));
        button = alert->getButton();
        layout->addWidget(alert, 0, Qt::AlignHCenter | Qt::AlignTop);
    } else {
        button = new QPushButton(host);
        layout->addWidget(button, 0, Qt::AlignHCenter | Qt::AlignTop);
    }
    button->setCursor(Qt::ArrowCursor);
    button->setProperty("useFor", QStringLiteral("QToolButton"));
    m_group->addButton(button, id);

    const QString name = WindowConfigEnum::featureName(id);
    // The style sheet selects by object name, so the name is set before the sheet is applied.
    button->setObjectName(name);
    button->setToolTip(toolTip);
    TVCDpiHelper().setStyleSheet(button, featureStyle(name, iconPrefix, size));

    SideBarItemInfo info;
    info.toolTip = toolTip;
    info.id = id;
    if (!name.isEmpty()) {
        config_t *config = globalConfig();
        const QByteArray section = name.toUtf8();
        // A missing config counts as not shown.
        info.showMode = config && config_get_bool(config, section.constData(), "showMode");
        button->setProperty("showMode", info.showMode);
        // Qt does not re-evaluate property selectors when a dynamic property changes, so the style
        // has to be refreshed after showMode is set.
        tvc_flush_style(button);
    }
    m_items.append(info);
}

QAbstractButton *TVCSideBar::sidebarButton(int id) const
{
    return m_group ? m_group->button(id) : nullptr;
}

QPushButton *TVCSideBar::button(const char *objectName) const
{
    // Searches the whole widget tree below the side bar, nested layouts and the scrolling column
    // included, and returns null when no push button has that name.
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}

TVCToastButton *TVCSideBar::alertButton() const
{
    // Walks backwards and skips the separator: with chat, alert and separator in the layout, index
    // 2 fails the name test and index 1 is the match. An item that holds no widget is passed over.
    for (int i = m_fixedLayout->count() - 1; i >= 0; --i) {
        QWidget *widget = m_fixedLayout->itemAt(i)->widget();
        if (widget && widget->objectName() == QLatin1String("alert"))
            return qobject_cast<TVCToastButton *>(widget);
    }
    return nullptr;
}

// Called with a feature's actual state. The button, the m_items copy and the event listeners are
// updated in that order, so a listener that reads the side bar already finds the new value. Once
// the group exists the event goes out even for an id that has no button.
void TVCSideBar::setSidebarButtonShowMode(int id, bool showMode)
{
    if (!m_group)
        return;
    if (QAbstractButton *button = m_group->button(id)) {
        button->setProperty("showMode", showMode);
        tvc_flush_style(button);
    }
    for (SideBarItemInfo &info : m_items) {
        if (info.id == id) {
            info.showMode = showMode;
            break;
        }
    }
    raiseShowModeEvent(id, showMode);
}

void TVCSideBar::raiseShowModeEvent(int id, bool showMode) const
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (main && main->api())
        main->api()->dispatchFrontendEvent(kSideBarStateEvent, {id, showMode});
}

void TVCSideBar::clickSidebarButton(int id, bool show)
{
    QAbstractButton *button = sidebarButton(id);
    if (!button)
        return;
    // Emits the group's signal directly and leaves showMode as it is; the value changes when
    // setSidebarButtonShowMode is called. Asking for the state the button already has does
    // nothing.
    if (button->property("showMode").toBool() != show)
        emit sideBarButtonClicked(id);
}

void TVCSideBar::setSidebarButtonToolTip(int id, const QString &toolTip)
{
    if (QAbstractButton *button = sidebarButton(id))
        button->setToolTip(toolTip);
}

void TVCSideBar::blockSidebarButtonSignals(int id, bool block)
{
    if (QAbstractButton *button = sidebarButton(id))
        button->blockSignals(block);
}

bool TVCSideBar::isSidebarButtonVisible(int id) const
{
    QAbstractButton *button = sidebarButton(id);
    if (!button)
        return false;
    // Both widgets are compared in the scroll area's coordinates, and the corner alone decides: a
    // button cut off at the top, with its corner at y = -5, counts as hidden, while one cut off at
    // the bottom still counts as visible. Fixed buttons lie above the area and give false.
    const QPoint corner = m_scrollArea->mapFromGlobal(button->mapToGlobal(QPoint(0, 0)));
    return m_scrollArea->rect().contains(corner);
}

void TVCSideBar::setUserButtonIcon(const QIcon &icon)
{
    if (QPushButton *user = button("user"))
        user->setIcon(icon);
}

void TVCSideBar::setResolutionButtonChecked(bool checked)
{
    QPushButton *resolution = button("ResolutionBtn");
    if (!resolution)
        return;
    // Without the blocker, setChecked would emit toggled and so call showResolutionGuidePage
    // again.
    const QSignalBlocker blocker(resolution);
    resolution->setChecked(checked);
}

void TVCSideBar::updateBottomSeparator()
{
    if (tvc_get_app_exiting())
        return;
    // The scroll bar's maximum is the height that does not fit: a column of 350 in a view of 300
    // gives 50 and shows the separator, while in a view of 400 it gives 0 and hides it.
    m_separatorBottom->setVisible(m_scrollArea->verticalScrollBar()->maximum() > 0);
}

void TVCSideBar::on_user_clicked()
{
    QPushButton *settings = button("settings");
    // The user button opens the same settings view, so it is ignored while the settings button is
    // disabled.
    if (settings && !settings->isEnabled())
        return;
    tvc_ui_step(false, kModule, "TVCMainView SideBar User Button", "Click", __FILE__, __LINE__);
    emit popupSettingView(QStringLiteral("General"), QStringLiteral("user"));
}

void TVCSideBar::on_studioMode_clicked()
{
    tvc_ui_step(false, kModule, "TVCMainView SideBar Studio Mode Button", "Click", __FILE__, __LINE__);
    emit studioModeChanged();
}

void TVCSideBar::on_settings_clicked()
{
    tvc_ui_step(false, kModule, "TVCMainView SideBar Setting Button", "Click", __FILE__, __LINE__);
    emit popupSettingView(QStringLiteral("General"), QString());
    // The click left this checkable button checked, so it is released once the emit returns.
    // Directly connected slots run inside the emit, so the exit flag is read afterwards to notice
    // an exit that began there.
    if (!tvc_get_app_exiting())
        if (QPushButton *settings = button("settings"))
            settings->setChecked(false);
}

QMenu *TVCSideBar::helpMenu()
{
    if (!m_helpMenu)
        initHelpMenu();
    return m_helpMenu;
}

QListWidget *TVCSideBar::helpList()
{
    // Builds the menu on first use, as the list is created together with it.
    helpMenu();
    return m_helpList;
}

// Puts a list widget inside a single widget action, so the rows can be custom widgets with a
// badge. Clicks therefore arrive from the list's itemClicked and not from menu actions.
void TVCSideBar::initHelpMenu()
{
    m_helpMenu = new QMenu(this);
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_helpList = new QListWidget(m_helpMenu);
    m_helpList->setObjectName(QStringLiteral("helpListWidget"));
    m_helpList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_helpList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_helpList->setSelectionMode(QAbstractItemView::NoSelection);
    m_helpList->setFocusPolicy(Qt::NoFocus);
    auto *listLayout = new QHBoxLayout(m_helpList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    for (const HelpEntry &entry : kHelpEntries) {
        auto *item = new QListWidgetItem(m_helpList);
        item->setData(Qt::UserRole, entry.data);
        auto *widget = new CustomHelpMenuItem(TVCApplication::LocaleText(entry.textKey), m_helpList);
        item->setSizeHint(QSize(160, 32));
        m_helpList->setItemWidget(item, widget);
        // on_help_clicked uses these two pointers without a null check, so kHelpEntries must keep
        // a row with kCheckUpdateData.
        if (entry.data == kCheckUpdateData) {
            m_checkUpdateItem = item;
            m_checkUpdateWidget = widget;
        }
    }
    // Matches the row height in the size hint above: four rows of 32 make 128. Change both
    // together, since scrolling is switched off.
    m_helpList->setFixedHeight(32 * m_helpList->count());
    auto *action = new QWidgetAction(m_helpMenu);
    action->setDefaultWidget(m_helpList);
    m_helpMenu->addAction(action);
    connect(m_helpList, &QListWidget::itemClicked, this, &TVCSideBar::on_listWidget_itemClicked);
    // Covers every way the menu can close, a click elsewhere included, so the help button does not
    // stay checked.
    connect(m_helpMenu, &QMenu::aboutToHide, this, [this]() {
        if (QPushButton *help = button("help"))
            help->setChecked(false);
    });
}

void TVCSideBar::on_help_clicked()
{
    tvc_ui_step(false, kModule, "TVCMainView SideBar Help Button", "Click", __FILE__, __LINE__);
    QPushButton *help = button("help");
    // The click has already toggled the button by the time this runs, so an unchecked button means
    // the user wants the menu closed.
    if (!help || !help->isChecked()) {
        if (m_helpMenu)
            m_helpMenu->hide();
        return;
    }
    helpMenu();
    // An update cannot start while a broadcast, a recording or the virtual camera runs.
    const bool active = tvc_is_output_actived();
    // Flags and badge are refreshed at each opening because the menu is built once and reused. The
    // other item flags are kept and just the enabled bit changes.
    Qt::ItemFlags flags = m_checkUpdateItem->flags();
    m_checkUpdateItem->setFlags(active ? flags & ~Qt::ItemIsEnabled : flags | Qt::ItemIsEnabled);
    m_checkUpdateWidget->setTextDisabled(active);
    // ---- the badge marks an update the last check found
    TVCMainWindow *main = TVCMainWindow::Get();
    m_checkUpdateWidget->setTipVisible(main && main->getCheckUpdateResult() == 1);
    // Blocks in its own event loop until the menu hides, so code added below would run after the
    // user's choice.
    m_helpMenu->exec(QCursor::pos());
}

// Runs the action of a clicked help row. The menu must already exist, as it is hidden first,
// before the action can open anything of its own. A disabled row closes the menu and does nothing
// more.
void TVCSideBar::on_listWidget_itemClicked(const QListWidgetItem *item)
{
    m_helpMenu->hide();
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    const int data = item->data(Qt::UserRole).toInt();
    for (const HelpEntry &entry : kHelpEntries) {
        if (entry.data != data)
            continue;
        tvc_ui_step(false, kModule, entry.step, "Click", __FILE__, __LINE__);
        if (TVCMainWindow *main = TVCMainWindow::Get())
            QMetaObject::invokeMethod(main, entry.slot, Qt::AutoConnection);
        return;
    }
}

// Creates a tip as a top-level window that deletes itself when closed. Callers should keep the
// result in a QPointer, as the member tips do.
QWidget *TVCSideBar::createSidebarTipFrame(const QString &text, QWidget *alignWidget, bool autoClose,
                                           const QString &objectName)
{
    auto *tip = new ResolutionTipFrame(m_frame);
    tip->setObjectName(objectName);
    tip->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    tip->setWindowOpacity(0.95);
    tip->setAttribute(Qt::WA_TranslucentBackground);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setAlignWidget(alignWidget);
    tip->setText(text);
    // With the frame hidden or minimized the tip is created but not shown; the frame's next Show
    // event reaches it through m_tips.
    if (m_frame && m_frame->isVisible() && !m_frame->isMinimized())
        tip->show();
    tip->updatePosition();
    // The tip is the timer's context object, so a tip deleted earlier cancels the call. The time
    // runs from creation, even if the tip has not been shown yet.
    if (autoClose)
        QTimer::singleShot(kTipAutoCloseMs, Qt::PreciseTimer, tip, &QWidget::close);
    // Drops entries whose tips are gone. Closing merely schedules the deletion, so a tip closed
    // just now may stay in the list until a later call.
    m_tips.removeAll(nullptr);
    m_tips.append(tip);
    return tip;
}

void TVCSideBar::showResolutionTips(const QString &platform)
{
    // Closes the earlier tip first, so repeated calls do not stack bubbles beside the button.
    if (m_resolutionTip)
        m_resolutionTip->close();
    const QString text = platform.contains(QLatin1String("Custom RTMP"))
                             ? TVCApplication::LocaleText("Resolution.CustomRTMPTips")
                             : TVCApplication::LocaleText("Resolution.ButtonTips").arg(ChannelData::translatePlatformName(platform));
    m_resolutionTip = createSidebarTipFrame(text, button("ResolutionBtn"), true, QStringLiteral("ResolutionTipsLabel"));
}

void TVCSideBar::showVirtualCameraTips(const QString &tips)
{
    // An empty text just closes the current tip, which is how scrolling dismisses it. This tip has
    // no timer, so it stays until the next call or until something else closes it.
    if (m_virtualCameraTip)
        m_virtualCameraTip->close();
    if (tips.isEmpty())
        return;
    m_virtualCameraTip = createSidebarTipFrame(tips, sidebarButton(kVirtualCameraFeature), false,
                                               QStringLiteral("VirtualCameraTipsLabel"));
}

void TVCSideBar::showResolutionGuidePage(bool visible)
{
    tvc_ui_step(false, kModule, "TVCMainView SideBar Resolution Button", "Click", __FILE__, __LINE__);
    // The guide page may call back after the side bar is gone, so the callback holds a weak
    // pointer and checks it.
    QPointer<TVCSideBar> self = this;
    ResolutionGuidePage::showResolutionGuide(
        m_frame,
        [self](bool shown) {
            if (self)
                self->setResolutionButtonChecked(shown);
        },
        visible);
}

// Watches the frame and passes its events on to the base class, so the frame still handles them
// itself.
bool TVCSideBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide: {
            // Tips follow the frame: shown a little after it, hidden with it.
            const bool shown = event->type() == QEvent::Show;
            for (const QPointer<QWidget> &tip : m_tips)
                if (auto *frame = qobject_cast<ResolutionTipFrame *>(tip.data()))
                    frame->delayShow(shown, shown ? 500 : 1);
            // A filter runs before the frame handles the event, so the scroll range is still the
            // old one here; the zero timer reads it after control returns to the event loop. The
            // Resize case does the same.
            if (shown)
                QTimer::singleShot(0, this, &TVCSideBar::updateBottomSeparator);
            break;
        }
        case QEvent::Resize:
            QTimer::singleShot(0, this, &TVCSideBar::updateBottomSeparator);
            [[fallthrough]];
        case QEvent::Move:
            // Reached for both Resize and Move. The calls are queued so that each tip computes its
            // place from the frame's new geometry.
            for (const QPointer<QWidget> &tip : m_tips)
                if (tip)
                    QMetaObject::invokeMethod(tip.data(), "updatePosition", Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

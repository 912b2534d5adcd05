/*
 * Runs a tabbed chat window whose browser pages are made the first time their tab is shown.
 * Channel and live-status signals are queued to refreshUI, which sets the visible tab buttons,
 * picks a selection and deletes the browsers of hidden tabs. A changed selection goes through
 * changedSelectIndex, which empties the stack and queues showTab to create or re-insert the page.
 * Frontend events leave through jsSink for the tabs on local chat pages, and requests from those
 * pages return through onPageMessage. The tabs vector, indexed by TVCChatHelper's constants, and
 * selectIndex are shared by these steps, so initUi must fill the vector first.
 */
#include "TVCChatDialog.h"

#include "ChannelCommonFunctions.h"
#include "TVCApplication.h"
#include "TVCBrowserPanels.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCChatFontZoomFrame.h"
#include "TVCChatHelper.h"
#include "TVCPlatformApi.h"
#include "app-state.h"
#include "browser-panel.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "log-setup.h"
#include "tvc-frontend-web.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace ChannelData;

namespace {

const char *kModule = "TVCChat";
// The type under which the local pages' sendToTalvo posts its requests.
const char *kRequestType = "talvo";
// Dynamic property on each browser with its current address. It is written at creation, by
// setTabUrl and on urlChanged, and isLocalBrowser reads it to decide whether the page may exchange
// messages.
const char *kPageUrlProperty = "tvcChatPageUrl";
// frontkit's logout event.
constexpr int kLogoutEvent = 1;

TVCChatHelper *helper()
{
    return TVCChatHelper::instance();
}

// Checks the class by name through the meta-object, so a null widget and the placeholder page both
// give nullptr and callers handle "no browser" as one case.
QCefWidget *browserOf(QWidget *widget)
{
    return widget && widget->inherits("QCefWidget") ? static_cast<QCefWidget *>(widget) : nullptr;
}

} // namespace

TVCChatDialog::TVCChatDialog(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(36)});
    setHasMaxResButton(true);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dpiHelper.setMinimumSize(this, QSize(300, 300));
    resize(545, 752);
    initUi();

    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // These connections are queued, so refreshUI runs from the event loop after the emitter has
    // finished, not in the middle of its update.
    connect(api, &TVCPlatformApi::channelRemoved, this, &TVCChatDialog::refreshUI, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::channelActiveChanged, this, &TVCChatDialog::refreshUI, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::sigAllChannelRefreshDone, this, &TVCChatDialog::refreshUI, Qt::QueuedConnection);
    connect(
        api, &TVCPlatformApi::liveStarted, this,
        [this](bool value) {
            updateRtmpPlaceholderText();
            if (value)
                showUnsupportedToast();
        },
        Qt::QueuedConnection);
    connect(
        api, &TVCPlatformApi::liveEnded, this,
        [this]() {
            TVC_INFO(kModule, "%s", "live end chat view refresh ui");
            refreshUI();
            pendingToast = false;
        },
        Qt::QueuedConnection);
    // The dialog filters its own events so that eventFilter sees its moves and resizes and can
    // carry the toast along.
    installEventFilter(this);
    // Both registrations hand over this as a raw pointer; the destructor has to remove them with
    // the same function and parameter.
    talvo_frontend_add_js_sink(&TVCChatDialog::jsSink, this);
    tvc_frontend_add_event_callback(kLogoutEvent, &TVCChatDialog::onLogout, this);
    helper()->sendFontScaleSize(helper()->getFontZoomScale());
}

TVCChatDialog::~TVCChatDialog()
{
    // The toast is a parentless top-level window, so no parent deletes it. With no toast open this
    // deletes null, which does nothing.
    delete toastLabel.data();
    // A tab's page joins the stack when first shown; one never shown has no parent yet.
    for (const ChatTabInfo &tab : tabs)
        if (tab.widget && !tab.widget->parent())
            delete tab.widget.data();
    talvo_frontend_remove_js_sink(&TVCChatDialog::jsSink, this);
    tvc_frontend_remove_event_callback(kLogoutEvent, &TVCChatDialog::onLogout, this);
    TVC_INFO(kModule, "%s", "TVCChatDialog::~TVCChatDialog");
}

// ---- the pages' channel

void TVCChatDialog::jsSink(const char *eventName, const char *json, void *param)
{
    auto *dialog = static_cast<TVCChatDialog *>(param);
    // Copied into QStrings before the thread check, because the queued call runs after this
    // function has returned, when the caller's buffers may be gone.
    const QString name = QString::fromUtf8(eventName);
    const QString text = QString::fromUtf8(json);
    // Delivery has to run on the dialog's thread. The dialog is the context object of the queued
    // call, so Qt discards a call still pending when the dialog is destroyed.
    if (QThread::currentThread() == dialog->thread())
        dialog->deliverToPages(name, text);
    else
        QMetaObject::invokeMethod(dialog, [dialog, name, text]() { dialog->deliverToPages(name, text); }, Qt::QueuedConnection);
}

// Needs two things: the object is the browser of a tab that the helper counts as a local chat
// page, and the address it shows now is still a local one. A null object gives false even though
// it equals the widget of an empty tab, because browserOf then returns null.
bool TVCChatDialog::isLocalBrowser(const QObject *object) const
{
    for (size_t index = 0; index < tabs.size(); ++index) {
        if (tabs[index].widget == object && browserOf(tabs[index].widget) && helper()->isLocalChatPage(int(index)))
            return helper()->isLocalChatPageUrl(object->property(kPageUrlProperty).toString());
    }
    return false;
}

// Local pages in background tabs receive the event too. A tab without a browser misses it, since
// nothing is kept for later delivery.
void TVCChatDialog::deliverToPages(const QString &eventName, const QString &json)
{
    for (const ChatTabInfo &tab : tabs) {
        QCefWidget *browser = browserOf(tab.widget);
        if (browser && isLocalBrowser(browser))
            browser->sendMsg(eventName, json);
    }
}

// Identifies the page by sender(), so it works only as a slot; in a direct call sender() is null
// and the message is dropped.
void TVCChatDialog::onPageMessage(const QString &type, const QString &message)
{
    // A page that navigated away from the program's chat pages is no longer served.
    if (type != QLatin1String(kRequestType) || !isLocalBrowser(sender()))
        return;
    // The UTF-8 temporary lives until the end of this statement, so the pointer is good only
    // during the call.
    talvo_frontend_web_invoked(message.toUtf8().constData());
}

// Keeps the stored address in step with navigation inside the page, which setTabUrl does not see.
void TVCChatDialog::onPageUrlChanged(const QString &url)
{
    if (sender())
        sender()->setProperty(kPageUrlProperty, url);
}

void TVCChatDialog::onLogout(int, const QList<QVariant> &, void *param)
{
    static_cast<TVCChatDialog *>(param)->reinitForLogout();
}

void TVCChatDialog::reinitForLogout()
{
    TVC_INFO(kModule, "%s", "TVCChat Logout to reinit ui");
    titleWidget->hide();
    // Each tab goes back to its record-free URL and loses its browser. The Rtmp placeholder is not
    // a browser, so its widget survives and can be shown next.
    for (size_t index = 0; index < tabs.size(); ++index)
        channelRemoveToDeleteCef(int(index));
    changedSelectIndex(TVCChatHelper::Rtmp);
    for (size_t index = 0; index < tabs.size(); ++index)
        if (tabs[index].widget && int(index) != selectIndex)
            tabs[index].button->hide();
}

// ---- building

void TVCChatDialog::initUi()
{
    setWindowTitle(TVCApplication::LocaleText("chat.title"));
    auto *layout = new QVBoxLayout(content());
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    titleWidget = new QWidget(content());
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    titleWidget->setCursor(Qt::ArrowCursor);
    auto *titleColumn = new QVBoxLayout(titleWidget);
    titleColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    titleColumn->setSpacing(0);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleLayout = new QHBoxLayout;
    titleLayout->setObjectName(QStringLiteral("horizontalLayoutTitleWidget"));
    titleLayout->setSpacing(6);
    // Only the right margin is fixed here; adjustTabSpacing sets the left one from the number of
    // visible tabs.
    QMargins margins = titleLayout->contentsMargins();
    margins.setRight(10);
    titleLayout->setContentsMargins(margins);
    scrollArea = new QScrollArea(titleWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setCursor(Qt::ArrowCursor);
    scrollArea->verticalScrollBar()->setEnabled(false);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden, yet still the holder of the row's scroll position: wheelEvent changes its value to
    // slide the tabs.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *tabsContent = new QWidget(scrollArea);
    tabsContent->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    tabLayout = new QHBoxLayout(tabsContent);
    tabLayout->setObjectName(QStringLiteral("horizontalLayout"));
    tabLayout->setSpacing(0);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea->setWidget(tabsContent);
    titleLayout->addWidget(scrollArea, 1);
    titleColumn->addLayout(titleLayout);
    auto *line = new QWidget(titleWidget);
    line->setObjectName(QStringLiteral("lineView"));
    titleColumn->addWidget(line);
    layout->addWidget(titleWidget);
    stackedWidget = new QStackedWidget(content());
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(stackedWidget, 1);
    // Stays hidden until refreshTabSelection counts at least one selected chat channel.
    titleWidget->hide();

    onePlatformSourceButton = new QWidget(titleWidget);
    auto *sourceLayout = new QHBoxLayout(onePlatformSourceButton);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->setSpacing(0);
    auto *sourceButton = new QPushButton(TVCApplication::LocaleText("Chat.SourceButton.OnePlatform"), onePlatformSourceButton);
    sourceButton->setObjectName(QStringLiteral("chatSourceButton"));
    // Looks up the main window at click time and does nothing when there is none.
    connect(sourceButton, &QPushButton::clicked, this, [] {
        if (TVCMainWindow *main = TVCMainWindow::Get())
            main->AddSource("talvo_chat_source");
    });
    sourceLayout->addWidget(sourceButton);
    titleLayout->addWidget(onePlatformSourceButton);

    tabs.clear();
    // Entries are pushed in index order from 0 through Other, so that tabs[index] can be addressed
    // with the helper's constants. Skipping an index would shift the tabs after it.
    for (int index = 0; index <= TVCChatHelper::Other; ++index) {
        ChatTabInfo tab;
        // Rtmp's page exists from the start, unlike the browser pages, so showTab finds a widget
        // and goes straight to showing it.
        if (index == TVCChatHelper::Rtmp) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("rtmpWidget"));
            page->setCursor(Qt::ArrowCursor);
            buildPlaceholder(page);
            tab.widget = page;
            fontButton = new QPushButton(titleWidget);
            fontButton->setObjectName(QStringLiteral("fontChangeBtn"));
            fontButton->setProperty("isKR", tvc_get_current_language_short_str() == QLatin1String("ko"));
            fontButton->setMouseTracking(true);
            connect(fontButton, &QPushButton::clicked, this, &TVCChatDialog::fontZoomButtonClicked);
            titleLayout->addWidget(fontButton);
            fontButton->installEventFilter(this);
        }
        const QString stem = QString::fromStdString(helper()->getTabName(index, true));
        auto *button = new QPushButton(tabsContent);
        button->setObjectName(stem + QStringLiteral("btn"));
        // The index is captured by value, as the loop variable is gone by the time the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, index]() {
            const std::string step = "TVCChat Dialog Tab Click To Index " + helper()->getTabName(index);
            TVC_UI_STEP(kModule, step.c_str(), "Click");
            changedSelectIndex(index);
        });
        tabLayout->addWidget(button);
        button->hide();
        tab.button = button;
        // An empty record gives the URL for no particular channel. For Twitch and YouTube
        // refreshRemoteChatUrl replaces it once a selected channel's record is at hand.
        tab.url = helper()->getChatUrl(index, {});
        // Tabs in this index range get a style sheet built from the object name and stem instead
        // of a text, so the object name must be set before this point.
        if (index >= TVCChatHelper::Twitch && index <= TVCChatHelper::KeltoShopping)
            button->setStyleSheet(helper()->getTabStyleSheet(button->objectName(), stem));
        else
            button->setText(QString::fromStdString(helper()->getTabName(index)));
        tabs.push_back(tab);
    }
    updateRtmpPlaceholderText();
    // The expanding spacer takes the spare width at the end of the row and keeps the tabs to the
    // left.
    tabSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    tabLayout->addItem(tabSpacer);
    // Set directly, since no page is to be shown yet. Other's button is never made visible, so
    // refreshTabSelection cannot choose it; the first refresh therefore always sees a change of
    // index and shows a page.
    setSelectIndex(TVCChatHelper::Other);
    // Queued so that the first refresh runs after the constructor has finished and its signals are
    // connected.
    QMetaObject::invokeMethod(this, &TVCChatDialog::refreshUI, Qt::QueuedConnection);
}

void TVCChatDialog::buildPlaceholder(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // This spacer and the one at the end share the spare height, which centres the image, text and
    // button vertically.
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Expanding));
    auto *image = new QLabel(page);
    image->setObjectName(QStringLiteral("chatPlaceImageLabel"));
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    placeholderTextLabel = new QLabel(page);
    placeholderTextLabel->setObjectName(QStringLiteral("rtmpPlaceTextLabel"));
    placeholderTextLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    placeholderTextLabel->setWordWrap(true);
    layout->addWidget(placeholderTextLabel);
    auto *source = new QPushButton(TVCApplication::LocaleText("Chat.SourceButton.NoPlatform"), page);
    source->setObjectName(QStringLiteral("chatSourceButton"));
    connect(source, &QPushButton::clicked, this, [] {
        if (TVCMainWindow *main = TVCMainWindow::Get())
            main->AddSource("talvo_chat_source");
    });
    layout->addWidget(source, 0, Qt::AlignHCenter);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Expanding));
}

void TVCChatDialog::updateRtmpPlaceholderText()
{
    if (placeholderTextLabel)
        placeholderTextLabel->setText(helper()->getRtmpPlaceholderText());
}

// ---- the tab row

void TVCChatDialog::refreshUI()
{
    // An empty vector is refused here because the steps below index it with fixed constants such
    // as All.
    if (tvc_get_app_exiting() || tabs.empty()) {
        TVC_INFO(kModule, "%s", "refreshUI stoped, because mainview is closing");
        return;
    }
    updateRtmpPlaceholderText();
    // While a broadcast is live the row stays as it is, except for the first refresh.
    if (!firstRefresh && TVCPlatformApi::instance()->getLiveStatus() == TVCPlatformApi::Living)
        return;
    firstRefresh = false;
    // The order matters: the selection and the spacing both depend on the button visibility that
    // refreshTabButtons sets first.
    refreshTabButtons();
    refreshTabSelection();
    adjustTabSpacing();
    // Comes last because it reads the visibility settled above. A channel deselected since the
    // last refresh, for example, has its button hidden by refreshTabButtons and loses its browser
    // here.
    for (size_t index = 0; index < tabs.size(); ++index)
        if (tabs[index].browserCreated && tabs[index].button->isHidden())
            channelRemoveToDeleteCef(int(index));
}

void TVCChatDialog::refreshTabButtons()
{
    // All buttons are hidden first, so a platform that has left the selection needs no handling of
    // its own.
    for (ChatTabInfo &tab : tabs)
        tab.button->hide();
    const auto selected = TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    for (const QVariantMap &record : selected) {
        if (record.isEmpty())
            continue;
        const int index = helper()->getPlatformIndex(record);
        // These two indexes never get a visible tab, and they are left out of the count in
        // refreshTabSelection as well.
        if (index == TVCChatHelper::Rtmp || index == TVCChatHelper::Other)
            continue;
        // A record without a status counts as -1, which keeps its button hidden.
        const int userStatus = record.value(QStringLiteral("user_status"), -1).toInt();
        refreshRemoteChatUrl(index, record, false);
        // If two records map to the same platform, the later one decides whether the button shows.
        tabs[index].button->setVisible(userStatus == 1);
    }
}

void TVCChatDialog::refreshTabSelection()
{
    // Counts selected channels whatever their user status, so the count can exceed the visible
    // platform tabs. With two channels selected and only one at status 1, count is 2 and the row
    // shows All and one platform.
    int count = 0;
    bool videoService = false;
    const auto selected = TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    for (const QVariantMap &record : selected) {
        const int index = helper()->getPlatformIndex(record);
        if (record.isEmpty() || index == TVCChatHelper::Rtmp || index == TVCChatHelper::Other)
            continue;
        ++count;
        videoService = videoService || index == TVCChatHelper::Zorbi;
    }
    onePlatformSourceButton->setVisible(count == 1 && !videoService);
    tabs[TVCChatHelper::All].button->setVisible(count > 1);
    int target = selectIndex;
    if (count == 0) {
        target = TVCChatHelper::Rtmp;
    } else if (count >= 2 && !tabs[TVCChatHelper::All].browserCreated) {
        // Several channels bring All to the front only while it has no browser. Once that page has
        // been made, later refreshes keep the user's tab as long as its button is visible.
        target = TVCChatHelper::All;
    } else if (target < 0 || target >= int(tabs.size()) || tabs[target].button->isHidden()) {
        // The current tab is out of range or hidden, so the first visible button in index order is
        // taken, and All when there is none.
        target = TVCChatHelper::All;
        for (size_t index = 0; index < tabs.size(); ++index) {
            if (!tabs[index].button->isHidden()) {
                target = int(index);
                break;
            }
        }
    }
    // Returns at once when the target is already selected, so a routine refresh leaves the shown
    // page alone.
    changedSelectIndex(target);
    titleWidget->setHidden(count == 0);
}

int TVCChatDialog::visibleTabCount() const
{
    // isHidden reads each button's own hidden flag, so the count holds while the window or the
    // title row is hidden; isVisible would give 0 then.
    return int(std::count_if(tabs.begin(), tabs.end(), [](const ChatTabInfo &tab) { return !tab.button->isHidden(); }));
}

void TVCChatDialog::adjustTabSpacing()
{
    const int visible = visibleTabCount();
    // Six or more tabs in a window under 350 units wide close up from a spacing of 10 to 1, which
    // saves 45 units over the five gaps between six tabs, before DPI scaling.
    const bool narrow = visible >= 6 && frameGeometry().width() < TVCDpiHelper::calculate(this, 350);
    tabLayout->setSpacing(TVCDpiHelper::calculate(this, narrow ? 1 : 10));
    QMargins margins = titleLayout->contentsMargins();
    margins.setLeft(TVCDpiHelper::calculate(this, visible > 1 ? 5 : 10));
    titleLayout->setContentsMargins(margins);
}

void TVCChatDialog::setSelectIndex(int index)
{
    // Must be stored before updateFontBtnStatus, which reads it.
    selectIndex = index;
    updateFontBtnStatus();
    // Only a page whose browser has been made is told here; for a new one showTab does it right
    // after creation.
    if (index >= 0 && index < int(tabs.size()) && tabs[index].browserCreated)
        helper()->notifyTabShown(index);
}

void TVCChatDialog::changedSelectIndex(int index)
{
    if (index == selectIndex)
        return;
    setSelectIndex(index);
    const int visible = visibleTabCount();
    for (size_t i = 0; i < tabs.size(); ++i) {
        QPushButton *button = tabs[i].button;
        // With one visible tab every button gets "onlyOne"; with three visible and index 2 chosen,
        // button 2 gets "select" and the others "normal". A style sheet does not react to a
        // changed property by itself, so the style is refreshed after each change.
        button->setProperty("status", visible <= 1 ? "onlyOne" : (int(i) == index ? "select" : "normal"));
        refreshStyle(button);
    }
    TVC_INFO(kModule, "TVCChat Dialog Tab Switch To Index %s", helper()->getTabName(index).c_str());
    // removeWidget leaves a page a child of the stack, so this finds pages shown earlier too, and
    // they are deleted along with the stack. Children that are top-level windows are not pages and
    // are left alone.
    for (QWidget *child : stackedWidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        stackedWidget->removeWidget(child);
        child->hide();
    }
    // Queued so that the click or refresh returns before a browser has to be made.
    QMetaObject::invokeMethod(this, [this, index]() { showTab(index); }, Qt::QueuedConnection);
}

void TVCChatDialog::showTab(int index)
{
    if (tabs.empty() || index < 0 || index >= int(tabs.size()))
        return;
    ChatTabInfo &tab = tabs[index];
    if (!tab.widget && helper()->isSupportedPlatform(index) && !tab.browserCreated) {
        // Set before the attempt and left set when it yields no browser, so a failure is not
        // repeated at each showing; channelRemoveToDeleteCef clears it.
        tab.browserCreated = true;
        tab.widget = createCefWidget(index);
        // A page made after the tab was chosen learns it once loaded (its "onReady" script).
        if (tab.widget)
            helper()->notifyTabShown(index);
    }
    if (tab.widget) {
        showTabWidget(index);
        nudgeWindowSize();
    }
}

void TVCChatDialog::showTabWidget(int index)
{
    for (QWidget *child : stackedWidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            stackedWidget->removeWidget(child);
    QWidget *widget = tabs[index].widget;
    // Adding the page makes the stack its parent and so its owner; until then it had none.
    stackedWidget->addWidget(widget);
    stackedWidget->setCurrentWidget(widget);
    widget->show();
    TVCDpiHelper::dpiDynamicUpdate(widget, true);
}

void TVCChatDialog::nudgeWindowSize()
{
    // Grows the window by one pixel and back, say 752 to 753 to 752, so that a real resize reaches
    // the page; a resize to the present size would have no effect. The window is frameless, so its
    // frame size equals its size.
    const QSize size = frameSize();
    resize(size.width(), size.height() + 1);
    resize(size);
}

QWidget *TVCChatDialog::createCefWidget(int index)
{
    const std::string name = helper()->getTabName(index);
    if (!helper()->isSupportedPlatform(index))
        return nullptr;
    if (!cef) {
        TVC_INFO(kModule, "TVCChat Dialog %s create cef with new url, but failed, the cef is nullptr", name.c_str());
        return nullptr;
    }
    TVC_INFO(kModule, "TVCChat Dialog %s create cef with new url", name.c_str());
    // The cookie manager is looked up by panel name. All has no platform of its own and uses a
    // fixed name. The member holds only the one looked up last.
    const QString panel = index == TVCChatHelper::All ? QStringLiteral("KELTO TV") : helper()->getTabPlatformName(index);
    cookieManager = GetPanelCookieManager(panel);
    const std::string &url = tabs[index].url;
    QCefWidget *browser = cef->createWidget(nullptr, url, helper()->getChatScript(index).toStdString(), cookieManager, {},
                                            false, QColor(30, 30, 31, 255), std::string(), true);
    if (!browser)
        return nullptr;
    // Stored at once, so that the page can be judged local or not before its first urlChanged
    // arrives.
    browser->setProperty(kPageUrlProperty, QString::fromStdString(url));
    // String-based connections are checked at run time only. Renaming the slot or changing its
    // parameters still compiles, but leaves the signal unconnected.
    connect(browser, SIGNAL(urlChanged(QString)), this, SLOT(onPageUrlChanged(QString)));
    // Only tabs with a local chat page get the message connection; messages from the other tabs'
    // pages have no receiver here.
    if (helper()->isLocalChatPage(index)) {
        browser->installEventFilter(this);
        connect(browser, SIGNAL(msgRecevied(QString, QString)), this, SLOT(onPageMessage(QString, QString)));
    }
    return browser;
}

void TVCChatDialog::channelRemoveToDeleteCef(int index)
{
    if (index < 0 || index >= int(tabs.size()))
        return;
    ChatTabInfo &tab = tabs[index];
    // The URL and the flag are reset even where no browser exists, so a tab whose creation failed
    // can try again. The next showTab then builds a new browser from this URL, or from a newer one
    // set meanwhile.
    tab.url = helper()->getChatUrl(index, {});
    tab.browserCreated = false;
    QCefWidget *browser = browserOf(tab.widget);
    if (!browser)
        return;
    // Cleared before the delete, so that code run while the browser is torn down finds a tab
    // without a page.
    tab.widget = nullptr;
    stackedWidget->removeWidget(browser);
    delete browser;
    TVC_INFO(kModule, "TVCChat DialogTVCChatDialog::channelRemoveToDeleteCef index:%s", helper()->getTabName(index).c_str());
}

void TVCChatDialog::setTabUrl(int index, const std::string &url, bool force)
{
    if (tabs.empty() || index < 0 || index >= int(tabs.size()))
        return;
    ChatTabInfo &tab = tabs[index];
    // An unchanged URL is skipped unless forced, which keeps repeated refreshes from reloading the
    // chat.
    if (url == tab.url && !force)
        return;
    // Stored even without a browser; createCefWidget loads it when the tab is first shown.
    tab.url = url;
    if (QCefWidget *browser = browserOf(tab.widget)) {
        browser->setProperty(kPageUrlProperty, QString::fromStdString(url));
        browser->setURL(url);
        // The URL is set a second time after 100 ms. The browser is the timer's context object and
        // is guarded as well, so the call is dropped if the browser is deleted in between.
        QPointer<QCefWidget> guard(browser);
        QTimer::singleShot(100, browser, [guard, url]() {
            if (guard)
                guard->setURL(url);
        });
        TVC_INFO(kModule, "TVCChat Dialog %s set new url", helper()->getTabName(index).c_str());
    }
}

void TVCChatDialog::refreshRemoteChatUrl(int index, const QVariantMap &record, bool force)
{
    if (index == TVCChatHelper::Twitch || index == TVCChatHelper::YouTube)
        setTabUrl(index, helper()->getChatUrl(index, record), force);
}

// ---- font button

void TVCChatDialog::updateFontBtnStatus()
{
    if (!fontButton)
        return;
    const int visible = visibleTabCount();
    const bool remote = (selectIndex == TVCChatHelper::Twitch || selectIndex == TVCChatHelper::YouTube)
                        && !helper()->isLocalChatPage(selectIndex);
    // A remote page as the only tab hides the button altogether; among several tabs it stays in
    // view but disabled. Both cases emit fontBtnDisabled, which closes an open zoom popup.
    if (visible == 1 && remote) {
        fontButton->hide();
        emit fontBtnDisabled();
        return;
    }
    fontButton->show();
    const bool enabled = helper()->isLocalChatPage(selectIndex) && !remote;
    fontButton->setEnabled(enabled);
    if (!enabled)
        emit fontBtnDisabled();
}

void TVCChatDialog::fontZoomButtonClicked()
{
    // The dialog is the timer's context object, so no popup appears if the dialog is destroyed
    // within the 200 ms.
    QTimer::singleShot(200, this, [this]() {
        auto *popup = new TVCChatFontZoomFrame(fontButton, stackedWidget);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        // Flags are set before show because changing them hides a widget that is already visible.
        popup->setWindowFlags(Qt::Popup | Qt::NoDropShadowWindowHint);
        connect(this, &TVCChatDialog::fontBtnDisabled, popup, &QWidget::close);
        popup->show();
    });
}

// ---- toasts

void TVCChatDialog::createToast()
{
    // An open toast is reused and its timer is not restarted: a text set after 4 s stays for about
    // 1 s more.
    if (toastLabel)
        return;
    toastLabel = new QLabel(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    toastLabel->setObjectName(QStringLiteral("labelToast"));
    toastLabel->setAlignment(Qt::AlignCenter);
    toastLabel->setWordWrap(true);
    // Closing, by button or timer, deletes the label and so nulls the QPointer, which is how the
    // other methods know that no toast is open.
    toastLabel->setAttribute(Qt::WA_DeleteOnClose);
    toastLabel->show();
    toastLabel->raise();
    auto *close = new QPushButton(toastLabel);
    close->setObjectName(QStringLiteral("pushButtonClear"));
    close->show();
    QLabel *label = toastLabel;
    connect(close, &QPushButton::clicked, label, &QLabel::close);
    QTimer::singleShot(5000, label, &QLabel::close);
}

void TVCChatDialog::adjustToastGeometry()
{
    if (!toastLabel)
        return;
    // The toast is a window of its own and does not follow the dialog, so it is placed in global
    // coordinates again after each move or resize. At scale 1 a stack 545 wide gives a toast of
    // 525 by 53, with its close button at x = 504.
    const int margin = TVCDpiHelper::calculate(this, 10);
    toastLabel->setFixedSize(stackedWidget->width() - 2 * margin, TVCDpiHelper::calculate(this, 53));
    toastLabel->move(stackedWidget->mapToGlobal(QPoint(margin, margin)));
    if (auto *close = toastLabel->findChild<QPushButton *>(QStringLiteral("pushButtonClear")))
        close->move(toastLabel->width() - TVCDpiHelper::calculate(this, 21), TVCDpiHelper::calculate(this, 5));
}

void TVCChatDialog::showUnsupportedToast()
{
    // A toast raised while the window is hidden is remembered and left to showEvent.
    if (isHidden()) {
        pendingToast = true;
        return;
    }
    pendingToast = false;
    QString text;
    if (!helper()->getUnsupportedToastText(text))
        return;
    createToast();
    toastLabel->setText(text);
    adjustToastGeometry();
}

void TVCChatDialog::facebookPrivateChatChanged(bool oldPrivate, bool newPrivate)
{
    // Only the change from public to private raises the toast. Any other combination, no change
    // included, removes an open one, whatever its text.
    if (!oldPrivate && newPrivate) {
        createToast();
        toastLabel->setText(QCoreApplication::translate("TVCChatDialog", "facebook.living.chat.Private"));
        adjustToastGeometry();
    } else if (toastLabel) {
        toastLabel->deleteLater();
    }
}

// ---- events

bool TVCChatDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        adjustToastGeometry();
    if (watched == fontButton && event->type() == QEvent::Leave)
        refreshStyle(fontButton);
    return TVCDialogView::eventFilter(watched, event);
}

void TVCChatDialog::wheelEvent(QWheelEvent *event)
{
    // Only the sign is used below: a turn away from the user moves the row 50 to the left, the
    // opposite turn 50 to the right. The scroll bar keeps the value within its range.
    const int steps = int(std::lround(event->angleDelta().y() / 8.0));
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    bar->setValue(bar->value() + (steps > 0 ? -50 : 50));
    event->accept();
}

void TVCChatDialog::resizeEvent(QResizeEvent *event)
{
    TVCDialogView::resizeEvent(event);
    // tabLayout is null until initUi runs, and the constructor resizes the window before that.
    if (tabLayout)
        adjustTabSpacing();
}

void TVCChatDialog::closeEvent(QCloseEvent *event)
{
    TVC_INFO(kModule, "%s", "TVCChat DialogTVCChatDialog::closeEvent");
    // Closing only hides the window, so the tabs and their browsers are kept for the next show;
    // ignoring the event stops Qt from closing it.
    hide();
    event->ignore();
}

void TVCChatDialog::showEvent(QShowEvent *event)
{
    TVC_INFO(kModule, "%s", "TVCChat DialogTVCChatDialog::showEvent");
    TVCDialogView::showEvent(event);
    adjustTabSpacing();
    emit chatShowOrHide(true);
    if (selectIndex >= 0 && selectIndex < int(tabs.size())) {
        QCefWidget *browser = browserOf(tabs[selectIndex].widget);
        // A pending toast is shown only over a browser page. While the placeholder is selected,
        // pendingToast stays set for a later show.
        if (browser && !browser->isHidden()) {
            nudgeWindowSize();
            if (pendingToast)
                showUnsupportedToast();
        }
    }
}

void TVCChatDialog::hideEvent(QHideEvent *event)
{
    TVC_INFO(kModule, "%s", "TVCChat DialogTVCChatDialog::hideEvent");
    TVCDialogView::hideEvent(event);
    emit chatShowOrHide(false);
    // The toast would otherwise stay on the screen without the dialog, being a separate window.
    if (toastLabel)
        toastLabel->deleteLater();
}

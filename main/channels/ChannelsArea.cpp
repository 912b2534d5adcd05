/*
 * Shows the stored channels as a row of cards and keeps the row in step with the store. Store
 * signals arrive over queued connections, so the work runs from the event loop after the emitter
 * has gone on, and handlers look up the current record again. The first build makes one card per
 * event and enables the area at the end. After that, the broadcast state and the hold flag decide
 * which parts can be used, while named timers and one refresh timer merge bursts of changes into
 * single updates.
 */
#include "ChannelsArea.h"

#include "ChannelCard.h"
#include "ChannelCommonFunctions.h"
#include "TVCAddingFrame.h"
#include "ChannelOperations.h"
#include "ChannelsAddWin.h"
#include "DefaultPlatformsAddList.h"
#include "GoLivePannel.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "app-state.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "frontkit-interface.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

using namespace ChannelData;

using HotKeyLockerPtr = QSharedPointer<HotKeyLocker>;
// Needed for QVariant::fromValue in applyHoldLock, which keeps the lock in a QVariant.
Q_DECLARE_METATYPE(HotKeyLockerPtr)

namespace {

const char kModule[] = "Channels";

// One area per process: the refresh timer and the hotkey lock are kept once.
QPointer<QTimer> g_uiRefreshTimer;
// Holds the hotkey lock for as long as the hold lasts. Clearing it drops this reference to the
// lock.
QVariant g_hotkeyLocker;

// Returns the object it names, so creating, naming and assigning fit in one expression.
template<typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QHBoxLayout *bareRow(QWidget *parent, const char *name, int spacing = 0)
{
    // Giving the layout its parent installs it there, which is why other code can later reach it
    // through layout() on the frame.
    auto *layout = named(new QHBoxLayout(parent), name);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

TVCChannelsArea::TVCChannelsArea(QWidget *parent) : QFrame(parent)
{
    qRegisterMetaType<HotKeyLockerPtr>("HotKeyLockerPtr");
    // The form has to come first: the header, the add list, the go-live panel and the scroll
    // buttons all go into frames and layouts made there.
    createForm();
    createHeader();
    addFrame->layout()->addWidget(new DefaultPlatformsAddList(addFrame));
    goLivePannel = new GoLivePannel(tailFrame);
    tailFrame->layout()->addWidget(goLivePannel);
    createScrollButtons();

    midFrame->setAttribute(Qt::WA_Hover);
    midFrame->installEventFilter(this);
    addFrameInvisible->hide();
    connect(gotoAddWinButton, &QPushButton::clicked, this, []() { showChannelsSettings(0); });

    loadingFrame = named(new TVCAddingFrame(midFrame), "LoadingFrame");
    loadingFrame->setText(tr("Channels.Loading"));
    loadingFrame->setSourceImagePath(channel_data::g_loadingPixPath);
    loadingFrame->hide();
    loadingFrame->installEventFilter(this);

    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    connect(store, &TVCChannelDataAPI::channelAdded, this, &TVCChannelsArea::addChannel, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::channelRemoved, this, &TVCChannelsArea::removeChannel, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::channelModified, this, &TVCChannelsArea::updateChannelUi, Qt::QueuedConnection);
    connect(
        store, &TVCChannelDataAPI::holdOnChannelArea, this,
        [this](bool hold) {
            // Both hold signals share one overlay. This one shows a bare 54 x 54 picture, while
            // the adding hold below widens it to 200 x 54 for its text.
            if (hold) {
                loadingFrame->setText(QString());
                loadingFrame->resize(TVCDpiHelper::calculate(this, QSize(54, 54)));
            }
            showHold(hold);
        },
        Qt::QueuedConnection);
    connect(
        store, &TVCChannelDataAPI::addingHold, this,
        [this](bool hold) {
            if (hold) {
                loadingFrame->setText(tr("Channels.Adding"));
                loadingFrame->resize(TVCDpiHelper::calculate(this, QSize(200, 54)));
            }
            showHold(hold);
        },
        Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::holdOnGolive, goLivePannel, &GoLivePannel::holdOnGolive, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::sigAllClear, this, &TVCChannelsArea::clearAll, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::liveStateChanged, this, [this](int) { delayApplyLiveState(); },
            Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::toDoinitialize, this, [this]() { beginInitialize(); }, Qt::QueuedConnection);
    connect(this, &TVCChannelsArea::sigNextInitialize, this, &TVCChannelsArea::initializeNextStep,
            Qt::QueuedConnection);
    connect(
        store, &TVCChannelDataAPI::networkInvalidOcurred, this,
        []() {
            // The signal is queued and may arrive when the program is already ending, when no
            // alert should open.
            if (!tvc_get_app_exiting())
                showChannelErrorAlert();
        },
        Qt::QueuedConnection);

    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi, double oldDpi) {
        // Scales the overlay by the ratio of new to old: going from 96 to 144 turns 200 x 54 into
        // 300 x 81. An old value of 0 gives no ratio and is skipped.
        if (oldDpi > 0)
            loadingFrame->resize(loadingFrame->size() * (dpi / oldDpi));
    });
    // Stays disabled until endInitialize has all the cards in place.
    setEnabled(false);
}

TVCChannelsArea::~TVCChannelsArea()
{
    // The lock lives in a global that outlasts this object, so it has to be released by hand.
    g_hotkeyLocker.clear();
    // Set before the clear, because the deleter of each card reads it to choose between deleting
    // at once and deleting later.
    areaEnding = true;
    capsules.clear();
}

void TVCChannelsArea::createForm()
{
    setObjectName(QStringLiteral("ChannelsArea"));
    setWindowTitle(QStringLiteral("Frame"));
    setContextMenuPolicy(Qt::PreventContextMenu);
    auto *row = bareRow(this, "horizontalLayout_4");

    headerFrame = named(new QFrame(this), "HeaderFrame");
    bareRow(headerFrame, "HeaderLayout", 7);

    midFrame = named(new QFrame(this), "MidFrame");
    midFrameLayout = bareRow(midFrame, "MidFrameLayout");
    scrollArea = named(new QScrollArea(midFrame), "ChannelScrollArea");
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    contents = named(new QWidget, "scrollAreaWidgetContents");
    auto *contentsLayout = bareRow(contents, "horizontalLayout_5");
    addFrame = named(new QFrame(contents), "AddFrame");
    bareRow(addFrame, "horizontalLayout");
    normalDisFrame = named(new QFrame(contents), "NormalDisFrame");
    normalDisFrameLayout = bareRow(normalDisFrame, "NormalDisFrameLayout", 10);
    capsulesFrame = named(new QFrame(normalDisFrame), "CapsulesFrame");
    capsuleLayout = bareRow(capsulesFrame, "CapusuleLayout");
    normalDisFrameLayout->addWidget(capsulesFrame);
    addFrameInvisible = named(new QFrame(contents), "AddFrameInvisible");
    gotoAddWinButton = named(new QPushButton(addFrameInvisible), "GotoAddWinButton");
    bareRow(addFrameInvisible, "horizontalLayout_2", 10)->addWidget(gotoAddWinButton);
    contentsLayout->addWidget(addFrame);
    contentsLayout->addWidget(normalDisFrame);
    contentsLayout->addWidget(addFrameInvisible);
    // The scroll area takes ownership of the contents, which were made without a parent, once
    // their layout is complete.
    scrollArea->setWidget(contents);
    midFrameLayout->addWidget(scrollArea);

    tailFrame = named(new QFrame(this), "TailFrame");
    bareRow(tailFrame, "TailLayout");

    // The stretch factors 1 : 50 : 1 give nearly all spare width to the channel row.
    row->addWidget(headerFrame, 1);
    row->addWidget(midFrame, 50);
    row->addWidget(tailFrame, 1);
    retranslate();
}

void TVCChannelsArea::createHeader()
{
    myChannelsTxtBtn = named(new QPushButton(headerFrame), "MyChannelsTxtBtn");
    myChannelsTxtBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    myChannelsIconBtn = named(new QToolButton(headerFrame), "MyChannelsIconBtn");
    // The cast holds because bareRow gave this frame a QHBoxLayout.
    auto *header = static_cast<QHBoxLayout *>(headerFrame->layout());
    header->addWidget(myChannelsTxtBtn, 25);
    header->addWidget(myChannelsIconBtn, 1, Qt::AlignRight | Qt::AlignHCenter);

    menu = named(new QMenu(myChannelsIconBtn), "MyChannelsMenu");
    settingsAction = menu->addAction(tr("Channels.SettingChannels"));
    addAction = menu->addAction(tr("Channels.AddChannels"));
    refreshAction = menu->addAction(tr("Channels.RefreshChannels"));
    connect(settingsAction, &QAction::triggered, this, []() {
        TVC_UI_STEP(kModule, "My Channels Setting [menu] ", "Clicked");
        showChannelsSettings(0);
    });
    connect(addAction, &QAction::triggered, this, &TVCChannelsArea::showChannelsAdd);
    connect(refreshAction, &QAction::triggered, this, &TVCChannelsArea::refreshChannels);
    connect(myChannelsIconBtn, &QToolButton::clicked, this, [this]() {
        // Checked at each click, since channels can come and go between two openings of the menu.
        settingsAction->setEnabled(!TVCChannelDataAPI::getInstance()->isEmpty());
        // Opens the menu from the bottom centre of the icon: for a button 30 wide and 20 high,
        // that is the point (15, 20) inside it.
        menu->exec(myChannelsIconBtn->mapToGlobal(QPoint(myChannelsIconBtn->width() / 2, myChannelsIconBtn->height())));
    });
    retranslate();
}

void TVCChannelsArea::createScrollButtons()
{
    leftButton = named(new QPushButton(midFrame), "LeftButton");
    rightButton = named(new QPushButton(midFrame), "RightButton");
    // createForm has already put the scroll area in this layout, so index 0 places the left button
    // before it and adding places the right one after it.
    midFrameLayout->insertWidget(0, leftButton);
    midFrameLayout->addWidget(rightButton);
    for (QPushButton *button : {leftButton, rightButton}) {
        // Holding a button down repeats its click every 500 ms, and each click scrolls one more
        // step.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(500);
        button->setAutoRepeatInterval(500);
        button->hide();
    }
    connect(leftButton, &QPushButton::clicked, this, [this]() { scrollOneStep(true); }, Qt::DirectConnection);
    connect(rightButton, &QPushButton::clicked, this, [this]() { scrollOneStep(false); }, Qt::DirectConnection);
    scrollArea->verticalScrollBar()->setEnabled(false);
    // Takes up the space behind the cards, so that a short row stays at the left.
    normalDisFrameLayout->addStretch(10);
}

ChannelCapsule *TVCChannelsArea::getCapsule(const QString &uuid) const
{
    // Null when the uuid has no card. The map keeps ownership, so the pointer must not be kept
    // beyond the card's removal.
    return capsules.value(uuid).data();
}

// ---- the build of the cards

void TVCChannelsArea::beginInitialize()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // Cleared before refreshAddFrames, which would otherwise count no displayed cards yet and
    // offer the add button in place of the row.
    areaInitialized = false;
    refreshAddFrames();
    showHold(true);
    pendingRecords = store->sortChannelsForDisplay();
    // Matched by one endBusy in initializeNextStep, on the exit path or at the end of the list.
    store->beginBusy();
    // The signal is queued to this same object, so the event loop can handle other events between
    // two cards.
    emit sigNextInitialize();
}

void TVCChannelsArea::initializeNextStep()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (store->exiting) {
        store->endBusy();
        return;
    }
    // Makes one card per call. With three records, the first two calls emit the signal again and
    // the third finds the list empty and finishes. With no records, the first call goes straight
    // to the end.
    if (!pendingRecords.isEmpty())
        createCapsule(pendingRecords.takeFirst());
    if (!pendingRecords.isEmpty()) {
        emit sigNextInitialize();
        return;
    }
    // Comes before endInitialize, because showHold(false) there does nothing unless the store is
    // idle.
    store->endBusy();
    endInitialize();
}

void TVCChannelsArea::endInitialize()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    setEnabled(true);
    emit store->sigChannelAreaInialized();
    // Also delivered through the queue, so the alert for errors collected so far opens after this
    // method has returned.
    if (store->hasErrorInfos())
        emit store->networkInvalidOcurred();
    // The work this starts is delayed by at least 200 ms, so it already sees areaInitialized as
    // true.
    showHold(false);
    areaInitialized = true;
    store->removeCachedImages();
}

void TVCChannelsArea::createCapsule(const QVariantMap &record)
{
    // The shared pointer's deleter decides how a card goes. In normal running the card is detached
    // and left to the event loop, so one that is still handling an event is not destroyed under
    // it. While the area itself is ending, it is deleted directly.
    QSharedPointer<ChannelCapsule> capsule(new ChannelCapsule(this), [this](ChannelCapsule *card) {
        if (areaEnding) {
            delete card;
            return;
        }
        card->setParent(nullptr);
        card->deleteLater();
    });
    const QString uuid = getInfo(record, channel_data::g_channelUUID);
    capsule->setChannelID(uuid);
    int index = getInfo(record, channel_data::g_displayOrder, -1);
    // An order outside the row becomes -1, which insertWidget takes as the end: with three cards,
    // order 3 is still a valid position but 5 is appended.
    if (index < 0 || index > capsuleLayout->count())
        index = -1;
    capsuleLayout->insertWidget(index, capsule.data());
    capsules.insert(uuid, capsule);

    // A record without a display state counts as displayed.
    const bool displayed = getInfo(record, channel_data::g_displayState, true);
    if (displayed)
        capsule->updateUi();
    capsule->setVisible(displayed);

    // Logged for channels added later by an add command, not for the cards of the first build.
    if (areaInitialized && TVCChannelDataAPI::getInstance()->currentCmdType() == AddChannelCMD) {
        const QString text = QStringLiteral("Channel UI Added, ID:%1, sub ID:%2, order: %3, platform :%4 ")
                                 .arg(uuid, getInfo(record, channel_data::g_subChannelId))
                                 .arg(index)
                                 .arg(getInfo(record, channel_data::g_channelName));
        TVC_LOG_FLOW(TVC_LOG_INFO, kModule, channel_data::g_addChannelStep.toUtf8().constData(), "%s",
                     text.toUtf8().constData());
    }
}

// ---- store signals

void TVCChannelsArea::addChannel(const QString &channelUUID)
{
    const QVariantMap record = TVCChannelDataAPI::getInstance()->getChannelInfo(channelUUID);
    // The signal was queued, so the channel may have left the store in the meantime.
    if (record.isEmpty())
        return;
    createCapsule(record);
    ChannelCapsule *capsule = getCapsule(channelUUID);
    // Scrolls to the new card only when the user can see the result: the first build is over, the
    // card is shown, and the record is a leader or does not say.
    if (areaInitialized && capsule && !capsule->isHidden() && getInfo(record, channel_data::g_isLeader, true)) {
        updateScrollButtons(2);
        const int margin = TVCDpiHelper::calculate(this, 10);
        scrollArea->ensureWidgetVisible(capsule, margin, margin);
    }
}

void TVCChannelsArea::removeChannel(const QString &channelUUID)
{
    auto it = capsules.find(channelUUID);
    if (it == capsules.end())
        return;
    (*it)->hide();
    // Dropping the map's pointer runs the deleter from createCapsule. The card was hidden first,
    // so it leaves the row at once even though its deletion waits.
    capsules.erase(it);
    // The timer restarts at each removal, so removals at 0 and 150 ms lead to a single sort at 350
    // ms.
    delayTask("renumberChannels", [this]() { renumberChannels(); }, 200);
}

void TVCChannelsArea::renumberChannels()
{
    TVCChannelDataAPI::getInstance()->sortChannelsForDisplay();
}

void TVCChannelsArea::updateChannelUi(const QString &channelUUID)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // During a broadcast a card's visibility also depends on its check mark, so the whole row is
    // refreshed instead of this one card.
    if (store->isLiving()) {
        scheduleUiRefresh();
        return;
    }
    ChannelCapsule *capsule = getCapsule(channelUUID);
    if (!capsule)
        return;
    if (store->isChannelDisplayed(channelUUID)) {
        capsule->show();
        capsule->updateUi();
    } else {
        capsule->hide();
    }
}

void TVCChannelsArea::clearAll()
{
    capsules.clear();
}

void TVCChannelsArea::clearAllRTMP()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // Goes by the store alone: a card is dropped when its record no longer exists, whatever its
    // type. erase returns the next iterator, so the loop steps forward by hand only when a card is
    // kept.
    for (auto it = capsules.begin(); it != capsules.end();) {
        if (store->isChannelInfoExists(it.key()))
            ++it;
        else
            it = capsules.erase(it);
    }
}

// ---- hold, live state and the refresh of the row

void TVCChannelsArea::showHold(bool hold)
{
    holding = hold;
    if (hold) {
        // With the overlay already up, the parts are locked as well, so a repeated hold has
        // nothing left to do.
        if (loadingFrame->isVisible())
            return;
        centreOverlay();
        loadingFrame->start(200);
        loadingFrame->show();
        loadingFrame->raise();
        // Locks at once, whereas the release below is delayed.
        applyLiveState();
        return;
    }
    // A busy operation releases the hold itself when it ends.
    if (!TVCChannelDataAPI::getInstance()->isIdle())
        return;
    // In the ready state the controls come back after 200 ms and the overlay goes after 300 ms, so
    // it does not vanish over a row that is still locked.
    delayApplyLiveState();
    delayTask("hideOverlay", [this]() { hideOverlay(); }, 300);
}

void TVCChannelsArea::centreOverlay()
{
    QRect box = loadingFrame->contentsRect();
    box.moveCenter(midFrame->contentsRect().center());
    // move() places the widget's outer corner, so the offset of its contents is taken off again.
    // Without margins, a 200 x 54 overlay in a 600 x 60 frame goes to (200, 3).
    loadingFrame->move(box.topLeft() - loadingFrame->contentsRect().topLeft());
}

void TVCChannelsArea::hideOverlay()
{
    loadingFrame->hide();
    loadingFrame->stop();
}

void TVCChannelsArea::delayApplyLiveState()
{
    delayTask("applyLiveState", [this]() { applyLiveState(); }, 200);
}

void TVCChannelsArea::applyLiveState()
{
    // The ready state leaves the decision to the hold flag. Once a stream has started, the row is
    // usable again but the menu button stays locked until the ready state returns without a hold.
    // States not listed change nothing.
    switch (TVCChannelDataAPI::getInstance()->currentBroadcastState()) {
    case ReadyState:
        applyHoldLock();
        break;
    case BroadcastGo:
        myChannelsIconBtn->setEnabled(false);
        midFrame->setEnabled(false);
        break;
    case StreamStarted:
        scheduleUiRefresh();
        midFrame->setEnabled(true);
        break;
    case StopBroadcastGo:
        midFrame->setEnabled(false);
        break;
    default:
        break;
    }
}

void TVCChannelsArea::applyHoldLock()
{
    if (!holding) {
        scheduleUiRefresh();
        midFrame->setEnabled(true);
        myChannelsIconBtn->setEnabled(true);
        tailFrame->setEnabled(true);
        g_hotkeyLocker.clear();
        return;
    }
    myChannelsIconBtn->setEnabled(false);
    midFrame->setEnabled(false);
    tailFrame->setEnabled(false);
    // The new lock is created before the assignment lets go of an earlier one, so a repeated hold
    // leaves no gap.
    g_hotkeyLocker = QVariant::fromValue(HotKeyLockerPtr(new HotKeyLocker));
}

void TVCChannelsArea::scheduleUiRefresh()
{
    // The timer is a child of the area, and the QPointer turns null with it, so a later area makes
    // its own timer.
    if (!g_uiRefreshTimer) {
        g_uiRefreshTimer = new QTimer(this);
        g_uiRefreshTimer->setSingleShot(true);
        connect(g_uiRefreshTimer, &QTimer::timeout, this, [this]() {
            // The order matters: the cards are shown or hidden first, then the frame that holds
            // them is chosen, and last the scroll buttons are set from the resulting width.
            updateCapsulesVisibility();
            refreshAddFrames();
            updateScrollButtons(areaInitialized ? 0 : 1);
        });
    }
    // Restarting the timer merges requests less than 200 ms apart into one refresh after the last
    // of them.
    g_uiRefreshTimer->start(200);
}

void TVCChannelsArea::updateCapsulesVisibility()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const bool living = store->isLiving();
    for (auto it = capsules.cbegin(); it != capsules.cend(); ++it) {
        ChannelCapsule *capsule = it->data();
        // During a broadcast only the checked cards among the displayed ones remain in the row.
        if (store->isChannelDisplayed(it.key()) && (!living || capsule->isChecked())) {
            capsule->show();
            capsule->updateUi();
        } else {
            capsule->hide();
        }
    }
}

bool TVCChannelsArea::refreshAddFrames()
{
    // Three states exclude each other: no channels at all shows the list of default platforms,
    // channels that are all hidden show the button to the settings, and otherwise the cards
    // appear. The result is true for the first state alone.
    if (TVCChannelDataAPI::getInstance()->isEmpty()) {
        addFrameInvisible->hide();
        normalDisFrame->hide();
        setScrollButtonsVisible(false);
        addFrame->show();
        return true;
    }
    // Skipped during the first build, when missing cards do not mean hidden channels.
    if (areaInitialized && displayedCapsuleCount() < 1) {
        normalDisFrame->hide();
        setScrollButtonsVisible(false);
        addFrame->hide();
        addFrameInvisible->show();
        return false;
    }
    addFrame->hide();
    addFrameInvisible->hide();
    normalDisFrame->show();
    setScrollButtonsVisible(true);
    return false;
}

int TVCChannelsArea::displayedCapsuleCount() const
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    int count = 0;
    for (auto it = capsules.cbegin(); it != capsules.cend(); ++it) {
        // Counts by the store's display state, not by the widgets, so a card hidden for being
        // unchecked during a broadcast still counts.
        if (store->isChannelDisplayed(it.key()))
            ++count;
    }
    return count;
}

// ---- scrolling

bool TVCChannelsArea::isScrollNeeded() const
{
    // Brings the contents to their current size before comparing, as cards may just have been
    // shown or hidden. Contents 620 wide in an area of 500 need scrolling.
    contents->adjustSize();
    return scrollArea->contentsRect().width() < contents->contentsRect().width();
}

void TVCChannelsArea::updateScrollButtons(int mode)
{
    const bool needed = isScrollNeeded();
    // Sets both buttons alike first. When scrolling is needed, the last call then disables the one
    // whose end has been reached.
    setScrollButtonsEnabled(needed);
    if (!needed)
        return;
    // Mode 1 brings the card at the left edge fully into view, mode 2 the one at the right edge,
    // and any other value keeps the position.
    if (mode == 1)
        ensureEdgeCapsuleVisible(true);
    else if (mode == 2)
        ensureEdgeCapsuleVisible(false);
    updateScrollButtonsEnabled();
}

void TVCChannelsArea::updateScrollButtonsEnabled()
{
    const QScrollBar *bar = scrollArea->horizontalScrollBar();
    rightButton->setEnabled(bar->value() != bar->maximum());
    leftButton->setEnabled(bar->value() != bar->minimum());
}

void TVCChannelsArea::setScrollButtonsVisible(bool visible)
{
    leftButton->setVisible(visible);
    rightButton->setVisible(visible);
}

void TVCChannelsArea::setScrollButtonsEnabled(bool enabled)
{
    leftButton->setEnabled(enabled);
    rightButton->setEnabled(enabled);
}

void TVCChannelsArea::ensureEdgeCapsuleVisible(bool left)
{
    const QRect box = scrollArea->contentsRect();
    // Probes a point 10 pixels in from the top corner on the chosen side, where a card cut off by
    // the edge would lie.
    const QPoint probe = left ? box.topLeft() + QPoint(10, 10) : box.topRight() + QPoint(-10, 10);
    QWidget *child = scrollArea->childAt(probe);
    // childAt returns the innermost widget, usually a part of a card, so the walk climbs through
    // its parents until it meets the card. If there is none, nothing moves.
    for (QWidget *w = child ? child->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *capsule = qobject_cast<ChannelCapsule *>(w)) {
            scrollArea->ensureWidgetVisible(capsule, 1, 1);
            return;
        }
    }
}

void TVCChannelsArea::scrollOneStep(bool left)
{
    // Lines up the card at the edge first, so the step starts from a whole card.
    ensureEdgeCapsuleVisible(left);
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    const int step = TVCDpiHelper::calculate(this, 200);
    // A left step from 100 with a step of 200 gives -100 and is raised to 0. At the other end the
    // scroll bar itself limits the value.
    const int value = qMax(0, left ? bar->value() - step : bar->value() + step);
    bar->setValue(value);
    updateScrollButtonsEnabled();
    TVC_UI_STEP("TVCChannelsArea", "Scroll", QByteArray::number(value).constData());
}

void TVCChannelsArea::wheelEvent(QWheelEvent *event)
{
    // Only the sign of the result matters: a usual notch of 120 gives 2.4, rounded to 2, and still
    // scrolls one step, to the left when positive. A small movement such as 20 rounds to 0 and is
    // passed on to the parent.
    const long steps = std::lround(event->angleDelta().y() / 50.0);
    if (steps == 0) {
        event->ignore();
        return;
    }
    scrollOneStep(steps > 0);
    event->accept();
}

bool TVCChannelsArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != midFrame && watched != loadingFrame)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        // Centres the overlay again when either the row or the overlay changes size. Moving it
        // sends no resize event, so this does not call itself again.
        const QSize room = midFrame->size() - loadingFrame->size();
        loadingFrame->move(std::lround(room.width() / 2.0), std::lround(room.height() / 2.0));
        if (watched == midFrame && areaInitialized)
            updateScrollButtons(1);
        // Ends the event here, so the frame's own resize handler does not run.
        return true;
    }
    if (event->type() == QEvent::Show && areaInitialized)
        updateScrollButtons(1);
    return QFrame::eventFilter(watched, event);
}

void TVCChannelsArea::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Waits until the first layout after showing has settled. With this as context, the call is
    // dropped if the area is destroyed before.
    QTimer::singleShot(200, this, [this]() { contents->adjustSize(); });
}

void TVCChannelsArea::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void TVCChannelsArea::retranslate()
{
    auto form = [](const char *text) { return QCoreApplication::translate("ChannelsArea", text); };
    gotoAddWinButton->setText(form("Channels.GotoAddWin"));
    // createForm calls this method before createHeader has made the button, hence the check.
    if (myChannelsTxtBtn)
        myChannelsTxtBtn->setText(form("Channels.MyChannel"));
}

// ---- commands

void TVCChannelsArea::refreshChannels()
{
    TVC_UI_STEP(kModule, "Refresh [menu] ", "Clicked");
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const auto records = store->getAllChannelInfo();
    bool clearsData = false;
    for (const QVariantMap &record : records) {
        // Looks for one platform channel whose live data a refresh would clear. The first match is
        // enough to ask the user, and anything but Yes leaves everything as it is.
        if (channel_data::g_platformsToClearData.contains(getInfo(record, channel_data::g_channelName)) &&
            getInfo(record, channel_data::g_data_type, 0) == PlatformChannel) {
            clearsData = true;
            break;
        }
    }
    if (clearsData) {
        const TVCAlertView::ButtonTexts buttons{{QDialogButtonBox::Yes, tr("RefreshChannel.DeleteLiveInfo.Alert.Refresh")},
                                                {QDialogButtonBox::Cancel, tr("Cancel")}};
        if (TVCAlertView::question(this, tr("Alert.Title"), tr("RefreshChannel.DeleteLiveInfo.Alert.Message"), buttons,
                                   QDialogButtonBox::Cancel) != QDialogButtonBox::Yes)
            return;
    }
    // Set before the signal, because a directly connected receiver runs inside the emit and would
    // otherwise miss it.
    store->refreshByUser = true;
    emit store->sigRefreshAllChannels();
}

void TVCChannelsArea::showChannelsAdd()
{
    TVC_UI_STEP(kModule, "add channels [Menu]", "Clicked");
    auto *window = new ChannelsAddWin(this);
    window->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // The window deletes itself when closed, so each opening makes a new one and no pointer is
    // kept.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *mainView = tvc_get_main_view();
    if (mainView)
        window->move(mainView->pos());
    window->show();
    if (mainView) {
        // Centred after show, when the window has its final size: at 1280 x 362 its corner goes
        // 640 left of and 181 above the main view's centre.
        const QPoint centre = mainView->mapToGlobal(mainView->rect().center());
        window->move(centre - QPoint(window->width() / 2, window->height() / 2));
    }
}

void TVCChannelsArea::delayTask(const QByteArray &name, const std::function<void()> &operation, int ms)
{
    QTimer *timer = delayTimers.value(name);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // The operation is bound when a name is first used. Later calls with that name just
        // restart the timer and ignore the operation passed in, so a name must stay with one
        // operation.
        connect(timer, &QTimer::timeout, this, operation);
        delayTimers.insert(name, timer);
    }
    timer->start(ms);
}

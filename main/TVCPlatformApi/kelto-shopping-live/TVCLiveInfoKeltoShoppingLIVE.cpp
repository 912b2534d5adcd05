/*
 * Drives the dialog in which a live broadcast is prepared or edited. The platform object holds the
 * stored record; the dialog copies it into currentInfo, paints the widgets from that copy, and
 * then asks the server for the category list and, for a live or scheduled broadcast, for fresh
 * data, which leads to a second paint. Picking an entry in the schedule menu replaces currentInfo,
 * while newLiveInfo keeps the unsaved new broadcast and loadedScheduleInfo keeps the schedule as
 * it was loaded, the baseline for finding edits. The form counts as submittable only when
 * isInputValid agrees, and the buttons are refreshed from it after edits and replies. Server
 * replies come back through guarded pointers, since the dialog may be gone by then.
 */
#include "TVCLiveInfoKeltoShoppingLIVE.h"
#include "TVCLiveInfoKeltoShoppingLIVE_p.h"

#include "KeltoShoppingLog_p.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCKeltoShoppingImageScaleProcessor.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"
#include "TVCLoadingComboBox.h"
#include "TVCNetworkMonitor.h"
#include "TVCPlatformApi.h"
#include "TVCShoppingCalenderCombox.h"
#include "TVCThemeManager.h"
#include "TVCThumbnailButton.h"
#include "VScrollArea.h"
#include "frontkit-channels.h"
#include "frontkit-mainwindow.h"
#include "frontkit-shopping.h"
#include "frontkit.h"
#include "live-objects.h"
#include "log-setup.h"
#include "link-opener.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using Type = TVCAPIKeltoShoppingType;

namespace {

using keltoshopping::liveInfoStatus;
using keltoshopping::uiText;
const char *kModule = keltoshopping::kLiveInfoDialogModule;

// False as well when there is no channel store, so callers need no null check of their own.
bool storeLiving()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    return store && store->isLiving();
}

using keltoshopping::isValidReceiver;

// Builds a label with a red asterisk behind the text. The translated text is placed inside HTML,
// so it has to be valid there; pre-wrap keeps its spaces and line breaks.
QString fieldText(const char *key)
{
    return QStringLiteral("<html><head/><body><p style='white-space: pre-wrap;'>%1<span "
                          "style='color:#c34151;font-weight:normal;'>*</span></p></body></html>")
        .arg(uiText(key));
}

} // namespace

// ---- the title row's guide link

GuideButton::GuideButton(const QString &value, bool iconFirst, QWidget *parent, const std::function<void()> &clicked)
    : QFrame(parent), clickCallback(clicked)
{
    setObjectName(QStringLiteral("guideButton"));
    setProperty("lang", tvc_get_current_language());
    setMouseTracking(true);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("guideButtonIcon"));
    icon->setAlignment(Qt::AlignCenter);
    // The two labels cover most of the frame, so tracking is switched on for them too; without it,
    // moves over a label with no button held would not be reported for that label.
    icon->setMouseTracking(true);
    auto *caption = new QLabel(value, this);
    caption->setObjectName(QStringLiteral("guideButtonText"));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setMouseTracking(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    if (iconFirst) {
        row->addWidget(icon);
        row->addWidget(caption);
    } else {
        row->addWidget(caption);
        row->addWidget(icon);
    }
}

// Mouse moves come in a stream, so an unchanged value returns before the recursive style refresh,
// which is the costly part.
void GuideButton::setHovered(bool value)
{
    if (hovered == value)
        return;
    hovered = value;
    tvc_flush_style_recursive(this, "hovered", hovered);
}

// Works like a button on a plain frame: a press arms it, and the release fires the callback only
// if it was armed and the pointer is still inside, so dragging out cancels the click. The event
// still goes on to QFrame::event afterwards, which means the callback must not delete this button
// directly.
bool GuideButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!pressed) {
            pressed = true;
            tvc_flush_style_recursive(this, "pressed", true);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (pressed) {
            pressed = false;
            tvc_flush_style_recursive(this, "pressed", false);
            if (rect().contains(static_cast<QMouseEvent *>(event)->pos()) && clickCallback)
                clickCallback();
        }
        break;
    case QEvent::MouseMove:
        // While a mouse button is held Qt keeps sending moves to the pressed widget even outside
        // its area, so the position is tested instead of taking a move as proof of hovering.
        setHovered(rect().contains(static_cast<QMouseEvent *>(event)->pos()));
        break;
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::Leave:
        setHovered(false);
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

GuideButton *tvc_new_guide_button(const QString &value, bool iconFirst, QWidget *parent,
                                  const std::function<void()> &clicked)
{
    return new GuideButton(value, iconFirst, parent, clicked);
}


// ---- construction

TVCLiveInfoKeltoShoppingLIVE::TVCLiveInfoKeltoShoppingLIVE(TVCPlatformBase *platform_, const QVariantMap &record,
                                                           QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper),
      shopping(qobject_cast<TVCPlatformKeltoShoppingLIVE *>(platform_)), channelRecord(record)
{
    ui = new Ui::TVCLiveInfoKeltoShoppingLIVE;
    imageScaleThread = new TVCTVCKeltoShoppingLIVEImageScaleThread;
    // The running flag is set before start(), so the new thread cannot get going ahead of it.
    imageScaleThread->setRunning(true);
    imageScaleThread->start(QThread::InheritPriority);

    dpiHelper.setCss(this, {TVCThemeManager::TVCDialogView, TVCThemeManager::TVCLiveInfoBase,
                            TVCThemeManager::TVCLiveInfoKeltoShoppingLIVE});
    dpiHelper.updateCssWithParent(this);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    TVC_INFO(kModule, "%s", "Kelto Shopping LIVE liveinfo Will show");
    if (shopping)
        shopping->liveInfoDialog = this;

    setWindowTitle(uiText("LiveInfo.liveinformation"));
    ui->setupUi(content(), dpiHelper);
    // setupUi was given content(), but the on_..._clicked slots belong to the dialog itself, so
    // they are wired here by object name. This has to follow setupUi, which creates the named
    // widgets.
    QMetaObject::connectSlotsByName(this);
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->thumbnaiBg, ui->scheCombox, ui->yearButton,
                                                             ui->hourButton, ui->minuteButton, ui->apButton,
                                                             ui->shareFirstObject, ui->shareSecondObject})
        dpiHelper.updateCssWithParent(widget);
    dpiHelper.setFixedSize(this, QSize(1220, 766));
    setHasCloseButton(false);

    // Must exist before loadPrepareInfo runs below, since refreshThumbnail can already show a
    // toast from there and showToast starts this timer without a check.
    toastTimer = new QTimer(this);
    toastTimer->setSingleShot(true);

    const QString language = tvc_get_current_language();
    // Only two forms reach the date button: a Korean language code as it is, and en-US for
    // everything else, so ja-JP also becomes en-US.
    ui->yearButton->setProperty("lang", language.startsWith(QLatin1String("ko")) ? language : QStringLiteral("en-US"));
    ui->thumbnailButton->setImageSize(QSize(170, 226));
    ui->guideLabel->setText(uiText("keltoshopping.liveinfo.choose.test.schedule.guide"));
    ui->guideLabel->show();

    // Comes before the loading steps further down, because it sets loadingOwner, which both
    // loadPrepareInfo and loadInitialData use to choose their path.
    initPrepareInfo();
    setupGuideArea();
    setupLabels();
    setupCategoryCombox();
    setupDatePickers();

    connect(ui->thumbnailButton, &TVCSelectImageButton::imageSelected, this, [this]() { updateButtonsEnabled(); });
    connect(ui->productWidget, &TVCLiveInfoKeltoShoppingLIVEProductList::productChangedOrUpdated, this,
            [this]() { updateButtonsEnabled(); });
    // The schedule cannot be changed once the broadcast is on air; setupDatePickers applies the
    // same condition to the time fields.
    ui->scheCombox->setButtonEnabled(liveInfoStatus() != TVCPlatformApi::Living);
    connect(ui->scheCombox, &QPushButton::pressed, this, &TVCLiveInfoKeltoShoppingLIVE::scheduleButtonClicked);
    connect(ui->scheCombox, &TVCScheduleCombox::menuItemClicked, this, &TVCLiveInfoKeltoShoppingLIVE::scheduleItemClick);
    // The guide text keeps its space when hidden, so the rows around it do not jump.
    QSizePolicy guidePolicy = ui->guideLabel->sizePolicy();
    guidePolicy.setRetainSizeWhenHidden(true);
    ui->guideLabel->setSizePolicy(guidePolicy);
    connect(ui->radioButton_allow, &QRadioButton::clicked, this, [this]() {
        TVC_UI_STEP(kModule, "KeltoShopping radioButton allow click", "Click");
        updateButtonsEnabled();
    });
    connect(ui->radioButton_disallow, &QRadioButton::clicked, this, [this]() {
        TVC_UI_STEP(kModule, "KeltoShopping radioButton disallow click", "Click");
        updateButtonsEnabled();
    });
    ui->productWidget->setScrollArea(ui->scrollArea);
    ui->productWidget->setIsLiving(storeLiving());
    // The bar's show and hide events are watched so that eventFilter can take its width out of the
    // right margin and give it back.
    watchedScrollBar = ui->scrollArea->verticalScrollBar();
    watchedScrollBar->installEventFilter(this);
    // All three connections are queued: the handlers run from the event loop after the emitting
    // platform code has returned, so the dialog is not covered or closed in the middle of that
    // code.
    if (shopping) {
        connect(shopping, &TVCPlatformKeltoShoppingLIVE::showLiveinfoLoading, this,
                [this]() { showLoading(content()); }, Qt::QueuedConnection);
        connect(shopping, &TVCPlatformKeltoShoppingLIVE::hiddenLiveinfoLoading, this, [this]() { hideLoading(); },
                Qt::QueuedConnection);
        connect(shopping, &TVCPlatformKeltoShoppingLIVE::closeDialogByExpired, this,
                [this]() {
                    // The product dialog is closed first, so that it does not stay open over a
                    // form that has already been rejected.
                    ui->productWidget->closeProductDialog();
                    reject();
                },
                Qt::QueuedConnection);
    }

    // First paint, from the local record alone. With false the products are marked as pending
    // until a server reply repaints with true, unless loadingOwner is set, in which case they are
    // shown at once.
    loadPrepareInfo(false);
    const bool preparing = liveInfoStatus() == TVCPlatformApi::PrepareLive;
    ui->rehearsalButton->setVisible(preparing);
    updateStepTitle(ui->okButton);
    loadInitialData();
    if (preparing) {
        // Removing the button and adding it again moves it to the end of the row, behind the
        // rehearsal button, which is visible only in this state.
        ui->bottomLayout->removeWidget(ui->okButton);
        ui->bottomLayout->addWidget(ui->okButton);
    }

    // Runs ahead of a DPI change. The first show is left out, as the item images have not been
    // through a change yet.
    notifyDpiChangedBefore([this](bool firstShow) {
        if (!firstShow)
            ui->productWidget->shrinkItemImages();
    });
    // The margins and the toast's geometry are pixel values worked out for one DPI, so they have
    // to be computed again for the new one.
    dpiHelper.notifyDpiChanged(this, [this](double dpi, double, bool) {
        updateContentMargins(dpi);
        adjustToastGeometry();
        ui->productWidget->resetItemTitles();
    });
    dpiHelper.setDynamicContentsMargins(ui->verticalLayout, true);
    updateContentMargins(TVCDpiHelper::getDpi(this));
}

TVCLiveInfoKeltoShoppingLIVE::~TVCLiveInfoKeltoShoppingLIVE()
{
    // This frees only the struct of pointers; the widgets belong to the dialog's object tree and
    // live a little longer. The null set next is what the checks in updateButtonsEnabled,
    // eventFilter and keyPressEvent look for.
    delete ui;
    ui = nullptr;
    // Stops the worker; queued jobs are dropped, one in progress finishes.
    delete imageScaleThread;
    imageScaleThread = nullptr;
}

// Wider than the tests for Living alone that lock the schedule and time fields: a broadcast that
// has started but is not yet Living counts here too.
bool TVCLiveInfoKeltoShoppingLIVE::isLiveNow() const
{
    const int status = liveInfoStatus();
    return status == TVCPlatformApi::LiveStarted || status == TVCPlatformApi::Living;
}

void TVCLiveInfoKeltoShoppingLIVE::initPrepareInfo()
{
    if (shopping)
        currentInfo = shopping->getPrepareInfo();
    // True only for a new, unscheduled broadcast that is not on air. Such a record has no server
    // copy to refresh, so the category request alone owns the loading cover, and its products can
    // be shown from the local record.
    loadingOwner = !storeLiving() && currentInfo.isInstantLiving;
}

void TVCLiveInfoKeltoShoppingLIVE::setupGuideArea()
{
    auto *guideBackView = new QWidget(ui->nvtTitleWidget);
    guideBackView->setObjectName(QStringLiteral("guideBackView"));
    auto *row = new QHBoxLayout(guideBackView);
    row->setContentsMargins(0, 0, 25, 0);
    row->setSpacing(10);
    GuideButton *manage = tvc_new_guide_button(uiText("KeltoShoppingLive.LiveInfo.ScheNoProductGoToKST"), false,
                                               guideBackView, []() {
                                                   // Only a web page of the seller tool opens.
                                                   tvc_open_web_link(TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_LOGIN_ACT(),
                                                                     kModule);
                                               });
    manage->setObjectName(QStringLiteral("manageButton"));
    auto *line = new QWidget(guideBackView);
    line->setObjectName(QStringLiteral("lineView"));
    row->addWidget(manage);
    row->addWidget(line);
    row->addWidget(createResolutionButtonsFrame());
    // The stretch takes up the free width and so pushes the guide area to the right edge of the
    // title row.
    ui->horizontalLayout_3->addStretch(1);
    ui->horizontalLayout_3->addWidget(guideBackView);
}

void TVCLiveInfoKeltoShoppingLIVE::setupLabels()
{
    ui->liveTitleLabel->setText(fieldText("LiveInfo.base.Title"));
    ui->summaryLabel->setText(fieldText("keltoshopping.liveinfo.summary.title"));
    ui->categoryLabel->setText(fieldText("keltoshopping.liveinfo.category.title"));
    ui->dateLabel->setText(fieldText("keltoshopping.liveinfo.date.title"));
    ui->searchTitleLabel->setText(fieldText("keltoshopping.liveinfo.search.title"));
    ui->searchIcon->setToolTip(QStringLiteral("<qt>%1</qt>").arg(uiText("keltoshopping.liveinfo.search.hover.tip")));
    // Queued, since the handler may rewrite the text and open a modal warning, neither of which
    // should happen inside the edit's own change signal. The summary below is handled the same
    // way.
    connect(ui->lineEditTitle, &QLineEdit::textChanged, this, &TVCLiveInfoKeltoShoppingLIVE::onTitleTextChanged,
            Qt::QueuedConnection);
    connect(ui->summaryLineEdit, &QLineEdit::textChanged, this, &TVCLiveInfoKeltoShoppingLIVE::onSummaryTextChanged,
            Qt::QueuedConnection);
}

void TVCLiveInfoKeltoShoppingLIVE::setupCategoryCombox()
{
    // The names are fetched at each press, not once at setup, because the category list arrives
    // from the server after the dialog has been built.
    connect(ui->shareFirstObject, &QPushButton::pressed, this, [this]() {
        if (shopping)
            ui->shareFirstObject->showItems(shopping->getFirstCategoryNames());
    });
    // The index comes from the names shown by the handler above and is used directly on
    // getCategoryList(), so both must keep the same order. The range check covers a list that has
    // changed in between.
    connect(ui->shareFirstObject, &TVCLoadingCombox::clickItemIndex, this, [this](int index) {
        if (!shopping || index < 0 || index >= shopping->getCategoryList().size())
            return;
        const API::LiveCategory category = shopping->getCategoryList().at(index);
        ui->shareFirstObject->setComboxTitleData(category.displayName, category.id);
        ui->shareSecondObject->setEnabled(!category.children.isEmpty());
        // A second category belongs to its first one, so the old choice is dropped. If the new
        // first category has children, isInputValid fails until one of them is picked.
        ui->shareSecondObject->setComboxTitleData(uiText("keltoshopping.liveinfo.second.category.title"), QString());
        currentInfo.firstCategoryName = category.displayName;
        currentInfo.secondCategoryName.clear();
        updateButtonsEnabled();
    });
    connect(ui->shareSecondObject, &QPushButton::pressed, this, [this]() {
        if (shopping)
            ui->shareSecondObject->showItems(shopping->getSecondCategoryNames(ui->shareFirstObject->getComboxTitle()));
    });
    connect(ui->shareSecondObject, &TVCLoadingCombox::clickItemIndex, this, [this](int index) {
        if (!shopping)
            return;
        // The names are looked up again from the first category now shown, the same call that
        // filled the list, so the index fits as long as neither has changed.
        const QStringList names = shopping->getSecondCategoryNames(ui->shareFirstObject->getComboxTitle());
        if (index < 0 || index >= names.size())
            return;
        ui->shareSecondObject->setComboxTitleData(names.at(index), QString());
        currentInfo.secondCategoryName = names.at(index);
        updateButtonsEnabled();
    });
}

void TVCLiveInfoKeltoShoppingLIVE::setupDatePickers()
{
    const bool enabled = liveInfoStatus() != TVCPlatformApi::Living;
    for (TVCShoppingCalenderCombox *picker : {ui->yearButton, ui->hourButton, ui->minuteButton, ui->apButton})
        picker->setEnabled(enabled);
    // Queued: the popup runs its own loop, which must not nest inside the button's click.
    connect(ui->yearButton, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            ui->yearButton->showCalendar();
    }, Qt::QueuedConnection);
    connect(ui->hourButton, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            ui->hourButton->showHourList(ui->hourButton->text());
    }, Qt::QueuedConnection);
    connect(ui->minuteButton, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            ui->minuteButton->showMinuteList(ui->minuteButton->text());
    }, Qt::QueuedConnection);
    connect(ui->apButton, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            ui->apButton->showApList(ui->apButton->text());
    }, Qt::QueuedConnection);
    // Each picker writes its choice both to currentInfo and to its own button text. The text
    // matters as much as the field, because isScheduleModified compares the button texts.
    connect(ui->yearButton, &TVCShoppingCalenderCombox::clickDate, this, [this](const QDate &date) {
        currentInfo.startDate = date;
        ui->yearButton->setDate(date);
        // Local midnight of the chosen day is turned into the label. Its format has to match the
        // date text made by API::splitTimeStamp, or picking the same day again would count as an
        // edit.
        ui->yearButton->setText(API::toDateText(QDateTime(date, QTime(0, 0)).toSecsSinceEpoch()));
        updateButtonsEnabled();
    });
    connect(ui->hourButton, &TVCShoppingCalenderCombox::clickTime, this, [this](const QString &value) {
        currentInfo.hourText = value;
        ui->hourButton->setText(value);
        updateButtonsEnabled();
    });
    connect(ui->minuteButton, &TVCShoppingCalenderCombox::clickTime, this, [this](const QString &value) {
        currentInfo.minuteText = value;
        ui->minuteButton->setText(value);
        updateButtonsEnabled();
    });
    connect(ui->apButton, &TVCShoppingCalenderCombox::clickTime, this, [this](const QString &value) {
        const int index = getApIndex(value);
        // A text that is not among the button's AM/PM names gives -1 and is ignored, leaving the
        // earlier choice in place.
        if (index >= 0) {
            currentInfo.apIndex = index;
            ui->apButton->setText(value);
        }
        updateButtonsEnabled();
    });
    ui->horizontalLayout_8->setAlignment(Qt::AlignLeft);
    if (!tvc_get_current_language().startsWith(QLatin1String("ko"))) {
        // AM/PM after the time, except in Korean.
        ui->horizontalLayout_8->removeWidget(ui->apButton);
        // The position is looked up after the removal, since taking out a widget in front of the
        // minute button moves that button down by one.
        ui->horizontalLayout_8->insertWidget(ui->horizontalLayout_8->indexOf(ui->minuteButton) + 1, ui->apButton);
    }
    // The reverse of the guide label: a new broadcast has no date row, and the space closes up
    // when it is hidden.
    QSizePolicy policy = ui->dateItemWidget->sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    ui->dateItemWidget->setSizePolicy(policy);
}

// A visible scroll bar is paid for out of the right margin, so the content keeps its width whether
// or not the bar is there. With a side of 25 and a bar 8 pixels wide the right margin becomes 17.
void TVCLiveInfoKeltoShoppingLIVE::updateContentMargins(double dpi)
{
    const int side = TVCDpiHelper::calculate(dpi, 25);
    const QScrollBar *bar = ui->scrollArea->verticalScrollBar();
    const int right = bar && bar->isVisible() ? side - bar->width() : side;
    ui->verticalLayout->setContentsMargins(side, 0, right, 0);
}

// Follows the scroll bar as it comes and goes, changing the right margin only. The event is always
// handed on to the base class, so watching the bar does not alter its behaviour. The test of ui
// covers events that arrive once the destructor has cleared it.
bool TVCLiveInfoKeltoShoppingLIVE::eventFilter(QObject *watched, QEvent *event)
{
    if (watchedScrollBar && watched == watchedScrollBar && ui) {
        const int side = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), 24);
        QMargins margins = ui->verticalLayout->contentsMargins();
        if (event->type() == QEvent::Show) {
            margins.setRight(side - watchedScrollBar->width());
            ui->verticalLayout->setContentsMargins(margins);
        } else if (event->type() == QEvent::Hide) {
            margins.setRight(side);
            ui->verticalLayout->setContentsMargins(margins);
        }
    }
    return TVCLiveInfoBase::eventFilter(watched, event);
}

void TVCLiveInfoKeltoShoppingLIVE::keyPressEvent(QKeyEvent *event)
{
    // Enter is OK, and like OK does nothing while a chain runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && ui) {
        // The slot is called directly and not through a click, so the enabled and visible states,
        // which a click would respect, have to be tested here.
        if (ui->okButton->isEnabled() && ui->okButton->isVisible())
            on_okButton_clicked();
        // Enter stops here even when OK is disabled; passed on, it could reach the dialog's
        // default button handling.
        event->accept();
        return;
    }
    TVCLiveInfoBase::keyPressEvent(event);
}

// ---- data from the server at open

void TVCLiveInfoKeltoShoppingLIVE::loadInitialData()
{
    // With no platform object or no network there is no reply to wait for, so the products of the
    // local record are shown at once and no request is made.
    TVCNetworkMonitor *monitor = TVCNetworkMonitor::Instance();
    if (!shopping || (monitor && !monitor->IsInternetAvailable())) {
        ui->productWidget->setProducts(currentInfo.shoppingProducts, false);
        refreshCategoryCombox();
        updateButtonsEnabled();
        return;
    }
    // Exactly one path puts up the loading cover at this point: the category request for a new
    // broadcast, or refreshFromServer with its own cover for the other cases.
    if (loadingOwner)
        showLoading(content());
    else
        refreshFromServer();
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    shopping->requestCategoryList(
        [self](Type type, const QList<API::LiveCategory> &) {
            if (!self)
                return;
            // Hides only the cover put up for this request. In the other case it belongs to
            // refreshFromServer, whose reply may still be on its way.
            if (self->loadingOwner)
                self->hideLoading();
            // The boxes were painted before the names were known and may be disabled with the
            // stored name in them; now they can be checked against the real list and opened. This
            // runs on failure too, where the list may stay empty.
            self->refreshCategoryCombox();
            self->updateButtonsEnabled();
            if (type == Type::Failed)
                self->shopping->onApiError(Type::LoadCategoryListFailed, {});
        },
        this, isValidReceiver);
}

// Used when a refresh fails: the products stop being pending and those of the local record are
// shown, so the form is not left waiting for a reply.
void TVCLiveInfoKeltoShoppingLIVE::productFallback()
{
    ui->productWidget->setProductsPending(false);
    ui->productWidget->setProducts(currentInfo.shoppingProducts, false);
    updateButtonsEnabled();
}

// Picks the request by state: on air it asks for the living info, for a scheduled broadcast it
// asks for the schedule list, and for a new one it does nothing. Both replies take the cover down
// first, and then repaint on success or fall back to the local products.
void TVCLiveInfoKeltoShoppingLIVE::refreshFromServer()
{
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    if (storeLiving()) {
        showLoading(content());
        shopping->requestLivingInfo(
            false,
            [self](Type type, const API::KeltoShoppingLivingInfo &) {
                if (!self)
                    return;
                self->hideLoading();
                // The reply's own data is not used here; loadPrepareInfo reads the record again
                // from the platform object.
                if (type == Type::Success)
                    self->loadPrepareInfo(true);
                else
                    self->productFallback();
            },
            this, isValidReceiver);
        return;
    }
    if (currentInfo.isInstantLiving)
        return;
    showLoading(content());
    // The counter is shared with the schedule menu, so two requests from this dialog do not carry
    // the same number.
    ++requestSequence;
    shopping->requestScheduleList(
        [self](Type type, const QList<API::ScheduleInfo> &list, int, int) {
            if (!self)
                return;
            self->hideLoading();
            if (type == Type::Success)
                self->onScheduleRefreshReceived(list);
            else
                self->productFallback();
        },
        1, requestSequence, QString::fromLatin1(TVCPlatformKeltoShoppingLIVE::kLiveInfoListKey), this, isValidReceiver);
}

// Looks for the edited schedule in the fresh list by id. The result is written to the platform's
// record and not to currentInfo, because loadPrepareInfo starts by overwriting currentInfo from
// there; the write therefore has to come first.
void TVCLiveInfoKeltoShoppingLIVE::onScheduleRefreshReceived(const QList<API::ScheduleInfo> &list)
{
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [this](const API::ScheduleInfo &schedule) { return schedule.id == currentInfo.scheduleId; });
    if (found != list.cend()) {
        PrepareInfo info = shopping->getPrepareInfo();
        fillFromSchedule(info, *found);
        shopping->setPrepareInfo(info);
    } else {
        // Deleted on the service meanwhile: New is shown.
        shopping->resetLiveInfo();
    }
    loadPrepareInfo(true);
}

// ---- showing a record

void TVCLiveInfoKeltoShoppingLIVE::loadPrepareInfo(bool showProducts)
{
    if (shopping)
        currentInfo = shopping->getPrepareInfo();
    // Just one of the two side copies is filled and the other is blanked. A blank
    // loadedScheduleInfo has no schedule id, which scheduleItemClick reads as nothing to lose. A
    // blank newLiveInfo means that choosing New from a schedule starts with an empty form.
    if (currentInfo.isInstantLiving) {
        loadedScheduleInfo = PrepareInfo();
        newLiveInfo = currentInfo;
    } else {
        newLiveInfo = PrepareInfo();
        loadedScheduleInfo = currentInfo;
    }
    refreshTitle();
    refreshThumbnail();
    refreshDescription();
    refreshCategoryCombox();
    ui->productWidget->setIsScheduled(!currentInfo.isInstantLiving);
    ui->productWidget->setIsPlanning(currentInfo.isPlanningLive);
    // A new broadcast gets no product reply from the server, so its products are shown straight
    // away. Otherwise they stay pending on the first call, with false, and are set on the later
    // one, with true.
    if (loadingOwner) {
        ui->productWidget->setProductsPending(false);
        ui->productWidget->setProducts(currentInfo.shoppingProducts, true);
    } else {
        ui->productWidget->setProductsPending(!showProducts);
        if (showProducts)
            ui->productWidget->setProducts(currentInfo.shoppingProducts, false);
    }
    refreshDateTimeAndSchedule();
    refreshSearchable();
    updateButtonsEnabled();
}

// Repaints from currentInfo without reading the platform's record, unlike loadPrepareInfo.
// changeSchedule depends on this: its choice lives only in the dialog and would be overwritten by
// a reload.
void TVCLiveInfoKeltoShoppingLIVE::refreshUi()
{
    refreshTitle();
    refreshThumbnail();
    refreshDescription();
    refreshCategoryCombox();
    ui->productWidget->setIsScheduled(!currentInfo.isInstantLiving);
    ui->productWidget->setIsPlanning(currentInfo.isPlanningLive);
    const QList<API::ProductInfo> products = currentInfo.shoppingProducts;
    ui->productWidget->setProducts(products, false);
    refreshDateTimeAndSchedule();
    refreshSearchable();
    updateButtonsEnabled();
}

void TVCLiveInfoKeltoShoppingLIVE::refreshTitle()
{
    QString title = currentInfo.title;
    // An empty title gets a default with the user's nickname in place of %1. It goes into the edit
    // only, so currentInfo.title stays empty.
    if (title.isEmpty() && shopping)
        title = uiText("keltoshopping.liveinfo.default.title").replace(QStringLiteral("%1"), shopping->getUserInfo().nickname);
    truncateText(title, kTitleLimit);
    {
        // The title is already cut to the limit, so the change signal is held back; the callers
        // refresh the buttons themselves once all fields are painted.
        const QSignalBlocker blocker(ui->lineEditTitle);
        ui->lineEditTitle->setText(title);
    }
    // setText leaves the cursor at the end, which would scroll a long title so that its beginning
    // is out of sight.
    ui->lineEditTitle->setCursorPosition(0);
    ui->linkButton->setVisible(!currentInfo.isInstantLiving);
}

void TVCLiveInfoKeltoShoppingLIVE::refreshThumbnail()
{
    QString path = currentInfo.standByImagePath;
    QString scaled;
    // Prefers the scaled copy when one has been made. The shown path can then differ from the
    // stored one, which isScheduleModified allows for.
    if (shopping && !path.isEmpty() && shopping->findScaledImagePath(scaled, path))
        path = scaled;
    ui->thumbnailButton->setImagePath(path);
    // A test schedule cannot go on air, only be rehearsed, so the user is told when one is shown
    // during preparation; updateButtonsEnabled disables OK on the same condition.
    if (liveInfoStatus() == TVCPlatformApi::PrepareLive && !currentInfo.isInstantLiving
        && currentInfo.releaseLevel == QLatin1String("TEST"))
        showToast(uiText("keltoshopping.liveinfo.choose.test.schedule.toast"));
}

void TVCLiveInfoKeltoShoppingLIVE::refreshDescription()
{
    const QSignalBlocker blocker(ui->summaryLineEdit);
    ui->summaryLineEdit->setText(currentInfo.description);
}

// Paints both boxes in two modes. With no names to choose from, the stored name is shown as it is
// and the box is disabled. With names, a stored name that is not among them gives way to the
// placeholder, so the user has to choose again. On air both boxes stay disabled.
void TVCLiveInfoKeltoShoppingLIVE::refreshCategoryCombox()
{
    if (!shopping)
        return;
    const QString firstPlaceholder = uiText("keltoshopping.liveinfo.first.category.title");
    const QString secondPlaceholder = uiText("keltoshopping.liveinfo.second.category.title");
    const bool live = storeLiving();
    const QStringList firstNames = shopping->getFirstCategoryNames();
    if (firstNames.isEmpty()) {
        ui->shareFirstObject->setComboxTitleData(
            currentInfo.firstCategoryName.isEmpty() ? firstPlaceholder : currentInfo.firstCategoryName, QString());
        ui->shareFirstObject->setEnabled(false);
    } else {
        ui->shareFirstObject->setComboxTitleData(
            firstNames.contains(currentInfo.firstCategoryName) ? currentInfo.firstCategoryName : firstPlaceholder,
            QString());
        ui->shareFirstObject->setEnabled(!live);
    }
    // Reads the title just set on the first box, so the first box must be painted before this
    // line.
    const QStringList secondNames = shopping->getSecondCategoryNames(ui->shareFirstObject->getComboxTitle());
    if (secondNames.isEmpty()) {
        ui->shareSecondObject->setComboxTitleData(
            currentInfo.secondCategoryName.isEmpty() ? secondPlaceholder : currentInfo.secondCategoryName, QString());
        ui->shareSecondObject->setEnabled(false);
    } else {
        ui->shareSecondObject->setComboxTitleData(
            secondNames.contains(currentInfo.secondCategoryName) ? currentInfo.secondCategoryName : secondPlaceholder,
            QString());
        ui->shareSecondObject->setEnabled(!live);
    }
}

void TVCLiveInfoKeltoShoppingLIVE::refreshDateTimeAndSchedule()
{
    ui->dateItemWidget->setVisible(!currentInfo.isInstantLiving);
    QDate date;
    QString dateText;
    QString hour;
    QString minute;
    QString ap;
    uint timeStamp = 0;
    // The time comes from the platform's schedule, not from the picker values in currentInfo, so a
    // repaint brings back the scheduled time. For a new broadcast all parts stay empty.
    if (!currentInfo.isInstantLiving && shopping) {
        timeStamp = uint(shopping->findSchedule(currentInfo.scheduleId).timeStamp);
        API::splitTimeStamp(timeStamp, date, dateText, hour, minute, ap);
    }
    ui->yearButton->setText(dateText);
    ui->yearButton->setDate(date);
    ui->hourButton->setText(hour);
    ui->minuteButton->setText(minute);
    ui->apButton->setText(ap);
    const QString title = currentInfo.isInstantLiving ? uiText("New") : currentInfo.title;
    // The schedule button shows a time only if every part could be split from the timestamp;
    // otherwise it gets an empty string, not a time made from 0.
    const bool complete = !dateText.isEmpty() && !hour.isEmpty() && !minute.isEmpty() && !ap.isEmpty();
    const bool isTest = !currentInfo.isInstantLiving && currentInfo.releaseLevel == QLatin1String("TEST");
    ui->scheCombox->setupButtonWithState(title, complete ? tvc_format_time_short(timeStamp) : QString(), isTest ? 1 : 0);
}

// setChecked does not emit clicked, so painting the state triggers neither the click log nor the
// handlers set up in the constructor.
void TVCLiveInfoKeltoShoppingLIVE::refreshSearchable()
{
    if (currentInfo.searchable)
        ui->radioButton_allow->setChecked(true);
    else
        ui->radioButton_disallow->setChecked(true);
}

// Overwrites the schedule's part of a record and leaves its other fields alone. It serves both the
// platform's record after a refresh and the dialog's own after a menu choice, which is why the
// target is passed in.
void TVCLiveInfoKeltoShoppingLIVE::fillFromSchedule(PrepareInfo &info, const API::ScheduleInfo &schedule)
{
    info.title = schedule.title;
    info.standByImagePath = schedule.standByImagePath;
    info.standByImage = schedule.standByImage;
    info.shoppingProducts = schedule.shoppingProducts;
    info.broadcastEndUrl = schedule.broadcastEndUrl;
    info.releaseLevel = schedule.releaseLevel;
    info.externalExposeAgreementStatus = schedule.externalExposeAgreementStatus;
    info.searchable = schedule.searchable;
    info.description = schedule.description;
    info.isInstantLiving = false;
    info.scheduleId = schedule.id;
    info.isPlanningLive = schedule.broadcastType == QLatin1String("PLANNING");
    QString ap;
    API::splitTimeStamp(uint(schedule.timeStamp), info.startDate, info.dateText, info.hourText, info.minuteText, ap);
    // Becomes -1 if the text from the split is not one of the button's names.
    info.apIndex = getApIndex(ap);
    // Cleared before the lookup, so a category that cannot be resolved does not leave the names of
    // the previous schedule behind.
    info.firstCategoryName.clear();
    info.secondCategoryName.clear();
    if (shopping)
        shopping->resolveCategoryNames(info.firstCategoryName, info.secondCategoryName,
                                       schedule.displayCategory.displayName, schedule.displayCategory.parentId);
}

// ---- the schedule menu

void TVCLiveInfoKeltoShoppingLIVE::scheduleButtonClicked()
{
    TVC_UI_STEP(kModule, "KeltoShopping liveinfo schedule pop button click", "Click");
    // A press while the menu is open must not start another request or replace its rows.
    if (!ui->scheCombox->isMenuHidden() || !shopping)
        return;
    // The menu opens at once with a single loading row; the reply rebuilds scheduleItems and shows
    // the menu again with the real entries.
    scheduleItems.clear();
    TVCScheComboxItemData loading;
    loading.title = uiText("LiveInfo.live.loading.scheduled");
    loading.type = TVCScheComboxItemType::Loading;
    scheduleItems.push_back(loading);
    ui->scheCombox->showScheduleMenu(scheduleItems);
    ++requestSequence;
    // The reply is tied to the menu and not just to the dialog: the check passed below holds only
    // while the menu exists and is still open, so a late list does not open a menu the user has
    // closed. The guarded pointer lets the check run even after the box is gone.
    const QPointer<TVCScheduleCombox> combo(ui->scheCombox);
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    shopping->requestScheduleList(
        [self](Type type, const QList<API::ScheduleInfo> &list, int, int) {
            if (self)
                self->onScheduleListReceived(type, list);
        },
        1, requestSequence, QString::fromLatin1(TVCPlatformKeltoShoppingLIVE::kLiveInfoListKey), ui->scheCombox,
        [combo](const QObject *) { return combo && !combo->isMenuInvalid() && !combo->isMenuHidden(); });
}

void TVCLiveInfoKeltoShoppingLIVE::onScheduleListReceived(Type type, const QList<API::ScheduleInfo> &list)
{
    if (type == Type::Failed) {
        shopping->onApiError(Type::RefreshLiveInfoFailed, {});
        return;
    }
    // A result that is neither a failure nor a success is dropped without a message, and the menu
    // keeps its present rows.
    if (type != Type::Success)
        return;
    scheduleItems.clear();
    const double dpi = TVCDpiHelper::getDpi(this);
    // Schedules that started more than 14 days ago, 1,209,600 seconds, are left out of the menu.
    const uint limit = uint(QDateTime::currentSecsSinceEpoch() - 14 * 24 * 3600);
    QList<API::ScheduleInfo> sorted = list;
    // Latest start first. The loop below relies on this order to build the menu's order.
    std::sort(sorted.begin(), sorted.end(), [](const API::ScheduleInfo &a, const API::ScheduleInfo &b) {
        return uint(a.timeStamp) > uint(b.timeStamp);
    });
    for (const API::ScheduleInfo &schedule : sorted) {
        if (uint(schedule.timeStamp) < limit)
            continue;
        const bool expired = uint(schedule.timeStamp) < uint(QDateTime::currentSecsSinceEpoch());
        // Queued before the current schedule is skipped, so its image is scaled as well.
        // refreshThumbnail picks up the scaled copy if it is ready by then.
        if (!schedule.standByImagePath.isEmpty())
            imageScaleThread->postJob({shopping, dpi, schedule.standByImagePath, ui->thumbnailButton->size()});
        if (schedule.id == currentInfo.scheduleId)
            continue;
        TVCScheComboxItemData item;
        item.id = schedule.id;
        item.title = schedule.title;
        item.detail = schedule.startTimeUTC;
        item.type = TVCScheComboxItemType::Schedule;
        item.showIcon = schedule.releaseLevel == QLatin1String("TEST");
        item.platform = QStringLiteral("keltoshopping");
        item.expired = expired;
        // Expired entries go to the back and coming ones to the front, which turns the coming ones
        // round. Starts in +5 h, +2 h, -1 h and -3 h arrive in that order and end up as +2 h, +5
        // h, -1 h, -3 h: the next broadcast first, then the most recent past one.
        if (expired)
            scheduleItems.push_back(item);
        else
            scheduleItems.insert(scheduleItems.begin(), item);
    }
    // New is offered only while a schedule is shown, and is inserted last so that it stands at the
    // top.
    if (!currentInfo.isInstantLiving)
        scheduleItems.insert(scheduleItems.begin(), TVCScheduleCombox::newLiveItem(QString(), uiText("New")));
    // Reached only when a new broadcast is being edited and no schedule passed the filters, since
    // otherwise New is already in the list.
    if (scheduleItems.empty())
        scheduleItems.push_back(TVCScheduleCombox::noScheduleItem(QString()));
    ui->scheCombox->showScheduleMenu(scheduleItems);
}

void TVCLiveInfoKeltoShoppingLIVE::scheduleItemClick(const QString &selectID)
{
    if (selectID == currentInfo.scheduleId)
        return;
    // Only real choices can match; the loading row and the row for an empty list are of other
    // types and so do nothing when clicked.
    const auto entry = std::find_if(scheduleItems.cbegin(), scheduleItems.cend(), [&selectID](const TVCScheComboxItemData &item) {
        return (item.type == TVCScheComboxItemType::Normal || item.type == TVCScheComboxItemType::Schedule)
               && item.id == selectID;
    });
    if (entry == scheduleItems.cend())
        return;
    // Copied, because the warning in confirmScheduleSwitch lets events run, and a list reply
    // arriving then would rebuild scheduleItems and leave the iterator dangling.
    const TVCScheComboxItemData chosen = *entry;
    // The question is asked only when leaving an edited schedule. Leaving a new broadcast needs
    // none, since changeSchedule keeps its input in newLiveInfo.
    if (!loadedScheduleInfo.scheduleId.isEmpty() && isScheduleModified())
        confirmScheduleSwitch(chosen);
    else
        changeSchedule(chosen.type, chosen.id);
}

// Yes saves the edits first and switches only if that succeeds; any other answer drops them and
// switches at once. With Yes and an incomplete form nothing is saved and the current schedule
// stays, edits included.
void TVCLiveInfoKeltoShoppingLIVE::confirmScheduleSwitch(const TVCScheComboxItemData &entry)
{
    // A submission already under way must not be joined by a second one, nor have its record
    // swapped beneath it.
    if (chainRunning)
        return;
    const auto answer = TVCAlertView::warning(this, uiText("Alert.Title"), uiText("keltoshopping.liveinfo.schedule.switch.tip"),
                                              QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No);
    if (answer != QDialogButtonBox::Yes) {
        changeSchedule(entry.type, entry.id);
        return;
    }
    if (!isInputValid()) {
        TVCAlertView::warning(this, uiText("Alert.Title"), uiText("keltoshopping.liveinfo.schedule.info.empty.tip"),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        return;
    }
    submitAction = SaveBeforeSwitch;
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    // Taken by value for the callback, which may run after this call has returned, when the entry
    // reference is no longer valid.
    const int type = entry.type;
    const QString id = entry.id;
    checkAndSubmit([self, type, id](bool ok) {
        if (self && ok)
            self->changeSchedule(type, id);
    });
}

// Makes the chosen entry current within the dialog; the platform's record is not written here.
// Type Normal is the New entry, any other type a schedule whose id is looked up in the platform
// object.
void TVCLiveInfoKeltoShoppingLIVE::changeSchedule(int type, const QString &id)
{
    if (type != TVCScheComboxItemType::Normal) {
        // The widgets hold the latest input, so it is collected from them before they are
        // repainted, and choosing New later restores it. When going from one schedule to another
        // there is no such copy, and the edits are gone.
        if (currentInfo.isInstantLiving) {
            newLiveInfo.title = ui->lineEditTitle->text();
            newLiveInfo.description = ui->summaryLineEdit->text();
            newLiveInfo.standByImagePath = ui->thumbnailButton->getImagePath();
            newLiveInfo.firstCategoryName = getFirstCategoryText();
            newLiveInfo.secondCategoryName = getSecondCategoryText();
            newLiveInfo.shoppingProducts = ui->productWidget->getProducts();
            newLiveInfo.searchable = ui->radioButton_allow->isChecked();
        }
        fillFromSchedule(currentInfo, shopping->findSchedule(id));
        // Taken right after the fill, before the user can touch anything, so that
        // isScheduleModified starts from an unedited state.
        loadedScheduleInfo = currentInfo;
        if (currentInfo.standByImagePath.isEmpty())
            showToast(uiText("keltoshopping.liveinfo.load.thumbnail.failed"));
    } else {
        // newLiveInfo may be a blank record if the dialog was opened on a schedule, so the flags
        // that make it a new broadcast are set explicitly.
        currentInfo = newLiveInfo;
        currentInfo.isInstantLiving = true;
        currentInfo.isPlanningLive = false;
        loadedScheduleInfo = PrepareInfo();
    }
    refreshUi();
}

// ---- the form

bool TVCLiveInfoKeltoShoppingLIVE::isInputValid()
{
    // Runs from the cheap checks to the product list and stops at the first failure. It judges
    // what the widgets show, not currentInfo, apart from the planning flag at the end.
    if (!shopping)
        return false;
    if (ui->thumbnailButton->getImagePath().isEmpty())
        return false;
    if (ui->lineEditTitle->text().trimmed().isEmpty() || ui->summaryLineEdit->text().trimmed().isEmpty())
        return false;
    // The placeholder is not expected among the names, so a box without a choice fails here, as
    // does any name while the category list has not loaded.
    const QString first = ui->shareFirstObject->getComboxTitle();
    if (!shopping->getFirstCategoryNames().contains(first))
        return false;
    // A first category without children needs no second one; with children, one of them must be
    // chosen.
    const QStringList second = shopping->getSecondCategoryNames(first);
    if (!second.isEmpty() && !second.contains(ui->shareSecondObject->getComboxTitle()))
        return false;
    // Products that did not load are never sent as an empty list: a retry loads them first.
    if (!ui->productWidget->isProductsLoaded())
        return false;
    if (!ui->productWidget->getProducts().isEmpty())
        return true;
    // A planning broadcast may go on without products only while unchanged.
    return currentInfo.isPlanningLive && !isScheduleModified();
}

// Compares the widgets with loadedScheduleInfo field by field. For a new broadcast that baseline
// is blank, so the answer says something only while a schedule is loaded; scheduleItemClick tests
// the schedule id first for that reason.
bool TVCLiveInfoKeltoShoppingLIVE::isScheduleModified()
{
    const QString path = ui->thumbnailButton->getImagePath();
    // The button may show the scaled copy of the loaded image, so either path counts as unchanged.
    if (path != loadedScheduleInfo.standByImagePath
        && path != TVCPlatformKeltoShoppingLIVE::getScaledImagePath(loadedScheduleInfo.standByImagePath))
        return true;
    if (currentInfo.externalExposeAgreementStatus != loadedScheduleInfo.externalExposeAgreementStatus)
        return true;
    if (ui->lineEditTitle->text() != loadedScheduleInfo.title
        || ui->summaryLineEdit->text() != loadedScheduleInfo.description)
        return true;
    if (getFirstCategoryText() != loadedScheduleInfo.firstCategoryName
        || getSecondCategoryText() != loadedScheduleInfo.secondCategoryName)
        return true;
    // The time is compared as text, with the schedule's timestamp split just as
    // refreshDateTimeAndSchedule does it, so an untouched form gives identical strings.
    if (!currentInfo.isInstantLiving && shopping) {
        QDate date;
        QString dateText;
        QString hour;
        QString minute;
        QString ap;
        API::splitTimeStamp(uint(shopping->findSchedule(loadedScheduleInfo.scheduleId).timeStamp), date, dateText, hour,
                            minute, ap);
        if (ui->yearButton->text() != dateText || ui->hourButton->text() != hour || ui->minuteButton->text() != minute
            || ui->apButton->text() != ap)
            return true;
    }
    if (ui->radioButton_allow->isChecked() != loadedScheduleInfo.searchable)
        return true;
    return isProductListChanged(loadedScheduleInfo.shoppingProducts);
}

// Order counts: the same two products swapped are a change. Only the key and the represent flag
// are compared, so a difference in other product data, such as after a refresh, is not an edit.
bool TVCLiveInfoKeltoShoppingLIVE::isProductListChanged(const QList<API::ProductInfo> &products)
{
    const QList<API::ProductInfo> shown = ui->productWidget->getProducts();
    if (shown.size() != products.size())
        return true;
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).key != products.at(i).key || shown.at(i).represent != products.at(i).represent)
            return true;
    return false;
}

void TVCLiveInfoKeltoShoppingLIVE::updateButtonsEnabled()
{
    if (!ui)
        return;
    const bool valid = isInputValid();
    ui->rehearsalButton->setEnabled(valid);
    // During preparation a test schedule can be rehearsed but not broadcast, so with valid input
    // the rehearsal button is enabled and OK stays disabled.
    const bool testOnly = liveInfoStatus() == TVCPlatformApi::PrepareLive && !currentInfo.isInstantLiving
                          && currentInfo.releaseLevel == QLatin1String("TEST");
    ui->okButton->setEnabled(valid && !testOnly);
}

// Turns the placeholder into an empty string, the way an unset category is stored, so that
// comparing it with a loaded record does not report a change.
QString TVCLiveInfoKeltoShoppingLIVE::getFirstCategoryText() const
{
    const QString title = ui->shareFirstObject->getComboxTitle();
    return title == uiText("keltoshopping.liveinfo.first.category.title") ? QString() : title;
}

QString TVCLiveInfoKeltoShoppingLIVE::getSecondCategoryText() const
{
    const QString title = ui->shareSecondObject->getComboxTitle();
    return title == uiText("keltoshopping.liveinfo.second.category.title") ? QString() : title;
}

// Gives -1 for a text that is not in the button's list; the picker handler tests for that.
int TVCLiveInfoKeltoShoppingLIVE::getApIndex(const QString &value) const
{
    return ui->apButton->getApNames().indexOf(value);
}

// Counts code points and not UTF-16 units, so a character outside the basic plane counts once and
// is not cut in half. With a limit of 3, two letters, an emoji and a letter are 5 units but 4
// points; the result is the two letters and the emoji. Returns true only if something was cut.
bool TVCLiveInfoKeltoShoppingLIVE::truncateText(QString &value, int limit)
{
    const QVector<uint> points = value.toUcs4();
    if (points.size() <= limit)
        return false;
    value = QString::fromUcs4(points.constData(), limit);
    return true;
}

void TVCLiveInfoKeltoShoppingLIVE::onTitleTextChanged()
{
    limitEdit(ui->lineEditTitle, kTitleLimit, "keltoshopping.max.title.length");
}

void TVCLiveInfoKeltoShoppingLIVE::onSummaryTextChanged()
{
    limitEdit(ui->summaryLineEdit, kSummaryLimit, "keltoshopping.liveinfo.max.summary.length");
}

// Cuts first and warns afterwards, so the field already shows the shortened text behind the
// message. The buttons are refreshed in either case, since this is also the handler for ordinary
// typing.
void TVCLiveInfoKeltoShoppingLIVE::limitEdit(QLineEdit *edit, int limit, const char *warningKey)
{
    QString value = edit->text();
    if (truncateText(value, limit)) {
        {
            // Without the blocker, writing the cut text would queue this handler once more.
            const QSignalBlocker blocker(edit);
            edit->setText(value);
        }
        TVCAlertView::warning(this, uiText("Alert.Title"), uiText(warningKey), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    }
    updateButtonsEnabled();
}

// ---- the toast

void TVCLiveInfoKeltoShoppingLIVE::showToast(const QString &message)
{
    // Every message gets its full 5 seconds: a new one restarts the single-shot timer and reuses
    // the label if it is still up.
    toastTimer->start(5000);
    ensureToastLabel();
    toastLabel->setText(message);
    adjustToastGeometry();
}

// Creates the label on first need. It is deleted by its clear button or by the timer, so the test
// here depends on toastLabel reading null once the label is gone.
void TVCLiveInfoKeltoShoppingLIVE::ensureToastLabel()
{
    if (toastLabel)
        return;
    auto *labelItem = new QLabel(this);
    labelItem->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    labelItem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelItem->setObjectName(QStringLiteral("labelToast"));
    labelItem->setWordWrap(true);
    labelItem->show();
    labelItem->raise();
    auto *clear = new QPushButton(labelItem);
    clear->setObjectName(QStringLiteral("pushButtonClear"));
    clear->show();
    toastLabel = labelItem;
    toastClearButton = clear;
    // The label is the receiver in both connections, so Qt drops them along with it, and a later
    // timeout cannot reach a deleted label.
    connect(clear, &QPushButton::clicked, labelItem, &QObject::deleteLater);
    connect(toastTimer, &QTimer::timeout, labelItem, &QObject::deleteLater);
}

// Also called on a DPI change, when there may be no toast to place.
void TVCLiveInfoKeltoShoppingLIVE::adjustToastGeometry()
{
    if (!toastLabel)
        return;
    const double dpi = TVCDpiHelper::getDpi(this);
    const int side = TVCDpiHelper::calculate(dpi, 25);
    // Spans the dialog between equal side margins. Unscaled, a width of 1220 gives a label of 1220
    // - 2 * 25 = 1170, and the clear button then stands at 1170 - 14 - 12 = 1144 within it.
    toastLabel->setGeometry(side, TVCDpiHelper::calculate(dpi, 107), width() - 2 * side, TVCDpiHelper::calculate(dpi, 40));
    if (toastClearButton)
        toastClearButton->move(toastLabel->width() - TVCDpiHelper::calculate(dpi, 14) - TVCDpiHelper::calculate(dpi, 12),
                               TVCDpiHelper::calculate(dpi, 12));
}

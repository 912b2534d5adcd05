/*
 * Runs the modal dialog in which the user picks a profile, a schedule or a new live, a board, a
 * title and a thumbnail. The choices live in the platform object; handlers change them there and
 * then refresh the widgets from it, while typed text and a new picture stay in their widgets until
 * copied or saved. Each menu opens with a loading row, asks the platform for its list and is
 * refilled when the reply comes, provided it is still open. OK and Rehearsal share one save path,
 * which closes the dialog only when the save succeeds.
 */
#include "TVCLiveInfoZorbi.h"

#include "TVCAlertView.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformZorbi.h"
#include "TVCThemeManager.h"
#include "TVCThumbnailButton.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>
#include <QVBoxLayout>

namespace {

const char *kModule = "TVCLiveInfoZorbi";

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoZorbi", key);
}

int liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // Without an API object the status is Normal, so isLiving() is false and the constructor takes
    // its branch for states other than PrepareLive.
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

bool isLiving()
{
    return liveStatus() == TVCPlatformApi::Living;
}

void uiStep(const char *controls)
{
    TVC_UI_STEP(kModule, controls, "Click");
}

// Wraps a translated label in rich text with a red star behind it, used for the profile and board
// labels, the two choices doUpdateOkState() insists on. The pre-wrap style keeps spaces in the
// translation from being collapsed.
QString asterisk(const char *key)
{
    return QStringLiteral("<html><head/><body><p style='white-space: pre-wrap;'>%1<span "
                          "style='color:#c34151;font-weight:normal;'>*</span></p></body></html>")
        .arg(text(key));
}

TVCScheComboxItemData entry(const QString &id, const QString &title, int type, int height)
{
    TVCScheComboxItemData item;
    item.id = id;
    item.title = title;
    item.type = type;
    item.itemHeight = height;
    return item;
}

QLabel *label(QWidget *parent, const char *name, const QString &shown = QString())
{
    auto *made = new QLabel(shown, parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

} // namespace

int showLiveInfoZorbi(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // qobject_cast passes a null through and gives null for another platform type, so both cases
    // return 0, the same value as QDialog::Rejected.
    auto *platform = qobject_cast<TVCPlatformZorbi *>(api ? api->getPlatformById(uuid, record, false) : nullptr);
    if (!platform)
        return 0;
    // The dialog lives on the stack and is destroyed once exec() returns, so a platform reply can
    // come after it is gone; the callbacks guard against that with a QPointer.
    TVCLiveInfoZorbi dialog(platform, parent);
    return dialog.exec();
}

// zorbi is null when the platform is of another type, which is why the methods test it before use.
TVCLiveInfoZorbi::TVCLiveInfoZorbi(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), zorbi(qobject_cast<TVCPlatformZorbi *>(platform_))
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(2), TVCThemeManager::CssIndex(42),
                            TVCThemeManager::TVCLiveInfoZorbi});
    TVC_INFO(kModule, "%s", "Zorbi liveinfo Will show");
    buildForm(dpiHelper);
    setHasCloseButton(false);
    setWindowTitle(text("LiveInfo.liveinformation"));
    content()->setFocusPolicy(Qt::StrongFocus);
    // The selection has to be loaded before setupFirstUI(), which fills the widgets from it.
    if (zorbi)
        zorbi->reloadSelection();
    setupFirstUI();
    if (zorbi)
        zorbi->liveInfoDialog = this;
    updateStepTitle(okButton);
    if (liveStatus() != TVCPlatformApi::PrepareLive) {
        // Taking Cancel out and adding it again moves it to the end of the row. The order Cancel,
        // Rehearsal, OK becomes Rehearsal, OK, Cancel, and with Rehearsal hidden the user sees OK,
        // Cancel.
        buttonRow->removeWidget(cancelButton);
        buttonRow->addWidget(cancelButton);
        rehearsalButton->hide();
    }
}

TVCLiveInfoZorbi::~TVCLiveInfoZorbi() = default;

// Only creates the widgets and their layouts, from top to bottom. Data and signal connections
// follow in setupFirstUI(), which uses these pointers and so must run later.
void TVCLiveInfoZorbi::buildForm(TVCDpiHelper dpiHelper)
{
    QWidget *form = content();
    form->setObjectName(QStringLiteral("TVCLiveInfoZorbi"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleWidget = new QWidget(form);
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    titleRow = new QHBoxLayout(titleWidget);
    titleRow->setContentsMargins(24, 20, 24, 0);
    titleLabel = label(titleWidget, "titleLabel", QStringLiteral("ZORBI"));
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    column->addWidget(titleWidget);

    thumWidget = new QWidget(form);
    thumWidget->setObjectName(QStringLiteral("thumWidget"));
    auto *thumColumn = new QVBoxLayout(thumWidget);
    thumColumn->setContentsMargins(0, 15, 0, 10);
    thumColumn->setSpacing(7);
    thumbnailButton = new TVCSelectImageButton(thumWidget, dpiHelper);
    thumbnailButton->setObjectName(QStringLiteral("thumbnailButton"));
    thumbnailButton->setFixedSize(214, 120);
    thumColumn->addWidget(thumbnailButton, 0, Qt::AlignHCenter);
    thumDetailLabel = label(thumWidget, "thumDetailLabel", text("LiveInfo.thum.schedule.diabale.edit"));
    thumDetailLabel->setAlignment(Qt::AlignCenter);
    thumColumn->addWidget(thumDetailLabel);
    column->addWidget(thumWidget);

    auto *middle = new QWidget(form);
    middle->setObjectName(QStringLiteral("midwidget"));
    auto *formLayout = new QFormLayout(middle);
    formLayout->setContentsMargins(24, 0, 24, 0);
    formLayout->setHorizontalSpacing(20);
    formLayout->setVerticalSpacing(10);
    const auto combo = [middle, dpiHelper](const char *name) {
        auto *box = new TVCScheduleCombox(middle, dpiHelper);
        box->setObjectName(QLatin1String(name));
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    };
    profileLabel = label(middle, "profileLabel");
    profileCombox = combo("profileCombox");
    formLayout->addRow(profileLabel, profileCombox);
    scheduleLabel = label(middle, "scheduleLabel", text("LiveInfo.Youtube.scheduled.title"));
    scheCombox = combo("scheCombox");
    formLayout->addRow(scheduleLabel, scheCombox);
    boardLabel = label(middle, "boardLabel");
    boardCombox = combo("boardCombox");
    formLayout->addRow(boardLabel, boardCombox);
    liveTitleLabel = label(middle, "liveTitleLabel", text("LiveInfo.base.Title"));
    lineEditTitle = new QLineEdit(middle);
    lineEditTitle->setObjectName(QStringLiteral("lineEditTitle"));
    formLayout->addRow(liveTitleLabel, lineEditTitle);
    column->addWidget(middle);

    uerScrollArea = new QScrollArea(form);
    uerScrollArea->setObjectName(QStringLiteral("uerScrollArea"));
    uerScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    uerScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner widget follows the width of the viewport, so the wrapped labels get their width
    // from the dialog; neither scroll bar is shown.
    uerScrollArea->setWidgetResizable(true);
    uerScrollArea->setFrameShape(QFrame::NoFrame);
    userWidget = new QWidget(uerScrollArea);
    userWidget->setObjectName(QStringLiteral("userWidget"));
    userForm = new QFormLayout(userWidget);
    userForm->setContentsMargins(24, 6, 24, 0);
    userForm->setHorizontalSpacing(20);
    userForm->setVerticalSpacing(6);
    userBoardLeftLabel = label(userWidget, "userBoardLeftLabel", text("LiveInfo.live.title.board.user"));
    usrLabel = label(userWidget, "usrLabel");
    usrLabel->setWordWrap(true);
    userForm->addRow(userBoardLeftLabel, usrLabel);
    countryLeftLabel = label(userWidget, "countryLeftLabel");
    countryLabel = label(userWidget, "countryLabel");
    countryLabel->setWordWrap(true);
    // The country row sits at index 1, between the user row and the tip row.
    // refreshCountryLabels() relies on that place when it puts the row back.
    userForm->addRow(countryLeftLabel, countryLabel);
    placeholder_label = label(userWidget, "placeholder_label");
    boardTipLabel = label(userWidget, "boardTipLabel", text("LiveInfo.live.title.board.tip"));
    boardTipLabel->setWordWrap(true);
    userForm->addRow(placeholder_label, boardTipLabel);
    uerScrollArea->setWidget(userWidget);
    // The stretch of 1 gives spare height to this area, which keeps the buttons at the bottom.
    column->addWidget(uerScrollArea, 1);

    bottomButtonWidget = new QWidget(form);
    bottomButtonWidget->setObjectName(QStringLiteral("bottomButtonWidget"));
    buttonRow = new QHBoxLayout(bottomButtonWidget);
    buttonRow->setContentsMargins(24, 10, 24, 25);
    buttonRow->setSpacing(10);
    buttonRow->addStretch(1);
    // Each call appends to the row, so the order of the three calls below is the order from left
    // to right.
    const auto button = [this](const char *shown, const char *name, const char *useFor) {
        auto *push = new QPushButton(text(shown), bottomButtonWidget);
        push->setObjectName(QLatin1String(name));
        push->setProperty("useFor", useFor);
        buttonRow->addWidget(push);
        return push;
    };
    cancelButton = button("Cancel", "cancelButton", "Cancel");
    rehearsalButton = button("Rehearsal", "rehearsalButton", "Rehearsal");
    okButton = button("OK", "okButton", "Ok");
    column->addWidget(bottomButtonWidget);
    resize(618, 640);
}

// Fills the form first and connects the signals afterwards, so setting the first title does not
// count as an edit and titleEdited() is not queued for it.
void TVCLiveInfoZorbi::setupFirstUI()
{
    profileLabel->setText(asterisk("LiveInfo.profile.title"));
    boardLabel->setText(asterisk("LiveInfo.board.title"));
    if (zorbi)
        lineEditTitle->setText(zorbi->getSelectData().title);
    titleRow->addWidget(createResolutionButtonsFrame());
    uerScrollArea->verticalScrollBar()->setEnabled(false);
    refreshUI();
    // setText() leaves the cursor at the end; moving it to 0 shows the beginning of a title longer
    // than the field.
    lineEditTitle->setCursorPosition(0);

    // These two connections only log the step. The chosen picture is reported through
    // imageSelected.
    connect(thumbnailButton, &TVCSelectImageButton::takeButtonClicked, this,
            []() { uiStep("ZORBI LiveInfo's Thumbnail Take Button"); });
    connect(thumbnailButton, &TVCSelectImageButton::selectButtonClicked, this,
            []() { uiStep("ZORBI LiveInfo's Thumbnail Select Button"); });
    connect(thumbnailButton, &TVCSelectImageButton::imageSelected, this, &TVCLiveInfoZorbi::onImageSelected);
    connect(scheCombox, &QPushButton::pressed, this, &TVCLiveInfoZorbi::scheduleButtonClicked);
    connect(scheCombox, &TVCScheduleCombox::menuItemClicked, this, &TVCLiveInfoZorbi::scheduleItemClick);
    connect(scheCombox, &TVCScheduleCombox::menuItemExpired, this, &TVCLiveInfoZorbi::scheduleItemExpired);
    connect(profileCombox, &QPushButton::pressed, this, &TVCLiveInfoZorbi::profileComboxClicked);
    connect(profileCombox, &TVCScheduleCombox::menuItemClicked, this, &TVCLiveInfoZorbi::profileMenuItemClick);
    connect(boardCombox, &QPushButton::pressed, this, &TVCLiveInfoZorbi::boardComboxClicked);
    connect(boardCombox, &TVCScheduleCombox::menuItemClicked, this, &TVCLiveInfoZorbi::boardMenuItemClick);
    // Queued, so titleEdited() runs from the event loop once the change is complete, where it may
    // set the text again and open a warning. Text set by code, as in refreshTitle(), also emits
    // textChanged and ends up there.
    connect(lineEditTitle, &QLineEdit::textChanged, this, &TVCLiveInfoZorbi::titleEdited, Qt::QueuedConnection);
    connect(rehearsalButton, &QPushButton::clicked, this, &TVCLiveInfoZorbi::rehearsalButtonClicked);
    connect(okButton, &QPushButton::clicked, this, &TVCLiveInfoZorbi::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &TVCLiveInfoZorbi::cancelButtonClicked);
    if (zorbi) {
        // The direct connections here run inside the platform's emit, so the dialog has already
        // reacted when the emit returns. With this as the receiver they end together with the
        // dialog.
        connect(zorbi, &TVCPlatformZorbi::closeDialogByExpired, this, &QDialog::reject, Qt::DirectConnection);
        connect(
            zorbi, &TVCPlatformZorbi::toShowLoading, this,
            [this](bool shown) {
                if (shown)
                    showLoading(content());
                else
                    hideLoading();
            },
            Qt::DirectConnection);
        connect(zorbi, &TVCPlatformZorbi::profileIsInvalid, this, [this]() { refreshUI(); }, Qt::DirectConnection);
    }
}

// Checks a previously saved schedule against the service each time the dialog is shown. A new live
// has nothing to check, and a running one is left as it is, so both just drop the loading cover.
void TVCLiveInfoZorbi::showEvent(QShowEvent *event)
{
    showLoading(content());
    TVCLiveInfoBase::showEvent(event);
    if (!zorbi || zorbi->getLiveData().isNewLive || isLiving()) {
        hideLoading();
        return;
    }
    const QPointer<TVCLiveInfoZorbi> self(this);
    zorbi->requestUpdateScheduleList(
        [self](bool ok, bool missing) {
            if (!self)
                return;
            // When the check itself fails, the dialog closes as rejected instead of offering a
            // schedule whose state is unknown.
            if (!ok) {
                self->hideLoading();
                self->reject();
                return;
            }
            // A schedule the service no longer has is dropped from the selection; otherwise it is
            // selected again by its videoSeq. This comes before reloadSelection() and refreshUI(),
            // so the form is drawn from the checked state.
            if (missing)
                self->zorbi->resetSelection(true, true);
            else
                self->zorbi->selectScheduleById(self->zorbi->getLiveData().videoSeq);
            self->zorbi->reloadSelection();
            self->refreshUI();
            self->hideLoading();
        },
        this);
}

// The two-line cut of the user label depends on the label's width, so it is worked out again on a
// resize.
void TVCLiveInfoZorbi::resizeEvent(QResizeEvent *event)
{
    refreshUserLabel();
    TVCLiveInfoBase::resizeEvent(event);
}

// ---- what the form shows

void TVCLiveInfoZorbi::refreshUI()
{
    // The order counts. refreshProfileAndBoard() may clear the board, which the OK state in
    // updateUIEnabled() depends on, and updateUIEnabled() comes last so that its lock during a
    // live overrides the enabled states set by the calls before it.
    refreshTitle();
    refreshSchedulePopButton();
    refreshThumbnail();
    refreshProfileAndBoard();
    updateUIEnabled();
}

void TVCLiveInfoZorbi::refreshTitle()
{
    if (!zorbi)
        return;
    const ZorbiLiveData &current = zorbi->getSelectData();
    // Replaces the field's text with the stored title. Text typed since then is lost unless it was
    // copied first, as saveTempNormalDataWhenSwitch() does.
    lineEditTitle->setText(current.title);
    // Only a new live with a chosen profile has an editable title; a schedule's title is shown but
    // fixed.
    lineEditTitle->setEnabled(current.isNewLive && zorbi->selectedProfile.isChosen());
}

void TVCLiveInfoZorbi::refreshSchedulePopButton()
{
    if (!zorbi)
        return;
    const ZorbiLiveData &current = zorbi->getSelectData();
    TVCScheComboxItemData item;
    item.id = current.videoSeq;
    // A new live appears as "New" whatever title was typed, while a schedule shows its own title
    // and times.
    item.title = current.isNewLive ? text("New") : current.title;
    item.type = current.isNewLive ? TVCScheComboxItemType::Normal : TVCScheComboxItemType::Schedule;
    item.detail = current.startTimeShort;
    item.startTime = current.onAirStartAt;
    item.endTime = current.willEndAt;
    item.countdownToStart = current.notEnded;
    // The button stops counting down once the live is running; rows in the schedule menu have the
    // countdown switched on regardless.
    item.countdown = !isLiving();
    scheCombox->setupButtonFromData(item);
}

void TVCLiveInfoZorbi::refreshThumbnail()
{
    if (!zorbi)
        return;
    const ZorbiLiveData &current = zorbi->getSelectData();
    thumDetailLabel->setVisible(!current.isNewLive);
    thumbnailButton->setPixmap(current.thumbnailImage);
    // A thumbnail address without a loaded picture starts a download. Its callback runs this
    // method again and reads the selection afresh, so it shows the picture of whatever is selected
    // by then.
    if (!current.thumb.isEmpty() && current.thumbnailImage.isNull()) {
        const QPointer<TVCLiveInfoZorbi> self(this);
        zorbi->downloadThumbnail(
            [self]() {
                if (self)
                    self->refreshThumbnail();
            },
            thumbnailButton);
    }
    thumbnailButton->setButtonEnabled(current.isNewLive);
}

// Shows the chosen profile and board, but also changes state: without a profile the selected board
// is cleared, since a board cannot be chosen on its own.
void TVCLiveInfoZorbi::refreshProfileAndBoard()
{
    if (!zorbi)
        return;
    const bool hasProfile = zorbi->selectedProfile.isChosen();
    if (hasProfile) {
        profileCombox->setupButton(zorbi->selectedProfile.nickname, QString());
    } else {
        profileCombox->setupButton(text("LiveInfo.live.title.select.profile"), QString());
        zorbi->selectedBoard = ZorbiBoard();
    }
    const bool hasBoard = zorbi->selectedBoard.isChosen();
    userWidget->setVisible(hasBoard);
    boardCombox->setupButton(hasBoard ? zorbi->selectedBoard.title : text("LiveInfo.live.title.select.board"),
                             QString());
    // The board can be changed only for a new live with a profile. A schedule brings its own
    // board, set in scheduleItemClick().
    boardCombox->setButtonEnabled(hasProfile && !zorbi->isScheduleSelected);
    if (isLiving()) {
        profileCombox->setButtonEnabled(false);
        boardCombox->setButtonEnabled(false);
    } else {
        // The profile stays selectable even with a schedule chosen; picking another one then
        // leaves the schedule, see profileMenuItemClick().
        profileCombox->setButtonEnabled(true);
    }
    userBoardLeftLabel->setVisible(hasBoard);
    // Must come before refreshUserLabel(), which does nothing while this label is hidden.
    usrLabel->setVisible(hasBoard);
    boardTipLabel->setVisible(hasBoard);
    if (!hasBoard) {
        countryLeftLabel->hide();
        countryLabel->hide();
        return;
    }
    refreshUserLabel();
    refreshCountryLabels();
}

void TVCLiveInfoZorbi::updateUIEnabled()
{
    doUpdateOkState();
    const bool hasProfile = zorbi && zorbi->selectedProfile.isChosen();
    scheCombox->setButtonEnabled(hasProfile);
    // The profile and board menus are locked for a running live in refreshProfileAndBoard(); the
    // remaining inputs are locked here.
    if (isLiving()) {
        thumbnailButton->setButtonEnabled(false);
        scheCombox->setButtonEnabled(false);
        lineEditTitle->setEnabled(false);
    }
}

// A profile and a board are enough. The title is not checked, because a blank one is replaced by a
// default when saving.
void TVCLiveInfoZorbi::doUpdateOkState()
{
    const bool ready = zorbi && zorbi->selectedProfile.isChosen() && zorbi->selectedBoard.isChosen();
    okButton->setEnabled(ready);
    rehearsalButton->setEnabled(ready);
}

// Cuts the text with an ellipsis so it fills about two lines. elidedText() knows only a single
// width, so the text is laid out for up to two lines and their natural widths are added: lines of
// 180.4 and 150.2 pixels make 330.6, rounded up to 331, the width to cut at.
void TVCLiveInfoZorbi::refreshUserLabel()
{
    if (!zorbi || usrLabel->isHidden())
        return;
    const QString shown = zorbi->selectedBoard.readAllowedLabel;
    // Keeps the line width positive while the label has no width yet.
    const int width = qMax(1, usrLabel->width());
    QTextLayout layout(shown, usrLabel->font());
    layout.beginLayout();
    qreal total = 0;
    for (int line = 0; line < 2; ++line) {
        QTextLine next = layout.createLine();
        // An invalid line means the text is used up, so a short text adds just one width.
        if (!next.isValid())
            break;
        next.setLineWidth(width);
        total += next.naturalTextWidth();
    }
    layout.endLayout();
    usrLabel->setText(usrLabel->fontMetrics().elidedText(shown, Qt::ElideRight, qCeil(total)));
}

void TVCLiveInfoZorbi::refreshCountryLabels()
{
    if (!zorbi)
        return;
    const ZorbiBoard &board = zorbi->selectedBoard;
    QJsonArray used;
    // If a board has both lists, the excluded countries are shown and the included ones are not.
    if (!board.excludedCountries.isEmpty()) {
        countryLeftLabel->setText(text("LiveInfo.live.title.board.country.unlist"));
        used = board.excludedCountries;
    } else if (!board.includedCountries.isEmpty()) {
        countryLeftLabel->setText(text("LiveInfo.live.title.board.country.list"));
        used = board.includedCountries;
    }
    const bool shown = !used.isEmpty();
    if (shown) {
        // Only the first country is named, by its code when the region data has no name for it.
        // The others are counted: with three codes, the first name is followed by the "other" text
        // with %1 replaced by 2.
        const QString code = used.first().toString();
        QString names = ZorbiRegionData::instance().countries.value(code, code);
        if (used.size() > 1)
            names += text("LiveInfo.live.title.board.country.other").replace(QStringLiteral("%1"),
                                                                            QString::number(used.size() - 1));
        countryLabel->setText(names);
    }
    // The row leaves the form when the board limits no country, and comes back as row 2.
    int row = -1;
    QFormLayout::ItemRole role;
    // The row comes back as -1 while the label is not in the form. That tells a row still to be
    // removed from one to be put back, so repeated calls neither take nor insert it twice.
    userForm->getWidgetPosition(countryLabel, &row, &role);
    if (!shown && row >= 0) {
        // The row's layout items are ours once taken; the labels stay for the row's return.
        const QFormLayout::TakeRowResult taken = userForm->takeRow(row);
        delete taken.labelItem;
        delete taken.fieldItem;
    } else if (shown && row < 0) {
        // With the user and tip rows left, rowCount() is 2 and the index is 1, which is between
        // them. qMin keeps the index valid if the form holds fewer rows.
        userForm->insertRow(qMin(1, userForm->rowCount()), countryLeftLabel, countryLabel);
    }
    // Labels taken out of the form are still children of userWidget, so they have to be hidden
    // too, or they would stay on screen without a place in the layout.
    countryLeftLabel->setVisible(shown);
    countryLabel->setVisible(shown);
}

// ---- the profile menu

void TVCLiveInfoZorbi::profileComboxClicked()
{
    uiStep("TVCLiveInfoZorbi::profileComboxClicked");
    // A press while the menu is already open sends no second request.
    if (!zorbi || !profileCombox->isMenuHidden())
        return;
    // The menu opens before the request goes out, because updateProfileComboxItems() fills only an
    // open menu.
    profileCombox->showScheduleMenu(
        {entry(QString(), text("LiveInfo.live.loading.scheduled"), TVCScheComboxItemType::Loading, 53)});
    const QPointer<TVCLiveInfoZorbi> self(this);
    // The success flag is ignored: the menu is rebuilt from profileList either way, and an empty
    // list becomes the "no data" row.
    zorbi->requestProfileList(
        [self](bool) {
            if (self)
                self->updateProfileComboxItems();
        },
        profileCombox);
}

void TVCLiveInfoZorbi::updateProfileComboxItems()
{
    // If the user closed the menu before the reply came, filling it would pop it open again.
    if (!zorbi || profileCombox->isMenuInvalid() || profileCombox->isMenuHidden())
        return;
    std::vector<TVCScheComboxItemData> items;
    for (const ZorbiProfile &profile : zorbi->profileList) {
        TVCScheComboxItemData item = entry(profile.memberId, profile.nickname, TVCScheComboxItemType::Normal, 53);
        item.imageUrl = profile.profileImageUrl;
        // The test for an empty id keeps a profile without an id from being marked while no
        // profile is chosen, when both ids would be equal.
        item.selected = !profile.memberId.isEmpty() && profile.memberId == zorbi->selectedProfile.memberId;
        items.push_back(item);
    }
    if (items.empty())
        items.push_back(entry(QString(), text("LiveInfo.live.profile.no.data"), TVCScheComboxItemType::Empty, 53));
    profileCombox->showScheduleMenu(items);
}

void TVCLiveInfoZorbi::profileMenuItemClick(const QString &selectID)
{
    // Picking the current profile again changes nothing, so its board and the typed title survive.
    if (!zorbi || selectID.isEmpty() || selectID == zorbi->selectedProfile.memberId)
        return;
    const auto found = std::find_if(zorbi->profileList.cbegin(), zorbi->profileList.cend(),
                                    [&selectID](const ZorbiProfile &profile) { return profile.memberId == selectID; });
    if (found == zorbi->profileList.cend()) {
        refreshUI();
        return;
    }
    zorbi->selectedProfile = *found;
    // The board was chosen under the previous profile, so it is cleared, and OK and Rehearsal stay
    // disabled until a new one is picked.
    zorbi->selectedBoard = ZorbiBoard();
    lineEditTitle->setText(TVCPlatformZorbi::getDefaultTitle(found->nickname));
    // For a new live the default title just set and the new profile are copied from the field and
    // the selection, so this must follow those assignments. The thumbnail is kept.
    if (zorbi->getSelectData().isNewLive) {
        saveTempNormalDataWhenSwitch();
    } else {
        // Changing the profile under a schedule goes back to a new live. The thumbnail button
        // still shows the schedule's picture, so saveTempNormalDataWhenSwitch() would carry it
        // over; an empty picture and the default title are stored instead.
        zorbi->isScheduleSelected = false;
        zorbi->selectedScheduleId.clear();
        zorbi->tempNormalData.thumbnailImage = QPixmap();
        zorbi->tempNormalData.title = lineEditTitle->text();
    }
    refreshUI();
}

// ---- the board menu

void TVCLiveInfoZorbi::boardComboxClicked()
{
    uiStep("TVCLiveInfoZorbi::boardComboxClicked");
    if (!zorbi || !boardCombox->isMenuHidden())
        return;
    boardCombox->showScheduleMenu(
        {entry(QString(), text("LiveInfo.live.loading.scheduled"), TVCScheComboxItemType::Loading, 40)});
    const QPointer<TVCLiveInfoZorbi> self(this);
    zorbi->requestBoardList(
        [self](bool) {
            if (self)
                self->updateBoardComboxItems();
        },
        boardCombox);
}

void TVCLiveInfoZorbi::updateBoardComboxItems()
{
    if (!zorbi || boardCombox->isMenuInvalid() || boardCombox->isMenuHidden())
        return;
    std::vector<TVCScheComboxItemData> items;
    for (const ZorbiBoard &board : zorbi->boardList) {
        TVCScheComboxItemData item =
            entry(QString::number(board.boardId), board.title,
                  board.isGroupTitle ? TVCScheComboxItemType::Header : TVCScheComboxItemType::Normal,
                  board.isGroupTitle ? 30 : 40);
        item.showRightImage = !board.expose;
        // Group titles have boardId 0, and so does an empty selection. Without the test for a
        // positive id, every group title would be marked as selected while no board is chosen.
        item.selected = board.boardId > 0 && board.boardId == zorbi->selectedBoard.boardId;
        items.push_back(item);
    }
    if (items.empty())
        items.push_back(entry(QString(), text("LiveInfo.live.board.no.data"), TVCScheComboxItemType::Empty, 40));
    boardCombox->showScheduleMenu(items);
}

void TVCLiveInfoZorbi::boardMenuItemClick(const QString &selectID)
{
    if (zorbi && !selectID.isEmpty()) {
        const int id = selectID.toInt();
        for (const ZorbiBoard &board : zorbi->boardList)
            if (board.boardId == id) {
                zorbi->selectedBoard = board;
                boardCombox->setupButton(board.title, QString());
                break;
            }
    }
    // refreshUI() is not used here because it would reset the title field and the thumbnail to
    // their stored values and lose what the user has entered.
    refreshProfileAndBoard();
    updateUIEnabled();
}

// ---- the schedule menu

void TVCLiveInfoZorbi::scheduleButtonClicked()
{
    uiStep("Zorbi liveinfo schedule pop button click");
    if (!zorbi || !scheCombox->isMenuHidden())
        return;
    // The rows are kept in a member because scheduleItemClick() looks up the clicked id in them.
    // The loading row is replaced once the list arrives.
    scheduleItems.clear();
    scheduleItems.push_back(
        entry(QString(), text("LiveInfo.live.loading.scheduled"), TVCScheComboxItemType::Loading, 70));
    const QPointer<TVCLiveInfoZorbi> self(this);
    zorbi->requestScheduleList(
        [self](bool) {
            if (self)
                self->updateScheduleComboxItems();
        },
        scheCombox, true, QString());
    scheCombox->showScheduleMenu(scheduleItems);
}

void TVCLiveInfoZorbi::updateScheduleComboxItems()
{
    if (!zorbi || scheCombox->isMenuInvalid() || scheCombox->isMenuHidden())
        return;
    scheduleItems.clear();
    for (const ZorbiLiveData &schedule : zorbi->scheduleList) {
        // The schedule already shown on the button is left out. For a new live the selected id is
        // empty, so schedules with an id all remain.
        if (schedule.videoSeq == zorbi->selectedScheduleId)
            continue;
        TVCScheComboxItemData item = entry(schedule.videoSeq, schedule.title, TVCScheComboxItemType::Schedule, 70);
        item.detail = schedule.startTimeFull;
        item.startTime = schedule.onAirStartAt;
        item.endTime = schedule.willEndAt;
        item.countdownToStart = schedule.notEnded;
        item.countdown = true;
        scheduleItems.push_back(item);
    }
    // "New" is the way back from a schedule, so it is offered only while one is selected.
    if (zorbi->isScheduleSelected)
        scheduleItems.insert(scheduleItems.begin(), entry(QString(), text("New"), TVCScheComboxItemType::Normal, 70));
    TVCScheComboxItemData tip = entry(QString(), text("New"), TVCScheComboxItemType::Empty, 70);
    tip.detail = text("LiveInfo.Youtube.no.scheduled");
    // Inserted at the front after "New", so the menu reads tip, "New" if present, then the
    // schedules. The tip is added whether or not there are schedules.
    scheduleItems.insert(scheduleItems.begin(), tip);
    scheCombox->showScheduleMenu(scheduleItems);
}

void TVCLiveInfoZorbi::scheduleItemClick(const QString &selectID)
{
    if (!zorbi || zorbi->selectedScheduleId == selectID)
        return;
    for (const TVCScheComboxItemData &item : scheduleItems) {
        // The type has to be tested as well as the id: the tip and "New" both have an empty id,
        // and only "New" may be chosen.
        if (item.id != selectID || item.type == TVCScheComboxItemType::Loading
            || item.type == TVCScheComboxItemType::Empty)
            continue;
        const bool schedule = item.type == TVCScheComboxItemType::Schedule;
        // Keeps the typed title and the picture of the new live before refreshUI() overwrites both
        // widgets. It must run before the selection changes below, since it also copies the
        // current board and profile.
        if (zorbi->getSelectData().isNewLive && schedule)
            saveTempNormalDataWhenSwitch();
        zorbi->isScheduleSelected = schedule;
        zorbi->selectedScheduleId = selectID;
        // Read only after the flag and the id are set, so that board and profile come from the
        // live just picked and not from the one being left.
        const ZorbiLiveData &current = zorbi->getSelectData();
        zorbi->selectedBoard = current.board;
        zorbi->selectedProfile = current.author;
        refreshUI();
        return;
    }
}

void TVCLiveInfoZorbi::scheduleItemExpired(std::vector<QString> &ids)
{
    if (!zorbi)
        return;
    // The schedules are removed from the platform's list first, and the menu is then rebuilt from
    // what remains; a closed menu stays closed.
    zorbi->removeExpiredSchedules(QStringList(ids.cbegin(), ids.cend()));
    updateScheduleComboxItems();
}

// Stores the state of the new live so it can be shown again later. Title and picture are taken
// from the widgets, so call this only while they show the new live; otherwise a schedule's title
// and picture would be stored.
void TVCLiveInfoZorbi::saveTempNormalDataWhenSwitch()
{
    if (!zorbi)
        return;
    zorbi->tempNormalData.title = lineEditTitle->text();
    zorbi->tempNormalData.thumbnailImage = thumbnailButton->getPixmap();
    zorbi->tempNormalData.board = zorbi->selectedBoard;
    zorbi->tempNormalData.author = zorbi->selectedProfile;
}

// ---- title, thumbnail and the buttons

void TVCLiveInfoZorbi::titleEdited()
{
    const QString typed = lineEditTitle->text();
    // The limit counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // uses two.
    const QString kept = typed.left(kTitleLimit);
    if (kept != typed) {
        // Without the blocker, setting the shortened text would emit textChanged and queue another
        // call of this method.
        const QSignalBlocker blocker(lineEditTitle);
        lineEditTitle->setText(kept);
    }
    updateUIEnabled();
    if (kept != typed)
        TVCAlertView::warning(this, text("Alert.Title"),
                              text("LiveInfo.Title.Length.Check.arg")
                                  .replace(QStringLiteral("%1"), QString::number(kTitleLimit))
                                  .replace(QStringLiteral("%2"), QStringLiteral("ZORBI")),
                              QDialogButtonBox::Ok);
}

void TVCLiveInfoZorbi::onImageSelected(const QString &imageFilePath)
{
    // The picture to save is read from the thumbnail button later on, not from this path, and the
    // file is deleted here.
    if (!imageFilePath.isEmpty() && QFile::exists(imageFilePath))
        QFile::remove(imageFilePath);
    updateUIEnabled();
}

void TVCLiveInfoZorbi::okButtonClicked()
{
    // Cleared explicitly because a rehearsal whose save failed leaves the flag set while the
    // dialog stays open. Both buttons set it before the shared save.
    if (zorbi)
        zorbi->isRehearsal = false;
    uiStep("ZORBI liveinfo OK Button Click");
    saveDateWhenClickButton();
}

void TVCLiveInfoZorbi::rehearsalButtonClicked()
{
    uiStep("ZORBI liveinfo Rehearsal Button Click");
    if (zorbi)
        zorbi->isRehearsal = true;
    saveDateWhenClickButton();
}

void TVCLiveInfoZorbi::cancelButtonClicked()
{
    uiStep("ZORBI liveinfo Cancel Button Click");
    reject();
}

void TVCLiveInfoZorbi::saveDateWhenClickButton()
{
    // Ignores a click while the loading cover is up, so a save in progress is not started a second
    // time.
    if (getIsLoading()) {
        TVC_INFO(kModule, "%s", "zorbi ignore OK Button Click, because is loading");
        return;
    }
    if (!zorbi)
        return;
    showLoading(content());
    ZorbiLiveData record;
    // Called here for the record it is handed. The result is not used, so saving goes ahead even
    // when nothing was changed.
    zorbi->isDataChanged(lineEditTitle->text(), thumbnailButton->getPixmap(), &record);
    // A title of spaces alone counts as blank. The default needs the author's nickname, so the
    // record has to be filled first.
    if (lineEditTitle->text().trimmed().isEmpty())
        record.title = TVCPlatformZorbi::getDefaultTitle(record.author.nickname);
    const QPointer<TVCLiveInfoZorbi> self(this);
    zorbi->saveSettings(record, [self](bool ok) {
        if (!self)
            return;
        // The cover goes away on either result. After a failure the dialog stays open with its
        // input, so the user can try again; on success accept() ends exec() in
        // showLiveInfoZorbi().
        self->hideLoading();
        TVC_INFO(kModule, "zorbi liveinfo Save %s", ok ? "succeed" : "failed");
        if (ok)
            self->accept();
    });
}

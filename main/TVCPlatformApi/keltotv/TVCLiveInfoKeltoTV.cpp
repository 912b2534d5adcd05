/*
 * Lets the user choose what goes live on the channel, a new live or a scheduled entry, and saves
 * that choice through the platform. selectedId carries the choice, with -1 for the new live;
 * savedTitle and savedThumbnailPath keep the new live's fields while an entry is shown, and
 * scheduleInfos is the last list received. Lists, validity checks and saves answer through
 * callbacks that can outlive the dialog, so each holds a QPointer and tests it first. Saving runs
 * from saveClicked, through a validity check for a scheduled entry, to save, which accepts the
 * dialog only on success.
 */
#include "TVCLiveInfoKeltoTV.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCPlatformApi.h"
#include "TVCThumbnailButton.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *kModule = "TVCLiveInfoKeltoTV";

// A free function with the dialog's context, so the form class and the callbacks look up the same
// strings. A key without a translation comes back as it is.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoKeltoTV", key);
}

// Without the platform API the status counts as Normal, which is neither live nor the prepare
// step.
int liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

// The prepare step does not count as live, so the fields stay editable there.
bool isLive()
{
    const int status = liveStatus();
    return status == TVCPlatformApi::LiveStarted || status == TVCPlatformApi::Living;
}

void uiStep(const char *controls)
{
    TVC_UI_STEP(kModule, controls, "Click");
}

// Milliseconds are cut to whole seconds: 1500 becomes 1 and is formatted, while 0 to 999 becomes 0
// and gives an empty string, so a live with no start date shows no time.
QString shortTime(qint64 startMs)
{
    return startMs / 1000 ? tvc_format_time_short(startMs / 1000) : QString();
}

} // namespace

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoKeltoTV {
public:
    // Call once, before any other use of the members, which are null until then. Each widget gets
    // a parent below form, so Qt owns them all.
    void setupUi(QWidget *form, TVCDpiHelper dpiHelper)
    {
        form->setObjectName(QStringLiteral("TVCLiveInfoKeltoTV"));
        form->resize(618, 518);
        auto *column = new QVBoxLayout(form);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        ktvTitleWidget = new QWidget(form);
        ktvTitleWidget->setObjectName(QStringLiteral("ktvTitleWidget"));
        // At least 195 high, and as high as the caption, thumbnail and guide need: the guide
        // never covers the thumbnail.
        ktvTitleWidget->setMinimumHeight(195);
        titleColumn = new QVBoxLayout(ktvTitleWidget);
        titleColumn->setContentsMargins(0, 0, 0, 0);
        titleColumn->setSpacing(0);
        firstRow = new QHBoxLayout;
        firstRow->setContentsMargins(0, 35, 24, 0);
        firstRow->setSpacing(0);
        ktvTitleLabel = new QLabel(text("KELTO TV"), ktvTitleWidget);
        ktvTitleLabel->setObjectName(QStringLiteral("ktvTitleLabel"));
        ktvTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        firstRow->addSpacing(24);
        firstRow->addWidget(ktvTitleLabel);
        // The stretch pushes whatever is added later to the right edge; the constructor appends
        // the resolution buttons there.
        firstRow->addStretch(1);
        titleColumn->addLayout(firstRow);
        titleColumn->addSpacing(23);
        auto *pictureColumn = new QVBoxLayout;
        pictureColumn->setContentsMargins(0, 0, 0, 0);
        pictureColumn->setSpacing(0);
        // The frame paints the thumbnail's ground, which the button leaves transparent.
        thumbnailFrame = new QFrame(ktvTitleWidget);
        thumbnailFrame->setObjectName(QStringLiteral("thumbnailFrame"));
        thumbnailFrame->setFixedSize(214, 120);
        auto *frameLayout = new QVBoxLayout(thumbnailFrame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        thumbnailButton = new TVCSelectImageButton(thumbnailFrame, dpiHelper);
        thumbnailButton->setObjectName(QStringLiteral("thumbnailButton"));
        thumbnailButton->setFixedSize(214, 120);
        frameLayout->addWidget(thumbnailButton);
        pictureColumn->addWidget(thumbnailFrame, 0, Qt::AlignHCenter);
        pictureColumn->addSpacing(7);
        ktvGuidelabel = new QLabel(ktvTitleWidget);
        ktvGuidelabel->setObjectName(QStringLiteral("ktvGuidelabel"));
        ktvGuidelabel->setAlignment(Qt::AlignCenter);
        pictureColumn->addWidget(ktvGuidelabel);
        pictureColumn->addSpacing(12);
        titleColumn->addLayout(pictureColumn);
        titleColumn->addStretch(1);
        column->addWidget(ktvTitleWidget);

        midwidget = new QWidget(form);
        midwidget->setObjectName(QStringLiteral("midwidget"));
        auto *formLayout = new QFormLayout(midwidget);
        formLayout->setObjectName(QStringLiteral("formLayout"));
        formLayout->setHorizontalSpacing(20);
        formLayout->setVerticalSpacing(10);
        formLayout->setContentsMargins(24, 0, 24, 0);
        scheduleLabel = new QLabel(text("LiveInfo.Youtube.scheduled.title"), midwidget);
        scheduleLabel->setObjectName(QStringLiteral("scheduleLabel"));
        scheduleLabel->setFixedWidth(96);
        scheCombox = new TVCScheduleCombox(midwidget, dpiHelper);
        scheCombox->setObjectName(QStringLiteral("scheCombox"));
        scheCombox->setFocusPolicy(Qt::NoFocus);
        formLayout->addRow(scheduleLabel, scheCombox);
        liveTitleLabel = new QLabel(text("LiveInfo.base.Title"), midwidget);
        liveTitleLabel->setObjectName(QStringLiteral("liveTitleLabel"));
        liveTitleLabel->setFixedWidth(96);
        lineEditTitle = new QLineEdit(midwidget);
        lineEditTitle->setObjectName(QStringLiteral("lineEditTitle"));
        lineEditTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        formLayout->addRow(liveTitleLabel, lineEditTitle);
        column->addWidget(midwidget);
        // Takes up the spare height, which keeps the buttons at the bottom of the form.
        column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

        bottomFrame = new QFrame(form);
        bottomFrame->setObjectName(QStringLiteral("bottomFrame"));
        horizontalLayout = new QHBoxLayout(bottomFrame);
        horizontalLayout->setSpacing(10);
        horizontalLayout->setContentsMargins(0, 0, 30, 0);
        horizontalLayout->addStretch(1);
        // button() puts its result into bottomFrame and horizontalLayout, so both must exist by
        // now. The order of the calls is the order on screen, until the constructor moves OK in
        // the prepare step.
        okButton = button(text("OK"), "okButton", "Ok");
        cancelButton = button(text("Cancel"), "cancelButton", "Cancel");
        rehearsalButton = button(text("Rehearsal"), "rehearsalButton", "Rehearsal");
        // Replaces the NoFocus that button() has just set, so of the three buttons only this one
        // takes the keyboard focus.
        rehearsalButton->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(bottomFrame);
        column->addSpacing(25);
    }

    QPushButton *button(const QString &label, const char *name, const char *useFor)
    {
        auto *push = new QPushButton(label, bottomFrame);
        push->setObjectName(QLatin1String(name));
        // A dynamic property, which a style sheet can select on as it can on the object name.
        push->setProperty("useFor", useFor);
        push->setFocusPolicy(Qt::NoFocus);
        horizontalLayout->addWidget(push);
        return push;
    }

    QWidget *ktvTitleWidget = nullptr;
    QVBoxLayout *titleColumn = nullptr;
    QHBoxLayout *firstRow = nullptr;
    QLabel *ktvTitleLabel = nullptr;
    QFrame *thumbnailFrame = nullptr;
    TVCSelectImageButton *thumbnailButton = nullptr;
    QLabel *ktvGuidelabel = nullptr;
    QWidget *midwidget = nullptr;
    QLabel *scheduleLabel = nullptr;
    TVCScheduleCombox *scheCombox = nullptr;
    QLabel *liveTitleLabel = nullptr;
    QLineEdit *lineEditTitle = nullptr;
    QFrame *bottomFrame = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *rehearsalButton = nullptr;
};

} // namespace Ui

// tv is null when the platform is not the TV one. The dialog then still opens, with empty fields,
// and OK only closes it.
TVCLiveInfoKeltoTV::TVCLiveInfoKeltoTV(TVCPlatformBase *platform_, const QVariantMap &record, QWidget *parent,
                                       TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), ui(new Ui::TVCLiveInfoKeltoTV),
      tv(qobject_cast<TVCPlatformKeltoTV *>(platform_)), channelRecord(record)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(2), TVCThemeManager::CssIndex(42),
                            TVCThemeManager::TVCLiveInfoKeltoTV});
    TVC_INFO(kModule, "%s", "KeltoTV liveinfo Will show");
    if (tv)
        tv->liveInfoDialog = this;
    setWindowTitle(text("LiveInfo.liveinformation"));
    ui->setupUi(content(), dpiHelper);
    ui->firstRow->addWidget(createResolutionButtonsFrame());
    // The caption above the form: caption row, thumbnail, the two fields and the buttons.
    dpiHelper.setFixedSize(this, QSize(720, 480));
    setHasCloseButton(false);
    content()->setFocusPolicy(Qt::StrongFocus);

    // A copy, so nothing done in the form reaches the platform's prepare info before a save.
    const TVCPlatformKeltoTV::LiveInfo current = tv ? tv->getPrepareLiveInfo() : TVCPlatformKeltoTV::LiveInfo();
    selectedId = current.oliveId;
    // Set before textChanged is connected, so filling in the first title does not count as an
    // edit.
    ui->lineEditTitle->setText(current.title);
    // A rehearsal is offered only in the prepare step and only when this is the single selected
    // channel.
    ui->rehearsalButton->setVisible(liveStatus() == TVCPlatformApi::PrepareLive
                                    && TVCChannelDataAPI::getInstance()->currentSelectedCount() == 1);

    connect(ui->okButton, &QPushButton::clicked, this, &TVCLiveInfoKeltoTV::okButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &TVCLiveInfoKeltoTV::cancelButtonClicked);
    connect(ui->rehearsalButton, &QPushButton::clicked, this, &TVCLiveInfoKeltoTV::rehearsalButtonClicked);
    connect(ui->scheCombox, &QPushButton::pressed, this, &TVCLiveInfoKeltoTV::scheduleButtonClicked);
    connect(ui->scheCombox, &TVCScheduleCombox::menuItemClicked, this, &TVCLiveInfoKeltoTV::scheduleItemClick);
    // Queued, because titleEdited may set the text again and open a modal alert, which should not
    // happen while the line edit is still inside its own change. The slot reads the current text,
    // so a late call does not work on an old one.
    connect(ui->lineEditTitle, &QLineEdit::textChanged, this, &TVCLiveInfoKeltoTV::titleEdited, Qt::QueuedConnection);
    connect(ui->thumbnailButton, &TVCSelectImageButton::imageSelected, this, &TVCLiveInfoKeltoTV::onImageSelected);
    connect(ui->thumbnailButton, &TVCSelectImageButton::takeButtonClicked, this,
            []() { uiStep("Kelto TV LiveInfo's Thumbnail Take Button"); });
    connect(ui->thumbnailButton, &TVCSelectImageButton::selectButtonClicked, this,
            []() { uiStep("Kelto TV LiveInfo's Thumbnail Select Button"); });
    if (tv) {
        // Direct, so the loading cover is up, or for the expiry signal below the dialog is
        // rejected, before the platform's emit returns.
        connect(tv, &TVCPlatformKeltoTV::apiRequestFailed, this, &TVCLiveInfoKeltoTV::onApiRequestFailed,
                Qt::DirectConnection);
        connect(tv, &TVCPlatformKeltoTV::closeDialogByExpired, this, &QDialog::reject, Qt::DirectConnection);
    }
    updateStepTitle(ui->okButton);

    const bool live = isLive();
    // A scheduled entry locks title and thumbnail whatever the status; a new live locks them only
    // while live. The schedule button is locked while live in both cases.
    if (current.isScheduled) {
        showScheduled(current);
    } else {
        ui->ktvGuidelabel->clear();
        ui->scheCombox->setupButton(text("New"), shortTime(current.startDate));
        ui->thumbnailButton->setImagePath(current.thumbnailPath);
        ui->thumbnailButton->setButtonEnabled(!live);
        ui->lineEditTitle->setEnabled(!live);
    }
    ui->scheCombox->setButtonEnabled(!live);
    ui->lineEditTitle->setCursorPosition(0);
    doUpdateOkState();
    // Moves OK from the front to the end of the row, giving Cancel, Rehearsal, OK. removeWidget
    // takes the button out of the layout only, so it can be added again.
    if (liveStatus() == TVCPlatformApi::PrepareLive) {
        ui->horizontalLayout->removeWidget(ui->okButton);
        ui->horizontalLayout->addWidget(ui->okButton);
    }

    // The kept title and picture belong to the new live. When the dialog opens on a scheduled
    // entry they stay empty, and showNewLive falls back to the platform's default title.
    if (!current.isScheduled) {
        savedTitle = current.title;
        savedThumbnailPath = current.thumbnailPath;
    } else if (!live && tv) {
        // The entry is read again, to make sure the service still has it.
        loadingOnShow = true;
        // The flag is set ahead of the request because the answer clears it: if the answer came
        // before the dialog was shown, showEvent would rightly put up no cover.
        const QPointer<TVCLiveInfoKeltoTV> self(this);
        tv->getScheduleList(
            [self](bool ok, int code, const QList<TVCPlatformKeltoTV::LiveInfo> &list) {
                if (self)
                    self->onConfirmingList(ok, code, list);
            },
            this, true, false, true);
    }
}

TVCLiveInfoKeltoTV::~TVCLiveInfoKeltoTV()
{
    // This frees only the struct of pointers; the widgets are children of the form and are deleted
    // by Qt. The header merely forward-declares the type, so the destructor has to be defined
    // here.
    delete ui;
}

// The constructor only sets the flag and leaves the cover to the first show. onConfirmingList
// clears it, so a show event after the answer puts up nothing.
void TVCLiveInfoKeltoTV::showEvent(QShowEvent *event)
{
    TVCLiveInfoBase::showEvent(event);
    if (loadingOnShow)
        showLoading(content());
}

// Overwrites the title and picture on the form, so a caller leaving the new live has to keep those
// first, as scheduleItemClick does. selectedId and the schedule button's enabled state are left to
// the caller.
void TVCLiveInfoKeltoTV::showScheduled(const TVCPlatformKeltoTV::LiveInfo &live)
{
    ui->ktvGuidelabel->setText(text("LiveInfo.thum.schedule.diabale.edit"));
    ui->scheCombox->setupButton(live.title, shortTime(live.startDate));
    ui->thumbnailButton->setImagePath(live.thumbnailPath);
    ui->thumbnailButton->setButtonEnabled(false);
    ui->lineEditTitle->setText(live.title);
    ui->lineEditTitle->setEnabled(false);
}

// Sets the fields only; the caller has already set selectedId.
void TVCLiveInfoKeltoTV::showNewLive()
{
    ui->ktvGuidelabel->clear();
    ui->scheCombox->setupButton(text("New"), QString());
    ui->thumbnailButton->setImagePath(savedThumbnailPath);
    ui->thumbnailButton->setButtonEnabled(true);
    // An empty kept title gives the platform's default for a new live, so a user who cleared the
    // title, looked at an entry and came back finds the default. The picture has no such fallback.
    ui->lineEditTitle->setText(savedTitle.isEmpty() && tv ? tv->getNewLiveInfo().title : savedTitle);
    ui->lineEditTitle->setEnabled(true);
    ui->scheCombox->setButtonEnabled(true);
}

// Has three outcomes: a failed request closes the dialog, an entry still in the list is refreshed
// from it, and an entry that is gone turns the form back to a new live.
void TVCLiveInfoKeltoTV::onConfirmingList(bool ok, int code, const QList<TVCPlatformKeltoTV::LiveInfo> &list)
{
    loadingOnShow = false;
    if (!ok) {
        // An error the platform has already dealt with gets no second alert, but the dialog closes
        // either way, since the entry could not be confirmed.
        if (!TVCPlatformKeltoTV::isServiceErrorHandled(code))
            TVCAlertView::warning(this, text("Alert.Title"), text("common.message.error"), QDialogButtonBox::Ok,
                                  QDialogButtonBox::Ok);
        hideLoading();
        reject();
        return;
    }
    // Stored first, because scheduledInfo searches this member and not the parameter.
    scheduleInfos = list;
    // A reference, unlike the constructor's copy: the assignment below updates the platform's own
    // prepare info.
    TVCPlatformKeltoTV::LiveInfo &current = tv->getPrepareLiveInfo();
    if (const TVCPlatformKeltoTV::LiveInfo *found = scheduledInfo(current.oliveId)) {
        // The whole record is replaced by the one from the list, so the rehearsal choice is
        // carried over by hand; a true set earlier would otherwise be lost.
        const bool rehearsal = current.isRehearsal;
        current = *found;
        current.isRehearsal = rehearsal;
        showScheduled(current);
        hideLoading();
        return;
    }
    // The cover goes before the alert, which blocks until it is answered.
    hideLoading();
    TVCAlertView::warning(this, text("Alert.Title"), text("broadcast.invalid.schedule"), QDialogButtonBox::Ok,
                          QDialogButtonBox::Ok);
    // Only the form changes to the new live here; the platform's prepare info keeps the old entry
    // until a save.
    selectedId = -1;
    showNewLive();
}

// The pointer leads into scheduleInfos and is good only until the next list replaces it, so use it
// at once or copy what is needed. Null means the id is not in the list, as with -1 for the new
// live.
const TVCPlatformKeltoTV::LiveInfo *TVCLiveInfoKeltoTV::scheduledInfo(int oliveId) const
{
    for (const TVCPlatformKeltoTV::LiveInfo &live : scheduleInfos)
        if (live.oliveId == oliveId)
            return &live;
    return nullptr;
}

// ---- the schedule menu

void TVCLiveInfoKeltoTV::scheduleButtonClicked()
{
    uiStep("Kelto TV liveinfo schedule pop button click");
    // A press while the menu is open starts no second request.
    if (!ui->scheCombox->isMenuHidden() || !tv)
        return;
    // The menu opens at once with a single loading row, and onMenuList replaces it when the answer
    // comes.
    menuItems.clear();
    TVCScheComboxItemData loading;
    loading.title = text("LiveInfo.live.loading.scheduled");
    loading.type = TVCScheComboxItemType::Loading;
    menuItems.push_back(loading);
    const QPointer<TVCLiveInfoKeltoTV> self(this);
    tv->getScheduleList(
        [self](bool ok, const QList<TVCPlatformKeltoTV::LiveInfo> &list) {
            if (self)
                self->onMenuList(ok, list);
        },
        this, true, true, true);
    ui->scheCombox->showScheduleMenu(menuItems);
}

void TVCLiveInfoKeltoTV::onMenuList(bool ok, const QList<TVCPlatformKeltoTV::LiveInfo> &list)
{
    // Done before the menu is looked at, so a list that arrives after the menu was closed still
    // serves scheduledInfo. A failed answer keeps the previous list.
    if (ok)
        scheduleInfos = list;
    // The user closed the menu meanwhile: it does not come back by itself.
    if (ui->scheCombox->isMenuInvalid() || ui->scheCombox->isMenuHidden())
        return;
    menuItems.clear();
    for (const TVCPlatformKeltoTV::LiveInfo &live : list) {
        // The selected entry is already on the button, so the menu leaves it out.
        if (live.oliveId == selectedId)
            continue;
        TVCScheComboxItemData item;
        // The id travels as text and scheduleItemClick turns it back with toInt.
        item.id = QString::number(live.oliveId);
        item.title = live.title;
        item.detail = tvc_format_time_utc(live.startDate / 1000);
        item.type = TVCScheComboxItemType::Schedule;
        menuItems.push_back(item);
    }
    // With a scheduled entry selected, the first row leads back to the new live. Its id "-1"
    // becomes selectedId -1 when clicked.
    if (selectedId > 0)
        menuItems.insert(menuItems.begin(), TVCScheduleCombox::newLiveItem(QStringLiteral("-1"), QString()));
    // With -1 selected and an empty list, the menu gets the "no schedule" row. With 12 selected
    // and 12 the only entry, the new-live row is there already and this is skipped.
    if (menuItems.empty())
        menuItems.push_back(TVCScheduleCombox::noScheduleItem(QString::number(tv->getNewLiveInfo().oliveId)));
    ui->scheCombox->showScheduleMenu(menuItems);
}

void TVCLiveInfoKeltoTV::scheduleItemClick(const QString &selectID)
{
    uiStep("Kelto TV liveinfo select schedule button click");
    const auto item = std::find_if(menuItems.cbegin(), menuItems.cend(),
                                   [&selectID](const TVCScheComboxItemData &data) { return data.id == selectID; });
    // Only these two types choose something; a click on the loading row ends here.
    if (item == menuItems.cend()
        || (item->type != TVCScheComboxItemType::Normal && item->type != TVCScheComboxItemType::Schedule))
        return;
    // Has to run before selectedId changes, and only when leaving the new live. Going from -1 to
    // 12 keeps the typed title; going from 12 to 15 must not, or entry 12's title would replace
    // it; going back to -1 restores it.
    if (selectedId < 0) {
        savedTitle = ui->lineEditTitle->text();
        savedThumbnailPath = ui->thumbnailButton->getImagePath();
    }
    selectedId = selectID.toInt();
    // An id of -1 is never a scheduled one, so it takes the other branch and brings the new live
    // back.
    if (const TVCPlatformKeltoTV::LiveInfo *live = scheduledInfo(selectedId)) {
        showScheduled(*live);
        ui->scheCombox->setButtonEnabled(liveStatus() != TVCPlatformApi::Living);
    } else {
        showNewLive();
    }
    doUpdateOkState();
}

// ---- the fields

void TVCLiveInfoKeltoTV::titleEdited()
{
    const QString title = ui->lineEditTitle->text();
    // A title of 75 passes untouched; one of 76 is cut to its first 75 and the user is told.
    if (title.size() <= kTitleLimit) {
        doUpdateOkState();
        return;
    }
    {
        // Without the blocker this setText would emit textChanged and queue another titleEdited.
        // The inner scope lifts the block before the alert opens.
        const QSignalBlocker blocker(ui->lineEditTitle);
        ui->lineEditTitle->setText(title.left(kTitleLimit));
    }
    doUpdateOkState();
    TVCAlertView::warning(this, text("Alert.Title"), text("LiveInfo.KeltoTV.Title.Length.Check.Alert"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

// Nothing in the fields disables OK, not even an empty title.
void TVCLiveInfoKeltoTV::doUpdateOkState()
{
    ui->okButton->setEnabled(true);
}

void TVCLiveInfoKeltoTV::onImageSelected(const QString &imageFilePath)
{
    // The path is not needed here, because saving asks the thumbnail button for its current one.
    Q_UNUSED(imageFilePath)
    doUpdateOkState();
}

void TVCLiveInfoKeltoTV::onApiRequestFailed(bool tokenExpired)
{
    // Covers the form only for an expired token; other failures are left to the callbacks of the
    // requests. This slot does not remove the cover, and closeDialogByExpired rejects the dialog.
    if (tokenExpired)
        showLoading(content());
}

// ---- saving

void TVCLiveInfoKeltoTV::okButtonClicked()
{
    uiStep("Kelto TV liveinfo OK Button Click");
    saveClicked(false);
}

void TVCLiveInfoKeltoTV::rehearsalButtonClicked()
{
    uiStep("Kelto TV liveinfo Rehearsal Button Click");
    saveClicked(true);
}

void TVCLiveInfoKeltoTV::cancelButtonClicked()
{
    uiStep("Kelto TV liveinfo Cancel Button Click");
    reject();
}

// Checks whether there is anything to save and whether a chosen entry still holds, then hands over
// to save().
void TVCLiveInfoKeltoTV::saveClicked(bool rehearsal)
{
    if (!tv) {
        reject();
        return;
    }
    // In the prepare step even unchanged values are saved, because that save also creates the new
    // live. In other states an unchanged form just closes.
    if (liveStatus() != TVCPlatformApi::PrepareLive
        && !tv->isLiveInfoModified(selectedId, ui->lineEditTitle->text(), ui->thumbnailButton->getImagePath())) {
        reject();
        return;
    }
    // Stays up over both requests, the validity check and the save; each of their answers takes it
    // down where the flow ends.
    showLoading(content());
    // A newly chosen entry is looked up in the dialog's list. For an unchanged one the platform is
    // asked, since scheduleInfos can still be empty: while live the constructor requests no list.
    const TVCPlatformKeltoTV::LiveInfo *entry =
        tv->isSelectedLiveChanged(selectedId) ? scheduledInfo(selectedId) : tv->findLiveInfo(selectedId);
    // No entry, as for a new live, means there is no schedule to check, so it is saved directly.
    if (!entry) {
        save(rehearsal);
        return;
    }
    const QPointer<TVCLiveInfoKeltoTV> self(this);
    // Takes the id and not the pointer, which a later list could leave dangling while the request
    // runs.
    tv->checkScheduleLiveValid(entry->oliveId, [self, rehearsal](bool ok, bool valid) {
        if (!self)
            return;
        // A check that failed is treated like an entry that is no longer valid: nothing is saved,
        // and the dialog stays open for another choice.
        if (ok && valid) {
            self->save(rehearsal);
            return;
        }
        self->hideLoading();
        TVCAlertView::warning(self, text("Alert.Title"), text("broadcast.invalid.schedule"), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
    });
}

// Expects the loading cover to be up already, and takes it down when the answer comes. On failure
// the dialog stays open with its fields as they were.
void TVCLiveInfoKeltoTV::save(bool rehearsal)
{
    const QPointer<TVCLiveInfoKeltoTV> self(this);
    tv->saveLiveInfo(scheduleInfos, selectedId, rehearsal, ui->lineEditTitle->text(),
                     ui->thumbnailButton->getImagePath(), [self, rehearsal](bool ok, int code) {
                         if (!self)
                             return;
                         self->hideLoading();
                         TVC_INFO(kModule, "Kelto TV liveinfo Save %s", ok ? "success" : "failed");
                         if (ok) {
                             self->accept();
                             return;
                         }
                         // The platform has already dealt with this error, so no further alert
                         // follows.
                         if (TVCPlatformKeltoTV::isServiceErrorHandled(code))
                             return;
                         // The rehearsal case has to be tested first: its button shows only in the
                         // prepare step, so testing that status first would give a failed
                         // rehearsal the message for a failed start.
                         QString message;
                         if (rehearsal)
                             message = text("LiveInfo.KeltoTV.SaveLiveInfo.Fail.Rehearsal.Alert");
                         else if (liveStatus() == TVCPlatformApi::PrepareLive)
                             message = text("LiveInfo.live.error.start.other")
                                           .replace(QStringLiteral("%1"), QStringLiteral("KELTO TV"));
                         else
                             message = text("LiveInfo.live.error.update.failed");
                         TVCAlertView::warning(self, text("Alert.Title"), message, QDialogButtonBox::Ok,
                                               QDialogButtonBox::Ok);
                     });
}

/*
 * Runs the dialog in which the user edits a YouTube broadcast and saves it through the platform
 * object. The form is built in code. Showing it requests the category list and, for a selected
 * broadcast, its data; the refresh methods then copy the platform's current record into the
 * widgets. OK goes the other way: it copies that record, overwrites the copy from the widgets and
 * hands it to the platform's save. Picking another entry in the schedule menu changes the
 * selection held by the platform and refills the form. The platform pointer may be null, so the
 * methods that start these paths test it.
 */
#include "TVCLiveInfoYoutube.h"

#include "TVCComboBox.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformYoutube.h"
#include "TVCThumbnailButton.h"
#include "channel-data.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

#include <tuple>

namespace {

const char *kModule = "TVCLiveInfoYoutube";
// Both the text that is appended and the text that is searched for. If it is changed, descriptions
// saved with the old wording no longer match and get the new line as well.
const char *kSuffix = "This stream is created with #TalvoCast";
// Serves both the cut in titleEdited and the figure given to its warning, so the two cannot drift
// apart.
const int kTitleLimit = 100;
const int kDescriptionLimit = 5000;

// Qt hands back the key itself when no translation is installed, so a plain key such as "New"
// still reads as a usable caption.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoYoutube", key);
}

void uiStep(const char *controls)
{
    TVC_UI_STEP(kModule, controls, "Click");
}

// The description with the program's line at its end, when it lacks it.
QString withSuffix(const QString &description)
{
    // The search covers the whole description, so a line that the user moved away from the end is
    // not added a second time.
    if (description.contains(QLatin1String(kSuffix)))
        return description;
    // An empty description becomes the line alone, without a leading line break; "Hi" becomes
    // "Hi", a line break, then the line.
    return description.isEmpty() ? QString::fromLatin1(kSuffix) : description + QLatin1Char('\n') + QLatin1String(kSuffix);
}

// The Qt parent owns the label, so callers keep a plain pointer and do not delete it.
QLabel *label(const QString &content, QWidget *parent, const char *name)
{
    auto *result = new QLabel(content, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

// Radio buttons that share a parent exclude one another by Qt's default, so the parent passed here
// decides which group the button belongs to.
QRadioButton *radio(const char *key, QWidget *parent, const char *name)
{
    auto *button = new QRadioButton(text(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Keeps the radio buttons out of the Tab order and stops a click from taking the focus away
    // from the text fields.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoYoutube {
public:
    // Stacks three parts without gaps: the caption row, the scrolling form and the button row. It
    // only creates and arranges widgets; the texts of the required labels, the signal connections
    // and the record's values come later from initUi.
    void setupUi(QWidget *form, TVCDpiHelper dpiHelper, const TVCLiveInfoLayout &layout)
    {
        form->setObjectName(QStringLiteral("TVCLiveInfoYoutube"));
        auto *column = new QVBoxLayout(form);
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);

        titleWidget = new QWidget(form);
        titleWidget->setObjectName(QStringLiteral("titleWidget"));
        titleLayout = new QHBoxLayout(titleWidget);
        titleLayout->setContentsMargins(25, 25, 25, 10);
        // The row's margins give it its height.
        titleLabel = layout.addCaptionRow(titleLayout, "titleLabel", QStringLiteral("YouTube"), 0);
        column->addWidget(titleWidget);

        scrollArea = new QScrollArea(form);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        // Lets the contents follow the width of the scroll area, which is needed because the
        // horizontal scroll bar is switched off below.
        scrollArea->setWidgetResizable(true);
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Created without a parent, because the scroll area takes ownership in setWidget once the
        // contents are complete.
        auto *inner = new QWidget;
        inner->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        auto *innerColumn = new QVBoxLayout(inner);
        innerColumn->setContentsMargins(25, 5, 25, 10);
        innerColumn->setSpacing(15);

        thumWidget = new QWidget(inner);
        thumWidget->setObjectName(QStringLiteral("thumWidget"));
        auto *thumRow = new QHBoxLayout(thumWidget);
        thumRow->setContentsMargins(0, 0, 0, 0);
        // The button paints no background of its own: its frame does.
        auto *thumFrame = new QWidget(thumWidget);
        thumFrame->setObjectName(QStringLiteral("thumFrame"));
        thumFrame->setAttribute(Qt::WA_StyledBackground);
        thumFrame->setFixedSize(220, 124);
        auto *thumFrameLayout = new QHBoxLayout(thumFrame);
        thumFrameLayout->setContentsMargins(0, 0, 0, 0);
        thumbnailButton = new TVCSelectImageButton(thumFrame, dpiHelper);
        thumbnailButton->setObjectName(QStringLiteral("thumbnailButton"));
        // The same size as the frame, whose layout has no margins, so the button covers it
        // entirely.
        thumbnailButton->setFixedSize(220, 124);
        thumFrameLayout->addWidget(thumbnailButton);
        thumDetailLabel = label(text("2MB text only"), thumWidget, "thumDetailLabel");
        thumDetailLabel->hide();
        thumRow->addStretch(1);
        thumRow->addWidget(thumFrame);
        thumRow->addWidget(thumDetailLabel);
        thumRow->addStretch(1);
        innerColumn->addWidget(thumWidget);

        midwidget = new QWidget(inner);
        midwidget->setObjectName(QStringLiteral("midwidget"));
        formLayout = new QFormLayout(midwidget);
        formLayout->setContentsMargins(0, 0, 0, 0);
        formLayout->setHorizontalSpacing(10);
        formLayout->setVerticalSpacing(12);
        formLayout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Lets the line edit and the combo boxes fill the row's width whatever the platform
        // style's own default is.
        formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

        scheduleLabel = label(text("LiveInfo.Youtube.scheduled.title"), midwidget, "scheduleLabel");
        sPushButton = new TVCScheduleCombox(midwidget, dpiHelper);
        sPushButton->setObjectName(QStringLiteral("sPushButton"));
        formLayout->addRow(scheduleLabel, sPushButton);

        // Left empty here; initUi fills it with the text for a required field, as it does for
        // kidsLabel.
        liveTitleLabel = label(QString(), midwidget, "liveTitleLabel");
        lineEditTitle = new QLineEdit(midwidget);
        lineEditTitle->setObjectName(QStringLiteral("lineEditTitle"));
        formLayout->addRow(liveTitleLabel, lineEditTitle);

        publicLabel = label(text("LiveInfo.Youtube.privacy"), midwidget, "publicLabel");
        comboBoxPublic = new TVCComboBox(midwidget);
        comboBoxPublic->setObjectName(QStringLiteral("comboBoxPublic"));
        comboBoxPublic->setEditable(false);
        formLayout->addRow(publicLabel, comboBoxPublic);

        categoryLabel = label(text("LiveInfo.Base.Category"), midwidget, "categoryLabel");
        comboBoxCategory = new TVCComboBox(midwidget);
        comboBoxCategory->setObjectName(QStringLiteral("comboBoxCategory"));
        comboBoxCategory->setEditable(false);
        formLayout->addRow(categoryLabel, comboBoxCategory);

        describeLabel = label(text("LiveInfo.Base.Description"), midwidget, "describeLabel");
        describeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        describeLabel->setContentsMargins(0, 8, 0, 0);
        textEditDescribe = new QTextEdit(midwidget);
        textEditDescribe->setObjectName(QStringLiteral("textEditDescribe"));
        // Pasted formatting is dropped, which matches the reading side: the description is taken
        // with toPlainText.
        textEditDescribe->setAcceptRichText(false);
        textEditDescribe->setFixedHeight(90);
        formLayout->addRow(describeLabel, textEditDescribe);

        // A form row has room for one label widget, so the title and its tooltip icon are wrapped
        // together in this one.
        latencyLeftWidget = new QWidget(midwidget);
        latencyLeftWidget->setObjectName(QStringLiteral("latencyLeftWidget"));
        auto *latencyLeft = new QHBoxLayout(latencyLeftWidget);
        latencyLeft->setContentsMargins(0, 0, 0, 0);
        latencyLeft->setSpacing(4);
        latencyTitle = label(text("LiveInfo.latency.Title"), latencyLeftWidget, "latencyTitle");
        latencyIcon = label(QString(), latencyLeftWidget, "latencyIcon");
        latencyLeft->addWidget(latencyTitle);
        latencyLeft->addWidget(latencyIcon);
        latencyLeft->addStretch(1);
        // A parent of its own keeps the three latency buttons in a separate exclusive group from
        // the audience buttons below.
        latencyRadioWidget = new QWidget(midwidget);
        latencyRadioWidget->setObjectName(QStringLiteral("latencyRadioWidget"));
        auto *latencyColumn = new QVBoxLayout(latencyRadioWidget);
        latencyColumn->setContentsMargins(0, 0, 0, 0);
        latencyColumn->setSpacing(8);
        radioButton_normal = radio("LiveInfo.latency.normal", latencyRadioWidget, "radioButton_normal");
        radioButton_low = radio("LiveInfo.latency.low", latencyRadioWidget, "radioButton_low");
        radioButton_ultraLow = radio("LiveInfo.latency.ultra.low", latencyRadioWidget, "radioButton_ultraLow");
        ultraLowTipLabel = label(text("LiveInfo.latency.ultra.low.tip"), latencyRadioWidget, "ultraLowTipLabel");
        ultraLowTipLabel->setWordWrap(true);
        for (QWidget *widget : {static_cast<QWidget *>(radioButton_normal), static_cast<QWidget *>(radioButton_low),
                                static_cast<QWidget *>(radioButton_ultraLow), static_cast<QWidget *>(ultraLowTipLabel)})
            latencyColumn->addWidget(widget);
        formLayout->addRow(latencyLeftWidget, latencyRadioWidget);

        kidsLabel = label(QString(), midwidget, "kidsLabel");
        kidsRadioWidget = new QWidget(midwidget);
        kidsRadioWidget->setObjectName(QStringLiteral("kidsRadioWidget"));
        auto *kidsColumn = new QVBoxLayout(kidsRadioWidget);
        kidsColumn->setContentsMargins(0, 0, 0, 0);
        kidsColumn->setSpacing(8);
        kidsRadioButton = radio("LiveInfo.Kids.ForKids", kidsRadioWidget, "kidsRadioButton");
        notKidsRadioButton = radio("LiveInfo.Kids.Not.ForKids", kidsRadioWidget, "notKidsRadioButton");
        // Stands for "no choice made yet". An exclusive group does not let its checked button
        // simply be unchecked, so checking this third one is how refreshRadios clears the two
        // visible ones.
        hiddenRadioButton = radio("", kidsRadioWidget, "hiddenRadioButton");
        kidsColumn->addWidget(kidsRadioButton);
        kidsColumn->addWidget(notKidsRadioButton);
        kidsColumn->addWidget(hiddenRadioButton);
        formLayout->addRow(kidsLabel, kidsRadioWidget);
        innerColumn->addWidget(midwidget);
        innerColumn->addStretch(1);
        // From here on the scroll area owns the contents and deletes them with itself.
        scrollArea->setWidget(inner);
        // The stretch factor gives the spare height to the scroll area, so the caption and the
        // button row keep their height when the dialog grows.
        column->addWidget(scrollArea, 1);

        bottomWidget = new QWidget(form);
        bottomWidget->setObjectName(QStringLiteral("bottomWidget"));
        auto *bottomColumn = new QVBoxLayout(bottomWidget);
        bottomColumn->setContentsMargins(0, 0, 0, 0);
        bottomColumn->setSpacing(0);
        lineView = new QWidget(bottomWidget);
        lineView->setObjectName(QStringLiteral("lineView"));
        lineView->setFixedHeight(1);
        bottomColumn->addWidget(lineView);
        bottomButtonWidget = new QWidget(bottomWidget);
        bottomButtonWidget->setObjectName(QStringLiteral("bottomButtonWidget"));
        bottomLayout = new QHBoxLayout(bottomButtonWidget);
        bottomLayout->setContentsMargins(0, 20, 30, 20);
        bottomLayout->setSpacing(10);
        // The order matters: the first element of the result becomes OK and the second Cancel, and
        // the constructor connects them by these names.
        std::tie(okButton, cancelButton) =
            layout.addButtons(bottomLayout, bottomButtonWidget, TVCLiveInfoLayout::ButtonFocus::None);
        bottomColumn->addWidget(bottomButtonWidget);
        column->addWidget(bottomWidget);
    }

    // The pointers do not own their widgets. The Qt parents do, so deleting this object frees the
    // struct and leaves the widgets to the dialog.
    QWidget *titleWidget = nullptr;
    QHBoxLayout *titleLayout = nullptr;
    QLabel *titleLabel = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *thumWidget = nullptr;
    TVCSelectImageButton *thumbnailButton = nullptr;
    QLabel *thumDetailLabel = nullptr;
    QWidget *midwidget = nullptr;
    QFormLayout *formLayout = nullptr;
    QLabel *scheduleLabel = nullptr;
    TVCScheduleCombox *sPushButton = nullptr;
    QLabel *liveTitleLabel = nullptr;
    QLineEdit *lineEditTitle = nullptr;
    QLabel *publicLabel = nullptr;
    TVCComboBox *comboBoxPublic = nullptr;
    QLabel *categoryLabel = nullptr;
    TVCComboBox *comboBoxCategory = nullptr;
    QLabel *describeLabel = nullptr;
    QTextEdit *textEditDescribe = nullptr;
    QWidget *latencyLeftWidget = nullptr;
    QLabel *latencyTitle = nullptr;
    QLabel *latencyIcon = nullptr;
    QWidget *latencyRadioWidget = nullptr;
    QRadioButton *radioButton_normal = nullptr;
    QRadioButton *radioButton_low = nullptr;
    QRadioButton *radioButton_ultraLow = nullptr;
    QLabel *ultraLowTipLabel = nullptr;
    QLabel *kidsLabel = nullptr;
    QWidget *kidsRadioWidget = nullptr;
    QRadioButton *kidsRadioButton = nullptr;
    QRadioButton *notKidsRadioButton = nullptr;
    QRadioButton *hiddenRadioButton = nullptr;
    QWidget *bottomWidget = nullptr;
    QWidget *lineView = nullptr;
    QWidget *bottomButtonWidget = nullptr;
    QHBoxLayout *bottomLayout = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};

} // namespace Ui

// A platform of another class makes the cast yield null. The dialog then still opens, but nothing
// is loaded and OK stays disabled, since doUpdateOkState requires categories from the platform.
TVCLiveInfoYoutube::TVCLiveInfoYoutube(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), ui(new Ui::TVCLiveInfoYoutube), layout(this),
      youtube(qobject_cast<TVCPlatformYoutube *>(platform_))
{
    layout.setUpFrame(dpiHelper, TVCThemeManager::TVCLiveInfoYoutube);
    TVC_INFO(kModule, "%s", "Youtube liveinfo Will show");
    ui->setupUi(content(), dpiHelper, layout);
    ui->sPushButton->setFocusPolicy(Qt::NoFocus);
    // Must come before initUi, whose refreshUI already reads the platform's current record.
    if (youtube)
        youtube->syncSelectionForLiveInfo();
    // The latency cannot be changed while the stream is live; the schedule button is locked
    // further down on the same condition.
    ui->latencyRadioWidget->setEnabled(TVCLiveInfoLayout::liveStatus() != TVCPlatformApi::Living);
    // Covers a live that was already ending when the dialog was created. A stop that comes later
    // arrives through receiveLiveStop, connected in initUi.
    isLiveStopped = youtube && youtube->liveEnding;
    initUi();
    connect(ui->okButton, &QPushButton::clicked, this, &TVCLiveInfoYoutube::okButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &TVCLiveInfoYoutube::cancelButtonClicked);
    updateStepTitle(ui->okButton);
    ui->sPushButton->setButtonEnabled(TVCLiveInfoLayout::liveStatus() != TVCPlatformApi::Living);
    ui->thumbnailButton->skipSizeCheck = true;
    doUpdateOkState();
    // A separate call is needed because refreshUI does not touch the thumbnail.
    refreshThumbnailButton();
}

// The form object is no QObject and has no parent, so it is deleted by hand; its widgets go with
// the dialog.
TVCLiveInfoYoutube::~TVCLiveInfoYoutube()
{
    delete ui;
}

// Fills the form first and connects its widgets afterwards, so this first fill sets off neither
// the length checks nor their warnings. Later calls of refreshUI do run through the connected
// slots.
void TVCLiveInfoYoutube::initUi()
{
    ui->liveTitleLabel->setText(requiredFieldText(text("LiveInfo.base.Title")));
    ui->kidsLabel->setText(requiredFieldText(text("LiveInfo.Kids.Title")));
    // Hidden but still part of the exclusive group, so it can be checked from code while the user
    // cannot pick it.
    ui->hiddenRadioButton->hide();
    ui->lineEditTitle->clear();
    ui->textEditDescribe->clear();
    ui->textEditDescribe->setPlaceholderText(text("Live.info.Description"));
    ui->comboBoxPublic->clear();
    ui->comboBoxCategory->clear();
    // The qt tag makes the tooltip rich text, which Qt wraps over several lines instead of showing
    // one long line.
    ui->latencyIcon->setToolTip(QStringLiteral("<qt>%1</qt>").arg(text("LiveInfo.latency.title.tip")));
    refreshUI();
    if (youtube) {
        // Lets a category list that arrives outside this dialog's own request still reach the
        // combo box.
        connect(youtube, &TVCPlatformYoutube::onGetCategorys, this, &TVCLiveInfoYoutube::refreshCategory);
        layout.closeOnExpiry(youtube, &TVCPlatformYoutube::closeDialogByExpired);
        connect(youtube, &TVCPlatformYoutube::toShowLoading, this, [this](bool show) {
            if (show)
                showLoading(content());
            else
                hideLoading();
        });
        // Only the flag is set, so the dialog stays open; okButtonClicked then closes it without
        // saving, and showEvent skips the request for the selected broadcast.
        connect(youtube, &TVCPlatformYoutube::receiveLiveStop, this, [this]() { isLiveStopped = true; });
    }
    // Uses pressed rather than clicked, so the menu opens when the mouse goes down and does not
    // wait for the release.
    connect(ui->sPushButton, &QPushButton::pressed, this, &TVCLiveInfoYoutube::scheduleButtonClicked);
    connect(ui->sPushButton, &TVCScheduleCombox::menuItemClicked, this, &TVCLiveInfoYoutube::scheduleItemClick);
    // The slot has two overloads, so the one with the bool has to be named explicitly to match the
    // signal.
    connect(ui->kidsRadioButton, &QRadioButton::clicked, this,
            QOverload<bool>::of(&TVCLiveInfoYoutube::setKidsRadioButtonClick));
    connect(ui->notKidsRadioButton, &QRadioButton::clicked, this,
            QOverload<bool>::of(&TVCLiveInfoYoutube::setNotKidsRadioButtonClick));
    // The array lives only until initUi returns. Nothing that outlasts it may refer to its
    // elements.
    const struct {
        QRadioButton *button;
        const char *step;
    } latencies[] = {{ui->radioButton_normal, "Youtube radioButton normal click"},
                     {ui->radioButton_low, "Youtube radioButton low click"},
                     {ui->radioButton_ultraLow, "Youtube radioButton ultraLow click"}};
    for (const auto &latency : latencies) {
        // Copies the pointer to the string literal, which lives as long as the program. Capturing
        // the loop's reference would leave the slot with a dangling one.
        const char *step = latency.step;
        // The clicked signal comes from the user and not from setChecked, so refreshLatency logs
        // no step, and for the same reason has to update the tip label itself.
        connect(latency.button, &QRadioButton::clicked, this, [this, step]() {
            uiStep(step);
            refreshUltraTipLabelVisible();
        });
    }
    // Queued so that titleEdited, which may rewrite the text, runs after the line edit has
    // finished its own change. It reads the text as it stands then, not as it was when the signal
    // was sent.
    connect(ui->lineEditTitle, &QLineEdit::textChanged, this, &TVCLiveInfoYoutube::titleEdited, Qt::QueuedConnection);
    connect(ui->textEditDescribe, &QTextEdit::textChanged, this, &TVCLiveInfoYoutube::descriptionEdited);
    // refreshPrivacy and refreshCategory block these signals while they rebuild the lists and
    // update the OK state once at their end.
    connect(ui->comboBoxPublic, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCLiveInfoYoutube::doUpdateOkState);
    connect(ui->comboBoxCategory, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCLiveInfoYoutube::doUpdateOkState);
    connect(ui->thumbnailButton, &TVCSelectImageButton::takeButtonClicked, this,
            []() { uiStep("Youtube LiveInfo's Thumbnail Take Button"); });
    connect(ui->thumbnailButton, &TVCSelectImageButton::selectButtonClicked, this,
            []() { uiStep("Youtube LiveInfo's Thumbnail Select Button"); });
    connect(ui->thumbnailButton, &TVCSelectImageButton::imageSelected, this, &TVCLiveInfoYoutube::onImageSelected);
    // Queued so that the preselection runs after the load callback that emitted the signal has
    // returned, when the form is already filled.
    connect(this, &TVCLiveInfoBase::loadingFinished, this, &TVCLiveInfoYoutube::selectScheduleCheck, Qt::QueuedConnection);
}

// ---- showing and loading

void TVCLiveInfoYoutube::showEvent(QShowEvent *event)
{
    TVCLiveInfoBase::showEvent(event);
    // A window system's own show (a restore) loads nothing again.
    if (event->spontaneous() || !youtube)
        return;
    showLoading(content());
    // Starts this load with a clean flag. When it has been set by the time the load fails,
    // loadFailed shows no second message.
    youtube->alertShown = false;
    // Without the needed setting no request is sent; the dialog explains which one is empty and
    // ends the load as failed.
    if (const QString missing = TVCPlatformYoutube::missingSetting(); !missing.isEmpty()) {
        TVC_ERROR(kModule, "YouTube not configured: [Services] %s of services.ini is empty", missing.toUtf8().constData());
        // Answered after the show, as a request would be: the dialog may close itself then.
        QMetaObject::invokeMethod(
            this,
            [this, missing]() {
                QString message = text("LiveInfo.Youtube.NotConfigured");
                // The placeholder is optional, so a translation that leaves it out is shown as it
                // stands.
                if (message.contains(QLatin1String("%1")))
                    message.replace(QLatin1String("%1"), missing);
                youtube->alertShown = true;
                layout.warn(message);
                // Passes false because the message above has already told the user; a general
                // error alert on top would only repeat it.
                loadFailed(false);
            },
            Qt::QueuedConnection);
        return;
    }
    // The categories come first because OK stays disabled without them, so a failure here ends the
    // load and the broadcast's data is not requested.
    youtube->requestCategoryList(
        [this](bool ok) {
            if (!ok) {
                loadFailed(true);
                return;
            }
            // Without a selected broadcast there is no id to ask about, and for a stopped live the
            // answer is not needed. The categories are then enough to complete the load.
            if (youtube->getSelectData().id.isEmpty() || isLiveStopped) {
                refreshUI();
                layout.endLoad(true);
                emit loadingFinished();
                return;
            }
            youtube->requestCurrentSelectData(
                [this](bool selected) {
                    // Runs on failure too, so the form shows what the platform holds even when the
                    // newer data did not arrive.
                    refreshUI();
                    if (!selected) {
                        loadFailed(true);
                        return;
                    }
                    layout.endLoad(true);
                    emit loadingFinished();
                },
                this);
        },
        this);
}

// Ends a load that failed, with alert saying whether the user still has to be told. It uses the
// platform without a null test, which holds because showEvent returns before any of its callers
// when there is none.
void TVCLiveInfoYoutube::loadFailed(bool alert)
{
    refreshUI();
    // Skips the general alert when a more specific one was already shown during this load.
    if (alert && !youtube->alertShown)
        youtube->showApiErrorAlert(int(TVCPlatformApiResult::Failed));
    // The signal depends on the result of endLoad, unlike the successful paths in showEvent, which
    // emit it in every case.
    if (layout.endLoad(false))
        emit loadingFinished();
}

// ---- showing the current record

void TVCLiveInfoYoutube::refreshUI()
{
    // The title and the audience buttons are filled before refreshCategory, so its closing
    // doUpdateOkState judges the new values and not a mixture of old and new.
    refreshRadios();
    refreshTitleDescri();
    refreshPrivacy();
    refreshSchedulePopButton();
    refreshCategory();
    refreshLatency();
}

void TVCLiveInfoYoutube::refreshRadios()
{
    if (!youtube)
        return;
    const TVCYoutubeBroadcastData &current = youtube->currentBroadcastData();
    // An unset choice is kept apart from "not for kids". The hidden button then holds the check
    // and OK stays disabled until the user decides.
    if (!current.isKidsSet)
        ui->hiddenRadioButton->setChecked(true);
    else if (current.madeForKids)
        ui->kidsRadioButton->setChecked(true);
    else
        ui->notKidsRadioButton->setChecked(true);
    doUpdateOkState();
}

void TVCLiveInfoYoutube::refreshTitleDescri()
{
    if (!youtube)
        return;
    const TVCYoutubeBroadcastData &current = youtube->currentBroadcastData();
    // Once initUi has connected the field, this queues titleEdited, so a title from the record
    // passes the same checks as a typed one.
    ui->lineEditTitle->setText(current.title);
    // Qt leaves the cursor at the end after setText; moving it back shows the beginning of a long
    // title.
    ui->lineEditTitle->setCursorPosition(0);
    QString description = current.description;
    // While preparing, the added line is visible before saving. The user can still delete it,
    // which is why okButtonClicked checks for it again.
    if (TVCLiveInfoLayout::isPreparing())
        description = withSuffix(description);
    ui->textEditDescribe->setPlainText(description);
}

void TVCLiveInfoYoutube::refreshPrivacy()
{
    if (!youtube)
        return;
    // Clearing the box and adding the first item both change the current index; without the
    // blocker each change would call doUpdateOkState on a half-built list.
    const QSignalBlocker blocker(ui->comboBoxPublic);
    ui->comboBoxPublic->clear();
    const QString privacy = youtube->currentBroadcastData().privacyStatus;
    for (int i = 0; i < youtube->getPrivacyNames().size(); ++i) {
        ui->comboBoxPublic->addItem(youtube->getPrivacyNames().at(i));
        // Names and values are two lists matched by position: the name at i is shown while the
        // value at i is compared. When nothing matches, the box stays on its first entry, which Qt
        // selects when the first item is added.
        if (youtube->getPrivacyValues().value(i).compare(privacy, Qt::CaseInsensitive) == 0)
            ui->comboBoxPublic->setCurrentIndex(i);
    }
    doUpdateOkState();
}

void TVCLiveInfoYoutube::refreshSchedulePopButton()
{
    if (!youtube)
        return;
    const TVCYoutubeBroadcastData &current = youtube->currentBroadcastData();
    // A new live has no schedule title of its own to show, so the button reads "New" for it.
    ui->sPushButton->setupButton(current.isNormalLive ? text("New") : current.title, current.startTimeShortText);
}

void TVCLiveInfoYoutube::refreshCategory()
{
    if (!youtube)
        return;
    // Keeps the rebuild from signalling each index change, as in refreshPrivacy.
    const QSignalBlocker blocker(ui->comboBoxCategory);
    ui->comboBoxCategory->clear();
    const QString wanted = youtube->currentBroadcastData().categoryId;
    const QList<TVCPlatformYoutube::Category> &categories = youtube->getCategories();
    for (int i = 0; i < categories.size(); ++i) {
        ui->comboBoxCategory->addItem(categories.at(i).second);
        if (categories.at(i).first.compare(wanted, Qt::CaseInsensitive) == 0)
            ui->comboBoxCategory->setCurrentIndex(i);
    }
    // With an unknown or empty category id the first category is selected, so a filled list has a
    // current index that the save can use.
    if (ui->comboBoxCategory->currentIndex() < 0 && !categories.isEmpty())
        ui->comboBoxCategory->setCurrentIndex(0);
    doUpdateOkState();
}

void TVCLiveInfoYoutube::refreshLatency()
{
    if (!youtube)
        return;
    const TVCYoutubeBroadcastData &current = youtube->currentBroadcastData();
    // The codes do not follow the order on screen: 0 is low, 1 is normal, 2 is ultra low.
    // getUILatency is the reverse mapping and must change together with this one. Another code
    // leaves the checked button as it was.
    switch (current.latency) {
    case 0:
        ui->radioButton_low->setChecked(true);
        break;
    case 1:
        ui->radioButton_normal->setChecked(true);
        break;
    case 2:
        ui->radioButton_ultraLow->setChecked(true);
        break;
    default:
        break;
    }
    // Ultra low latency is not offered while captions are on. Disabling the button does not
    // uncheck it, so a record that already has code 2 still shows it.
    ui->radioButton_ultraLow->setEnabled(!current.isCaptionsOn);
    refreshUltraTipLabelVisible();
}

void TVCLiveInfoYoutube::refreshUltraTipLabelVisible()
{
    ui->ultraLowTipLabel->setVisible(ui->radioButton_ultraLow->isChecked());
}

// Enables OK when three conditions hold: a title that is more than spaces, a loaded category list,
// and one of the two visible audience buttons. A title of three spaces trims to nothing and
// disables it; so does the hidden audience button, which counts as no answer.
void TVCLiveInfoYoutube::doUpdateOkState()
{
    const bool categories = youtube && !youtube->getCategories().isEmpty();
    ui->okButton->setEnabled(!ui->lineEditTitle->text().trimmed().isEmpty() && categories
                             && (ui->kidsRadioButton->isChecked() || ui->notKidsRadioButton->isChecked()));
}

// The codes are those of refreshLatency: normal gives 1 and low gives 0. The 2 is what remains, so
// it also stands for a group without a checked button.
int TVCLiveInfoYoutube::getUILatency()
{
    if (ui->radioButton_normal->isChecked())
        return 1;
    if (ui->radioButton_low->isChecked())
        return 0;
    return 2;
}

// Adapts the signal's argument only; the work is in the overload without one.
void TVCLiveInfoYoutube::setKidsRadioButtonClick(bool checked)
{
    Q_UNUSED(checked)
    setKidsRadioButtonClick();
}

void TVCLiveInfoYoutube::setKidsRadioButtonClick()
{
    uiStep("Youtube LiveInfo's Kids Radio Button");
    // Needed on a click because the first answer to this question may be the last condition OK was
    // waiting for.
    doUpdateOkState();
}

void TVCLiveInfoYoutube::setNotKidsRadioButtonClick(bool checked)
{
    Q_UNUSED(checked)
    setNotKidsRadioButtonClick();
}

void TVCLiveInfoYoutube::setNotKidsRadioButtonClick()
{
    uiStep("Youtube LiveInfo's Not Kids Radio Button");
    doUpdateOkState();
}

// ---- editing

void TVCLiveInfoYoutube::titleEdited()
{
    // The cut comes before the text is read below, so the search for brackets works on the
    // shortened title.
    const bool tooLong = TVCLiveInfoLayout::cutToLimit(ui->lineEditTitle, kTitleLimit);
    QString title = ui->lineEditTitle->text();
    const bool special = title.contains(QLatin1Char('<')) || title.contains(QLatin1Char('>'));
    // Angle brackets are removed and the rest is kept: "<Live>" becomes "Live", while "<>" becomes
    // empty and so disables OK.
    if (special) {
        // Without it, setText would queue another titleEdited for the text that was just cleaned.
        const QSignalBlocker blocker(ui->lineEditTitle);
        ui->lineEditTitle->setText(title.remove(QLatin1Char('<')).remove(QLatin1Char('>')));
    }
    // Runs after both corrections and before the warnings, so the button already matches the final
    // title when a message appears.
    doUpdateOkState();
    if (tooLong)
        layout.warnTitleLength(kTitleLimit);
    if (special)
        layout.warn(text("LiveInfo.Youtube.Title.Contain.Special.Text"));
}

void TVCLiveInfoYoutube::descriptionEdited()
{
    // The warning depends on the cut's result, so a description within the limit passes silently.
    if (TVCLiveInfoLayout::cutToLimit(ui->textEditDescribe, kDescriptionLimit))
        layout.warn(text("LiveInfo.Youtube.Description.Length.Check.arg"));
    doUpdateOkState();
}

// ---- OK and Cancel

void TVCLiveInfoYoutube::okButtonClicked()
{
    uiStep("Youtube liveinfo OK Button Click");
    // After the live has ended the edits have no target, so the dialog closes as if cancelled and
    // sends nothing.
    if (isLiveStopped) {
        TVC_INFO(kModule, "%s", "Youtube live stopped, ignore OK Button Click");
        reject();
        return;
    }
    // The null test comes first, so startSave is not called without a platform; when it refuses,
    // the click has no further effect.
    if (!youtube || !layout.startSave("Youtube"))
        return;
    // A copy, so the platform's own record is not altered by the assignments below. Fields without
    // a widget here, such as the id, keep their values.
    TVCYoutubeBroadcastData record = youtube->currentBroadcastData();
    record.title = ui->lineEditTitle->text();
    record.description = ui->textEditDescribe->toPlainText();
    record.latency = getUILatency();
    record.thumbnail = ui->thumbnailButton->getPixmap();
    // The two combo boxes are passed as positions, not as values. That works because
    // refreshCategory and refreshPrivacy fill them in the order of the platform's lists; sorting
    // or filtering the boxes would break it.
    bool isNeedUpdate = youtube->isModifiedWithNewData(ui->comboBoxCategory->currentIndex(), ui->comboBoxPublic->currentIndex(),
                                                       ui->kidsRadioButton->isChecked(),
                                                       ui->notKidsRadioButton->isChecked(), &record);
    // Restores the line when the user deleted it before the start. This comes after the
    // comparison, so the update has to be requested explicitly, or a record found unchanged would
    // be passed on as needing none.
    if (TVCLiveInfoLayout::isPreparing() && !record.description.contains(QLatin1String(kSuffix))) {
        record.description = withSuffix(record.description);
        isNeedUpdate = true;
    }
    // Called even when nothing changed; isNeedUpdate carries that information, and the outcome
    // ends the save through the callback.
    youtube->saveSettings(
        [this](bool ok) { layout.endSave(ok, "Youtube liveinfo Save"); },
        isNeedUpdate, record, this);
}

void TVCLiveInfoYoutube::cancelButtonClicked()
{
    uiStep("Youtube liveinfo Cancel Button Click");
    reject();
}

// ---- the schedule menu

void TVCLiveInfoYoutube::scheduleButtonClicked()
{
    uiStep("Youtube liveinfo schedule pop button click");
    // A press while the menu is open is ignored, so one opening does not start a second request.
    if (!youtube || !ui->sPushButton->isMenuHidden())
        return;
    // A placeholder line that fills the menu until the list arrives.
    TVCScheComboxItemData loading;
    loading.type = TVCScheComboxItemType::Loading;
    loading.title = text("LiveInfo.live.loading.scheduled");
    loading.itemHeight = 70;
    scheduleMenuItems = {loading};
    TVCScheduleCombox *combo = ui->sPushButton;
    // The answer may come after the combo box is gone; the pointer turns null then and the
    // callback does nothing.
    const QPointer<TVCScheduleCombox> guard(combo);
    youtube->requestScheduleList(
        [this, guard](bool) {
            // A menu that the user has closed in the meantime must not pop up again because of a
            // late answer. The result flag is ignored, so after a failure the loading line still
            // gives way to the entries the platform holds.
            if (guard && !guard->isMenuInvalid() && !guard->isMenuHidden())
                reloadScheduleList();
        },
        combo, true);
    combo->showScheduleMenu(scheduleMenuItems);
}

// Rebuilds the menu from the platform's schedule list. With entries A, B and C and B selected, it
// offers "New", A and C; for a new live without any entry it shows the single "no schedule" line.
void TVCLiveInfoYoutube::reloadScheduleList()
{
    if (!youtube)
        return;
    scheduleMenuItems.clear();
    for (const TVCYoutubeBroadcastData &entry : youtube->getScheduleDatas()) {
        // The selected broadcast is already shown on the button, so it is not offered again.
        if (entry.id == youtube->selectedScheduleId)
            continue;
        TVCScheComboxItemData item;
        item.type = TVCScheComboxItemType::Schedule;
        item.id = entry.id;
        item.title = entry.title;
        item.detail = entry.startTimeUtcText;
        scheduleMenuItems.push_back(item);
    }
    // The way back to a new live, offered only while a scheduled broadcast is the current one.
    if (!youtube->currentBroadcastData().isNormalLive)
        scheduleMenuItems.insert(scheduleMenuItems.begin(), TVCScheduleCombox::newLiveItem(QString(), text("New")));
    // Reached with an empty list only for a new live, as the entry inserted above fills it
    // otherwise.
    if (scheduleMenuItems.empty())
        scheduleMenuItems.push_back(TVCScheduleCombox::noScheduleItem(QString()));
    ui->sPushButton->showScheduleMenu(scheduleMenuItems);
}

// Looks the id up in the items last shown, since the signal carries no type. The first item with
// that id decides, and an unknown id changes nothing.
void TVCLiveInfoYoutube::scheduleItemClick(const QString &selectID)
{
    if (!youtube)
        return;
    for (const TVCScheComboxItemData &item : scheduleMenuItems) {
        if (item.id != selectID)
            continue;
        // The loading line and other items that only inform are not choices, so clicking them
        // leaves the selection alone.
        if (item.type != TVCScheComboxItemType::Schedule && item.type != TVCScheComboxItemType::Normal)
            return;
        if (selectID == youtube->selectedScheduleId)
            return;
        // Must run before the selection moves: refreshUI overwrites the widgets, and what was
        // typed for the new live would be lost.
        if (youtube->currentBroadcastData().isNormalLive && item.type == TVCScheComboxItemType::Schedule)
            saveTempNormalDataWhenSwitch();
        // Set before the two refreshes so that they read the newly chosen record. The platform's
        // selection changes at once and does not wait for OK.
        youtube->selectedScheduleId = selectID;
        refreshThumbnailButton();
        refreshUI();
        return;
    }
}

// Writes the widgets into the platform's entry for a new live, so that switching to a scheduled
// broadcast and back brings the typed values again. Unlike okButtonClicked it works on the entry
// itself and not on a copy.
void TVCLiveInfoYoutube::saveTempNormalDataWhenSwitch()
{
    TVCYoutubeBroadcastData &entry = youtube->newLiveEntry;
    entry.title = ui->lineEditTitle->text();
    entry.description = ui->textEditDescribe->toPlainText();
    const int category = ui->comboBoxCategory->currentIndex();
    const QList<TVCPlatformYoutube::Category> &categories = youtube->getCategories();
    // The index is -1 while the combo box is empty, so both ends of the range are checked before
    // the list is read.
    if (!categories.isEmpty() && category >= 0 && category < categories.size()) {
        entry.categoryId = categories.at(category).first;
    } else {
        TVC_WARN(kModule, "category size invalid. all count:%d, currentIndex:%d", int(categories.size()), category);
        entry.categoryId = QStringLiteral("22");
    }
    // Turns the position back into the value with the same pairing that refreshPrivacy uses.
    entry.privacyStatus = youtube->getPrivacyValues().value(ui->comboBoxPublic->currentIndex());
    entry.latency = getUILatency();
    // With the hidden button checked both flags become false, and refreshRadios turns that back
    // into "no choice" instead of "not for kids".
    entry.isKidsSet = ui->kidsRadioButton->isChecked() || ui->notKidsRadioButton->isChecked();
    entry.madeForKids = ui->kidsRadioButton->isChecked();
    entry.thumbnail = ui->thumbnailButton->getPixmap();
}

// After a load, selects the first schedule entry when the channel's stored information names a
// selected schedule. Without entries or without a stored selection the form stays as it is.
void TVCLiveInfoYoutube::selectScheduleCheck()
{
    if (!youtube || youtube->getScheduleDatas().isEmpty())
        return;
    const QVariant selected = youtube->syncChannelInfo().value(channel_data::g_selectedSchedule);
    // The stored value may be a variant map or a JSON object, so both forms are tested for
    // content.
    const bool chosen = selected.canConvert<QVariantMap>() ? !selected.toMap().isEmpty() : !selected.toJsonObject().isEmpty();
    if (!chosen)
        return;
    youtube->selectedScheduleId = youtube->getScheduleDatas().first().id;
    refreshUI();
}

// ---- the thumbnail

void TVCLiveInfoYoutube::refreshThumbnailButton()
{
    if (!youtube)
        return;
    ui->thumDetailLabel->hide();
    // Shows the picture the record already holds, so the button is not left with the previous
    // broadcast's image during the download.
    ui->thumbnailButton->setPixmap(youtube->currentBroadcastData().thumbnail);
    TVCSelectImageButton *button = ui->thumbnailButton;
    // The download can outlive the button, so the callback checks this guard before it touches
    // anything.
    const tvc::GuardedPtr<TVCSelectImageButton> guard = tvc_object_guard(button);
    youtube->downloadThumbnail(
        [this, guard]() {
            // Reads the current record again at this moment. If the user has switched broadcasts
            // since the request, the button gets the picture of the one now selected.
            if (tvc_object_is_valid(guard))
                guard->setPixmap(youtube->currentBroadcastData().thumbnail);
        },
        youtube->currentBroadcastData().thumbnailUrl, button, false);
}

void TVCLiveInfoYoutube::onImageSelected(const QString &imageFilePath)
{
    // The button shows and keeps the picture; it travels in the record, not as a file.
    if (!imageFilePath.isEmpty() && QFile::exists(imageFilePath))
        QFile::remove(imageFilePath);
}

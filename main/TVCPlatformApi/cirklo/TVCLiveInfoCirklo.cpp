/*
 * Shows and edits the description of a community broadcast, and creates the live on the service
 * before the dialog accepts. The Ui class builds the widgets, and the dialog fills them from the
 * platform's title and connects them to its slots. OK stores the text as the title; during
 * preparation it also hands the text to the community platform and waits for the outcome of its
 * request. Outcome 0 accepts the dialog, an expired token closes it as refused and may report the
 * channel as expired, and other outcomes leave it open for another try. Warnings and the request
 * can outlive the dialog, so the code after them checks a guarded pointer first.
 */
#include "TVCLiveInfoCirklo.h"

#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformCirklo.h"
#include "log-setup.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <tuple>

namespace {

const char *kModule = "TVCLiveInfoCirklo";

} // namespace

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoCirklo {
public:
    // The widgets end up as children of the form, so Qt's parent tree deletes them; the members
    // below just point at them.
    void setupUi(QWidget *form, const TVCLiveInfoLayout &layout)
    {
        form->setObjectName(QStringLiteral("TVCLiveInfoCirklo"));
        form->setWindowTitle(layout.text("LiveInfo.liveinformation"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        // Made without a parent, because the form already has its one top-level layout; addLayout
        // below gives this one its place and owner.
        verticalLayout_3 = new QVBoxLayout;
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(25, 29, 25, 0);
        TitleFrame = new QFrame(form);
        TitleFrame->setObjectName(QStringLiteral("TitleFrame"));
        TitleFrameLayout = new QHBoxLayout(TitleFrame);
        TitleFrameLayout->setObjectName(QStringLiteral("TitleFrameLayout"));
        TitleFrameLayout->setSpacing(0);
        TitleFrameLayout->setContentsMargins(0, 0, 0, 0);
        labelCaption = layout.addCaptionRow(TitleFrameLayout, "labelCaption", layout.text("CIRKLO"));
        verticalLayout_3->addWidget(TitleFrame);
        verticalLayout_3->addItem(new QSpacerItem(20, 21, QSizePolicy::Minimum, QSizePolicy::Fixed));

        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        verticalLayout_2 = new QVBoxLayout;
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        // A margin of -1 keeps the layout's default for that side; 11 and 0 are set outright.
        verticalLayout_2->setContentsMargins(-1, 11, 0, -1);
        describeLabel = new QLabel(layout.text("LiveInfo.Base.Description"), form);
        describeLabel->setObjectName(QStringLiteral("describeLabel"));
        describeLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        verticalLayout_2->addWidget(describeLabel, 0, Qt::AlignTop);
        horizontalLayout->addLayout(verticalLayout_2);
        plainTextEdit = new QPlainTextEdit(form);
        plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
        plainTextEdit->setPlaceholderText(layout.text("Live.info.Description"));
        horizontalLayout->addWidget(plainTextEdit);
        verticalLayout_3->addLayout(horizontalLayout);
        // The expanding spacer takes up spare height between the description and the button row.
        verticalLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        verticalLayout->addLayout(verticalLayout_3);

        frame = new QFrame(form);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setMinimumHeight(30);
        horizontalLayout_2 = new QHBoxLayout(frame);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(10);
        horizontalLayout_2->setContentsMargins(0, 19, 30, 20);
        std::tie(okButton, cancelButton) =
            layout.addButtons(horizontalLayout_2, frame, TVCLiveInfoLayout::ButtonFocus::OkDefault);
        verticalLayout->addWidget(frame);
    }

    QVBoxLayout *verticalLayout = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QFrame *TitleFrame = nullptr;
    QHBoxLayout *TitleFrameLayout = nullptr;
    QLabel *labelCaption = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *describeLabel = nullptr;
    QPlainTextEdit *plainTextEdit = nullptr;
    QFrame *frame = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};

} // namespace Ui

// The cast gives null for a platform of another class. The dialog still works then, but OK accepts
// without creating a live.
TVCLiveInfoCirklo::TVCLiveInfoCirklo(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), ui(new Ui::TVCLiveInfoCirklo), layout(this),
      cirklo(qobject_cast<TVCPlatformCirklo *>(platform_))
{
    // The caption above the form: the caption row, the description box and the buttons.
    layout.setUpFrame(dpiHelper, TVCThemeManager::TVCLiveInfoCirklo, QSize(720, 360));
    ui->setupUi(content(), layout);

    ui->plainTextEdit->setProperty("readonly", false);
    // During a running broadcast the description can be read but not changed, and Cancel is the
    // way out.
    if (TVCChannelDataAPI::getInstance()->isLiving()) {
        ui->plainTextEdit->setProperty("readonly", true);
        ui->okButton->setEnabled(false);
        ui->plainTextEdit->setEnabled(false);
        ui->describeLabel->setEnabled(false);
    }
    // The text goes in before textChanged is connected, so filling the box raises no limit
    // warning.
    if (platform && !platform->title.empty())
        ui->plainTextEdit->setPlainText(QString::fromStdString(platform->title));

    connect(ui->okButton, &QPushButton::clicked, this, &TVCLiveInfoCirklo::okButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &TVCLiveInfoCirklo::cancelButtonClicked);
    connect(ui->plainTextEdit, &QPlainTextEdit::textChanged, this, &TVCLiveInfoCirklo::textChangeHandler);
    updateStepTitle(ui->okButton);
}

// Frees the struct of pointers, not the widgets, which belong to the dialog's object tree.
TVCLiveInfoCirklo::~TVCLiveInfoCirklo()
{
    delete ui;
}

// Runs on every edit, pasted text included, and warns just when cutToLimit reports that it had to
// cut.
void TVCLiveInfoCirklo::textChangeHandler()
{
    if (TVCLiveInfoLayout::cutToLimit(ui->plainTextEdit, kDescriptionLimit))
        layout.warn(layout.text("Live.Check.Cirklo.Description.Max.Limit"));
}

// The result 0 makes the platform's onPrepareLive pass false on to its base.
void TVCLiveInfoCirklo::cancelButtonClicked()
{
    TVC_UI_STEP(kModule, "Cirklo liveinfo Cancel Button Click", "Click");
    done(0);
}

void TVCLiveInfoCirklo::okButtonClicked()
{
    TVC_UI_STEP(kModule, "Cirklo liveinfo OK Button Click", "Click");
    description = ui->plainTextEdit->toPlainText();
    // The title is stored before the live is requested, so the text is kept for the next opening
    // even if the request fails.
    if (platform)
        platform->setTitle(description.toStdString());
    // Outside preparation there is nothing to create, so OK just saves the title and accepts.
    if (!TVCLiveInfoLayout::isPreparing() || !cirklo) {
        done(1);
        return;
    }
    showLoading(content());
    // Must be set before the request, which reads the description from the platform object.
    cirklo->description = description.toStdString();
    // The reply may come after the dialog has been destroyed; the guarded pointer then turns it
    // into a no-op.
    const QPointer<TVCLiveInfoCirklo> self(this);
    cirklo->requestLiveStreamKey([self](int outcome) {
        if (self)
            self->onLiveCreated(outcome);
    });
}

// Reached just through the OK path that has checked cirklo, so it is not null here. The loading
// cover goes first whatever the outcome, or a failed try would leave the form blocked.
void TVCLiveInfoCirklo::onLiveCreated(int outcome)
{
    hideLoading();
    if (outcome == 0) {
        done(1);
        return;
    }
    if (outcome != int(TVCPlatformApiResult::TokenExpired))
        return;
    // Copied before the warning opens: its event loop may destroy the dialog, and the signal at
    // the end needs the uuid without touching members.
    const QString uuid = cirklo->getChannelUUID();
    const QPointer<TVCLiveInfoCirklo> self(this);
    const QDialogButtonBox::StandardButton answer = layout.warn(layout.text("Live.Check.LiveInfo.Refresh.Cirklo.Expired"));
    if (self)
        done(0);
    // NoButton means that the warning ended without an answer, and the channel is then not
    // reported as expired. The signal comes last, after the dialog has closed.
    if (answer != QDialogButtonBox::NoButton)
        emit TVCChannelDataAPI::getInstance()->channelExpired(uuid, false);
}

int showLiveInfoCirklo(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    return runLiveInfoDialog<TVCLiveInfoCirklo, TVCPlatformCirklo>(uuid, record, parent);
}

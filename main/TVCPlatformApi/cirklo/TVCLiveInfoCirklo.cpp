#include "TVCLiveInfoCirklo.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformCirklo.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const char *kModule = "TVCLiveInfoCirklo";

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoCirklo", key);
}

bool isPreparing()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api && api->getLiveStatus() == TVCPlatformApi::PrepareLive;
}

QDialogButtonBox::StandardButton warn(QWidget *parent, const char *key)
{
    return TVCAlertView::warning(parent, text("Alert.Title"), text(key), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

} // namespace

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoCirklo {
public:
    void setupUi(QWidget *form)
    {
        form->setObjectName(QStringLiteral("TVCLiveInfoCirklo"));
        form->setWindowTitle(text("LiveInfo.liveinformation"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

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
        labelCaption = new QLabel(text("CIRKLO"), TitleFrame);
        labelCaption->setObjectName(QStringLiteral("labelCaption"));
        TitleFrameLayout->addWidget(labelCaption);
        TitleFrameLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout_3->addWidget(TitleFrame);
        verticalLayout_3->addItem(new QSpacerItem(20, 21, QSizePolicy::Minimum, QSizePolicy::Fixed));

        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        verticalLayout_2 = new QVBoxLayout;
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(-1, 11, 0, -1);
        describeLabel = new QLabel(text("LiveInfo.Base.Description"), form);
        describeLabel->setObjectName(QStringLiteral("describeLabel"));
        describeLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        verticalLayout_2->addWidget(describeLabel, 0, Qt::AlignTop);
        horizontalLayout->addLayout(verticalLayout_2);
        plainTextEdit = new QPlainTextEdit(form);
        plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
        plainTextEdit->setPlaceholderText(text("Live.info.Description"));
        horizontalLayout->addWidget(plainTextEdit);
        verticalLayout_3->addLayout(horizontalLayout);
        verticalLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        verticalLayout->addLayout(verticalLayout_3);

        frame = new QFrame(form);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setMinimumHeight(30);
        horizontalLayout_2 = new QHBoxLayout(frame);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(10);
        horizontalLayout_2->setContentsMargins(0, 19, 30, 20);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        okButton = new QPushButton(text("OK"), frame);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setAutoDefault(true);
        okButton->setDefault(true);
        okButton->setProperty("useFor", "Ok");
        horizontalLayout_2->addWidget(okButton);
        cancelButton = new QPushButton(text("Cancel"), frame);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        cancelButton->setProperty("useFor", "Cancel");
        horizontalLayout_2->addWidget(cancelButton);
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

TVCLiveInfoCirklo::TVCLiveInfoCirklo(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), ui(new Ui::TVCLiveInfoCirklo),
      cirklo(qobject_cast<TVCPlatformCirklo *>(platform_))
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(2), TVCThemeManager::CssIndex(42),
                            TVCThemeManager::TVCLiveInfoCirklo});
    setWindowTitle(text("LiveInfo.liveinformation"));
    ui->setupUi(content());
    ui->TitleFrameLayout->addWidget(createResolutionButtonsFrame());
    // The caption above the form: the caption row, the description box and the buttons.
    dpiHelper.setFixedSize(this, QSize(720, 360));
    if (platform)
        platform->liveInfoDialog = this;

    ui->plainTextEdit->setProperty("readonly", false);
    if (TVCChannelDataAPI::getInstance()->isLiving()) {
        ui->plainTextEdit->setProperty("readonly", true);
        ui->okButton->setEnabled(false);
        ui->plainTextEdit->setEnabled(false);
        ui->describeLabel->setEnabled(false);
    }
    content()->setFocusPolicy(Qt::StrongFocus);
    if (platform && !platform->title.empty())
        ui->plainTextEdit->setPlainText(QString::fromStdString(platform->title));

    connect(ui->okButton, &QPushButton::clicked, this, &TVCLiveInfoCirklo::okButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &TVCLiveInfoCirklo::cancelButtonClicked);
    connect(ui->plainTextEdit, &QPlainTextEdit::textChanged, this, &TVCLiveInfoCirklo::textChangeHandler);
    updateStepTitle(ui->okButton);
    if (isPreparing()) {
        ui->horizontalLayout_2->removeWidget(ui->okButton);
        ui->horizontalLayout_2->addWidget(ui->okButton);
    }
}

TVCLiveInfoCirklo::~TVCLiveInfoCirklo()
{
    delete ui;
}

void TVCLiveInfoCirklo::textChangeHandler()
{
    QPlainTextEdit *edit = ui->plainTextEdit;
    const QString current = edit->toPlainText();
    if (current.size() <= kDescriptionLimit)
        return;
    {
        const QSignalBlocker blocker(edit);
        edit->setPlainText(current.left(kDescriptionLimit));
    }
    warn(this, "Live.Check.Cirklo.Description.Max.Limit");
    edit->moveCursor(QTextCursor::End);
}

void TVCLiveInfoCirklo::cancelButtonClicked()
{
    TVC_UI_STEP(kModule, "Cirklo liveinfo Cancel Button Click", "Click");
    done(0);
}

void TVCLiveInfoCirklo::okButtonClicked()
{
    TVC_UI_STEP(kModule, "Cirklo liveinfo OK Button Click", "Click");
    description = ui->plainTextEdit->toPlainText();
    if (platform)
        platform->setTitle(description.toStdString());
    if (!isPreparing() || !cirklo) {
        done(1);
        return;
    }
    showLoading(content());
    cirklo->description = description.toStdString();
    const QPointer<TVCLiveInfoCirklo> self(this);
    cirklo->requestLiveStreamKey([self](int outcome) {
        if (self)
            self->onLiveCreated(outcome);
    });
}

void TVCLiveInfoCirklo::onLiveCreated(int outcome)
{
    hideLoading();
    if (outcome == 0) {
        done(1);
        return;
    }
    if (outcome != int(TVCPlatformApiResult::TokenExpired))
        return;
    const QString uuid = cirklo->getChannelUUID();
    const QPointer<TVCLiveInfoCirklo> self(this);
    const QDialogButtonBox::StandardButton answer = warn(this, "Live.Check.LiveInfo.Refresh.Cirklo.Expired");
    if (self)
        done(0);
    if (answer != QDialogButtonBox::NoButton)
        emit TVCChannelDataAPI::getInstance()->channelExpired(uuid, false);
}

int showLiveInfoCirklo(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform)
        return 0;
    TVCLiveInfoCirklo dialog(platform, parent, TVCDpiHelper());
    return dialog.exec();
}

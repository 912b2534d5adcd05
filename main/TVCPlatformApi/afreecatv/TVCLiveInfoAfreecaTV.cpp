#include "TVCLiveInfoAfreecaTV.h"

#include "TVCAlertView.h"
#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformApi.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char *kModule = "TVCLiveInfoAfreecaTV";

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoAfreecaTV", key);
}

int liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

} // namespace

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoAfreecaTV {
public:
    void setupUi(QWidget *form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("TVCLiveInfoAfreecaTV"));
        form->resize(744, 304);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        titleWidget = new QWidget(form);
        titleWidget->setObjectName(QStringLiteral("titleWidget"));
        titleWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        horizontalLayout = new QHBoxLayout(titleWidget);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(25, 0, 25, 0);
        titleLabel = new QLabel(text("afreecaTV"), titleWidget);
        titleLabel->setObjectName(QStringLiteral("titleLabel"));
        horizontalLayout->addWidget(titleLabel);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addWidget(titleWidget);

        midwidget = new QWidget(form);
        midwidget->setObjectName(QStringLiteral("midwidget"));
        midwidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        formLayout = new QFormLayout(midwidget);
        formLayout->setObjectName(QStringLiteral("formLayout"));
        formLayout->setHorizontalSpacing(20);
        formLayout->setVerticalSpacing(10);
        int bottom = 0;
        formLayout->getContentsMargins(nullptr, nullptr, nullptr, &bottom);
        formLayout->setContentsMargins(25, 0, 25, bottom);
        scheduleLabel = new QLabel(midwidget);
        scheduleLabel->setObjectName(QStringLiteral("scheduleLabel"));
        lineEditTitle = new QLineEdit(midwidget);
        lineEditTitle->setObjectName(QStringLiteral("lineEditTitle"));
        lineEditTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        formLayout->addRow(scheduleLabel, lineEditTitle);
        liveTitleLabel = new QLabel(text("LiveInfo.Base.Category"), midwidget);
        liveTitleLabel->setObjectName(QStringLiteral("liveTitleLabel"));
        lineEditCategory = new QLineEdit(midwidget);
        lineEditCategory->setObjectName(QStringLiteral("lineEditCategory"));
        lineEditCategory->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lineEditCategory->setEnabled(false);
        formLayout->addRow(liveTitleLabel, lineEditCategory);
        tipLabel = new QLabel(text("LiveInfo.live.afreecatv.category.detail"), midwidget);
        tipLabel->setObjectName(QStringLiteral("tipLabel"));
        tipLabel->setWordWrap(true);
        formLayout->setWidget(2, QFormLayout::FieldRole, tipLabel);
        verticalLayout->addWidget(midwidget);

        bottomWidget = new QWidget(form);
        bottomWidget->setObjectName(QStringLiteral("bottomWidget"));
        bottomWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        verticalLayout_3 = new QVBoxLayout(bottomWidget);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setContentsMargins(0, 0, 0, 11);
        lineView = new QWidget(bottomWidget);
        lineView->setObjectName(QStringLiteral("lineView"));
        verticalLayout_3->addWidget(lineView);
        bottomButtonWidget = new QWidget(bottomWidget);
        bottomButtonWidget->setObjectName(QStringLiteral("bottomButtonWidget"));
        horizontalLayout_4 = new QHBoxLayout(bottomButtonWidget);
        horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
        horizontalLayout_4->setSpacing(10);
        int left = 0;
        horizontalLayout_4->getContentsMargins(&left, nullptr, nullptr, nullptr);
        horizontalLayout_4->setContentsMargins(left, 0, 30, 0);
        horizontalLayout_4->addItem(new QSpacerItem(493, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        cancelButton = new QPushButton(text("Cancel"), bottomButtonWidget);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        cancelButton->setFocusPolicy(Qt::NoFocus);
        cancelButton->setProperty("useFor", "Cancel");
        okButton = new QPushButton(text("OK"), bottomButtonWidget);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setFocusPolicy(Qt::NoFocus);
        okButton->setProperty("useFor", "Ok");
        horizontalLayout_4->addWidget(cancelButton);
        horizontalLayout_4->addWidget(okButton);
        verticalLayout_3->addWidget(bottomButtonWidget);
        verticalLayout->addWidget(bottomWidget);
    }

    QVBoxLayout *verticalLayout = nullptr;
    QWidget *titleWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *titleLabel = nullptr;
    QWidget *midwidget = nullptr;
    QFormLayout *formLayout = nullptr;
    QLabel *scheduleLabel = nullptr;
    QLineEdit *lineEditTitle = nullptr;
    QLabel *liveTitleLabel = nullptr;
    QLineEdit *lineEditCategory = nullptr;
    QLabel *tipLabel = nullptr;
    QWidget *bottomWidget = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QWidget *lineView = nullptr;
    QWidget *bottomButtonWidget = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *okButton = nullptr;
};

} // namespace Ui

TVCLiveInfoAfreecaTV::TVCLiveInfoAfreecaTV(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), ui(new Ui::TVCLiveInfoAfreecaTV),
      afreeca(qobject_cast<TVCPlatformAfreecaTV *>(platform_))
{
    ui->setupUi(content());
    TVC_INFO(kModule, "%s", "TVCLiveInfoAfreecaTV will show");
    ui->horizontalLayout->addWidget(createResolutionButtonsFrame());
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(2), TVCThemeManager::CssIndex(42),
                            TVCThemeManager::CssIndex(76)});
    // The caption above the 744 x 304 form.
    dpiHelper.setFixedSize(this, QSize(744, 344));
    setHasCloseButton(false);
    setHasBorder(true);
    setWindowTitle(text("LiveInfo.liveinformation"));
    content()->setFocusPolicy(Qt::StrongFocus);
    if (afreeca)
        afreeca->liveInfoDialog = this;
    ui->scheduleLabel->setText(requiredFieldText(text("LiveInfo.base.Title")));

    connect(ui->lineEditTitle, &QLineEdit::textChanged, this, &TVCLiveInfoAfreecaTV::titleEdited, Qt::QueuedConnection);
    connect(ui->okButton, &QPushButton::clicked, this, &TVCLiveInfoAfreecaTV::okButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &TVCLiveInfoAfreecaTV::cancelButtonClicked);
    updateStepTitle(ui->okButton);
    if (liveStatus() != TVCPlatformApi::PrepareLive) {
        ui->horizontalLayout_4->removeWidget(ui->cancelButton);
        ui->horizontalLayout_4->addWidget(ui->cancelButton);
    }
    ui->okButton->setEnabled(!ui->lineEditTitle->text().trimmed().isEmpty());
    if (afreeca)
        connect(afreeca, &TVCPlatformAfreecaTV::closeDialogByExpired, this, &QDialog::reject, Qt::DirectConnection);
}

TVCLiveInfoAfreecaTV::~TVCLiveInfoAfreecaTV()
{
    delete ui;
}

void TVCLiveInfoAfreecaTV::showEvent(QShowEvent *event)
{
    showLoading(content());
    if (afreeca) {
        const QPointer<TVCLiveInfoAfreecaTV> self(this);
        afreeca->requestDashborad(
            [self](bool ok) {
                if (self)
                    self->loaded(ok);
            },
            this);
    }
    TVCLiveInfoBase::showEvent(event);
}

void TVCLiveInfoAfreecaTV::loaded(bool ok)
{
    hideLoading();
    const AfreecaTVSettingsData &data = afreeca->getSettingsData();
    ui->lineEditTitle->setText(data.title);
    ui->lineEditTitle->setCursorPosition(0);
    ui->lineEditCategory->setText(data.categoryPath);
    if (!ok && liveStatus() != TVCPlatformApi::PrepareLive)
        reject();
}

void TVCLiveInfoAfreecaTV::titleEdited()
{
    QString title = ui->lineEditTitle->text();
    const bool cut = title.size() > kTitleLimit;
    if (cut)
        title = title.left(kTitleLimit);
    if (title != ui->lineEditTitle->text()) {
        const QSignalBlocker blocker(ui->lineEditTitle);
        ui->lineEditTitle->setText(title);
    }
    ui->okButton->setEnabled(!title.trimmed().isEmpty());
    if (!cut)
        return;
    QString message = text("LiveInfo.Title.Length.Check.arg");
    if (message.contains(QLatin1String("%2")))
        message = message.arg(kTitleLimit).arg(
            afreeca ? afreeca->syncChannelInfo().value(channel_data::g_channelName).toString() : QString());
    TVCAlertView::warning(this, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCLiveInfoAfreecaTV::okButtonClicked()
{
    TVC_UI_STEP(kModule, "AfreecaTV LiveInfo's OK Button", "Click");
    if (getIsLoading()) {
        TVC_INFO(kModule, "%s", "afreecatv ignore OK Button Click, because is loading");
        return;
    }
    if (!afreeca)
        return;
    showLoading(content());
    const QPointer<TVCLiveInfoAfreecaTV> self(this);
    afreeca->saveSettings(
        [self](bool ok) {
            if (!self)
                return;
            self->hideLoading();
            TVC_INFO(kModule, "afreecatv save liveinfo %s", ok ? "succeed" : "failed");
            if (ok)
                self->accept();
        },
        ui->lineEditTitle->text());
}

void TVCLiveInfoAfreecaTV::cancelButtonClicked()
{
    TVC_UI_STEP(kModule, "AfreecaTV LiveInfo's Cancel Button", "Click");
    reject();
}

int showLiveInfoAfreecaTV(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform)
        return 0;
    TVCLiveInfoAfreecaTV dialog(platform, parent, TVCDpiHelper());
    return dialog.exec();
}

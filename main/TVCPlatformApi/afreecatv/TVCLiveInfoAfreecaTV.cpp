#include "TVCLiveInfoAfreecaTV.h"

#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformApi.h"
#include "log-setup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

const char *kModule = "TVCLiveInfoAfreecaTV";

} // namespace

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoAfreecaTV {
public:
    void setupUi(QWidget *form, const TVCLiveInfoLayout &layout)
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
        titleLabel = layout.addCaptionRow(horizontalLayout, "titleLabel", layout.text("afreecaTV"));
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
        liveTitleLabel = new QLabel(layout.text("LiveInfo.Base.Category"), midwidget);
        liveTitleLabel->setObjectName(QStringLiteral("liveTitleLabel"));
        lineEditCategory = new QLineEdit(midwidget);
        lineEditCategory->setObjectName(QStringLiteral("lineEditCategory"));
        lineEditCategory->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lineEditCategory->setEnabled(false);
        formLayout->addRow(liveTitleLabel, lineEditCategory);
        tipLabel = new QLabel(layout.text("LiveInfo.live.afreecatv.category.detail"), midwidget);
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
        std::tie(okButton, cancelButton) =
            layout.addButtons(horizontalLayout_4, bottomButtonWidget, TVCLiveInfoLayout::ButtonFocus::None);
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
    : TVCLiveInfoBase(platform_, parent, dpiHelper), ui(new Ui::TVCLiveInfoAfreecaTV), layout(this),
      afreeca(qobject_cast<TVCPlatformAfreecaTV *>(platform_))
{
    TVC_INFO(kModule, "%s", "TVCLiveInfoAfreecaTV will show");
    // The caption above the 744 x 304 form.
    layout.setUpFrame(dpiHelper, TVCThemeManager::TVCLiveInfoAfreecaTV, QSize(744, 344));
    ui->setupUi(content(), layout);
    ui->scheduleLabel->setText(requiredFieldText(layout.text("LiveInfo.base.Title")));

    connect(ui->lineEditTitle, &QLineEdit::textChanged, this, &TVCLiveInfoAfreecaTV::titleEdited, Qt::QueuedConnection);
    connect(ui->okButton, &QPushButton::clicked, this, &TVCLiveInfoAfreecaTV::okButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &TVCLiveInfoAfreecaTV::cancelButtonClicked);
    updateStepTitle(ui->okButton);
    ui->okButton->setEnabled(!ui->lineEditTitle->text().trimmed().isEmpty());
    layout.closeOnExpiry(afreeca, &TVCPlatformAfreecaTV::closeDialogByExpired);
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
    // Also after a failure, from the record the platform still holds.
    const AfreecaTVSettingsData &data = afreeca->getSettingsData();
    ui->lineEditTitle->setText(data.title);
    ui->lineEditTitle->setCursorPosition(0);
    ui->lineEditCategory->setText(data.categoryPath);
    layout.endLoad(ok);
}

void TVCLiveInfoAfreecaTV::titleEdited()
{
    const bool cut = TVCLiveInfoLayout::cutToLimit(ui->lineEditTitle, kTitleLimit);
    ui->okButton->setEnabled(!ui->lineEditTitle->text().trimmed().isEmpty());
    if (cut)
        layout.warnTitleLength(kTitleLimit);
}

void TVCLiveInfoAfreecaTV::okButtonClicked()
{
    TVC_UI_STEP(kModule, "AfreecaTV LiveInfo's OK Button", "Click");
    if (!afreeca || !layout.startSave("afreecatv"))
        return;
    const QPointer<TVCLiveInfoAfreecaTV> self(this);
    afreeca->saveSettings(
        [self](bool ok) {
            if (self)
                self->layout.endSave(ok, "afreecatv save liveinfo");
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
    return runLiveInfoDialog<TVCLiveInfoAfreecaTV, TVCPlatformAfreecaTV>(uuid, record, parent);
}

#include "TVCLiveInfoKeltoShoppingLIVE.h"

#include "KeltoShoppingLog_p.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using Type = TVCAPIKeltoShoppingType;

namespace {

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoKeltoShoppingLIVE", key);
}

bool isValidReceiver(const QObject *object)
{
    return tvc_object_is_valid(object);
}

} // namespace

TVCLiveInfoKeltoShoppingLIVE::TVCLiveInfoKeltoShoppingLIVE(TVCPlatformBase *platform, const QVariantMap &record,
                                                           QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform, parent, dpiHelper),
      m_platform(qobject_cast<TVCPlatformKeltoShoppingLIVE *>(platform)),
      m_record(record)
{
    setObjectName(QStringLiteral("TVCLiveInfoKeltoShoppingLIVE"));
    setWindowTitle(text("keltoshopping.liveinfo.title"));
    QWidget *form = content();
    form->setObjectName(QStringLiteral("keltoShoppingLiveInfoContent"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *heading = new QLabel(text("keltoshopping.liveinfo.title"), form);
    heading->setObjectName(QStringLiteral("titleLabel"));
    column->addWidget(heading);
    auto *titleLabel = new QLabel(requiredFieldText(text("LiveInfo.base.Title")), form);
    titleLabel->setObjectName(QStringLiteral("liveTitleLabel"));
    column->addWidget(titleLabel);
    m_title = new QLineEdit(form);
    m_title->setObjectName(QStringLiteral("lineEditTitle"));
    m_title->setMaxLength(30);
    if (m_platform)
        m_title->setText(m_platform->getPrepareInfo().title);
    column->addWidget(m_title);
    m_error = new QLabel(form);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(text("OK"), form);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = new QPushButton(text("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    updateStepTitle(m_ok);
    resize(480, 260);
    connect(m_ok, &QPushButton::clicked, this, &TVCLiveInfoKeltoShoppingLIVE::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_title, &QLineEdit::textChanged, this,
            [this](const QString &value) { m_ok->setEnabled(!value.trimmed().isEmpty()); });
    m_ok->setEnabled(!m_title->text().trimmed().isEmpty());
}

TVCLiveInfoKeltoShoppingLIVE::~TVCLiveInfoKeltoShoppingLIVE() = default;

void TVCLiveInfoKeltoShoppingLIVE::onOk()
{
    if (!m_platform)
        return;
    TVCPlatformKeltoShoppingLIVE::PrepareInfo info = m_platform->getPrepareInfo();
    info.title = m_title->text().trimmed();
    info.isInstantLiving = true;
    info.liveStartMode = 1;
    info.releaseLevel = QStringLiteral("REAL");
    m_platform->setPrepareInfo(info);
    m_ok->setEnabled(false);
    m_error->hide();
    showLoading(content());
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    m_platform->createLiving(
        [self](Type type, const TVCKeltoShoppingLIVEAPI::KeltoShoppingLivingInfo &) {
            if (self)
                self->onCreated(type == Type::Success);
        },
        this, isValidReceiver);
}

void TVCLiveInfoKeltoShoppingLIVE::onCreated(bool ok)
{
    hideLoading();
    if (!ok) {
        // The failure's alert came from the platform; the form stays for another try.
        m_error->setText(text("keltoshopping.liveinfo.create.failed"));
        m_error->show();
        m_ok->setEnabled(true);
        return;
    }
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    m_platform->showGoLiveAlerts([self]() {
        if (self)
            self->accept();
    });
}

/*
 * Builds a small fixed-size sign-in dialog and records which sign-in page the user picked. The
 * constructor sets up the window frame, lets the form create its widgets on the content widget and
 * then connects the click slots by object name, so these steps must keep their order. One button
 * knows its page at once; the other asks the service for it and finishes in a callback. Both ways
 * write url first and then accept the dialog, after which the caller reads the page through
 * getUrl().
 */
#include "tvclogindlg.h"

#include "frontkit-login.h"
#include "frontkit-shopping.h"
#include "live-objects.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <obs.h>

#include <cstring>

namespace {

constexpr const char *kModule = "KeltoShop-auth";

} // namespace

// The dialog's form on its content widget.
struct TVCLoginDlgForm {
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *logoLabel = nullptr;
    QLabel *messageLabel = nullptr;
    QPushButton *keltoLoginButton = nullptr;
    QPushButton *storeLoginButton = nullptr;

    void setupUi(QWidget *form)
    {
        // A name the content widget already has is kept, so a style rule that refers to it goes on
        // matching.
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("TVCLoginDlg"));
        form->resize(400, 300);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 55);
        // The only expanding item in the column: it takes the spare height and pushes everything
        // else down to the 55 pixel bottom margin. The later spacers are fixed gaps of 4, 37 and
        // 10.
        verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        logoLabel = new QLabel(form);
        logoLabel->setObjectName(QStringLiteral("logoLabel"));
        verticalLayout->addWidget(logoLabel, 0, Qt::AlignHCenter);
        verticalLayout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));
        messageLabel = new QLabel(form);
        messageLabel->setObjectName(QStringLiteral("messageLabel"));
        messageLabel->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(messageLabel);
        verticalLayout->addItem(new QSpacerItem(20, 37, QSizePolicy::Minimum, QSizePolicy::Fixed));
        keltoLoginButton = new QPushButton(form);
        keltoLoginButton->setObjectName(QStringLiteral("keltoLoginButton"));
        verticalLayout->addWidget(keltoLoginButton, 0, Qt::AlignHCenter);
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
        storeLoginButton = new QPushButton(form);
        storeLoginButton->setObjectName(QStringLiteral("storeLoginButton"));
        verticalLayout->addWidget(storeLoginButton, 0, Qt::AlignHCenter);
        // Has to come after all the widgets are created, since it uses their pointers without a
        // check.
        retranslateUi(form);
    }

    void retranslateUi(QWidget *form)
    {
        form->setWindowTitle(QString());
        logoLabel->setText(QString());
        messageLabel->setText(QCoreApplication::translate("TVCLoginDlg", "message"));
        // Stays empty because the constructor lays its own icon and text labels over this button.
        keltoLoginButton->setText(QString());
        storeLoginButton->setText(QCoreApplication::translate("TVCLoginDlg", "StoreLogin"));
    }
};

TVCLoginDlg::TVCLoginDlg(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new TVCLoginDlgForm)
{
    setHasMinButton(false);
    setHasMaxResButton(false);
    setHasBorder(false);
    setHasHLine(false);
    setResizeEnabled(false);
    dpiHelper.setFixedSize(this, QSize(440, 340));
    dpiHelper.setCss(this, {TVCThemeManager::TVCLoginDlg});

    ui->setupUi(content());
    // Connects each on_<objectName>_<signal> slot to the child of that name. The names given in
    // setupUi are therefore part of the wiring: renaming a button or a slot alone compiles but
    // leaves the click without effect.
    QMetaObject::connectSlotsByName(this);

    // The maker account button: its picture and text side by side, centred, or for Korean at
    // a fixed place.
    auto *inner = new QHBoxLayout(ui->keltoLoginButton);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(3);
    // The locale may be null, which strcmp must not be given; such a case takes the centred
    // layout.
    const char *locale = obs_get_locale();
    if (locale && std::strcmp(locale, "ko-KR") == 0)
        inner->addSpacing(104);
    else
        inner->addStretch(1);
    auto *icon = new QLabel(ui->keltoLoginButton);
    icon->setObjectName(QStringLiteral("icon"));
    inner->addWidget(icon);
    auto *text = new QLabel(tr("KeltoLogin"), ui->keltoLoginButton);
    text->setObjectName(QStringLiteral("text"));
    inner->addWidget(text);
    // With the stretch before the icon this one centres the pair; for Korean it only fills the
    // right side, so the icon starts 104 pixels in.
    inner->addStretch(1);
}

TVCLoginDlg::~TVCLoginDlg()
{
    delete ui;
}

void TVCLoginDlg::on_keltoLoginButton_clicked()
{
    tvc_ui_step(false, kModule, "Kelto login button", "Click", __FILE__, __LINE__);
    url = TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_KELTO_LOGIN_ACT();
    accept();
}

void TVCLoginDlg::on_storeLoginButton_clicked()
{
    tvc_ui_step(false, kModule, "Stallo login button", "Click", __FILE__, __LINE__);
    // The answer comes later, inside this dialog's modal loop, or after the dialog has gone: a
    // guard of this very dialog, so that no object taking its address is mistaken for it.
    const tvc::GuardedPtr<TVCLoginDlg> guard = tvc_object_guard(this);
    tvc_keltoshopping_get_store_login_url(
        this,
        [guard](const QString &page) {
            if (!tvc_object_is_valid(guard))
                return;
            guard->url = page;
            guard->accept();
        },
        [guard]() {
            if (!tvc_object_is_valid(guard))
                return;
            // A failure leaves the dialog open and url unchanged, so the user can try again or
            // take the other button.
            guard->activateWindow();
            TVCAlertView::information(guard.data(), tr("Alert.Title"), tr("GetStoreLoginUrlFail"),
                                      QDialogButtonBox::Ok, QDialogButtonBox::Ok, std::nullopt);
        });
}

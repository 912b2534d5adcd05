/*
 * Builds the account page in code and keeps it in step with the signed-in user's record. The
 * widgets start with placeholder texts; updateAccountInfo replaces the code, email and pictures
 * when the DPI helper reports a factor, while the nickname is written by updateNickName after its
 * label has been resized. The buttons pass through a confirmation or the password dialog, and
 * endSettings then closes the enclosing dialog with 3 for a new sign-in or 4 for account deletion.
 * All user data is read from LoginUserInfo at the time of use, so the page holds no copy apart
 * from the label texts.
 */
#include "TVCSettingGeneralView.h"

#include "LoginUserInfo.h"
#include "TVCAccountViews.h"
#include "TVCAlertView.h"
#include "TVCComplexHeaderIcon.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *kModule = "main/setting";
}

TVCSettingGeneralView::TVCSettingGeneralView(QWidget *parent, TVCDpiHelper dpiHelper) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    m_icon = new TVCComplexHeaderIcon(this);
    m_icon->setObjectName(QStringLiteral("userIconLabel"));
    layout->addWidget(m_icon, 0, Qt::AlignTop);

    auto *info = new QVBoxLayout;
    m_nickName = new QLabel(QStringLiteral("nickName"), this);
    m_nickName->setObjectName(QStringLiteral("nickName"));
    // Qt labels detect rich text by default. Plain text makes a nickname containing markup appear
    // exactly as typed; the code and email labels do the same.
    m_nickName->setTextFormat(Qt::PlainText);
    // With the Ignored policy and a minimum of 1, the label takes whatever width the layout has
    // left, whatever its text. Otherwise a long name would widen the page, and each elided text
    // set by updateNickName could change the width it was measured against.
    m_nickName->setMinimumWidth(1);
    m_nickName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    info->addWidget(m_nickName);
    auto *codeRow = new QHBoxLayout;
    auto *codeTitle = new QLabel(tr("setting.account.button.usercode"), this);
    codeTitle->setObjectName(QStringLiteral("label_3"));
    auto *colon = new QLabel(QStringLiteral(":"), this);
    colon->setObjectName(QStringLiteral("label_6"));
    m_userCode = new QLabel(QStringLiteral("userCode"), this);
    m_userCode->setObjectName(QStringLiteral("userCode"));
    m_userCode->setTextFormat(Qt::PlainText);
    codeRow->addWidget(codeTitle);
    codeRow->addWidget(colon);
    codeRow->addWidget(m_userCode, 1);
    info->addLayout(codeRow);
    m_email = new QLabel(QStringLiteral("email"), this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setTextFormat(Qt::PlainText);
    info->addWidget(m_email);

    auto *buttons = new QHBoxLayout;
    auto *logout = new QPushButton(tr("Basic.MainMenu.File.Logout"), this);
    logout->setObjectName(QStringLiteral("pushButton_logout"));
    auto *remove = new QPushButton(tr("setting.account.button.signout"), this);
    remove->setObjectName(QStringLiteral("pushButton_del_account"));
    m_changePassword = new QPushButton(tr("login.change.password"), this);
    m_changePassword->setObjectName(QStringLiteral("pushButton_change_pwd"));
    buttons->addWidget(logout);
    buttons->addWidget(remove);
    buttons->addWidget(m_changePassword);
    buttons->addStretch(1);
    info->addLayout(buttons);
    layout->addLayout(info, 1);

    connect(logout, &QPushButton::clicked, this, &TVCSettingGeneralView::on_pushButton_logout_clicked);
    connect(remove, &QPushButton::clicked, this, &TVCSettingGeneralView::on_pushButton_del_account_clicked);
    connect(m_changePassword, &QPushButton::clicked, this, &TVCSettingGeneralView::on_pushButton_change_pwd_clicked);
    // The sizes of the pictures depend on the factor, so the whole page is refilled on each report
    // instead of only being scaled.
    dpiHelper.notifyDpiChanged(this, [this](double dpi) { updateAccountInfo(dpi); });
    // The label's width is known only once the layout has run, so the name is fitted from its
    // resize events and not here.
    m_nickName->installEventFilter(this);
}

// Email accounts show the address and may change their password here. Other sign-in types hide
// both and show a badge of the type on the picture. The nickname isn't touched, so a changed name
// appears only when updateNickName runs.
void TVCSettingGeneralView::updateAccountInfo(double dpi)
{
    LoginUserInfo *user = LoginUserInfo::instance();
    m_userCode->setText(user->getUserCode());
    // The blank profile picture stays for email accounts, and for others when the callbacks are
    // absent, the thumbnail path is empty or its file isn't on disk.
    QString picture = QStringLiteral(":/images/img-setting-profile-blank.svg");
    if (user->getAuthType() == QLatin1String("email")) {
        m_email->setText(user->getEmail());
        m_email->setVisible(true);
        m_changePassword->setVisible(true);
    } else {
        tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
        const QString thumbnail = callbacks ? callbacks->tvc_talvo_user_thumbnail_path() : QString();
        if (!thumbnail.isEmpty() && QFile::exists(thumbnail))
            picture = thumbnail;
        m_email->setVisible(false);
        m_changePassword->setVisible(false);
        // The type becomes part of a resource name, hence the lower case: "Pondo" gives
        // :/images/img-pondo-profile.png. That is the one type with a PNG badge; the others
        // resolve to an SVG.
        const QString type = user->getAuthType().toLower();
        const QString badge = type == QLatin1String("pondo") ? QStringLiteral(":/images/img-%1-profile.png").arg(type)
                                                             : QStringLiteral(":/images/img-%1-profile.svg").arg(type);
        // Sizes are truncated to whole pixels: at a factor of 1.25 the badge is 42 (from 42.5) and
        // the picture below 137 (from 137.5).
        m_icon->setPlatformPixmap(badge, QSize(int(34 * dpi), int(34 * dpi)));
    }
    m_icon->setPixmap(picture, QSize(int(110 * dpi), int(110 * dpi)));
}

bool TVCSettingGeneralView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nickName && event->type() == QEvent::Resize) {
        // Queued so that the text isn't changed in the middle of the resize. The slot is looked up
        // by its name at run time, so renaming updateNickName without changing this string still
        // compiles but stops the nickname from being filled.
        QMetaObject::invokeMethod(this, "updateNickName", Qt::QueuedConnection);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TVCSettingGeneralView::updateNickName()
{
    // Starts from the full name in the user record, not from the label, whose text may already be
    // shortened. This way a widened label gets its missing letters back.
    const QString name = LoginUserInfo::instance()->getNickname();
    const QFontMetrics metrics(m_nickName->font());
    const int width = m_nickName->width();
    m_nickName->setText(metrics.horizontalAdvance(name) > width ? metrics.elidedText(name, Qt::ElideRight, width)
                                                                : name);
}

void TVCSettingGeneralView::on_pushButton_logout_clicked()
{
    tvc_ui_step(false, kModule, " logout Button", "Click", __FILE__, __LINE__);
    // Only an explicit Yes ends the dialog; closing the question or choosing No leaves the page
    // open. This class signs nobody out itself but reports the choice through the dialog's result
    // code.
    if (TVCAlertView::information(tvc_get_toplevel_view(this), tr("Confirm"), tr("main.message.logout_alert"),
                                  QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::Yes)
        == QDialogButtonBox::Yes)
        endSettings(3);
    tvc_debug(false, kModule, __FILE__, __LINE__, 0, "TVCSettingGeneralView::on_pushButton_logout_clicked");
}

void TVCSettingGeneralView::on_pushButton_del_account_clicked()
{
    tvc_ui_step(false, kModule, " del account Button", "Click", __FILE__, __LINE__);
    if (TVCAlertView::information(tvc_get_toplevel_view(this), tr("Confirm"), tr("setting.account.note.confirmSignout"),
                                  QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::Yes)
        == QDialogButtonBox::Yes)
        endSettings(4);
    tvc_debug(false, kModule, __FILE__, __LINE__, 0, "TVCSettingGeneralView::on_pushButton_del_account_clicked");
}

void TVCSettingGeneralView::on_pushButton_change_pwd_clicked()
{
    tvc_ui_step(false, kModule, " change password  Button", "Click", __FILE__, __LINE__);
    TVCChangePasswordView view(tvc_get_toplevel_view(this));
    // A changed password needs a new sign-in.
    if (view.exec() == QDialog::Accepted)
        endSettings(3);
    tvc_debug(false, kModule, __FILE__, __LINE__, 0, "TVCSettingGeneralView::on_pushButton_change_pwd_clicked");
}

void TVCSettingGeneralView::endSettings(int code)
{
    // done makes the dialog's exec return this code. 3 and 4 lie outside QDialog's own Rejected
    // (0) and Accepted (1), so they can't be mistaken for an ordinary close. If the page isn't
    // inside a QDialog, the cast gives null and nothing happens.
    if (auto *dialog = qobject_cast<QDialog *>(tvc_get_toplevel_view(this)))
        dialog->done(code);
}

#include "TVCAccountViews.h"

#include "HttpFunctions.h"
#include "LoginUserInfo.h"
#include "Reply.h"
#include "Request.h"
#include "TVCAlertView.h"
#include "account-helpers.h"
#include "account-urls.h"
#include "frontkit-callbacks.h"
#include "live-objects.h"
#include "tracelog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

constexpr const char *kModule = "launcher/login";

void step(const char *text)
{
    tvc_ui_step(false, kModule, text, "Click", __FILE__, __LINE__);
}

void logError(const QString &message)
{
    tvc_error(false, kModule, __FILE__, __LINE__, 1, "%s", message.toUtf8().constData());
}

int replyCode(const QJsonObject &obj)
{
    return obj.value(QStringLiteral("code")).toInt();
}

// Runs the work on the application's thread while both the application and the dialog live.
void deliver(const tvc::ObjectGuard &dialog, const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    if (!tvc_object_is_valid(appGuard))
        return;
    tvc_async_invoke(app, [appGuard, dialog, work] {
        if (tvc_object_is_valid(appGuard) && tvc_object_is_valid(dialog))
            work();
    });
}

// A signed request to the maker's gateway answered by the dialog; 200 alone is success.
tvc::http::Request accountRequest(QObject *dialog, const QUrl &url)
{
    tvc::http::Request request;
    request.hmacUrl(url, tvc_account_gateway_key())
        .jsonContentType()
        .withLog(QString())
        .receiver(dialog)
        .workInMainThread()
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .checkResult([](const tvc::http::Reply &reply) { return reply.statusCode() == 200; });
    return request;
}

QJsonObject bodyObject(const tvc::http::Reply &reply)
{
    return QJsonDocument::fromJson(reply.data()).object();
}

QPushButton *okButton(QWidget *parent)
{
    auto *ok = new QPushButton(QObject::tr("OK"), parent);
    ok->setObjectName(QStringLiteral("okBtn"));
    ok->setDefault(true);
    ok->setEnabled(false);
    return ok;
}

QPushButton *cancelButton(QWidget *parent)
{
    auto *cancel = new QPushButton(QObject::tr("Cancel"), parent);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    return cancel;
}

} // namespace

LoginPasswordLineEdit::LoginPasswordLineEdit(QWidget *parent) : QLineEdit(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_stateButton = new QPushButton(this);
    m_stateButton->setObjectName(QStringLiteral("stateButton"));
    m_stateButton->setFlat(true);
    m_stateButton->setCursor(Qt::ArrowCursor);
    m_stateButton->setFocusPolicy(Qt::ClickFocus);
    m_stateButton->setProperty("password", QStringLiteral("true"));
    layout->addWidget(m_stateButton);
    setEchoMode(QLineEdit::Password);
    connect(m_stateButton, &QPushButton::clicked, this, &LoginPasswordLineEdit::on_stateButton_clicked);
}

void LoginPasswordLineEdit::on_stateButton_clicked()
{
    const bool masked = echoMode() == QLineEdit::Password;
    setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    m_stateButton->setProperty("password", masked ? QStringLiteral("false") : QStringLiteral("true"));
    tvc_refresh_style(m_stateButton);
}

TVCChangePasswordView::TVCChangePasswordView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    setWindowTitle(QString());
    setResizeEnabled(false);
    QWidget *area = content();
    auto *layout = new QVBoxLayout(area);
    auto *title = new QLabel(tr("login.change.password"), area);
    title->setObjectName(QStringLiteral("changePasswordLabel"));
    title->setAlignment(Qt::AlignCenter);
    m_current = new LoginPasswordLineEdit(area);
    m_current->setObjectName(QStringLiteral("currentPasswordLineEdit"));
    m_current->setPlaceholderText(tr("login.old.password"));
    m_new = new LoginPasswordLineEdit(area);
    m_new->setObjectName(QStringLiteral("newPasswordLineEdit"));
    m_new->setPlaceholderText(tr("login.new.password"));
    m_tips = new QLabel(area);
    m_tips->setObjectName(QStringLiteral("changepasswordTipsLabel"));
    m_tips->setWordWrap(true);
    m_tips->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *forgot = new QPushButton(tr("login.forgot.password.question"), area);
    forgot->setObjectName(QStringLiteral("forgotPasswordBtn"));
    forgot->setFlat(true);
    forgot->setMaximumHeight(30);
    m_ok = okButton(area);
    m_ok->setProperty("status", false);
    QPushButton *cancel = cancelButton(area);
    layout->addWidget(title);
    layout->addWidget(m_current);
    layout->addWidget(m_new);
    layout->addWidget(m_tips);
    layout->addWidget(forgot, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    dpiHelper.setInitSize(this, QSize(405, 237));

    connect(m_current, &QLineEdit::textEdited, this, &TVCChangePasswordView::editTextChange);
    connect(m_new, &QLineEdit::textEdited, this, &TVCChangePasswordView::editTextChange);
    connect(m_ok, &QPushButton::clicked, this, &TVCChangePasswordView::onOkButtonClicked);
    connect(cancel, &QPushButton::clicked, this, &TVCChangePasswordView::onCancelButtonClicked);
    connect(forgot, &QPushButton::clicked, this, &TVCChangePasswordView::on_forgotPasswordBtn_clicked);
}

void TVCChangePasswordView::editTextChange(const QString &)
{
    const bool filled = !m_current->text().isEmpty() && !m_new->text().isEmpty();
    m_ok->setEnabled(filled);
    m_ok->setProperty("status", filled);
    tvc_refresh_style(m_ok);
}

void TVCChangePasswordView::onOkButtonClicked()
{
    if (!tvc_is_valid_password(m_new->text())) {
        m_tips->setText(tr("login.talvo.error.invalid.password"));
        return;
    }
    const QJsonObject body{{QStringLiteral("oldPw"), m_current->text()}, {QStringLiteral("newPw"), m_new->text()}};
    tvc::http::Request request = accountRequest(this, QUrl(tvc_account_url("TVC_CHANGE_PASSWORD_ACT")));
    const tvc::ObjectGuard self = tvc_object_guard(this);
    request.method(tvc::http::Method::Put)
        .cookie(QStringLiteral("NEO_SES"), LoginUserInfo::instance()->getToken())
        .body(body)
        .okResult([this, self](const tvc::http::Reply &) {
            deliver(self, [this] {
                tvc_info(false, kModule, __FILE__, __LINE__, 0, "change password success.");
                m_ok->blockSignals(false);
                done(1);
            });
        })
        .failResult([this, self](const tvc::http::Reply &reply) {
            const QJsonObject obj = bodyObject(reply);
            const int status = reply.statusCode();
            deliver(self, [this, obj, status] { replyErrorHandler(obj, status); });
        });
    tvc::http::request(request);
    m_ok->blockSignals(true);
}

void TVCChangePasswordView::onCancelButtonClicked()
{
    step("changepassword cancel_Button");
    done(0);
}

void TVCChangePasswordView::on_forgotPasswordBtn_clicked()
{
    step(" reset password with email  Button");
    TVCResetPasswordEmailView reset(this);
    reset.setObjectName(QStringLiteral("TVCResetPasswordEmailView"));
    if (reset.exec() == QDialog::Accepted)
        done(1);
}

void TVCChangePasswordView::replyErrorHandler(QJsonObject obj, int statusCode)
{
    m_ok->blockSignals(false);
    const int code = replyCode(obj);
    QString message;
    bool logged = true;
    if (statusCode == 400 && code == 5050)
        message = tr("login.exist.password.not.match");
    else if (statusCode == 400 && code == 5060)
        message = tr("login.same.as.exist.password");
    else if (statusCode == 401 || statusCode == 500)
        message = tr("server.unknown.error");
    else if (statusCode == 0) {
        message = tr("login.check.note.network");
        logged = false;
    }
    if (message.isEmpty())
        return;
    if (logged)
        logError(message);
    TVCAlertView::warning(nullptr, tr("Alert.Title"), message);
}

TVCResetPasswordEmailView::TVCResetPasswordEmailView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    setResizeEnabled(false);
    QWidget *area = content();
    auto *layout = new QVBoxLayout(area);
    auto *title = new QLabel(tr("login.forgot.password"), area);
    title->setObjectName(QStringLiteral("forgotPasswordLabel"));
    title->setAlignment(Qt::AlignCenter);
    m_email = new QLineEdit(area);
    m_email->setObjectName(QStringLiteral("emailAddressLineEdit"));
    m_email->setPlaceholderText(tr("login.email"));
    dpiHelper.setMinimumSize(m_email, QSize(292, 48));
    auto *tips = new QLabel(tr("login.forgot.password.tips"), area);
    tips->setObjectName(QStringLiteral("resetPasswordTipsLabel"));
    tips->setTextFormat(Qt::PlainText);
    tips->setWordWrap(true);
    tips->setAlignment(Qt::AlignCenter);
    m_ok = okButton(area);
    m_ok->setProperty("status", QStringLiteral("disable"));
    QPushButton *cancel = cancelButton(area);
    layout->addWidget(title);
    layout->addWidget(m_email);
    layout->addWidget(tips);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    dpiHelper.setInitSize(this, QSize(366, 357));

    connect(m_email, &QLineEdit::textChanged, this, &TVCResetPasswordEmailView::emailEditTextChange);
    connect(m_ok, &QPushButton::clicked, this, &TVCResetPasswordEmailView::on_okBtn_clicked);
    connect(cancel, &QPushButton::clicked, this, &TVCResetPasswordEmailView::on_cancelBtn_clicked);
}

void TVCResetPasswordEmailView::emailEditTextChange(const QString &text)
{
    m_ok->setEnabled(!text.isEmpty());
    m_ok->setProperty("status", text.isEmpty() ? QStringLiteral("disable") : QStringLiteral("enable"));
    tvc_refresh_style(m_ok);
}

void TVCResetPasswordEmailView::on_okBtn_clicked()
{
    step("resetPasswordEamil OKButton");
    QUrl url(tvc_account_url("TVC_EMAIL_FOGETTON_URL_ACT"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("email"), m_email->text());
    url.setQuery(query);
    tvc::http::Request request = accountRequest(this, url);
    const tvc::ObjectGuard self = tvc_object_guard(this);
    request.method(tvc::http::Method::Get)
        .okResult([this, self](const tvc::http::Reply &reply) {
            const QVariant cookies = reply.header(QNetworkRequest::SetCookieHeader);
            deliver(self, [this, cookies] {
                LoginUserInfo::instance()->saveSessionCookie(cookies);
                tvc_info(false, kModule, __FILE__, __LINE__, 0, "reset password success .");
                TVCAlertView::information(this, tr("Alert.Title"), tr("login.talvo.sent.reset.password.link"),
                                          QDialogButtonBox::Ok);
                m_ok->blockSignals(false);
                accept();
            });
        })
        .failResult([this, self](const tvc::http::Reply &reply) {
            const QJsonObject obj = bodyObject(reply);
            const int status = reply.statusCode();
            deliver(self, [this, obj, status] {
                tvc_info(false, kModule, __FILE__, __LINE__, 0, "reset password with eamil failed");
                replyErrorHandler(obj, status);
            });
        });
    tvc::http::request(request);
    m_ok->blockSignals(true);
}

void TVCResetPasswordEmailView::on_cancelBtn_clicked()
{
    step("resetPasswordEamil CancelButton");
    reject();
}

void TVCResetPasswordEmailView::replyErrorHandler(QJsonObject obj, int statusCode)
{
    m_ok->blockSignals(false);
    const int code = replyCode(obj);
    if (code == 9010) {
        const QString message = tr("login.can.not.find.email");
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "%s", message.toUtf8().constData());
        TVCAlertView::warning(this, tr("Alert.Title"), message);
    } else if (statusCode == 0) {
        TVCAlertView::warning(this, tr("Alert.Title"), tr("login.check.note.network"));
    } else if (statusCode == 400 || statusCode == 401 || statusCode == 500) {
        const QString message = statusCode == 400 ? tr("login.can.not.find.email") : tr("server.unknown.error");
        logError(message);
        TVCAlertView::warning(this, tr("Alert.Title"), message);
    }
}

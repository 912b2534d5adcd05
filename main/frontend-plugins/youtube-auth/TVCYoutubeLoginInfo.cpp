#include "TVCYoutubeLoginInfo.h"

#include "frontkit-channels.h"
#include "frontkit-http-server.h"
#include "tvc-login-common.h"
#include "link-opener.h"
#include "TVCAlertView.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QRandomGenerator>

namespace {

constexpr const char *kModule = "frontend-plugins/youtube-auth";
constexpr const char *kCallbackPath = "/oauth2/callback/google";

// Built with the library.
TVCYoutubeLoginInfo g_info;
int g_waitMs = TVC_HTTP_SERVER_WAIT_MS;
// The plug-in has no texts of its own in the program's locale.
const QString kOpenByHandText = QStringLiteral(
    "No web browser could be opened for the YouTube sign-in. Open this address in a browser to sign in; "
    "TalvoCast waits for it:");
const QString kWaitingText = QStringLiteral(
    "The YouTube sign-in has been opened in your web browser. If no browser shows it, open this address "
    "in a browser to sign in; TalvoCast waits for it:");

// The address's label can be selected, so that it is copied into a browser.
void makeSelectable(QWidget *box)
{
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QString randomState()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// After the server's answer has gone out to the browser.
void later(const TVCLoginInfo::LoginCallback &done, bool ok, const QJsonObject &result)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done, ok, result]() {
            if (done)
                done(ok, result);
        },
        Qt::QueuedConnection);
}

} // namespace

TVCYoutubeLoginInfo *youtubeLoginInfo()
{
    return &g_info;
}

TVCYoutubeLoginInfo::~TVCYoutubeLoginInfo()
{
    // The waiting server's callback is this library's code.
    if (!m_serverAddress.isEmpty() && QCoreApplication::instance())
        tvc_stop_http_server(m_serverAddress);
    if (QCoreApplication::instance())
        delete m_waitingView.data();
}

QString TVCYoutubeLoginInfo::name() const
{
    return QString::fromUtf8("YouTube");
}

QString TVCYoutubeLoginInfo::icon(int kind) const
{
    return kind == 2 ? tvc::login::moduleFile("images/destination-youtube.png") : QString();
}

QString TVCYoutubeLoginInfo::authorizationUrl(const QString &serverAddress, const QString &state)
{
    return TVCNetUrlValues::GOOGLE_ACCOUNTS_ACT() + QStringLiteral("/o/oauth2/v2/auth")
           + QStringLiteral("?client_id=%1&redirect_uri=http://%2/oauth2/callback/google&scope=")
                 .arg(TVCNetUrlValues::YOUTUBE_CLIENT_ID_ACT(), serverAddress)
           + TVCNetUrlValues::YOUTUBE_SCOPE_ACT() + QStringLiteral("&email&response_type=code&state=") + state;
}

void TVCYoutubeLoginInfo::setWaitMs(int ms)
{
    g_waitMs = ms;
}

void TVCYoutubeLoginInfo::loginWithAccountAsync(const LoginCallback &done, UseFor, QWidget *parent) const
{
    // The user asks again: the sign-in left in the browser is given up.
    if (!m_serverAddress.isEmpty()) {
        tvc_info(false, kModule, __FILE__, __LINE__, 2, "a new sign-in replaces the one that waits");
        cancelSignIn();
    }
    if (!tvc::login::requireSettings(name(), {"GoogleAccountsAddress", "YoutubeClientId", "YoutubeScope"})) {
        if (done)
            done(false, QJsonObject());
        return;
    }
    const QString state = randomState();
    const auto callback = [this](const QString &address, const QJsonObject &query) { return onCallback(address, query); };
    if (!tvc_run_http_server(kCallbackPath, m_serverAddress, callback, [this]() { onExpired(); }, g_waitMs)) {
        tvc_alert_warning("Alert.Title", "host.browser.error");
        // No server, no answer to wait for.
        if (done)
            done(false, QJsonObject());
        return;
    }
    m_state = state;
    m_done = done;
    const QString address = authorizationUrl(m_serverAddress, m_state);
    if (tvc_open_web_link(address, kModule))
        showAddressWhileWaiting(address, parent);
    else
        tellToOpenByHand(address, parent);
}

void TVCYoutubeLoginInfo::tellToOpenByHand(const QString &address, QWidget *parent) const
{
    // The callback server keeps waiting: the sign-in goes on in a browser the user opens.
    tvc_warn(false, kModule, __FILE__, __LINE__, 1, "no system browser opened: the address is shown to open by hand");
    // Each of the address's parameters starts a line: a run of them has no place to break and
    // would run out of the box. A browser joins the lines again when they are pasted.
    QString shown = address;
    shown.replace(QLatin1Char('&'), QStringLiteral("\n&"));
    const QString text = kOpenByHandText + QStringLiteral("\n\n") + shown;
    TVCAlertView alert(parent, TVCAlertView::Warning, QStringLiteral("YouTube"), text, QString(),
                       TVCAlertView::Buttons(QDialogButtonBox::Ok), QDialogButtonBox::Ok);
    alert.setObjectName(QStringLiteral("youtubeOpenByHand"));
    alert.setTextFormat(Qt::PlainText);
    makeSelectable(&alert);
    alert.exec();
}

void TVCYoutubeLoginInfo::showAddressWhileWaiting(const QString &address, QWidget *parent) const
{
    // A system browser may start and show nothing (an opener that reports success without one):
    // the address stays at hand without blocking the window.
    auto *box = new TVCAlertView(parent, TVCAlertView::Information, QStringLiteral("YouTube"),
                                 kWaitingText + QStringLiteral("\n\n") + address, QString(),
                                 TVCAlertView::Buttons(QDialogButtonBox::Ok), QDialogButtonBox::Ok);
    box->setObjectName(QStringLiteral("youtubeWaitingForBrowser"));
    box->setAttribute(Qt::WA_DeleteOnClose, true);
    box->setModal(false);
    box->setTextFormat(Qt::PlainText);
    makeSelectable(box);
    m_waitingView = box;
    box->show();
}

void TVCYoutubeLoginInfo::cancelSignIn() const
{
    if (m_serverAddress.isEmpty())
        return;
    tvc_stop_http_server(m_serverAddress);
    later(takeWaiting(), false, QJsonObject());
}

TVCLoginInfo::LoginCallback TVCYoutubeLoginInfo::takeWaiting() const
{
    if (m_waitingView)
        m_waitingView->close();
    m_serverAddress.clear();
    m_state.clear();
    LoginCallback done = std::move(m_done);
    m_done = nullptr;
    return done;
}

void TVCYoutubeLoginInfo::onExpired() const
{
    tvc_warn(false, kModule, __FILE__, __LINE__, 1, "the sign-in in the browser was not finished in time");
    later(takeWaiting(), false, QJsonObject());
}

bool TVCYoutubeLoginInfo::onCallback(const QString &address, const QJsonObject &query) const
{
    // Only the redirect of the address this sign-in opened: another one is a forged sign-in.
    if (m_state.isEmpty() || query.value(QStringLiteral("state")).toString() != m_state) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "a sign-in callback without this sign-in's state, ignored");
        return false;
    }
    const LoginCallback done = takeWaiting();
    const QString code = query.value(QStringLiteral("code")).toString();
    if (!code.isEmpty()) {
        later(done, true,
              QJsonObject{{QStringLiteral("channel_name"), QStringLiteral("YouTube")},
                          {QStringLiteral("channel_code"), code},
                          {QStringLiteral("__goole_redirect_uri"),
                           QStringLiteral("http://%1/oauth2/callback/google").arg(address)}});
    } else {
        const QByteArray message = query.value(QStringLiteral("message")).toString().toUtf8();
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "%s", message.constData());
        later(done, false, QJsonObject());
    }
    tvc_singleton_wakeup();
    return true;
}

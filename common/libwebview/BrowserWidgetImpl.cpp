#include "BrowserWidgetImpl_p.h"

#include "WebViewLibrary_p.h"
#include "webview-log_p.h"

#include "browser-panel.h"

#include "live-objects.h"
#include "text-helpers.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <map>
#include <string>

namespace tvc::browser {

namespace {

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QList<Cookie> toCookies(const QCefCookieManager::CookieList &list)
{
    QList<Cookie> cookies;
    cookies.reserve(static_cast<int>(list.size()));
    for (const QCefCookieManager::Cookie &in : list) {
        Cookie cookie;
        cookie.name = QString::fromStdString(in.name);
        cookie.value = QString::fromStdString(in.value);
        cookie.domain = QString::fromStdString(in.domain);
        cookie.path = QString::fromStdString(in.path);
        cookie.isOnlyHttp = in.httpOnly;
        cookie.isSecure = in.secure;
        cookies.append(cookie);
    }
    return cookies;
}

// The answer may come on a thread of the plug-in: there only the copies held here and the
// live-object record are touched; the call itself runs on the application thread. The
// receiver's guard was taken when the cookies were asked for.
void deliverCookies(const tvc::ObjectGuard &receiver, const std::function<void(const QList<Cookie> &)> &deliver,
                    const QCefCookieManager::CookieList &list)
{
    WEBVIEW_LOG(info, "complete read browser cookies");
    const QList<Cookie> cookies = toCookies(list);
    QCoreApplication *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(receiver)) {
        return;
    }
    tvc_async_invoke(app, [appGuard, receiver, deliver, cookies] {
        if (tvc_object_is_valid(appGuard) && tvc_object_is_valid(receiver)) {
            deliver(cookies);
        }
    });
}

QCefCookieManager::CookieReadCallback answerTo(QObject *receiver, const CookiesCallback &callback)
{
    const tvc::ObjectGuard guard = tvc_object_guard(receiver);
    return [guard, callback](const QCefCookieManager::CookieList &list) {
        deliverCookies(guard, [callback](const QList<Cookie> &cookies) {
            if (callback) {
                callback(cookies);
            }
        }, list);
    };
}

} // namespace

BrowserWidgetImpl::BrowserWidgetImpl(const Params &params, const std::function<void(int)> &done)
    : BrowserWidget(params.parent()), m_params(params.impl()), m_done(done),
      m_cookieManager(WebViewLibrary::instance().getCookieManager(params.cookieStoragePath()))
{
    WebViewLibrary::instance().addWidget(this);

    std::map<std::string, std::string> headers;
    if (m_params->headers) {
        for (auto it = m_params->headers->cbegin(); it != m_params->headers->cend(); ++it) {
            headers[utf8(it.key())] = utf8(it.value());
        }
    }

    QCef *qcef = WebViewLibrary::instance().qcef();
    QCefWidget *page = !qcef ? nullptr
                             : qcef->createWidget(this, utf8(params.url().toString(QUrl::FullyEncoded)),
                                                  utf8(params.script()), m_cookieManager, headers,
                                                  params.allowPopups(), params.initBkgColor(),
                                                  utf8(params.css()), params.showAtLoadEnded());
    if (!page) {
        return;
    }
    m_cefWidget = page;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page, 1);
    // By signature: the plug-in's meta-objects are not linked.
    connect(page, SIGNAL(titleChanged(QString)), this, SLOT(onCefWidgetTitleChanged(QString)));
    connect(page, SIGNAL(urlChanged(QString)), this, SLOT(onCefWidgetUrlChanged(QString)));
    connect(page, SIGNAL(loadEnded()), this, SLOT(onCefWidgetLoadEnded()));
    connect(page, SIGNAL(msgRecevied(QString, QString)), this, SLOT(onCefWidgetMsgRecevied(QString, QString)));
}

BrowserWidgetImpl::~BrowserWidgetImpl()
{
    tvc_object_mark_dying(this);
    WebViewLibrary::instance().removeWidget(this);
}

QCefWidget *BrowserWidgetImpl::pageWidget() const
{
    QWidget *page = m_cefWidget.data();
    return tvc_object_is_valid(page) ? static_cast<QCefWidget *>(page) : nullptr;
}

void BrowserWidgetImpl::dropPageWidget()
{
    delete m_cefWidget.data();
}

void BrowserWidgetImpl::setURL(const QString &url)
{
    m_params->url = QUrl(url, QUrl::TolerantMode);
    if (QCefWidget *page = pageWidget()) {
        page->setURL(utf8(url));
    }
}

QString BrowserWidgetImpl::url() const
{
    return m_params->url.toString(QUrl::FullyEncoded);
}

void BrowserWidgetImpl::getAllCookies(QObject *receiver, const CookiesCallback &callback)
{
    WEBVIEW_LOG(debug, "get all browser cookies");
    const auto answer = answerTo(receiver, callback);
    if (m_cookieManager) {
        m_cookieManager->readAllCookies(answer);
    } else {
        answer({});
    }
}

void BrowserWidgetImpl::getCookies(const QString &url, QObject *receiver, const CookiesCallback &callback)
{
    WEBVIEW_LOG(debug, "get browser cookies");
    const auto answer = answerTo(receiver, callback);
    if (m_cookieManager) {
        m_cookieManager->readCookies(utf8(url), answer, false);
    } else {
        answer({});
    }
}

void BrowserWidgetImpl::setCookie(const QString &url, const Cookie &cookie)
{
    if (m_cookieManager) {
        m_cookieManager->setCookie(utf8(url), utf8(cookie.name), utf8(cookie.value), utf8(cookie.domain),
                                   utf8(cookie.path), cookie.isOnlyHttp, cookie.isSecure);
    }
}

void BrowserWidgetImpl::deleteCookies(const QString &url, const QString &name)
{
    if (m_cookieManager) {
        m_cookieManager->deleteCookies(utf8(url), utf8(name));
    }
}

bool BrowserWidgetImpl::flushCookies()
{
    return m_cookieManager && m_cookieManager->flushStore();
}

void BrowserWidgetImpl::send(const QString &type, const QJsonObject &msg)
{
    if (QCefWidget *page = pageWidget()) {
        page->sendMsg(type, tvc_to_string(msg));
    }
}

void BrowserWidgetImpl::onDone(int code)
{
    if (m_params->browserDone) {
        const BrowserDoneCallback callback = *m_params->browserDone;
        callback(this, code);
    }
    if (m_done) {
        const std::function<void(int)> done = m_done;
        done(code);
    }
}

void BrowserWidgetImpl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_params->initBkgColor);
}

void BrowserWidgetImpl::onCefWidgetTitleChanged(QString title)
{
    emit titleChanged(title);
    if (m_params->autoSetTitle.value_or(true)) {
        setWindowTitle(title);
    }
}

void BrowserWidgetImpl::onCefWidgetUrlChanged(QString url)
{
    WEBVIEW_LOG(info, "begin read browser cookies");
    const tvc::GuardedPtr<BrowserWidgetImpl> self = tvc_object_guard(this);
    auto report = [self, url](const QList<Cookie> &cookies) {
        BrowserWidgetImpl *widget = self.data();
        if (widget->m_params->urlChanged) {
            const UrlChangedCallback callback = *widget->m_params->urlChanged;
            callback(widget, url, cookies);
        }
    };
    // Only the cookies of the page's own site: the others are no business of whoever listens.
    auto answer = [self, report](const QCefCookieManager::CookieList &list) { deliverCookies(self, report, list); };
    if (m_cookieManager) {
        m_cookieManager->readCookies(utf8(url), answer, false);
    } else {
        answer({});
    }
}

void BrowserWidgetImpl::onCefWidgetLoadEnded()
{
    emit loadEnded();
    if (m_params->loadEnded) {
        const LoadEndedCallback callback = *m_params->loadEnded;
        callback(this);
    }
}

void BrowserWidgetImpl::onCefWidgetMsgRecevied(QString type, QString msg)
{
    const QJsonObject object = tvc_to_json_object(msg);
    emit msgRecevied(type, object);
    if (m_params->msgReceived) {
        const MsgReceivedCallback callback = *m_params->msgReceived;
        callback(this, type, object);
    }
}

} // namespace tvc::browser

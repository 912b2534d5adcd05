/*
 * Turns the engine's cookie reports into a store that can be read and changed in order. Reads,
 * writes and deletes become operations in m_queue, which runQueue works off only while the store
 * is loaded and m_pending is empty. setCookie and deleteCookies fill m_pending through
 * expectWrite; a matching report or a timeout removes the entry and starts the queue again.
 * m_cookies changes only in the two report handlers, so a read shows what the engine has reported,
 * not what was asked.
 */
#include "QCefCookieManagerImpl.h"

#include "AnswerThread.h"
#include "CookieRules.h"

#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

QCefCookieManager::Cookie toPluginCookie(const QNetworkCookie &cookie)
{
    QCefCookieManager::Cookie out;
    out.name = cookie.name().toStdString();
    out.value = cookie.value().toStdString();
    out.domain = cookie.domain().toStdString();
    out.path = cookie.path().toStdString();
    out.httpOnly = cookie.isHttpOnly();
    out.secure = cookie.isSecure();
    return out;
}

QUrl parseUrl(const std::string &url)
{
    return QUrl(QString::fromStdString(url), QUrl::TolerantMode);
}

} // namespace

QCefCookieManagerImpl::QCefCookieManagerImpl(QWebEngineProfile *profile, AnswerThread *answers)
    : m_profile(profile), m_answers(answers)
{
    QWebEngineCookieStore *store = m_profile->cookieStore();
    // Connected before loadAllCookies, so no report of a stored cookie is missed.
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &QCefCookieManagerImpl::onCookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &QCefCookieManagerImpl::onCookieRemoved);
    store->loadAllCookies();

    // The engine opens a profile's cookie store only for a page's first load; a blank page opens it,
    // and the stored cookies are reported before that page has finished.
    m_loaderPage = new QWebEnginePage(m_profile, this);
    connect(m_loaderPage, &QWebEnginePage::loadFinished, this, &QCefCookieManagerImpl::onLoaded);
    m_loaderPage->load(QUrl(QStringLiteral("about:blank")));
    // Whichever comes first, the blank page's end or this timer, opens the queue, so a load that
    // never ends cannot block the store.
    QTimer::singleShot(kLoadWaitMs, this, &QCefCookieManagerImpl::onLoaded);
}

QCefCookieManagerImpl::~QCefCookieManagerImpl()
{
    delete m_loaderPage; // a page must go before its profile
    delete m_profile;
}

void QCefCookieManagerImpl::readAllCookies(const CookieReadCallback &callback)
{
    enqueue([this, callback] { answer(callback, m_cookies); });
}

void QCefCookieManagerImpl::readCookies(const std::string &url, const CookieReadCallback &callback,
                                        bool scriptVisibleOnly)
{
    const QUrl address = parseUrl(url);
    enqueue([this, callback, address, scriptVisibleOnly] {
        QList<QNetworkCookie> matching;
        for (const QNetworkCookie &cookie : qAsConst(m_cookies)) {
            if (CookieRules::belongsTo(cookie, address) && !(scriptVisibleOnly && cookie.isHttpOnly())) {
                matching.append(cookie);
            }
        }
        answer(callback, matching);
    });
}

bool QCefCookieManagerImpl::setCookie(const std::string &url, const std::string &name, const std::string &value,
                                      const std::string &domain, const std::string &path, bool httpOnly,
                                      bool secure)
{
    const QUrl origin = parseUrl(url);
    // False means the input was unusable; true means only that the write is queued, since the
    // engine may still refuse it.
    if (!origin.isValid() || origin.host().isEmpty() || name.empty()) {
        return false;
    }
    QNetworkCookie cookie(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    cookie.setDomain(QString::fromStdString(domain));
    cookie.setPath(path.empty() ? QStringLiteral("/") : QString::fromStdString(path));
    cookie.setHttpOnly(httpOnly);
    cookie.setSecure(secure);
    enqueue([this, cookie, origin] {
        QNetworkCookie expected = cookie;
        // The engine gets the cookie without a domain, together with the origin; only the copy to
        // be matched against its report is given the origin's host.
        if (expected.domain().isEmpty()) {
            expected.setDomain(origin.host());
        }
        // Noted before the store is called, so a report that comes at once finds its entry.
        expectWrite(expected, false);
        m_profile->cookieStore()->setCookie(cookie, origin);
    });
    return true;
}

bool QCefCookieManagerImpl::deleteCookies(const std::string &url, const std::string &name)
{
    const QUrl address = url.empty() ? QUrl() : parseUrl(url);
    const QByteArray cookieName = QByteArray::fromStdString(name);
    enqueue([this, address, cookieName] {
        // A copy, so a removal report that changes m_cookies cannot disturb the walk.
        const QList<QNetworkCookie> cookies = m_cookies;
        for (const QNetworkCookie &cookie : cookies) {
            // An empty url or name sets no limit: with both empty every known cookie goes, with
            // only a name given that name goes on every site.
            if ((!address.isEmpty() && !CookieRules::belongsTo(cookie, address))
                || (!cookieName.isEmpty() && cookie.name() != cookieName)) {
                continue;
            }
            expectWrite(cookie, true);
            m_profile->cookieStore()->deleteCookie(cookie);
        }
    });
    return true;
}

bool QCefCookieManagerImpl::flushStore()
{
    // Answers only whether this profile can keep cookies on disk; no write is started here.
    return !m_profile->isOffTheRecord()
        && m_profile->persistentCookiesPolicy() != QWebEngineProfile::NoPersistentCookies;
}

void QCefCookieManagerImpl::onCookieAdded(const QNetworkCookie &cookie)
{
    for (int i = m_cookies.size() - 1; i >= 0; --i) {
        if (CookieRules::sameIdentity(m_cookies.at(i), cookie)) {
            m_cookies.removeAt(i);
        }
    }
    m_cookies.append(cookie);
    confirm(cookie, false);
}

void QCefCookieManagerImpl::onCookieRemoved(const QNetworkCookie &cookie)
{
    // With a=1 overwritten by a=2, a late removal report for a=1 leaves a=2 in place, since the
    // values differ.
    for (int i = m_cookies.size() - 1; i >= 0; --i) {
        // An overwrite is reported as the old cookie's removal and the new one's addition.
        if (CookieRules::sameIdentity(m_cookies.at(i), cookie) && m_cookies.at(i).value() == cookie.value()) {
            m_cookies.removeAt(i);
        }
    }
    confirm(cookie, true);
}

void QCefCookieManagerImpl::onLoaded()
{
    if (m_loaded) {
        return;
    }
    m_loaded = true;
    if (m_loaderPage) {
        // Deferred, because this may be running inside the page's own loadFinished signal.
        m_loaderPage->deleteLater();
    }
    runQueue();
}

void QCefCookieManagerImpl::confirm(const QNetworkCookie &cookie, bool removal)
{
    for (int i = 0; i < m_pending.size(); ++i) {
        const PendingWrite &write = m_pending.at(i);
        if (write.removal == removal && CookieRules::sameWritten(write.cookie, cookie)) {
            // One report settles one entry at most. runQueue may add new entries to m_pending, so
            // the loop is left at once.
            m_pending.removeAt(i);
            runQueue();
            return;
        }
    }
}

void QCefCookieManagerImpl::expire(quint64 id)
{
    for (int i = 0; i < m_pending.size(); ++i) {
        // Searched by id, as positions shift when earlier entries go; a write already confirmed is
        // simply not found.
        if (m_pending.at(i).id == id) {
            m_pending.removeAt(i);
            runQueue();
            return;
        }
    }
}

void QCefCookieManagerImpl::enqueue(const std::function<void()> &operation)
{
    m_queue.append(operation);
    // Never inside the caller's own call: it may hold locks or be half-way through a change.
    QTimer::singleShot(0, this, &QCefCookieManagerImpl::runQueue);
}

void QCefCookieManagerImpl::runQueue()
{
    // Tested anew after each operation: a set leaves an entry in m_pending, so a read queued
    // behind it waits, while two reads in a row run straight through.
    while (m_loaded && m_pending.isEmpty() && !m_queue.isEmpty()) {
        // Taken out first, so a nested runQueue call cannot run the same operation again.
        const std::function<void()> operation = m_queue.takeFirst();
        operation();
    }
}

void QCefCookieManagerImpl::expectWrite(const QNetworkCookie &cookie, bool removal)
{
    const quint64 id = m_nextWriteId++;
    m_pending.append({id, cookie, removal});
    QTimer::singleShot(kWriteConfirmMs, this, [this, id] { expire(id); });
}

void QCefCookieManagerImpl::answer(const CookieReadCallback &callback, const QList<QNetworkCookie> &cookies)
{
    if (!callback) {
        return;
    }
    CookieList list;
    list.reserve(static_cast<size_t>(cookies.size()));
    for (const QNetworkCookie &cookie : cookies) {
        list.push_back(toPluginCookie(cookie));
    }
    m_answers->post([callback, list] { callback(list); });
}

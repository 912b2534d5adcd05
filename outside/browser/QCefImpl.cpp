/*
 * Keeps track of what the plug-in makes on the engine and ties it together. create hands out the
 * single object; createWidget and createCookieManager call initBrowser themselves, so callers need
 * not start the engine first. A widget runs on the profile of its cookie store, and that store
 * starts the widget's first load in turn with its own reads and writes. The widgets consult one
 * pop-up allow list through callbacks into this object, so they must go before it does.
 */
#include "QCefImpl.h"

#include "AnswerThread.h"
#include "BrowserPage.h"
#include "EngineEnvironment.h"
#include "QCefCookieManagerImpl.h"
#include "QCefWidgetImpl.h"
#include "StorageFolder.h"

#include "link-opener.h"
#include "paths.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <util/base.h>

#include <atomic>

namespace {

// Claimed in create and given back as the last step of the destructor, when stores and profiles
// are gone.
std::atomic<bool> g_alive{false};

} // namespace

QCefImpl *QCefImpl::create(const QString &storageRoot)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return nullptr;
    }
    bool expected = false;
    // Test and claim are one step, after the checks above, so a refused call leaves the flag as it
    // was.
    if (!g_alive.compare_exchange_strong(expected, true)) {
        blog(LOG_WARNING, "[obs-browser] an engine object exists already; destroy it before making another");
        return nullptr;
    }
    return new QCefImpl(storageRoot);
}

QCefImpl::QCefImpl(const QString &storageRoot)
    : m_storageRoot(storageRoot), m_answers(std::make_unique<AnswerThread>())
{
}

QCefImpl::~QCefImpl()
{
    // Views go first because their pages use the profiles that the stores delete, and the answer
    // thread goes after the stores because they hold a bare pointer to it. Pointers to windows
    // already closed are null, and deleting null does nothing.
    for (const QPointer<QWebEngineView> &popup : qAsConst(m_popups)) {
        delete popup.data();
    }
    for (const QPointer<QCefWidget> &widget : qAsConst(m_widgets)) {
        delete widget.data();
    }
    m_stores.clear();
    m_unwritten.reset();
    m_answers.reset();
    g_alive = false;
}

bool QCefImpl::initBrowser()
{
    if (!m_started) {
        EngineEnvironment::prepare();
        // The engine starts with its first profile.
        unwrittenStore();
        m_started = true;
    }
    return true;
}

bool QCefImpl::waitForBrowserInit()
{
    // Qt WebEngine starts synchronously inside initBrowser.
    return m_started;
}

QCefWidget *QCefImpl::createWidget(QWidget *parent, const std::string &url, const std::string &script,
                                   QCefCookieManager *cookieManager,
                                   const std::map<std::string, std::string> &headers, bool allowPopups,
                                   const QColor &backgroundColor, const std::string &css, bool showAtLoadEnded)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return nullptr;
    }
    initBrowser();
    // No manager, or one that is not from this object, puts the widget on the in-memory store.
    QCefCookieManagerImpl *store = ownStore(cookieManager);
    if (!store) {
        store = unwrittenStore();
    }
    QWebEngineProfile *profile = store->profile();

    QCefWidgetImpl::Settings settings;
    settings.script = QString::fromStdString(script);
    settings.css = QString::fromStdString(css);
    for (const auto &header : headers) {
        settings.headers.append(qMakePair(QByteArray::fromStdString(header.first),
                                          QByteArray::fromStdString(header.second)));
    }
    settings.backgroundColor = backgroundColor;
    settings.showAtLoadEnded = showAtLoadEnded;
    // The pages the program ships under its data folder may open one another.
    settings.rules = NavigationRules(tvc_get_app_dir() + QStringLiteral("/data"));
    settings.popups.allowed = allowPopups;
    // Looked up when the callback runs, so patterns added later count for widgets that exist
    // already.
    settings.popups.listed = [this](const QUrl &url) { return m_popupAllowList.allows(url); };
    settings.popups.show = [this](BrowserPage *page) { showPopup(page); };
    settings.popups.openOutside = [](const QUrl &url) { tvc_open_web_link(url, "obs-browser"); };
    auto *widget = new QCefWidgetImpl(parent, profile, settings);
    // Catches up on patterns added before this widget was made; addPopupWhitelistUrl reaches only
    // widgets already in m_widgets.
    if (!m_popupAllowList.isEmpty()) {
        widget->allowGatedPopups();
    }
    m_widgets.removeAll(QPointer<QCefWidget>());
    m_widgets.append(widget);
    if (!url.empty()) {
        // The first request carries the cookies written to the store just before.
        const QPointer<QCefWidgetImpl> guard(widget);
        // The widget may be deleted while this waits in the store's queue, hence the guard;
        // setFirstURL also steps back if the owner has called setURL meanwhile.
        store->afterWrites([guard, url] {
            if (guard) {
                guard->setFirstURL(url);
            }
        });
    }
    return widget;
}

QCefCookieManager *QCefImpl::createCookieManager(const std::string &storageKey, bool persistSessionCookies)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return nullptr;
    }
    initBrowser();
    const QString key = QString::fromStdString(storageKey);
    if (key.isEmpty()) {
        return unwrittenStore();
    }
    // One store per key: a second call for a key returns the first store, whose cookie policy
    // stands whatever persistSessionCookies says now.
    const auto found = m_stores.find(key);
    if (found != m_stores.end()) {
        return found->second.get();
    }
    const QString folderName = StorageFolder::nameOf(key);
    const QString folder = m_storageRoot + QLatin1Char('/') + folderName;
    // Made before the profile, so a failure leaves no entry in m_stores and a later call tries
    // again.
    if (!QDir().mkpath(folder)) {
        blog(LOG_WARNING, "[obs-browser] cannot make the cookie store folder %s", folder.toUtf8().constData());
        return nullptr;
    }
    auto *profile = new QWebEngineProfile(folderName);
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + QStringLiteral("/Cache"));
    profile->setPersistentCookiesPolicy(persistSessionCookies ? QWebEngineProfile::ForcePersistentCookies
                                                              : QWebEngineProfile::AllowPersistentCookies);
    auto store = std::make_unique<QCefCookieManagerImpl>(profile, m_answers.get());
    QCefCookieManagerImpl *result = store.get();
    m_stores.emplace(key, std::move(store));
    return result;
}

void QCefImpl::addPopupWhitelistUrl(const std::string &pattern, QObject *owner)
{
    m_popupAllowList.add(QString::fromStdString(pattern), owner);
    // An empty pattern adds nothing, so with no other entry the gated widgets stay shut.
    if (m_popupAllowList.isEmpty()) {
        return;
    }
    m_widgets.removeAll(QPointer<QCefWidget>());
    for (const QPointer<QCefWidget> &widget : qAsConst(m_widgets)) {
        // The cast holds because only createWidget appends to m_widgets, and the purge above
        // leaves no null pointers.
        static_cast<QCefWidgetImpl *>(widget.data())->allowGatedPopups();
    }
}

QCefCookieManagerImpl *QCefImpl::unwrittenStore()
{
    if (!m_unwritten) {
        // A profile without a storage name is off the record: nothing reaches the disk.
        m_unwritten = std::make_unique<QCefCookieManagerImpl>(new QWebEngineProfile, m_answers.get());
    }
    return m_unwritten.get();
}

QCefCookieManagerImpl *QCefImpl::ownStore(QCefCookieManager *manager) const
{
    if (!manager) {
        return nullptr;
    }
    // Found by comparing addresses, so a manager from elsewhere is never cast to this class.
    if (manager == m_unwritten.get()) {
        return m_unwritten.get();
    }
    for (const auto &entry : m_stores) {
        if (entry.second.get() == manager) {
            return entry.second.get();
        }
    }
    return nullptr;
}

void QCefImpl::showPopup(BrowserPage *page)
{
    auto *window = new QWebEngineView;
    // Closing deletes the window and with it the page, its child; m_popups then holds a null
    // pointer until the next purge.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window owns the page from now on; its opener may go first.
    page->setParent(window);
    window->setPage(page);
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    QObject::connect(page, &QWebEnginePage::titleChanged, window, &QWidget::setWindowTitle);
    window->resize(800, 600);
    window->show();
    m_popups.removeAll(QPointer<QWebEngineView>());
    m_popups.append(window);
}

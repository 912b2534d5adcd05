/*
 * Passes calls on to the browser plug-in's engine, which each forwarding method fetches through
 * engine(). Getting the object from instance() only checks that the plug-in's file is there and
 * starts nothing; the first forwarded call does that. Without an engine the callers get false or
 * null, and a popup pattern is dropped.
 */
#include "TVCBrowserEngine.h"

#include "libwebview.h"
#include "paths.h"

#include <QFileInfo>

QCef *TVCBrowserEngine::instance()
{
    // Where libwebview loads the plug-in from.
    static const bool installed =
        QFileInfo::exists(tvc_get_app_dir() + QStringLiteral("/talvo-plugins/obs-browser.so"));
    // Both statics are set up once: a plug-in installed while the program runs is not noticed
    // until the next start.
    static TVCBrowserEngine engine;
    return installed ? &engine : nullptr;
}

QCef *TVCBrowserEngine::engine()
{
    return tvc::browser::engine();
}

bool TVCBrowserEngine::initBrowser()
{
    QCef *real = engine();
    return real && real->initBrowser();
}

bool TVCBrowserEngine::waitForBrowserInit()
{
    QCef *real = engine();
    return real && real->waitForBrowserInit();
}

QCefWidget *TVCBrowserEngine::createWidget(QWidget *parent, const std::string &url, const std::string &script,
                                           QCefCookieManager *cookieManager,
                                           const std::map<std::string, std::string> &headers, bool allowPopups,
                                           const QColor &backgroundColor, const std::string &css,
                                           bool showAtLoadEnded)
{
    QCef *real = engine();
    return real ? real->createWidget(parent, url, script, cookieManager, headers, allowPopups, backgroundColor, css,
                                     showAtLoadEnded)
                : nullptr;
}

QCefCookieManager *TVCBrowserEngine::createCookieManager(const std::string &storageKey, bool persistSessionCookies)
{
    QCef *real = engine();
    return real ? real->createCookieManager(storageKey, persistSessionCookies) : nullptr;
}

void TVCBrowserEngine::addPopupWhitelistUrl(const std::string &pattern, QObject *owner)
{
    // This too starts the engine when it is not running yet.
    if (QCef *real = engine())
        real->addPopupWhitelistUrl(pattern, owner);
}

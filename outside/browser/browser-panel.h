#pragma once
// The interface of the libobs browser plug-in: the engine object, its page widgets and its cookie
// stores. Callers find `obs_browser_create_qcef` by name in the loaded module and reach everything
// else through these virtual interfaces, so they never link the plug-in.
//
// Callers connect the page widget's signals by their signatures (SIGNAL()/SLOT()), which needs no
// symbol of the plug-in.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

// One browser cookie store (one per storage key).
class QCefCookieManager {
public:
    struct Cookie {
        std::string name;
        std::string value;
        std::string domain; // a leading "." marks a cookie of the domain and its sub-domains
        std::string path;
        bool httpOnly = false;
        bool secure = false;
    };
    using CookieList = std::vector<Cookie>;
    // Called on a thread of the plug-in, never inside the call that asked.
    using CookieReadCallback = std::function<void(const CookieList &cookies)>;

    virtual ~QCefCookieManager() = default;

    virtual void readAllCookies(const CookieReadCallback &callback) = 0;
    // The cookies whose domain and path match the address; with scriptVisibleOnly, http-only
    // cookies are left out (what the page's own scripts see).
    virtual void readCookies(const std::string &url, const CookieReadCallback &callback,
                             bool scriptVisibleOnly) = 0;
    // An empty domain makes a cookie of the address's host only; an empty path means "/".
    virtual bool setCookie(const std::string &url, const std::string &name, const std::string &value,
                           const std::string &domain, const std::string &path, bool httpOnly,
                           bool secure) = 0;
    // The cookies of the address with that name; an empty address or name matches every one.
    virtual bool deleteCookies(const std::string &url, const std::string &name) = 0;
    // True when the store is kept on disk; the engine writes it out by itself, at the latest when
    // the engine object is destroyed.
    virtual bool flushStore() = 0;
};

// A page: the web view with its script, style, headers and message bridge.
class QCefWidget : public QWidget {
    Q_OBJECT

public:
    virtual void setURL(const std::string &url) = 0;
    // Hands the message to the page's listeners (window.talvo.onMessage); messages sent before
    // the page is ready wait for it.
    virtual void sendMsg(const QString &type, const QString &message) = 0;

signals:
    void titleChanged(const QString &title);
    void urlChanged(const QString &url);
    // A server redirected the page to the address, which it now follows; urlChanged may never
    // name it.
    void redirected(const QString &url);
    void loadEnded();
    // From the page's window.talvo.send(type, message); the message is JSON text.
    void msgRecevied(const QString &type, const QString &message);
    // The page's main frame asked to open an address of a scheme the engine does not load (an
    // app link). Such an address is never followed nor handed to the desktop: without anything
    // connected here it is refused.
    void appLinkRequested(const QString &url);

protected:
    // The signal above would hide QWidget's paint-device overload of the same name.
    using QWidget::redirected;
    explicit QCefWidget(QWidget *parent) : QWidget(parent) {}
};

// The process-wide engine object returned by `obs_browser_create_qcef`; create and use it on the
// application (GUI) thread.
class QCef {
public:
    virtual ~QCef() = default;

    virtual bool initBrowser() = 0;
    virtual bool waitForBrowserInit() = 0;
    // A child page widget of parent, shown with the widget unless showAtLoadEnded holds it back
    // until the first load has ended. A null cookie manager gives a store that is never written.
    // With allowPopups a page's new windows to web addresses open as windows of their own;
    // without it, a web link the user opens in a new window goes to the user's browser.
    virtual QCefWidget *createWidget(QWidget *parent, const std::string &url, const std::string &script,
                                     QCefCookieManager *cookieManager,
                                     const std::map<std::string, std::string> &headers, bool allowPopups,
                                     const QColor &backgroundColor, const std::string &css,
                                     bool showAtLoadEnded) = 0;
    // The store of a storage key, owned by this object; the same key gives the same store. An
    // empty key gives a store that is never written; persistSessionCookies writes cookies without
    // an expiry date too.
    virtual QCefCookieManager *createCookieManager(const std::string &storageKey,
                                                   bool persistSessionCookies) = 0;
    // Pop-ups whose whole address matches the pattern ("*" for any text) open as windows also
    // from pages made without allowPopups, while owner lives (a null owner: while this object
    // lives). Their window.open then answers a window for other addresses too, closed unopened.
    virtual void addPopupWhitelistUrl(const std::string &pattern, QObject *owner) = 0;
};

using obs_browser_create_qcef_t = QCef *(*)();

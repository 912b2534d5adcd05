#pragma once
// A web page of the plug-in's widgets and pop-up windows. Its navigations follow its
// NavigationRules; an app link goes to the app-link handler while one takes it and is never handed
// to the desktop. A pop-up first gets a page without a window, which waits for its first address:
// a web address it may open puts it into a window; anything else ends the page, so a refused
// pop-up leaves nothing behind (a web link the user clicked in a page without pop-ups opens
// outside instead, where the page allows that).

#include "NavigationRules.h"

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class BrowserPage final : public QWebEnginePage {
    Q_OBJECT

public:
    struct Popups {
        // Whether the page opens pop-up windows of its own.
        bool allowed = false;
        // Addresses that open as windows all the same; may be null.
        std::function<bool(const QUrl &url)> listed;
        // Puts a pop-up's page, whose first address was let by, into a window of its own; null
        // refuses every pop-up.
        std::function<void(BrowserPage *page)> show;
        // Opens a web link in the user's browser; null: refused pop-ups go nowhere.
        std::function<void(const QUrl &url)> openOutside;
    };
    // Returns whether it took the app link.
    using AppLinkHandler = std::function<bool(const QUrl &url)>;
    // Told of every address the main frame is redirected to and follows.
    using RedirectHandler = std::function<void(const QUrl &url)>;

    BrowserPage(QWebEngineProfile *profile, const NavigationRules &rules, const Popups &popups, QObject *parent);

    void setAppLinkHandler(const AppLinkHandler &handler);
    // While app links are wanted, the engine asks about them; otherwise it refuses them itself.
    void setAppLinksWanted(bool wanted);
    void setRedirectHandler(const RedirectHandler &handler);
    // A pop-up's page that has no window yet.
    bool isPendingPopup() const { return m_state == Pending; }

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    // The page of a pop-up of opener; userAsked: the opener's scripts could not open it alone.
    BrowserPage(BrowserPage *opener, bool userAsked);
    bool admit(const QUrl &url, bool isMainFrame);
    void end();
    void dropPendingPopups();

    NavigationRules m_rules;
    Popups m_popups;
    AppLinkHandler m_appLink;
    RedirectHandler m_redirect;
    // A pop-up's page is pending until its first address is judged; a refused one has ended and
    // goes at the next turn of the event loop.
    enum State { Open, Pending, Ended };
    State m_state = Open;
    // A pending pop-up's first address is judged by what its opener allows.
    Popups m_admission;
};

#pragma once
// A web page of the plug-in: pop-up windows are opened through the given opener, or refused
// when there is none; a page without an opener may still open the addresses its gate lets by.
// A navigation of the main frame to a scheme the engine does not load (an app link) goes to the
// app-link handler; one it takes is never followed, and without it only a link the user clicked
// opens outside, as the engine's default policy has it.

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class BrowserPage final : public QWebEnginePage {
    Q_OBJECT

public:
    // Returns the page of a new pop-up window, or null to refuse it.
    using PopupOpener = std::function<QWebEnginePage *()>;
    // Returns the page of a new pop-up window for that address, or null to refuse it.
    using PopupGate = std::function<QWebEnginePage *(const QUrl &url)>;

    // Returns whether it took the app link.
    using AppLinkHandler = std::function<bool(const QUrl &url)>;

    BrowserPage(QWebEngineProfile *profile, const PopupOpener &opener, QObject *parent,
                const PopupGate &gate = PopupGate());

    void setAppLinkHandler(const AppLinkHandler &handler);
    // Told of every address a server redirects the main frame to, before it is followed.
    using RedirectHandler = std::function<void(const QUrl &url)>;
    void setRedirectHandler(const RedirectHandler &handler);
    // Whether the engine loads pages of the scheme itself.
    static bool isWebScheme(const QString &scheme);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    PopupOpener m_opener;
    PopupGate m_gate;
    AppLinkHandler m_appLink;
    RedirectHandler m_redirect;
};

// The page a refused-by-default pop-up first gets: the address is known only at its first
// navigation, which it hands to the gate (opening the real window there) and then goes.
class PopupProbePage final : public QWebEnginePage {
    Q_OBJECT

public:
    PopupProbePage(QWebEngineProfile *profile, const BrowserPage::PopupGate &gate, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    BrowserPage::PopupGate m_gate;
    bool m_decided = false;
};

#pragma once
// The program's browser engine object (`cef`): it stands for the browser plug-in's engine and
// starts it on first use, through libwebview, so that a start that shows no page loads neither
// the plug-in and Qt WebEngine nor the engine's profile.

#include "browser-panel.h"

class TVCBrowserEngine : public QCef {
public:
    // The object when the browser plug-in is installed beside the program, else null.
    static QCef *instance();

    bool initBrowser() override;
    bool waitForBrowserInit() override;
    QCefWidget *createWidget(QWidget *parent, const std::string &url, const std::string &script,
                             QCefCookieManager *cookieManager, const std::map<std::string, std::string> &headers,
                             bool allowPopups, const QColor &backgroundColor, const std::string &css,
                             bool showAtLoadEnded) override;
    QCefCookieManager *createCookieManager(const std::string &storageKey, bool persistSessionCookies) override;
    void addPopupWhitelistUrl(const std::string &pattern, QObject *owner) override;

private:
    TVCBrowserEngine() = default;
    // libwebview's engine, started now when it is not yet; null when it cannot start.
    static QCef *engine();
};

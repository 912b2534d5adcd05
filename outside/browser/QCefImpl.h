#pragma once
// The plug-in's engine object on Qt WebEngine: it prepares and starts the engine, keeps one
// profile (cookie store) per storage key and makes page widgets and pop-up windows on them.
// Only one lives at a time, since the engine and its stores are process-wide.

#include "PopupAllowList.h"
#include "browser-panel.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class AnswerThread;
class BrowserPage;
class QCefCookieManagerImpl;
class QWebEngineProfile;
class QWebEngineView;

class QCefImpl final : public QCef {
public:
    // Null when one lives already, when there is no widget application or when not called on its
    // thread. Stores of storage keys go under storageRoot.
    static QCefImpl *create(const QString &storageRoot);
    // Closes pop-ups and page widgets that still live before their stores and profiles go.
    ~QCefImpl() override;

    bool initBrowser() override;
    bool waitForBrowserInit() override;
    QCefWidget *createWidget(QWidget *parent, const std::string &url, const std::string &script,
                             QCefCookieManager *cookieManager, const std::map<std::string, std::string> &headers,
                             bool allowPopups, const QColor &backgroundColor, const std::string &css,
                             bool showAtLoadEnded) override;
    QCefCookieManager *createCookieManager(const std::string &storageKey, bool persistSessionCookies) override;
    void addPopupWhitelistUrl(const std::string &pattern, QObject *owner) override;

private:
    explicit QCefImpl(const QString &storageRoot);

    QCefCookieManagerImpl *unwrittenStore();
    QCefCookieManagerImpl *ownStore(QCefCookieManager *manager) const;
    void showPopup(BrowserPage *page);

    const QString m_storageRoot;
    std::unique_ptr<AnswerThread> m_answers;
    std::map<QString, std::unique_ptr<QCefCookieManagerImpl>> m_stores;
    std::unique_ptr<QCefCookieManagerImpl> m_unwritten;
    QList<QPointer<QCefWidget>> m_widgets;
    QList<QPointer<QWebEngineView>> m_popups;
    PopupAllowList m_popupAllowList;
    bool m_started = false;
};

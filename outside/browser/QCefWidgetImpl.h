#pragma once
// A page widget on Qt WebEngine: a web view with the caller's start-up script and style sheet,
// extra request headers, navigation and pop-up rules, background colour and message bridge.

#include "BrowserPage.h"
#include "browser-panel.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QWebEngineScript>

class PageBridge;
class QWebEngineProfile;
class QWebEngineView;
class RequestHeaderInterceptor;

class QCefWidgetImpl final : public QCefWidget {
    Q_OBJECT

public:
    struct Settings {
        QString script;
        QString css;
        QList<QPair<QByteArray, QByteArray>> headers;
        QColor backgroundColor = Qt::white;
        bool showAtLoadEnded = false;
        NavigationRules rules;
        // Without pop-ups allowed, the listed ones may open all the same (see allowGatedPopups).
        BrowserPage::Popups popups;
    };

    // The profile must outlive the widget.
    QCefWidgetImpl(QWidget *parent, QWebEngineProfile *profile, const Settings &settings);
    ~QCefWidgetImpl() override;

    void setURL(const std::string &url) override;
    // The address the widget was made with, loaded once its store's writes are done, unless the
    // owner chose another with setURL meanwhile.
    void setFirstURL(const std::string &url);
    void sendMsg(const QString &type, const QString &message) override;
    // Lets the page's scripts open windows, which the allow list then opens or refuses; nothing
    // changes for a widget with pop-ups allowed or without a list.
    void allowGatedPopups();

    // Scripts that run when each document of a page is created, before the page's own scripts.
    static QWebEngineScript documentScript(const QString &name, const QString &source);
    // The text of a file of the plug-in's resources; empty when there is none.
    static QString resourceText(const QString &path);
    static QString channelScript();
    static QString bridgeScript();
    static QString styleScript(const QString &css);

protected:
    // The page asks about app links only while something takes them.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void onLoadFinished();
    void load(const std::string &url);
    bool appLinksWanted();

    QWebEngineView *m_view;
    BrowserPage *m_page;
    PageBridge *m_bridge;
    RequestHeaderInterceptor *m_interceptor;
    bool m_holdUntilLoaded;
    bool m_gated;
    bool m_ownerLoaded = false;
};

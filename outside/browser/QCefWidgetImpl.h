#pragma once
// A page widget on Qt WebEngine: a web view with the caller's start-up script and style sheet,
// extra request headers, pop-up rule, background colour and message bridge.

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
        // Without an opener: the pop-ups that may open all the same (see allowGatedPopups).
        BrowserPage::PopupGate popupGate;
    };

    // A null opener refuses pop-ups. The profile must outlive the widget.
    QCefWidgetImpl(QWidget *parent, QWebEngineProfile *profile, const BrowserPage::PopupOpener &opener,
                   const Settings &settings);
    ~QCefWidgetImpl() override;

    void setURL(const std::string &url) override;
    void sendMsg(const QString &type, const QString &message) override;
    // Lets the page's scripts open windows, which the pop-up gate then opens or refuses; nothing
    // changes for a widget with an opener or without a gate.
    void allowGatedPopups();

    // Scripts that run when each document of a page is created, before the page's own scripts.
    static QWebEngineScript documentScript(const QString &name, const QString &source);
    // The text of a file of the plug-in's resources; empty when there is none.
    static QString resourceText(const QString &path);
    static QString channelScript();
    static QString bridgeScript();
    static QString styleScript(const QString &css);

private:
    void onLoadFinished();

    QWebEngineView *m_view;
    BrowserPage *m_page;
    PageBridge *m_bridge;
    RequestHeaderInterceptor *m_interceptor;
    bool m_holdUntilLoaded;
    bool m_gated;
};

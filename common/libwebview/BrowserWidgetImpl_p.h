#pragma once
// The concrete browser widget: one page widget of the plug-in made from the caller's Params, whose
// record it shares, and the cookie store of the record's storage path.

#include "BrowserWidget.h"
#include "ParamsImpl.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCefCookieManager;
class QCefWidget;

namespace tvc::browser {

class BrowserWidgetImpl final : public BrowserWidget {
    Q_OBJECT

public:
    BrowserWidgetImpl(const Params &params, const std::function<void(int)> &done);
    ~BrowserWidgetImpl() override;

    void setURL(const QString &url) override;
    QString url() const override;
    void getAllCookies(QObject *receiver, const CookiesCallback &callback) override;
    void getCookies(const QString &url, QObject *receiver, const CookiesCallback &callback) override;
    void setCookie(const QString &url, const Cookie &cookie) override;
    void deleteCookies(const QString &url, const QString &name) override;
    bool flushCookies() override;
    void send(const QString &type, const QJsonObject &msg) override;
    void onDone(int code) override;

    // The engine is going: the page goes first and this widget stays as an empty area.
    void dropPageWidget();

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onCefWidgetTitleChanged(QString title);
    void onCefWidgetUrlChanged(QString url);
    void onCefWidgetLoadEnded();
    void onCefWidgetMsgRecevied(QString type, QString msg);

private:
    QCefWidget *pageWidget() const;

    std::shared_ptr<ParamsImpl> m_params;
    std::function<void(int)> m_done;
    QPointer<QWidget> m_cefWidget;
    QCefCookieManager *m_cookieManager;
};

} // namespace tvc::browser

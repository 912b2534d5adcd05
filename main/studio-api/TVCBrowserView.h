#pragma once
// A modal dialog with one web page of the browser plug-in: each time the page navigates, a server
// redirects it, or it asks for an app link (which is never followed), the caller's check sees the
// new address (and, when asked, the cookies of the page's store) and decides whether the dialog
// ends accepted, ends rejected or stays open; its first decision holds.

#include "TVCToplevelView.h"
#include "frontkit-browser.h"

#include <QDialog>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>

class QCefCookieManager;
class QCefWidget;

class TVCBrowserView : public TVCWidgetDpiAdapterHelper<QDialog> {
    Q_OBJECT

public:
    // How a cookie read ended (0 while it runs).
    enum CookieReadEnd {
        ReadByDone = 1,
        ReadByClose = 2,
        ReadByTimeout = 3,
        ReadBySuperseded = 4,
        ReadComplete = 5,
    };
    static constexpr int kCookieReadTimeoutMs = 10000;

    // result may be null and check empty: then no address change is checked.
    TVCBrowserView(bool readCookies, QJsonObject *result, const QUrl &url, const TVCResultCheckingCallback &check,
                   QWidget *parent = nullptr);
    TVCBrowserView(bool readCookies, QJsonObject *result, const QUrl &url, const QMap<QString, QString> &headers,
                   const QString &panelName, const QString &script, const TVCResultCheckingCallback &check,
                   QWidget *parent = nullptr);
    // A read still waiting ends first; its waiting call then touches nothing of the view.
    ~TVCBrowserView() override;

    // On the modal-view stack while it runs; 1 accepted, 0 rejected. A view without a page
    // ends at once with 0.
    int exec() override;
    void closeNoButton() override;
    QCefWidget *browserWidget() const { return m_browserWidget; }

signals:
    void doneSignal(int code);
    void closeSignal();

public slots:
    void urlChanged(QString url);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct CookieReadTask;

    void setup(const QUrl &url, const QMap<QString, QString> &headers, const QString &panelName,
               const QString &script);
    void emitResult(TVCResultCheckingResult result);
    static void endRead(const std::shared_ptr<CookieReadTask> &task, int code, bool direct);

    QJsonObject *m_result;
    QString m_url;
    TVCResultCheckingCallback m_check;
    QCefWidget *m_browserWidget = nullptr;
    QCefCookieManager *m_cookieManager = nullptr;
    double m_lastDpi = 0.0;
    bool m_readCookies;
    bool m_decided = false;
    std::weak_ptr<CookieReadTask> m_currentRead;
};

#pragma once
// The concrete browser dialog: a window with a title bar and a close button around one browser
// widget, to which every Browser operation goes.

#include "BrowserDialog.h"
#include "ParamsImpl.h"

#include <QPointer>

#include <memory>

namespace tvc::browser {

class BrowserWidgetImpl;

class BrowserDialogImpl final : public BrowserDialog {
    Q_OBJECT

public:
    explicit BrowserDialogImpl(const Params &params);
    ~BrowserDialogImpl() override;

    void setURL(const QString &url) override;
    QString url() const override;
    void getAllCookies(QObject *receiver, const CookiesCallback &callback) override;
    void getCookies(const QString &url, QObject *receiver, const CookiesCallback &callback) override;
    void setCookie(const QString &url, const Cookie &cookie) override;
    void deleteCookies(const QString &url, const QString &name) override;
    bool flushCookies() override;
    void send(const QString &type, const QJsonObject &msg) override;
    void onDone(int code) override;

private:
    BrowserWidgetImpl *m_widget;
    std::shared_ptr<ParamsImpl> m_params;
    // The parent the caller's record named before the dialog took its place.
    QPointer<QWidget> m_previousParent;
};

} // namespace tvc::browser

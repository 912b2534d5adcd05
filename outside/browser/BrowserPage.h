#pragma once
// A web page of the plug-in: pop-up windows are opened through the given opener, or refused
// when there is none.

#include <QWebEnginePage>

#include <functional>

class BrowserPage final : public QWebEnginePage {
    Q_OBJECT

public:
    // Returns the page of a new pop-up window, or null to refuse it.
    using PopupOpener = std::function<QWebEnginePage *()>;

    BrowserPage(QWebEngineProfile *profile, const PopupOpener &opener, QObject *parent);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    PopupOpener m_opener;
};

#pragma once
// A dock of the main window that shows one web page of the browser plug-in. Closing it only
// hides it (the dock's own close handling), so the page and its state stay for the next show.

#include "TVCDock.h"
#include "browser-panel.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

class BrowserDock : public TVCDock {
    Q_OBJECT

public:
    BrowserDock();
    // The page goes before the dock's parts.
    ~BrowserDock() override;

    // Puts the page into the dock (TVCDock::setWidget) and owns it; a different page the dock
    // had before is deleted.
    void SetBrowserWidget(QCefWidget *widget);
    QCefWidget *BrowserWidget() const { return browserWidget; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Guarded: the engine object deletes its pages that still live when it goes.
    QPointer<QCefWidget> browserWidget;
};

// The stored form of the extra browser docks: a JSON array of {"title", "url"} objects, written
// as json11 writes it (", " and ": " between items, members in key order, one line).
QString ExtraBrowserDocksJson(const QList<QPair<QString, QString>> &titlesAndUrls);

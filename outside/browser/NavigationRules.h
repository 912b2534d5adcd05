#pragma once
// Where the plug-in's pages may navigate. The program's own loads, and going back to or reloading
// what a page followed before, go where the engine goes. A page itself reaches web addresses only:
// local files just from a page of the program's local folder and inside it, never data: or
// javascript:, and a scheme the engine does not load is an app link at most (main frame only),
// never a handler of the desktop.

#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineSettings;

class NavigationRules {
public:
    enum Verdict { Follow, Refuse, AppLink };

    // Pages under localFolder (an absolute path; empty for none) may open local files under it.
    explicit NavigationRules(const QString &localFolder = QString());

    // current: the address of the page's main frame when it asks.
    Verdict judge(const QUrl &target, QWebEnginePage::NavigationType type, bool isMainFrame,
                  const QUrl &current) const;
    bool inLocalFolder(const QUrl &url) const;

    // What the program may load into a page: a javascript: address would run in the page shown.
    static bool programMayLoad(const QUrl &url);
    // Whether the engine loads pages of the scheme itself.
    static bool isEngineScheme(const QString &scheme);
    // The engine's part: it hands no address of another scheme to the desktop. (A link dropped
    // onto a page is a navigation of the page, judged as any other.)
    static void restrictEngine(QWebEngineSettings *settings);
    // Logs a refused navigation by its kind (never the address: it may carry secrets), at most
    // a line a second however often a page tries.
    static void logRefusal(const QUrl &target);

private:
    QString m_localFolder;
};

/*
 * Judges where a page may go, from the target's scheme, the way the navigation began, the frame
 * and the page that asks. judge runs a chain of tests in which the first match decides, so their
 * order is part of the rule. The local folder is fixed at construction, and without one no file:
 * address counts as inside it.
 */
#include "NavigationRules.h"

#include "tracelog.h"

#include <QDir>
#include <QStringList>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

NavigationRules::NavigationRules(const QString &localFolder)
    : m_localFolder(localFolder.isEmpty() ? QString() : QDir::cleanPath(localFolder))
{
}

NavigationRules::Verdict NavigationRules::judge(const QUrl &target, QWebEnginePage::NavigationType type,
                                                bool isMainFrame, const QUrl &current) const
{
    const QString scheme = target.scheme().toLower();
    if (!isEngineScheme(scheme))
        return isMainFrame ? AppLink : Refuse;
    // Stands ahead of the typed and history test, which would otherwise let a typed javascript:
    // address through as Follow.
    if (scheme == QLatin1String("javascript"))
        return Refuse;
    // Only the program types an address; history and reloads hold what was followed before.
    if (type == QWebEnginePage::NavigationTypeTyped || type == QWebEnginePage::NavigationTypeBackForward
        || type == QWebEnginePage::NavigationTypeReload)
        return Follow;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("blob"))
        return Follow;
    if (scheme == QLatin1String("about")) {
        const QString page = target.path();
        return page == QLatin1String("blank") || page == QLatin1String("srcdoc") ? Follow : Refuse;
    }
    if (scheme == QLatin1String("file"))
        return inLocalFolder(current) && inLocalFolder(target) ? Follow : Refuse;
    // data:, qrc:, view-source: and the other engine schemes land here unless typed, reloaded or
    // reached through history.
    return Refuse;
}

bool NavigationRules::inLocalFolder(const QUrl &url) const
{
    if (m_localFolder.isEmpty() || !url.isLocalFile() || !url.host().isEmpty())
        return false;
    // The closing slash keeps out siblings that share a beginning: with /opt/app/data, the file
    // /opt/app/database/a.html fails against /opt/app/data/. Cleaning the target folds its dots,
    // so /opt/app/data/../a.html is compared as /opt/app/a.html and fails too.
    const QString prefix = m_localFolder.endsWith(QLatin1Char('/')) ? m_localFolder : m_localFolder + QLatin1Char('/');
    return QDir::cleanPath(url.toLocalFile()).startsWith(prefix);
}

bool NavigationRules::programMayLoad(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) != 0;
}

bool NavigationRules::isEngineScheme(const QString &scheme)
{
    static const QStringList builtIn{QStringLiteral("http"),        QStringLiteral("https"),
                                     QStringLiteral("file"),        QStringLiteral("data"),
                                     QStringLiteral("about"),       QStringLiteral("blob"),
                                     QStringLiteral("qrc"),         QStringLiteral("javascript"),
                                     QStringLiteral("view-source"), QStringLiteral("chrome"),
                                     QStringLiteral("devtools"),    QStringLiteral("filesystem")};
    const QString name = scheme.toLower();
    // A scheme registered with the engine is found by name; an unknown one gives a scheme object
    // with an empty name.
    return builtIn.contains(name) || !QWebEngineUrlScheme::schemeByName(name.toUtf8()).name().isEmpty();
}

void NavigationRules::restrictEngine(QWebEngineSettings *settings)
{
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

void NavigationRules::logRefusal(const QUrl &target)
{
    const char *kind = "web page: a navigation to an address of another kind";
    if (target.isLocalFile())
        kind = "web page: a navigation to a local file";
    else if (!isEngineScheme(target.scheme()))
        kind = "web page: an app link";
    tvc_log_refusal("obs-browser", __FILE__, __LINE__, kind);
}

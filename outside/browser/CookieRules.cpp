/*
 * Decides by string comparison alone, with no state kept, whether a cookie applies to an address
 * and whether two cookie records name the same cookie.
 */
#include "CookieRules.h"

#include <QHostAddress>

bool CookieRules::domainMatches(const QString &cookieDomain, const QString &host)
{
    if (cookieDomain.isEmpty() || host.isEmpty()) {
        return false;
    }
    const QString lowerHost = host.toLower();
    if (!cookieDomain.startsWith(QLatin1Char('.'))) {
        return cookieDomain.compare(lowerHost, Qt::CaseInsensitive) == 0;
    }
    const QString domain = cookieDomain.mid(1).toLower();
    // A lone "." would otherwise match, at the suffix test below, any host written with a trailing
    // dot.
    if (domain.isEmpty()) {
        return false;
    }
    if (lowerHost == domain) {
        return true;
    }
    // An address never gets the cookies of a "parent" of an IP address.
    if (!QHostAddress(lowerHost).isNull()) {
        return false;
    }
    return lowerHost.endsWith(QLatin1Char('.') + domain);
}

bool CookieRules::pathMatches(const QString &cookiePath, const QString &requestPath)
{
    const QString path = requestPath.isEmpty() ? QStringLiteral("/") : requestPath;
    const QString own = cookiePath.isEmpty() ? QStringLiteral("/") : cookiePath;
    if (path == own) {
        return true;
    }
    if (!path.startsWith(own)) {
        return false;
    }
    // The index is in range, since a path that starts with "own" and differs from it is longer.
    // "/docs" covers "/docs/a" but not "/docsearch".
    return own.endsWith(QLatin1Char('/')) || path.at(own.size()) == QLatin1Char('/');
}

bool CookieRules::belongsTo(const QNetworkCookie &cookie, const QUrl &url)
{
    return domainMatches(cookie.domain(), url.host()) && pathMatches(cookie.path(), url.path());
}

bool CookieRules::sameIdentity(const QNetworkCookie &a, const QNetworkCookie &b)
{
    // Name and path compare case-sensitively, the domain does not.
    return a.name() == b.name() && a.path() == b.path()
        && a.domain().compare(b.domain(), Qt::CaseInsensitive) == 0;
}

bool CookieRules::sameWritten(const QNetworkCookie &written, const QNetworkCookie &stored)
{
    return written.name() == stored.name() && written.path() == stored.path()
        && bareDomain(written.domain()).compare(bareDomain(stored.domain()), Qt::CaseInsensitive) == 0;
}

QString CookieRules::bareDomain(const QString &domain)
{
    return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}

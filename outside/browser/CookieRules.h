#pragma once
// Which cookies belong to an address: the domain and path rules of RFC 6265 on the cookies as
// the engine reports them (a leading "." marks a domain cookie, none a host-only cookie).

#include <QNetworkCookie>
#include <QString>
#include <QUrl>

class CookieRules {
public:
    static bool domainMatches(const QString &cookieDomain, const QString &host);
    static bool pathMatches(const QString &cookiePath, const QString &requestPath);
    // Both rules on the address's host and path; an address without a host matches nothing.
    static bool belongsTo(const QNetworkCookie &cookie, const QUrl &url);
    // Name, domain and path: the engine keeps one cookie per identity.
    static bool sameIdentity(const QNetworkCookie &a, const QNetworkCookie &b);
    // The same, with the domains compared without a leading "." (a write and what the engine made of it).
    static bool sameWritten(const QNetworkCookie &written, const QNetworkCookie &stored);
    static QString bareDomain(const QString &domain);
};

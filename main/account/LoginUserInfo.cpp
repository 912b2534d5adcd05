#include "LoginUserInfo.h"

#include "file-helpers.h"
#include "paths.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <QFile>
#include <QNetworkCookie>

namespace {

// The usage statistics below the account take the user's hashed code from here.
[[maybe_unused]] const bool g_registered = [] {
    tvc_register_hashed_user_code([] { return LoginUserInfo::instance()->getHashedUserCode(); });
    return true;
}();

QString cachePath()
{
    return tvc_get_talvo_subpath(QStringLiteral("user/cache"));
}

// A value of another JSON type than text reads as empty.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

LoginUserInfo::LoginUserInfo()
{
    load();
}

LoginUserInfo *LoginUserInfo::instance()
{
    static LoginUserInfo info;
    return &info;
}

void LoginUserInfo::load()
{
    // A missing or damaged cache is the same as nobody being signed in.
    QJsonObject cache;
    const bool ok = tvc_read_json_cbor(cache, cachePath());
    tvc_info(false, "UserInfo", __FILE__, __LINE__, 1, "get user info is %s.", ok ? "success" : "failed");
    m_info = cache;
    m_email = text(cache, "email");
    m_nickname = text(cache, "nickname");
    m_userCode = text(cache, "userCode");
    m_profileThumbnailUrl = text(cache, "profileThumbnailUrl");
    m_authType = text(cache, "authType");
    m_token = text(cache, "token");
    m_authStatusCode = text(cache, "authStatusCode");
    m_hashedUserCode = text(cache, "hashedUserCode");
    m_neoSes = text(cache, "NEO_SES");
    m_neoChk = text(cache, "NEO_CHK");
}

QString LoginUserInfo::getUserCode() const
{
    return m_userCode;
}

QString LoginUserInfo::getHashedUserCode() const
{
    return m_hashedUserCode;
}

QString LoginUserInfo::getAuthType() const
{
    return m_authType;
}

// ---- what the frontend API reads of the user, and the sign-out's removal of the cache

QString LoginUserInfo::getToken() const
{
    return m_token;
}

QString LoginUserInfo::getEmail() const
{
    return m_email;
}

QString LoginUserInfo::getProfileThumbnailUrl() const
{
    return m_profileThumbnailUrl;
}

QString LoginUserInfo::getNickname() const
{
    return m_nickname.toString();
}

QByteArray LoginUserInfo::getNeoSes() const
{
    return text(m_info, "NEO_SES").toUtf8();
}

void LoginUserInfo::deleteCacheFile()
{
    const bool removed = QFile::remove(cachePath());
    tvc_info(false, "logout", __FILE__, __LINE__, 1, "delete user cache file is %s", removed ? "success" : "failed");
    // The session's secrets do not outlive the sign-out in memory either.
    m_info = QJsonObject();
    m_nickname.clear();
    for (QString *value : {&m_userCode, &m_email, &m_profileThumbnailUrl, &m_authType, &m_token, &m_authStatusCode,
                           &m_hashedUserCode, &m_neoSes, &m_neoChk})
        value->clear();
}

// ---- the rest of the record, and the cookie a reset reply brings

QString LoginUserInfo::getAuthStatusCode() const
{
    return m_authStatusCode;
}

QByteArray LoginUserInfo::getNeoChk() const
{
    return text(m_info, "NEO_CHK").toUtf8();
}

void LoginUserInfo::saveSessionCookie(const QVariant &cookies)
{
    const QList<QNetworkCookie> list = cookies.value<QList<QNetworkCookie>>();
    for (const QNetworkCookie &cookie : list) {
        if (cookie.name() == "NEO_SES") {
            m_info.insert(QStringLiteral("NEO_SES"), QString::fromUtf8(cookie.toRawForm(QNetworkCookie::NameAndValueOnly)));
            break;
        }
    }
    tvc_write_json_cbor(cachePath(), m_info);
}

bool LoginUserInfo::cacheFileExists() const
{
    return QFile::exists(cachePath());
}

#include "LoginUserInfo.h"

#include "file-helpers.h"
#include "paths.h"
#include "usage-statistics.h"

#include <QFile>

namespace {

// The usage statistics below the account take the user's hashed code from here.
[[maybe_unused]] const bool g_registered = [] {
    tvc_register_hashed_user_code([] { return LoginUserInfo::instance()->getHashedUserCode(); });
    return true;
}();

} // namespace

LoginUserInfo::LoginUserInfo()
{
    // A missing or damaged cache is the same as nobody being signed in.
    tvc_read_json(m_info, tvc_get_talvo_subpath(QStringLiteral("user/userInfo.json")));
}

LoginUserInfo *LoginUserInfo::instance()
{
    static LoginUserInfo info;
    return &info;
}

QString LoginUserInfo::getUserCode() const
{
    return m_info.value(QStringLiteral("userCode")).toString();
}

QString LoginUserInfo::getHashedUserCode() const
{
    return m_info.value(QStringLiteral("hashedUserCode")).toString();
}

QString LoginUserInfo::getAuthType() const
{
    return m_info.value(QStringLiteral("authType")).toString();
}

// ---- fapi: what the frontend API reads of the user, and the sign-out's removal of the cache

QString LoginUserInfo::getToken() const
{
    return m_info.value(QStringLiteral("token")).toString();
}

QString LoginUserInfo::getEmail() const
{
    return m_info.value(QStringLiteral("email")).toString();
}

QString LoginUserInfo::getProfileThumbnailUrl() const
{
    return m_info.value(QStringLiteral("profileThumbnailUrl")).toString();
}

QString LoginUserInfo::getNickname() const
{
    return m_info.value(QStringLiteral("nickname")).toString();
}

QByteArray LoginUserInfo::getNeoSes() const
{
    return m_info.value(QStringLiteral("neoSes")).toString().toUtf8();
}

void LoginUserInfo::deleteCacheFile()
{
    QFile::remove(tvc_get_talvo_subpath(QStringLiteral("user/userInfo.json")));
    m_info = QJsonObject();
}

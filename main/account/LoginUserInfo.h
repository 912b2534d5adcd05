#pragma once
// The signed-in user record, as far as start-up uses it: read from the user cache file
// "TalvoCast/user/userInfo.json" on first use; empty texts when nobody is signed in.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class LoginUserInfo {
public:
    static LoginUserInfo *instance();

    QString getUserCode() const;
    QString getHashedUserCode() const;
    QString getAuthType() const;

    // ---- fapi: what the frontend API reads of the user, and the sign-out's removal of the cache
    QString getToken() const;
    QString getEmail() const;
    QString getProfileThumbnailUrl() const;
    QString getNickname() const;
    // The session cookie's value ("NEO_SES").
    QByteArray getNeoSes() const;
    // Removes "TalvoCast/user/userInfo.json" and forgets the user.
    void deleteCacheFile();

private:
    LoginUserInfo();
    QJsonObject m_info;
};

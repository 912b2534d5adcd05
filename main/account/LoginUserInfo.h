#pragma once
// The signed-in user record: read once from the user cache "TalvoCast/user/cache" (one JSON
// object stored as CBOR, left behind by the sign-in); empty texts when nobody is signed in.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

class LoginUserInfo {
public:
    static LoginUserInfo *instance();

    QString getUserCode() const;
    QString getHashedUserCode() const;
    QString getAuthType() const;

    // ---- what the frontend API reads of the user, and the sign-out's removal of the cache
    QString getToken() const;
    QString getEmail() const;
    QString getProfileThumbnailUrl() const;
    QString getNickname() const;
    // The session cookie's value ("NEO_SES") of the cache as it is now.
    QByteArray getNeoSes() const;
    // Removes the cache file and forgets the user.
    void deleteCacheFile();

    // ---- the rest of the record, and the cookie a reset reply brings
    QString getAuthStatusCode() const;
    QByteArray getNeoChk() const;
    // Stores "NEO_SES=<value>" of the first NEO_SES cookie in the list (a QList<QNetworkCookie>)
    // and rewrites the cache file from the whole cache object, also when there was none.
    void saveSessionCookie(const QVariant &cookies);
    bool cacheFileExists() const;
    // Reads the cache file again; the record is otherwise read once, on first use.
    void load();

private:
    LoginUserInfo();
    QJsonObject m_info;
    QVariant m_nickname;
    QString m_userCode, m_email, m_profileThumbnailUrl, m_authType, m_token, m_authStatusCode, m_hashedUserCode;
    QString m_neoSes, m_neoChk;
};

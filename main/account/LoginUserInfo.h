#pragma once
// The signed-in user record, as far as start-up uses it: read from the user cache file
// "TalvoCast/user/userInfo.json" on first use; empty texts when nobody is signed in.

#include <QJsonObject>
#include <QString>

class LoginUserInfo {
public:
    static LoginUserInfo *instance();

    QString getUserCode() const;
    QString getHashedUserCode() const;
    QString getAuthType() const;

private:
    LoginUserInfo();
    QJsonObject m_info;
};

#pragma once
// A signed-in session for the channel tests: the user cache that the account record reads, the
// frontend API object that hands out its token, and the maker API's host and gateway key.

#include "LoginUserInfo.h"
#include "TVCStudioAPI.h"
#include "file-helpers.h"
#include "frontkit.h"
#include "paths.h"

#include <QDir>
#include <QJsonObject>
#include <QSettings>

namespace tvc::test {

inline const QByteArray kChannelGatewayKey = "channel-tests-gateway-key";
inline const QString kChannelSessionToken = QStringLiteral("session-token-1");

// Call before anything reads the account record. The list and add address is apiHost + path,
// change and delete append "/<rtmpSeq>".
inline void startChannelSession(const QString &apiHost, const QString &token = kChannelSessionToken,
                                const QByteArray &key = kChannelGatewayKey,
                                const QString &path = QStringLiteral("/rtmp/channels"))
{
    const QString userFile = tvc_get_talvo_subpath(QStringLiteral("user/cache"));
    QDir().mkpath(QFileInfo(userFile).absolutePath());
    tvc_write_json_cbor(userFile, QJsonObject{{"token", token}, {"userCode", "u1"}});
    LoginUserInfo::instance();
    TVCStudioAPI::Create(nullptr);
    tvc_register_varno_connection([apiHost] { return Connection{QString(), apiHost, QString(), QString()}; });
    QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    settings.setValue("Services/TVC_PC_HMAC_KEY_ACT", QString::fromLatin1(key));
    settings.setValue("Services/TVC_RTMP_ADD_ACT", QStringLiteral("%1") + path);
    settings.setValue("Services/TVC_RTMP_LIST_ACT", QStringLiteral("%1") + path);
    settings.setValue("Services/TVC_RTMP_MODIFY_ACT", QStringLiteral("%1") + path + QStringLiteral("/%2"));
    settings.setValue("Services/TVC_RTMP_DELETE_ACT", QStringLiteral("%1") + path + QStringLiteral("/%2"));
    settings.sync();
}

inline void endChannelSession()
{
    LoginUserInfo::instance()->deleteCacheFile();
}

} // namespace tvc::test

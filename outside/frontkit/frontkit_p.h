#pragma once
// What the library's sources share: the reading of one [Services] setting of "services.ini"
// and the sign-in callback that answers once.

#include "frontkit-channels.h"

#include <memory>

namespace frontkit_detail {

inline QString settingOf(const char *key)
{
    return tvc_get_service_value(QString::fromLatin1(key));
}

// An address without its trailing "/".
inline QString addressOf(const char *key)
{
    QString address = settingOf(key);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// A sign-in that answers twice still reaches the caller once.
inline tvc_channel_login_cb answerOnce(const tvc_channel_login_cb &done)
{
    auto answered = std::make_shared<bool>(false);
    return [done, answered](bool ok, const QJsonObject &result) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(ok, result);
    };
}

} // namespace frontkit_detail

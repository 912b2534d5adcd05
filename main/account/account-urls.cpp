#include "account-urls.h"

#include "frontkit.h"

QString tvc_account_url(const char *key)
{
    QString url = tvc_get_service_setting(QString::fromLatin1(key));
    if (url.contains(QLatin1String("%1")))
        url = url.arg(tvc_get_varno_connection().gatewayUrl);
    return url;
}

QByteArray tvc_account_gateway_key()
{
    return TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8();
}

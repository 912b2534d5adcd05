#include "TVCHmacNetworkReplyBuilder.h"

#include "CommonFunctions.h"
#include "ServiceEnvironment.h"

TVCHmacNetworkReplyBuilder::TVCHmacNetworkReplyBuilder(const QString &url, int mode)
    : TVCNetworkReplyBuilder(url), mode(mode)
{
}

TVCHmacNetworkReplyBuilder::TVCHmacNetworkReplyBuilder(const QUrl &url, int mode)
    : TVCNetworkReplyBuilder(url), mode(mode)
{
}

TVCHmacNetworkReplyBuilder &TVCHmacNetworkReplyBuilder::setMode(int value)
{
    mode = value;
    return *this;
}

QUrl TVCHmacNetworkReplyBuilder::buildUrl(const QUrl &value)
{
    const QUrl base = TVCNetworkReplyBuilder::buildUrl(value);
    QString key;
    if (mode == 1) {
        key = CommonFunctions::getGatewayKey();
        headers = CommonFunctions::getDefaultGatewayHeaders();
    } else if (mode == 2) {
        key = CommonFunctions::getServiceKey();
    } else {
        return base;
    }
    if (key.isEmpty()) {
        CommonFunctions::writeLog(QStringLiteral("WARN"),
                                  QStringLiteral("signing key of mode %1 not configured, request not sent").arg(mode));
        return QUrl();
    }
    return CommonFunctions::signUrl(base.toString(QUrl::FullyEncoded), key);
}

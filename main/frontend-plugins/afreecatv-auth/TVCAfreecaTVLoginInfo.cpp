#include "TVCAfreecaTVLoginInfo.h"

#include "frontkit-channels.h"
#include "tvc-login-common.h"

TVCAfreecaTVLoginInfo *afreecaTvLoginInfo()
{
    static TVCAfreecaTVLoginInfo info;
    return &info;
}

QString TVCAfreecaTVLoginInfo::name() const
{
    return QString::fromUtf8("afreecaTV");
}

QString TVCAfreecaTVLoginInfo::icon(int) const
{
    return QString();
}

bool TVCAfreecaTVLoginInfo::loginWithAccount(QJsonObject &result, UseFor, QWidget *parent) const
{
    const QString page = CHANNEL_AFREECA_LOGIN();
    if (!tvc::login::requireSettings(name(), {"AfreecaLoginUrl", "AfreecaRedirectUrl"}))
        return false;
    del_pannel_cookies(name());
    return tvc_browser_view(result, QUrl(page, QUrl::TolerantMode), {}, name(), checkResult, parent, true);
}

TVCResultCheckingResult TVCAfreecaTVLoginInfo::checkResult(QJsonObject &result, const QString &pageUrl,
                                                           const QMap<QString, QString> &cookies)
{
    const QString redirect = CHANNEL_AFREECA_REDIRECTURL();
    if (redirect.isEmpty() || !pageUrl.startsWith(redirect)) {
        tvc::login::debugPage(pageUrl);
        return TVC_RESULT_CHECKING_CONTINUE;
    }
    // The map's own order: names ascending.
    QStringList parts;
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    result.insert(QStringLiteral("cookie"), parts.join(QLatin1Char(';')));
    tvc::login::debugSuccess(pageUrl, result);
    return TVC_RESULT_CHECKING_DONE;
}

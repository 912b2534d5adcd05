#include "TVCCirkloLoginInfo.h"

#include "frontkit-channels.h"
#include "tvc-login-common.h"

TVCCirkloLoginInfo *cirkloLoginInfo()
{
    static TVCCirkloLoginInfo info;
    return &info;
}

QString TVCCirkloLoginInfo::name() const
{
    return QString::fromUtf8("CIRKLO");
}

QString TVCCirkloLoginInfo::icon(int kind) const
{
    return kind == 2 ? tvc::login::moduleFile("images/destination-youtube.png") : QString();
}

QString TVCCirkloLoginInfo::loginUrl()
{
    // One pass over the template: a marker inside the client id stays as it is.
    const QString pattern = TVCNetUrlValues::CHANNEL_CIRKLO_LOGIN_ACT();
    const QString id = TVCNetUrlValues::CHANNEL_CIRKLO_ID_ACT();
    const QString redirect = TVCNetUrlValues::CHANNEL_CIRKLO_REDIRECTURL_ACT();
    QString url;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar next = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
        if (pattern.at(i) == QLatin1Char('%') && (next == QLatin1Char('1') || next == QLatin1Char('2'))) {
            url += next == QLatin1Char('1') ? id : redirect;
            ++i;
        } else {
            url += pattern.at(i);
        }
    }
    return url;
}

bool TVCCirkloLoginInfo::loginWithAccount(QJsonObject &result, UseFor, QWidget *parent) const
{
    if (!tvc::login::requireSettings(name(), {"CirkloLoginUrl", "CirkloClientId", "CirkloRedirectUrl"}))
        return false;
    del_pannel_cookies(name());
    return tvc_browser_view(result, QUrl(loginUrl(), QUrl::TolerantMode), {}, name(), checkResult, parent, false);
}

TVCResultCheckingResult TVCCirkloLoginInfo::checkResult(QJsonObject &result, const QString &pageUrl,
                                                        const QMap<QString, QString> &)
{
    const QString redirect = TVCNetUrlValues::CHANNEL_CIRKLO_REDIRECTURL_ACT();
    if (redirect.isEmpty() || !pageUrl.startsWith(redirect)) {
        tvc::login::debugPage(pageUrl);
        return TVC_RESULT_CHECKING_CONTINUE;
    }
    const QString code = tvc_get_code_from_url(pageUrl);
    if (code.isEmpty())
        return TVC_RESULT_CHECKING_CANCEL;
    result.insert(QStringLiteral("channel_code"), code);
    return TVC_RESULT_CHECKING_DONE;
}

/*
 * Signs the user in through a browser view and turns the cookies found there into one token text.
 * loginWithAccount picks the start page and clears old cookies, then passes checkResult to the
 * view, which keeps going until that check reports done.
 */
#include "TVCZorbiLoginInfo.h"

#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "tvc-login-common.h"

// One object for the whole process, made on first use; callers must not delete it.
TVCZorbiLoginInfo *zorbiLoginInfo()
{
    static TVCZorbiLoginInfo info;
    return &info;
}

QString TVCZorbiLoginInfo::name() const
{
    return QString::fromUtf8("ZORBI");
}

QString TVCZorbiLoginInfo::icon(int kind) const
{
    return kind == 2 ? tvc::login::moduleFile("images/destination-youtube.png") : QString();
}

bool TVCZorbiLoginInfo::loginWithAccount(QJsonObject &result, UseFor, QWidget *parent) const
{
    const ZorbiNotice notice = tvc_get_zorbi_notice();
    const QString page = notice.needNotice ? notice.noticePageUrl : TVCNetUrlValues::CHANNEL_ZORBI_LOGIN_ACT();
    // The notice page comes with the remote configuration; the sign-in page is a setting.
    if (!notice.needNotice && !tvc::login::requireSettings(name(), {"ZorbiLoginUrl"}))
        return false;
    if (page.isEmpty())
        return false;
    // Cookies kept from an earlier sign-in could satisfy checkResult at once, so they go before
    // the view opens.
    del_pannel_cookies(name());
    return tvc_browser_view(result, QUrl(page, QUrl::TolerantMode), {}, name(), checkResult, parent, true);
}

TVCResultCheckingResult TVCZorbiLoginInfo::checkResult(QJsonObject &result, const QString &pageUrl,
                                                       const QMap<QString, QString> &cookies)
{
    // Only presence counts: one missing cookie keeps the browser going, while an empty value
    // passes.
    for (const char *key : {"NEO_SES", "snsToken", "snsCd"}) {
        if (!cookies.contains(QLatin1String(key))) {
            tvc::login::debugPage(pageUrl);
            return TVC_RESULT_CHECKING_CONTINUE;
        }
    }
    const auto unquoted = [&cookies](const char *key) {
        return QString(cookies.value(QLatin1String(key))).remove(QLatin1Char('"'));
    };
    // Cookies "ab" (with its quotes), cd and ef give NEO_SES=ab;snsToken=cd;snsCd=ef.
    result.insert(QStringLiteral("access_token"), QStringLiteral("NEO_SES=%1;snsToken=%2;snsCd=%3")
                                                      .arg(unquoted("NEO_SES"), unquoted("snsToken"), unquoted("snsCd")));
    tvc::login::debugSuccess(pageUrl, result);
    return TVC_RESULT_CHECKING_DONE;
}

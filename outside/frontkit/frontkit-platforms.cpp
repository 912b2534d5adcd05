#include "frontkit-platforms.h"

#include "frontkit_p.h"

#include <vector>

using frontkit_detail::addressOf;
using frontkit_detail::settingOf;

QString tvc_fill_url_template(const QString &pattern, std::initializer_list<QString> arguments)
{
    const std::vector<QString> values(arguments);
    QString filled;
    filled.reserve(pattern.size());
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar next = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
        const int number = next.digitValue();
        if (pattern.at(i) == QLatin1Char('%') && number >= 1 && size_t(number) <= values.size()) {
            filled += values[size_t(number - 1)];
            ++i;
        } else {
            filled += pattern.at(i);
        }
    }
    return filled;
}

namespace TVCNetUrlValues {
QString CHANNEL_KELTOTV_AUTHORIZE_ACT() { return settingOf("KeltoTvAuthorizeUrl"); }
QString CHANNEL_KELTOTV_AUTHORIZE_REDIRECT_ACT() { return settingOf("KeltoTvAuthorizeRedirectUrl"); }
QString CHANNEL_KELTOTV_TOKEN_ACT() { return settingOf("KeltoTvTokenUrl"); }
QString CHANNEL_KELTOTV_GET_AUTH_ACT() { return settingOf("KeltoTvChannelsUrl"); }
QString CHANNEL_KELTOTV_GET_USERINFO_ACT() { return settingOf("KeltoTvUserInfoUrl"); }
QString CHANNEL_KELTOTV_COMMENT_OPTIONS_ACT() { return settingOf("KeltoTvCommentOptionsUrl"); }
QString CHANNEL_KELTOTV_GET_LIVES_ACT() { return settingOf("KeltoTvLivesUrl"); }
QString CHANNEL_KELTOTV_GET_STREAM_INFO_ACT() { return settingOf("KeltoTvStreamInfoUrl"); }
QString CHANNEL_KELTOTV_QUICK_START_ACT() { return settingOf("KeltoTvQuickStartUrl"); }
QString CHANNEL_KELTOTV_OPEN_ACT() { return settingOf("KeltoTvOpenUrl"); }
QString CHANNEL_KELTOTV_MODIFY_ACT() { return settingOf("KeltoTvModifyUrl"); }
QString CHANNEL_KELTOTV_CLOSE_ACT() { return settingOf("KeltoTvCloseUrl"); }
QString CHANNEL_KELTOTV_STATUS_ACT() { return settingOf("KeltoTvStatusUrl"); }
QString CHANNEL_KELTOTV_UPLOAD_IMAGE_ACT() { return settingOf("KeltoTvUploadImageUrl"); }
QString CHANNEL_KELTOTV_DEFAULT_HEAD_IMAGE_URL_ACT() { return settingOf("KeltoTvDefaultHeadImageUrl"); }
QString CHANNEL_KELTOTV_CLIENT_ID_ACT() { return settingOf("KeltoTvClientId"); }
QString CHANNEL_KELTOTV_CLIENT_SECRET_ACT() { return settingOf("KeltoTvClientSecret"); }
QString CHANNEL_KELTOTV_SITE_ACT() { return addressOf("KeltoTvSiteAddress"); }

QString CHANNEL_CIRKLO_SECRET_ACT() { return settingOf("CirkloClientSecret"); }
QString CHANNEL_CIRKLO_AUTH_ACT() { return settingOf("CirkloTokenUrl"); }
QString CHANNEL_CIRKLO_REFRESH_TOKEN_ACT() { return settingOf("CirkloRefreshTokenUrl"); }
QString CHANNEL_CIRKLO_CATEGORY_ACT() { return settingOf("CirkloCommunitiesUrl"); }
QString CHANNEL_CIRKLO_LIVE_CREATE_ACT() { return settingOf("CirkloLiveCreateUrl"); }
QString CHANNEL_CIRKLO_LIVE_OFF_ACT() { return settingOf("CirkloLiveOffUrl"); }
QString CHANNEL_CIRKLO_LIVE_STATUS_ACT() { return settingOf("CirkloLiveStatusUrl"); }

QString CHANNEL_ZORBI_SHARE_ACT() { return settingOf("ZorbiShareUrl"); }
QString TVC_ZORBI_HMAC_KEY_ACT() { return settingOf("TVC_ZORBI_HMAC_KEY_ACT"); }
} // namespace TVCNetUrlValues

QString g_tvcAfreecaTVChannelInfo() { return settingOf("AfreecaTvChannelInfoUrl"); }
QString g_tvcAfreecaTVUserNick() { return settingOf("AfreecaTvUserNickUrl"); }
QString g_tvcAfreecaTVDashboard() { return settingOf("AfreecaTvDashboardUrl"); }
QString g_tvcAfreecaTVCategories() { return settingOf("AfreecaTvCategoriesUrl"); }
QString g_tvcAfreecaTVUpdate() { return settingOf("AfreecaTvUpdateUrl"); }
QString g_tvcAfreecaTVShareUrl_beforeLive() { return settingOf("AfreecaTvShareUrlBeforeLive"); }
QString g_tvcAfreecaTVShareUrl_living() { return settingOf("AfreecaTvShareUrlLiving"); }
QString g_tvcAfreecaTVLoginHost() { return addressOf("AfreecaTvLoginHost"); }

QString g_tvcZorbiObjectUrl()
{
    return settingOf("ZorbiObjectUrl");
}

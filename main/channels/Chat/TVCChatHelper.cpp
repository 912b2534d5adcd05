/*
 * Decides what each chat tab loads and shows, and keeps the chat font scale. Tabs are addressed by
 * an index into kTabs, which links a tab to the platform name found in channel records. From the
 * index and a record come the page address, the script to inject, the tab's name and its style
 * sheet; service settings decide whether Twitch and YouTube use a remote page or one of the
 * program's own. The font scale is read from and written to the global configuration, and each
 * change is also sent out as a JavaScript event.
 */
#include "TVCChatHelper.h"

#include "tvc-frontend-api.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "channel-data.h"
#include "frontkit-browser.h"
#include "frontkit.h"
#include "log-setup.h"
#include "tvc-frontend-web.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <util/config-file.h>

namespace {

QString localeText(const char *key)
{
    return QCoreApplication::translate("TVCChatDialog", key);
}

const char *kModule = "TVCChat";
const char *kChatFolder = "data/talvo-studio/chat/";

// The name labels the tab, while platformName is compared with the channel name in a record. The
// two can differ, as for Kelto Shopping, and platformName is empty where a tab stands for no
// single platform.
struct TabInfo {
    const char *name;
    const char *platformName;
};

// Rows are looked up by tab index, so their order must match the index constants. A new row also
// needs a higher bound in validIndex, which now admits the ten rows 0 to 9.
const TabInfo kTabs[] = {
    {"All", ""},           {"Rtmp", ""},           {"Twitch", "Twitch"},
    {"YouTube", "YouTube"}, {"Facebook", "Facebook"}, {"KELTO TV", "KELTO TV"},
    {"ZORBI", "ZORBI"},     {"afreecaTV", "afreecaTV"}, {"Kelto Shopping", "Kelto Shopping LIVE"},
    {"Other", ""},
};

bool validIndex(int index)
{
    return index >= 0 && index <= 9;
}

QString programFile(const QString &path)
{
    // Relative paths are resolved against the executable's folder, so the working directory does
    // not matter; an absolute path comes back unchanged.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

std::string localPage(const QString &path, const QString &query)
{
    // The query is appended as plain text after the file address, so it must bring its own
    // question mark.
    return (QUrl::fromLocalFile(programFile(path)).toString() + query).toStdString();
}

QString language()
{
    return tvc_get_current_language_short_str();
}

} // namespace

TVCChatHelper *TVCChatHelper::instance()
{
    // Created on first use and never deleted, so the pointer stays valid during shutdown too.
    static TVCChatHelper *helper = new TVCChatHelper;
    return helper;
}

std::string TVCChatHelper::getLocalPageUrl(const QString &path) const
{
    return localPage(path, QStringLiteral("?lang=%1").arg(language()));
}

std::string TVCChatHelper::getMqttChatUrl(const QString &platformId) const
{
    return localPage(QString::fromLatin1(kChatFolder) + QStringLiteral("mqtt.html"),
                     QStringLiteral("?lang=%1&platform=%2").arg(language(), platformId));
}

std::string TVCChatHelper::getKeltoChatUrl(const QString &platformId) const
{
    return localPage(QString::fromLatin1(kChatFolder) + QStringLiteral("kelto.html"),
                     QStringLiteral("?lang=%1&platform=%2").arg(language(), platformId));
}

std::string TVCChatHelper::getYoutubeChatUrl(const QString &broadcastId) const
{
    // The remote pattern is a service setting ("%1" the broadcast id).
    const QString remote = tvc_get_service_setting(QStringLiteral("YoutubeChatRemoteUrl"));
    // Both the broadcast id and the remote pattern are needed; if either is empty, the bundled
    // youtube.html is used.
    if (!broadcastId.isEmpty() && !remote.isEmpty())
        return QString(remote).replace(QStringLiteral("%1"), broadcastId).toStdString();
    return localPage(QString::fromLatin1(kChatFolder) + QStringLiteral("youtube.html"),
                     QStringLiteral("?disableScale=1&lang=%1").arg(language()));
}

// An empty result means there is no page to load: an index without a case, or Twitch or YouTube
// with an empty record. The other platforms ignore the record. A change to which tabs use the
// program's own pages must be repeated in isLocalChatPage, which picks the matching script.
std::string TVCChatHelper::getChatUrl(int index, const QVariantMap &record) const
{
    const QString userName = record.value(channel_data::g_userName).toString();
    switch (index) {
    case All:
        return getLocalPageUrl(QString::fromLatin1(kChatFolder) + QStringLiteral("all.html"));
    case Twitch:
        if (record.isEmpty())
            return {};
        // Without a Twitch chat address the program's own page shows the chat items that arrive
        // over the live status.
        if (!hasTwitchChatAddress())
            return getMqttChatUrl(QStringLiteral("TWITCH"));
        // The user name fills the "%1" in the Twitch address, so without it no usable address can
        // be built.
        if (userName.isEmpty())
            return {};
        return g_tvcTwitchChatUrl().replace(QStringLiteral("%1"), userName).toStdString();
    case YouTube:
        if (record.isEmpty())
            return {};
        // As Twitch's: without YouTube's chat address the program's own page shows the chat items
        // that arrive over the live status; with it, the selected broadcast's chat.
        if (!hasYoutubeChatAddress())
            return getMqttChatUrl(QStringLiteral("YOUTUBE"));
        return getYoutubeChatUrl(TVCPlatformApi::instance()->getYoutubeBroadcastId());
    case Facebook:
        return getMqttChatUrl(QStringLiteral("FACEBOOK"));
    case AfreecaTv:
        return getMqttChatUrl(QStringLiteral("AFREECATV"));
    case KeltoTv:
        return getKeltoChatUrl(QStringLiteral("KELTOTV"));
    case Zorbi:
        return getKeltoChatUrl(QStringLiteral("ZORBI"));
    case KeltoShopping:
        return getLocalPageUrl(QString::fromLatin1(kChatFolder) + QStringLiteral("shopping.html"));
    default:
        return {};
    }
}

// The program's own pages get a script that reports onReady once the DOM is loaded; other pages
// get the offline script, which for YouTube is extended with the contents of a bundled file.
QString TVCChatHelper::getChatScript(int index) const
{
    if (isLocalChatPage(index)) {
        const QJsonObject ready{{QStringLiteral("type"), QStringLiteral("onReady")}, {QStringLiteral("data"), QJsonObject()}};
        // Compact JSON has no line breaks, which the single-quoted JavaScript string could not
        // hold. The call becomes sendToTalvo('{"data":{},"type":"onReady"}').
        return QStringLiteral("window.addEventListener('DOMContentLoaded', function () { sendToTalvo('%1'); });")
            .arg(QString::fromUtf8(QJsonDocument(ready).toJson(QJsonDocument::Compact)));
    }
    QString script = tvc_get_offline_javaScript();
    if (index == YouTube)
        script += getYoutubeBackupDisableScript();
    return script;
}

QString TVCChatHelper::getYoutubeBackupDisableScript() const
{
    QFile file(programFile(QStringLiteral("data/talvo-studio/webpage/youtube_backup_disable.js")));
    // If the file cannot be opened, nothing is appended and the offline script is used alone.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

int TVCChatHelper::getPlatformIndex(const QVariantMap &record) const
{
    if (record.isEmpty())
        return Other;
    const QString name = record.value(channel_data::g_channelName).toString();
    // A record that is not empty but lacks a data type counts as type 3 and so lands on the Rtmp
    // tab.
    const int dataType = record.value(channel_data::g_data_type, 3).toInt();
    if (dataType == 3)
        return Rtmp;
    if (dataType != 1)
        return Other;
    // The search covers only the rows with a platform name. Starting at All would let a type 1
    // record with an empty channel name match the empty entry there.
    for (int index = Twitch; index <= KeltoShopping; ++index)
        if (name == QLatin1String(kTabs[index].platformName))
            return index;
    return Other;
}

QString TVCChatHelper::getTabPlatformName(int index) const
{
    return validIndex(index) ? QString::fromLatin1(kTabs[index].platformName) : QString();
}

// An index out of range is named "Other". As an object name the text is lower-cased and loses its
// spaces, so "Kelto Shopping" becomes "keltoshopping".
std::string TVCChatHelper::getTabName(int index, bool objectName) const
{
    QString name = QString::fromLatin1(validIndex(index) && index != Other ? kTabs[index].name : "Other");
    if (objectName)
        name = name.toLower().remove(QLatin1Char(' '));
    return name.toStdString();
}

// Builds one tab button's rules, keyed on its "status" property with the values select, normal and
// onlyOne. For onlyOne, hover and press reuse the normal image, so a lone tab does not react to
// the mouse. Qt does not re-evaluate property selectors by itself, so the button must be
// repolished after its status changes.
QString TVCChatHelper::getTabStyleSheet(const QString &objectName, const QString &stem) const
{
    static const struct {
        const char *format;
        const char *status;
    } kRules[] = {
        {"TVCChatDialog #%1:disable {image:url(\":/images/chat/btn-tab-%2-off-disable.svg\");}", nullptr},
        {"TVCChatDialog #%1[%2=%3]:hover {image:url(\":/images/chat/btn-tab-%4-on-over.svg\");}", "select"},
        {"TVCChatDialog #%1[%2=%3] {image:url(\":/images/chat/btn-tab-%4-on-normal.svg\");}", "select"},
        {"TVCChatDialog #%1[%2=%3]:pressed {image:url(\":/images/chat/btn-tab-%4-on-click.svg\");}", "select"},
        {"TVCChatDialog #%1[%2=%3]:hover {image:url(\":/images/chat/btn-tab-%4-off-over.svg\");}", "normal"},
        {"TVCChatDialog #%1 {image:url(\":/images/chat/btn-tab-%2-off-normal.svg\");}", nullptr},
        {"TVCChatDialog #%1[%2=%3]:pressed {image:url(\":/images/chat/btn-tab-%4-off-click.svg\");}", "normal"},
        {"TVCChatDialog #%1[%2=%3] {image:url(\":/images/chat/btn-tab-%4-on-normal.svg\");}", "onlyOne"},
        {"TVCChatDialog #%1[%2=%3]:hover {image:url(\":/images/chat/btn-tab-%4-on-normal.svg\");}", "onlyOne"},
        {"TVCChatDialog #%1[%2=%3]:pressed {image:url(\":/images/chat/btn-tab-%4-on-normal.svg\");}", "onlyOne"},
    };
    QString sheet;
    for (const auto &rule : kRules) {
        const QString format = QString::fromLatin1(rule.format);
        // Rules with a status take four arguments and the others two, so the stem is %4 in the
        // former and %2 in the latter. The format strings must keep to that numbering.
        sheet += rule.status ? format.arg(objectName, QStringLiteral("status"), QString::fromLatin1(rule.status), stem)
                             : format.arg(objectName, stem);
    }
    return sheet;
}

bool TVCChatHelper::isSupportedPlatform(int index) const
{
    return validIndex(index) && index != Rtmp && index != Other;
}

bool TVCChatHelper::isLocalChatPage(int index) const
{
    // The range test relies on the indices from Facebook to KeltoShopping being contiguous and all
    // using the program's own pages in getChatUrl.
    return index == All || (index >= Facebook && index <= KeltoShopping) || (index == Twitch && !hasTwitchChatAddress())
           || (index == YouTube && !hasYoutubeChatAddress());
}

bool TVCChatHelper::hasYoutubeChatAddress() const
{
    return !tvc_get_service_setting(QStringLiteral("YoutubeChatRemoteUrl")).isEmpty();
}

bool TVCChatHelper::hasTwitchChatAddress() const
{
    return !tvc_get_service_setting(QStringLiteral("TwitchChatUrl")).isEmpty();
}

bool TVCChatHelper::isLocalChatPageUrl(const QString &url) const
{
    const QUrl address(url);
    if (!address.isLocalFile())
        return false;
    // cleanPath drops the trailing slash, so it is added back; otherwise a sibling folder such as
    // "chat-old" would match the prefix. Cleaning the address as well resolves any ".." before the
    // comparison.
    const QString folder = QDir::cleanPath(programFile(QString::fromLatin1(kChatFolder))) + QLatin1Char('/');
    return QDir::cleanPath(address.toLocalFile()).startsWith(folder);
}

// Copies the first selected channel of type 1 whose name belongs to the tab. Without a match,
// record keeps what the caller put in, so pass it empty if an empty record is to mean "not found".
void TVCChatHelper::findChannelRecord(int index, QVariantMap &record) const
{
    const QString name = getTabPlatformName(index);
    if (name.isEmpty())
        return;
    const auto selected = TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    for (const QVariantMap &info : selected) {
        if (!info.isEmpty() && info.value(channel_data::g_data_type).toInt() == 1
            && info.value(channel_data::g_channelName).toString() == name) {
            record = info;
            return;
        }
    }
}

QString TVCChatHelper::getRtmpPlaceholderText() const
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    const char *key = "chat.rtmp.placehoder.onlyrtmp";
    // The order sets the priority: being live without an active type 6 platform wins over having
    // no selected channel, and that wins over an active type 6 platform.
    if (api && api->getLiveStatus() == TVCPlatformApi::Living && !api->isActivePlatformType(6))
        key = "Chat.Toast.RTMP.Not.Supported";
    else if (TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType).isEmpty())
        key = "chat.rtmp.placehoder.nochannel";
    else if (api && api->isActivePlatformType(6))
        key = "Chat.Cirklo.Not.Supported";
    return localeText(key);
}

bool TVCChatHelper::getUnsupportedToastText(QString &text) const
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api || !api->isToTalvo)
        return false;
    bool rtmp = false;
    bool community = false;
    bool chat = false;
    for (TVCPlatformBase *platform : api->getActivePlatforms()) {
        const int type = platform->getServiceType();
        rtmp = rtmp || type == 0;
        community = community || type == 6;
        chat = chat || (type != 0 && type != 6);
    }
    // The toast needs at least one active platform besides types 0 and 6. Types 0 and 6 alone give
    // false; adding a type 2 platform gives the combined message.
    if (!chat)
        return false;
    const char *key = nullptr;
    if (rtmp)
        key = community ? "Chat.Cirklo.And.RTMP.Not.Supported" : "Chat.Toast.RTMP.Not.Supported";
    else if (community)
        key = "Chat.Cirklo.Not.Supported";
    // The text is written only when a key was chosen, and the result depends on whether it is
    // empty, so callers should pass in an empty string.
    if (key)
        text = localeText(key);
    return !text.isEmpty();
}

void TVCChatHelper::notifyTabShown(int index) const
{
    if (!isLocalChatPage(index))
        return;
    const QString name = getTabPlatformName(index);
    // Among the program's own pages only All has no platform name; it is announced with an empty
    // name and the flag set.
    if (!name.isEmpty() || index == All)
        TVCPlatformApi::instance()->sendWebShowTab(name, index == All);
}

void TVCChatHelper::deletePannelCookies(const QString &panelName) const
{
    del_pannel_cookies(panelName);
}

// ---- font scale

int TVCChatHelper::getFontZoomScale() const
{
    config_t *config = obs_frontend_get_global_config();
    // Only a value that was actually stored counts, not a configured default; otherwise the scale
    // is 100 percent.
    if (!config || !config_has_user_value(config, "TVCChatFontZoom", "scale"))
        return 100;
    return static_cast<int>(config_get_int(config, "TVCChatFontZoom", "scale"));
}

// Steps through m_scales, which must be in ascending order, and stays put at either end. A stored
// scale that is not in the list gives index -1: larger then goes to the second entry, smaller
// keeps the current value.
int TVCChatHelper::getNextScale(bool larger) const
{
    const int current = getFontZoomScale();
    const int i = m_scales.indexOf(current);
    if (larger) {
        if (i == m_scales.size() - 1)
            return current;
        return i >= 0 ? m_scales.at(i + 1) : m_scales.at(1);
    }
    return i > 0 ? m_scales.at(i - 1) : current;
}

int TVCChatHelper::scaleLimitState(int scale) const
{
    if (scale == m_scales.last())
        return 1;
    if (scale == m_scales.first())
        return 2;
    return 0;
}

void TVCChatHelper::sendFontScaleSize(int scale) const
{
    // 5 or less is a factor.
    if (scale <= 5)
        scale *= 100;
    // The message carries a factor, so 120 is sent as 1.2; dividing by 100.0 rather than 100 keeps
    // the fraction.
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("scale")},
                              {QStringLiteral("data"), QJsonObject{{QStringLiteral("scaleSize"), scale / 100.0}}}};
    // Without a configuration the event is still sent, but nothing is stored, so getFontZoomScale
    // goes on returning 100.
    if (config_t *config = obs_frontend_get_global_config()) {
        config_set_int(config, "TVCChatFontZoom", "scale", scale);
        config_save(config);
    }
    talvo_frontend_dispatch_js_event("talvo_events", QJsonDocument(message).toJson().constData());
    TVC_INFO(kModule, "TVCChat send font scale size: %d", scale);
}

/*
 * Applies the stream policies to the current broadcast: whether resolution and frame rate suit the
 * platforms, which outro file to play and which watermark to draw. Two replaceable sources supply
 * the active platforms and the profile settings. The platforms yield a policy key, the key picks
 * an entry from the policy library, and the orientation picks the file or the margins inside it.
 * The validity checks also put a lacking resource file in place. The watermark goes to OBS when a
 * live is prepared and is cleared when a recording starts without a broadcast.
 */
#include "TVCServerStreamHandler.h"

#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "channel-files.h"
#include "account-helpers.h"
#include "TVCSyncServerManager.h"
#include "TVCVarnoData.h"
#include "channel-data.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "tvc-frontend-api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <util/config-file.h>

#include <mutex>


namespace {

const char *kModule = "PlatformService";
const char *kFlow = "LiveStatus";

// Guards the two source functions below, so that they can be replaced while another thread reads
// them.
std::mutex g_sourceMutex;
std::function<QList<TVCServerStreamHandler::ActivePlatform>()> g_activePlatforms;
std::function<config_t *()> g_profileConfig;

#define POLICY_LOG(level, ...)                                                                                       \
    TVC_LOG_FLOW_VIDEO_SEQ(level, kModule, kFlow, TVCPlatformTalvo::instance()->getVideoSeq().toUtf8().constData(), \
                           __VA_ARGS__)

// Maps channel names to the ids that key the resolution policies. A channel missing here, "Custom
// RTMP" for one, gets an empty id and is not checked.
const QMap<QString, QString> &resolutionIds()
{
    static const QMap<QString, QString> ids = {
        {QStringLiteral("YouTube"), QStringLiteral("youtube")},
        {QStringLiteral("ZORBI"), QStringLiteral("zorbi")},
        {QStringLiteral("KELTO TV"), QStringLiteral("keltotv")},
        {QStringLiteral("Twitch"), QStringLiteral("twitch")},
        {QStringLiteral("CIRKLO"), QStringLiteral("cirklo")},
        {QStringLiteral("Facebook"), QStringLiteral("facebook")},
        {QStringLiteral("Tova"), QStringLiteral("tova")},
        {QStringLiteral("afreecaTV"), QStringLiteral("afreecatv")},
        {QStringLiteral("Kelto Shopping LIVE"), QStringLiteral("keltoshoppinglive")},
    };
    return ids;
}

const QString kShoppingLive = QStringLiteral("Kelto Shopping LIVE");

// Any other schema, empty text included, counts as always visible.
int schemaKind(const QString &schema)
{
    if (schema == QLatin1String("periodic01"))
        return OBS_WATERMARK_PERIODIC;
    if (schema == QLatin1String("noexposure"))
        return OBS_WATERMARK_NO_EXPOSURE;
    return OBS_WATERMARK_ALWAYS;
}

// The file is in place, or the built-in file of its name was copied there.
bool putInPlace(const QString &path, const char *dirFailed, const char *openFailed, const char *copyFailed)
{
    const QFileInfo target(path);
    if (target.isFile())
        return true;
    if (!QDir().mkpath(target.absolutePath())) {
        POLICY_LOG(TVC_LOG_INFO, "%s", dirFailed);
        return false;
    }
    // The name is escaped because the search takes a pattern; unescaped, the dot in "a.png" would
    // match any character.
    const QString builtIn =
        ChannelData::findFileInDir(channel_data::defaultSourcePath, QRegularExpression::escape(target.fileName()));
    // Opened only to learn whether the file can be read, and closed again before the copy.
    QFile source(builtIn);
    if (builtIn.isEmpty() || !source.open(QIODevice::ReadOnly)) {
        POLICY_LOG(TVC_LOG_INFO, "%s", openFailed);
        return false;
    }
    // Copied beside the target first, so that a broken copy never stands as the file.
    const QString temp = path + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a part file left by an interrupted run would make each
    // later copy fail.
    QFile::remove(temp);
    source.close();
    if (!QFile::copy(builtIn, temp) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        // The library's download may have put the file there meanwhile.
        if (QFileInfo(path).isFile())
            return true;
        POLICY_LOG(TVC_LOG_INFO, "%s", copyFailed);
        return false;
    }
    // QFile::copy takes over the permissions of its source, which may be read-only; these let the
    // owner write to the copy.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther);
    return true;
}

QString builtInPolicy(const char *pattern)
{
    return ChannelData::findFileInDir(channel_data::defaultSourcePath, QLatin1String(pattern));
}

} // namespace

TVCServerStreamHandler::TVCServerStreamHandler()
{
    connect(TVCChannelDataAPI::getInstance(), &TVCChannelDataAPI::recordStarting, this,
            &TVCServerStreamHandler::onRecordStarting);
    // Only a true value renews the watermark; false leaves the current one as it is.
    connect(TVCPlatformApi::instance(), &TVCPlatformApi::livePrepared, this, [this](bool value) {
        if (value)
            updateWatermark();
    });
    connectThumbnail();
}

TVCServerStreamHandler *TVCServerStreamHandler::instance()
{
    // Built on the first call. The constructor connects the signals, so a recording or a live that
    // starts before that call goes unnoticed here.
    static TVCServerStreamHandler handler;
    return &handler;
}

void TVCServerStreamHandler::setActivePlatformsSource(std::function<QList<ActivePlatform>()> source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_activePlatforms = std::move(source);
}

QList<TVCServerStreamHandler::ActivePlatform> TVCServerStreamHandler::activePlatforms()
{
    // Called outside the lock: the source takes the coordinator's own.
    std::function<QList<ActivePlatform>()> source;
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        source = g_activePlatforms;
    }
    // Without a source the list is empty: the outro and watermark keys are then "talvo", and the
    // resolution check passes.
    return source ? source() : QList<ActivePlatform>();
}

void TVCServerStreamHandler::setProfileConfigSource(std::function<config_t *()> source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_profileConfig = std::move(source);
}

config_t *TVCServerStreamHandler::profileConfig() const
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    // The source runs while g_sourceMutex is held, so it must not call back into the methods that
    // take this mutex. An empty function brings back the OBS front end's own profile.
    return g_profileConfig ? g_profileConfig() : obs_frontend_get_profile_config();
}

// Strictly wider than high: 1920x1080 is landscape, while 1080x1920, the square 1080x1080 and a
// missing profile count as portrait.
bool TVCServerStreamHandler::isLandscape() const
{
    config_t *config = profileConfig();
    if (!config)
        return false;
    return config_get_uint(config, "Video", "OutputCX") > config_get_uint(config, "Video", "OutputCY");
}

// Builds the text under which the policies list their limits, such as "1920x1080".
QString TVCServerStreamHandler::getOutputResolution() const
{
    config_t *config = profileConfig();
    if (!config)
        return QStringLiteral("0x0");
    return QStringLiteral("%1x%2")
        .arg(config_get_uint(config, "Video", "OutputCX"))
        .arg(config_get_uint(config, "Video", "OutputCY"));
}

// Returns the rate as text, since it is compared with the texts in the policies. It is empty
// without a profile, for an unknown FPSType and for a zero denominator.
QString TVCServerStreamHandler::getOutputFps() const
{
    config_t *config = profileConfig();
    if (!config)
        return {};
    switch (config_get_uint(config, "Video", "FPSType")) {
    case 0:
        return QString::fromUtf8(config_get_string(config, "Video", "FPSCommon"));
    case 1:
        return QString::number(config_get_uint(config, "Video", "FPSInt"));
    case 2: {
        const uint64_t num = config_get_uint(config, "Video", "FPSNum");
        const uint64_t den = config_get_uint(config, "Video", "FPSDen");
        if (den == 0)
            return {};
        // The fractional rates are the names the policies list them by.
        if (num * 1001 == den * 30000)
            return QStringLiteral("29.97");
        if (num * 1001 == den * 60000)
            return QStringLiteral("59.94");
        // Whole-number division: 60/2 gives "30", and a remainder is dropped.
        return QString::number(num / den);
    }
    default:
        return {};
    }
}

// Goes through all platforms, so that the alert names each one that fails, and writes alertText
// only if there is one. A platform without an id, of another data type or absent from its policy
// is unrestricted, so an empty policy blocks nothing.
bool TVCServerStreamHandler::isSupportedResolutionFPS(QString &alertText)
{
    bool result = true;
    QStringList failed;
    const QString resolution = getOutputResolution();
    const QString fps = getOutputFps();
    const QList<ActivePlatform> platforms = activePlatforms();
    for (const ActivePlatform &platform : platforms) {
        const QString id = resolutionIds().value(platform.channelName);
        if (id.isEmpty())
            continue;
        QVariantMap policy;
        if (platform.channelDataType == 1) {
            policy = TVCSyncServerManager::instance()->getActivePlatformsResolutionFPS();
            if (policy.isEmpty())
                POLICY_LOG(TVC_LOG_WARN, "local platform fps json file is empty");
        } else if (platform.channelDataType == 3) {
            policy = TVCVarnoData::instance()->getRtmpResolutionFps();
            if (policy.isEmpty())
                POLICY_LOG(TVC_LOG_WARN, "local rtmp fps json file is empty");
        }
        if (!policy.contains(id))
            continue;
        const QString name = platform.channelName == kShoppingLive ? QObject::tr("keltoshopping.liveinfo.title")
                                                                   : platform.channelName;
        const QVariantMap limits = policy.value(id).toMap();
        // The resolution must be listed, and its value, a text or a list, must name the rate. If
        // "1920x1080" lists "30" and "60", then 1920x1080 at "29.97" fails, and so does an
        // unlisted 1280x720 at whatever rate. A value of another type leaves the rate unchecked.
        bool passes = limits.contains(resolution);
        if (passes) {
            const QVariant allowed = limits.value(resolution);
            if (allowed.type() == QVariant::String)
                passes = allowed.toString() == fps;
            else if (allowed.type() == QVariant::List || allowed.type() == QVariant::StringList)
                passes = allowed.toStringList().contains(fps);
        }
        if (!passes) {
            result = false;
            failed << name;
        }
    }
    if (!failed.isEmpty()) {
        const QString names = failed.join(QLatin1Char(','));
        const QString front = QObject::tr("Platform.resolution.fps.failed.front");
        const QString last = QObject::tr("Platform.resolution.fps.failed.last");
        // The locale is asked for only while OBS is initialised. Korean puts the platform names
        // before the message, other locales between its two halves.
        const char *locale = obs_initialized() ? obs_get_locale() : nullptr;
        if (locale && QString::fromUtf8(locale).compare(QLatin1String("ko-KR"), Qt::CaseInsensitive) == 0)
            alertText = QStringLiteral("%1 %2%3").arg(names, front, last);
        else
            alertText = QStringLiteral("%1%2%3").arg(front, names, last);
    }
    return result;
}

// A platform's own outro is used only when it streams alone; with several platforms, or none, the
// common "talvo" entry applies.
QString TVCServerStreamHandler::outroKey() const
{
    const QList<ActivePlatform> platforms = activePlatforms();
    if (platforms.size() == 1) {
        const QString &name = platforms.first().channelName;
        if (name == QLatin1String("KELTO TV"))
            return QStringLiteral("keltotv");
        if (name == QLatin1String("ZORBI"))
            return QStringLiteral("zorbi");
        if (name == kShoppingLive)
            return QStringLiteral("keltoshoppinglive");
    }
    return QStringLiteral("talvo");
}

// The last platform with a key of its own wins: ZORBI followed by Kelto Shopping LIVE gives
// "Keltoshopping", the reverse order "zorbi" or "zorbiFanship". A custom RTMP target that is no
// preset outranks them all and ends the search. Callers that need just the key pass false for log,
// to keep the platform lines from being repeated.
QString TVCServerStreamHandler::watermarkKey(bool log) const
{
    QString key = QStringLiteral("talvo");
    const QList<ActivePlatform> platforms = activePlatforms();
    for (const ActivePlatform &platform : platforms) {
        if (log)
            POLICY_LOG(TVC_LOG_INFO, "updateWatermark platformName name = %s,isPresetRTMP=%d",
                       platform.channelName.toUtf8().constData(), int(platform.isPresetRTMP));
        if (platform.channelName == QLatin1String("ZORBI")) {
            key = platform.zorbiFanship ? QStringLiteral("zorbiFanship") : QStringLiteral("zorbi");
        } else if (platform.channelName == kShoppingLive) {
            key = QStringLiteral("Keltoshopping");
        } else if (platform.channelName == QLatin1String("Custom RTMP") && !platform.isPresetRTMP) {
            key = QStringLiteral("customrtmpNoInWhiteList");
            break;
        }
    }
    return key;
}

QVariantMap TVCServerStreamHandler::outroEntry() const
{
    TVCSyncServerManager *library = TVCSyncServerManager::instance();
    // The built-in policy fills in while the library holds none. A key without an entry gives an
    // empty map, which isValidOutro reports as no outro.
    if (library->getOutroPolicyMap().isEmpty())
        library->loadOutroPolicyFile(builtInPolicy("Policy_Outro_PC_v2.6.0"));
    return library->getOutroPolicyMap().value(outroKey());
}

QVariantMap TVCServerStreamHandler::watermarkEntry(bool log) const
{
    const QString key = watermarkKey(log);
    TVCSyncServerManager *library = TVCSyncServerManager::instance();
    if (library->getWatermarkPolicyMap().isEmpty())
        library->loadWatermarkPolicyFile(builtInPolicy("Policy_Watermark_PC_2.6.0"));
    return library->getWatermarkPolicyMap().value(key);
}

// More than a test: for platforms other than Kelto Shopping LIVE, true means that the file for the
// current orientation is on disk, copied there if it was lacking.
bool TVCServerStreamHandler::isValidOutro()
{
    // Accepted without a look at the policy or the disk, so true promises no file here. That is
    // why getOutroPolicy tests the path again.
    if (outroKey() == QLatin1String("keltoshoppinglive"))
        return true;
    const QVariantMap entry = outroEntry();
    if (entry.isEmpty()) {
        POLICY_LOG(TVC_LOG_INFO, "outro json file is empty");
        return false;
    }
    const QString path =
        entry.value(isLandscape() ? QStringLiteral("resourceLandPath") : QStringLiteral("resourcePortraitPath")).toString();
    if (path.isEmpty())
        return false;
    return putInPlace(path, "create outro destination dir failed", "open outro app file failed",
                      "outro copy local file failed");
}

// Writes path and timeoutMs only when it returns true; on false the caller's values stay. A
// missing timeoutMs in the entry reads as 0.
bool TVCServerStreamHandler::getOutroPolicy(QString &path, uint32_t &timeoutMs)
{
    if (!isValidOutro())
        return false;
    const QVariantMap entry = outroEntry();
    const QString file =
        entry.value(isLandscape() ? QStringLiteral("resourceLandPath") : QStringLiteral("resourcePortraitPath")).toString();
    const bool result = !file.isEmpty();
    if (result) {
        path = file;
        timeoutMs = entry.value(QStringLiteral("timeoutMs")).toUInt();
    }
    POLICY_LOG(TVC_LOG_INFO, "update outro result=%s,platformName=%s", result ? "true" : "false",
               outroKey().toUtf8().constData());
    return result;
}

void TVCServerStreamHandler::getWatermarkPolicy(QString &tip, bool &canOnOff, bool &selected)
{
    const QVariantMap entry = watermarkEntry(true);
    canOnOff = entry.value(QStringLiteral("canOnOff")).toBool();
    tip = tvc_get_gcc_data() == QLatin1String("KR") ? QObject::tr("setting.static.text.watermark.always.display.tips")
                                                     : QObject::tr("setting.static.text.watermark.select.display.tips");
    config_t *global = obs_frontend_get_global_config();
    // A watermark that cannot be switched counts as selected whatever the stored setting says. An
    // empty entry reads canOnOff as false and so counts as selected too.
    selected = (global && config_get_bool(global, "General", "Watermark")) || !canOnOff;
}

bool TVCServerStreamHandler::isValidWatermark()
{
    // Accepted without putting a picture in place; updateWatermark decides from the entry whether
    // there is one to send.
    if (watermarkKey(false) == QLatin1String("Keltoshopping"))
        return true;
    const QString path = watermarkEntry(true).value(QStringLiteral("resourcePath")).toString();
    if (path.isEmpty()) {
        POLICY_LOG(TVC_LOG_INFO, "watermark is null");
        return false;
    }
    return putInPlace(path, "create watermark destination dir failed", "open watermark app file failed",
                      "watermark copy local file failed");
}

// Sends the entry for the current platforms to OBS. It does not copy the picture file;
// isValidWatermark does that.
void TVCServerStreamHandler::updateWatermark()
{
    const QVariantMap entry = watermarkEntry(true);
    const QByteArray path = entry.value(QStringLiteral("resourcePath")).toString().toUtf8();
    const QString schema = entry.value(QStringLiteral("schema")).toString();
    if (path.isEmpty() || entry.value(QStringLiteral("resourceUrl")).toString().isEmpty()) {
        // No picture configured for the platform: none goes out, not an empty one.
        POLICY_LOG(TVC_LOG_INFO, "updatewatermark no watermark configured, platformKey=%s",
                   watermarkKey(false).toUtf8().constData());
        obs_watermark_update(nullptr);
        return;
    }
    // Zeroed first, so the times stay 0 for schemas other than the periodic one.
    obs_watermark_policy policy = {};
    policy.type = schemaKind(schema);
    // Points into path's buffer, so path must stay alive and unchanged until the
    // obs_watermark_update call below has returned.
    policy.file_path = path.constData();
    if (policy.type == OBS_WATERMARK_PERIODIC) {
        // The policy gives milliseconds and OBS takes microseconds: 3000 becomes 3000000. A
        // missing time gives 0.
        const auto us = [&entry](const char *key) { return entry.value(QLatin1String(key)).toULongLong() * 1000; };
        policy.startup_delay_us = us("startUpMs");
        policy.interval_us = us("intervalMs");
        policy.display_duration_us = us("periodicMs");
        policy.fade_in_us = policy.fade_out_us = us("animationMs");
    }
    const QString side = isLandscape() ? QStringLiteral("land") : QStringLiteral("portrait");
    // Margins can be nested under "land" or "portrait"; an entry without an object for the current
    // side is read at its top level.
    const QVariantMap margins = entry.contains(side) ? entry.value(side).toMap() : entry;
    policy.right_margin_ratio = margins.value(QStringLiteral("rightMarginRatio")).toFloat();
    policy.bottom_margin_ratio = margins.value(QStringLiteral("bottomMarginRatio")).toFloat();
    policy.scale_ratio = margins.value(QStringLiteral("scaleRatio")).toFloat();
    obs_watermark_update(&policy);

    config_t *global = obs_frontend_get_global_config();
    // Worked out for the log line below, by the same rule as in getWatermarkPolicy.
    const bool selected = (global && config_get_bool(global, "General", "Watermark"))
                          || !entry.value(QStringLiteral("canOnOff")).toBool();
    QString names;
    const QList<ActivePlatform> platforms = activePlatforms();
    for (const ActivePlatform &platform : platforms)
        names += QLatin1Char(' ') + platform.channelName;
    POLICY_LOG(TVC_LOG_INFO, "updatewatermark selected=%s,platformName=%s,policy=%s,platformKey=%s",
               selected ? "true" : "false", names.toUtf8().constData(), schema.toUtf8().constData(),
               watermarkKey(false).toUtf8().constData());
}

void TVCServerStreamHandler::onRecordStarting()
{
    // The recording shares the stream's picture: a broadcast keeps its watermark, also one whose
    // recording starts with it, before its stream has started.
    const int state = TVCChannelDataAPI::getInstance()->currentBroadcastState();
    // These three states count as no broadcast; in the others the watermark stays as it is.
    if (state != ChannelData::ReadyState && state != ChannelData::StreamStopped && state != ChannelData::StreamEnd)
        return;
    POLICY_LOG(TVC_LOG_INFO, "record start clear watermark");
    // Without this, the picture sent for an earlier broadcast would also appear in a plain
    // recording.
    obs_watermark_update(nullptr);
}

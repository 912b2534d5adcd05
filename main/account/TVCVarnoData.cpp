#include "TVCVarnoData.h"

#include "TVCBlockDump.h"
#include "channel-files.h"
#include "account-helpers.h"
#include "channel-data.h"
#include "frontkit-interface.h"
#include "load-library-hooks.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "paths.h"
#include "tvc-version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegExp>

#include <algorithm>


namespace {

const char *kModule = "TVCVarnoData";
const char *kFlow = "AppInit";

// The UI-block watchdog below the account takes its time-out from here.
[[maybe_unused]] const bool g_registered = [] {
    TVCBlockDump::setTimeoutSource([] { return TVCVarnoData::instance()->getUiBlockingTimeS(); });
    tvc_register_varno_connection([] { return TVCVarnoData::instance()->getConnection(); });
    return true;
}();

QString cachePath()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/user/varno.json"));
}

// The cache file's modification time (ms) and size; (-1, -1) when there is none.
std::pair<qint64, qint64> cacheStamp()
{
    const QFileInfo info(cachePath());
    if (!info.exists())
        return {-1, -1};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

QString fallbackPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/user/varno.json");
}

// "3.0.1": the program's major, minor and patch numbers.
QString programVersion()
{
    const QStringList parts = QString::fromLatin1(tvc_version_text()).split(QLatin1Char('.'));
    return QStringLiteral("%1.%2.%3").arg(parts.value(0), parts.value(1), parts.value(2));
}

QByteArray builtInFile(const QString &pattern)
{
    QByteArray data;
    const QString path = ChannelData::findFileInDir(channel_data::defaultSourcePath, pattern);
    if (!path.isEmpty())
        tvc_read_file_data(data, path);
    return data;
}

// A number given as JSON number or as text; nothing for any other value.
std::optional<double> numberOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || (value.type() != QVariant::Double && value.type() != QVariant::String
                && value.type() != QVariant::Int && value.type() != QVariant::LongLong))
        return std::nullopt;
    return number;
}

QString jsonText(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented));
}

} // namespace

TVCVarnoData::TVCVarnoData() = default;

TVCVarnoData *TVCVarnoData::instance()
{
    static TVCVarnoData data;
    return &data;
}

QByteArray TVCVarnoData::document() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_document;
}

void TVCVarnoData::setDocument(const QByteArray &data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_document = data;
    ++m_generation;
    // The cache as it is now counts as read: a reply's own write, or a cache of another version.
    m_cacheStamp = cacheStamp();
}

void TVCVarnoData::clearDocument()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_document.clear();
    ++m_generation;
    m_cacheStamp = {-1, -1};
}

void TVCVarnoData::setPendingRequestUrl(const QString &url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingUrl = url;
}

QString TVCVarnoData::pendingRequestUrl() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingUrl;
}

void TVCVarnoData::loadVarnoFile()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto stamp = cacheStamp();
    const bool cacheExists = stamp.second >= 0;
    if (!m_document.isEmpty() && (!cacheExists || stamp == m_cacheStamp))
        return;
    QByteArray data;
    tvc_read_file_data(data, cacheExists ? cachePath() : fallbackPath());
    m_document = data;
    ++m_generation;
    m_cacheStamp = stamp;
}

bool TVCVarnoData::documentChangedSince(quint64 &seen)
{
    loadVarnoFile();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (seen == m_generation)
        return false;
    seen = m_generation;
    return true;
}

void TVCVarnoData::rereadCache()
{
    QByteArray data;
    if (tvc_read_file_data(data, cachePath()))
        setDocument(data);
}

void TVCVarnoData::initVarnoData()
{
    loadVarnoFile();
    initCommon();
    initSnsCallbackUrls();
    initOpenSourceLicense();
    initRtmpDestination();
    initConnection();
    initBlacklist();
    initH265();
    initBorderless();
    initCameraRestartTimes();
    initThresholds();
    initUiBlockingTime();
    initZorbiNotice();
    initTextMap("KeltoShoppingLiveServiceTermsOfUse", m_shoppingTermsOfUse);
    initTextMap("KeltoShoppingLiveServiceNotes", m_shoppingServiceNotes);
    initTextMap("KeltoShoppingOperationPolicy", m_shoppingOperationPolicy);
    initMultiplePlatformMaxBitrate();
    initPlatformVersionInfo();
    initKeltoPlatformWhiteList();
    initCountryUrl("KeltoShoppingVoluntaryReviewProducts", m_shoppingVoluntaryReviewUrl);
    initCountryUrl("KeltoShoppingNoticeOnAutomaticExtractionOfProductSections", m_shoppingExtractionNoticeUrl);
    initInitialFailedAutoExitTime();
    emit initVarnoDataFinished();
}

void TVCVarnoData::initCommon()
{
    QVariantMap optional;
    tvc_json_bytes_find_map(document(), QStringLiteral("optional"), optional);
    const QVariantMap common = optional.value(QStringLiteral("common")).toMap();
    m_common.stage = common.value(QStringLiteral("stage")).toString();
    m_common.regionCode = common.value(QStringLiteral("regionCode")).toString();
    m_common.deviceType = common.value(QStringLiteral("deviceType")).toString();
}

void TVCVarnoData::initSnsCallbackUrls()
{
    QVariantMap urls;
    tvc_json_bytes_find_map(document(), QStringLiteral("snsCallbackUrls"), urls);
    QMap<QString, SnsCallbackUrl> result;
    for (auto it = urls.cbegin(); it != urls.cend(); ++it)
        result.insert(it.key(), SnsCallbackUrl{it.key(), it.value().toString()});
    m_snsCallbackUrls = result;
}

void TVCVarnoData::initTextMap(const char *key, QMap<QString, QString> &target)
{
    // A document that names no pages has none: the previous document's are not kept.
    QVariantMap map;
    target.clear();
    tvc_json_bytes_find_map(document(), QLatin1String(key), map);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        target.insert(it.key(), it.value().toString());
}

void TVCVarnoData::initOpenSourceLicense()
{
    QVariantMap map;
    tvc_json_bytes_find_map(document(), QStringLiteral("openSourceLicense"), map);
    m_openSourceLicense.clear();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_openSourceLicense.insert(it.key(), it.value().toString());
}

void TVCVarnoData::initRtmpDestination()
{
    QVariantList list;
    tvc_json_bytes_find_list(document(), QStringLiteral("rtmpDestination"), list);
    if (list.isEmpty()) {
        const QJsonDocument builtIn = QJsonDocument::fromJson(builtInFile(QStringLiteral("rtmpDestination")));
        if (builtIn.isArray())
            list = builtIn.array().toVariantList();
    }
    QMap<int, RtmpDestination> destinations;
    for (const QVariant &element : qAsConst(list)) {
        const QVariantMap item = element.toMap();
        RtmpDestination destination;
        destination.streamName = item.value(QStringLiteral("streamName")).toString();
        destination.rtmpUrl = item.value(QStringLiteral("rtmpUrl")).toString();
        destination.exposure = item.value(QStringLiteral("exposure")).toBool();
        destination.order = item.value(QStringLiteral("order")).toInt();
        if (destination.exposure)
            destinations.insert(destination.order, destination);
        if (destination.exposure && item.value(QStringLiteral("hasResolutionLimit")).toBool())
            m_rtmpResolutionFps.insert(item.value(QStringLiteral("id")).toString(),
                                       item.value(QStringLiteral("resolutionFps")).toMap());
    }
    m_rtmpDestinations = destinations;
}

void TVCVarnoData::initConnection()
{
    QVariantMap apis;
    tvc_json_bytes_find_map(document(), QStringLiteral("apis"), apis);
    const QVariantMap fallback = apis.value(QStringLiteral("fallback")).toMap();
    Connection connection;
    connection.url = apis.value(QStringLiteral("url")).toString();
    connection.gatewayUrl = tvc_get_service_setting(tvc_is_dev_server() ? QStringLiteral("DevGatewayAddress")
                                                                        : QStringLiteral("GatewayAddress"));
    connection.fallbackUrl = fallback.value(QStringLiteral("url")).toString();
    connection.fallbackSsl = fallback.value(QStringLiteral("ssl")).toString();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connection = connection;
}

void TVCVarnoData::initBlacklist()
{
    const QByteArray data = document();
    const auto texts = [&data](const char *key) {
        QVariantList list;
        tvc_json_bytes_find_list(data, QLatin1String(key), list);
        QStringList result;
        for (const QVariant &item : qAsConst(list))
            result << item.toString();
        return result;
    };
    BlacklistInfo info;
    info.gpuModels = texts("gpuModels");
    info.graphicsDrivers = texts("graphicsDrivers");
    info.deviceDrivers = texts("deviceDrivers");
    info.thirdPlugins = texts("3rdPlugins");
    info.vstPlugins = texts("vstPlugins");
    const QStringList inject = texts("injectBlackList");
    for (const QString &name : inject)
        tvc_append_inject_blacklist(name);
    info.thirdPrograms = texts("3rdPrograms");
    QVariantMap exceptions;
    tvc_json_bytes_find_map(data, QStringLiteral("exceptionTypes"), exceptions);
    for (auto it = exceptions.cbegin(); it != exceptions.cend(); ++it)
        info.exceptionTypes.insert(it.key(), it.value().toString());
    m_blacklist = info;
    m_blacklistUnread = false;
}

void TVCVarnoData::initH265()
{
    QVariant value;
    if (tvc_json_bytes_find_value(document(), QStringLiteral("h265"), value))
        m_h265 = value.toBool();
    emit initH265Finished();
}

void TVCVarnoData::initBorderless()
{
    QVariant value;
    if (tvc_json_bytes_find_value(document(), QStringLiteral("uwp_borderless_enable"), value))
        obs_set_wgc_borderless_enable(value.toBool());
}

void TVCVarnoData::initCameraRestartTimes()
{
    QVariant value;
    if (tvc_json_bytes_find_value(document(), QStringLiteral("camera_auto_restart_times"), value)) {
        m_cameraAutoRestartTimes = value.toInt();
        TVC_INFO(kModule, "Camera auto restart times: %d", m_cameraAutoRestartTimes);
    }
    emit initCameraRestartTimesFinished();
}

void TVCVarnoData::initThresholds()
{
    const QByteArray data = document();
    const auto read = [&data](const char *key) -> std::optional<double> {
        QVariant value;
        if (!tvc_json_bytes_find_value(data, QLatin1String(key), value))
            return std::nullopt;
        return numberOf(value);
    };
    // A value that is no number keeps the one read before.
    if (const auto v = read("drop_network_frame_precent_threshold"))
        m_dropNetworkThreshold = float(*v);
    if (const auto v = read("drop_rendering_frame_precent_threshold"))
        m_dropRenderingThreshold = float(*v);
    if (const auto v = read("drop_encoding_frame_precent_threshold"))
        m_dropEncodingThreshold = float(*v);
    if (const auto v = read("buffered_duration_ms"))
        m_bufferedDurationMs = int(*v);
}

void TVCVarnoData::initUiBlockingTime()
{
    QVariant value;
    if (tvc_json_bytes_find_value(document(), QStringLiteral("ui_blocking_time_s"), value))
        m_uiBlockingTimeS = std::max(5, value.toInt());
}

void TVCVarnoData::initZorbiNotice()
{
    QVariantMap notice;
    tvc_json_bytes_find_map(document(), QStringLiteral("zorbiReorganizationNotice"), notice);
    m_zorbiNotice.version = notice.value(QStringLiteral("version")).toString();
    m_zorbiNotice.needNotice = notice.value(QStringLiteral("needNotice")).toBool();
    m_zorbiNotice.noticePageUrl = notice.value(QStringLiteral("noticePageUrl")).toString();
}

void TVCVarnoData::initMultiplePlatformMaxBitrate()
{
    m_multiplePlatformMaxBitrate = 10000;
    QVariant value;
    if (tvc_json_bytes_find_value(document(), QStringLiteral("multiplePlatformMaxBitrate"), value))
        m_multiplePlatformMaxBitrate = value.toInt();
}

void TVCVarnoData::initPlatformVersionInfo()
{
    QVariantMap map;
    if (tvc_json_bytes_find_map(document(), QStringLiteral("requiredVersion"), map)) {
        m_platformVersionInfo = map;
        return;
    }
    TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "TVCVarnoData::initPlatformVersionInfo:can't find ");
    const QJsonDocument builtIn = QJsonDocument::fromJson(builtInFile(QStringLiteral("requiredVersion")));
    if (!builtIn.isNull())
        m_platformVersionInfo = builtIn.object().toVariantMap();
}

void TVCVarnoData::initKeltoPlatformWhiteList()
{
    m_platformWhiteList.clear();
    QByteArray data;
    {
        // The list read is that document's: the getter reads it again only for a new one.
        std::lock_guard<std::mutex> lock(m_mutex);
        data = m_document;
        m_whiteListSeen = m_generation;
    }
    QVariantList list;
    if (!tvc_json_bytes_find_list(data, QStringLiteral("KeltoPlatformWhitelist"), list))
        TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "TVCVarnoData::initKeltoPlatformWhiteList:can't find ");
    for (const QVariant &item : qAsConst(list))
        m_platformWhiteList << item.toString();
}

void TVCVarnoData::initCountryUrl(const char *key, QString &target)
{
    QVariantMap map;
    tvc_json_bytes_find_map(document(), QLatin1String(key), map);
    const QString country = tvc_get_current_country_short_str().toUpper();
    if (map.contains(country))
        target = map.value(country).toString();
}

void TVCVarnoData::initInitialFailedAutoExitTime()
{
    if (m_initialFailedAutoExitTime)
        return;
    QVariant value;
    if (tvc_json_bytes_find_value(document(), QStringLiteral("talvo_initial_failed_auto_exit_time"), value))
        m_initialFailedAutoExitTime = value.toInt();
}

BlacklistInfo TVCVarnoData::getBlacklistInfo()
{
    if (m_blacklistUnread) {
        rereadCache();
        initBlacklist();
    }
    return m_blacklist;
}

CommonInfo TVCVarnoData::getCommon()
{
    if (m_common.deviceType.isEmpty()) {
        rereadCache();
        initCommon();
    }
    return m_common;
}

Connection TVCVarnoData::getConnection()
{
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        empty = m_connection.gatewayUrl.isEmpty();
    }
    if (empty) {
        rereadCache();
        initConnection();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connection;
}

ZorbiNotice TVCVarnoData::getZorbiReorganizationNotice()
{
    if (m_zorbiNotice.noticePageUrl.isEmpty()) {
        rereadCache();
        initZorbiNotice();
    }
    return m_zorbiNotice;
}

int TVCVarnoData::getMultiplePlatformMaxBitrate()
{
    if (documentChangedSince(m_bitrateSeen) || m_multiplePlatformMaxBitrate == 0) {
        initMultiplePlatformMaxBitrate();
    }
    return m_multiplePlatformMaxBitrate;
}

QString TVCVarnoData::getShoppingExtractionNoticeUrl()
{
    if (documentChangedSince(m_extractionSeen) || m_shoppingExtractionNoticeUrl.isEmpty()) {
        initCountryUrl("KeltoShoppingNoticeOnAutomaticExtractionOfProductSections", m_shoppingExtractionNoticeUrl);
    }
    return m_shoppingExtractionNoticeUrl;
}

QString TVCVarnoData::getShoppingVoluntaryReviewUrl()
{
    if (documentChangedSince(m_reviewSeen) || m_shoppingVoluntaryReviewUrl.isEmpty()) {
        initCountryUrl("KeltoShoppingVoluntaryReviewProducts", m_shoppingVoluntaryReviewUrl);
    }
    return m_shoppingVoluntaryReviewUrl;
}

QStringList TVCVarnoData::getKeltoPlatformWhiteList()
{
    // An empty list is a valid answer (a configuration without presets): only a new document is
    // read again, so a missing key is logged once per document, not at every look-up.
    if (documentChangedSince(m_whiteListSeen)) {
        initKeltoPlatformWhiteList();
    }
    return m_platformWhiteList;
}

const QMap<QString, QString> &TVCVarnoData::getShoppingServiceNotes()
{
    if (documentChangedSince(m_notesSeen) || m_shoppingServiceNotes.isEmpty()) {
        initTextMap("KeltoShoppingLiveServiceNotes", m_shoppingServiceNotes);
    }
    return m_shoppingServiceNotes;
}

const QMap<QString, QString> &TVCVarnoData::getShoppingOperationPolicy()
{
    if (documentChangedSince(m_policySeen) || m_shoppingOperationPolicy.isEmpty()) {
        initTextMap("KeltoShoppingOperationPolicy", m_shoppingOperationPolicy);
    }
    return m_shoppingOperationPolicy;
}

const QMap<QString, QString> &TVCVarnoData::getShoppingTermsOfUse()
{
    if (documentChangedSince(m_termsSeen) || m_shoppingTermsOfUse.isEmpty()) {
        initTextMap("KeltoShoppingLiveServiceTermsOfUse", m_shoppingTermsOfUse);
    }
    return m_shoppingTermsOfUse;
}

QMap<int, RtmpDestination> TVCVarnoData::getRtmpDestination()
{
    if (documentChangedSince(m_destinationsSeen) || m_rtmpDestinations.isEmpty()) {
        initRtmpDestination();
    }
    return m_rtmpDestinations;
}

QMap<QString, SnsCallbackUrl> TVCVarnoData::getSnsCallbackUrls()
{
    if (documentChangedSince(m_snsSeen) || m_snsCallbackUrls.isEmpty()) {
        initSnsCallbackUrls();
    }
    return m_snsCallbackUrls;
}

int TVCVarnoData::getInitialFailedAutoExitTime()
{
    // Start-up failures come before the first load: without it the configured time never applies.
    loadVarnoFile();
    initInitialFailedAutoExitTime();
    return m_initialFailedAutoExitTime.value_or(30000);
}

bool TVCVarnoData::isPresetRtmp(const QString &url)
{
    static QStringList patterns;
    static std::mutex patternsMutex;
    QStringList current;
    {
        std::lock_guard<std::mutex> lock(patternsMutex);
        if (patterns.isEmpty())
            patterns = getKeltoPlatformWhiteList();
        current = patterns;
    }
    for (const QString &pattern : qAsConst(current)) {
        // Wildcards as QRegExp has them: "*" also runs across "/".
        const QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::Wildcard);
        if (expression.indexIn(url, 0) >= 0)
            return true;
    }
    return false;
}

void TVCVarnoData::onReplyResultData(int statusCode, QString url, QByteArray array)
{
    if (url != pendingRequestUrl() || statusCode != 200)
        return;
    QVariantMap win64;
    tvc_json_bytes_find_map(array, QStringLiteral("win64"), win64);
    const QString version = win64.value(QStringLiteral("version")).toString();

    QVariantMap connection;
    QVariantMap common;
    tvc_json_bytes_find_map(array, QStringLiteral("connection"), connection);
    tvc_json_bytes_find_map(array, QStringLiteral("common"), common);
    const QString sections = jsonText(connection) + jsonText(common) + QStringLiteral("version:") + version;
    TVC_INFO(kModule, "varnodata :%s", qUtf8Printable(sections));

    if (version.compare(programVersion(), Qt::CaseInsensitive) != 0) {
        TVC_LOG_FLOW(TVC_LOG_WARN, kModule, kFlow, "No matching version of varno found from server");
        QByteArray fallback;
        if (tvc_read_file_data(fallback, fallbackPath()))
            setDocument(fallback);
    } else {
        TVC_LOG_FLOW(TVC_LOG_INFO, kModule, kFlow, "varno data update success.");
        tvc_write_file_data(array, cachePath());
        setDocument(array);
    }
    emit finished();
}

void TVCVarnoData::onReplyErrorData(int, QString url, QString, QString errorInfo)
{
    if (url != pendingRequestUrl())
        return;
    TVC_LOG_FLOW(TVC_LOG_ERROR, kModule, kFlow, "get varno data failed, errorMsg = %s", qUtf8Printable(errorInfo));
    emit finished();
}

#include "TVCVarnoData.h"

#include "TVCBlockDump.h"
#include "file-helpers.h"
#include "load-library-hooks.h"
#include "paths.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>

namespace {

// The UI-block watchdog below the account takes its time-out from here.
[[maybe_unused]] const bool g_registered = [] {
    TVCBlockDump::setTimeoutSource([] { return TVCVarnoData::instance()->getUiBlockingTimeS(); });
    tvc_register_varno_connection([] { return TVCVarnoData::instance()->getConnection(); });
    return true;
}();

} // namespace

TVCVarnoData::TVCVarnoData()
{
    tvc_read_json(m_data, tvc_get_talvo_subpath(QStringLiteral("user/varno.json")));
    readConnection();
}

TVCVarnoData *TVCVarnoData::instance()
{
    static TVCVarnoData data;
    return &data;
}

void TVCVarnoData::initVarnoData()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QJsonObject cached;
        if (tvc_read_json(cached, tvc_get_talvo_subpath(QStringLiteral("user/varno.json"))))
            m_data = cached;
        readConnection();
    }
    // The answers arrive as they would from the server: later, on the main thread.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [this]() {
            emit initVarnoDataFinished();
            emit initH265Finished();
        }, Qt::QueuedConnection);
    }
}

bool TVCVarnoData::getH265() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data.value(QStringLiteral("h265")).toVariant().toBool();
}

int TVCVarnoData::getCameraAutoRestartTimes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QJsonValue value = m_data.value(QStringLiteral("camera_auto_restart_times"));
    return value.isUndefined() ? 3 : value.toVariant().toInt();
}

int TVCVarnoData::getInitialFailedAutoExitTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QJsonValue value = m_data.value(QStringLiteral("talvo_initial_failed_auto_exit_time"));
    return value.isDouble() ? value.toInt() : 30000;
}

int TVCVarnoData::getUiBlockingTimeS() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QJsonValue value = m_data.value(QStringLiteral("ui_blocking_time_s"));
    return value.isUndefined() ? 5 : std::max(5, value.toVariant().toInt());
}

void TVCVarnoData::getBlacklistInfo() const
{
    QJsonObject cached;
    tvc_read_json(cached, tvc_get_talvo_subpath(QStringLiteral("user/varno.json")));
    const QJsonArray names = cached.value(QStringLiteral("injectBlackList")).toArray();
    for (const QJsonValue &name : names)
        tvc_append_inject_blacklist(name.toVariant().toString());
}

// A number given as JSON number or as text; fallback when absent or not a number.
double TVCVarnoData::readNumber(const char *key, double fallback) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QJsonValue value = m_data.value(QLatin1String(key));
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok ? number : fallback;
}

float TVCVarnoData::getDropNetworkFramePercentThreshold() const
{
    return float(readNumber("drop_network_frame_precent_threshold", 0.5));
}

float TVCVarnoData::getDropRenderingFramePercentThreshold() const
{
    return float(readNumber("drop_rendering_frame_precent_threshold", 0.5));
}

float TVCVarnoData::getDropEncodingFramePercentThreshold() const
{
    return float(readNumber("drop_encoding_frame_precent_threshold", 0.5));
}

int TVCVarnoData::getBufferedDurationMs() const
{
    return int(readNumber("buffered_duration_ms", 3000));
}

Connection TVCVarnoData::getConnection()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_connection.gatewayUrl.isEmpty()) {
        // The document stays as it was when the cache cannot be read.
        QJsonObject cached;
        if (tvc_read_json(cached, tvc_get_talvo_subpath(QStringLiteral("user/varno.json"))))
            m_data = cached;
        readConnection();
    }
    return m_connection;
}

// Under m_mutex, or from the constructor.
void TVCVarnoData::readConnection()
{
    const QJsonObject apis = m_data.value(QStringLiteral("apis")).toObject();
    const QJsonObject fallback = apis.value(QStringLiteral("fallback")).toObject();
    m_connection.url = apis.value(QStringLiteral("url")).toString();
    m_connection.gatewayUrl = tvc_get_service_setting(tvc_is_dev_server() ? QStringLiteral("DevGatewayAddress")
                                                                          : QStringLiteral("GatewayAddress"));
    m_connection.fallbackUrl = fallback.value(QStringLiteral("url")).toString();
    m_connection.fallbackSsl = fallback.value(QStringLiteral("ssl")).toVariant().toString();
}

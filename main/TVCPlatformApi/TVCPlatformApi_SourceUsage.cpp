#include "TVCPlatformApi.h"

#include "log-setup.h"
#include "usage-statistics.h"

#include <QVariantMap>

#include <string>

namespace {
const char kUsageModule[] = "PlatformService";
} // namespace

void TVCPlatformApi::sendSourceUsageLog(obs_source_t *source, obs_data_t *oldSettings, obs_data_t *newSettings)
{
    if (!source || !oldSettings || !newSettings)
        return;
    const char *id = obs_source_get_id(source);
    const int icon = static_cast<int>(obs_source_get_icon_type(id));
    const std::string iconText = std::to_string(icon);
    TVC_LOGEX(TVC_LOG_INFO, kUsageModule, tvc_log_fields_t({{"sourceId", id ? id : ""}, {"iconType", iconText.c_str()}}),
              "source edited: %s (icon type %d)", id ? id : "", icon);
    tvc_send_analog(QStringLiteral("/talvopc/source/edit"),
                    QVariantMap{{QStringLiteral("sourceId"), QString::fromUtf8(id ? id : "")},
                                {QStringLiteral("iconType"), icon}},
                    false);
}

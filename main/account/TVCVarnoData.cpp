#include "TVCVarnoData.h"

#include "TVCBlockDump.h"
#include "file-helpers.h"
#include "load-library-hooks.h"
#include "paths.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The UI-block watchdog below the account takes its time-out from here.
[[maybe_unused]] const bool g_registered = [] {
    TVCBlockDump::setTimeoutSource([] { return TVCVarnoData::instance()->getUiBlockingTimeS(); });
    return true;
}();

} // namespace

TVCVarnoData::TVCVarnoData()
{
    tvc_read_json(m_data, tvc_get_talvo_subpath(QStringLiteral("user/varno.json")));
}

TVCVarnoData *TVCVarnoData::instance()
{
    static TVCVarnoData data;
    return &data;
}

int TVCVarnoData::getInitialFailedAutoExitTime() const
{
    const QJsonValue value = m_data.value(QStringLiteral("talvo_initial_failed_auto_exit_time"));
    return value.isDouble() ? value.toInt() : 30000;
}

int TVCVarnoData::getUiBlockingTimeS() const
{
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

// What the main window reports of the machine and the graphics engine: the adapter and CPU as
// log fields, statistics values and "init" records, a rebuilt device, the engine's trouble, a
// failed video start; and the update check with its result.
#include "TVCBasic.h"

#include "LoginUserInfo.h"
#include "TVCAction.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainView.h"
#include "app-state.h"
#include "frontkit.h"
#include "frontkit-update.h"
#include "obs-ext.h"
#include "obs-ext-adapters.h"
#include "tracelog.h"
#include "usage-statistics.h"
#include "tvc-version.h"

#include <QCoreApplication>

namespace {

const char *kUpdateModule = "main/update";

// The adapter in use: the one whose index is current, else (when firstAsFallback) the first.
const gs_adapter_record_t *currentAdapter(const gs_adapter_list_t &list, bool firstAsFallback)
{
    // list.current is compared with the index each adapter carries, not with its place in the
    // array. The returned pointer points into the list, so it must not be used after the list is
    // freed.
    for (size_t i = 0; i < list.count; ++i) {
        if (list.adapters[i].index == list.current)
            return &list.adapters[i];
    }
    return firstAsFallback && list.count ? &list.adapters[0] : nullptr;
}

// Each record has "init" as its first event and carries the hashed user code; the callers supply
// the two finer events and the value.
void sendInitRecord(const char *event2, const char *event3, const QString &target)
{
    tvc_send_action_event(ActionEvent(QStringLiteral("init"), QString::fromUtf8(event2), QString::fromUtf8(event3),
                                      target, LoginUserInfo::instance()->getHashedUserCode(), true));
}

} // namespace

void TVCBasic::UpdateAdapterInfo()
{
    auto *app = TVCApplication::Get();
    gs_adapter_list_t list = {};
    // Without an application object the OpenGL module is asked. A failed query leaves the global
    // field as it was.
    if (!gs_get_adapter_info_initially(app ? app->GetRenderModule() : "libobs-opengl", &list))
        return;
    // The first adapter stands in when none is marked current, so an early log has a name if the
    // list holds one at all.
    if (const gs_adapter_record_t *adapter = currentAdapter(list, true))
        tvc_add_global_field("videoAdapter", adapter->name, TVC_SET_TAG_GENERAL);
    // Freed after the field is set, because the adapter's name is read from the list.
    gs_adapter_list_free(&list);
}

void TVCBasic::ReportGraphicsInfo()
{
    obs_hardware_info_t info = {};
    obs_get_current_hardware_info(&info);
    // The statistics read the CPU and memory from the same record themselves.
    tvc_add_global_field("cpuName", info.cpu_name, TVC_SET_TAG_GENERAL);

    gs_adapter_list_t list = {};
    // Graphics calls need the context, which is held for the query alone; the list is read after
    // it is given back.
    obs_enter_graphics();
    const bool listed = gs_adapter_get_info(&list);
    obs_leave_graphics();
    QString gpu;
    // A failed query and an empty list are treated alike and report a fixed name, so the record
    // still says something about the adapter.
    if (!listed || !list.count) {
        gpu = QStringLiteral("Microsoft Basic Render Driver");
        tvc_add_global_field("videoAdapter", gpu.toUtf8().constData(), TVC_SET_TAG_GENERAL);
    } else if (const gs_adapter_record_t *adapter = currentAdapter(list, false)) {
        gpu = QString::fromUtf8(adapter->name);
        tvc_add_global_field("videoAdapter", adapter->name, TVC_SET_TAG_GENERAL);
        // The accessor returns a reference, so this assignment changes the shared text. The
        // "directx_ver" record at the end reads it and must therefore be sent after this point.
        tvc_d3d_version_text() = QString::fromUtf8(adapter->version);
        tvc_video_adapter_names().append(gpu);
    }
    // Freed on both paths; the zeroed start makes that valid when the query filled nothing. gpu is
    // a copy and stays usable.
    gs_adapter_list_free(&list);

    sendInitRecord("device", "cpu", QString::fromUtf8(info.cpu_name));
    sendInitRecord("device", "gpu", gpu);
    // The number is written without a space: 16384 gives "16384MB".
    sendInitRecord("device", "mem", QStringLiteral("%1MB").arg(info.memory_mb));
    // The system's version text stands where the Windows version was.
    sendInitRecord("version", "win_ver", QString::fromUtf8(info.system_version));
    sendInitRecord("version", "talvo_ver", QString::fromLatin1(tvc_version_text()));
    sendInitRecord("version", "directx_ver", tvc_d3d_version_text());
}

// Turns a failed video start into a reported number: -6 gives 4100, -3 gives 4099 and -2 gives
// 4098. Other codes return without sending a record.
void TVCBasic::InitEngineActionNotify(int code)
{
    int number = 0;
    switch (code) {
    case -6:
        number = 4100;
        break;
    case -3:
        number = 4099;
        break;
    case -2:
        number = 4098;
        break;
    default:
        return;
    }
    tvc_send_action_event(ActionEvent(QStringLiteral("app"), QStringLiteral("init"), QStringLiteral("fail"),
                                      QStringLiteral("dxError"), QString::number(number), false));
}

void TVCBasic::UpdateAdapater(QString adapter_name, QString dx_version)
{
    if (tvc_is_main_window_destroyed()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s", "TVCBasic::UpdateAdapater");
        return;
    }
    // Empty texts become "Unknown", so neither the log field nor the shared version text is left
    // blank after a rebuild.
    const QString adapter = adapter_name.isEmpty() ? QStringLiteral("Unknown") : adapter_name;
    tvc_d3d_version_text() = dx_version.isEmpty() ? QStringLiteral("Unknown") : dx_version;
    tvc_add_global_field("videoAdapter", adapter.toUtf8().constData(), TVC_SET_TAG_GENERAL);
}

void TVCBasic::EngineNotifyMessage(int code)
{
    if (tvc_is_main_window_destroyed()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s",
                 "TVCBasic::EngineNotifyMessage");
        return;
    }
    // Codes 0 and 6 have a text of their own; for others the key stays null and no balloon
    // appears.
    const char *key = nullptr;
    if (code == 0)
        key = "talvo.engine.alert.outofmemory";
    else if (code == 6)
        key = "talvo.engine.alert.rebuild.failed";
    if (key)
        ShowTrayBalloon(TVCApplication::LocaleText(key), QSystemTrayIcon::Warning, true);
}

void TVCBasic::CheckAppUpdate()
{
    // The flag is held until CheckAppUpdateFinished has returned, so a request made while the
    // result is still being shown is dropped.
    if (updateCheckRunning)
        return;
    // The old result goes before the new check, which fills the same members by reference. A check
    // that fails then leaves no version or address of an earlier one.
    m_checkUpdateResult = 0;
    updateCheckRunning = true;
    m_updateForceUpdate = false;
    m_updateVersion.clear();
    m_updateFileUrl.clear();
    m_updateInfoUrl.clear();
    const int result = tvc_check_app_update(m_updateForceUpdate, m_updateVersion, m_updateFileUrl, m_updateInfoUrl);
    // When the application is on its way out the result is dropped, but the flag has to be
    // released all the same.
    if (tvc_get_app_exiting()) {
        updateCheckRunning = false;
        return;
    }
    // ---- 2 is a failed check (maybe the network's); without an update address nothing
    // was asked.
    bool undecided = false;
    // 17 becomes 1, which lights the badge; 1 becomes 2, which leads to CheckLatestVersion. A
    // missing configuration leaves 0 quietly, while other results leave 0 and count as undecided.
    if (result == 1)
        m_checkUpdateResult = 2;
    else if (result == 17)
        m_checkUpdateResult = 1;
    else if (result != TVC_UPDATE_NOT_CONFIGURED)
        undecided = true;
    tvc_logex(false, TVC_LOG_INFO, kUpdateModule, __FILE__, __LINE__, {{"flow", "AppInit"}}, 5,
                "main view get check update result, m_updateForceUpdate is %s , m_updateVersion is %s , "
                "m_updateFileUrl is %s , m_updateInfoUrl is %s , m_checkUpdateResult is %d",
                m_updateForceUpdate ? "true" : "false", m_updateVersion.toUtf8().constData(),
                m_updateFileUrl.toUtf8().constData(), m_updateInfoUrl.toUtf8().constData(), m_checkUpdateResult);
    // Stored before the call below, which reads it to choose between the network warning and
    // silence.
    m_updateUndecided = undecided;
    CheckAppUpdateFinished();
    updateCheckRunning = false;
}

void TVCBasic::CheckAppUpdateFinished()
{
    // The warning needs a visible main view, so a check during a hidden start does not put up a
    // dialog.
    if (m_checkUpdateResult == 0 && m_updateUndecided && mainView && mainView->isVisible()) {
        TVCAlertView::warning(this, TVCApplication::LocaleText("Alert.Title"), TVCApplication::LocaleText("login.check.note.network"),
                              QDialogButtonBox::Ok);
    } else if (m_checkUpdateResult == 2) {
        CheckLatestVersion();
    }
    // Asked a second time because the application can begin to exit during the warning or the
    // version check above; the widgets are left alone then.
    if (tvc_get_app_exiting())
        return;
    setAboutUpdateMark(m_checkUpdateResult == 1);
    if (auto *frame = qobject_cast<TVCMainView *>(mainView))
        frame->showUpdateBadge(getCheckUpdateResult() == 1);
}

void TVCBasic::CheckLatestVersion()
{
    // The text of the latest version is what the menu's check shows.
    isLatestVersion = tvc_check_lastest_version(m_latestVersionText);
    // Both members hold the same answer, so code that sets one has to set the other.
    m_latestVersion = isLatestVersion;
}

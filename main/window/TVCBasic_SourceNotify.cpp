// The sources' own notifications: the per-source signals connected when a source is created, the
// numbered "source_notify" messages, the action records that sources ask for, and the warning
// about outside plug-ins on the remote block list.
#include "TVCBasic.h"

#include "LoginUserInfo.h"
#include "TVCAction.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCVirtualBackgroundDialog.h"
#include "TVCVirtualBgManager.h"
#include "app-state.h"
#include "frontkit.h"
#include "frontkit-machine.h"
#include "frontkit-varno.h"
#include "invoke-if-present.h"
#include "obs-ext.h"
#include "obs-ext-notify.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>

#include <cstring>
#include <utility>

namespace {

// Connects a new source to the signals its type needs and takes those connections away again when
// it is destroyed. Notifications arrive on the raising thread as a source name and numbers, are
// queued to the window, and are resolved back to a source in OnSourceNotifyAsync(), which picks
// the action by message number. Most handlers here are connected with null data and find the
// window through TVCBasic::Get(), so connecting and disconnecting must use the same function and
// the same null. Action records and the plug-in warning stand apart from that path.
const char *kSourceModule = "main/source";

obs_source_t *sourceOf(calldata_t *params)
{
    return static_cast<obs_source_t *>(calldata_ptr(params, "source"));
}

bool isId(obs_source_t *source, const char *id)
{
    const char *own = obs_source_get_id(source);
    return own && std::strcmp(own, id) == 0;
}

// Never null: a missing source or name gives an empty string, which the signal handlers take as a
// reason to stop.
QString nameOf(obs_source_t *source)
{
    const char *name = source ? obs_source_get_name(source) : nullptr;
    return QString::fromUtf8(name ? name : "");
}

// The usage statistics below the window take the machine's id from here: one salted form.
[[maybe_unused]] const bool g_machineIdRegistered = [] {
    // Runs while static objects are being set up. Only the function's address is handed over, so
    // the id is not worked out until someone asks for it.
    tvc_register_machine_id(&TVCBasic::MachineTargetId);
    return true;
}();

// A background-music source's media signals and the window's handlers of them.
const std::pair<const char *, signal_callback_t> kBgmMediaSignals[] = {
    {"media_state_changed", &TVCBasic::BgmMediaStateChanged},
    {"media_load", &TVCBasic::BgmMediaLoad},
    {"media_properties_changed", &TVCBasic::BgmMediaPropertiesChanged},
    {"media_restart", &TVCBasic::BgmMediaRestart},
};

} // namespace

// A blocking call to one's own thread would wait for itself forever, so the main thread gets a
// direct call. Other threads wait until the slot is done and must not hold a lock that the main
// thread needs.
Qt::ConnectionType TVCBasic::MainThreadConnectionType()
{
    return QThread::currentThread() == qApp->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
}

// Runs on the thread that creates the source. The signals have to be declared before the
// connections below, because libobs does not connect to unknown ones.
void TVCBasic::SourceCreated(void *data, calldata_t *params)
{
    obs_source_t *source = sourceOf(params);
    auto *main = static_cast<TVCBasic *>(data);
    if (!source || !main)
        return;
    // "source_notify" reaches SourceNotify once the source declares it (ConnectTVCCallbacks): at
    // its first raise, or here for a camera, whose image status is connected now.
    const bool camera = isId(source, "dshow_input");
    if (camera)
        obs_source_declare_notify_signals(source, true);
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    if (obs_source_get_output_flags(source) & OBS_SOURCE_CONTROLLABLE_MEDIA)
        obs_source_declare_media_signals(source);
    if (isId(source, "talvo_bgm_source")) {
        // Music is both heard locally and sent to the output.
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
        for (const auto &[name, callback] : kBgmMediaSignals)
            signal_handler_connect(handler, name, callback, nullptr);
    }
    if (camera)
        signal_handler_connect(handler, "source_image_status", &TVCBasic::SourceImageStatusChanged, nullptr);
    // Tested by capability, so a source that is silent for now gets its mute state as well.
    if (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO)
        main->InitSourceMuteState(source);
    if (isId(source, "talvo_sticker_source")) {
        // Off the main thread the source travels queued in its own reference: waiting here for a
        // main thread that may itself wait on libobs would deadlock.
        const Qt::ConnectionType type =
            QThread::currentThread() == main->thread() ? Qt::DirectConnection : Qt::QueuedConnection;
        QMetaObject::invokeMethod(main, "CreateStickerDownloader", type, Q_ARG(OBSSource, OBSSource(source)));
    }
}

// Leaves "media_restart" connected, so a restart is still noticed. SourceDestroyed() later goes
// through the whole table; disconnecting a pair that is already gone does nothing.
void TVCBasic::DisconnectBgmMediaSignals(obs_source_t *source)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    for (const auto &[name, callback] : kBgmMediaSignals)
        if (strcmp(name, "media_restart") != 0)
            signal_handler_disconnect(handler, name, callback, nullptr);
}

void TVCBasic::SourceDestroyed(void *, calldata_t *params)
{
    obs_source_t *source = sourceOf(params);
    if (!source)
        return;
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    // Matches the function and null data that ConnectTVCCallbacks() registers for this signal.
    signal_handler_disconnect(handler, "source_notify", &TVCBasic::SourceNotify, nullptr);
    if (isId(source, "dshow_input"))
        signal_handler_disconnect(handler, "source_image_status", &TVCBasic::SourceImageStatusChanged, nullptr);
    if (isId(source, "talvo_bgm_source"))
        for (const auto &[name, callback] : kBgmMediaSignals)
            signal_handler_disconnect(handler, name, callback, nullptr);
}

void TVCBasic::SourceNotify(void *, calldata_t *params)
{
    TVCBasic *main = TVCBasic::Get();
    const QString name = nameOf(sourceOf(params));
    if (!main || name.isEmpty())
        return;
    // Sends the name instead of a reference, so a pending notification does not prolong the
    // source's life; the slot looks the name up again.
    QMetaObject::invokeMethod(main, "OnSourceNotifyAsync", Qt::QueuedConnection, Q_ARG(QString, name),
                              Q_ARG(int, int(calldata_int(params, "message"))),
                              Q_ARG(int, int(calldata_int(params, "sub_code"))));
}

void TVCBasic::SourceImageStatusChanged(void *, calldata_t *params)
{
    TVCBasic *main = TVCBasic::Get();
    const QString name = nameOf(sourceOf(params));
    if (!main || name.isEmpty())
        return;
    tvc_invoke_if_present(main, "OnBeautySourceStatusChanged(QString,bool)", Qt::QueuedConnection,
                          Q_ARG(QString, name), Q_ARG(bool, calldata_bool(params, "image_status")));
}

// Gives a source its starting mute state once. The private setting "previous_muted" marks a source
// already dealt with.
void TVCBasic::InitSourceMuteState(obs_source_t *source)
{
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    // A value already present came with the source or from an earlier call, and must not be
    // overwritten.
    if (!settings || obs_data_has_user_value(settings, "previous_muted"))
        return;
    // Under "all muted" the source is muted, but the key stays unset, so the forced mute is not
    // recorded as its own state. Otherwise an unmuted new source stores false, and a second call
    // returns early.
    if (IsAllMuted())
        obs_source_set_muted(source, true);
    else
        obs_data_set_bool(settings, "previous_muted", obs_source_muted(source));
}

QString TVCBasic::GetCameraEffectErrorText(int code, int)
{
    switch (code) {
    case 2:
        return TVCApplication::LocaleText("main.beauty.exception.d3d");
    case 4:
    case 15:
        return TVCApplication::LocaleText("main.beauty.exception.noexe");
    case 10:
        return TVCApplication::LocaleText("main.beauty.exception.unstable");
    // Unlisted codes give an empty text.
    default:
        return QString();
    }
}

QString TVCBasic::MachineTargetId()
{
    // The bare hash of an address can be reversed by trying the few million addresses of a
    // vendor; a random salt of this installation prevents that.
    config_t *config = nullptr;
    if (auto *app = TVCApplication::Get())
        config = app->GlobalConfig();
    QString salt;
    if (config) {
        const char *stored = config_get_string(config, "General", "MachineIdSalt");
        salt = QString::fromUtf8(stored ? stored : "");
        // The salt is made on first use and saved at once. Later runs read the same salt and so
        // produce the same id; losing the saved value would change the id.
        if (salt.isEmpty()) {
            salt = QUuid::createUuid().toString(QUuid::WithoutBraces);
            config_set_string(config, "General", "MachineIdSalt", salt.toUtf8().constData());
            config_save_safe(config, "tmp", nullptr);
        }
    } else {
        // With no configuration the salt lives as long as the process: repeated calls agree with
        // each other, but the next run gets a different id.
        static const QString runSalt = QUuid::createUuid().toString(QUuid::WithoutBraces);
        salt = runSalt;
    }
    return tvc_salted_mac_hash(salt);
}

// The order of the checks matters: message 9 is dropped before any lookup, nothing is acted on
// during exit, and message 13 is a parameter update that returns before the exception log.
void TVCBasic::OnSourceNotifyAsync(QString name, int msg, int code)
{
    if (msg == 9)
        return;
    // The call was queued, so the source may have been deleted or renamed in the meantime; then
    // the notification is dropped.
    OBSSourceAutoRelease source = tvc_get_source_by_name(name.toUtf8().constData());
    if (!source)
        return;
    if (tvc_get_app_exiting()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 4, "Invalid invoking in %s, source: %p msg: %d code: %d",
                 "TVCBasic::OnSourceNotifyAsync", static_cast<void *>(source.Get()), msg, code);
        return;
    }
    if (msg == 13) {
        UpdateChatSourceParams(source, code);
        return;
    }
    tvc_info(false, kSourceModule, __FILE__, __LINE__, 3, "Recieved source exception from [%s]. msg:%d code:%d",
             name.toUtf8().constData(), msg, code);
    // A camera gets its special handling here and then carries on below, so its message 3 also
    // produces the general notice.
    if (isId(source, "dshow_input"))
        sourceNotifyAsyncDShowSource(OBSSource(source.Get()), name, msg, code);

    if (msg == 5 || msg == 7) {
        if (isId(source, "talvo_background_template_source"))
            emit backgroundTemplateSourceError(msg, code);
        else {
            // The dialog is told now if it is open, while the camera's own fallback is queued and
            // runs after this slot. Name and code are copied into that call.
            if (virtualBackgroundDialog)
                virtualBackgroundDialog->onSourceDeleted(name, code);
            // A camera that could not use its background goes back to its own, unless the
            // notice (its code) is about a background chosen before.
            QMetaObject::invokeMethod(
                this, [name, code] { TVCVirtualBgManager::backgroundFailed(name, code); }, Qt::QueuedConnection);
        }
    } else if (msg == 6) {
        tvc_info(false, kSourceModule, __FILE__, __LINE__, 0, "Send sensear action log");
        tvc_send_action_event(ActionEvent(QStringLiteral("init"), QStringLiteral("SenseAR"), QStringLiteral("v.7.3.2"),
                                          MachineTargetId()));
    } else if (msg == 3) {
        // These ids and texts match GetDeviceExceptionText(); a change to one belongs in the other
        // too.
        QString message;
        if (isId(source, "dshow_input_obs"))
            message = TVCApplication::LocaleText("main.message.error.deviceexception");
        else if (isId(source, "dshow_input"))
            message = TVCApplication::LocaleText("main.message.error.talvo.deviceexception");
        // Source types without a text raise no notice.
        if (message.isEmpty())
            return;
        // Before the main view has been shown once, notices are only collected, and the flag
        // records that some are waiting.
        if (!mainViewShownOnce) {
            pendingNotices.emplace_back(name, message);
            hasPendingNotices = true;
        } else {
            EnqueueSourceNotice(name, message);
        }
    }
}

void TVCBasic::OnSourceActionNotify(QString, int msg, QString event1, QString event2, QString event3, QString target)
{
    // A call queued earlier can arrive while the main window is being taken down, so it is logged
    // and ignored.
    if (tvc_is_main_window_destroyed()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s",
                 "TVCBasic::OnSourceActionNotify");
        return;
    }
    // The plug-in's texts go out only as values of the record, never through a format.
    if (msg == 8) {
        tvc_send_action_event(ActionEvent(event1, event2, event3, target));
    } else if (msg == 11 || msg == 12) {
        // These two messages also carry the user's hashed code; message 8 goes out without it.
        tvc_send_action_event(
            ActionEvent(event1, event2, event3, target, LoginUserInfo::instance()->getHashedUserCode(), true));
    }
}

void TVCBasic::OnUsingThirdPartyPlugins(QString pluginName)
{
    // The short form shows the same warning without a parent widget.
    OnUsingThirdPartyPlugins(pluginName, nullptr);
}

void TVCBasic::OnUsingThirdPartyPlugins(QString pluginName, QWidget *parent)
{
    if (pluginName.isEmpty())
        return;
    const QString dllName = QString::fromUtf8(obs_get_external_module_dll_name(pluginName.toUtf8().constData()));
    // The stronger wording needs both a known DLL name and the answer 8 from the list. A plug-in
    // with no DLL name skips the lookup and gets the general warning.
    const bool crashed = !dllName.isEmpty() && tvc_is_varno_blacklist(dllName, 8) == 8;
    const QString text = TVCApplication::LocaleText(crashed ? "Blacklist.ThirdParty.Plugins.Crashed"
                                                    : "Blacklist.ThirdParty.Plugins.Warning")
                             .arg(pluginName);
    TVCAlertView::warning(parent, TVCApplication::LocaleText("Blacklist.Alert.Notice"), text, QDialogButtonBox::Ok,
                          QDialogButtonBox::Ok);
}

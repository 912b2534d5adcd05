// The libobs signal handlers of the main window. They run on whatever libobs thread raises the
// signal, touch nothing of the window and hand the work to its slots by name.
#include "TVCBasic.h"

#include "app-state.h"
#include "invoke-if-present.h"
#include "obs-ext.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <QMetaObject>
#include <QVariantMap>

namespace {

// Translates libobs signals into calls on the window. A handler reads what it needs from the
// signal's parameters while they are still valid, copies texts or takes a reference to the source,
// and posts the result to a slot. Source handlers mostly go through forwardSource(), which applies
// a condition first, or forwardTypeId(), which sends only a text. InitTVCCallbacks() must run
// before signals can arrive, and DisconnectTVCCallbacks() must run while the window still exists,
// because the handlers get it as a bare pointer.
TVCBasic *windowOf(void *data)
{
    return static_cast<TVCBasic *>(data);
}

// The pointer is borrowed from the signal and is null when the signal carries no source; anything
// that outlasts the handler needs its own reference.
obs_source_t *sourceOf(calldata_t *params)
{
    return static_cast<obs_source_t *>(calldata_ptr(params, "source"));
}

// Copies the text, since the parameters end with the signal; a missing key becomes an empty
// string.
QString textOf(calldata_t *params, const char *key)
{
    const char *value = calldata_string(params, key);
    return value ? QString::fromUtf8(value) : QString();
}

QString typeIdOf(obs_source_t *source)
{
    const char *id = obs_source_get_id(source);
    return id ? QString::fromUtf8(id) : QString();
}

// Tests what the source type can do, not whether it is making sound now.
bool hasAudio(obs_source_t *source)
{
    return (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0;
}

// The source in its own reference for the trip to the main thread, through a slot found once:
// every source of a load passes here.
void invokeWithSource(void *data, TVCMethodBySignature &slot, Qt::ConnectionType type, obs_source_t *source)
{
    // A source already on its way out yields no reference, and the call is dropped. Otherwise the
    // queued call holds a copy, so the source lives at least until the slot has run.
    OBSSource ref(source);
    if (ref)
        slot.of(windowOf(data)).invoke(windowOf(data), type, Q_ARG(OBSSource, ref));
}

// The source's type id, for the count of sources by type; the source itself may be going.
void forwardTypeId(void *data, calldata_t *params, TVCMethodBySignature &slot)
{
    // The id is turned into a string here, on the raising thread, because the pointer may be dead
    // by the time a queued slot runs.
    if (obs_source_t *source = sourceOf(params))
        slot.of(windowOf(data)).invoke(windowOf(data), Qt::AutoConnection, Q_ARG(QString, typeIdOf(source)));
}

bool isScene(obs_source_t *source)
{
    // Groups fail this test too: libobs gives a scene only for sources of the scene type.
    return obs_scene_from_source(source) != nullptr;
}

// Hands the source over when it meets the condition (none: always).
void forwardSource(void *data, calldata_t *params, TVCMethodBySignature &slot, bool (*condition)(obs_source_t *),
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    // The condition is checked on the raising thread, at the moment of the signal. With the
    // default type, the slot runs at once if that is the window's thread and is queued otherwise.
    obs_source_t *source = sourceOf(params);
    if (source && (!condition || condition(source)))
        invokeWithSource(data, slot, type, source);
}

void sourceCreated(void *data, calldata_t *params)
{
    static TVCMethodBySignature counted("onSourceCreated(QString)");
    static TVCMethodBySignature addScene("AddScene(OBSSource)");
    // A source that CountLoadedSource() takes into its own count is not sent to the per-type slot
    // as well.
    if (!windowOf(data)->CountLoadedSource(sourceOf(params)))
        forwardTypeId(data, params, counted);
    // A new scene joins the scene panel; on the main thread at once, so that its items follow.
    forwardSource(data, params, addScene, isScene, Qt::AutoConnection);
}

void sourceDestroyed(void *data, calldata_t *params)
{
    static TVCMethodBySignature counted("onSourceDestroyed(QString)");
    // Only the type id is sent, as a source being destroyed can no longer be referenced.
    forwardTypeId(data, params, counted);
}

bool isActive(obs_source_t *source)
{
    return obs_source_active(source);
}

// Shared by the two signals that can make a source audible in the mixer, so the slot is looked up
// once for both.
TVCMethodBySignature &activateAudio()
{
    static TVCMethodBySignature slot("ActivateAudioSource(OBSSource)");
    return slot;
}

TVCMethodBySignature &deactivateAudio()
{
    static TVCMethodBySignature slot("DeactivateAudioSource(OBSSource)");
    return slot;
}

void sourceRemoved(void *data, calldata_t *params)
{
    static TVCMethodBySignature removeScene("RemoveScene(OBSSource)");
    // Queued even on the window's own thread, so the scene panel changes only after the code that
    // removed the scene has returned. The reference keeps the scene alive until then.
    forwardSource(data, params, removeScene, isScene, Qt::QueuedConnection);
}

void sourceActivated(void *data, calldata_t *params)
{
    // Pairs with sourceAudioActivated(): a source that can have audio arrives here on going
    // active, and one that is already active arrives there when its audio is switched on. Both
    // must hold before the slot is called.
    forwardSource(data, params, activateAudio(), hasAudio);
}

void sourceDeactivated(void *data, calldata_t *params)
{
    forwardSource(data, params, deactivateAudio(), hasAudio);
}

void sourceAudioActivated(void *data, calldata_t *params)
{
    forwardSource(data, params, activateAudio(), isActive);
}

void sourceAudioDeactivated(void *data, calldata_t *params)
{
    // No condition here: once its audio is off the source has to leave, active or not.
    forwardSource(data, params, deactivateAudio(), nullptr);
}

void sourceRenamed(void *data, calldata_t *params)
{
    obs_source_t *source = sourceOf(params);
    OBSSource ref(source);
    if (!ref)
        return;
    const QString newName = textOf(params, "new_name");
    const QString prevName = textOf(params, "prev_name");
    // Both names travel with the call, because the source may have been renamed again before the
    // slot runs. The slot is found by this string at run time, so renaming it in the class needs
    // the same change here.
    QMetaObject::invokeMethod(windowOf(data), "RenameSources", Qt::QueuedConnection, Q_ARG(OBSSource, ref),
                              Q_ARG(QString, newName), Q_ARG(QString, prevName));
    tvc_info(false, "main/source", __FILE__, __LINE__, 2, "Source '%s' renamed to '%s'",
             prevName.toUtf8().constData(), newName.toUtf8().constData());
}

void deviceRebuilt(void *data, calldata_t *params)
{
    QMetaObject::invokeMethod(windowOf(data), "UpdateAdapater", Qt::QueuedConnection,
                              Q_ARG(QString, textOf(params, "adapter_name")),
                              Q_ARG(QString, textOf(params, "dx_version")));
}

void sourceActionNotified(void *data, calldata_t *params)
{
    obs_source_t *source = sourceOf(params);
    if (!source)
        return;
    const char *name = obs_source_get_name(source);
    // The source goes by name only and is not kept alive for this call.
    QMetaObject::invokeMethod(windowOf(data), "OnSourceActionNotify", Qt::AutoConnection,
                              Q_ARG(QString, QString::fromUtf8(name ? name : "")),
                              Q_ARG(int, static_cast<int>(calldata_int(params, "message"))),
                              Q_ARG(QString, textOf(params, "action_event_1")),
                              Q_ARG(QString, textOf(params, "action_event_2")),
                              Q_ARG(QString, textOf(params, "action_event_3")),
                              Q_ARG(QString, textOf(params, "action_event_target")));
}

void engineNotified(void *data, calldata_t *params)
{
    const int code = static_cast<int>(calldata_int(params, "notify_code"));
    tvc_info(false, "main/notice", __FILE__, __LINE__, 1, "Engine notify code:%d", code);
    QMetaObject::invokeMethod(windowOf(data), "EngineNotifyMessage", Qt::QueuedConnection, Q_ARG(int, code));
}

void codecUsed(void *data, calldata_t *params)
{
    const QString codec = textOf(params, "codec");
    const QString direction = textOf(params, "encodeDecode");
    const bool hw = calldata_bool(params, "hw");
    // The values are captured by copy because the signal's parameters are gone when a queued call
    // runs. With the window as context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        windowOf(data),
        [codec, direction, hw]() {
            tvc_send_analog(QStringLiteral("/talvopc/license/codec"),
                            {{QStringLiteral("codec"), codec},
                             {QStringLiteral("encodeDecode"), direction},
                             {QStringLiteral("hw"), hw}},
                            false);
        },
        Qt::AutoConnection);
}

} // namespace

void TVCBasic::InitTVCCallbacks()
{
    // The order matters: queued calls can carry an OBSSource only once its type is registered, and
    // libobs refuses to connect to a signal that has not been declared.
    qRegisterMetaType<OBSSource>("OBSSource");
    obs_ext_declare_signals();
    ConnectTVCCallbacks();
}

void TVCBasic::ConnectTVCCallbacks()
{
    signal_handler_t *handler = obs_get_signal_handler();
    const std::pair<const char *, signal_callback_t> table[] = {
        {"source_create", sourceCreated},
        {"source_remove", sourceRemoved},
        {"source_destroy", sourceDestroyed},
        {"source_activate", sourceActivated},
        {"source_deactivate", sourceDeactivated},
        {"source_audio_activate", sourceAudioActivated},
        {"source_audio_deactivate", sourceAudioDeactivated},
        {"source_rename", sourceRenamed},
        {"device_rebuilt", deviceRebuilt},
        {"source_action_notify", sourceActionNotified},
        {"engine_notify_signal", engineNotified},
        {"analog_codec_notify", codecUsed},
    };
    signalHandlers.reserve(signalHandlers.size() + std::size(table));
    // Each entry connects as it is constructed, so the table's order is the order of connection.
    for (const auto &[signal, callback] : table)
        signalHandlers.emplace_back(handler, signal, callback, this);
    // ---- the per-source notification signals (TVCBasic_SourceNotify.cpp)
    signalHandlers.emplace_back(handler, "source_create", &TVCBasic::SourceCreated, this);
    signalHandlers.emplace_back(handler, "source_destroy", &TVCBasic::SourceDestroyed, this);
    // Registered with null data; removal must pass the same function and the same null to match.
    obs_ext_add_notify_handler(&TVCBasic::SourceNotify, nullptr);
}

// Stops new signals from reaching the window. Calls already queued to its slots are not withdrawn.
void TVCBasic::DisconnectTVCCallbacks()
{
    obs_ext_remove_notify_handler(&TVCBasic::SourceNotify, nullptr);
    for (OBSSignal &handler : signalHandlers)
        handler.Disconnect();
    signalHandlers.clear();
}

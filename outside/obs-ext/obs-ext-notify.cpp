#include "obs-ext-notify.h"

#include "obs-ext-media_p.h"

#include <cstring>

#include <callback/calldata.h>
#include <callback/proc.h>
#include <callback/signal.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Which groups of signals each source has declared, so that a second declaration (the studio's
// after an extended type's own) neither warns nor connects twice. The mark is a procedure of the
// source's own: it lives and goes with the source, so a source that takes a released one's place
// in memory starts unmarked, also when the released one declared again while it was destroyed.
enum SignalGroup { NotifyGroup, ImageStatusGroup, MediaGroup };
const char *const kMarks[] = {"tvc_ext_declared_notify", "tvc_ext_declared_image_status", "tvc_ext_declared_media"};
const char *const kMarkDeclarations[] = {"void tvc_ext_declared_notify()", "void tvc_ext_declared_image_status()",
                                         "void tvc_ext_declared_media()"};
std::mutex g_declaredMutex;

void markProcedure(void *, calldata_t *) {}

// True the first time the source declares the group.
bool firstDeclaration(obs_source_t *source, SignalGroup group)
{
    proc_handler_t *procedures = obs_source_get_proc_handler(source);
    if (!procedures)
        return false;
    std::lock_guard<std::mutex> lock(g_declaredMutex);
    calldata_t data = {};
    const bool marked = proc_handler_call(procedures, kMarks[group], &data);
    calldata_free(&data);
    if (marked)
        return false;
    proc_handler_add(procedures, kMarkDeclarations[group], markProcedure, nullptr);
    return true;
}

// The handlers every source's "source_notify" gets once it is declared.
std::mutex g_notifyHandlersMutex;
std::vector<std::pair<signal_callback_t, void *>> g_notifyHandlers;

// Declared on the source's first declaration or first raise, whichever comes first: most sources
// never raise it, and a declaration is parsed by libobs each time.
std::mutex g_notifyDeclareMutex;

void declareNotify(obs_source_t *source, signal_handler_t *handler)
{
    // Held until the handlers are connected, so that a raise on another thread meanwhile waits
    // rather than finds the signal without them.
    std::lock_guard<std::mutex> declaring(g_notifyDeclareMutex);
    if (!firstDeclaration(source, NotifyGroup))
        return;
    signal_handler_add(handler, "void source_notify(ptr source, int message, int sub_code)");
    std::lock_guard<std::mutex> lock(g_notifyHandlersMutex);
    for (const auto &[callback, data] : g_notifyHandlers)
        signal_handler_connect(handler, "source_notify", callback, data);
}

} // namespace

void obs_source_declare_notify_signals(obs_source_t *source, bool image_status)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    declareNotify(source, handler);
    if (image_status && firstDeclaration(source, ImageStatusGroup))
        signal_handler_add(handler, "void source_image_status(ptr source, bool image_status)");
}

void obs_ext_add_notify_handler(signal_callback_t callback, void *data)
{
    std::lock_guard<std::mutex> lock(g_notifyHandlersMutex);
    const std::pair<signal_callback_t, void *> entry(callback, data);
    if (callback && std::find(g_notifyHandlers.begin(), g_notifyHandlers.end(), entry) == g_notifyHandlers.end())
        g_notifyHandlers.push_back(entry);
}

void obs_ext_remove_notify_handler(signal_callback_t callback, void *data)
{
    std::lock_guard<std::mutex> lock(g_notifyHandlersMutex);
    g_notifyHandlers.erase(std::remove(g_notifyHandlers.begin(), g_notifyHandlers.end(),
                                       std::pair<signal_callback_t, void *>(callback, data)),
                           g_notifyHandlers.end());
}

namespace {

// libobs's own media signals after which the state is another; a restart starts playing.
const char *const kMediaStateSignals[] = {"media_play",    "media_pause", "media_restart",
                                          "media_started", "media_stopped", "media_ended"};

void raiseMediaStateChanged(void *, calldata_t *params)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    signal_handler_signal(handler, "media_state_changed", &data);
    calldata_free(&data);
}

} // namespace

void obs_source_declare_media_signals(obs_source_t *source)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler || !firstDeclaration(source, MediaGroup))
        return;
    signal_handler_add(handler, "void media_state_changed(ptr source)");
    signal_handler_add(handler, "void media_load(ptr source, bool load, bool is_open)");
    signal_handler_add(handler, "void media_properties_changed(ptr source)");
    signal_handler_add(handler, "void media_skipped(ptr source)");
    signal_handler_add(handler, "void network_changed(ptr source, bool network_off)");
    // The stock media source tells too little by its signals: its state is polled instead.
    const char *id = obs_source_get_unversioned_id(source);
    if (id && strcmp(id, "ffmpeg_source") == 0) {
        tvc_media_follow(source);
        return;
    }
    for (const char *name : kMediaStateSignals)
        signal_handler_connect(handler, name, raiseMediaStateChanged, nullptr);
}

void obs_source_signal_media_load(obs_source_t *source, bool load, bool is_open)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    calldata_set_bool(&data, "load", load);
    calldata_set_bool(&data, "is_open", is_open);
    signal_handler_signal(handler, "media_load", &data);
    calldata_free(&data);
}

void obs_source_signal_notify(obs_source_t *source, int message, int sub_code)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    declareNotify(source, handler);
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    calldata_set_int(&data, "message", message);
    calldata_set_int(&data, "sub_code", sub_code);
    signal_handler_signal(handler, "source_notify", &data);
    calldata_free(&data);
}

void obs_source_signal_image_status(obs_source_t *source, bool image_status)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    calldata_set_bool(&data, "image_status", image_status);
    signal_handler_signal(handler, "source_image_status", &data);
    calldata_free(&data);
}

#include "obs-ext-notify.h"

#include <callback/calldata.h>
#include <callback/signal.h>

void obs_source_declare_notify_signals(obs_source_t *source, bool image_status)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    signal_handler_add(handler, "void source_notify(ptr source, int message, int sub_code)");
    if (image_status)
        signal_handler_add(handler, "void source_image_status(ptr source, bool image_status)");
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
    if (!handler)
        return;
    signal_handler_add(handler, "void media_state_changed(ptr source)");
    signal_handler_add(handler, "void media_load(ptr source, bool load, bool is_open)");
    signal_handler_add(handler, "void media_properties_changed(ptr source)");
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

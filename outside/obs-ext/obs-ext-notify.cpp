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

/*
 * Declares four extra signals on libobs's global signal handler and raises them. Each raising
 * function packs its arguments into a calldata, passes it to raise and frees it afterwards.
 * obs_ext_declare_signals has to run while libobs is up and before anyone connects, since a signal
 * handler knows only declared names.
 */
#include "obs-ext-signals.h"

#include <callback/calldata.h>
#include <callback/signal.h>

namespace {

// The parameter names here are the keys under which the functions below store their values, so a
// rename has to be made in both places. The parentheses mark two joined literals as one
// declaration.
const char *const kSignalDecls[] = {
    "void device_rebuilt(string adapter_name, string dx_version)",
    ("void source_action_notify(ptr source, int message, string action_event_1, string action_event_2, "
     "string action_event_3, string action_event_target)"),
    "void engine_notify_signal(int notify_code)",
    "void analog_codec_notify(string codec, string encodeDecode, bool hw)",
};

// Lets listeners read a string without testing for null.
const char *text(const char *value)
{
    return value ? value : "";
}

// Without a running libobs there is no handler and the signal is dropped; the data stays the
// caller's to free.
void raise(const char *signal, calldata_t *data)
{
    if (signal_handler_t *handler = obs_get_signal_handler())
        signal_handler_signal(handler, signal, data);
}

} // namespace

void obs_ext_declare_signals(void)
{
    signal_handler_t *handler = obs_get_signal_handler();
    if (!handler)
        return;
    for (const char *decl : kSignalDecls)
        signal_handler_add(handler, decl);
}

void obs_ext_signal_device_rebuilt(const char *adapter_name, const char *dx_version)
{
    calldata_t data = {};
    calldata_set_string(&data, "adapter_name", text(adapter_name));
    calldata_set_string(&data, "dx_version", text(dx_version));
    raise("device_rebuilt", &data);
    calldata_free(&data);
}

void obs_ext_signal_source_action_notify(obs_source_t *source, int message, const char *event1, const char *event2,
                                         const char *event3, const char *target)
{
    calldata_t data = {};
    // Only the pointer is passed, without a reference, so a listener that keeps the source must
    // take its own.
    calldata_set_ptr(&data, "source", source);
    calldata_set_int(&data, "message", message);
    calldata_set_string(&data, "action_event_1", text(event1));
    calldata_set_string(&data, "action_event_2", text(event2));
    calldata_set_string(&data, "action_event_3", text(event3));
    calldata_set_string(&data, "action_event_target", text(target));
    raise("source_action_notify", &data);
    calldata_free(&data);
}

void obs_ext_signal_engine_notify(int notify_code)
{
    calldata_t data = {};
    calldata_set_int(&data, "notify_code", notify_code);
    raise("engine_notify_signal", &data);
    calldata_free(&data);
}

void obs_ext_signal_analog_codec(const char *codec, const char *encode_decode, bool hw)
{
    calldata_t data = {};
    calldata_set_string(&data, "codec", text(codec));
    calldata_set_string(&data, "encodeDecode", text(encode_decode));
    calldata_set_bool(&data, "hw", hw);
    raise("analog_codec_notify", &data);
    calldata_free(&data);
}

// A libobs plug-in of the studio's own kind: it reaches the studio's extension operations through
// frontkit's table, as the studio's plug-ins do. Tests load it into a running studio and call the
// functions exported below, each one operation of the table.
#include <obs-module.h>

#include "frontkit-callbacks.h"

OBS_DECLARE_MODULE()

bool obs_module_load(void)
{
    return true;
}

extern "C" {

// The video sequence of the broadcast on the maker's live service; -1 without the studio.
MODULE_EXPORT int tvc_frontkit_test_live_seq(void)
{
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    return callbacks ? callbacks->tvc_get_talvo_live_seq() : -1;
}

MODULE_EXPORT void tvc_frontkit_test_show_mobile_help(void)
{
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
        callbacks->tvc_show_mobile_source_help();
}

// A usage log of the kind with one field naming this plug-in.
MODULE_EXPORT void tvc_frontkit_test_send_usage(int type)
{
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
        callbacks->tvc_send_usage_by_type(type, {{QStringLiteral("plugin"), QStringLiteral("tvc-frontkit-test")}});
}

// Runs the channel login view over the main view; whether it was accepted.
MODULE_EXPORT bool tvc_frontkit_test_channel_login(quintptr value)
{
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    return callbacks && callbacks->tvc_channel_login_view(value, callbacks->tvc_get_main_view());
}
}

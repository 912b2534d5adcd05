/*
 * Turns a script event into a call of the source's own procedure, packing both texts into
 * calldata.
 */
#include "obs-ext-browser.h"

#include <callback/calldata.h>
#include <callback/proc.h>

void obs_source_dispatch_cef_js(obs_source_t *source, const char *event_name, const char *json)
{
    proc_handler_t *procedures = source ? obs_source_get_proc_handler(source) : nullptr;
    if (!procedures)
        return;
    calldata_t data = {};
    calldata_set_string(&data, "event", event_name ? event_name : "");
    calldata_set_string(&data, "json", json ? json : "");
    proc_handler_call(procedures, "dispatch_js_event", &data);
    // Setting the strings allocated the calldata's buffer, so it is freed here.
    calldata_free(&data);
}

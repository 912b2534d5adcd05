#pragma once
// Script events for the page of a browser source.
//
// Names: not in stock libobs 29.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// Hands the page of the browser source a script event of that name whose detail is the JSON
// text, through the source's procedure "void dispatch_js_event(string event, string json)"; a
// source without it, or a null one, ignores the call. Null texts go as empty ones.
OBS_EXT_API void obs_source_dispatch_cef_js(obs_source_t *source, const char *event_name, const char *json);

#ifdef __cplusplus
}
#endif

#pragma once
// The chat pages' message channel. Events go only to the page sinks that their owners added (the
// chat window adds its local pages); a page that no owner added (a remote page, a scene's browser
// source) gets none. Requests of the added pages reach the studio through the web hook.

#include "frontend_api_global.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*talvo_frontend_js_sink_cb)(const char *event_name, const char *json, void *private_data);
// The studio's handler of page requests; the returned text stays valid until the next call.
typedef const char *(*talvo_frontend_web_invoked_cb)(const char *json);

FRONTEND_API_EXPORT void talvo_frontend_add_js_sink(talvo_frontend_js_sink_cb sink, void *private_data);
FRONTEND_API_EXPORT void talvo_frontend_remove_js_sink(talvo_frontend_js_sink_cb sink, void *private_data);
// Hands the event to every added sink, on the calling thread.
FRONTEND_API_EXPORT void talvo_frontend_dispatch_js_event(const char *event_name, const char *json);

// Null removes the handler.
FRONTEND_API_EXPORT void talvo_frontend_set_web_invoked(talvo_frontend_web_invoked_cb handler);
// A request of an added page; "" without a handler.
FRONTEND_API_EXPORT const char *talvo_frontend_web_invoked(const char *json);

#ifdef __cplusplus
}
#endif

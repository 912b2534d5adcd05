#include "tvc-frontend-web.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Sink = std::pair<talvo_frontend_js_sink_cb, void *>;

std::mutex g_sinksMutex;
std::vector<Sink> g_sinks;
std::atomic<talvo_frontend_web_invoked_cb> g_webInvoked{nullptr};

} // namespace

extern "C" {

void talvo_frontend_add_js_sink(talvo_frontend_js_sink_cb sink, void *private_data)
{
    if (!sink)
        return;
    std::lock_guard<std::mutex> lock(g_sinksMutex);
    if (std::find(g_sinks.begin(), g_sinks.end(), Sink(sink, private_data)) == g_sinks.end())
        g_sinks.emplace_back(sink, private_data);
}

void talvo_frontend_remove_js_sink(talvo_frontend_js_sink_cb sink, void *private_data)
{
    std::lock_guard<std::mutex> lock(g_sinksMutex);
    g_sinks.erase(std::remove(g_sinks.begin(), g_sinks.end(), Sink(sink, private_data)), g_sinks.end());
}

void talvo_frontend_dispatch_js_event(const char *event_name, const char *json)
{
    if (!event_name || !json)
        return;
    // A copy, so that a sink may add or remove sinks.
    std::vector<Sink> sinks;
    {
        std::lock_guard<std::mutex> lock(g_sinksMutex);
        sinks = g_sinks;
    }
    for (const Sink &sink : sinks)
        sink.first(event_name, json, sink.second);
}

void talvo_frontend_set_web_invoked(talvo_frontend_web_invoked_cb handler)
{
    g_webInvoked = handler;
}

const char *talvo_frontend_web_invoked(const char *json)
{
    talvo_frontend_web_invoked_cb handler = g_webInvoked.load();
    return handler && json ? handler(json) : "";
}

} // extern "C"

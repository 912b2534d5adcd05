// A libobs plug-in built against the studio's frontend API library: in obs_module_load it adds a
// tools entry and two event callbacks and a save callback, and it records what reaches them.
// The frontend API test loads copies of it through the studio's module loading and reads the
// record through the functions exported below.
#include <obs-module.h>

#include "tvc-frontend-api.h"

#include <string>

OBS_DECLARE_MODULE()

namespace {

std::string g_record;
bool g_sawMainWindow = false;

void record(const std::string &text)
{
    if (!g_record.empty())
        g_record += ' ';
    g_record += text;
}

void eventA(enum obs_frontend_event event, void *)
{
    record("A" + std::to_string(event));
}

void eventB(enum obs_frontend_event event, void *)
{
    record("B" + std::to_string(event));
}

void saved(obs_data_t *data, bool saving, void *)
{
    if (saving)
        obs_data_set_string(data, "tvc-test-plugin", "kept");
    record(saving ? "save" : "load");
}

void toolsEntry(void *)
{
    record("tools");
}

} // namespace

bool obs_module_load(void)
{
    g_sawMainWindow = obs_frontend_get_main_window() != nullptr;
    obs_frontend_add_tools_menu_item(obs_module_name(), toolsEntry, nullptr);
    obs_frontend_add_event_callback(eventA, nullptr);
    obs_frontend_add_event_callback(eventB, nullptr);
    obs_frontend_add_save_callback(saved, nullptr);
    return true;
}

void obs_module_unload(void)
{
    obs_frontend_remove_event_callback(eventA, nullptr);
    obs_frontend_remove_event_callback(eventB, nullptr);
    obs_frontend_remove_save_callback(saved, nullptr);
}

// The module's name is its file name, so that each copy's entry can be told apart.
MODULE_EXPORT const char *obs_module_name(void)
{
    return obs_get_module_file_name(obs_current_module());
}

extern "C" {

// What the callbacks got since the last call, blank-separated ("B8 A8", "tools", "save"); cleared.
MODULE_EXPORT const char *tvc_test_plugin_take_record(void)
{
    static std::string taken;
    taken = g_record;
    g_record.clear();
    return taken.c_str();
}

MODULE_EXPORT bool tvc_test_plugin_saw_main_window(void)
{
    return g_sawMainWindow;
}

// A tools entry added by the plug-in after its loading is over.
MODULE_EXPORT void *tvc_test_plugin_add_late_entry(const char *name)
{
    return obs_frontend_add_tools_menu_qaction(name);
}
}

// A libobs module from outside the program that registers one source type; the module test
// copies it into a folder of its own.
#include <obs-module.h>

OBS_DECLARE_MODULE()

namespace {
int g_data;
}

bool obs_module_load(void)
{
    obs_source_info info = {};
    info.id = "tvc_outside_type";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.get_name = [](void *) { return "Outside type"; };
    info.create = [](obs_data_t *, obs_source_t *) { return static_cast<void *>(&g_data); };
    info.destroy = [](void *) {};
    obs_register_source(&info);
    return true;
}

// A plug-in lab for the tests: a libobs module that registers one source type.
#include <obs-module.h>

OBS_DECLARE_MODULE()

namespace {

const char *sourceName(void *)
{
    return "Laboratory test source";
}

void *sourceCreate(obs_data_t *, obs_source_t *)
{
    static int instance;
    return &instance;
}

void sourceDestroy(void *) {}

} // namespace

bool obs_module_load(void)
{
    obs_source_info info = {};
    info.id = "laboratory_test_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = 0;
    info.get_name = sourceName;
    info.create = sourceCreate;
    info.destroy = sourceDestroy;
    obs_register_source(&info);
    return true;
}

// A libobs module that is no part of the product: it loads and registers nothing. The start-up
// test copies it into a folder of its own under the names it needs.
#include <obs-module.h>

OBS_DECLARE_MODULE()

bool obs_module_load(void)
{
    return true;
}

MODULE_EXPORT const char *obs_module_name(void)
{
    return "Outside Test Module";
}

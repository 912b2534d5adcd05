// A libobs module beside the browser plug-in that records whether anything loaded it.

#include <obs-module.h>

#include <cstdlib>

OBS_DECLARE_MODULE()

bool obs_module_load(void)
{
    ::setenv("TVC_DECOY_MODULE_LOADED", "1", 1);
    return true;
}

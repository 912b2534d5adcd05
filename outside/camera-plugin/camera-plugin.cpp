// The camera plug-in "win-dshow": the camera source and the virtual camera output. The studio
// enables its camera operations through the private data's "vcamEnabled" when the camera
// library lies in this plug-in's data folder.
#include "dshow-input.h"
#include "virtualcam-output.h"

#include <obs-module.h>
#include <util/platform.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("win-dshow", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
    return "Camera plug-in: the camera source and the virtual camera output";
}

bool obs_module_load(void)
{
    register_virtualcam_output();
    register_dshow_input();
    char *library = obs_module_file("talvo-virtualcam-module64.so");
    const bool installed = library && os_file_exists(library);
    bfree(library);
    obs_data_t *priv = obs_get_private_data();
    if (priv) {
        obs_data_set_bool(priv, "vcamEnabled", installed);
        obs_data_release(priv);
    }
    blog(LOG_INFO, "[vcam] Camera library %s.", installed ? "found" : "missing");
    return true;
}

void obs_module_unload(void)
{
    join_dshow_session_reapers();
}

// The module of the HEVC encoder talvo_x265.
#include "talvo-x265-encoder.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

TVC_MODULE_FRAME("x265 based encoder")
TVC_MODULE_LOCALE_EXPORTS

bool obs_module_load(void)
{
    tvc_encoder_ext_info ext = {};
    ext.get_props_params = tvc_x265_props_params;
    tvc_register_encoder_ext(&tvc_x265_encoder_info(), &ext);
    return true;
}

#pragma once
// The HEVC encoder talvo_x265 on x265: settings onto x265's parameters, headers and SEI kept apart,
// each batch of NAL units one libobs packet. The packet data stays valid until the next encode.

#include <obs.h>

// The stock record of the encoder (a static that lives as long as the library).
const obs_encoder_info &tvc_x265_encoder_info();
// The extension slot: the summary of the encoder's settings (a new object the caller releases).
obs_data_t *tvc_x265_props_params(void *data);

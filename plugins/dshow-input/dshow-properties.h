#pragma once
// The camera source's properties view: devices, the device dialogs' buttons, the custom
// resolution, rate and format lists filled from the selected device's capabilities, and audio.
#include <obs.h>

namespace dshowinput {

class DShowInput;

// input is null for the type's own properties.
obs_properties_t *GetProperties(DShowInput *input);

} // namespace dshowinput

#pragma once
// The item transform that Reset Transform and the fit and stretch actions start from.

#include <obs.h>

// At the canvas origin, unscaled, unrotated, aligned top-left, with the given bounds centred.
inline obs_transform_info tvc_plain_transform(obs_bounds_type boundsType, float boundsCX, float boundsCY)
{
    obs_transform_info info = {};
    vec2_set(&info.pos, 0.0f, 0.0f);
    vec2_set(&info.scale, 1.0f, 1.0f);
    info.rot = 0.0f;
    info.alignment = OBS_ALIGN_TOP | OBS_ALIGN_LEFT;
    info.bounds_type = boundsType;
    info.bounds_alignment = OBS_ALIGN_CENTER;
    vec2_set(&info.bounds, boundsCX, boundsCY);
    return info;
}

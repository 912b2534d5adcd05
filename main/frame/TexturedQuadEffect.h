#pragma once
// The effect text of a textured quad that the preview's overlays and the main window's plain
// program draw use: one vertex shader, one clamped sampler of the given filter, and the caller's
// pixel shader.

#include <string>

// The text for gs_effect_create: "uniform float4x4 ViewProj; uniform texture2d image;", a sampler
// "tex_sampler" (filter "Point" or "Linear", clamped), struct VertInOut and VSDefault, then
// pixelCode, which defines "float4 PSDraw(VertInOut vert_in) : TARGET" (and what it needs),
// drawn by technique "Draw".
std::string TexturedQuadEffect(const char *filter, const char *pixelCode);

/*
 * Builds effect source by joining fixed text around the caller's filter name and pixel shader.
 * Both arguments must be non-null C strings and are inserted unchecked.
 */
#include "TexturedQuadEffect.h"

std::string TexturedQuadEffect(const char *filter, const char *pixelCode)
{
    std::string text = R"(
uniform float4x4 ViewProj;
uniform texture2d image;

sampler_state tex_sampler {
    Filter   = )";
    text += filter;
    text += R"(;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VertInOut {
    float4 pos : POSITION;
    float2 uv  : TEXCOORD0;
};

VertInOut VSDefault(VertInOut vert_in)
{
    VertInOut vert_out;
    vert_out.pos = mul(float4(vert_in.pos.xyz, 1.0), ViewProj);
    vert_out.uv  = vert_in.uv;
    return vert_out;
}
)";
    // Placed after the sampler and VertInOut, which it may use, and before the technique that
    // names PSDraw.
    text += pixelCode;
    text += R"(
technique Draw
{
    pass
    {
        vertex_shader = VSDefault(vert_in);
        pixel_shader  = PSDraw(vert_in);
    }
}
)";
    return text;
}

#pragma once
// Turns the captured frame into the render engine's input texture: on the GPU through the
// format-convert pass (the default), or on the CPU through the video rescaler into a BGRA
// texture, when "cam_session_test.json" in the resource path asks for it or, unless it asks
// otherwise, when the device is a software rasterizer (its shading is processor time too, and
// libswscale's slices convert a frame several times faster).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct render_frame_info;
struct TVCRenderData;
class TVCFormatConvertPass;
class TVCTexture2D;
class TVCVideoRescaler;

class TVCFormatConvert {
public:
    TVCFormatConvert(TVCRenderData *renderData, const std::string &resourcePath);
    ~TVCFormatConvert();
    TVCFormatConvert(const TVCFormatConvert &) = delete;
    TVCFormatConvert &operator=(const TVCFormatConvert &) = delete;

    bool CheckGpu();
    bool Convert(const render_frame_info *info, TVCTexture2D *target);
    bool UsesGpu() const { return use_gpu != 0; }
    // The BGRA picture the last Convert made on the processor (null after a GPU conversion or a
    // failure), valid until the next Convert; its rows bottom-up when `bottomUp`.
    const std::uint8_t *CpuFrame(int &width, int &height, int &pitch, bool &bottomUp) const;
    // Whether ConvertToMemory takes this frame: the processor path and a format it converts
    // itself (NV12, I420).
    bool ConvertsToMemory(const render_frame_info *info);
    // The frame as BGRA rows straight into memory (top row first, upside down when `flip`,
    // mirrored when `mirror`), with no texture on the way.
    bool ConvertToMemory(const render_frame_info *info, std::uint8_t *pixels, int pitch, bool flip, bool mirror);
    // Mesa's llvmpipe, softpipe and the like, by the device's name.
    static bool IsSoftwareRasterizer(const std::u16string &adapterName);

private:
    bool ConvertOnCpu(const render_frame_info *info, TVCTexture2D *target);
    void NoteFormat(std::int32_t format);
    void CheckDevice();

    const std::int32_t cpu_format;
    TVCRenderData *render_data;
    std::int32_t use_gpu = 1;
    bool configured = false;   // the file chose the path
    bool deviceChecked = false;
    std::unique_ptr<TVCVideoRescaler> rescaler;
    std::unique_ptr<TVCFormatConvertPass> gpu_pass;
    std::unique_ptr<TVCTexture2D> cpu_texture;
    std::int32_t last_format = -1;
    int colorDetails = -1; // range and matrix the rescaler was given
    std::vector<std::uint8_t> cpu_pixels; // NV12 and I420 frames converted here
    const std::uint8_t *cpu_frame = nullptr;
    int cpu_width = 0, cpu_height = 0, cpu_pitch = 0;
    bool cpu_bottom_up = false;
    std::string resource_path;
};

#pragma once
// Lists the machine's graphics devices once, when made: EGL devices on which an OpenGL 4.5 core
// context can be made, each with its renderer name, a stable synthetic LUID and the monitors
// of the X display (RandR), and logs a description of each.

#include <cstdint>
#include <string>
#include <vector>

struct TVCAdapterEntry {
    std::int32_t index = 0;       // position among the EGL devices
    std::string description;      // GL_RENDERER
    std::string outputs;
    std::uint32_t luidLow = 0;
    std::int32_t luidHigh = 0;
    void *device = nullptr;       // EGLDeviceEXT
};

class TVCGraphicsMgr {
public:
    TVCGraphicsMgr();

    std::int32_t GetFirstAdapterIndex() const;
    std::string GetFirstAdapterName() const;
    const std::vector<TVCAdapterEntry> &Adapters() const { return adapters; }

    // The text of the X display's monitors: "(1) pos = {x, y} size = {w, h} attached = 1 " ...
    static std::string DescribeOutputs();

private:
    void ListAdapters();
    std::vector<TVCAdapterEntry> adapters;
};

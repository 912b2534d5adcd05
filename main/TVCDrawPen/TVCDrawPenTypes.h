#pragma once
// The draw pen's tools, shapes, colours, widths and its canvas point.

#include <cstdint>

enum DrawType : int32_t { Pen = 0, Highlighter = 1, GlowPen = 2, Shape = 3, Rubber = 4 };

enum ShapeType : uint32_t { Arrow = 0, Line = 1, Rectangle = 2, Ellipse = 3, Triangle = 4 };

// Packed colours, red in the lowest byte and alpha in the highest.
constexpr uint32_t kDrawPenColors[12] = {0xFFD8F706, 0xFFF7A501, 0xFFFF5F3C, 0xFF6FD96F, 0xFF000000, 0xFFFFFFFF,
                                         0xFF4D4DFF, 0xFF6513F6, 0xFFAC40FC, 0xFFF606DB, 0xFF3DF1FE, 0xFF25ADFC};
constexpr int32_t kDrawPenLineWidths[5] = {4, 8, 10, 14, 18};
constexpr const char *kDrawPenShapeTips[5] = {"drawpen.toolbar.arrow.toolTip", "drawpen.toolbar.line.toolTip",
                                              "drawpen.toolbar.rect.toolTip", "drawpen.toolbar.round.toolTip",
                                              "drawpen.toolbar.triangle.toolTip"};

// A point in canvas (base video) pixels.
struct TVCDrawPenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

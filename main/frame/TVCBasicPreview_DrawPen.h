#pragma once
// What the preview hands to the draw pen and reads of it: its mode, its strokes and its cursor.

#include <graphics/vec2.h>

#include <QPixmap>

class TVCDrawPenView;

namespace tvc_drawpen {

bool isDrawPenMode(TVCDrawPenView *bar);
void press(const vec2 &canvasPoint);
void move(const vec2 &canvasPoint);
void release(const vec2 &canvasPoint);
bool strokeInProgress();
bool isDrawVisible();
bool isPointInCanvas(const vec2 &canvasPoint);
QPixmap cursorPixmap();
// 0 pen, 1 highlighter, 2 glow pen, 3 shape, 4 eraser.
int drawType();

} // namespace tvc_drawpen

// The preview's calls into the draw pen.
#include "TVCBasicPreview_DrawPen.h"

#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenView.h"

namespace tvc_drawpen {

namespace {

// Carries both canvas coordinates over unchanged into the point type the data manager takes.
TVCDrawPenPoint toPoint(const vec2 &point)
{
    return {point.x, point.y};
}

} // namespace

// A null bar counts as pen mode off, so the caller need not test it.
bool isDrawPenMode(TVCDrawPenView *bar)
{
    return bar && bar->IsDrawPenMode();
}

// The preview passes points straight from ToCanvasPoint, neither rounded nor clamped, so a stroke
// may start or run outside the canvas.
void press(const vec2 &point)
{
    TVCDrawPenDataMgr::instance()->MousePressed(toPoint(point));
}

void move(const vec2 &point)
{
    TVCDrawPenDataMgr::instance()->MouseMoved(toPoint(point));
}

void release(const vec2 &point)
{
    TVCDrawPenDataMgr::instance()->MouseReleased(toPoint(point));
}

bool strokeInProgress()
{
    return TVCDrawPenDataMgr::instance()->IsPressInCanvas();
}

bool isDrawVisible()
{
    return TVCDrawPenDataMgr::instance()->IsDrawVisible();
}

bool isPointInCanvas(const vec2 &point)
{
    return TVCDrawPenDataMgr::instance()->IsPointInCanvas(toPoint(point));
}

QPixmap cursorPixmap()
{
    return TVCDrawPenDataMgr::instance()->GetCursorPixmap();
}

int drawType()
{
    return TVCDrawPenDataMgr::instance()->GetDrawType();
}

} // namespace tvc_drawpen

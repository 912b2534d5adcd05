// The preview's calls into the draw pen.
#include "TVCBasicPreview_DrawPen.h"

#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenView.h"

// The draw pen keeps no strokes yet: while it has none of its own, its mode is the bar's state,
// its canvas the video size, and presses, moves and releases draw nothing.
namespace tvc_drawpen {

bool isDrawPenMode(TVCDrawPenView *bar)
{
    return bar && bar->isVisible() && bar->IsActive();
}

void press(const vec2 &) {}

void move(const vec2 &) {}

void release(const vec2 &) {}

bool strokeInProgress()
{
    return false;
}

bool isDrawVisible()
{
    return true;
}

bool isPointInCanvas(const vec2 &point)
{
    const TVCDrawPenDataMgr *pen = TVCDrawPenDataMgr::instance();
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= float(pen->canvasWidth())
           && point.y <= float(pen->canvasHeight());
}

QPixmap cursorPixmap()
{
    return QPixmap();
}

int drawType()
{
    return 0;
}

} // namespace tvc_drawpen

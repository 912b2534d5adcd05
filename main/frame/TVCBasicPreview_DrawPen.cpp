// The preview's calls into the draw pen.
#include "TVCBasicPreview_DrawPen.h"

#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenView.h"

// least form until feat2 lands: TVCDrawPenView::IsDrawPenMode and TVCDrawPenDataMgr's
// MousePressed, MouseMoved, MouseReleased, IsDrawVisible, IsPointInCanvas, GetCursorPixmap and
// GetDrawType replace these bodies.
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

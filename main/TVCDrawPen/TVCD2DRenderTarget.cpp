/*
 * Paints strokes into a picture in memory and copies the changed tiles to a libobs texture in a
 * separate step. DrawCurve, DrawShape and Erase all end in Show, which compares the new outline
 * with the one shown last and repaints just the difference. A batch instead runs BeginDraw, any
 * number of strokes, then EndDraw, and forgets the outline shown. Both paths add what they painted
 * to pending, which Upload empties into the texture. The size of the picture, the texture and the
 * three tile areas must stay the same, so they are made together.
 */
#include "TVCD2DRenderTarget.h"

#include "TVCDrawPenDataMgr.h"

#include "obs-ext-canvas.h"

#include <QRegion>

#include <obs.h>
#include <util/profiler.h>

#include <algorithm>

namespace {

bool sameElement(const QPainterPath::Element &a, const QPainterPath::Element &b)
{
    return a.type == b.type && a.x == b.x && a.y == b.y;
}

// When one path is the beginning of the other, the result is the shorter count: 5 shared elements
// against 7 give 5.
int firstDifference(const QPainterPath &a, const QPainterPath &b)
{
    const int n = std::min(a.elementCount(), b.elementCount());
    int i = 0;
    while (i < n && sameElement(a.elementAt(i), b.elementAt(i)))
        ++i;
    return i;
}

bool samePath(const QPainterPath &a, const QPainterPath &b)
{
    return a.elementCount() == b.elementCount() && firstDifference(a, b) == a.elementCount();
}

// Every piece of the path (a move, a line or a curve, with the point it starts from) that ends at
// element from or later, by the bounds of its points grown by margin: a curve stays inside its
// control points.
void addPieces(TVCDrawPenArea &area, const QPainterPath &path, int from, double margin)
{
    const int n = path.elementCount();
    QPointF start;
    for (int i = 0; i < n;) {
        const QPainterPath::Element e = path.elementAt(i);
        int last = i;
        qreal left = e.x, right = e.x, top = e.y, bottom = e.y;
        if (e.type != QPainterPath::MoveToElement) {
            // QPainterPath stores a cubic curve as three elements, the first control point and two
            // data elements, so the piece ends two elements further on.
            if (e.type == QPainterPath::CurveToElement)
                last = std::min(i + 2, n - 1);
            left = std::min(left, start.x());
            right = std::max(right, start.x());
            top = std::min(top, start.y());
            bottom = std::max(bottom, start.y());
            for (int k = i + 1; k <= last; ++k) {
                const QPainterPath::Element c = path.elementAt(k);
                left = std::min(left, c.x);
                right = std::max(right, c.x);
                top = std::min(top, c.y);
                bottom = std::max(bottom, c.y);
            }
        }
        // The test is on the piece's last element: with from at 4, a curve in elements 3 to 5 is
        // still added. A from of -1 takes the whole path.
        if (last >= from)
            area.add(QRectF(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin)));
        const QPainterPath::Element end = path.elementAt(last);
        start = QPointF(end.x, end.y);
        i = last + 1;
    }
}

// How far from its outline's points a stroke's pixels and its passes' reach.
double marginOf(double width, int reach)
{
    // Half the width, the square cap's corner beyond it, antialiasing and the glow.
    return width * 0.75 + 3.0 + reach;
}

} // namespace

TVCDrawPenDevice &TVCDrawPenDevice::instance()
{
    static TVCDrawPenDevice device;
    return device;
}

bool TVCDrawPenDevice::Create()
{
    if (!obs_initialized()) {
        ready = false;
        return false;
    }
    luid = gs_adapter_get_luid();
    ready = true;
    return true;
}

void TVCDrawPenDevice::Reset()
{
    if (!ready)
        return;
    ready = false;
    luid = 0;
}

bool TVCDrawPenDevice::Recreate()
{
    // If libobs is not running, the device stays not ready with a luid of 0.
    Reset();
    return Create();
}

TVCD2DRenderTarget::~TVCD2DRenderTarget()
{
    Destroy();
}

void TVCD2DRenderTarget::Destroy()
{
    // The painter must let go of the picture before Create replaces it or the destructor frees it.
    if (painter.isActive())
        painter.end();
    // The texture can be freed just while libobs runs; after its shutdown the pointer is dropped
    // without a call.
    if (texture && obs_initialized()) {
        obs_enter_graphics();
        gs_texture_destroy(texture);
        obs_leave_graphics();
    }
    texture = nullptr;
    ready = false;
}

bool TVCD2DRenderTarget::Create()
{
    const auto [cx, cy] = TVCDrawPenDataMgr::instance()->GetCanvasSize();
    return Create(cx, cy);
}

bool TVCD2DRenderTarget::Create(uint32_t cx, uint32_t cy)
{
    if (!cx || !cy || !obs_initialized())
        return false;
    Destroy();
    image = QImage(int(cx), int(cy), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The picture has 4 bytes per pixel and so no padding between rows, which lets its bits serve
    // directly as the texture's first content.
    const uint8_t *bits = image.constBits();
    obs_enter_graphics();
    texture = gs_texture_create(cx, cy, GS_BGRA, 1, &bits, 0);
    obs_leave_graphics();
    // An area ignores another of a different canvas size when added, so all three are made again
    // at the new size along with the picture.
    drawing = TVCDrawPenArea(image.size());
    shownArea = TVCDrawPenArea(image.size());
    pending = TVCDrawPenArea(image.size());
    shown.reset();
    ready = texture != nullptr;
    return ready;
}

void TVCD2DRenderTarget::EnsureSize(uint32_t width, uint32_t height)
{
    uint32_t cx = 0, cy = 0;
    if (texture) {
        obs_enter_graphics();
        cx = gs_texture_get_width(texture);
        cy = gs_texture_get_height(texture);
        obs_leave_graphics();
    }
    // Without a texture both sizes are still 0, so a real size leads to Create.
    if (cx != width || cy != height)
        Create(width, height);
}

TVCDrawPenArea TVCD2DRenderTarget::AreaOf(const TVCDrawPenGeometry &geometry, double width, int reach) const
{
    TVCDrawPenArea area(image.size());
    const double margin = marginOf(width, reach);
    addPieces(area, geometry.path, -1, margin);
    addPieces(area, geometry.head, -1, margin);
    return area;
}

TVCDrawPenArea TVCD2DRenderTarget::DrawCurve(const TVCDrawPenPoints &points, uint32_t color, int width, bool round,
                                             int extraWidth, const TVCDrawPenReach &reach)
{
    if (!ready || points.empty())
        return TVCDrawPenArea(image.size());
    return Show(tvc_drawpen_curve_geometry(points), Look{color, double(width + extraWidth), round, reach});
}

TVCDrawPenArea TVCD2DRenderTarget::DrawShape(const TVCDrawPenPoints &points, uint32_t shapeType, uint32_t color,
                                             int width, const TVCDrawPenReach &reach)
{
    if (!ready || points.size() < 2)
        return TVCDrawPenArea(image.size());
    return Show(tvc_drawpen_build_geometry(points, Shape, shapeType, width), Look{color, double(width), true, reach});
}

TVCDrawPenArea TVCD2DRenderTarget::Erase()
{
    return Show(nullptr, Look());
}

TVCDrawPenArea TVCD2DRenderTarget::Show(const TVCDrawPenGeometryPtr &geometry, const Look &look)
{
    TVCDrawPenArea area(image.size());
    if (!ready)
        return area;
    // Comparing outlines is enough only while colour, width, style and reach are unchanged; any
    // other look alters pixels along the whole stroke.
    if (shown && geometry && look == shownLook) {
        // A stroke in progress grows at its end: only its pieces from the first that differs on
        // (and the one before, whose end becomes a joint) change.
        const double margin = marginOf(look.width, look.reach.pixels);
        // With 5 old elements and 7 new ones that share the first 5, from is 4: the pieces ending
        // at elements 4, 5 and 6 are repainted. The old path's pieces are added too, so that
        // pixels it alone covered are cleared.
        const int from = firstDifference(shown->path, geometry->path) - 1;
        if (!samePath(shown->path, geometry->path)) {
            addPieces(area, shown->path, from, margin);
            addPieces(area, geometry->path, from, margin);
        }
        if (!samePath(shown->head, geometry->head)) {
            addPieces(area, shown->head, -1, margin);
            addPieces(area, geometry->head, -1, margin);
        }
    } else {
        // A new look, an erase or the first stroke after a batch clears everything that was shown
        // and paints the new outline in full.
        area.add(shownArea);
        if (geometry)
            area.add(AreaOf(*geometry, look.width, look.reach.pixels));
    }
    shown = geometry;
    shownLook = look;
    if (area.isEmpty())
        return area;

    // Paint is given the whole geometry, but the clip set here keeps it to the cleared tiles, so
    // antialiased edges elsewhere are not blended a second time.
    BeginPainting(area);
    if (geometry)
        Paint(*geometry, look.color, look.width, look.round);
    painter.end();
    pending.add(area);
    // Worked out afresh from the whole outline rather than merged, so tiles that the stroke has
    // left are no longer counted as held.
    shownArea = geometry ? AreaOf(*geometry, look.width, look.reach.pixels) : TVCDrawPenArea(image.size());
    return area;
}

bool TVCD2DRenderTarget::BeginDraw(const TVCDrawPenArea &area)
{
    if (!ready || painter.isActive())
        return false;
    // The old shownArea has to be joined in before it is replaced below, or the previous drawing
    // would remain outside the new batch's area.
    drawing = area;
    drawing.add(shownArea);
    // A batch has no single outline to compare with, so the next Show takes its full repaint
    // branch.
    shown.reset();
    shownArea = area;
    BeginPainting(drawing);
    return true;
}

void TVCD2DRenderTarget::DrawStroke(const TVCDrawPenGeometry *geometry, uint32_t color, int width,
                                    const char *profilerName, bool round, int extraWidth)
{
    // Strokes outside a BeginDraw and EndDraw pair are ignored, as are null geometries.
    if (!painter.isActive() || !geometry)
        return;
    if (profilerName)
        profile_start(profilerName);
    Paint(*geometry, color, double(width + extraWidth), round);
    if (profilerName)
        profile_end(profilerName);
}

void TVCD2DRenderTarget::DrawArrowStroke(const TVCDrawPenGeometry *geometry, uint32_t color, int width,
                                         const char *profilerName, int extraWidth)
{
    // The head is filled before the shaft and the head are stroked.
    DrawStroke(geometry, color, width, profilerName, true, extraWidth);
}

TVCDrawPenArea TVCD2DRenderTarget::EndDraw()
{
    if (!painter.isActive())
        return TVCDrawPenArea(image.size());
    // Ending the painter also lets the next BeginDraw or Show start one, since BeginDraw refuses
    // while a painter is active.
    painter.end();
    pending.add(drawing);
    TVCDrawPenArea drawn = drawing;
    drawing.clear();
    return drawn;
}

// The painter on the picture, the area cleared and the only part it paints.
void TVCD2DRenderTarget::BeginPainting(const TVCDrawPenArea &area)
{
    const TVCDrawPenRects rects = area.rects();
    painter.begin(&image);
    // Source mode overwrites the pixels; with SourceOver, filling with transparent would leave the
    // old ones as they were.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &rect : rects)
        painter.fillRect(rect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A rectangle clips far faster than a region.
    if (rects.size() == 1) {
        painter.setClipRect(rects.front());
    } else {
        QRegion clip;
        for (const QRect &rect : rects)
            clip += rect;
        painter.setClipRegion(clip);
    }
}

void TVCD2DRenderTarget::Paint(const TVCDrawPenGeometry &geometry, uint32_t color, double width, bool round)
{
    // The style pens are shared constants, so colour and width go on a copy.
    QPen pen = round ? roundStyle : flatStyle;
    pen.setColor(tvc_drawpen_color(color));
    pen.setWidthF(width);
    tvc_drawpen_paint(painter, geometry, pen);
}

void TVCD2DRenderTarget::Upload()
{
    if (!texture || pending.isEmpty())
        return;
    // Each rectangle through a texture of its own size into the canvas-sized one: the rest of
    // the texture holds the picture already.
    const TVCDrawPenRects rects = pending.rects();
    pending.clear();
    obs_enter_graphics();
    for (const QRect &rect : rects) {
        // The copy packs the rectangle's rows together, so its bits match a texture of the
        // rectangle's own width; a pointer into the full picture would step by the canvas width
        // instead. The rectangles come already cut to the canvas.
        const QImage part = image.copy(rect);
        const uint8_t *bits = part.constBits();
        gs_texture_t *piece = gs_texture_create(uint32_t(rect.width()), uint32_t(rect.height()), GS_BGRA, 1, &bits, 0);
        if (!piece)
            continue;
        gs_copy_texture_region(texture, uint32_t(rect.x()), uint32_t(rect.y()), piece, 0, 0, uint32_t(rect.width()),
                               uint32_t(rect.height()));
        gs_texture_destroy(piece);
    }
    obs_leave_graphics();
}

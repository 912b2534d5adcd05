#pragma once
// Where the draw pen's strokes are rasterised: a premultiplied picture of the canvas size, painted
// with QPainter, and the libobs texture that holds the same picture for the passes. Only the part
// of the canvas that a drawing changed is painted and uploaded, so a stroke in progress costs its
// last few segments rather than the canvas. TVCDrawPenDevice is the graphics adapter libobs
// renders on, which the texture belongs to.

#include "TVCDrawPenArea.h"
#include "TVCDrawPenGeometry.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <graphics/graphics.h>

#include <atomic>
#include <cstdint>

class TVCDrawPenDevice {
public:
    static TVCDrawPenDevice &instance();

    // Takes libobs's adapter; false while libobs does not run.
    bool Create();
    void Reset();
    bool Recreate();
    bool IsReady() const { return ready; }
    uint64_t GetLuid() const { return luid; }

private:
    TVCDrawPenDevice() = default;
    std::atomic<bool> ready{false};
    std::atomic<uint64_t> luid{0};
};

// What the passes after a drawing read around its outline: how far out (pixels) and in which
// colour the glow is; a drawing with another reach or colour changes all of its pixels.
struct TVCDrawPenReach {
    int pixels = 0;
    uint32_t glowColor = 0;
};

class TVCD2DRenderTarget {
public:
    TVCD2DRenderTarget() = default;
    ~TVCD2DRenderTarget();
    TVCD2DRenderTarget(const TVCD2DRenderTarget &) = delete;
    TVCD2DRenderTarget &operator=(const TVCD2DRenderTarget &) = delete;

    // (Re)makes the picture and its texture at the manager's canvas size, cleared; false for a
    // size of 0 or without libobs.
    bool Create();
    // Create when the texture's size is not width x height.
    void EnsureSize(uint32_t width, uint32_t height);
    bool IsReady() const { return ready; }
    gs_texture_t *GetObsTexture() const { return texture; }
    QSize GetSize() const { return image.size(); }
    // The tiles that hold anything of the picture.
    const TVCDrawPenArea &ShownArea() const { return shownArea; }

    // The stroke in progress, painted where it differs from the one painted last; the part of the
    // canvas that changed, the reach included (nothing without a picture or points).
    TVCDrawPenArea DrawCurve(const TVCDrawPenPoints &points, uint32_t color, int width, bool round, int extraWidth,
                             const TVCDrawPenReach &reach);
    TVCDrawPenArea DrawShape(const TVCDrawPenPoints &points, uint32_t shapeType, uint32_t color, int width,
                             const TVCDrawPenReach &reach);
    // Takes the painted stroke away; the part of the canvas that changed.
    TVCDrawPenArea Erase();

    // A batch of strokes drawn afresh: BeginDraw clears the picture where the last drawing lay and
    // within area, which the batch's strokes keep inside; EndDraw gives what changed. False
    // without a picture.
    bool BeginDraw(const TVCDrawPenArea &area);
    void DrawStroke(const TVCDrawPenGeometry *geometry, uint32_t color, int width, const char *profilerName, bool round,
                    int extraWidth);
    void DrawArrowStroke(const TVCDrawPenGeometry *geometry, uint32_t color, int width, const char *profilerName,
                         int extraWidth);
    TVCDrawPenArea EndDraw();

    // Inside the graphics context: the texture takes what was painted since the last upload.
    // The drawings above only paint, so that their callers hold the context once for the
    // upload and the passes.
    void Upload();

    // The tiles that a stroke of the geometry, width and reach paints or passes change.
    TVCDrawPenArea AreaOf(const TVCDrawPenGeometry &geometry, double width, int reach) const;

    // The pens of the two styles, without colour and width.
    const QPen roundStyle = tvc_drawpen_style(true);
    const QPen flatStyle = tvc_drawpen_style(false);

private:
    struct Look {
        uint32_t color = 0;
        double width = 0;
        bool round = true;
        TVCDrawPenReach reach;
        bool operator==(const Look &other) const
        {
            return color == other.color && width == other.width && round == other.round
                   && reach.pixels == other.reach.pixels && reach.glowColor == other.reach.glowColor;
        }
    };
    bool Create(uint32_t width, uint32_t height);
    TVCDrawPenArea Show(const TVCDrawPenGeometryPtr &geometry, const Look &look);
    void BeginPainting(const TVCDrawPenArea &area);
    void Paint(const TVCDrawPenGeometry &geometry, uint32_t color, double width, bool round);
    void Destroy();

    bool ready = false;
    QImage image;
    gs_texture_t *texture = nullptr;
    QPainter painter;
    // The changed part of the batch being drawn, and what the texture has yet to take.
    TVCDrawPenArea drawing;
    TVCDrawPenArea pending;
    // What the picture holds: the stroke shown by DrawCurve or DrawShape (null after a batch), its
    // look, and the tiles that hold anything.
    TVCDrawPenGeometryPtr shown;
    Look shownLook;
    TVCDrawPenArea shownArea;
};

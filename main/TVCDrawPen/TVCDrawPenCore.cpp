#include "TVCDrawPenCore.h"

#include "TVCD2DRenderTarget.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenEffects.h"

#include "obs-ext-canvas.h"
#include "obs-ext-render.h"

#include <util/profiler.h>

#include <atomic>
#include <condition_variable>
#include <thread>

using tvc::platform::LocalEvent;

namespace {

const uint32_t opaqueWhite = 0xFFFFFFFF;
// The profiler pairs a scope's start and end by the name's address.
const char *const kFlushGlowScope = "drawpen glush_glow";
const char *const kFlushBlendScope = "drawpen flush_blend";

double glowRange(int32_t tool, int width)
{
    return tool == GlowPen ? width * 0.5 : 1.0;
}

// What the glow pass reads around a stroke of the tool: as far as its range, in the stroke's colour.
TVCDrawPenReach reachOf(int32_t tool, uint32_t color, int width)
{
    return TVCDrawPenReach{int(glowRange(tool, width)) + 1, color};
}

bool sameBatch(const TVCDrawPenStroke &batch, const TVCDrawPenStroke &stroke)
{
    // A batch holds strokes of one tool and colour (glow pens also of one width).
    return batch.drawType == stroke.drawType && batch.color == stroke.color
           && (stroke.drawType != GlowPen || batch.lineWidth == stroke.lineWidth);
}

QImage readTexture(gs_texture_t *texture)
{
    QImage image;
    tvc_read_texture(
        texture, GS_BGRA,
        [](void *param, const uint8_t *data, uint32_t linesize, uint32_t cx, uint32_t cy, gs_color_format) {
            *static_cast<QImage *>(param) =
                QImage(data, int(cx), int(cy), int(linesize), QImage::Format_ARGB32_Premultiplied).copy();
        },
        &image);
    return image;
}

// The graphics context for a block: entered once, the passes' own entries nest in it.
struct GraphicsSection {
    GraphicsSection() { obs_enter_graphics(); }
    ~GraphicsSection() { obs_leave_graphics(); }
    GraphicsSection(const GraphicsSection &) = delete;
    GraphicsSection &operator=(const GraphicsSection &) = delete;
};

} // namespace

// What the thread keeps: outputTexture = layerTexture over baseTexture at all times, and the
// layer is the passes' picture of what the drawing target holds (the stroke in progress).
struct TVCDrawPenCore::Impl {
    LocalEvent stopEvent{LocalEvent::ResetMode::Auto};
    LocalEvent flushEvent{LocalEvent::ResetMode::Auto};
    std::thread thread;

    // Render targets, replaced only by this thread inside the graphics context.
    gs_texture_t *baseTexture = nullptr, *outputTexture = nullptr, *layerTexture = nullptr,
                 *scratchTexture = nullptr;
    std::unique_ptr<TVCD2DRenderTarget> target;
    std::unique_ptr<TVCDrawPenGlowEffect> glow;
    std::unique_ptr<TVCDrawPenHighlighterEffect> highlighter;
    std::unique_ptr<TVCDrawPenMixEffect> mix;
    bool effectsTried = false;

    uint32_t width = 0, height = 0;
    std::atomic<uint64_t> pendingSize{0};
    // The stroke last drawn in a full redraw's batch.
    TVCDrawPenStroke batchStroke;
    QByteArray committedId;
    // The scene's canvas is to take all of the output at the next update, not the changed part.
    bool canvasWhole = true;
    // The tool settings DrawCurrentStroke painted with.
    int32_t liveTool = Pen;
    uint32_t liveColor = 0;
    int liveWidth = 0;
    std::atomic<quint64> drawCount{0};

    mutable std::mutex stateLock;
    std::condition_variable stateChanged;
    quint64 flushAsked = 0, flushDone = 0;
    bool finished = false;

    bool CanDraw() const;
    void RenderLoop();
    void LoadEffects();
    void ApplyPendingSize();
    void CheckDevice();
    void ReloadIfSceneChanged();
    // Paints the stroke in progress; the changed part, which the layer pass is still to reach.
    TVCDrawPenArea DrawCurrentStroke();
    void ApplyLayerPass(const TVCDrawPenArea &area, int32_t tool, uint32_t color, int lineWidth);
    void ApplyHighlighterPass(const TVCDrawPenRects &rects);
    void BlendLayer(gs_texture_t *texture, const TVCDrawPenArea &area);
    void MixOutput(const TVCDrawPenArea &area);
    void DropLayer();
    TVCDrawPenArea ShowStroke(const TVCDrawPenStroke &stroke);
    void Commit();
    void RedrawAll(gs_texture_t *texture);
    void EraseAtCursor();
    void LoadFromCanvas(gs_texture_t *texture);
    void ShowBase();
    // False when asked inside the graphics context (inGraphics) for a scene without a canvas yet,
    // whose first canvas is to be handed outside it.
    bool UpdateCanvas(bool commit, const TVCDrawPenArea *area = nullptr, bool inGraphics = false);
    void DestroyTextures();
    void DestroyGraphics();
};

TVCDrawPenCore::TVCDrawPenCore() : d(std::make_shared<Impl>())
{
    TVCDrawPenDevice::instance().Create();
    d->target = std::make_unique<TVCD2DRenderTarget>();
    Resize();
    // The thread holds the state too, so a thread that outlives a timed-out stop stays safe.
    std::shared_ptr<Impl> state = d;
    d->thread = std::thread([state]() { state->RenderLoop(); });
}

TVCDrawPenCore::~TVCDrawPenCore()
{
    Stop();
    TVCDrawPenDevice::instance().Reset();
}

void TVCDrawPenCore::Resize()
{
    const auto [cx, cy] = TVCDrawPenDataMgr::instance()->GetCanvasSize();
    if (cx && cy)
        d->pendingSize = (uint64_t(cx) << 32) | cy;
}

bool TVCDrawPenCore::Flush(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(d->stateLock);
    if (d->finished || !d->thread.joinable())
        return false;
    const quint64 ticket = ++d->flushAsked;
    d->flushEvent.set();
    return d->stateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                    [this, ticket]() { return d->flushDone >= ticket || d->finished; })
           && d->flushDone >= ticket;
}

void TVCDrawPenCore::Stop(int timeoutMs)
{
    if (!d->thread.joinable())
        return;
    d->stopEvent.set();
    bool ended;
    {
        std::unique_lock<std::mutex> guard(d->stateLock);
        ended = d->stateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this]() { return d->finished; });
    }
    if (ended) {
        d->thread.join();
    } else {
        blog(LOG_WARNING, "[drawpen] the render thread did not stop in time");
        d->thread.detach();
    }
}

QImage TVCDrawPenCore::OutputImage() const
{
    QImage image;
    if (!obs_initialized())
        return image;
    // The thread replaces its textures only inside the graphics context.
    obs_enter_graphics();
    if (d->outputTexture)
        image = readTexture(d->outputTexture);
    obs_leave_graphics();
    return image;
}

quint64 TVCDrawPenCore::DrawCount() const
{
    return d->drawCount;
}

bool TVCDrawPenCore::Impl::CanDraw() const
{
    return target && target->IsReady() && layerTexture && glow && glow->IsLoaded();
}

void TVCDrawPenCore::Impl::RenderLoop()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    const std::vector<LocalEvent *> events = {&stopEvent,          &mgr->DrawEvent(),   &mgr->CommitEvent(),
                                              &mgr->RedrawAllEvent(), &mgr->RubberEvent(), &mgr->ReloadEvent(),
                                              &flushEvent};
    for (;;) {
        const int index = LocalEvent::waitAny(events);
        if (index == 0)
            break;
        // Reset before the work: a set during the work asks for another round, not lost.
        if (index >= 1 && index <= 5)
            events[size_t(index)]->reset();
        LoadEffects();
        ApplyPendingSize();
        CheckDevice();
        switch (index) {
        case 1: {
            ReloadIfSceneChanged();
            const TVCDrawPenArea changed = DrawCurrentStroke();
            if (!changed.isEmpty()) {
                // One wait for the graphics context: the upload, the passes, the mix and the
                // scene's copy.
                bool handed = false;
                {
                    GraphicsSection graphics;
                    ApplyLayerPass(changed, liveTool, liveColor, liveWidth);
                    MixOutput(changed);
                    handed = UpdateCanvas(false, &changed, true);
                }
                if (!handed)
                    UpdateCanvas(false, &changed);
            }
            ++drawCount;
            break;
        }
        case 2:
            Commit();
            break;
        case 3:
            RedrawAll(baseTexture);
            ShowBase();
            UpdateCanvas(true);
            break;
        case 4:
            EraseAtCursor();
            break;
        case 5:
            LoadFromCanvas(baseTexture);
            ShowBase();
            UpdateCanvas(true);
            break;
        case 6: {
            std::lock_guard<std::mutex> guard(stateLock);
            flushDone = flushAsked;
            stateChanged.notify_all();
            break;
        }
        default:
            break;
        }
    }
    DestroyGraphics();
    std::lock_guard<std::mutex> guard(stateLock);
    finished = true;
    stateChanged.notify_all();
}

void TVCDrawPenCore::Impl::LoadEffects()
{
    if (effectsTried || !obs_initialized())
        return;
    effectsTried = true;
    glow = std::make_unique<TVCDrawPenGlowEffect>();
    highlighter = std::make_unique<TVCDrawPenHighlighterEffect>();
    mix = std::make_unique<TVCDrawPenMixEffect>();
}

void TVCDrawPenCore::Impl::ApplyPendingSize()
{
    const uint64_t size = pendingSize;
    const uint32_t cx = uint32_t(size >> 32), cy = uint32_t(size);
    if (!cx || !cy || (cx == width && cy == height) || !obs_initialized())
        return;
    {
        GraphicsSection graphics;
        DestroyTextures();
        for (gs_texture_t **texture : {&baseTexture, &outputTexture, &layerTexture, &scratchTexture}) {
            *texture = gs_texture_create(cx, cy, GS_BGRA, 1, nullptr, GS_RENDER_TARGET);
            tvc_drawpen_clear_texture(*texture);
        }
    }
    if (target)
        target->EnsureSize(cx, cy);
    width = cx;
    height = cy;
    committedId.clear();
    canvasWhole = true;
}

void TVCDrawPenCore::Impl::CheckDevice()
{
    TVCDrawPenDevice &device = TVCDrawPenDevice::instance();
    const bool wasReady = device.IsReady();
    if (wasReady && gs_adapter_get_luid() == device.GetLuid())
        return;
    if (!device.Recreate())
        return;
    // The drawing target is made again on the new adapter.
    if (!target)
        target = std::make_unique<TVCD2DRenderTarget>();
    target->Create();
    tvc_drawpen_clear_texture(layerTexture);
    if (!wasReady)
        return;
    // Strokes of the old adapter are not carried over; the clear can be undone.
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    mgr->ClearAllScenes();
    mgr->RedrawAllEvent().set();
}

void TVCDrawPenCore::Impl::ReloadIfSceneChanged()
{
    if (!TVCDrawPenDataMgr::instance()->TakeSceneChanged())
        return;
    LoadFromCanvas(baseTexture);
    ShowBase();
}

TVCDrawPenArea TVCDrawPenCore::Impl::DrawCurrentStroke()
{
    if (!CanDraw())
        return TVCDrawPenArea();
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    const TVCDrawPenPoints points = mgr->GetPoints();
    const int32_t tool = mgr->GetDrawType();
    const int lineWidth = mgr->GetLineWidth();
    const uint32_t color = mgr->GetColor();
    const TVCDrawPenReach reach = reachOf(tool, color, lineWidth);
    TVCDrawPenArea changed;
    if (points.empty())
        changed = target->Erase();
    else if (tool == Pen)
        changed = target->DrawCurve(points, color, lineWidth, true, 0, reach);
    else if (tool == Highlighter)
        changed = target->DrawCurve(points, color, lineWidth, false, 2, reach);
    else if (tool == GlowPen)
        changed = target->DrawCurve(points, opaqueWhite, lineWidth, true, 0, reach);
    else if (tool == Shape)
        changed = target->DrawShape(points, mgr->GetShapeType(), color, lineWidth, reach);
    else
        changed = target->Erase();
    liveTool = tool;
    liveColor = color;
    liveWidth = lineWidth;
    return changed;
}

void TVCDrawPenCore::Impl::ApplyLayerPass(const TVCDrawPenArea &area, int32_t tool, uint32_t color, int lineWidth)
{
    if (area.isEmpty())
        return;
    const TVCDrawPenRects rects = area.rects();
    GraphicsSection graphics;
    target->Upload();
    glow->Render(target->GetObsTexture(), layerTexture, color, glowRange(tool, lineWidth), false, &rects);
    if (tool == GlowPen) {
        profile_start(kFlushGlowScope);
        gs_flush();
        profile_end(kFlushGlowScope);
    }
    if (tool == Highlighter)
        ApplyHighlighterPass(rects);
}

void TVCDrawPenCore::Impl::ApplyHighlighterPass(const TVCDrawPenRects &rects)
{
    if (!highlighter || !highlighter->IsLoaded())
        return;
    tvc_drawpen_copy_texture(scratchTexture, layerTexture, &rects);
    highlighter->Render(scratchTexture, layerTexture, false, 0.6f, &rects);
}

void TVCDrawPenCore::Impl::BlendLayer(gs_texture_t *texture, const TVCDrawPenArea &area)
{
    if (area.isEmpty())
        return;
    const TVCDrawPenRects rects = area.rects();
    GraphicsSection graphics;
    tvc_drawpen_copy_texture(scratchTexture, texture, &rects);
    mix->Render(layerTexture, scratchTexture, texture, &rects);
    profile_start(kFlushBlendScope);
    gs_flush();
    profile_end(kFlushBlendScope);
}

void TVCDrawPenCore::Impl::MixOutput(const TVCDrawPenArea &area)
{
    const TVCDrawPenRects rects = area.rects();
    mix->Render(layerTexture, baseTexture, outputTexture, &rects);
}

void TVCDrawPenCore::Impl::DropLayer()
{
    if (!target)
        return;
    const TVCDrawPenArea cleared = target->Erase();
    const TVCDrawPenRects rects = cleared.rects();
    tvc_drawpen_copy_texture(layerTexture, nullptr, &rects);
}

void TVCDrawPenCore::Impl::ShowBase()
{
    DropLayer();
    tvc_drawpen_copy_texture(outputTexture, baseTexture);
    canvasWhole = true;
}

// A finished stroke painted as the stroke in progress, where it differs from the live picture; the
// layer pass is still to reach the changed part.
TVCDrawPenArea TVCDrawPenCore::Impl::ShowStroke(const TVCDrawPenStroke &stroke)
{
    const TVCDrawPenReach reach = reachOf(stroke.drawType, stroke.color, stroke.lineWidth);
    TVCDrawPenArea changed;
    if (stroke.drawType == Pen)
        changed = target->DrawCurve(stroke.points, stroke.color, stroke.lineWidth, true, 0, reach);
    else if (stroke.drawType == Highlighter)
        changed = target->DrawCurve(stroke.points, stroke.color, stroke.lineWidth, false, 2, reach);
    else if (stroke.drawType == GlowPen)
        changed = target->DrawCurve(stroke.points, opaqueWhite, stroke.lineWidth, true, 0, reach);
    else if (stroke.drawType == Shape)
        changed = target->DrawShape(stroke.points, stroke.shapeType, stroke.color, stroke.lineWidth, reach);
    return changed;
}

void TVCDrawPenCore::Impl::Commit()
{
    // Finished strokes are shown from their records and then laid into the base: the live
    // picture may lack their last points, and commits that came together wake the thread once.
    const TVCDrawPenStrokes strokes = TVCDrawPenDataMgr::instance()->GetStrokes();
    size_t next = 0;
    if (!committedId.isEmpty()) {
        next = strokes.size() + 1;
        for (size_t i = 0; i < strokes.size(); ++i)
            if (strokes[i].id == committedId)
                next = i + 1;
    }
    if (!baseTexture || !CanDraw())
        return;
    if (next > strokes.size()) {
        // The committed state is gone (an edit came between): all of it is drawn again.
        RedrawAll(baseTexture);
        ShowBase();
        UpdateCanvas(true);
        return;
    }
    TVCDrawPenArea changed(target->GetSize());
    for (size_t i = next; i < strokes.size(); ++i) {
        const TVCDrawPenStroke &stroke = strokes[i];
        if (!stroke.geometry)
            continue;
        const TVCDrawPenArea shown = ShowStroke(stroke);
        changed.add(shown);
        // The output where the stroke lies is the layer over the base: it becomes the base, and
        // the layer is emptied.
        const TVCDrawPenRects held = target->ShownArea().rects();
        {
            GraphicsSection graphics;
            ApplyLayerPass(shown, stroke.drawType, stroke.color, stroke.lineWidth);
            MixOutput(shown);
            tvc_drawpen_copy_texture(baseTexture, outputTexture, &held);
        }
        DropLayer();
    }
    if (!strokes.empty())
        committedId = strokes.back().id;
    UpdateCanvas(true, &changed);
}

void TVCDrawPenCore::Impl::RedrawAll(gs_texture_t *texture)
{
    if (!texture || !CanDraw())
        return;
    tvc_drawpen_clear_texture(texture);
    const TVCDrawPenStrokes strokes = TVCDrawPenDataMgr::instance()->GetStrokes();
    // A batch goes through its passes once, so overlapping highlighters of one colour fade once.
    for (size_t first = 0; first < strokes.size();) {
        size_t end = first;
        TVCDrawPenArea area(target->GetSize());
        while (end < strokes.size() && (end == first || sameBatch(strokes[first], strokes[end]))) {
            const TVCDrawPenStroke &stroke = strokes[end];
            if (stroke.geometry) {
                const double strokeWidth = stroke.lineWidth + (stroke.drawType == Highlighter ? 2 : 0);
                area.add(target->AreaOf(*stroke.geometry, strokeWidth,
                                        reachOf(stroke.drawType, stroke.color, stroke.lineWidth).pixels));
            }
            ++end;
        }
        if (!area.isEmpty() && target->BeginDraw(area)) {
            for (size_t i = first; i < end; ++i) {
                const TVCDrawPenStroke &stroke = strokes[i];
                if (!stroke.geometry)
                    continue;
                batchStroke = stroke;
                const TVCDrawPenGeometry *geometry = stroke.geometry.get();
                switch (stroke.drawType) {
                case Pen:
                    target->DrawStroke(geometry, stroke.color, stroke.lineWidth, "drawpen drawing_pen", true, 0);
                    break;
                case Highlighter:
                    target->DrawStroke(geometry, stroke.color, stroke.lineWidth, "drawpen drawing_highlighter", false,
                                       2);
                    break;
                case GlowPen:
                    target->DrawStroke(geometry, opaqueWhite, stroke.lineWidth, "drawpen drawing_glowpen", true, 0);
                    break;
                case Shape:
                    if (stroke.shapeType == Arrow)
                        target->DrawArrowStroke(geometry, stroke.color, stroke.lineWidth, "drawpen drawing_shape", 0);
                    else
                        target->DrawStroke(geometry, stroke.color, stroke.lineWidth, "drawpen drawing_shape", true, 0);
                    break;
                default:
                    break;
                }
            }
            const TVCDrawPenArea drawn = target->EndDraw();
            ApplyLayerPass(drawn, batchStroke.drawType, batchStroke.color, batchStroke.lineWidth);
            BlendLayer(texture, area);
        }
        first = end;
    }
    committedId = strokes.empty() ? QByteArray() : strokes.back().id;
}

void TVCDrawPenCore::Impl::EraseAtCursor()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    TVCDrawPenPoints points = mgr->TakeRubberPoints();
    if (mgr->GetDrawType() != Rubber)
        return;
    if (points.empty()) {
        const TVCDrawPenPoints current = mgr->GetPoints();
        if (current.empty())
            return;
        points.push_back(current.back());
    }
    // Each point rubs out at most one stroke, the oldest under it.
    for (const TVCDrawPenPoint &point : points) {
        for (const TVCDrawPenStroke &stroke : mgr->GetStrokes()) {
            const double strokeWidth = stroke.lineWidth + (stroke.drawType == Highlighter ? 2.0 : 0.0);
            if (stroke.geometry && StrokeContainsPoint(*stroke.geometry, point, strokeWidth)) {
                mgr->EraseStroke(stroke.id); // sets the redraw
                break;
            }
        }
    }
}

void TVCDrawPenCore::Impl::LoadFromCanvas(gs_texture_t *texture)
{
    if (!texture)
        return;
    const OBSScene scene = TVCDrawPenDataMgr::instance()->GetCurrentScene();
    bool loaded = false;
    if (scene && obs_initialized()) {
        GraphicsSection graphics;
        gs_texture_t *canvas = obs_scene_get_canvas(scene);
        if (canvas && gs_texture_get_width(canvas) == width && gs_texture_get_height(canvas) == height
            && gs_texture_get_color_format(canvas) == GS_BGRA) {
            gs_copy_texture(texture, canvas);
            loaded = true;
        }
    }
    // A canvas of another size, or none, is drawn again from the strokes.
    if (!loaded)
        RedrawAll(texture);
    else
        committedId = QByteArray();
}

bool TVCDrawPenCore::Impl::UpdateCanvas(bool commit, const TVCDrawPenArea *area, bool inGraphics)
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    const OBSScene scene = mgr->GetCurrentScene();
    if (!scene || !outputTexture)
        return true;
    // A hidden drawing has no canvas; the next one shown takes all of the output.
    if (!mgr->IsDrawVisible()) {
        canvasWhole = true;
        return true;
    }
    // A first canvas puts the scene's filter on, which is not done inside the graphics context;
    // a canvas there cannot go meanwhile (that enters the context too).
    if (inGraphics && !obs_scene_get_canvas(scene))
        return false;
    // The scene keeps a copy, so the output texture stays this thread's own.
    if (canvasWhole || !area) {
        obs_scene_update_canvas(scene, outputTexture, commit);
        canvasWhole = false;
        return true;
    }
    std::vector<gs_rect> rects;
    for (const QRect &rect : area->rects())
        rects.push_back(gs_rect{rect.x(), rect.y(), rect.width(), rect.height()});
    obs_scene_update_canvas_rects(scene, outputTexture, commit, rects.data(), rects.size());
    return true;
}

void TVCDrawPenCore::Impl::DestroyTextures()
{
    for (gs_texture_t **texture : {&baseTexture, &outputTexture, &layerTexture, &scratchTexture}) {
        if (*texture)
            gs_texture_destroy(*texture);
        *texture = nullptr;
    }
}

void TVCDrawPenCore::Impl::DestroyGraphics()
{
    // After libobs's shutdown its textures and effects are gone already.
    if (!obs_initialized()) {
        (void)glow.release();
        (void)highlighter.release();
        (void)mix.release();
        (void)target.release();
        return;
    }
    obs_enter_graphics();
    DestroyTextures();
    glow.reset();
    highlighter.reset();
    mix.reset();
    target.reset();
    obs_leave_graphics();
}

#include "TVCDrawPenCore.h"

#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenEffects.h"

#include "obs-ext-canvas.h"
#include "obs-ext-render.h"

#include <QPainter>

#include <util/profiler.h>

#include <atomic>
#include <condition_variable>
#include <thread>

using tvc::platform::LocalEvent;

namespace {

uint32_t opaqueWhite = 0xFFFFFFFF;
// The profiler pairs a scope's start and end by the name's address.
const char *const kFlushGlowScope = "drawpen glush_glow";
const char *const kFlushBlendScope = "drawpen flush_blend";

// One stroke's outline as its tool paints it before its pass: the glow pen's core is white.
void paintOutline(QPainter &painter, const TVCDrawPenGeometry &geometry, int32_t tool, uint32_t color, int width)
{
    switch (tool) {
    case Highlighter:
        tvc_drawpen_paint(painter, geometry, color, width + 2, false);
        break;
    case GlowPen:
        tvc_drawpen_paint(painter, geometry, opaqueWhite, width, true);
        break;
    case Pen:
    case Shape:
        tvc_drawpen_paint(painter, geometry, color, width, true);
        break;
    default:
        break;
    }
}

double glowRange(int32_t tool, int width)
{
    return tool == GlowPen ? width * 0.5 : 1.0;
}

void beginPainting(QPainter &painter, QImage &image)
{
    image.fill(Qt::transparent);
    painter.begin(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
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

} // namespace

struct TVCDrawPenCore::Impl {
    LocalEvent stopEvent{LocalEvent::ResetMode::Auto};
    LocalEvent flushEvent{LocalEvent::ResetMode::Auto};
    std::thread thread;

    // The painter's picture and the texture it is uploaded into; the passes read that texture.
    QImage rasterImage;
    gs_texture_t *rasterTexture = nullptr;
    // Render targets, replaced only by this thread inside the graphics context.
    gs_texture_t *baseTexture = nullptr, *outputTexture = nullptr, *layerTexture = nullptr,
                 *scratchTexture = nullptr;
    std::unique_ptr<TVCDrawPenGlowEffect> glow;
    std::unique_ptr<TVCDrawPenHighlighterEffect> highlighter;
    std::unique_ptr<TVCDrawPenMixEffect> mix;
    bool effectsTried = false;

    uint32_t width = 0, height = 0;
    std::atomic<uint64_t> pendingSize{0};
    uint64_t luid = 0;
    QByteArray committedId;
    std::atomic<quint64> drawCount{0};

    mutable std::mutex stateLock;
    std::condition_variable stateChanged;
    quint64 flushAsked = 0, flushDone = 0;
    bool finished = false;

    void RenderLoop();
    void LoadEffects();
    void ApplyPendingSize();
    void CheckDevice();
    bool DrawCurrentStroke();
    void UploadRaster();
    void ApplyLayerPass(int32_t tool, uint32_t color, int width);
    void BlendLayer(gs_texture_t *target);
    void Commit();
    void RedrawAll(gs_texture_t *target);
    void EraseAtCursor();
    void LoadFromCanvas(gs_texture_t *target);
    void UpdateCanvas(bool commit);
    void DestroyTextures();
    void DestroyGraphics();
};

TVCDrawPenCore::TVCDrawPenCore() : d(std::make_shared<Impl>())
{
    d->luid = gs_adapter_get_luid();
    Resize();
    // The thread holds the state too, so a thread that outlives a timed-out stop stays safe.
    std::shared_ptr<Impl> state = d;
    d->thread = std::thread([state]() { state->RenderLoop(); });
}

TVCDrawPenCore::~TVCDrawPenCore()
{
    Stop();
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
        case 1:
            if (mgr->TakeSceneChanged())
                LoadFromCanvas(baseTexture);
            if (DrawCurrentStroke()) {
                mix->Render(layerTexture, baseTexture, outputTexture);
                UpdateCanvas(false);
            }
            ++drawCount;
            break;
        case 2:
            Commit();
            break;
        case 3:
            RedrawAll(baseTexture);
            tvc_drawpen_copy_texture(outputTexture, baseTexture);
            UpdateCanvas(true);
            break;
        case 4:
            EraseAtCursor();
            break;
        case 5:
            LoadFromCanvas(baseTexture);
            tvc_drawpen_copy_texture(outputTexture, baseTexture);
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
    obs_enter_graphics();
    DestroyTextures();
    rasterTexture = gs_texture_create(cx, cy, GS_BGRA, 1, nullptr, GS_DYNAMIC);
    for (gs_texture_t **target : {&baseTexture, &outputTexture, &layerTexture, &scratchTexture}) {
        *target = gs_texture_create(cx, cy, GS_BGRA, 1, nullptr, GS_RENDER_TARGET);
        tvc_drawpen_clear_texture(*target);
    }
    obs_leave_graphics();
    rasterImage = QImage(int(cx), int(cy), QImage::Format_ARGB32_Premultiplied);
    rasterImage.fill(Qt::transparent);
    width = cx;
    height = cy;
    committedId.clear();
}

void TVCDrawPenCore::Impl::CheckDevice()
{
    const uint64_t now = gs_adapter_get_luid();
    if (now == luid)
        return;
    luid = now;
    // The painter's texture is made again on the new adapter.
    if (rasterTexture && obs_initialized()) {
        obs_enter_graphics();
        if (rasterTexture)
            gs_texture_destroy(rasterTexture);
        rasterTexture = gs_texture_create(width, height, GS_BGRA, 1, nullptr, GS_DYNAMIC);
        obs_leave_graphics();
    }
    // Strokes of the old adapter are not carried over; the clear can be undone.
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    mgr->ClearAllScenes();
    mgr->RedrawAllEvent().set();
}

void TVCDrawPenCore::Impl::UploadRaster()
{
    obs_enter_graphics();
    gs_texture_set_image(rasterTexture, rasterImage.constBits(), uint32_t(rasterImage.bytesPerLine()), false);
    obs_leave_graphics();
}

void TVCDrawPenCore::Impl::ApplyLayerPass(int32_t tool, uint32_t color, int lineWidth)
{
    glow->Render(rasterTexture, layerTexture, color, glowRange(tool, lineWidth), true);
    if (tool == GlowPen) {
        obs_enter_graphics();
        profile_start(kFlushGlowScope);
        gs_flush();
        profile_end(kFlushGlowScope);
        obs_leave_graphics();
    }
    if (tool == Highlighter && highlighter->IsLoaded()) {
        tvc_drawpen_copy_texture(scratchTexture, layerTexture);
        highlighter->Render(scratchTexture, layerTexture, true, 0.6f);
    }
}

void TVCDrawPenCore::Impl::BlendLayer(gs_texture_t *target)
{
    tvc_drawpen_copy_texture(scratchTexture, target);
    mix->Render(layerTexture, scratchTexture, target);
    obs_enter_graphics();
    profile_start(kFlushBlendScope);
    gs_flush();
    profile_end(kFlushBlendScope);
    obs_leave_graphics();
}

bool TVCDrawPenCore::Impl::DrawCurrentStroke()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    if (!layerTexture || !glow || !glow->IsLoaded())
        return false;
    const TVCDrawPenPoints points = mgr->GetPoints();
    const int32_t tool = mgr->GetDrawType();
    if (points.empty() || tool == Rubber) {
        tvc_drawpen_clear_texture(layerTexture);
        return false;
    }
    const int lineWidth = mgr->GetLineWidth();
    const uint32_t color = mgr->GetColor();
    const TVCDrawPenGeometryPtr geometry = tvc_drawpen_build_geometry(points, tool, mgr->GetShapeType(), lineWidth);
    if (!geometry)
        return false;
    QPainter painter;
    beginPainting(painter, rasterImage);
    paintOutline(painter, *geometry, tool, color, lineWidth);
    painter.end();
    UploadRaster();
    ApplyLayerPass(tool, color, lineWidth);
    return true;
}

void TVCDrawPenCore::Impl::Commit()
{
    // Finished strokes are painted from their records, each over the base in turn: the live
    // picture may lack their last points, and commits that came together wake the thread once.
    const TVCDrawPenStrokes strokes = TVCDrawPenDataMgr::instance()->GetStrokes();
    size_t next = 0;
    if (!committedId.isEmpty()) {
        next = strokes.size() + 1;
        for (size_t i = 0; i < strokes.size(); ++i)
            if (strokes[i].id == committedId)
                next = i + 1;
    }
    if (!baseTexture || !glow || !glow->IsLoaded()) {
        return;
    } else if (next > strokes.size()) {
        // The committed state is gone (an edit came between): all of it is drawn again.
        RedrawAll(baseTexture);
    } else {
        for (size_t i = next; i < strokes.size(); ++i) {
            const TVCDrawPenStroke &stroke = strokes[i];
            if (!stroke.geometry)
                continue;
            QPainter painter;
            beginPainting(painter, rasterImage);
            paintOutline(painter, *stroke.geometry, stroke.drawType, stroke.color, stroke.lineWidth);
            painter.end();
            UploadRaster();
            ApplyLayerPass(stroke.drawType, stroke.color, stroke.lineWidth);
            BlendLayer(baseTexture);
        }
        if (!strokes.empty())
            committedId = strokes.back().id;
    }
    tvc_drawpen_copy_texture(outputTexture, baseTexture);
    UpdateCanvas(true);
}

void TVCDrawPenCore::Impl::RedrawAll(gs_texture_t *target)
{
    if (!target || !glow || !glow->IsLoaded())
        return;
    tvc_drawpen_clear_texture(target);
    const TVCDrawPenStrokes strokes = TVCDrawPenDataMgr::instance()->GetStrokes();
    QPainter painter;
    const TVCDrawPenStroke *batch = nullptr;
    // A batch goes through its passes once, so overlapping highlighters of one colour fade once.
    const auto endBatch = [&]() {
        painter.end();
        UploadRaster();
        ApplyLayerPass(batch->drawType, batch->color, batch->lineWidth);
        BlendLayer(target);
        batch = nullptr;
    };
    for (const TVCDrawPenStroke &stroke : strokes) {
        if (!stroke.geometry)
            continue;
        // A batch holds strokes of one tool and colour (glow pens also of one width).
        if (batch
            && (batch->drawType != stroke.drawType || batch->color != stroke.color
                || (stroke.drawType == GlowPen && batch->lineWidth != stroke.lineWidth)))
            endBatch();
        if (!batch)
            beginPainting(painter, rasterImage);
        batch = &stroke;
        paintOutline(painter, *stroke.geometry, stroke.drawType, stroke.color, stroke.lineWidth);
    }
    if (batch)
        endBatch();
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
            const double width = stroke.lineWidth + (stroke.drawType == Highlighter ? 2.0 : 0.0);
            if (stroke.geometry && tvc_drawpen_stroke_contains(*stroke.geometry, point, width)) {
                mgr->EraseStroke(stroke.id); // sets the redraw
                break;
            }
        }
    }
}

void TVCDrawPenCore::Impl::LoadFromCanvas(gs_texture_t *target)
{
    if (!target)
        return;
    const OBSScene scene = TVCDrawPenDataMgr::instance()->GetCurrentScene();
    bool loaded = false;
    if (scene && obs_initialized()) {
        obs_enter_graphics();
        gs_texture_t *canvas = obs_scene_get_canvas(scene);
        if (canvas && gs_texture_get_width(canvas) == width && gs_texture_get_height(canvas) == height
            && gs_texture_get_color_format(canvas) == GS_BGRA) {
            gs_copy_texture(target, canvas);
            loaded = true;
        }
        obs_leave_graphics();
    }
    // A canvas of another size, or none, is drawn again from the strokes.
    if (!loaded)
        RedrawAll(target);
    else
        committedId = QByteArray();
}

void TVCDrawPenCore::Impl::UpdateCanvas(bool commit)
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    const OBSScene scene = mgr->GetCurrentScene();
    // The scene keeps a copy, so the output texture stays this thread's own.
    if (scene && mgr->IsDrawVisible() && outputTexture)
        obs_scene_update_canvas(scene, outputTexture, commit);
}

void TVCDrawPenCore::Impl::DestroyTextures()
{
    for (gs_texture_t **texture : {&rasterTexture, &baseTexture, &outputTexture, &layerTexture, &scratchTexture}) {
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
        return;
    }
    obs_enter_graphics();
    DestroyTextures();
    glow.reset();
    highlighter.reset();
    mix.reset();
    obs_leave_graphics();
}

#include "TVCDrawPenCore.h"

#include "TVCDrawPenDataMgr.h"

#include "obs-ext-canvas.h"

#include <QPainter>

#include <atomic>
#include <condition_variable>
#include <thread>

using tvc::platform::LocalEvent;

namespace {

uint32_t opaqueWhite = 0xFFFFFFFF;

// The glow around a painted outline: rings out to range pixels, fading outwards, in the glow
// colour; kept at the strongest ring where rings of one batch meet.
void paintGlow(QPainter &painter, const TVCDrawPenGeometry &geometry, uint32_t glowColor, double width, bool round,
               int range)
{
    painter.setCompositionMode(QPainter::CompositionMode_Lighten);
    for (int k = range; k >= 1; --k) {
        const double fade = 1.0 - double(k) / double(range + 1);
        const uint32_t alpha = uint32_t((glowColor >> 24) * fade * fade);
        tvc_drawpen_paint(painter, geometry, (glowColor & 0x00FFFFFF) | (alpha << 24), width + 2.0 * k, round);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// One stroke as its tool shows it.
void paintStroke(QPainter &painter, const TVCDrawPenGeometry &geometry, int32_t tool, uint32_t color, int width)
{
    switch (tool) {
    case Highlighter:
        paintGlow(painter, geometry, color, width + 2, false, 1);
        tvc_drawpen_paint(painter, geometry, color, width + 2, false);
        break;
    case GlowPen:
        paintGlow(painter, geometry, color, width, true, int(width * 0.5));
        tvc_drawpen_paint(painter, geometry, opaqueWhite, width, true);
        break;
    case Pen:
    case Shape:
        paintGlow(painter, geometry, color, width, true, 1);
        tvc_drawpen_paint(painter, geometry, color, width, true);
        break;
    default:
        break;
    }
}

void beginPainting(QPainter &painter, QImage &image)
{
    painter.begin(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
}

// The highlighter's see-through pass, over the whole layer at once.
void applyOpacity(QImage &layer, QImage &scratch, double opacity)
{
    scratch = layer.copy();
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, scratch);
}

void blendOver(QImage &target, const QImage &top)
{
    QPainter painter(&target);
    painter.drawImage(0, 0, top);
}

} // namespace

struct TVCDrawPenCore::Impl {
    LocalEvent stopEvent{LocalEvent::ResetMode::Auto};
    LocalEvent flushEvent{LocalEvent::ResetMode::Auto};
    std::thread thread;

    QImage baseImage, outputImage, layerImage, scratchImage;
    gs_texture_t *uploadTexture = nullptr;
    uint32_t width = 0, height = 0;
    std::atomic<uint64_t> pendingSize{0};
    uint64_t luid = 0;
    QByteArray committedId;
    std::atomic<quint64> drawCount{0};

    mutable std::mutex stateLock;
    std::condition_variable stateChanged;
    quint64 flushAsked = 0, flushDone = 0;
    bool finished = false;
    QImage shown;

    void RenderLoop();
    void ApplyPendingSize();
    void CheckDevice();
    bool DrawCurrentStroke();
    void Commit();
    void RedrawAll(QImage &target);
    void EraseAtCursor();
    void LoadFromCanvas(QImage &target);
    void UpdateCanvas(bool commit);
    void DestroyTexture();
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
    std::lock_guard<std::mutex> guard(d->stateLock);
    return d->shown;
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
        ApplyPendingSize();
        CheckDevice();
        switch (index) {
        case 1:
            if (mgr->TakeSceneChanged())
                LoadFromCanvas(baseImage);
            if (DrawCurrentStroke()) {
                outputImage = baseImage.copy();
                blendOver(outputImage, layerImage);
                UpdateCanvas(false);
            }
            ++drawCount;
            break;
        case 2:
            Commit();
            break;
        case 3:
            RedrawAll(baseImage);
            outputImage = baseImage.copy();
            UpdateCanvas(true);
            break;
        case 4:
            EraseAtCursor();
            break;
        case 5:
            LoadFromCanvas(baseImage);
            outputImage = baseImage.copy();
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
    DestroyTexture();
    std::lock_guard<std::mutex> guard(stateLock);
    finished = true;
    stateChanged.notify_all();
}

void TVCDrawPenCore::Impl::ApplyPendingSize()
{
    const uint64_t size = pendingSize;
    const uint32_t cx = uint32_t(size >> 32), cy = uint32_t(size);
    if (!cx || !cy || (cx == width && cy == height))
        return;
    width = cx;
    height = cy;
    for (QImage *image : {&baseImage, &outputImage, &layerImage, &scratchImage}) {
        *image = QImage(int(cx), int(cy), QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
    }
    committedId.clear();
}

void TVCDrawPenCore::Impl::CheckDevice()
{
    const uint64_t now = gs_adapter_get_luid();
    if (now == luid)
        return;
    luid = now;
    DestroyTexture();
    // Strokes of the old adapter are not carried over; the clear can be undone.
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    mgr->ClearAllScenes();
    mgr->RedrawAllEvent().set();
}

bool TVCDrawPenCore::Impl::DrawCurrentStroke()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    if (layerImage.isNull())
        return false;
    layerImage.fill(Qt::transparent);
    const TVCDrawPenPoints points = mgr->GetPoints();
    const int32_t tool = mgr->GetDrawType();
    if (points.empty() || tool == Rubber)
        return false;
    const int width = mgr->GetLineWidth();
    const TVCDrawPenGeometryPtr geometry = tvc_drawpen_build_geometry(points, tool, mgr->GetShapeType(), width);
    if (!geometry)
        return false;
    QPainter painter;
    beginPainting(painter, layerImage);
    paintStroke(painter, *geometry, tool, mgr->GetColor(), width);
    painter.end();
    if (tool == Highlighter)
        applyOpacity(layerImage, scratchImage, 0.6);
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
    if (baseImage.isNull()) {
        return;
    } else if (next > strokes.size()) {
        // The committed state is gone (an edit came between): all of it is drawn again.
        RedrawAll(baseImage);
    } else {
        for (size_t i = next; i < strokes.size(); ++i) {
            const TVCDrawPenStroke &stroke = strokes[i];
            if (!stroke.geometry)
                continue;
            layerImage.fill(Qt::transparent);
            QPainter painter;
            beginPainting(painter, layerImage);
            paintStroke(painter, *stroke.geometry, stroke.drawType, stroke.color, stroke.lineWidth);
            painter.end();
            if (stroke.drawType == Highlighter)
                applyOpacity(layerImage, scratchImage, 0.6);
            blendOver(baseImage, layerImage);
        }
        if (!strokes.empty())
            committedId = strokes.back().id;
    }
    outputImage = baseImage.copy();
    UpdateCanvas(true);
}

void TVCDrawPenCore::Impl::RedrawAll(QImage &target)
{
    if (target.isNull())
        return;
    target.fill(Qt::transparent);
    const TVCDrawPenStrokes strokes = TVCDrawPenDataMgr::instance()->GetStrokes();
    QPainter painter;
    const TVCDrawPenStroke *batch = nullptr;
    const auto endBatch = [&]() {
        painter.end();
        if (batch->drawType == Highlighter)
            applyOpacity(layerImage, scratchImage, 0.6);
        blendOver(target, layerImage);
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
        if (!batch) {
            layerImage.fill(Qt::transparent);
            beginPainting(painter, layerImage);
        }
        batch = &stroke;
        paintStroke(painter, *stroke.geometry, stroke.drawType, stroke.color, stroke.lineWidth);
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

void TVCDrawPenCore::Impl::LoadFromCanvas(QImage &target)
{
    if (target.isNull())
        return;
    const OBSScene scene = TVCDrawPenDataMgr::instance()->GetCurrentScene();
    bool loaded = false;
    if (scene && obs_initialized()) {
        obs_enter_graphics();
        gs_texture_t *canvas = obs_scene_get_canvas(scene);
        if (canvas && gs_texture_get_width(canvas) == width && gs_texture_get_height(canvas) == height
            && gs_texture_get_color_format(canvas) == GS_BGRA) {
            gs_stagesurf_t *stage = gs_stagesurface_create(width, height, GS_BGRA);
            gs_stage_texture(stage, canvas);
            uint8_t *data = nullptr;
            uint32_t linesize = 0;
            if (gs_stagesurface_map(stage, &data, &linesize)) {
                for (uint32_t y = 0; y < height; ++y)
                    memcpy(target.scanLine(int(y)), data + size_t(y) * linesize, size_t(width) * 4);
                gs_stagesurface_unmap(stage);
                loaded = true;
            }
            gs_stagesurface_destroy(stage);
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
    {
        std::lock_guard<std::mutex> guard(stateLock);
        shown = outputImage.copy();
    }
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    const OBSScene scene = mgr->GetCurrentScene();
    if (!scene || !mgr->IsDrawVisible() || outputImage.isNull() || !obs_initialized())
        return;
    obs_enter_graphics();
    if (uploadTexture
        && (gs_texture_get_width(uploadTexture) != width || gs_texture_get_height(uploadTexture) != height)) {
        gs_texture_destroy(uploadTexture);
        uploadTexture = nullptr;
    }
    if (!uploadTexture)
        uploadTexture = gs_texture_create(width, height, GS_BGRA, 1, nullptr, GS_DYNAMIC);
    if (uploadTexture)
        gs_texture_set_image(uploadTexture, outputImage.constBits(), uint32_t(outputImage.bytesPerLine()), false);
    obs_leave_graphics();
    // Only this thread replaces the upload texture, so it outlives the copy.
    if (uploadTexture)
        obs_scene_update_canvas(scene, uploadTexture, commit);
}

void TVCDrawPenCore::Impl::DestroyTexture()
{
    // After libobs's shutdown its textures are gone already.
    if (!uploadTexture || !obs_initialized())
        return;
    obs_enter_graphics();
    gs_texture_destroy(uploadTexture);
    obs_leave_graphics();
    uploadTexture = nullptr;
}

/*
 * Routes mouse input and drawing commands to the current scene's drawing and wakes the rendering
 * side through events. Drawings are kept by scene name; SetCurrentSceneName picks the current one
 * and creates the renderer once video runs. Input is stored in the drawing first and the matching
 * event set afterwards, so a woken thread finds the new data. The tool settings kept here feed
 * finished strokes and the cursor picture. Separate locks guard the scene state, the rubber's
 * points and the cursor.
 */
#include "TVCDrawPenDataMgr.h"

#include "TVCDrawPenCore.h"
#include "TVCMainWindow.h"

#include "obs-ext-canvas.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

// libobs's video, when it runs (its query needs libobs started).
bool videoInfo(obs_video_info &ovi)
{
    return obs_initialized() && obs_get_video_info(&ovi);
}

} // namespace

// The manager is built on first use, which C++ makes thread-safe for a local static, and destroyed
// at program exit, where its destructor releases the renderer.
TVCDrawPenDataMgr *TVCDrawPenDataMgr::instance()
{
    static TVCDrawPenDataMgr manager;
    return &manager;
}

TVCDrawPenDataMgr::~TVCDrawPenDataMgr()
{
    Release();
}

// The drawing is built before the lock is taken, since its constructor calls back into instance().
// A name already in the map gets a new, empty drawing.
void TVCDrawPenDataMgr::AddScene(const QString &name)
{
    auto data = std::make_shared<TVCDrawPenData>();
    std::lock_guard<std::mutex> guard(sceneLock);
    scenes[name] = std::move(data);
}

void TVCDrawPenDataMgr::RemoveScene(const QString &name)
{
    // Declared before the guard so that it is destroyed after it: if this was the last reference,
    // the drawing dies with sceneLock already free.
    std::shared_ptr<TVCDrawPenData> dropped;
    std::lock_guard<std::mutex> guard(sceneLock);
    const auto it = scenes.find(name);
    if (it == scenes.end())
        return;
    dropped = std::move(it->second);
    scenes.erase(it);
}

// Only the key changes. The drawing object stays the same, so currentData remains valid and the
// undo history is kept. A drawing already stored under the new name is replaced.
void TVCDrawPenDataMgr::RenameScene(const QString &previous, const QString &name)
{
    std::lock_guard<std::mutex> guard(sceneLock);
    const auto it = scenes.find(previous);
    if (it == scenes.end() || previous == name)
        return;
    std::shared_ptr<TVCDrawPenData> data = std::move(it->second);
    scenes.erase(it);
    scenes[name] = std::move(data);
}

// Empties the map together with the histories; a drawing still held by currentData or a caller
// lives on until that reference goes.
void TVCDrawPenDataMgr::ClearAll()
{
    std::lock_guard<std::mutex> guard(sceneLock);
    scenes.clear();
}

std::shared_ptr<TVCDrawPenData> TVCDrawPenDataMgr::FindScene(const QString &name) const
{
    std::lock_guard<std::mutex> guard(sceneLock);
    const auto it = scenes.find(name);
    return it == scenes.end() ? nullptr : it->second;
}

// The returned reference keeps the drawing alive while the caller works on it, even if its scene
// is removed meanwhile.
std::shared_ptr<TVCDrawPenData> TVCDrawPenDataMgr::GetCurrentData() const
{
    std::lock_guard<std::mutex> guard(sceneLock);
    return currentData;
}

// Without running video the last known size stays in place.
void TVCDrawPenDataMgr::StoreVideoSize()
{
    obs_video_info ovi{};
    if (videoInfo(ovi)) {
        canvasWidth = ovi.base_width;
        canvasHeight = ovi.base_height;
    }
}

// Only a weak reference is kept, so the manager does not hold the scene alive. The lock is
// released before SetCurrentSceneName, which takes it again.
void TVCDrawPenDataMgr::SetCurrentScene(obs_scene_t *scene)
{
    obs_source_t *source = scene ? obs_scene_get_source(scene) : nullptr;
    {
        std::lock_guard<std::mutex> guard(sceneLock);
        currentScene = source ? OBSGetWeakRef(source) : OBSWeakSource();
    }
    SetCurrentSceneName(source ? QString::fromUtf8(obs_source_get_name(source)) : QString());
}

void TVCDrawPenDataMgr::SetCurrentSceneName(const QString &name)
{
    StoreVideoSize();
    // FindScene locks sceneLock itself, so it has to run before the guard below. A name without a
    // drawing gives null, and then no renderer is started.
    const std::shared_ptr<TVCDrawPenData> data = FindScene(name);
    std::shared_ptr<TVCDrawPenCore> renderer;
    {
        std::lock_guard<std::mutex> guard(sceneLock);
        currentData = data;
        renderer = core;
    }
    obs_video_info ovi{};
    // The core renders through libobs: it starts once a scene with a drawing meets a running video.
    if (data && !renderer && videoInfo(ovi)) {
        // Created with sceneLock free, because getters such as GetCore and GetCurrentData need
        // that lock.
        renderer = std::make_shared<TVCDrawPenCore>();
        std::lock_guard<std::mutex> guard(sceneLock);
        core = renderer;
    } else if (renderer) {
        renderer->Resize();
    }
    // Set last, when the new drawing and the renderer are already in place.
    sceneChanged = true;
}

OBSScene TVCDrawPenDataMgr::GetCurrentScene() const
{
    std::lock_guard<std::mutex> guard(sceneLock);
    OBSSourceAutoRelease source = obs_weak_source_get_source(currentScene);
    // The OBSScene takes its own reference before the auto-released source gives up the one
    // obtained above. A scene that no longer exists gives an empty result.
    return OBSScene(obs_scene_from_source(source));
}

gs_texture_t *TVCDrawPenDataMgr::GetCurrentCanvas() const
{
    const OBSScene scene = GetCurrentScene();
    return scene ? obs_scene_get_canvas(scene) : nullptr;
}

// Uses the live video size and falls back to the stored one. The borders count as inside: at
// 1920x1080 an x of 1920 passes and 1920.5 does not.
bool TVCDrawPenDataMgr::IsPointInCanvas(const TVCDrawPenPoint &point) const
{
    uint32_t cx = canvasWidth, cy = canvasHeight;
    obs_video_info ovi{};
    if (videoInfo(ovi)) {
        cx = ovi.base_width;
        cy = ovi.base_height;
    }
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= float(cx) && point.y <= float(cy);
}

// With the rubber active, the event passed in is ignored and rubberEvent is set instead.
void TVCDrawPenDataMgr::WakeForTool(tvc::platform::LocalEvent &otherwise)
{
    if (drawType == Rubber)
        rubberEvent.set();
    else
        otherwise.set();
}

void TVCDrawPenDataMgr::AddRubberPoint(const TVCDrawPenPoint &point)
{
    if (drawType != Rubber)
        return;
    std::lock_guard<std::mutex> guard(rubberLock);
    rubberPoints.push_back(point);
}

// Swapping empties the shared list in the same locked step, so each point is handed out once and
// the lock is held briefly.
TVCDrawPenPoints TVCDrawPenDataMgr::TakeRubberPoints()
{
    std::lock_guard<std::mutex> guard(rubberLock);
    TVCDrawPenPoints taken;
    taken.swap(rubberPoints);
    return taken;
}

void TVCDrawPenDataMgr::MousePressed(const TVCDrawPenPoint &point)
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    if (!data)
        return;
    // The press decides for the whole drag: one begun inside may run past the border and keep its
    // points, one begun outside adds none.
    pressInCanvas = IsPointInCanvas(point);
    if (!pressInCanvas)
        return;
    data->StartStroke(point);
    AddRubberPoint(point);
    WakeForTool(drawEvent);
}

void TVCDrawPenDataMgr::MouseMoved(const TVCDrawPenPoint &point)
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    if (!data || !pressInCanvas)
        return;
    data->AddPoint(point);
    AddRubberPoint(point);
    WakeForTool(drawEvent);
}

// The release position is not added; the stroke ends at the last point already stored. With the
// rubber, EndStroke just discards the points.
void TVCDrawPenDataMgr::MouseReleased(const TVCDrawPenPoint &)
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    if (!data || !pressInCanvas)
        return;
    data->EndStroke();
    WakeForTool(commitEvent);
}

// The redraw is requested even when there was nothing to undo. A full redraw is needed because
// strokes already painted may have to vanish.
void TVCDrawPenDataMgr::Undo()
{
    if (const std::shared_ptr<TVCDrawPenData> data = GetCurrentData()) {
        data->Undo();
        redrawAllEvent.set();
    }
}

void TVCDrawPenDataMgr::Redo()
{
    if (const std::shared_ptr<TVCDrawPenData> data = GetCurrentData()) {
        data->Redo();
        redrawAllEvent.set();
    }
}

void TVCDrawPenDataMgr::Clear()
{
    if (const std::shared_ptr<TVCDrawPenData> data = GetCurrentData()) {
        data->ClearStrokes();
        redrawAllEvent.set();
    }
}

void TVCDrawPenDataMgr::EraseStroke(const QByteArray &id)
{
    if (const std::shared_ptr<TVCDrawPenData> data = GetCurrentData()) {
        data->EraseStroke(id);
        redrawAllEvent.set();
    }
}

bool TVCDrawPenDataMgr::IsUndoEmpty() const
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    return !data || data->IsUndoEmpty();
}

bool TVCDrawPenDataMgr::IsRedoEmpty() const
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    return !data || data->IsRedoEmpty();
}

// With no current drawing the answer is true, so OnVideoReset still requests its redraw.
bool TVCDrawPenDataMgr::IsDrawVisible() const
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    return !data || data->IsVisible();
}

void TVCDrawPenDataMgr::SetVisible(bool visible)
{
    // Stored first: the render thread woken below looks at it.
    if (const std::shared_ptr<TVCDrawPenData> data = GetCurrentData())
        data->SetVisibleFlag(visible);
    if (visible) {
        UpdateCursor();
        reloadEvent.set();
    } else if (const OBSScene scene = GetCurrentScene()) {
        // Hiding only updates the scene's canvas with no texture; the strokes stay and are drawn
        // again after the next show.
        obs_scene_update_canvas(scene, nullptr, false);
    }
}

// The size is stored before Resize, which takes it from this manager, and the redraw is requested
// last. A hidden drawing is not redrawn.
void TVCDrawPenDataMgr::OnVideoReset(uint32_t cx, uint32_t cy)
{
    canvasWidth = cx;
    canvasHeight = cy;
    if (const std::shared_ptr<TVCDrawPenCore> renderer = GetCore())
        renderer->Resize();
    if (IsDrawVisible())
        redrawAllEvent.set();
}

void TVCDrawPenDataMgr::RequestRedrawAll()
{
    redrawAllEvent.set();
}

TVCDrawPenPoints TVCDrawPenDataMgr::GetPoints() const
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    return data ? data->GetPoints() : TVCDrawPenPoints();
}

TVCDrawPenStrokes TVCDrawPenDataMgr::GetStrokes() const
{
    const std::shared_ptr<TVCDrawPenData> data = GetCurrentData();
    return data ? data->GetStrokes() : TVCDrawPenStrokes();
}

// Unlike ClearAll, this keeps the drawings, and each clear can be undone in its scene. No redraw
// event is set here.
void TVCDrawPenDataMgr::ClearAllScenes()
{
    std::vector<std::shared_ptr<TVCDrawPenData>> all;
    {
        std::lock_guard<std::mutex> guard(sceneLock);
        for (const auto &entry : scenes)
            all.push_back(entry.second);
    }
    // Cleared outside the map's lock: each drawing takes its own.
    for (const auto &data : all)
        data->ClearStrokes();
}

// The pointer is moved out under the lock and dropped after it, so tearing down the renderer does
// not block the getters. A second call finds null and does nothing; a caller still holding the
// result of GetCore delays the teardown.
void TVCDrawPenDataMgr::Release()
{
    std::shared_ptr<TVCDrawPenCore> stopping;
    {
        std::lock_guard<std::mutex> guard(sceneLock);
        stopping = std::move(core);
    }
    stopping.reset();
}

std::shared_ptr<TVCDrawPenCore> TVCDrawPenDataMgr::GetCore() const
{
    std::lock_guard<std::mutex> guard(sceneLock);
    return core;
}

void TVCDrawPenDataMgr::SetDrawType(int32_t type)
{
    drawType = type;
    UpdateCursor();
}

void TVCDrawPenDataMgr::SetShapeType(uint32_t type)
{
    shapeType = type;
    UpdateCursor();
}

void TVCDrawPenDataMgr::SetColor(uint32_t packed)
{
    color = packed;
    UpdateCursor();
}

// An index beyond the table is remembered, but the colour stays as it was. SetLineWidthIndex
// treats widths the same way.
void TVCDrawPenDataMgr::SetColorIndex(uint32_t index)
{
    colorIndex = index;
    if (index < std::size(kDrawPenColors))
        color = kDrawPenColors[index];
    UpdateCursor();
}

void TVCDrawPenDataMgr::SetLineWidth(int32_t width)
{
    lineWidth = width;
    UpdateCursor();
}

void TVCDrawPenDataMgr::SetLineWidthIndex(uint32_t index)
{
    lineWidthIndex = index;
    if (index < std::size(kDrawPenLineWidths))
        lineWidth = kDrawPenLineWidths[index];
    UpdateCursor();
}

// Writes the settings directly, without rebuilding the cursor picture.
void TVCDrawPenDataMgr::ResetTools()
{
    color = kDrawPenColors[0];
    colorIndex = 0;
    lineWidthIndex = 1;
    lineWidth = kDrawPenLineWidths[1];
    drawType = Pen;
    shapeType = Arrow;
}

QPixmap TVCDrawPenDataMgr::GetCursorPixmap() const
{
    std::lock_guard<std::mutex> guard(cursorLock);
    return cursor;
}

// Paints into a local pixmap and publishes it at the end. QPixmap belongs to the GUI thread, so
// the setters that lead here do too.
void TVCDrawPenDataMgr::UpdateCursor()
{
    const TVCMainWindow *main = TVCMainWindow::Get();
    const double scale = main ? double(main->previewScaleValue()) : 1.0;
    const QColor stroke = tvc_drawpen_color(color);
    // The top byte is masked off, so white is recognised whatever that byte holds. A white tool
    // gets a dark rim to stay visible.
    const bool white = (color & 0x00FFFFFF) == 0x00FFFFFF;
    const QColor darkGrey(18, 18, 18, 255);
    QPixmap picture;
    // The transparent pen keeps outlines off the filled shapes. Each painter is declared after its
    // pixmap and ends with its case, before the picture is copied.
    const auto begin = [](QPixmap &pixmap, QPainter &painter) {
        pixmap.fill(Qt::transparent);
        painter.begin(&pixmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::transparent);
    };
    switch (drawType.load()) {
    case Pen: {
        // Width 10 at scale 0.5 gives w 5 and side 9; integer division then makes a rim of radius
        // 4 around a disc of radius 3.
        const int w = int(lineWidth * scale);
        const int side = w + 4;
        picture = QPixmap(side, side);
        QPainter painter;
        begin(picture, painter);
        const QPointF centre(side / 2, side / 2);
        painter.setBrush(white ? darkGrey : QColor(Qt::white));
        painter.drawEllipse(centre, side / 2, side / 2);
        painter.setBrush(stroke);
        painter.drawEllipse(centre, (w + 2) / 2, (w + 2) / 2);
        break;
    }
    case Highlighter: {
        const int w = int(lineWidth * scale);
        // Width 10 at scale 1 gives a bar 8 wide and 14 high. The qMax keeps the pixmap at least
        // one pixel wide, since a painter cannot begin on an empty one.
        const int width = int((w + 2) * 0.7), height = w + 4;
        picture = QPixmap(qMax(width, 1), height);
        QPainter painter;
        begin(picture, painter);
        painter.setPen(white ? QPen() : QPen(Qt::white));
        painter.setBrush(stroke);
        painter.setOpacity(0.8);
        painter.drawRect(0, 0, width, height);
        break;
    }
    case GlowPen: {
        // D is the glow's radius, so the pixmap is twice that. Width 10 at scale 1 gives D 14, a
        // middle disc of radius 9 and a white core of radius 8.
        const int D = int(lineWidth * scale + 4.0);
        picture = QPixmap(2 * D, 2 * D);
        QPainter painter;
        begin(picture, painter);
        const QPointF centre(D, D);
        QRadialGradient glow(centre, D, centre);
        glow.setColorAt(0, stroke);
        glow.setColorAt(1, Qt::transparent);
        painter.setOpacity(0.8);
        painter.setBrush(glow);
        painter.drawEllipse(centre, D, D);
        painter.setBrush(white ? darkGrey : stroke);
        painter.drawEllipse(centre, int(D * 0.7), int(D * 0.7));
        // Full opacity is restored so that the glow does not show through the white core.
        painter.setOpacity(1.0);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, int(D * 0.6), int(D * 0.6));
        break;
    }
    case Shape:
        picture = QPixmap(QStringLiteral(":/images/draw-pen/ic-cursor-shap.svg"));
        break;
    // Rubber lands here, as does any value without a case of its own.
    default:
        picture = QPixmap(QStringLiteral(":/images/draw-pen/ic-cursor-eraser.svg"));
        break;
    }
    std::lock_guard<std::mutex> guard(cursorLock);
    cursor = picture;
}

#pragma once
// The draw pen's process-wide entry: one drawing per scene, the tool settings, the mouse input
// of the preview, and the events that wake the render core.

#include "TVCDrawPenData.h"

#include "LocalEvent.h"

#include <QObject>
#include <QPixmap>
#include <QString>

#include <obs.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class TVCDrawPenCore;

class TVCDrawPenDataMgr : public QObject {
    Q_OBJECT

public:
    static TVCDrawPenDataMgr *instance();

    // ---- scenes (user-interface thread)
    void AddScene(const QString &name);
    void RemoveScene(const QString &name);
    void RenameScene(const QString &previous, const QString &name);
    void ClearAll();
    std::shared_ptr<TVCDrawPenData> FindScene(const QString &name) const;
    std::shared_ptr<TVCDrawPenData> GetCurrentData() const;
    // Binds the scene's drawing as the current one.
    void SetCurrentScene(obs_scene_t *scene);
    void SetCurrentSceneName(const QString &name);

    // ---- mouse input, in canvas pixels
    bool IsPointInCanvas(const TVCDrawPenPoint &point) const;
    void MousePressed(const TVCDrawPenPoint &point);
    void MouseMoved(const TVCDrawPenPoint &point);
    void MouseReleased(const TVCDrawPenPoint &point);
    bool IsPressInCanvas() const { return pressInCanvas; }

    // ---- editing
    void Undo();
    void Redo();
    void Clear();
    void EraseStroke(const QByteArray &id);
    bool IsUndoEmpty() const;
    bool IsRedoEmpty() const;

    // ---- visibility and canvas
    bool IsDrawVisible() const;
    void SetVisible(bool visible);
    void OnVideoReset(uint32_t cx, uint32_t cy);
    void RequestRedrawAll();
    // The bound scene (null when it is gone) and its canvas texture.
    OBSScene GetCurrentScene() const;
    gs_texture_t *GetCurrentCanvas() const;
    TVCDrawPenPoints GetPoints() const;
    TVCDrawPenStrokes GetStrokes() const;
    bool TakeSceneChanged() { return sceneChanged.exchange(false); }
    // The rubber's points since the render thread last looked: a quick click still erases,
    // though the release empties the stroke's points before the thread wakes.
    TVCDrawPenPoints TakeRubberPoints();
    void ClearAllScenes();
    // Stops the render core; the main window calls it while it closes.
    void Release();
    std::shared_ptr<TVCDrawPenCore> GetCore() const;

    // ---- the render core's wake-up events
    tvc::platform::LocalEvent &DrawEvent() { return drawEvent; }
    tvc::platform::LocalEvent &RedrawAllEvent() { return redrawAllEvent; }
    tvc::platform::LocalEvent &CommitEvent() { return commitEvent; }
    tvc::platform::LocalEvent &RubberEvent() { return rubberEvent; }
    tvc::platform::LocalEvent &ReloadEvent() { return reloadEvent; }

    // ---- tool settings: plain values, read without a lock by the render thread
    int32_t GetDrawType() const { return drawType; }
    void SetDrawType(int32_t type);
    uint32_t GetShapeType() const { return shapeType; }
    void SetShapeType(uint32_t type);
    uint32_t GetColor() const { return color; }
    void SetColor(uint32_t packed);
    uint32_t GetColorIndex() const { return colorIndex; }
    void SetColorIndex(uint32_t index);
    int32_t GetLineWidth() const { return lineWidth; }
    void SetLineWidth(int32_t width);
    uint32_t GetLineWidthIndex() const { return lineWidthIndex; }
    void SetLineWidthIndex(uint32_t index);
    void ResetTools();
    QPixmap GetCursorPixmap() const;
    std::pair<uint32_t, uint32_t> GetCanvasSize() const { return {canvasWidth.load(), canvasHeight.load()}; }
    void UpdateCursor();

signals:
    void UndoDisabled(bool disabled);
    void RedoDisabled(bool disabled);

private:
    TVCDrawPenDataMgr() = default;
    ~TVCDrawPenDataMgr() override;
    void StoreVideoSize();
    void WakeForTool(tvc::platform::LocalEvent &otherwise);
    void AddRubberPoint(const TVCDrawPenPoint &point);

    bool pressInCanvas = true;
    std::atomic<bool> sceneChanged{false};
    // The map and the current binding are read by the render thread too.
    mutable std::mutex sceneLock;
    std::map<QString, std::shared_ptr<TVCDrawPenData>> scenes;
    std::shared_ptr<TVCDrawPenData> currentData;
    OBSWeakSource currentScene;
    std::shared_ptr<TVCDrawPenCore> core;
    tvc::platform::LocalEvent drawEvent;
    tvc::platform::LocalEvent redrawAllEvent;
    tvc::platform::LocalEvent commitEvent;
    tvc::platform::LocalEvent rubberEvent;
    tvc::platform::LocalEvent reloadEvent;

    std::mutex rubberLock;
    TVCDrawPenPoints rubberPoints;
    mutable std::mutex cursorLock;
    QPixmap cursor;
    std::atomic<uint32_t> canvasWidth{0};
    std::atomic<uint32_t> canvasHeight{0};
    std::atomic<uint32_t> color{kDrawPenColors[0]};
    std::atomic<uint32_t> colorIndex{0};
    std::atomic<uint32_t> lineWidthIndex{1};
    std::atomic<int32_t> lineWidth{8};
    std::atomic<int32_t> drawType{Pen};
    std::atomic<uint32_t> shapeType{Arrow};
};

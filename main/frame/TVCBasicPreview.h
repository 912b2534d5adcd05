#pragma once
// The editable preview of the main window: a libobs display on which the user picks, moves,
// resizes and crops the current scene's items with the mouse, with snapping, editing overlays,
// zoom and scrolling in fixed scaling, and the draw pen's mouse and tablet input.

#include "TVCOverlayBatch.h"
#include "TVCQTDisplay.h"

#include <graphics/matrix4.h>
#include <graphics/vec2.h>
#include <obs.hpp>

#include <atomic>
#include <mutex>
#include <vector>

class TVCMainWindow;

// Edge bits of a handle: left 1, right 2, top 4, bottom 8.
enum class ItemHandle : uint32_t {
    None = 0,
    TopLeft = 5,
    TopCenter = 4,
    TopRight = 6,
    CenterLeft = 1,
    CenterRight = 2,
    BottomLeft = 9,
    BottomCenter = 8,
    BottomRight = 10,
};

class TVCBasicPreview : public TVCQTDisplay {
    Q_OBJECT

public:
    explicit TVCBasicPreview(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TVCBasicPreview() override;

    // The main window's preview; null when the main window is gone.
    static TVCBasicPreview *Get();

    bool Locked() const { return locked.load(); }
    void SetLocked(bool value) { locked = value; }
    bool UserLocked() const { return userLocked; }
    void SetUserLocked(bool value) { userLocked = value; }

    bool IsFixedScaling() const { return fixedScaling; }
    void SetFixedScaling(bool value) { fixedScaling = value; }
    float GetScalingAmount() const { return scalingAmount; }
    // The scroll offset follows the zoom, so the pan position stays.
    void SetScalingAmount(float amount);
    int GetScalingLevel() const { return scalingLevel; }
    // The zoom is 1.125 to the power of the level, which stays within ±kMaxScalingLevel.
    void SetScalingLevel(int level);
    static constexpr int kMaxScalingLevel = 40;
    float GetScrollX() const { return scrollingOffset.x; }
    float GetScrollY() const { return scrollingOffset.y; }
    void SetScrollingOffset(float x, float y) { vec2_set(&scrollingOffset, x, y); }
    void ResetScrollOffset() { vec2_zero(&scrollingOffset); }
    bool IsScrollMode() const { return scrollMode; }

    bool TabletActive() const { return tabletActive; }
    void SetTabletActive(bool value) { tabletActive = value; }

    // Graphics thread: the display's rectangle in the overlays' projection, which both overlays
    // keep their pieces inside from then on. Begins a frame's overlays.
    void SetOverlayView(float left, float top, float right, float bottom);
    // Graphics thread, inside the main window's render pass, after SetOverlayView with the same
    // rectangle, of width x height pixels: the pattern around selected items that reach outside
    // the canvas, then the frames, handles, guides and selection rectangle of the scene's items,
    // with the canvas's top-left at (0, 0) in display pixels, the canvas scaled by scale. While
    // nothing of them changes, they are drawn once into a texture the display's size, and the
    // texture over each frame after.
    void DrawOverlays(obs_scene_t *scene, float scale, float left, float top, uint32_t width, uint32_t height);
    // Whether the last frame's overlays came from that texture.
    bool OverlaysFromTexture() const { return overlaysFromTexture.load(); }
    // More than one selected item with video that is not locked, groups entered.
    bool HasMultipleSelection() const;

    // The lists the overlays draw from, guarded by selectionMutex(); the source tree's rows set
    // the hover list too.
    std::mutex &selectionMutex() { return selectMutex; }
    std::vector<OBSSceneItem> &hoveredItems() { return hoveredPreviewItems; }
    std::vector<OBSSceneItem> hoveredItemsCopy();
    std::vector<OBSSceneItem> boxBaseItemsCopy();
    bool IsSelectionBox() const { return selectionBox; }
    bool IsMouseDown() const { return mouseDown; }

    // ---- the editing model (TVCBasicPreview_Editing.cpp), canvas points in base-canvas units
    vec2 ToCanvasPoint(const QPointF &widgetPoint) const;
    OBSSceneItem ItemAt(const vec2 &pos, bool selectBelow) const;
    bool IsOnSelectedItem(const vec2 &pos) const;
    void SelectOnly(const vec2 &pos);
    void ToggleAt(const vec2 &pos);
    void ClickAt(const vec2 &pos);

    // ---- snapping (TVCBasicPreview_Snapping.cpp)
    // The shift that puts the box (tl, br) onto the canvas edges or centre within reach.
    vec2 ScreenSnapOffset(const vec2 &tl, const vec2 &br) const;
    void SnapMoveOffset(vec2 &delta);
    void SnapResizeEdges(vec2 &tl, vec2 &br);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TVCMainWindow *mainWindow() const;
    OBSScene currentScene() const;
    float previewScale() const;
    bool drawPenMode() const;

    void GrabHandle(const vec2 &pos);
    void DragTo(const vec2 &pos);
    void MoveSelection(const vec2 &pos);
    void ResizeGrabbedItem(const vec2 &pos);
    void KeepAspect(vec2 &tl, vec2 &br, vec2 &size, const vec2 &baseSize) const;
    vec2 AnchorPosition(const vec2 &tl, const vec2 &br) const;
    void CropGrabbedItem(const vec2 &pos);
    void HoverItemsInBox(const vec2 &start, const vec2 &pos);
    void UpdateDrawPenCursor(const QPointF &widgetPoint);

    // The overlays' builders (graphics thread): each adds its pieces to the frame's batch, which
    // is drawn in one go. The item steps walk the scene's items with a pass record as param.
    static bool DrawItemOverflow(obs_scene_t *scene, obs_sceneitem_t *item, void *param);
    static bool DrawItemFrame(obs_scene_t *scene, obs_sceneitem_t *item, void *param);
    static void DrawSelectionRectangle(TVCOverlayBatch &batch, float x1, float y1, float x2, float y2);
    static void DrawFrameRect(TVCOverlayBatch &batch, float thickness, const vec2 &scale, const vec4 &color);
    static void DrawEdgeLine(TVCOverlayBatch &batch, float x1, float y1, float x2, float y2, float thickness,
                             const vec2 &scale, const vec4 &color);
    static void DrawHandleSquare(TVCOverlayBatch &batch, const matrix4 &matrix, float x, float y, const vec4 &color);
    void handleRelease(const QPointF &widgetPoint);
    void resetPress(const vec2 &pos, bool rehover);

    int32_t startCrop[4] = {};
    OBSSceneItem stretchGroup;
    OBSSceneItem stretchItem;
    uint32_t stretchHandle = 0;
    vec2 stretchItemSize = {};
    matrix4 screenToItem = {};
    matrix4 itemToScreen = {};
    matrix4 invGroupTransform = {};
    gs_texture_t *overflow = nullptr;
    // The overlays of one frame: the items' overflow pattern and their editing frames.
    TVCOverlayBatch overflowBatch{TVCOverlayBatch::Kind::Textured};
    TVCOverlayBatch editingBatch{TVCOverlayBatch::Kind::Solid};
    // Each pass gathers its batch (again only when its inputs changed, then changed is set) and
    // answers whether it draws it; DrawOverflow and DrawSceneEditing draw the batch in one go.
    bool GatherOverflow(obs_scene_t *scene, float scale, bool &changed);
    bool GatherSceneEditing(obs_scene_t *scene, float scale, bool &changed);
    void DrawOverflow();
    void DrawSceneEditing();
    // Both overlays as they were drawn last, premultiplied, and what they were drawn of.
    gs_texrender_t *overlayTexture = nullptr;
    gs_effect_t *overlayTextureEffect = nullptr;
    bool overlayTextureEffectFailed = false;
    // The texture's tiles that the overlays reach into, in rows of adjoining tiles: the only
    // ones drawn of it.
    TVCOverlayBatch overlayTextureTiles{TVCOverlayBatch::Kind::Textured};
    void GatherOverlayTiles(float left, float top, uint32_t width, uint32_t height, bool overflowDrawn,
                            bool editingDrawn);
    bool overlayTextureValid = false;
    bool overlayTextureOverflow = false;
    bool overlayTextureEditing = false;
    uint32_t overlayTextureCX = 0;
    uint32_t overlayTextureCY = 0;
    std::atomic<bool> overlaysFromTexture{false};
    // The current frame's read of its scene's items, which both overlays are gathered from.
    TVCOverlayInputs sceneInputs(obs_scene_t *scene, float scale);
    // Whether the last read of the scene's items still holds: nothing its signals tell of has
    // happened since, and no source changed its main-view invisibility, which has no signal.
    bool itemsReadHolds(obs_scene_t *scene);
    // Graphics context: the scene whose item signals mark the read stale (null: none).
    void watchScene(obs_source_t *source);
    static void MarkItemsStale(void *data, calldata_t *);
    TVCOverlayInputs frameItems;
    obs_scene_t *frameItemsScene = nullptr;
    bool frameItemsRead = false;
    // Held weakly, so that the preview keeps no scene alive. The counter its signals bump is
    // its own allocation: a scene that went before it could be disconnected may still signal
    // into it, so it is then kept until the process ends.
    OBSWeakSource watchedScene;
    obs_source_t *watchedSceneSource = nullptr;
    std::atomic<uint32_t> *sceneEdits = nullptr;
    uint32_t itemsReadEdits = 0;
    bool itemsReadValid = false;
    // Of the read: whether a group is among the items (its children signal on the group's own
    // scene, which is not watched), the count of main-view invisibility changes before it, and
    // the sources whose type answers that itself, with their answers.
    bool itemsReadHasGroup = false;
    uint32_t itemsReadInvisibility = 0;
    std::vector<std::pair<OBSWeakSource, bool>> itemsReadSources;
    // Bumped whenever a read finds the items other than the one before: the passes compare it
    // in place of every item's words.
    uint32_t itemsGeneration = 0;
    vec2 startPos = {};
    vec2 mousePos = {};
    vec2 lastMoveOffset = {};
    vec2 scrollingFrom = {};
    vec2 scrollingOffset = {};
    bool mouseDown = false;
    bool mouseMoved = false;
    bool mouseOverItems = false;
    bool cropping = false;
    // Set on the main thread, read by the overlays' passes on the graphics thread too.
    std::atomic<bool> locked{false};
    bool userLocked = false;
    bool scrollMode = false;
    bool fixedScaling = false;
    bool selectionBox = false;
    int scalingLevel = 0;
    float scalingAmount = 1.0f;
    bool tabletPressed = false;
    bool tabletActive = false;
    // The modifiers of the event being handled.
    Qt::KeyboardModifiers modifiers;
    // References, so that an item removed from its scene mid-drag is never used after it went.
    std::vector<OBSSceneItem> hoveredPreviewItems;
    std::vector<OBSSceneItem> selectedItems;
    std::mutex selectMutex;
    // The selection rectangle as the overlays draw it on the graphics thread: copied from
    // selectionBox, startPos and mousePos on the main thread once a mouse event changed them,
    // under selectMutex.
    struct DrawnSelection {
        bool shown = false;
        vec2 from = {};
        vec2 to = {};
    };
    DrawnSelection drawnSelection;
    void publishSelection();
    DrawnSelection drawnSelectionCopy();
    // Found on the main thread; read by the graphics thread, which draws only while the main
    // window and its form live.
    mutable std::atomic<TVCMainWindow *> m_main{nullptr};
};

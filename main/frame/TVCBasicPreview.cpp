// The preview's life, its mouse, key, wheel and tablet handlers, and its zoom and scroll state.
#include "TVCBasicPreview.h"

#include "TVCBasicPreview_DrawPen.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>

TVCBasicPreview::TVCBasicPreview(QWidget *parent, Qt::WindowFlags flags)
    : TVCQTDisplay(parent, flags, TVCDpiHelper())
{
    ResetScrollOffset();
    // Moves must arrive with no button held, since the hover outline and the draw pen's cursor
    // follow a free mouse.
    setMouseTracking(true);
    // The same for a stylus hovering over the tablet: its moves reach tabletEvent before it
    // touches down.
    setAttribute(Qt::WA_TabletTracking);
}

TVCBasicPreview::~TVCBasicPreview()
{
    // The graphics context is entered only when there is something to free in it, so a preview
    // that never drew does not wait for it.
    if (overflow || overflowBatch.hasBuffer() || editingBatch.hasBuffer() || overlayTextureTiles.hasBuffer() || sceneEdits
        || overlayTexture || overlayTextureEffect) {
        obs_enter_graphics();
        gs_texture_destroy(overflow);
        if (overlayTexture)
            gs_texrender_destroy(overlayTexture);
        gs_effect_destroy(overlayTextureEffect);
        overflowBatch.releaseBuffer();
        editingBatch.releaseBuffer();
        overlayTextureTiles.releaseBuffer();
        // The scene's signals go before the preview does.
        watchScene(nullptr);
        obs_leave_graphics();
    }
    // A preview destroyed in the middle of a drag still owes the end of the deferral that
    // GrabHandle began. libobs counts begins and ends, so one left open would keep the group from
    // resizing.
    if (stretchGroup)
        obs_sceneitem_defer_group_resize_end(stretchGroup);
}

TVCBasicPreview *TVCBasicPreview::Get()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    // The cast is unchecked: it holds only while previewWidget() returns a TVCBasicPreview.
    return main ? static_cast<TVCBasicPreview *>(main->previewWidget()) : nullptr;
}

// Walks the parents until it meets the main window and keeps that answer in m_main. The fallback
// at the end is not kept, so a later call walks again and can still find a real parent.
TVCMainWindow *TVCBasicPreview::mainWindow() const
{
    if (TVCMainWindow *known = m_main.load())
        return known;
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *main = qobject_cast<TVCMainWindow *>(widget)) {
            m_main = main;
            return main;
        }
    }
    return TVCMainWindow::Get();
}

OBSScene TVCBasicPreview::currentScene() const
{
    TVCMainWindow *main = mainWindow();
    return main ? main->GetSafeCurrentScene() : OBSScene();
}

// Zero stands for a missing main window, so a caller must test the scale before dividing by it.
float TVCBasicPreview::previewScale() const
{
    TVCMainWindow *main = mainWindow();
    return main ? main->previewScaleValue() : 0.0f;
}

void TVCBasicPreview::showEvent(QShowEvent *event)
{
    // The graphics thread finds the main window through what this resolved.
    mainWindow();
    TVCQTDisplay::showEvent(event);
}

// The copied entries hold references, so the caller can go through them after the mutex is
// released even if the list is changed meanwhile.
std::vector<OBSSceneItem> TVCBasicPreview::hoveredItemsCopy()
{
    std::lock_guard<std::mutex> lock(selectMutex);
    return hoveredPreviewItems;
}

std::vector<OBSSceneItem> TVCBasicPreview::boxBaseItemsCopy()
{
    std::lock_guard<std::mutex> lock(selectMutex);
    return selectedItems;
}

// The three values are taken over in one go, so the graphics thread cannot pair the start of one
// event with the end of another.
void TVCBasicPreview::publishSelection()
{
    std::lock_guard<std::mutex> lock(selectMutex);
    drawnSelection = {selectionBox, startPos, mousePos};
}

TVCBasicPreview::DrawnSelection TVCBasicPreview::drawnSelectionCopy()
{
    std::lock_guard<std::mutex> lock(selectMutex);
    return drawnSelection;
}

// ---- zoom and scroll

void TVCBasicPreview::SetScalingLevel(int level)
{
    // Level 2 gives 1.125 * 1.125 = 1.265625, and level 50 is held at 40.
    scalingLevel = std::max(-kMaxScalingLevel, std::min(kMaxScalingLevel, level));
    SetScalingAmount(float(std::pow(1.125, scalingLevel)));
}

void TVCBasicPreview::SetScalingAmount(float amount)
{
    // Written as a negation so that NaN is turned away too. A zero let through would become the
    // divisor of the next call.
    if (!(amount > 0.0f) || !std::isfinite(amount))
        return;
    // Has to run while scalingAmount still holds the old zoom: going from 1.0 to 1.125 turns an
    // offset of 100 into 112.5.
    vec2_mulf(&scrollingOffset, &scrollingOffset, amount / scalingAmount);
    scalingAmount = amount;
}

void TVCBasicPreview::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is skipped because a held space bar would otherwise put the open hand back over
    // the closed one during a scroll drag.
    if (fixedScaling && !event->isAutoRepeat() && event->key() == Qt::Key_Space) {
        setCursor(Qt::OpenHandCursor);
        scrollMode = true;
    }
    TVCQTDisplay::keyPressEvent(event);
}

void TVCBasicPreview::keyReleaseEvent(QKeyEvent *event)
{
    // fixedScaling is not asked here, so scroll mode also ends when fixed scaling was switched off
    // while the key was down.
    if (!event->isAutoRepeat() && event->key() == Qt::Key_Space) {
        scrollMode = false;
        setCursor(Qt::ArrowCursor);
    }
    TVCQTDisplay::keyReleaseEvent(event);
}

void TVCBasicPreview::wheelEvent(QWheelEvent *event)
{
    // A wheel step with a horizontal part does not zoom.
    if (scrollMode && fixedScaling && event->angleDelta().x() == 0) {
        const int delta = event->angleDelta().y();
        if (delta > 0)
            SetScalingLevel(scalingLevel + 1);
        else if (delta < 0)
            SetScalingLevel(scalingLevel - 1);
        emit DisplayResized();
    }
    TVCQTDisplay::wheelEvent(event);
}

// ---- mouse

void TVCBasicPreview::mousePressEvent(QMouseEvent *event)
{
    // Returns before mouseDown is set, so the moves and the release that follow scroll the view
    // and leave the items alone.
    if (scrollMode && fixedScaling && event->button() == Qt::LeftButton) {
        setCursor(Qt::ClosedHandCursor);
        vec2_set(&scrollingFrom, float(event->localPos().x()), float(event->localPos().y()));
        return;
    }
    // A right press ends scroll mode and still runs on below, but only the left button sets
    // mouseDown and so starts a drag.
    if (event->button() == Qt::RightButton) {
        scrollMode = false;
        setCursor(Qt::ArrowCursor);
    }
    if (event->button() == Qt::LeftButton)
        mouseDown = true;
    else if (event->button() != Qt::RightButton)
        return;

    if ((event->button() == Qt::LeftButton || mouseDown) && drawPenMode()) {
        // While the tablet is active its strokes come through tabletEvent, and the mouse event Qt
        // sends along with it must not start a second one. mouseDown stays set, so the release
        // still resets the press.
        if (!tabletActive)
            tvc_drawpen::press(ToCanvasPoint(event->localPos()));
        return;
    }
    if (locked) {
        TVCQTDisplay::mousePressEvent(event);
        return;
    }

    TVCMainWindow *main = mainWindow();
    modifiers = event->modifiers();
    TVCQTDisplay::mousePressEvent(event);
    const bool altDown = modifiers & Qt::AltModifier;
    // With a modifier held, a selection box works on top of the present selection. DragTo clears
    // that selection when the box starts, so the selected items are saved here for handleRelease
    // to put back.
    const bool extend = modifiers & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    std::vector<OBSSceneItem> baseItems;
    if (extend) {
        // Collected before the mutex: the walk takes the scene's lock.
        if (OBSScene scene = currentScene()) {
            obs_scene_enum_items(
                scene,
                [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                    if (obs_sceneitem_selected(item))
                        static_cast<std::vector<OBSSceneItem> *>(param)->emplace_back(item);
                    return true;
                },
                &baseItems);
        }
    }
    {
        std::lock_guard<std::mutex> lock(selectMutex);
        selectedItems = std::move(baseItems);
    }
    // Read once at the press: pressing or letting go of Alt later does not turn a resize into a
    // crop or back.
    cropping = altDown;

    const float ratio = float(main ? main->devicePixelRatioF() : devicePixelRatioF());
    const float scale = previewScale();
    // Widget pixels per canvas unit. Mouse positions are in logical pixels while the scale and the
    // preview's position are in device pixels, hence the divisions by ratio.
    const float k = scale / ratio;
    vec2 pos;
    vec2_set(&pos, float(event->localPos().x()) - float(main ? main->previewPosX() : 0) / ratio,
             float(event->localPos().y()) - float(main ? main->previewPosY() : 0) / ratio);
    // Has to come before the division below, because GrabHandle takes widget pixels and divides by
    // the scale itself.
    GrabHandle(pos);
    if (k != 0.0f)
        vec2_divf(&pos, &pos, k);
    // DragTo rounds its points as well, so without snapping a drag moves items by whole canvas
    // units.
    vec2_set(&startPos, std::round(pos.x), std::round(pos.y));
    // Decides in DragTo whether the drag moves the selection or opens a selection box.
    mouseOverItems = IsOnSelectedItem(startPos);
    vec2_zero(&lastMoveOffset);
    mousePos = startPos;
    publishSelection();
}

void TVCBasicPreview::mouseMoveEvent(QMouseEvent *event)
{
    // The button went up where this widget did not see it.
    if (!(event->buttons() & Qt::LeftButton) && mouseDown) {
        modifiers = event->modifiers();
        handleRelease(event->localPos());
        return;
    }
    UpdateDrawPenCursor(event->localPos());

    if (scrollMode && event->buttons() == Qt::LeftButton) {
        const float x = float(event->localPos().x());
        const float y = float(event->localPos().y());
        // Adds just the step since the last event, which is why scrollingFrom moves along with the
        // mouse.
        scrollingOffset.x += x - scrollingFrom.x;
        scrollingOffset.y += y - scrollingFrom.y;
        vec2_set(&scrollingFrom, x, y);
        emit DisplayResized();
        return;
    }
    if (drawPenMode() && !tabletActive) {
        if (mouseDown)
            tvc_drawpen::move(ToCanvasPoint(event->localPos()));
        return;
    }
    if (locked)
        return;

    const vec2 pos = ToCanvasPoint(event->localPos());
    if (mouseDown) {
        modifiers = event->modifiers();
        // DragTo knows the first move of a press by mouseMoved still being false, so the flag is
        // set after the call.
        DragTo(pos);
        mouseMoved = true;
        mousePos = pos;
        publishSelection();
        return;
    }
    // The hit test walks the scene under its lock, so it runs before the mutex is taken.
    OBSSceneItem item = ItemAt(pos, true);
    std::lock_guard<std::mutex> lock(selectMutex);
    hoveredPreviewItems.clear();
    // Pushed even when nothing was hit, so the list can hold a null item and its readers have to
    // check for one.
    hoveredPreviewItems.push_back(item);
}

void TVCBasicPreview::mouseReleaseEvent(QMouseEvent *event)
{
    modifiers = event->modifiers();
    if (locked && !drawPenMode())
        TVCQTDisplay::mouseReleaseEvent(event);
    handleRelease(event->localPos());
}

// Reached from the release event and from a move that finds the button already up. Whichever comes
// first clears mouseDown, and the other then stops at that test.
void TVCBasicPreview::handleRelease(const QPointF &widgetPoint)
{
    if (scrollMode)
        setCursor(Qt::OpenHandCursor);
    if (!mouseDown)
        return;
    const vec2 pos = ToCanvasPoint(widgetPoint);

    if (drawPenMode()) {
        if (!tabletActive)
            tvc_drawpen::release(pos);
        resetPress(pos, true);
        return;
    }
    if (locked) {
        // Nothing was grabbed at the press; a later move must not take this press for a lost one.
        resetPress(pos, false);
        return;
    }

    if (!mouseMoved)
        ClickAt(pos);
    if (selectionBox) {
        // Both lists are copied so that selectMutex is not held while the calls below take the
        // scene's lock and raise its selection signals.
        std::vector<OBSSceneItem> baseItems = boxBaseItemsCopy();
        std::vector<OBSSceneItem> boxItems = hoveredItemsCopy();
        // Only what is still in the scene: an item removed during the drag stays out.
        OBSScene scene = currentScene();
        const auto inScene = [&scene](obs_sceneitem_t *item) {
            // The id finds the entry in the scene, and the pointer comparison rules out a
            // different item that carries the same id.
            return item && scene && obs_scene_find_sceneitem_by_id(scene, obs_sceneitem_get_id(item)) == item;
        };
        // The saved items come back first, so that Alt and Ctrl below act on the old selection.
        // With A selected, a Ctrl box over A and B deselects A and selects B.
        if (modifiers & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier)) {
            for (obs_sceneitem_t *item : baseItems)
                if (inScene(item))
                    obs_sceneitem_select(item, true);
        }
        for (obs_sceneitem_t *item : boxItems) {
            if (!inScene(item))
                continue;
            if (modifiers & Qt::AltModifier)
                obs_sceneitem_select(item, false);
            else if (modifiers & Qt::ControlModifier)
                obs_sceneitem_select(item, !obs_sceneitem_selected(item));
            else
                obs_sceneitem_select(item, true);
        }
    }
    resetPress(pos, true);
}

// Ends a press on each path of handleRelease that had one. With rehover false the hover list stays
// as it is.
void TVCBasicPreview::resetPress(const vec2 &pos, bool rehover)
{
    // The group's bounds follow its resized child once, now.
    if (stretchGroup)
        obs_sceneitem_defer_group_resize_end(stretchGroup);
    stretchItem = nullptr;
    stretchGroup = nullptr;
    stretchHandle = 0;
    mouseDown = false;
    mouseMoved = false;
    cropping = false;
    selectionBox = false;
    // The hit test takes the scene's lock, so it is done before the mutex, as in mouseMoveEvent.
    OBSSceneItem item = rehover ? ItemAt(pos, true) : OBSSceneItem();
    std::lock_guard<std::mutex> lock(selectMutex);
    // Cleared directly, since publishSelection would lock the mutex already held here.
    drawnSelection.shown = false;
    if (rehover) {
        hoveredPreviewItems.clear();
        hoveredPreviewItems.push_back(item);
    }
    selectedItems.clear();
}

void TVCBasicPreview::leaveEvent(QEvent *event)
{
    {
        std::lock_guard<std::mutex> lock(selectMutex);
        // During a box drag the list holds the items the release will select, so a mouse that
        // strays outside the widget must not empty it.
        if (!selectionBox)
            hoveredPreviewItems.clear();
    }
    TVCQTDisplay::leaveEvent(event);
}

// ---- tablet and the draw pen

bool TVCBasicPreview::drawPenMode() const
{
    TVCMainWindow *main = mainWindow();
    return main && tvc_drawpen::isDrawPenMode(main->drawPenBar());
}

void TVCBasicPreview::tabletEvent(QTabletEvent *event)
{
    if (drawPenMode()) {
        const vec2 pos = ToCanvasPoint(event->posF());
        switch (event->type()) {
        case QEvent::TabletMove:
            // A move without the left button while tabletPressed is set means the release was not
            // seen, so the stroke is ended at this point instead. With nothing pressed the move
            // only updates the cursor.
            if ((event->buttons() & Qt::LeftButton) || !tabletPressed) {
                UpdateDrawPenCursor(event->posF());
                if (tabletPressed)
                    tvc_drawpen::move(pos);
            } else {
                tvc_drawpen::release(pos);
                tabletPressed = false;
            }
            break;
        case QEvent::TabletPress:
            if (event->button() == Qt::LeftButton) {
                tabletPressed = true;
                tvc_drawpen::press(pos);
            } else if (tabletPressed) {
                tvc_drawpen::press(pos);
            }
            break;
        case QEvent::TabletRelease:
            // The button is not looked at: whichever one goes up ends the stroke.
            if (tabletPressed) {
                tvc_drawpen::release(pos);
                tabletPressed = false;
            }
            break;
        default:
            break;
        }
    }
    // Left unaccepted, so that Qt also delivers the matching mouse event.
    TVCQTDisplay::tabletEvent(event);
}

void TVCBasicPreview::UpdateDrawPenCursor(const QPointF &widgetPoint)
{
    // The cursor is set on the main window's preview, which need not be this widget, while the
    // point is converted by this one.
    TVCBasicPreview *preview = Get();
    if (!preview)
        preview = this;
    const vec2 pos = ToCanvasPoint(widgetPoint);
    // The arrow also shows while the mouse is held down without a stroke, as after a press the
    // draw pen did not take.
    if (!drawPenMode() || !tvc_drawpen::isDrawVisible() || !tvc_drawpen::isPointInCanvas(pos)
        || (mouseDown && !tvc_drawpen::strokeInProgress())) {
        preview->setCursor(Qt::ArrowCursor);
        return;
    }
    QPixmap pixmap = tvc_drawpen::cursorPixmap();
    const int type = tvc_drawpen::drawType();
    // Only the shape and eraser pixmaps are scaled for the DPI here; the others are used at the
    // size they come in.
    if (type == 3 || type == 4)
        pixmap = pixmap.scaled(TVCDpiHelper::calculate(preview, pixmap.size()), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    // A hot spot of -1, -1 makes Qt use the centre of the pixmap.
    preview->setCursor(QCursor(pixmap, -1, -1));
}

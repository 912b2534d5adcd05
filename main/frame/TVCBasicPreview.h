#pragma once
// The editable preview of the main window: a libobs display with the state the window keeps of
// it (lock, fixed scaling and zoom, scroll offset, tablet proximity), and its editing marks.

#include "TVCQTDisplay.h"

#include <graphics/vec2.h>
#include <obs.h>

#include <cmath>

class TVCBasicPreview : public TVCQTDisplay {
    Q_OBJECT

public:
    explicit TVCBasicPreview(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool Locked() const { return locked; }
    void SetLocked(bool value) { locked = value; }
    bool UserLocked() const { return userLocked; }
    void SetUserLocked(bool value) { userLocked = value; }

    bool IsFixedScaling() const { return fixedScaling; }
    void SetFixedScaling(bool value) { fixedScaling = value; }
    float GetScalingAmount() const { return scalingAmount; }
    void SetScalingAmount(float value) { scalingAmount = value; }
    int GetScalingLevel() const { return scalingLevel; }
    // The zoom is 1.125 to the power of the level.
    void SetScalingLevel(int level)
    {
        scalingLevel = level;
        scalingAmount = float(std::pow(1.125, level));
    }
    float GetScrollX() const { return scrollingOffset.x; }
    float GetScrollY() const { return scrollingOffset.y; }
    void SetScrollingOffset(float x, float y) { vec2_set(&scrollingOffset, x, y); }

    // Graphics thread. The area around the canvas: nothing is drawn over the display's own
    // background yet.
    void DrawOverflow() {}
    // Graphics thread, in display pixels with the canvas's top-left at (0, 0): a frame around
    // every selected item of the scene, the canvas scaled by scale.
    void DrawSceneEditing(obs_scene_t *scene, float scale);

    bool TabletActive() const { return tabletActive; }
    void SetTabletActive(bool value) { tabletActive = value; }

private:
    bool locked = false;
    bool userLocked = false;
    bool fixedScaling = false;
    float scalingAmount = 1.0f;
    int scalingLevel = 0;
    vec2 scrollingOffset = {};
    bool tabletActive = false;
};

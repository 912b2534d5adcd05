#pragma once
// The editable preview of the main window: a libobs display with the state the window keeps of
// it (lock, fixed scaling and zoom, scroll offset, tablet proximity). Drawing comes later.

#include "TVCQTDisplay.h"

#include <graphics/vec2.h>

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

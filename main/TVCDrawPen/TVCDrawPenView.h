#pragma once
// The draw-pen tool bar under the preview: hidden until the draw pen is switched on; it tells
// the main window when it shows or hides so that the preview's margin follows.

#include "TVCDpiHelper.h"

#include <QFrame>

#include <obs.hpp>

class TVCDrawPenView : public QFrame {
    Q_OBJECT

public:
    explicit TVCDrawPenView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // Binds the tool bar to a scene; clear drops what was drawn.
    void UpdateView(OBSScene scene, bool clear);
    OBSScene scene() const { return m_scene; }
    // Whether the pen draws (the cursor over the preview is the pen's).
    bool IsActive() const { return m_active; }

signals:
    void visibleChanged(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    OBSScene m_scene;
    bool m_active = false;
};

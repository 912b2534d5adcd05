#pragma once
// The virtual background dialog's preview: a libobs display that turns left-button drags into
// distances from the press, and the drawing of the current camera into it (fitted, the
// clear-background pattern behind a removed background, a yellow frame in image edit mode).

#include "TVCQTDisplay.h"

#include <QPoint>
#include <QRect>

#include <cstdint>

// Where a camera of w x h goes in a display of cx x cy: fitted and centred.
struct VirtualBgPreviewLayout {
    float scale = 0;
    int drawW = 0;
    int drawH = 0;
    int x = 0;
    int y = 0;
    int pw = 0;
    int ph = 0;
};

class TVCVirtualBackgroundDisplay : public TVCQTDisplay {
    Q_OBJECT

public:
    explicit TVCVirtualBackgroundDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                                         TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCVirtualBackgroundDisplay() override;

    // Sizes of 0 count as 1.
    static VirtualBgPreviewLayout previewLayout(uint32_t w, uint32_t h, uint32_t cx, uint32_t cy);
    // Graphics thread, inside the display's render pass: draws the manager's current camera.
    // The picture's rectangle (0, 0, pw, ph); empty when there is no current camera.
    static QRect drawPreview(uint32_t cx, uint32_t cy);
    static void drawClearBackground();
    static void drawEditBorder(int pw, int ph, float scale);
    // The pattern's texture, made on first use; the dialog's destructor destroys it (it enters
    // the graphics context itself).
    static void destroyClearBackgroundTexture();
    // The pattern's file: data/talvo-studio/images/img-vbg-bgdelete-large.png under the program's folder.
    static QString clearBackgroundFile();

signals:
    void beginVBkgDrag();
    void dragVBkgMoving(int cx, int cy);
    void mousePressed();
    void mouseReleased();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool dragging = false;
    QPoint pressPos;
};

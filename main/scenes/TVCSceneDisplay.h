#pragma once
// The picture of a scene tile: a native libobs display that draws its scene fitted, live or as a
// kept snapshot (or a placeholder while out of rendering), with the tile's border, corners, delete
// button and badge over it, and captures a frame as an image on request. The draw callback runs
// on the graphics thread; what it reads sits behind the display's mutex or in atomics.

#include "TVCQTDisplay.h"

#include <QImage>
#include <QRect>

#include <obs.hpp>

#include <atomic>
#include <mutex>

class TVCSceneDisplay : public TVCQTDisplay {
    Q_OBJECT

public:
    // What the last frame showed.
    enum class Drawn { Nothing, Live, Kept, Placeholder };

    explicit TVCSceneDisplay(QWidget *parent = nullptr);
    ~TVCSceneDisplay() override;

    void SetRenderFlag(bool render);
    bool GetRenderFlag() const;
    // Render once more and keep the frame (the thumbnail view).
    void SetRefreshThumbnail(bool refresh);
    bool GetRefreshThumbnail() const;
    // Deliver the next frame through CaptureImageFinishedSignal.
    void SetCaptureState(bool capture);
    void SetCurrentFlag(bool current);
    void SetDisplayMethod(int method);
    void SetBadge(int badge);
    int GetBadge() const;
    void SetScene(obs_scene_t *scene);
    void SetScale(double scale);
    void StopDrawing();
    bool IsDrawing() const { return m_registered; }
    int deleteButtonState() const;
    Drawn lastDrawn() const { return m_drawn.load(); }
    QRect deleteButtonRect() const { return m_deleteRect; }

signals:
    void MouseLeftButtonClicked();
    void CaptureImageFinishedSignal(QImage image);
    void DeleteBtnClicked();

public slots:
    void OnDisplayCreated();
    void CaptureImageFinished(QImage image);
    void visibleSlot(bool visible) override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static void Draw(void *data, uint32_t cx, uint32_t cy);
    void draw(uint32_t cx, uint32_t cy);
    void captureFrame();
    void setDeleteState(int state);

    mutable std::mutex m_mutex;
    bool m_render = false;
    bool m_refresh = true;
    bool m_capture = false;
    bool m_current = false;
    int m_deleteState = 0;
    int m_method = 0;
    int m_badge = 0;
    OBSScene m_scene;

    std::atomic<bool> m_hovered{false};
    std::atomic<int> m_scale{100};
    std::atomic<Drawn> m_drawn{Drawn::Nothing};
    bool m_requestedVisible = true;
    obs_display_t *m_drawDisplay = nullptr;
    OBSScene m_showing;
    bool m_registered = false;
    gs_texrender_t *m_frame = nullptr;
    gs_texrender_t *m_kept = nullptr;
    QRect m_deleteRect;
};

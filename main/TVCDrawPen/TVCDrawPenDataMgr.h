#pragma once
// The draw pen's process-wide data: the canvas size it draws at. It keeps no render core yet,
// so releasing it only forgets the size.

#include <QString>

#include <cstdint>

class TVCDrawPenDataMgr {
public:
    static TVCDrawPenDataMgr *instance();

    // The canvas changed size: what is drawn follows it.
    void OnVideoReset(uint32_t cx, uint32_t cy);
    void UpdateCursor() {}
    void RequestRedrawAll() {}
    void Release();

    uint32_t canvasWidth() const { return m_cx; }
    uint32_t canvasHeight() const { return m_cy; }

private:
    uint32_t m_cx = 0;
    uint32_t m_cy = 0;

public:
    // ---- per-scene stroke data the scene registry keeps in step (least form)
    void AddScene(const QString &) {}
    void RemoveScene(const QString &) {}
    void RenameScene(const QString &, const QString &) {}
    void ClearAll() {}
};

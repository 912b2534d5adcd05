#pragma once
// What both sources of talvo-monitor-capture share besides the workers: the graphics-context guard,
// the cursor drawn over captured frames (XFixes) and the plain capture of a desktop rectangle
// (XGetImage of the root), the fallback of both sources.

#include <obs.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <mutex>
#include <vector>

// obs_enter_graphics for the scope.
class TVCAutoLockRender {
public:
    TVCAutoLockRender() { obs_enter_graphics(); }
    virtual ~TVCAutoLockRender() { obs_leave_graphics(); }
    TVCAutoLockRender(const TVCAutoLockRender &) = delete;
    TVCAutoLockRender &operator=(const TVCAutoLockRender &) = delete;
};

// The pointer on its own X connection. XFixes hands every cursor as 32-bit ARGB, so there is no
// mask or monochrome reading here; its serial plays the cursor handle (the same serial skips the
// image read). Graphics thread only.
class TVCCursorCapture {
public:
    TVCCursorCapture() = default;
    virtual ~TVCCursorCapture();
    TVCCursorCapture(const TVCCursorCapture &) = delete;
    TVCCursorCapture &operator=(const TVCCursorCapture &) = delete;

    // Reads the cursor; false when its state cannot be read.
    bool capture();
    bool update_texture();
    // Draws the cursor at its place in an area whose top-left is (-x offset, -y offset) of the
    // desktop; the caller loops over the default effect's "Draw" around it.
    void draw(int x_offset, int y_offset, int area_width, int area_height);
    void release();

    bool visible() const { return m_visible; }
    bool unchanged() const { return m_unchanged; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    int hot_x() const { return m_hotX; }
    int hot_y() const { return m_hotY; }
    int pixel_width() const { return m_pixelWidth; }
    int pixel_height() const { return m_pixelHeight; }
    // BGRA, straight alpha, top row first.
    const std::vector<uint8_t> &pixels() const { return m_pixels; }

private:
    Display *m_display = nullptr;
    std::vector<uint8_t> m_pixels;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    unsigned long m_current = 0;
    bool m_hasCurrent = false;
    bool m_unchanged = false;
    bool m_visible = false;
    int m_hotX = 0;
    int m_hotY = 0;
    int m_x = 0;
    int m_y = 0;
    gs_texture_t *m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
};

// A desktop rectangle through XGetImage of the root window, on its own X connection, uploaded into
// a texture (BGRX, top row first). Parts of the rectangle off the screen stay black.
class TVCGdiCapture {
public:
    TVCGdiCapture() = default;
    virtual ~TVCGdiCapture();
    TVCGdiCapture(const TVCGdiCapture &) = delete;
    TVCGdiCapture &operator=(const TVCGdiCapture &) = delete;

    // window 0: the whole virtual screen (both sources pass 0).
    bool init(int width, int height, Window window);
    // Copies the rectangle at (x, y) and, with draw_cursor, paints the pointer into it.
    void capture(int x, int y, bool draw_cursor, int cursor_x_offset, int cursor_y_offset, float scale);
    void release();
    gs_texture_t *texture() const { return m_texture; }
    // The last frame (tests).
    const std::vector<uint8_t> &pixels() const { return m_bits; }

private:
    std::mutex m_lock;
    Display *m_display = nullptr;
    Window m_window = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_bits;
    gs_texture_t *m_texture = nullptr;
};

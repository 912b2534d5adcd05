/*
 * Turns the X pointer into an OBS texture, and separately copies a desktop rectangle into a
 * texture with the pointer optionally blended in on the CPU. For the pointer, each draw reads the
 * cursor state, refreshes the texture only when the cursor's serial changed, then draws it at the
 * hotspot-corrected place. The plain capture needs a successful init first, which sets up the
 * connection and a frame buffer; each capture then clears, fills and uploads that buffer. Drawing
 * and capturing expect the caller to hold the graphics context, while both release methods enter
 * it themselves to destroy a texture.
 */
#include "monitor-cursor-gdi.h"

#include "monitor-info.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstring>

// ---- cursor

TVCCursorCapture::~TVCCursorCapture()
{
    // Leaves the connection open, so it is closed separately here.
    release();
    tvc_x11_close(m_display);
}

// Opens the connection on first use and tries again on the next call if that failed. When the
// cursor can't be read, the pointer counts as hidden but the last pixels stay.
bool TVCCursorCapture::capture()
{
    if (!m_display)
        m_display = tvc_x11_open();
    XFixesCursorImage *image = m_display ? XFixesGetCursorImage(m_display) : nullptr;
    if (!image) {
        m_visible = false;
        return false;
    }
    // Taken before the serial check, because the pointer moves without its shape changing. This is
    // the hotspot's position, not the image's corner.
    m_x = image->x;
    m_y = image->y;
    m_unchanged = m_hasCurrent && image->cursor_serial == m_current;
    if (!m_unchanged) {
        const int width = image->width;
        const int height = image->height;
        if (width > 0 && height > 0) {
            // A buffer of the right size is reused as it is, since the loop below overwrites all
            // four bytes of every pixel.
            if (width != m_pixelWidth || height != m_pixelHeight) {
                m_pixels.assign(size_t(width) * size_t(height) * 4, 0);
                m_pixelWidth = width;
                m_pixelHeight = height;
            }
            // Premultiplied ARGB in longs to straight BGRA bytes.
            for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
                const uint32_t argb = uint32_t(image->pixels[i]);
                const uint8_t a = uint8_t(argb >> 24);
                // Divides the alpha back out: c = 64 with a = 128 gives 64 * 255 / 128 = 127. Zero
                // alpha yields 0 instead of a division by zero, and min keeps a colour larger than
                // its alpha from wrapping in the byte.
                auto straight = [a](uint32_t c) { return uint8_t(a ? std::min(255u, c * 255u / a) : 0u); };
                uint8_t *px = &m_pixels[i * 4];
                px[0] = straight(argb & 0xff);
                px[1] = straight((argb >> 8) & 0xff);
                px[2] = straight((argb >> 16) & 0xff);
                px[3] = a;
            }
            m_hotX = image->xhot;
            m_hotY = image->yhot;
        }
        m_visible = width > 0 && height > 0;
        m_current = image->cursor_serial;
        m_hasCurrent = true;
    }
    XFree(image);
    return true;
}

// True means the cursor state was read, not that a texture exists; draw checks m_texture itself.
bool TVCCursorCapture::update_texture()
{
    if (!capture())
        return false;
    if (!m_pixelWidth || !m_pixelHeight)
        return true;
    if (!m_texture || m_textureWidth != m_pixelWidth || m_textureHeight != m_pixelHeight) {
        if (m_texture)
            gs_texture_destroy(m_texture);
        m_texture = gs_texture_create(uint32_t(m_pixelWidth), uint32_t(m_pixelHeight), GS_BGRA, 1, nullptr,
                                      GS_DYNAMIC);
        // The size is recorded only for a texture that was really created.
        m_textureWidth = m_texture ? m_pixelWidth : 0;
        m_textureHeight = m_texture ? m_pixelHeight : 0;
    }
    if (m_texture && !m_unchanged)
        gs_texture_set_image(m_texture, m_pixels.data(), uint32_t(m_pixelWidth) * 4, false);
    return true;
}

void TVCCursorCapture::draw(int x_offset, int y_offset, int area_width, int area_height)
{
    if (!update_texture())
        return;
    // With the area's left edge at desktop x 1920 the offset is -1920, so a pointer at 2000 lands
    // at 80.
    const int x = m_x + x_offset;
    const int y = m_y + y_offset;
    // The test looks at the hotspot alone: a cursor pointing inside the area is drawn whole, even
    // if its image sticks out past the edge.
    if (x < 0 || x > area_width || y < 0 || y > area_height)
        return;
    if (!m_visible || !m_texture)
        return;
    gs_blend_state_push();
    // Source-alpha blending matches the straight alpha that capture() produced; premultiplied
    // pixels would be darkened twice.
    gs_blend_function(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA);
    // Alpha writes are off so the cursor leaves the target's alpha alone. The blend state push
    // doesn't cover this mask, so it is switched back by hand below.
    gs_enable_color(true, true, true, false);
    gs_matrix_push();
    obs_source_draw(m_texture, x - m_hotX, y - m_hotY, 0, 0, false);
    gs_matrix_pop();
    gs_enable_color(true, true, true, true);
    gs_blend_state_pop();
}

void TVCCursorCapture::release()
{
    m_pixels.clear();
    m_pixelWidth = m_pixelHeight = 0;
    // Makes the next capture() read the image again even if the serial is the same, as the pixels
    // are gone.
    m_hasCurrent = false;
    if (m_texture) {
        TVCAutoLockRender render;
        gs_texture_destroy(m_texture);
    }
    m_texture = nullptr;
    m_textureWidth = m_textureHeight = 0;
}

// ---- plain capture

TVCGdiCapture::~TVCGdiCapture()
{
    release();
}

// Repeating the current size and window on a live connection keeps everything. Otherwise the
// connection is reopened and the buffer zeroed; a failed open returns false, and the next call
// tries again because m_display is null.
bool TVCGdiCapture::init(int width, int height, Window window)
{
    if (width <= 0 || height <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_display && width == m_width && height == m_height && window == m_window && !m_bits.empty())
        return true;
    tvc_x11_close(m_display);
    m_display = tvc_x11_open();
    m_window = window;
    m_width = width;
    m_height = height;
    m_bits.assign(size_t(width) * size_t(height) * 4, 0);
    return m_display != nullptr;
}

// Holds the lock through grab, blend and upload, so init and release can't resize or drop the
// buffer midway.
void TVCGdiCapture::capture(int x, int y, bool draw_cursor, int cursor_x_offset, int cursor_y_offset, float scale)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_display)
        return;
    std::fill(m_bits.begin(), m_bits.end(), 0);
    const Window from = m_window ? m_window : DefaultRootWindow(m_display);
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(m_display, from, &attributes)) {
        // XGetImage takes only rectangles inside the window: the part on it, the rest stays black.
        const int left = std::max(x, 0), top = std::max(y, 0);
        const int right = std::min(x + m_width, attributes.width);
        const int bottom = std::min(y + m_height, attributes.height);
        if (right > left && bottom > top) {
            XImage *image = XGetImage(m_display, from, left, top, unsigned(right - left), unsigned(bottom - top),
                                      AllPlanes, ZPixmap);
            XSync(m_display, False);
            tvc_x11_take_error(m_display);
            // Only 32-bit pixels fit the four-byte layout of m_bits; with other formats the
            // desktop part stays black.
            if (image && image->bits_per_pixel == 32) {
                // Copies row by row because the image may pad its lines. With x = -10 and m_width
                // = 100, left is 0, so pixels start at column 10 and at most 90 are copied per
                // row.
                for (int row = 0; row < bottom - top; ++row)
                    memcpy(&m_bits[(size_t(row + top - y) * size_t(m_width) + size_t(left - x)) * 4],
                           image->data + size_t(row) * size_t(image->bytes_per_line), size_t(right - left) * 4);
            }
            if (image)
                XDestroyImage(image);
        }
    }
    if (draw_cursor) {
        if (XFixesCursorImage *cursor = XFixesGetCursorImage(m_display)) {
            int px = cursor->x - cursor->xhot - cursor_x_offset;
            int py = cursor->y - cursor->yhot - cursor_y_offset;
            // Scales the place, not the cursor image: px = 395 at scale 1.5 becomes 592.
            if (scale > 1.0f) {
                px = int(float(px) * scale);
                py = int(float(py) * scale);
            }
            // Premultiplied ARGB over the frame.
            for (int cy = 0; cy < cursor->height; ++cy)
                for (int cx = 0; cx < cursor->width; ++cx) {
                    const int tx = px + cx, ty = py + cy;
                    if (tx < 0 || ty < 0 || tx >= m_width || ty >= m_height)
                        continue;
                    const uint32_t argb = uint32_t(cursor->pixels[size_t(cy) * cursor->width + size_t(cx)]);
                    const uint32_t a = argb >> 24;
                    uint8_t *px8 = &m_bits[(size_t(ty) * size_t(m_width) + size_t(tx)) * 4];
                    // Premultiplied colour is added as it is: cursor 64 at alpha 128 over 200
                    // gives 64 + 200 * 127 / 255 = 163. The fourth byte is left out, since the
                    // texture is BGRX.
                    for (int c = 0; c < 3; ++c)
                        px8[c] = uint8_t(((argb >> (8 * c)) & 0xff) + px8[c] * (255 - a) / 255);
                }
            XFree(cursor);
        }
    }
    // init may have changed the size without touching the texture, so the old one is replaced
    // here.
    if (m_texture && (gs_texture_get_width(m_texture) != uint32_t(m_width)
                      || gs_texture_get_height(m_texture) != uint32_t(m_height))) {
        gs_texture_destroy(m_texture);
        m_texture = nullptr;
    }
    if (!m_texture)
        m_texture = gs_texture_create(uint32_t(m_width), uint32_t(m_height), GS_BGRX, 1, nullptr, GS_DYNAMIC);
    if (m_texture)
        gs_texture_set_image(m_texture, m_bits.data(), uint32_t(m_width) * 4, false);
}

// Afterwards capture() returns at once until init succeeds again.
void TVCGdiCapture::release()
{
    std::lock_guard<std::mutex> lock(m_lock);
    tvc_x11_close(m_display);
    m_display = nullptr;
    m_window = 0;
    m_width = m_height = 0;
    m_bits.clear();
    if (m_texture) {
        TVCAutoLockRender render;
        gs_texture_destroy(m_texture);
    }
    m_texture = nullptr;
}

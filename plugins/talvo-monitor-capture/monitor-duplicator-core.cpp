/*
 * Grabs one monitor's rectangle of the root window into shared memory and uploads it to a texture
 * on demand. The worker calls init once and then capture_frame, which drains X events, grabs when
 * something was damaged and rebuilds the whole X side after a loss; the graphics side calls
 * update_staging_texture, which uploads the last grab. m_lock covers both paths because they share
 * m_image, and acquire and the _locked methods expect it to be held. Two serials link the paths:
 * m_copySerial counts grabs, m_uploadedSerial says which of them the texture holds.
 */
#include "monitor-duplicator-core.h"

#include "monitor-info.h"
#include "tvc-module-frame.h"

#include <X11/extensions/Xrandr.h>

#include <sys/ipc.h>
#include <sys/shm.h>

TVCDuplicatorCore::TVCDuplicatorCore(int copy_mode, int adapter, int output)
    : m_copyMode(copy_mode), m_adapter(adapter), m_output(output)
{
}

TVCDuplicatorCore::~TVCDuplicatorCore()
{
    release();
}

bool TVCDuplicatorCore::init()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return init_locked();
}

bool TVCDuplicatorCore::init_locked()
{
    // Starting from an empty state lets this run again at any time. A failure below may simply
    // return: what was opened so far stays in the members for the next release_locked to free.
    release_locked();
    m_display = tvc_x11_open();
    if (!m_display || !XShmQueryExtension(m_display))
        return false;
    // The rectangle as the X server has it now, not as the cached list last saw it.
    TVCMonitorInfo monitor;
    bool found = false;
    for (const TVCMonitorInfo &m : tvc_enum_monitors(m_display))
        if (m.adapter == m_adapter && m.output == m_output) {
            monitor = m;
            found = true;
            break;
        }
    if (!found || monitor.width <= 0 || monitor.height <= 0)
        return false;
    const int screen = DefaultScreen(m_display);
    m_image = XShmCreateImage(m_display, DefaultVisual(m_display, screen), unsigned(DefaultDepth(m_display, screen)),
                              ZPixmap, nullptr, &m_shm, unsigned(monitor.width), unsigned(monitor.height));
    // The texture is GS_BGRX, four bytes a pixel, so an image with another pixel size could not be
    // uploaded as it is.
    if (!m_image || m_image->bits_per_pixel != 32)
        return false;
    // The size follows the stride Xlib chose, not the width: 7680 bytes per line and 1080 lines
    // ask for 8294400 bytes.
    m_shm.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_image->height), IPC_CREAT | 0600);
    if (m_shm.shmid < 0)
        return false;
    m_shm.shmaddr = m_image->data = static_cast<char *>(shmat(m_shm.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes when both sides detach, even after a crash.
    shmctl(m_shm.shmid, IPC_RMID, nullptr);
    // shmat reports failure as -1, not null. The pointers go back to null because release_locked
    // takes a non-null shmaddr as a segment to detach.
    if (m_shm.shmaddr == reinterpret_cast<char *>(-1)) {
        m_shm.shmaddr = m_image->data = nullptr;
        return false;
    }
    m_shm.readOnly = False;
    // Linux lets the X server attach to a segment already marked for removal while this process
    // still holds it.
    if (!XShmAttach(m_display, &m_shm))
        return false;
    int damageError = 0;
    if (XDamageQueryExtension(m_display, &m_damageEvent, &damageError))
        m_damage = XDamageCreate(m_display, DefaultRootWindow(m_display), XDamageReportNonEmpty);
    int randrError = 0;
    if (XRRQueryExtension(m_display, &m_randrEvent, &randrError))
        XRRSelectInput(m_display, DefaultRootWindow(m_display), RRScreenChangeNotifyMask);
    else
        m_randrEvent = -1;
    // X requests fail asynchronously: only after this round trip has an error from the attach or
    // the event requests reached the handler.
    XSync(m_display, False);
    if (tvc_x11_take_error(m_display))
        return false;
    m_left = monitor.left;
    m_top = monitor.top;
    m_damaged = true;
    m_inited = true;
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "Duplicator is inited. ad:%d output:%d", m_adapter, m_output);
    return true;
}

void TVCDuplicatorCore::release()
{
    std::lock_guard<std::mutex> lock(m_lock);
    release_locked();
}

// Undoes init_locked from whatever point it reached, so each part is tested first. The serials are
// left alone: the first grab after a rebuild gets a new number and is uploaded even into a texture
// of the same size.
void TVCDuplicatorCore::release_locked()
{
    m_inited = false;
    m_hasCopy = false;
    if (m_display) {
        if (m_damage)
            XDamageDestroy(m_display, m_damage);
        if (m_shm.shmaddr)
            XShmDetach(m_display, &m_shm);
        XSync(m_display, False);
    }
    m_damage = 0;
    if (m_image) {
        // The pixels belong to the shared segment, which shmdt gives back below, so XDestroyImage
        // must not find them.
        m_image->data = nullptr;
        XDestroyImage(m_image);
        m_image = nullptr;
    }
    if (m_shm.shmaddr)
        shmdt(m_shm.shmaddr);
    m_shm = {};
    tvc_x11_close(m_display);
    m_display = nullptr;
}

bool TVCDuplicatorCore::capture_frame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_inited && acquire())
        return m_hasCopy;
    // A core whose init failed comes here as well, so the monitor is tried again on each call
    // until it can be opened.
    release_locked();
    if (init_locked())
        TVC_PLUGIN_LOG(TVC_LOG_INFO, "Success to reset duplicator");
    // A reset dropped the copy: the worker pauses as for a failure.
    return m_hasCopy;
}

bool TVCDuplicatorCore::acquire()
{
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_damage && event.type == m_damageEvent + XDamageNotify)
            m_damaged = true;
        else if (m_randrEvent >= 0 && event.type == m_randrEvent + RRScreenChangeNotify) {
            // A new layout may have moved or resized the monitor: access is lost.
            m_inited = false;
            return false;
        }
    }
    // Without XDamage every step grabs.
    if (!m_damaged && m_damage && m_hasCopy)
        return true;
    // Subtracting comes before the grab: XDamageReportNonEmpty reports again only once the region
    // was emptied, and a change that lands during the grab then raises a new event instead of
    // being lost.
    if (m_damage)
        XDamageSubtract(m_display, m_damage, None, None);
    m_damaged = false;
    const bool grabbed = XShmGetImage(m_display, DefaultRootWindow(m_display), m_image, m_left, m_top, AllPlanes);
    XSync(m_display, False);
    if (!grabbed || tvc_x11_take_error(m_display)) {
        m_inited = false;
        return false;
    }
    m_hasCopy = true;
    ++m_copySerial;
    return true;
}

bool TVCDuplicatorCore::update_shared_texture(gs_texture_t *&, uint64_t &)
{
    return false;
}

bool TVCDuplicatorCore::update_staging_texture(gs_texture_t *&texture)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_inited || !m_hasCopy || m_copyMode != TVC_COPY_STAGING)
        return false;
    const uint32_t width = uint32_t(m_image->width);
    const uint32_t height = uint32_t(m_image->height);
    if (texture && (gs_texture_get_width(texture) != width || gs_texture_get_height(texture) != height)) {
        gs_texture_destroy(texture);
        texture = nullptr;
    }
    if (!texture) {
        texture = gs_texture_create(width, height, GS_BGRX, 1, nullptr, GS_DYNAMIC);
        if (!texture)
            return false;
        // A copy has serial 1 or higher, so 0 forces a fill: with m_copySerial at 7, the new
        // texture gets grab 7 right below.
        m_uploadedSerial = 0;
    }
    if (m_uploadedSerial != m_copySerial) {
        gs_texture_set_image(texture, reinterpret_cast<const uint8_t *>(m_image->data),
                             uint32_t(m_image->bytes_per_line), false);
        m_uploadedSerial = m_copySerial;
    }
    return true;
}

uint64_t TVCDuplicatorCore::frames_copied() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_copySerial;
}

#pragma once
// One monitor's fast capture on X11: MIT-SHM grabs of its rectangle of the root window on the
// worker's own X connection, XDamage to tell when nothing changed, and the last frame as the
// "copy" that the graphics thread uploads into a libobs texture (the staging path: there is one
// adapter and no shared-texture path).
//
// An X error or a change of the monitor's size is what losing access is here: the core is no
// longer inited and the next step builds it again.

#include <obs.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <mutex>

enum TVCCopyMode { TVC_COPY_SHARED = 0, TVC_COPY_STAGING = 1 };

struct TVCDuplicatorCore {
    TVCDuplicatorCore(int copy_mode, int adapter, int output);
    virtual ~TVCDuplicatorCore();
    TVCDuplicatorCore(const TVCDuplicatorCore &) = delete;
    TVCDuplicatorCore &operator=(const TVCDuplicatorCore &) = delete;

    bool init();
    void release();
    // One step of the worker: true when a frame copy exists after it.
    bool capture_frame();
    // Graphics thread: bring the texture up to date with the copy. The shared form has no X11
    // counterpart and answers false.
    bool update_shared_texture(gs_texture_t *&texture, uint64_t &handle);
    bool update_staging_texture(gs_texture_t *&texture);

    int copy_mode() const { return m_copyMode; }
    int adapter() const { return m_adapter; }
    int output() const { return m_output; }
    // Frames copied since construction (tests and benchmarks).
    uint64_t frames_copied() const;

private:
    bool acquire();
    bool init_locked();
    void release_locked();

    const int m_copyMode;
    const int m_adapter;
    const int m_output;
    mutable std::mutex m_lock;
    bool m_inited = false;
    Display *m_display = nullptr;
    int m_damageEvent = 0;
    int m_randrEvent = -1;
    Damage m_damage = 0;
    bool m_damaged = true;
    XShmSegmentInfo m_shm = {};
    XImage *m_image = nullptr;
    int m_left = 0;
    int m_top = 0;
    bool m_hasCopy = false;
    uint64_t m_copySerial = 0;
    uint64_t m_uploadedSerial = 0;
};

#pragma once
// Sets GLX up on the program's X display on a worker thread. Qt's GLX integration picks a GLX
// visual for every native window it makes, so the first window sets GLX up on the display
// (with Mesa that is its screens and every visual's configuration, about 20 ms); started early,
// the warm-up takes that off the thread that makes the first window.

#include <memory>
#include <thread>

class GlxWarmup {
public:
    // Starts on the Xlib display and screen.
    GlxWarmup(void *display, int screen);
    // Waits for the worker.
    ~GlxWarmup();

    GlxWarmup(const GlxWarmup &) = delete;
    GlxWarmup &operator=(const GlxWarmup &) = delete;

    // A warm-up of the application's X display when Qt's windows go through its GLX
    // integration; null otherwise (another platform or GL integration).
    static std::unique_ptr<GlxWarmup> startForApplication();

private:
    std::thread m_thread;
};

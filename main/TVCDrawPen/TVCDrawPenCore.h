#pragma once
// Turns the current scene's strokes into the scene's canvas on a thread of its own: the stroke in
// progress is painted alone and mixed over the committed strokes, only where it changed; undo,
// redo, clear and the rubber redraw everything, in batches of one tool and colour.

#include <QImage>

#include <memory>

class TVCDrawPenCore {
public:
    TVCDrawPenCore();
    ~TVCDrawPenCore();
    TVCDrawPenCore(const TVCDrawPenCore &) = delete;
    TVCDrawPenCore &operator=(const TVCDrawPenCore &) = delete;

    // Takes the manager's canvas size; the render thread changes its pictures between two passes.
    void Resize();
    // Waits until the thread has done the work asked of it so far; false when timeoutMs ran out.
    bool Flush(int timeoutMs = 20000);
    // Ends the thread; waits at most timeoutMs for it (then leaves it to end on its own).
    void Stop(int timeoutMs = 20000);

    // What the thread last showed, and how many draws of the stroke in progress it has rendered.
    QImage OutputImage() const;
    quint64 DrawCount() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

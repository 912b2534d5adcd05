#pragma once
// A part of the canvas as a set of 64 x 64 pixel tiles: what a drawing changed, so that only
// that part is painted, uploaded, passed through the effects and handed to the scene.

#include <QRect>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <vector>

using TVCDrawPenRects = std::vector<QRect>;

class TVCDrawPenArea {
public:
    static constexpr int kTile = 64;

    TVCDrawPenArea() = default;
    explicit TVCDrawPenArea(QSize canvas);

    QSize canvasSize() const { return size; }
    bool isEmpty() const { return marked == 0; }
    void clear();
    // Every tile of the canvas.
    void fill();
    // The tiles that the rectangle (of any size, 0 too) meets; nothing of it outside the canvas.
    void add(const QRectF &rect);
    void add(const TVCDrawPenArea &other);
    // The tiles as rectangles inside the canvas: runs along each row of tiles, runs of the same
    // span in consecutive rows joined; each grown by margin pixels and cut to the canvas.
    TVCDrawPenRects rects(int margin = 0) const;

private:
    QSize size;
    int columns = 0;
    int rows = 0;
    int marked = 0;
    std::vector<uint8_t> tiles;
};

/*
 * Keeps one byte per tile, row by row, and a running count of the marked ones, so that the test
 * for emptiness needs no scan. Drawings mark tiles through add, and rects turns the marks into a
 * few rectangles for painting and copying. Every change to a tile must keep the count in step.
 */
#include "TVCDrawPenArea.h"

#include <algorithm>
#include <cmath>

TVCDrawPenArea::TVCDrawPenArea(QSize canvas)
    : size(canvas),
      columns(canvas.width() > 0 ? (canvas.width() + kTile - 1) / kTile : 0),
      rows(canvas.height() > 0 ? (canvas.height() + kTile - 1) / kTile : 0),
      tiles(size_t(columns) * size_t(rows), 0)
{
}

void TVCDrawPenArea::clear()
{
    std::fill(tiles.begin(), tiles.end(), 0);
    marked = 0;
}

void TVCDrawPenArea::fill()
{
    std::fill(tiles.begin(), tiles.end(), 1);
    marked = int(tiles.size());
}

void TVCDrawPenArea::add(const QRectF &rect)
{
    // Written as a negated test so that a NaN width or height is turned away as well.
    if (tiles.empty() || !(rect.width() >= 0 && rect.height() >= 0))
        return;
    const int x0 = std::max(0, int(std::floor(rect.left())) / kTile);
    const int y0 = std::max(0, int(std::floor(rect.top())) / kTile);
    const int x1 = std::min(columns - 1, int(std::floor(rect.right())) / kTile);
    const int y1 = std::min(rows - 1, int(std::floor(rect.bottom())) / kTile);
    // Division rounds towards zero, so a rectangle ending at -10 would otherwise yield tile 0 and
    // mark the first column or row.
    if (rect.right() < 0 || rect.bottom() < 0)
        return;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            uint8_t &tile = tiles[size_t(y) * size_t(columns) + size_t(x)];
            marked += tile == 0;
            tile = 1;
        }
    }
}

void TVCDrawPenArea::add(const TVCDrawPenArea &other)
{
    // Tile indices line up only between areas of one canvas size.
    if (other.size != size)
        return;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (other.tiles[i] && !tiles[i]) {
            tiles[i] = 1;
            ++marked;
        }
    }
}

TVCDrawPenRects TVCDrawPenArea::rects(int margin) const
{
    // Runs of marked tiles along each row, [first, last) in tiles.
    struct Run {
        int first, last, top, bottom; // bottom: one past the last row of tiles
    };
    std::vector<Run> done, open;
    for (int y = 0; y < rows; ++y) {
        std::vector<Run> row;
        for (int x = 0; x < columns;) {
            if (!tiles[size_t(y) * size_t(columns) + size_t(x)]) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < columns && tiles[size_t(y) * size_t(columns) + size_t(x)])
                ++x;
            row.push_back({first, x, y, y + 1});
        }
        // A run of the same span as one of the row above goes on below it.
        std::vector<Run> next;
        for (Run &run : row) {
            const auto above = std::find_if(open.begin(), open.end(),
                                            [&](const Run &o) { return o.first == run.first && o.last == run.last; });
            if (above != open.end()) {
                run.top = above->top;
                open.erase(above);
            }
            next.push_back(run);
        }
        // Runs still in open found no match in this row, so they are complete. The matched ones
        // live on in next with their earlier top.
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());

    TVCDrawPenRects out;
    out.reserve(done.size());
    const QRect canvas(QPoint(0, 0), size);
    for (const Run &run : done) {
        // Tiles 2 to 4 over rows 0 to 2 give x 128, y 0, 192 x 192; a margin of 8 makes that x
        // 120, y -8, 208 x 208, and the cut leaves y 0 and a height of 200 on a large enough
        // canvas.
        const QRect rect(run.first * kTile - margin, run.top * kTile - margin, (run.last - run.first) * kTile + 2 * margin,
                         (run.bottom - run.top) * kTile + 2 * margin);
        const QRect cut = rect & canvas;
        if (!cut.isEmpty())
            out.push_back(cut);
    }
    return out;
}

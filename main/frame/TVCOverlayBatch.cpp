/*
 * Collects quadrilaterals as a flat triangle list and draws them in one call. Corners given in the
 * matrix's space are moved through the libobs matrix current at that moment; the shape is cut to
 * the view if one is set, and its points are appended with a colour or a texture coordinate each,
 * so a batch takes only the adds of its kind. To reuse pieces, a frame calls setView(), then
 * sameInputs(), then the adds if that returned false, then draw(). Adding does not unset
 * m_uploaded, so pieces added after a draw need a clear() first.
 */
#include "TVCOverlayBatch.h"

#include <graphics/matrix4.h>
#include <graphics/vec3.h>
#include <util/bmem.h>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

vec3 toWorld(const matrix4 &matrix, const vec2 &point)
{
    return overlayPoint(matrix, point.x, point.y);
}

matrix4 currentMatrix()
{
    matrix4 matrix;
    gs_matrix_get(&matrix);
    return matrix;
}

// A point of a polygon being cut, with its texture coordinates.
struct ClipVertex {
    vec3 pos;
    vec2 uv;
};

// A half-plane: the points whose axis value lies on the kept side of the limit.
struct ClipEdge {
    int axis; // 0 x, 1 y
    float limit;
    bool keepBelow;
    float value(const ClipVertex &v) const { return axis == 0 ? v.pos.x : v.pos.y; }
    bool inside(const ClipVertex &v) const { return keepBelow ? value(v) <= limit : value(v) >= limit; }
    ClipVertex cut(const ClipVertex &from, const ClipVertex &to) const
    {
        // The two points lie on opposite sides here, so the divisor is not zero. With limit 10,
        // from at 4 and to at 16, t is 0.5, the middle of the side. A from exactly on the limit
        // gives t = 0 and repeats that point, which emitFan() drops later.
        const float t = (limit - value(from)) / (value(to) - value(from));
        ClipVertex result;
        vec3_set(&result.pos, from.pos.x + (to.pos.x - from.pos.x) * t, from.pos.y + (to.pos.y - from.pos.y) * t,
                 0.0f);
        vec2_set(&result.uv, from.uv.x + (to.uv.x - from.uv.x) * t, from.uv.y + (to.uv.y - from.uv.y) * t);
        return result;
    }
};

// A convex polygon of at most a quadrilateral cut by four half-planes: each cut adds one point.
struct ClipPolygon {
    // addClippedQuad() with a view makes eight cuts, so up to 4 + 8 = 12 points, which 16 has room
    // for.
    std::array<ClipVertex, 16> points;
    size_t count = 0;
};

// Sutherland-Hodgman: what of the convex polygon lies in every half-plane, still convex. The
// texture coordinates follow the cuts linearly, as they run across the polygon.
ClipPolygon clipPolygon(ClipPolygon polygon, std::initializer_list<ClipEdge> edges)
{
    for (const ClipEdge &edge : edges) {
        ClipPolygon kept;
        for (size_t i = 0; i < polygon.count; ++i) {
            const ClipVertex &from = polygon.points[i];
            const ClipVertex &to = polygon.points[(i + 1) % polygon.count];
            // An inside point is kept, and a side that crosses the limit adds the crossing. The
            // square (0,0), (10,0), (10,10), (0,10) cut to x <= 6 gives (0,0), (6,0), (6,10),
            // (0,10).
            const bool fromIn = edge.inside(from);
            if (fromIn && kept.count < kept.points.size())
                kept.points[kept.count++] = from;
            if (fromIn != edge.inside(to) && kept.count < kept.points.size())
                kept.points[kept.count++] = edge.cut(from, to);
        }
        polygon = kept;
        if (polygon.count == 0)
            break;
    }
    return polygon;
}

// Whether every point lies in [left, right] x [top, bottom], or with strict, inside it.
bool within(const ClipPolygon &polygon, float left, float top, float right, float bottom, bool strict)
{
    // The result is true for a polygon without points, so clipToView() hands an emptied piece
    // straight back.
    for (size_t i = 0; i < polygon.count; ++i) {
        const vec3 &p = polygon.points[i].pos;
        const bool in = strict ? p.x > left && p.x < right && p.y > top && p.y < bottom
                               : p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
        if (!in)
            return false;
    }
    return true;
}

ClipPolygon clipToView(const ClipPolygon &polygon, const float (&view)[4])
{
    // A polygon inside the view comes through the cuts as it is.
    if (within(polygon, view[0], view[1], view[2], view[3], false))
        return polygon;
    // Each edge is axis, limit, keepBelow: here x >= left, x <= right, y >= top, y <= bottom.
    return clipPolygon(polygon,
                       {{0, view[0], false}, {0, view[2], true}, {1, view[1], false}, {1, view[3], true}});
}

bool samePoint(const ClipVertex &a, const ClipVertex &b)
{
    return a.pos.x == b.pos.x && a.pos.y == b.pos.y;
}

// The polygon as a fan of triangles, leaving out the points a cut repeated. An odd number of
// triangles gets an empty one more, so that the quads after it keep their pairs of triangles.
template <typename Emit>
void emitFan(const ClipPolygon &polygon, Emit emit)
{
    std::array<const ClipVertex *, 16> points;
    size_t count = 0;
    for (size_t i = 0; i < polygon.count; ++i)
        if (count == 0 || !samePoint(*points[count - 1], polygon.points[i]))
            points[count++] = &polygon.points[i];
    while (count > 1 && samePoint(*points[count - 1], *points[0]))
        --count;
    if (count < 3)
        return;
    // A fan of n points has n - 2 triangles. Five points give (0,1,2), (0,2,3), (0,3,4), and the
    // empty one below makes four, which is 12 vertices, a whole number of quads.
    for (size_t i = 1; i + 1 < count; ++i)
        emit(*points[0], *points[i], *points[i + 1]);
    if (count % 2 == 1)
        emit(*points[0], *points[0], *points[0]);
}

void addTexturedFan(TVCOverlayBatch::Array<vec3> &points, TVCOverlayBatch::Array<vec2> &uvs, const ClipPolygon &piece)
{
    // Each point brings its texture coordinate, so the two arrays grow by the same length.
    emitFan(piece, [&](const ClipVertex &a, const ClipVertex &b, const ClipVertex &c) {
        for (const ClipVertex *v : {&a, &b, &c}) {
            points.push_back(v->pos);
            uvs.push_back(v->uv);
        }
    });
}

ClipPolygon worldPolygon(const vec2 (&corners)[4], const vec2 *uvs)
{
    const matrix4 matrix = currentMatrix();
    ClipPolygon polygon;
    polygon.count = 4;
    for (size_t i = 0; i < 4; ++i) {
        polygon.points[i].pos = toWorld(matrix, corners[i]);
        if (uvs)
            polygon.points[i].uv = uvs[i];
        else
            vec2_zero(&polygon.points[i].uv);
    }
    return polygon;
}

} // namespace

void TVCOverlayBatch::clear()
{
    m_points.clear();
    m_colors.clear();
    m_uvs.clear();
    m_uploaded = false;
    m_hasInputs = false;
}

bool TVCOverlayBatch::sameInputs(TVCOverlayInputs &&inputs)
{
    inputs.add(m_hasView);
    inputs.add(m_view);
    if (m_hasInputs && inputs == m_inputs)
        return true;
    // clear() resets m_hasInputs, so it has to come before the flag is set. After false the caller
    // gathers everything anew; after true the old pieces are still there, and adding them again
    // would double them.
    clear();
    m_inputs = std::move(inputs);
    m_hasInputs = true;
    return false;
}

void TVCOverlayBatch::setView(float left, float top, float right, float bottom)
{
    // A view from 0 to 1920 becomes 0.25 to 1919.75. Each side must be at least 0.5 long, since
    // std::clamp in addWorldQuad() needs its lower bound not above its upper one.
    constexpr float inset = 0.25f;
    m_view[0] = left + inset;
    m_view[1] = top + inset;
    m_view[2] = right - inset;
    m_view[3] = bottom - inset;
    m_hasView = true;
}

void TVCOverlayBatch::addWorldRectangle(const vec3 (&p)[4], uint32_t color)
{
    vec3 *point = m_points.append(6);
    point[0] = p[0];
    point[1] = p[1];
    point[2] = p[2];
    point[3] = p[0];
    point[4] = p[2];
    point[5] = p[3];
    std::fill_n(m_colors.append(6), 6, color);
}

void TVCOverlayBatch::addWorldTriangle(const vec3 &a, const vec3 &b, const vec3 &c, uint32_t color)
{
    vec3 *point = m_points.append(3);
    point[0] = a;
    point[1] = b;
    point[2] = c;
    std::fill_n(m_colors.append(3), 3, color);
}

void TVCOverlayBatch::addWorldQuad(const vec3 (&p)[4], uint32_t color)
{
    if (!m_hasView) {
        addWorldRectangle(p, color);
        return;
    }
    // An axis-aligned rectangle stays one, its sides moved in to the view's.
    const bool sidesAlongX = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    // The same test for corners whose first side is vertical, as after a quarter turn. The
    // comparison is exact, so the slightest slant goes the general way below.
    const bool sidesAlongY = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (sidesAlongX || sidesAlongY) {
        // Corners 0 and 2 are opposite, so their min and max give the extent even when the
        // rectangle is mirrored. Without this test, clamping would flatten an outside rectangle
        // onto the view's border as two empty triangles.
        if (std::max(p[0].x, p[2].x) <= m_view[0] || std::min(p[0].x, p[2].x) >= m_view[2]
            || std::max(p[0].y, p[2].y) <= m_view[1] || std::min(p[0].y, p[2].y) >= m_view[3])
            return;
        vec3 q[4];
        for (int i = 0; i < 4; ++i)
            vec3_set(&q[i], std::clamp(p[i].x, m_view[0], m_view[2]), std::clamp(p[i].y, m_view[1], m_view[3]), p[i].z);
        addWorldRectangle(q, color);
        return;
    }
    ClipPolygon polygon;
    polygon.count = 4;
    for (size_t i = 0; i < 4; ++i) {
        polygon.points[i].pos = p[i];
        vec2_zero(&polygon.points[i].uv);
    }
    emitFan(clipToView(polygon, m_view), [&](const ClipVertex &a, const ClipVertex &b, const ClipVertex &c) {
        addWorldTriangle(a.pos, b.pos, c.pos, color);
    });
}

void TVCOverlayBatch::addQuad(const vec2 (&corners)[4], const vec4 &color)
{
    const matrix4 matrix = currentMatrix();
    vec3 points[4];
    for (size_t i = 0; i < 4; ++i)
        points[i] = toWorld(matrix, corners[i]);
    addWorldQuad(points, vec4_to_rgba(&color));
}

void TVCOverlayBatch::addRect(float x1, float y1, float x2, float y2, const vec4 &color)
{
    vec2 corners[4];
    vec2_set(&corners[0], x1, y1);
    vec2_set(&corners[1], x2, y1);
    vec2_set(&corners[2], x2, y2);
    vec2_set(&corners[3], x1, y2);
    addQuad(corners, color);
}

void TVCOverlayBatch::addWorldRect(float x1, float y1, float x2, float y2, const vec4 &color)
{
    vec3 points[4];
    vec3_set(&points[0], x1, y1, 0.0f);
    vec3_set(&points[1], x2, y1, 0.0f);
    vec3_set(&points[2], x2, y2, 0.0f);
    vec3_set(&points[3], x1, y2, 0.0f);
    addWorldQuad(points, vec4_to_rgba(&color));
}

void TVCOverlayBatch::addClippedQuad(const vec2 (&corners)[4], const vec4 &color, float cx, float cy)
{
    ClipPolygon polygon = clipPolygon(worldPolygon(corners, nullptr),
                                      {{0, 0.0f, false}, {0, cx, true}, {1, 0.0f, false}, {1, cy, true}});
    if (m_hasView)
        polygon = clipToView(polygon, m_view);
    const uint32_t packed = vec4_to_rgba(&color);
    emitFan(polygon, [&](const ClipVertex &a, const ClipVertex &b, const ClipVertex &c) {
        addWorldTriangle(a.pos, b.pos, c.pos, packed);
    });
}

bool TVCOverlayBatch::liesInside(const vec2 (&corners)[4], float cx, float cy) const
{
    // Strict like the early return in addTexturedQuadOutside(), so both give the same answer: a
    // corner exactly on the border counts as not inside.
    return within(worldPolygon(corners, nullptr), 0.0f, 0.0f, cx, cy, true);
}

void TVCOverlayBatch::addTexturedQuadOutside(const vec2 (&corners)[4], const vec2 (&uvs)[4], float cx, float cy)
{
    const ClipPolygon quad = worldPolygon(corners, uvs);
    // Wholly inside the rectangle: nothing of it lies outside.
    if (within(quad, 0.0f, 0.0f, cx, cy, true))
        return;
    // Left of the rectangle, right of it, and above and below it between those two.
    const std::initializer_list<ClipEdge> regions[] = {
        {{0, 0.0f, true}},
        {{0, cx, false}},
        {{0, 0.0f, false}, {0, cx, true}, {1, 0.0f, true}},
        {{0, 0.0f, false}, {0, cx, true}, {1, cy, false}},
    };
    // The four regions meet only along their edges, so no area is covered twice. For a quad from
    // -10 to 110 both ways and cx = cy = 100, they yield x -10 to 0, x 100 to 110, and between
    // them y -10 to 0 and y 100 to 110.
    for (const auto &region : regions) {
        const ClipPolygon piece = clipPolygon(quad, region);
        addTexturedFan(m_points, m_uvs, m_hasView ? clipToView(piece, m_view) : piece);
    }
}

void TVCOverlayBatch::addTexturedQuad(const vec2 (&corners)[4], const vec2 (&uvs)[4])
{
    if (m_hasView) {
        addTexturedFan(m_points, m_uvs, clipToView(worldPolygon(corners, uvs), m_view));
        return;
    }
    const matrix4 matrix = currentMatrix();
    vec3 points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = toWorld(matrix, corners[i]);
    for (int index : {0, 1, 2, 0, 2, 3}) {
        m_points.push_back(points[index]);
        m_uvs.push_back(uvs[index]);
    }
}

bool TVCOverlayBatch::reserveBuffer(size_t vertices)
{
    if (m_buffer && m_capacity >= vertices)
        return true;
    releaseBuffer();
    const size_t capacity = std::max<size_t>({vertices, m_capacity * 2, 1024});
    // gs_vertexbuffer_create() takes over data and its arrays and frees them with libobs's own
    // allocator, so they must come from bzalloc.
    gs_vb_data *data = gs_vbdata_create();
    data->num = capacity;
    data->points = static_cast<vec3 *>(bzalloc(sizeof(vec3) * capacity));
    if (m_kind == Kind::Solid) {
        data->colors = static_cast<uint32_t *>(bzalloc(sizeof(uint32_t) * capacity));
    } else {
        data->num_tex = 1;
        data->tvarray = static_cast<gs_tvertarray *>(bzalloc(sizeof(gs_tvertarray)));
        data->tvarray[0].width = 2;
        data->tvarray[0].array = bzalloc(sizeof(vec2) * capacity);
    }
    m_buffer = gs_vertexbuffer_create(data, GS_DYNAMIC);
    m_capacity = m_buffer ? capacity : 0;
    m_uploaded = false;
    return m_buffer != nullptr;
}

void TVCOverlayBatch::draw(gs_effect_t *effect, const char *technique)
{
    // reserveBuffer() may replace the buffer and unset m_uploaded, so it has to run before that
    // flag is read below. If it fails, nothing is drawn and the next draw tries again.
    if (m_points.empty() || !effect || !reserveBuffer(m_points.size()))
        return;
    gs_tvertarray uvs = {2, m_uvs.data()};
    gs_vb_data data = {};
    data.num = m_points.size();
    data.points = m_points.data();
    if (m_kind == Kind::Solid) {
        data.colors = m_colors.data();
    } else {
        data.num_tex = 1;
        data.tvarray = &uvs;
    }
    if (!m_uploaded)
        gs_vertexbuffer_flush_direct(m_buffer, &data);
    m_uploaded = true;

    gs_technique_t *tech = gs_effect_get_technique(effect, technique);
    // The points were already placed when they were added, so drawing them under the caller's
    // matrix would move them twice. The push and pop give the caller its matrix back.
    gs_matrix_push();
    gs_matrix_identity();
    gs_load_vertexbuffer(m_buffer);
    gs_load_indexbuffer(nullptr);
    gs_technique_begin(tech);
    gs_technique_begin_pass(tech, 0);
    gs_draw(GS_TRIS, 0, uint32_t(m_points.size()));
    gs_technique_end_pass(tech);
    gs_technique_end(tech);
    gs_load_vertexbuffer(nullptr);
    gs_matrix_pop();
}

void TVCOverlayBatch::releaseBuffer()
{
    if (m_buffer)
        gs_vertexbuffer_destroy(m_buffer);
    // The gathered points stay, so a later draw() makes a new buffer and uploads them. The
    // destructor does not call this; the owner has to, before the batch goes.
    m_buffer = nullptr;
    m_capacity = 0;
    m_uploaded = false;
}

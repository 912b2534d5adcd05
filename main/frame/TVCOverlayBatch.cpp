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
    vec3 result;
    vec3_set(&result, point.x, point.y, 0.0f);
    vec3_transform(&result, &result, &matrix);
    return result;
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
    std::array<ClipVertex, 8> points;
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
            const bool fromIn = edge.inside(from);
            if (fromIn)
                kept.points[kept.count++] = from;
            if (fromIn != edge.inside(to))
                kept.points[kept.count++] = edge.cut(from, to);
        }
        polygon = kept;
        if (polygon.count == 0)
            break;
    }
    return polygon;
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
}

void TVCOverlayBatch::addWorldTriangle(const vec3 &a, const vec3 &b, const vec3 &c, uint32_t color)
{
    m_points.push_back(a);
    m_points.push_back(b);
    m_points.push_back(c);
    m_colors.insert(m_colors.end(), 3, color);
}

void TVCOverlayBatch::addQuad(const vec2 (&corners)[4], const vec4 &color)
{
    const matrix4 matrix = currentMatrix();
    const uint32_t packed = vec4_to_rgba(&color);
    const vec3 p0 = toWorld(matrix, corners[0]);
    const vec3 p1 = toWorld(matrix, corners[1]);
    const vec3 p2 = toWorld(matrix, corners[2]);
    const vec3 p3 = toWorld(matrix, corners[3]);
    addWorldTriangle(p0, p1, p2, packed);
    addWorldTriangle(p0, p2, p3, packed);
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

void TVCOverlayBatch::addClippedQuad(const vec2 (&corners)[4], const vec4 &color, float cx, float cy)
{
    const ClipPolygon polygon = clipPolygon(worldPolygon(corners, nullptr),
                                            {{0, 0.0f, false}, {0, cx, true}, {1, 0.0f, false}, {1, cy, true}});
    const uint32_t packed = vec4_to_rgba(&color);
    for (size_t i = 1; i + 1 < polygon.count; ++i)
        addWorldTriangle(polygon.points[0].pos, polygon.points[i].pos, polygon.points[i + 1].pos, packed);
}

void TVCOverlayBatch::addTexturedQuadOutside(const vec2 (&corners)[4], const vec2 (&uvs)[4], float cx, float cy)
{
    const ClipPolygon quad = worldPolygon(corners, uvs);
    // Left of the rectangle, right of it, and above and below it between those two.
    const std::initializer_list<ClipEdge> regions[] = {
        {{0, 0.0f, true}},
        {{0, cx, false}},
        {{0, 0.0f, false}, {0, cx, true}, {1, 0.0f, true}},
        {{0, 0.0f, false}, {0, cx, true}, {1, cy, false}},
    };
    for (const auto &region : regions) {
        const ClipPolygon piece = clipPolygon(quad, region);
        for (size_t i = 1; i + 1 < piece.count; ++i) {
            for (const ClipVertex *v : {&piece.points[0], &piece.points[i], &piece.points[i + 1]}) {
                m_points.push_back(v->pos);
                m_uvs.push_back(v->uv);
            }
        }
    }
}

void TVCOverlayBatch::addTexturedQuad(const vec2 (&corners)[4], const vec2 (&uvs)[4])
{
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
    return m_buffer != nullptr;
}

void TVCOverlayBatch::draw(gs_effect_t *effect, const char *technique)
{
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
    gs_vertexbuffer_flush_direct(m_buffer, &data);

    gs_technique_t *tech = gs_effect_get_technique(effect, technique);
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
    m_buffer = nullptr;
    m_capacity = 0;
}

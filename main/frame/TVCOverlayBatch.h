#pragma once
// The triangles of one kind of the preview's editing overlays in one frame, gathered where the
// current libobs matrix puts them and drawn with one vertex buffer in one draw: solid ones with a
// colour each, or textured ones with their own texture coordinates. Not indexed: llvmpipe sets up
// the pairs of an indexed draw as triangles, at about twice the cost of its rectangles. Graphics
// thread only.

#include <graphics/graphics.h>
#include <graphics/matrix4.h>
#include <graphics/vec3.h>
#include <graphics/vec2.h>
#include <graphics/vec4.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// vec3_transform of the point (x, y, z) by the matrix, with libobs's products summed in its order,
// so that the result is the same to the bit, without its transpose and calls per point.
inline vec3 overlayPoint(const matrix4 &m, float x, float y, float z = 0.0f)
{
    const auto row = [x, y, z](float c0, float c1, float c2, float c3) { return (x * c0 + z * c2) + (y * c1 + c3); };
    vec3 result;
    vec3_set(&result, row(m.x.x, m.y.x, m.z.x, m.t.x), row(m.x.y, m.y.y, m.z.y, m.t.y),
             row(m.x.z, m.y.z, m.z.z, m.t.z));
    return result;
}

// Everything a batch's pieces are gathered from, as raw words in the order they were read.
class TVCOverlayInputs {
public:
    template <typename T>
    void add(const T &value)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(uint32_t) == 0);
        const size_t at = m_words.size();
        m_words.resize(at + sizeof(T) / sizeof(uint32_t));
        std::memcpy(&m_words[at], &value, sizeof(T));
    }
    void add(bool value) { m_words.push_back(value ? 1u : 0u); }
    void add(const void *pointer) { add(reinterpret_cast<uintptr_t>(pointer)); }
    bool operator==(const TVCOverlayInputs &other) const { return m_words == other.m_words; }

private:
    std::vector<uint32_t> m_words;
};

class TVCOverlayBatch {
public:
    enum class Kind { Solid, Textured };

    // Plain values appended many at a time, kept from frame to frame: an append is a bounds check
    // and stores, and the storage only grows.
    template <typename T>
    class Array {
        static_assert(std::is_trivially_copyable_v<T>);

    public:
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const T *data() const { return m_data.get(); }
        T *data() { return m_data.get(); }
        const T &operator[](size_t i) const { return m_data[i]; }
        void clear() { m_size = 0; }
        // Room for count more values at the end, which the caller writes.
        T *append(size_t count)
        {
            if (m_size + count > m_capacity)
                grow(m_size + count);
            T *at = m_data.get() + m_size;
            m_size += count;
            return at;
        }
        void push_back(const T &value) { *append(1) = value; }

    private:
        void grow(size_t needed)
        {
            const size_t capacity = std::max({needed, m_capacity * 2, size_t(256)});
            std::unique_ptr<T[]> data(new T[capacity]);
            if (m_size)
                std::memcpy(data.get(), m_data.get(), sizeof(T) * m_size);
            m_data = std::move(data);
            m_capacity = capacity;
        }

        std::unique_ptr<T[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    explicit TVCOverlayBatch(Kind kind) : m_kind(kind) {}
    ~TVCOverlayBatch() = default;
    TVCOverlayBatch(const TVCOverlayBatch &) = delete;
    TVCOverlayBatch &operator=(const TVCOverlayBatch &) = delete;

    void clear();
    // Whether the pieces gathered last time came from the very same inputs (and the same view); if
    // not, the batch is cleared and keeps these inputs for the next frame.
    bool sameInputs(TVCOverlayInputs &&inputs);
    // What the display shows, in the space the batch draws in: from now on each piece is cut to it
    // (a quarter pixel inside, so that no pixel changes). llvmpipe sends a whole draw through its
    // clipping stages when one point lies outside the viewport, and there the quads come apart into
    // triangles; inside it, every axis-aligned quad is drawn as a rectangle.
    void setView(float left, float top, float right, float bottom);
    bool empty() const { return m_points.empty(); }
    size_t vertexCount() const { return m_points.size(); }
    // The gathered triangles' points, three by three, in the space the batch draws in.
    const Array<vec3> &points() const { return m_points; }

    // The quadrilateral of four points of the current matrix's space, corners in order around it,
    // as two triangles. Solid batches take the colour, textured ones the texture coordinates.
    void addQuad(const vec2 (&corners)[4], const vec4 &color);
    void addTexturedQuad(const vec2 (&corners)[4], const vec2 (&uvs)[4]);
    // The rectangle [x1, x2] x [y1, y2] of the current matrix's space.
    void addRect(float x1, float y1, float x2, float y2, const vec4 &color);
    // The same rectangle of the space the batch draws in, as addRect under the identity matrix.
    void addWorldRect(float x1, float y1, float x2, float y2, const vec4 &color);
    // The same quadrilateral cut to the rectangle [0, cx] x [0, cy] of the space the current
    // matrix maps into, as a viewport of that size would cut it.
    void addClippedQuad(const vec2 (&corners)[4], const vec4 &color, float cx, float cy);
    // The textured quadrilateral less what lies inside that rectangle.
    void addTexturedQuadOutside(const vec2 (&corners)[4], const vec2 (&uvs)[4], float cx, float cy);
    // Whether the quadrilateral lies wholly inside that rectangle, where the one above adds nothing.
    bool liesInside(const vec2 (&corners)[4], float cx, float cy) const;

    // One draw of everything gathered, with the technique of the effect; the matrix of the
    // points is the identity meanwhile. Nothing when the batch is empty. The vertex buffer is
    // written only when the pieces changed since it was.
    void draw(gs_effect_t *effect, const char *technique);
    bool hasBuffer() const { return m_buffer != nullptr; }
    // The vertex buffer goes; inside the graphics context.
    void releaseBuffer();

private:
    void addWorldTriangle(const vec3 &a, const vec3 &b, const vec3 &c, uint32_t color);
    void addWorldQuad(const vec3 (&points)[4], uint32_t color);
    // The quad's corners as its two triangles, (0, 1, 2) and (0, 2, 3).
    void addWorldRectangle(const vec3 (&points)[4], uint32_t color);
    bool reserveBuffer(size_t vertices);

    Kind m_kind;
    Array<vec3> m_points;
    Array<uint32_t> m_colors;
    Array<vec2> m_uvs;
    gs_vertbuffer_t *m_buffer = nullptr;
    size_t m_capacity = 0;
    bool m_uploaded = false;
    bool m_hasInputs = false;
    TVCOverlayInputs m_inputs;
    bool m_hasView = false;
    float m_view[4] = {}; // left, top, right, bottom
};

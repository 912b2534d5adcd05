// Small float value types for face geometry: vectors, quaternions, angle wrappers, packed
// colours and a growable float vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Declared early because Vec2 and Vec3 convert to Vec4 before it is defined. An incomplete return
// type is fine in a declaration, but a body has to come after the full Vec4.
struct Vec4;

// Components start at 0 and the arithmetic works component by component. Nothing is clamped or
// normalised on the way, so a result keeps whatever length the sums give it.
struct Vec2 {
    float x = 0, y = 0;
    Vec2() = default;
    Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(const Vec2 &o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2 &o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not checked. With s = 0 the floats become infinite, or NaN where the
    // component is 0 as well, and they carry on into later results.
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2 &operator+=(const Vec2 &o) { x += o.x; y += o.y; return *this; }
    Vec2 &operator-=(const Vec2 &o) { x -= o.x; y -= o.y; return *this; }
    Vec2 &operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2 &operator/=(float s) { x /= s; y /= s; return *this; }
    // Exact float comparison without a tolerance. Values that differ only by rounding are unequal,
    // and a vector holding NaN is not even equal to itself.
    bool operator==(const Vec2 &o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2 &o) const { return !(*this == o); }
    bool operator<(const Vec2 &o) const;
    float Dot(const Vec2 &o) const { return x * o.x + y * o.y; }
    float Length() const;
    float Distance(const Vec2 &o) const { return (*this - o).Length(); }
    // t is not clamped: from (0, 0) to (8, 4), t = 0.25 gives (2, 1), while t = 1.5 runs past b to
    // (12, 6).
    static Vec2 Lerp(const Vec2 &a, const Vec2 &b, float t) { return a + (b - a) * t; }
    Vec4 ToVec4() const;
    static const Vec2 &Zero();
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3 &operator+=(const Vec3 &o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3 &operator-=(const Vec3 &o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3 &operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3 &operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const Vec3 &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3 &o) const { return !(*this == o); }
    bool operator<(const Vec3 &o) const;
    float Dot(const Vec3 &o) const { return x * o.x + y * o.y + z * o.z; }
    float Length() const;
    // Subtracts first and measures the difference, so swapping the two points gives the same
    // distance.
    float Distance(const Vec3 &o) const { return (*this - o).Length(); }
    static Vec3 Lerp(const Vec3 &a, const Vec3 &b, float t) { return a + (b - a) * t; }
    static Vec3 Cross(const Vec3 &a, const Vec3 &b);
    static float Angle(const Vec3 &a, const Vec3 &b); // radians, 0..pi
    void Normalize();
    void NormalizeTo(Vec3 &out) const;
    Vec4 ToVec4() const;
    static Vec3 FromVec4(const Vec4 &v);
    static const Vec3 &Zero();
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    Vec4() = default;
    Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    Vec4 operator+(const Vec4 &o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vec4 operator-(const Vec4 &o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vec4 operator-() const { return {-x, -y, -z, -w}; }
    Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    Vec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    Vec4 &operator+=(const Vec4 &o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vec4 &operator-=(const Vec4 &o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vec4 &operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Vec4 &operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    bool operator==(const Vec4 &o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vec4 &o) const { return !(*this == o); }
    bool operator<(const Vec4 &o) const;
    float Dot(const Vec4 &o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float Length() const;
    float Distance(const Vec4 &o) const { return (*this - o).Length(); }
    // All four components are blended alike, so for a colour the alpha moves together with red,
    // green and blue.
    static Vec4 Lerp(const Vec4 &a, const Vec4 &b, float t) { return a + (b - a) * t; }
    // Colour in 0..1 <-> red in the lowest byte, alpha in the highest.
    uint32_t ToPacked() const;
    static Vec4 FromPacked(uint32_t rgba);
    static const Vec4 &Zero();
};

// Degree and Radian name each other in their conversions, so one of them has to be declared ahead
// of the other.
struct Radian;

// The constructors are explicit, so neither a bare float nor the other unit turns into an angle
// unnoticed. A caller has to name the unit, which keeps 180 degrees from being taken for 180
// radians.
struct Degree {
    float value = 0;
    Degree() = default;
    explicit Degree(float v) : value(v) {}
    explicit Degree(const Radian &r);
    Radian ToRadian() const;
};

struct Radian {
    float value = 0;
    Radian() = default;
    explicit Radian(float v) : value(v) {}
    explicit Radian(const Degree &d);
    Degree ToDegree() const;
};

// x, y and z are the vector part and w is the scalar part, as the sign change in Conjugate shows.
// The type does not enforce unit length, so code that relies on it has to normalise first.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 0;
    // Default construction gives (0, 0, 0, 0), which is no rotation at all. Start from Identity()
    // when "no turn" is meant.
    Quaternion() = default;
    Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static Quaternion FromEuler(float a, float b, float c); // radians
    static Quaternion FromAxisAngle(const Vec3 &axis, float angle);
    Quaternion operator*(const Quaternion &b) const; // a (x) b
    Quaternion &operator*=(const Quaternion &b);
    // Scaling and adding serve weighted blends and do not keep unit length: half of (1, 0, 0, 0)
    // plus half of (0, 0, 0, 1) is (0.5, 0, 0, 0.5), whose length is about 0.71.
    Quaternion operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    Quaternion operator+(const Quaternion &o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    // Compares the four numbers, not the rotation: q and -q turn a vector the same way but are
    // unequal here.
    bool operator==(const Quaternion &o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Quaternion &o) const { return !(*this == o); }
    float Dot(const Quaternion &o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // Equals the inverse only at unit length. For (0, 0, 0, 2) the conjugate is unchanged, while
    // the inverse is (0, 0, 0, 0.5).
    Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    Quaternion Inverse() const;
    bool Invert();
    void Normalize();
    Vec3 Rotate(const Vec3 &v) const;
    Vec3 RotateUnit(const Vec3 &v) const; // for unit quaternions: the conjugate in place of the inverse
    Vec3 ToEuler() const;
    void ToAxisAngle(Vec3 &axis, float &angle) const;
    // An exact match, so a product that should cancel out can miss it by a rounding error.
    bool IsIdentity() const { return *this == Identity(); }
    bool IsZero() const { return *this == Zero(); }
    static Quaternion Lerp(const Quaternion &a, const Quaternion &b, float t);
    static Quaternion Slerp(const Quaternion &a, const Quaternion &b, float t);
    static Quaternion Squad(const Quaternion &a, const Quaternion &b, const Quaternion &c, const Quaternion &e,
                            float t);
    static Quaternion FastSlerp(const Quaternion &a, const Quaternion &b, float t);
    static const Quaternion &Zero();
    static const Quaternion &Identity();
};

// Owns its elements, so a copy is independent of its source. Because the copy constructor is
// declared, there is no implicit move: moving a Vector copies the elements.
class Vector {
public:
    Vector() = default;
    explicit Vector(int n);
    Vector(int n, const float *values);
    virtual ~Vector() = default;
    Vector(const Vector &) = default;
    Vector &operator=(const Vector &other);
    int Size() const { return int(m_data.size()); }
    // i must lie in 0..Size()-1 and is not checked; a negative index becomes a huge one in the
    // cast. The reference dies when Append has to reallocate.
    float &operator[](int i) { return m_data[std::size_t(i)]; }
    float operator[](int i) const { return m_data[std::size_t(i)]; }
    void Append(float v) { m_data.push_back(v); }
    void SetZero();
    // Size() is 0 afterwards, so no index is valid until something is appended.
    void Clear() { m_data.clear(); }
    float Dot(const Vector &o) const;

private:
    std::vector<float> m_data;
};

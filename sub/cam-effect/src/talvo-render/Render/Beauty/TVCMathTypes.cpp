/*
 * Implements the small vector, angle and quaternion types plus a float vector of run-time length.
 * Quaternions are stored as x, y, z, w, angles are in radians unless held in a Degree, and
 * products compose from right to left. Many quaternion methods build on Dot, Conjugate and the
 * product, and some expect unit length, which the caller must keep with Normalize.
 */
#include "TVCMathTypes.h"

#include <cmath>
#include <tuple>

// Orders by x and then by y, so (1, 5) comes before (2, 0). This serves sorting and ordered keys
// and says nothing about length.
bool Vec2::operator<(const Vec2 &o) const { return std::tie(x, y) < std::tie(o.x, o.y); }
float Vec2::Length() const { return std::sqrt(x * x + y * y); }
Vec4 Vec2::ToVec4() const { return {x, y, 0, 0}; }
const Vec2 &Vec2::Zero()
{
    static const Vec2 zero;
    return zero;
}

bool Vec3::operator<(const Vec3 &o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
float Vec3::Length() const { return std::sqrt(x * x + y * y + z * z); }
Vec3 Vec3::Cross(const Vec3 &a, const Vec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Vec3::Angle(const Vec3 &a, const Vec3 &b)
{
    // Unlike acos of a dot product, atan2 needs no unit vectors and cannot leave its domain
    // through rounding. The tiny term keeps the first argument above zero, so two zero vectors
    // give pi/2.
    return std::atan2(Cross(a, b).Length() + 1e-37f, a.Dot(b));
}
void Vec3::Normalize()
{
    NormalizeTo(*this);
}
void Vec3::NormalizeTo(Vec3 &out) const
{
    const float sq = x * x + y * y + z * z;
    const float len = std::sqrt(sq);
    // A unit vector needs no division, and a near-zero one is passed through unchanged, as
    // dividing by its length would blow up. out may be this same vector, as in Normalize, because
    // the length is taken first.
    if (sq == 1.f || len < 2e-37f) {
        out = *this;
        return;
    }
    out = *this / len;
}
Vec4 Vec3::ToVec4() const { return {x, y, z, 0}; }
Vec3 Vec3::FromVec4(const Vec4 &v) { return {v.x, v.y, v.z}; }
const Vec3 &Vec3::Zero()
{
    static const Vec3 zero;
    return zero;
}

bool Vec4::operator<(const Vec4 &o) const { return std::tie(x, y, z, w) < std::tie(o.x, o.y, o.z, o.w); }
float Vec4::Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
uint32_t Vec4::ToPacked() const
{
    // Truncates without rounding or clamping: 0.5 becomes 127 and 1.0 becomes 255, but 2.0 gives
    // 510 and wraps to 254. Components should therefore lie in 0 to 1.
    const auto byte = [](float c) { return uint32_t(c * 255.0f) & 0xffu; };
    return byte(x) | byte(y) << 8 | byte(z) << 16 | byte(w) << 24;
}
Vec4 Vec4::FromPacked(uint32_t rgba)
{
    constexpr float k = 1.0f / 255.0f;
    return {float(rgba & 0xff) * k, float(rgba >> 8 & 0xff) * k, float(rgba >> 16 & 0xff) * k,
            float(rgba >> 24 & 0xff) * k};
}
const Vec4 &Vec4::Zero()
{
    static const Vec4 zero;
    return zero;
}

Degree::Degree(const Radian &r) : value(r.value * 57.295776f) {}
Radian Degree::ToRadian() const { return Radian(*this); }
Radian::Radian(const Degree &d) : value(d.value * 0.017453292f) {}
Degree Radian::ToDegree() const { return Degree(*this); }

// a turns about y, b about x and c about z. The result equals the product z * y * x, so x is
// applied first. ToEuler returns the angles by axis, so its result e goes back in as
// FromEuler(e.y, e.x, e.z).
Quaternion Quaternion::FromEuler(float a, float b, float c)
{
    const float cA = std::cos(a / 2), sA = std::sin(a / 2);
    const float cB = std::cos(b / 2), sB = std::sin(b / 2);
    const float cC = std::cos(c / 2), sC = std::sin(c / 2);
    return {cA * sB * cC - sA * cB * sC, sA * cB * cC + cA * sB * sC, cA * cB * sC - sA * sB * cC,
            cA * cB * cC + sA * sB * sC};
}

Quaternion Quaternion::FromAxisAngle(const Vec3 &axis, float angle)
{
    Vec3 n;
    axis.NormalizeTo(n);
    // Half the angle, because Rotate multiplies by the quaternion on both sides. A zero axis stays
    // zero, and the result is then generally not of unit length.
    const float s = std::sin(angle / 2);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle / 2)};
}

Quaternion Quaternion::operator*(const Quaternion &b) const
{
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
}

Quaternion &Quaternion::operator*=(const Quaternion &b)
{
    *this = *this * b;
    return *this;
}

Quaternion Quaternion::Inverse() const
{
    // Dot with itself is the squared length, so a zero quaternion would divide by zero here;
    // Invert tests for that first.
    const float n = Dot(*this);
    const Quaternion c = Conjugate();
    return {c.x / n, c.y / n, c.z / n, c.w / n};
}

bool Quaternion::Invert()
{
    const float n = Dot(*this);
    if (n == 1.f) {
        *this = Conjugate();
        return true;
    }
    // This bound is on the squared length, so lengths under 0.001 are refused and the value stays
    // as it was. Normalize applies the same number to the length itself.
    if (n < 0.000001f)
        return false;
    *this = Inverse();
    return true;
}

void Quaternion::Normalize()
{
    const float sq = Dot(*this);
    const float n = std::sqrt(sq);
    if (sq == 1.f || n < 0.000001f)
        return;
    x /= n;
    y /= n;
    z /= n;
    w /= n;
}

Vec3 Quaternion::Rotate(const Vec3 &v) const
{
    // Using the full inverse cancels the quaternion's length. RotateUnit skips that division, so
    // there a quaternion of length 2 would scale the vector by 4.
    const Quaternion r = *this * Quaternion(v.x, v.y, v.z, 0) * Inverse();
    return {r.x, r.y, r.z};
}

Vec3 Quaternion::RotateUnit(const Vec3 &v) const
{
    const Quaternion r = *this * Quaternion(v.x, v.y, v.z, 0) * Conjugate();
    return {r.x, r.y, r.z};
}

Vec3 Quaternion::ToEuler() const
{
    return {std::atan2(2 * (x * w + y * z), 1 - 2 * (x * x + y * y)), std::asin(2 * (y * w - x * z)),
            std::atan2(2 * (x * y + z * w), 1 - 2 * (y * y + z * z))};
}

void Quaternion::ToAxisAngle(Vec3 &axis, float &angle) const
{
    // Works on a normalised copy so that w suits acos. The identity gives a zero axis and angle 0.
    Quaternion q = *this;
    q.Normalize();
    axis = Vec3(q.x, q.y, q.z);
    axis.Normalize();
    angle = 2 * std::acos(q.w);
}

Quaternion Quaternion::Lerp(const Quaternion &a, const Quaternion &b, float t)
{
    if (t == 0.f)
        return a;
    if (t == 1.f)
        return b;
    // The blend is not renormalised: halfway between (0, 0, 0, 1) and (1, 0, 0, 0) its length is
    // about 0.71.
    return a * (1 - t) + b * t;
}

Quaternion Quaternion::Slerp(const Quaternion &a, const Quaternion &b, float t)
{
    const float d = a.Dot(b);
    // Rounding can push the dot product past 1, where acos is undefined. A negative dot product is
    // not flipped as it is in FastSlerp, so the path may take the longer way round.
    if (std::fabs(d) >= 1.f)
        return a;
    const float theta = std::acos(d);
    const float s = std::sqrt(1 - d * d);
    if (std::fabs(s) <= 0.00001f)
        return a;
    return a * (std::sin((1 - t) * theta) / s) + b * (std::sin(t * theta) / s);
}

Quaternion Quaternion::Squad(const Quaternion &a, const Quaternion &b, const Quaternion &c, const Quaternion &e,
                             float t)
{
    // The outer weight is 0 at both ends and 0.5 at t = 0.5, so the curve runs from a to b while c
    // and e only pull on it in between.
    return Slerp(Slerp(a, b, t), Slerp(c, e, t), 2 * t * (1 - t));
}

Quaternion Quaternion::FastSlerp(const Quaternion &a, const Quaternion &b, float t)
{
    if (t == 0.f)
        return a;
    if (t == 1.f)
        return b;
    if (a == b)
        return a;
    const float d = a.Dot(b);
    // Flips a when the dot product is negative, so the blend follows the shorter arc.
    const float s = d >= 0 ? 1.f : -1.f;
    const float x = 1 + s * d;
    float k = 1.09f - (0.476537f - 0.0903321f * x) * x;
    // One Newton step that refines k towards 1 / sqrt(2x), the factor that brings a + b to unit
    // length when d is not negative. At x = 2 the first guess is about 0.498 and the target 0.5.
    k = k * (1.5f - k * x * k);
    const float y = 1 - k * x;
    // The blend runs between the midpoint and the nearer end. At t = 0.75, h is 0.25, so b gets
    // the extra end weight and a only the midpoint share g.
    const float h = t - 0.5f;
    const float u1 = 2 * std::fabs(h);
    const float u2 = 1 - u1;
    const auto P = [y](float u) {
        const float u2_ = u * u;
        return ((((u2_ - 16) * y * 4.409171e-5f - 0.0015873016f) * (u2_ - 9) * y + 0.033333335f) * (u2_ - 4) * y
                - 0.33333334f)
                   * (u2_ - 1) * y
               + 1;
    };
    const float g = u2 * P(u2) * k;
    const float cb = P(u1) * (h + std::fabs(h)) + g;
    const float ca = s * (P(u1) * (std::fabs(h) - h) + g);
    Quaternion r = a * ca + b * cb;
    // One Newton step towards unit length without a square root: a length of 1.02 becomes about
    // 0.9994.
    return r * (1.5f - 0.5f * r.Dot(r));
}

const Quaternion &Quaternion::Zero()
{
    static const Quaternion zero(0, 0, 0, 0);
    return zero;
}

const Quaternion &Quaternion::Identity()
{
    static const Quaternion identity(0, 0, 0, 1);
    return identity;
}

Vector::Vector(int n)
{
    // A zero or negative n leaves the vector empty.
    if (n > 0)
        m_data.assign(size_t(n), 0.f);
}

Vector::Vector(int n, const float *values)
{
    if (n > 0 && values)
        m_data.assign(values, values + n);
}

Vector &Vector::operator=(const Vector &other)
{
    m_data.assign(other.m_data.begin(), other.m_data.end());
    return *this;
}

void Vector::SetZero()
{
    std::fill(m_data.begin(), m_data.end(), 0.f);
}

float Vector::Dot(const Vector &o) const
{
    float sum = 0;
    // The loop runs over this vector's length, so o must be at least as long. An empty vector
    // gives 0.
    for (size_t i = 0; i < m_data.size(); ++i)
        sum += m_data[i] * o.m_data[i];
    return sum;
}

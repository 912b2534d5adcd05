/*
 * Decodes one raw detector element into landmarks, visibility and pose, and derives the named
 * measures and points that deformation items refer to. For a model face PrepareModel goes further:
 * it levels the landmarks, fits two ellipses around one centre and stores how far the contour lies
 * from the second. The table built on the way lets ApplyDerivedTable construct the same extra
 * points on another face. Named values are copies, so landmark changes reach them only through
 * BuildNamedValues, which LevelRoll and UndoRoll call.
 */
#include "TVCFaceInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kDegToRad = 0.017453292f;

// Copying the bytes avoids an aligned float access into a raw byte buffer.
float readFloat(const unsigned char *p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

static_assert(sizeof(TVCFaceBox) == 16, "the element's box: four 32-bit sides");

TVCFaceInfo::TVCFaceInfo(const unsigned char *element, int frameWidth, int frameHeight)
    : m_width(frameWidth), m_height(frameHeight)
{
    // Without an element there are no named values either, and lookups by name answer zero.
    if (!element)
        return;
    if (frameWidth > 0 && frameHeight > 0) {
        m_invWidth = 1.0f / float(frameWidth);
        m_invHeight = 1.0f / float(frameHeight);
    }
    int id;
    std::memcpy(&id, element + 1308, 4);
    // Ids are kept one higher than in the element, so its 0 becomes 1.
    m_id = id + 1;
    std::memcpy(&m_box, element, sizeof(m_box));
    m_yaw = readFloat(element + 1292);
    m_pitch = readFloat(element + 1296);
    m_roll = readFloat(element + 1300);
    // Landmarks are x, y float pairs from byte 20. 106 of them take 848 bytes, so visibility
    // starts at 868, and its 106 floats end at 1292, where the yaw begins.
    for (int i = 0; i < kLandmarks; ++i) {
        m_landmarks[size_t(i)] = Vec2(readFloat(element + 20 + i * 8), readFloat(element + 24 + i * 8));
        m_visibility[size_t(i)] = readFloat(element + 868 + i * 4);
    }
    m_foreheadSources = {33, 34, 35, 40, 41, 42};
    BuildNamedValues();
}

// An index out of range gives the origin, which a caller cannot tell from a real point at (0, 0).
Vec2 TVCFaceInfo::Point(int i) const
{
    return i >= 0 && i < kLandmarks ? m_landmarks[size_t(i)] : Vec2();
}

float TVCFaceInfo::Distance(int a, int b) const
{
    return Point(a).Distance(Point(b));
}

Vec2 TVCFaceInfo::Midpoint(int a, int b) const
{
    return Point(a) + (Point(b) - Point(a)) * 0.5f;
}

Vec2 TVCFaceInfo::NormalizedPoint(int i) const
{
    const Vec2 p = Point(i);
    return {p.x * m_invWidth, p.y * m_invHeight};
}

Vec2 TVCFaceInfo::NormalizedMidpoint(int a, int b) const
{
    const Vec2 p = Midpoint(a, b);
    return {p.x * m_invWidth, p.y * m_invHeight};
}

Vec2 TVCFaceInfo::AspectPoint(int i) const
{
    if (m_width <= 0 || m_height <= 0)
        return {};
    const Vec2 p = Point(i);
    Vec2 r(p.x / float(m_width), p.y / float(m_height));
    // Scales the longer side so that both axes use the same unit, which angles and lengths need:
    // at 1280 x 720 x reaches 1.78 and y 1, at 720 x 1280 the other way round.
    const float aspect = float(m_width) / float(m_height);
    if (aspect < 1.f)
        r.y *= 1.f / aspect;
    else
        r.x *= aspect;
    return r;
}

float TVCFaceInfo::Measure(const std::string &name)
{
    // An unknown name is inserted with the value 0, which is why this method is not const;
    // FindMeasure looks up without inserting.
    return m_measures[name];
}

float TVCFaceInfo::FindMeasure(const std::string &name) const
{
    const auto it = m_measures.find(name);
    return it == m_measures.end() ? 0.f : it->second;
}

Vec2 TVCFaceInfo::NamedPoint(const std::string &name) const
{
    const auto it = m_points.find(name);
    if (it != m_points.end())
        return it->second;
    // Names outside the map are read as an extended point's number after the first underscore, or
    // as the whole name without one: "pos_12" gives point 12. A negative number, one past the
    // range or no number gives the origin.
    const auto underscore = name.find('_');
    const std::string number = underscore == std::string::npos ? name : name.substr(underscore + 1);
    if (number.empty() || !(std::isdigit(static_cast<unsigned char>(number[0])) || number[0] == '-' || number[0] == '+'))
        return {};
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(number.c_str(), &end, 10);
    if (end == number.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX || v < 0 || v >= kExtended)
        return {};
    return m_extended[size_t(v)];
}

Vec2 TVCFaceInfo::FindNamedPoint(const std::string &name) const
{
    const auto it = m_points.find(name);
    return it == m_points.end() ? Vec2() : it->second;
}

void TVCFaceInfo::GetPose(float &pitch, float &yaw, float &roll) const
{
    pitch = m_pitch;
    yaw = m_yaw;
    roll = m_roll;
}

void TVCFaceInfo::SetPose(float pitch, float yaw, float roll)
{
    m_pitch = pitch;
    m_yaw = yaw;
    m_roll = roll;
}

void TVCFaceInfo::SetLandmark(int i, const Vec2 &p)
{
    if (i >= 0 && i < kLandmarks)
        m_landmarks[size_t(i)] = p;
}

bool TVCFaceInfo::IsFrontal() const
{
    // Roll is not tested, because PrepareModel levels it out.
    return std::fabs(m_pitch) <= 20.f && std::fabs(m_yaw) <= 20.f;
}

bool TVCFaceInfo::IsMouthVisible() const
{
    for (int i : {84, 87, 90, 102})
        if (!(m_visibility[size_t(i)] > 0.5f))
            return false;
    return true;
}

Vec3 TVCFaceInfo::HeadRotation() const
{
    // The detector's pose gives a first rotation, which the eye line then corrects. f is the
    // direction the head faces and rFlat its right axis as seen in the picture.
    const Quaternion q = Quaternion::FromEuler(-m_yaw * kDegToRad, (5.f - m_pitch) * kDegToRad, -m_roll * kDegToRad);
    const Vec3 f = q.Rotate(Vec3(0, 0, 1));
    const Vec3 r = q.Rotate(Vec3(1, 0, 0));
    const Vec3 rFlat(r.x, r.y, 0);
    // A trial turn of one radian about f shows how far the flattened right axis moves, which is d.
    // The eye line is off by angle, so the needed turn is about angle / d: 0.18 at d = 0.9 gives
    // 0.2. sigma chooses its direction.
    const Quaternion q1 = Quaternion::FromAxisAngle(f, 1.f);
    Vec3 r1 = q1.Rotate(r);
    r1.z = 0;
    const float d = Vec3::Angle(rFlat, r1);
    const Vec2 e2 = AspectPoint(61) - AspectPoint(52);
    const Vec3 e(e2.x, e2.y, 0);
    const float angle = Vec3::Angle(e, rFlat);
    const float sigma = -Vec3::Cross(e, rFlat).z >= 0 ? 1.f : -1.f;
    const Quaternion q2 = Quaternion::FromAxisAngle(f, sigma * angle / d);
    return (q2 * q).ToEuler();
}

Vec3 TVCFaceInfo::InverseHeadRotation() const
{
    // Negates the three Euler angles one by one. ComputeBeautyEntry takes z as the roll and only
    // the cosines of x and y, where the sign does not matter.
    return -HeadRotation();
}

float TVCFaceInfo::FrontalEyeRatio() const
{
    const Vec3 h = HeadRotation();
    // FromEuler takes yaw before pitch, while the vector holds pitch in x and yaw in y, hence the
    // swapped order.
    const Quaternion q = Quaternion::FromEuler(h.y, h.x, h.z);
    const auto flat = [&q](const Vec3 &v) {
        const Vec3 r = q.Rotate(v);
        return Vec2(r.x, r.y);
    };
    // Three fixed points of a reference head are turned like the real one and flattened by
    // dropping z. Dividing the measured length from landmark 43 to an eye tail by the flattened
    // one takes out the shortening by the head's turn; the sign of h.y picks the side.
    const Vec2 l = flat(Vec3(-0.304606f, 0.217744f, -0.285776f));
    const Vec2 r = flat(Vec3(0.304606f, 0.217744f, -0.285776f));
    const Vec2 m = flat(Vec3(0, 0.238082f, -0.123055f));
    if (h.y < 0)
        return (AspectPoint(43) - AspectPoint(61)).Length() / (m - r).Length();
    return (AspectPoint(43) - AspectPoint(52)).Length() / (m - l).Length();
}

// The spans compare x only, so they suit a levelled face; Distance measures along the slope.
float TVCFaceInfo::EyeTailSpan() const { return std::fabs(Point(52).x - Point(61).x); }
float TVCFaceInfo::LeftEyeSpan() const { return std::fabs(Point(52).x - Point(55).x); }
float TVCFaceInfo::RightEyeSpan() const { return std::fabs(Point(58).x - Point(61).x); }
float TVCFaceInfo::FaceSpan() const { return std::fabs(Point(0).x - Point(32).x); }

// Both comparisons are strict, as a sort predicate must be: equal widths order neither way.
bool TVCFaceInfo::FaceWider(const TVCFaceInfo &a, const TVCFaceInfo &b)
{
    return a.Distance(0, 32) > b.Distance(0, 32);
}

bool TVCFaceInfo::FaceNarrower(const TVCFaceInfo &a, const TVCFaceInfo &b)
{
    return a.Distance(0, 32) < b.Distance(0, 32);
}

void TVCFaceInfo::BuildNamedValues()
{
    const float w = float(m_width);
    // Measures are fractions of the frame width, named points stay in pixels: 200 pixels between
    // the eye tails in a frame 1000 wide give 0.2.
    m_measures["betweenEyeTails"] = Distance(52, 61) / w;
    m_measures["noseWidth"] = Distance(82, 83) / w;
    m_measures["mouthWidth"] = Distance(84, 90) / w;
    m_measures["eyeWidth"] = std::max(Distance(58, 61), Distance(52, 55)) / w;
    m_measures["pupilWidth"] = (Distance(75, 76) + Distance(72, 73)) / (2 * w);

    static const std::pair<const char *, int> single[] = {
        {"leftPupil", 74}, {"rightPupil", 77}, {"leftEyeTail", 52}, {"rightEyeTail", 61},
        {"leftEyeOuter", 52}, {"rightEyeOuter", 61}, {"leftEyeInner", 55}, {"rightEyeInner", 58},
        {"centerOfEyes", 43}, {"eyeCenter", 43}, {"nose", 46}, {"noseTop", 44}, {"noseBottom", 49},
        {"leftNostril", 82}, {"rightNostril", 83}, {"leftNose", 82}, {"rightNose", 83}, {"leftJaw", 12},
        {"rightJaw", 20}, {"leftCheek", 7}, {"rightCheek", 25}, {"leftEar", 2}, {"rightEar", 30},
        {"topMouth", 87}, {"bottomMouth", 93}, {"mouth", 98}, {"jaw", 16}};
    for (const auto &entry : single)
        m_points[entry.first] = Point(entry.second);
    m_points["leftEye"] = Midpoint(52, 55);
    m_points["rightEye"] = Midpoint(58, 61);
    m_points["noseCenter"] = Midpoint(82, 83);
    m_points["mouthCenter"] = Midpoint(84, 90);
    m_points["bottomLipCenter"] = Midpoint(93, 102);
    // Landmark 46 reflected through 43: with y at 150 and 100 the result is at 50, as far above 43
    // as 46 is below.
    m_points["brow"] = Point(43) * 2.f - Point(46);
    m_points["modelMid"] = Midpoint(2, 30);
}

// Returns the offset from c to the ellipse along the ray through q. e.a and e.b are squared half
// axes: with a = 4 and b = 9 a level ray gives (2, 0) and a vertical one (0, 3) or (0, -3), by the
// side of q. The vertical case is separate because its slope would divide by zero.
Vec2 TVCFaceInfo::ProjectOnEllipse(const Ellipse &e, const Vec2 &c, const Vec2 &q)
{
    const float dx = q.x - c.x;
    const float dy = q.y - c.y;
    if (dx < -0.00001f || dx > 0.00001f) {
        const float m = dy / dx;
        float x = std::sqrt(1.f / (1.f / e.a + m * m / e.b));
        if (dx < 0)
            x = -x;
        return {x, std::copysign(std::fabs(x * m), dy)};
    }
    return {0.f, std::copysign(std::sqrt(e.b), dy)};
}

void TVCFaceInfo::LevelRoll()
{
    const Vec2 c = ModelMid();
    const Vec2 v = Point(30) - c;
    if (std::fabs(v.x) < 0.00001f)
        return;
    // Turns all landmarks about the centre until landmark 30 is level with it: an offset of (100,
    // 10) becomes about (100.5, 0). A vertical offset has no usable slope and returns earlier,
    // with nothing changed.
    const float theta = std::atan(-v.y / v.x);
    const float k = std::cos(-theta), s = std::sin(-theta);
    for (auto &p : m_landmarks) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        p = Vec2(c.x + dx * k + dy * s, c.y - dx * s + dy * k);
    }
    BuildNamedValues();
}

// Solves x²/A + y²/B = 1 for A, the squared half width, at landmarks 2 and 30. The larger result
// is kept so that neither lies outside. For x = 3, y = 4 and B = 25 it is 9 / 0.36 = 25. The
// point's height offset must be smaller than the square root of B.
float TVCFaceInfo::HorizontalA(float B) const
{
    const Vec2 c = ModelMid();
    float a = 0;
    for (int k : {2, 30}) {
        const Vec2 p = Point(k);
        a = std::max(a, (p.x - c.x) * (p.x - c.x) / (1.f - (p.y - c.y) * (p.y - c.y) / B));
    }
    return a;
}

// The distance to landmark 16 fixes the half height, and HorizontalA then needs that value to find
// the width.
void TVCFaceInfo::FitContourEllipse()
{
    const Vec2 c = ModelMid();
    const Vec2 d = Point(16) - c;
    m_contour.cx = c.x;
    m_contour.cy = c.y;
    m_contour.b = d.Dot(d);
    m_contour.a = HorizontalA(m_contour.b);
}

void TVCFaceInfo::FitModelEllipse(float a, float b)
{
    const Vec2 browCentre = (Point(34) + Point(41)) * 0.5f;
    const Vec2 tailCentre = (Point(52) + Point(61)) * 0.5f;
    // Goes from the brow centre through the eye-tail centre and on to b / a times that gap. The
    // point reached sets the model ellipse's half height, so only the ratio of a and b matters.
    const Vec2 p = browCentre + (tailCentre - browCentre) * (b / a);
    const Vec2 c = ModelMid();
    const Vec2 d = p - c;
    m_model.cx = c.x;
    m_model.cy = c.y;
    m_model.b = d.Dot(d);
    m_model.a = HorizontalA(m_model.b);
}

float TVCFaceInfo::SegmentRatio(int from, int to, const Vec2 &p) const
{
    const Vec2 pf = from >= 0 && from < kExtended ? m_extended[size_t(from)] : Vec2();
    const Vec2 pt = to >= 0 && to < kExtended ? m_extended[size_t(to)] : Vec2();
    const float len = (pt - pf).Length();
    // A ratio above 1 is normal for a point beyond the segment: 15 along a segment of 10 gives
    // 1.5. It carries no sign, so the point has to lie on the side of "to". A segment without
    // length gives 0.
    return len < 0.00001f ? 0.f : (p - pf).Length() / len;
}

void TVCFaceInfo::AddDerivedEntry(int from, int to, const Vec2 &p, bool derived)
{
    // The position in the table is the number of the extended point, so entries must be added in
    // index order.
    m_derived.push_back({p, derived, from, to, derived ? SegmentRatio(from, to, p) : 0.f});
}

void TVCFaceInfo::BuildExtendedPoints()
{
    m_derived.clear();
    for (int i = 0; i < kLandmarks; ++i) {
        m_extended[size_t(i)] = m_landmarks[size_t(i)];
        AddDerivedEntry(i, i, m_landmarks[size_t(i)], false);
    }
    const Vec2 mid = ModelMid();
    // The centre has to be stored before the forehead points, because their ratios are measured
    // from point 106.
    m_extended[106] = mid;
    AddDerivedEntry(44, 45, mid, true);
    for (size_t k = 0; k < m_foreheadSources.size(); ++k) {
        const int s = m_foreheadSources[k];
        // Each forehead point lies on the ray from the centre through its source landmark, where
        // that ray meets the contour ellipse, so one ratio is enough to describe it.
        const Vec2 p = mid + ProjectOnEllipse(m_contour, mid, Point(s));
        m_extended[107 + k] = p;
        AddDerivedEntry(106, s, p, true);
    }
}

void TVCFaceInfo::BuildEllipsePoints()
{
    const Vec2 c = ModelMid();
    for (int i = 0; i <= 32; ++i)
        m_ellipsePoints[size_t(i)] = c + ProjectOnEllipse(m_model, c, Point(i));
    // Landmarks inside the face are copied unchanged, so their displacement comes out as zero; of
    // the landmarks only contour points 0 to 32 move.
    for (int i = 33; i < kLandmarks; ++i)
        m_ellipsePoints[size_t(i)] = Point(i);
    m_ellipsePoints[106] = c;
    for (size_t k = 0; k < m_foreheadSources.size(); ++k)
        m_ellipsePoints[107 + k] = c + ProjectOnEllipse(m_model, c, Point(m_foreheadSources[k]));
}

void TVCFaceInfo::NormalizeExtended()
{
    const Vec2 c = ModelMid();
    // The distance from the centre to landmark 30 becomes 1. Both arrays need the same centre and
    // unit, or their difference would mean nothing. m_landmarks stays in pixels.
    const float r = (Point(30) - c).Length();
    if (r < 0.00001f)
        return;
    for (auto &p : m_extended)
        p = (p - c) / r;
    for (auto &p : m_ellipsePoints)
        p = (p - c) / r;
}

void TVCFaceInfo::BuildDisplacements()
{
    for (int i = 0; i < kExtended; ++i)
        m_displacement[size_t(i)] = m_extended[size_t(i)] - m_ellipsePoints[size_t(i)];
}

// The order matters: levelling moves the landmarks that both fits read, the extended points need
// the contour ellipse, the ellipse points need the model ellipse, and the displacements are taken
// after both sets are normalised.
bool TVCFaceInfo::PrepareModel(float a, float b)
{
    LevelRoll();
    FitContourEllipse();
    BuildExtendedPoints();
    FitModelEllipse(a, b);
    BuildEllipsePoints();
    NormalizeExtended();
    BuildDisplacements();
    return true;
}

bool TVCFaceInfo::ApplyDerivedTable(const std::vector<DerivedEntry> &table)
{
    if (table.empty())
        return false;
    // Entries are applied in order because later ones start from earlier results: point 106 is
    // computed here before the forehead points use it.
    for (size_t i = 0; i < table.size() && i < size_t(kExtended); ++i) {
        const DerivedEntry &e = table[i];
        if (e.derived) {
            const Vec2 from = e.from >= 0 && e.from < kExtended ? m_extended[size_t(e.from)] : Vec2();
            const Vec2 to = e.to >= 0 && e.to < kExtended ? m_extended[size_t(e.to)] : Vec2();
            // Only the ratio comes from the model; the two ends are this face's own points. From
            // (100, 100) towards (100, 60) a ratio of 1.5 gives (100, 40).
            m_extended[i] = from + (to - from) * e.ratio;
        } else if (i < size_t(kLandmarks)) {
            m_extended[i] = m_landmarks[i];
        }
    }
    return true;
}

void TVCFaceInfo::UndoRoll()
{
    // Uses the detector's roll and turns about the picture's origin, where LevelRoll uses the
    // landmarks and the face's centre. The face may move within the frame, but its distances stay.
    const float r = m_roll * kDegToRad;
    const float c = std::cos(-r), s = std::sin(-r);
    for (auto &p : m_landmarks)
        p = Vec2(p.x * c + p.y * s, p.y * c - p.x * s);
    // The landmarks no longer contain the roll, so HeadRotation must not count it again.
    m_roll = 0;
    BuildNamedValues();
}

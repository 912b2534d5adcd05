// One detected face: landmarks in frame pixels, pose, visibility, named measures and points,
// and the extended point sets with which face reshaping compares a live face with a model.
#pragma once

#include "TVCMathTypes.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

// A face's box in frame pixels, as the detector found it.
struct TVCFaceBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// All state is held by value, in arrays, maps and vectors, so copying a face copies its landmarks
// and tables in full, and one copy can be changed without touching the other.
class TVCFaceInfo {
public:
    static constexpr int kLandmarks = 106;
    // Seven more than kLandmarks: arrays of this size take indices 0 to 112, while Visibility
    // answers only for 0 to 105.
    static constexpr int kExtended = 113;
    static constexpr int kElementSize = 1512; // the SDK's face element

    struct DerivedEntry {
        Vec2 point;
        bool derived = false;
        int from = 0;
        int to = 0;
        float ratio = 0;
    };
    struct Ellipse {
        // Because a and b are already squared, a semi-axis of 3 is stored as 9, and the ellipse
        // equation divides by them directly. Both are 0 until a fit fills them, so they must not
        // be divided by before that.
        float cx = 0, cy = 0, a = 0, b = 0; // centre, squared semi-axes
    };

    TVCFaceInfo() = default;
    // element: a copy of the SDK's 1512-byte face element.
    TVCFaceInfo(const unsigned char *element, int frameWidth, int frameHeight);

    Vec2 Point(int i) const;
    float Distance(int a, int b) const;
    Vec2 Midpoint(int a, int b) const;
    Vec2 NormalizedPoint(int i) const;
    Vec2 NormalizedMidpoint(int a, int b) const;
    Vec2 AspectPoint(int i) const;
    // Not const, so unlike FindMeasure it may change m_measures.
    float Measure(const std::string &name);
    float FindMeasure(const std::string &name) const;
    Vec2 NamedPoint(const std::string &name) const;
    Vec2 FindNamedPoint(const std::string &name) const;
    // Looks the point up by its string key on each call, so the spelling must match the stored key
    // exactly.
    Vec2 ModelMid() const { return FindNamedPoint("modelMid"); }
    void GetPose(float &pitch, float &yaw, float &roll) const;
    bool IsFrontal() const;
    bool IsMouthVisible() const;
    Vec3 HeadRotation() const;
    Vec3 InverseHeadRotation() const;
    // Compares the ids alone: landmarks, pose and frame size may differ. Two default-constructed
    // faces both have id 0 and so count as the same.
    bool SameFace(const TVCFaceInfo &other) const { return m_id == other.m_id; }
    float FrontalEyeRatio() const;

    float EyeTailSpan() const;
    float LeftEyeSpan() const;
    float RightEyeSpan() const;
    float FaceSpan() const;

    // Static predicates over two faces, a form that standard algorithms such as std::sort accept
    // as a comparator.
    static bool FaceWider(const TVCFaceInfo &a, const TVCFaceInfo &b);
    static bool FaceNarrower(const TVCFaceInfo &a, const TVCFaceInfo &b);
    static Vec2 ProjectOnEllipse(const Ellipse &e, const Vec2 &c, const Vec2 &q);

    void BuildNamedValues();
    bool PrepareModel(float a, float b);
    bool ApplyDerivedTable(const std::vector<DerivedEntry> &table);
    void UndoRoll();

    // The detector's box (the element's first 16 bytes), which segmentation starts from.
    const TVCFaceBox &Box() const { return m_box; }
    int FrameWidth() const { return m_width; }
    int FrameHeight() const { return m_height; }
    int Id() const { return m_id; }
    float Pitch() const { return m_pitch; }
    float Yaw() const { return m_yaw; }
    float Roll() const { return m_roll; }
    // The range test runs before the cast to size_t, so a negative index gives 0 and does not
    // become a huge one. Index 106, valid in the extended arrays, also gives 0.
    float Visibility(int i) const { return i >= 0 && i < kLandmarks ? m_visibility[size_t(i)] : 0.f; }
    void SetPose(float pitch, float yaw, float roll);
    void SetLandmark(int i, const Vec2 &p);
    // These accessors return references into the face: they live no longer than it does and show
    // later changes to it.
    const std::array<Vec2, kExtended> &ExtendedPoints() const { return m_extended; }
    const std::array<Vec2, kExtended> &EllipsePoints() const { return m_ellipsePoints; }
    const std::array<Vec2, kExtended> &DisplacementPoints() const { return m_displacement; }
    const std::vector<DerivedEntry> &DerivedTable() const { return m_derived; }
    const Ellipse &ContourEllipse() const { return m_contour; }
    const Ellipse &ModelEllipse() const { return m_model; }

private:
    void LevelRoll();
    void FitContourEllipse();
    void FitModelEllipse(float a, float b);
    void BuildExtendedPoints();
    void BuildEllipsePoints();
    void NormalizeExtended();
    void BuildDisplacements();
    float SegmentRatio(int from, int to, const Vec2 &p) const;
    void AddDerivedEntry(int from, int to, const Vec2 &p, bool derived);
    float HorizontalA(float B) const;

    int m_width = 0, m_height = 0;
    // Both start at 0 to go with the 0 by 0 frame above, for which no reciprocal exists.
    float m_invWidth = 0, m_invHeight = 0;
    int m_id = 0;
    TVCFaceBox m_box;
    float m_pitch = 0, m_yaw = 0, m_roll = 0;
    std::array<Vec2, kLandmarks> m_landmarks{};
    // The braces zero the floats; without them a default-constructed face would hold indeterminate
    // values.
    std::array<float, kLandmarks> m_visibility{};
    std::unordered_map<std::string, float> m_measures;
    std::unordered_map<std::string, Vec2> m_points;
    std::array<Vec2, kExtended> m_extended{};
    std::vector<DerivedEntry> m_derived;
    Ellipse m_contour, m_model;
    // Has the same length as m_extended and m_displacement, so one index from 0 to 112 fits all
    // three.
    std::array<Vec2, kExtended> m_ellipsePoints{};
    std::array<Vec2, kExtended> m_displacement{};
    std::vector<int> m_foreheadSources;
};

// Math types and the face record on synthetic landmark sets.
#include "TVCFaceInfo.h"
#include "TVCMathTypes.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

// A face-like set: the face model's mean shape laid over a 200 px box at (300, 100).
std::vector<Vec2> meanFace()
{
    QFile f(tvc::test::treePath(FACESDK_MODEL_DIR "/M_SenseME_Face_Video_5.3.3.model"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The model file is JSON, and its "template" is a list of [x, y] pairs. A pair of (0.5, 0.5)
    // lands on (400, 200), the centre that most rotations below turn about. An unreadable file
    // gives an empty list, which namedPointsAndMeasures catches by its count of 106.
    const QJsonArray shape = QJsonDocument::fromJson(f.readAll()).object().value("template").toArray();
    std::vector<Vec2> pts;
    for (const auto &p : shape)
        pts.emplace_back(300.f + 200.f * float(p.toArray()[0].toDouble()), 100.f + 200.f * float(p.toArray()[1].toDouble()));
    return pts;
}

// Turns the points about c. With y pointing down, positive degrees turn clockwise on screen: at 90
// degrees a point one pixel right of c ends one pixel below it.
std::vector<Vec2> rotated(const std::vector<Vec2> &pts, float degrees, Vec2 c)
{
    const float r = degrees * kPi / 180.f;
    std::vector<Vec2> out;
    for (const auto &p : pts) {
        const Vec2 d = p - c;
        out.emplace_back(c.x + d.x * std::cos(r) - d.y * std::sin(r), c.y + d.x * std::sin(r) + d.y * std::cos(r));
    }
    return out;
}

// Builds the raw bytes that the TVCFaceInfo constructor reads. Points start at byte 20 with 8
// bytes each, so 106 of them end at 868, where the visibilities begin; those end at 1292, where
// yaw, pitch and roll follow. More than 106 points would run into the next block.
std::vector<unsigned char> element(const std::vector<Vec2> &pts, int id, float yaw, float pitch, float roll)
{
    std::vector<unsigned char> e(TVCFaceInfo::kElementSize, 0);
    unsigned char *d = e.data();
    for (size_t i = 0; i < pts.size(); ++i) {
        std::memcpy(d + 20 + i * 8, &pts[i].x, 4);
        std::memcpy(d + 24 + i * 8, &pts[i].y, 4);
        // Each given point is marked fully visible; bytes not written here stay 0.
        const float vis = 1.f;
        std::memcpy(d + 868 + i * 4, &vis, 4);
    }
    std::memcpy(d + 1292, &yaw, 4);
    std::memcpy(d + 1296, &pitch, 4);
    std::memcpy(d + 1300, &roll, 4);
    std::memcpy(d + 1308, &id, 4);
    return e;
}

// The frame is fixed at 1280x720, and the expected values below divide by these numbers. The bytes
// are gone when this returns, so the tests rely on the record holding its own copy.
TVCFaceInfo face(const std::vector<Vec2> &pts, float yaw = 0, float pitch = 0, float roll = 0, int id = 0)
{
    const auto e = element(pts, id, yaw, pitch, roll);
    return TVCFaceInfo(e.data(), 1280, 720);
}

// Compares component by component with an absolute tolerance. A NaN on either side makes the
// comparison false.
bool near(const Vec3 &a, const Vec3 &b, float eps = 1e-5f)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

bool near(const Vec2 &a, const Vec2 &b, float eps = 1e-6f)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

// Gives the largest difference of any component. q and -q count as far apart here although they
// stand for the same rotation, so the tests also fix the sign.
float qdist(const Quaternion &a, const Quaternion &b)
{
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
}

} // namespace

// Qt Test needs the type registered, at global scope, before it can be a column in a data table.
Q_DECLARE_METATYPE(Vec3)
Q_DECLARE_METATYPE(Quaternion)

class tst_face_geometry : public QObject {
    Q_OBJECT
private slots:
    void vectors()
    {
        // A zero vector has no direction; normalising leaves it as it is instead of dividing by
        // its length of 0.
        Vec3 zero;
        zero.Normalize();
        QVERIFY(zero == Vec3());
        Vec3 v(3, 4, 0);
        v.Normalize();
        QVERIFY(near(v, Vec3(0.6f, 0.8f, 0)));
        // QCOMPARE on floats is relative, so against 0 nothing but an exact 0 passes.
        QCOMPARE(Vec3::Angle(Vec3(1, 0, 0), Vec3(1, 0, 0)), 0.f);
        QVERIFY(near(Vec3::Cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1)));
        // With equal x, y decides the order.
        QVERIFY(Vec2(1, 2) < Vec2(1, 3) && !(Vec2(1, 3) < Vec2(1, 2)));
        // A component of 1 becomes the byte 255; x and w fill the two outer bytes of the packed
        // value.
        QCOMPARE(Vec4(1, 0, 0, 1).ToPacked(), 0xFF0000FFu);
        QCOMPARE(Vec4::FromPacked(0xFF0000FFu), Vec4(1, 0, 0, 1));
        QCOMPARE(Degree(Radian(kPi)).value, kPi * 57.295776f);
        Vector a(3), b(2);
        QCOMPARE(a.Size(), 3);
        // A negative size is taken as 0.
        QCOMPARE(Vector(-1).Size(), 0);
        a[0] = 2;
        // Assignment also takes over the size, so b grows from 2 to 3. The product is 2 * 2 = 4
        // because the elements not set start at 0.
        b = a;
        QCOMPARE(b.Size(), 3);
        QCOMPARE(a.Dot(b), 4.f);
    }

    void quaternions_data()
    {
        QTest::addColumn<Quaternion>("got");
        QTest::addColumn<Quaternion>("want");
        // The inverse is the conjugate over the squared length: w becomes 2 / 4 = 0.5.
        QTest::newRow("inverse of (0,0,0,2)") << Quaternion(0, 0, 0, 2).Inverse() << Quaternion(0, 0, 0, 0.5f);
        QTest::newRow("Euler zero is identity") << Quaternion::FromEuler(0, 0, 0) << Quaternion::Identity();
        const Quaternion a = Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.3f);
        const Quaternion b = Quaternion::FromAxisAngle(Vec3(1, 1, 0), 1.1f);
        // At t = 0 and t = 1 both variants have to give back the end points themselves, sign
        // included.
        QTest::newRow("slerp 0") << Quaternion::Slerp(a, b, 0) << a;
        QTest::newRow("slerp 1") << Quaternion::Slerp(a, b, 1) << b;
        QTest::newRow("fast slerp 0") << Quaternion::FastSlerp(a, b, 0) << a;
        QTest::newRow("fast slerp 1") << Quaternion::FastSlerp(a, b, 1) << b;
        QTest::newRow("conjugate") << Quaternion(1, 2, 3, 4).Conjugate() << Quaternion(-1, -2, -3, 4);
        // Fixes the order of multiplication: j * i would give -k.
        QTest::newRow("product i*j=k") << Quaternion(1, 0, 0, 0) * Quaternion(0, 1, 0, 0) << Quaternion(0, 0, 1, 0);
    }
    void quaternions()
    {
        QFETCH(Quaternion, got);
        QFETCH(Quaternion, want);
        QVERIFY2(qdist(got, want) <= 1e-6f, qPrintable(QString("%1 %2 %3 %4").arg(got.x).arg(got.y).arg(got.z).arg(got.w)));
    }

    void quaternionOperations()
    {
        // The squared length is only 1e-8. Invert refuses it, returns false and leaves the value
        // untouched.
        Quaternion tiny(0, 0, 0, 0.0001f);
        QVERIFY(!tiny.Invert());
        QCOMPARE(tiny, Quaternion(0, 0, 0, 0.0001f));
        const Quaternion quarter = Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2);
        QVERIFY(near(quarter.Rotate(Vec3(1, 0, 0)), Vec3(0, 1, 0)));
        QVERIFY(near(quarter.RotateUnit(Vec3(1, 0, 0)), Vec3(0, 1, 0)));
        QVERIFY(near(Quaternion::Identity().ToEuler(), Vec3()));
        // The first Euler angle turns about y, the second about x: ToEuler gives (x, y, z).
        const Vec3 e = Quaternion::FromEuler(0.2f, -0.3f, 0.4f).ToEuler();
        // Since x and y change places, the result of ToEuler cannot be handed back to FromEuler in
        // the same order.
        QVERIFY(near(e, Vec3(-0.3f, 0.2f, 0.4f), 1e-5f));
        Vec3 axis;
        float angle;
        quarter.ToAxisAngle(axis, angle);
        QVERIFY(near(axis, Vec3(0, 0, 1)) && std::fabs(angle - kPi / 2) < 1e-5f);
        QVERIFY(Quaternion::Identity().IsIdentity() && Quaternion::Zero().IsZero());
    }

    void fastSlerpFollowsSlerp()
    {
        const Quaternion ends[][2] = {
            {Quaternion::Identity(), Quaternion::FromAxisAngle(Vec3(0, 0, 1), 1.0f)},
            {Quaternion::FromAxisAngle(Vec3(1, 2, 3), 0.4f), Quaternion::FromAxisAngle(Vec3(-1, 0, 2), 2.0f)},
            {Quaternion::FromEuler(0.1f, 0.2f, 0.3f), Quaternion::FromEuler(-0.5f, 0.7f, 0.1f)},
        };
        // Walks t between the ends in steps of 0.05. The fast variant is an approximation, so 1e-3
        // is allowed here against 1e-6 at the ends.
        for (const auto &pair : ends)
            for (float t = 0.05f; t < 1.f; t += 0.05f) {
                const float d = qdist(Quaternion::FastSlerp(pair[0], pair[1], t), Quaternion::Slerp(pair[0], pair[1], t));
                QVERIFY2(d <= 1e-3f, qPrintable(QString("t=%1 off by %2").arg(t).arg(d)));
            }
    }

    void emptyRecord()
    {
        // A record without data answers with zeros. Indices just past the last landmark (106) and
        // below the first (-1) give a zero point as well.
        TVCFaceInfo f;
        QCOMPARE(f.Id(), 0);
        QCOMPARE(f.NormalizedPoint(10), Vec2());
        QCOMPARE(f.FindMeasure("noseWidth"), 0.f);
        QCOMPARE(f.Measure("noseWidth"), 0.f);
        QCOMPARE(f.Point(106), Vec2());
        QCOMPARE(f.Point(-1), Vec2());
    }

    void namedPointsAndMeasures()
    {
        const auto pts = meanFace();
        QCOMPARE(int(pts.size()), 106);
        TVCFaceInfo f = face(pts, 3, -4, 0, 6);
        // The raw id 6 is reported as 7. The shift by one keeps a detected face apart from the
        // empty record, whose id is 0.
        QCOMPARE(f.Id(), 7);
        QCOMPARE(f.NamedPoint("noseTop"), pts[44]);
        QCOMPARE(f.NamedPoint("leftPupil"), pts[74]);
        // The brow is point 46 mirrored through point 43, so 43 lies halfway between the two.
        QCOMPARE(f.NamedPoint("brow"), pts[43] * 2.f - pts[46]);
        QCOMPARE(f.NamedPoint("modelMid"), pts[2] + (pts[30] - pts[2]) * 0.5f);
        // Measures are pixel distances divided by the frame's width; the eye width takes the wider
        // of the two eyes.
        QCOMPARE(f.FindMeasure("mouthWidth"), pts[84].Distance(pts[90]) / 1280.f);
        QCOMPARE(f.FindMeasure("eyeWidth"), std::max(pts[58].Distance(pts[61]), pts[52].Distance(pts[55])) / 1280.f);
        // NormalizedPoint divides y by the height and x by the width. AspectPoint divides both by
        // the height, so distances keep their proportions.
        QVERIFY(near(f.NormalizedPoint(43), Vec2(pts[43].x / 1280.f, pts[43].y / 720.f)));
        QVERIFY(near(f.AspectPoint(43), Vec2(pts[43].x / 720.f, pts[43].y / 720.f)));
        QVERIFY(f.IsFrontal() && f.IsMouthVisible());
        QVERIFY(!face(pts, 20.5f, -20).IsFrontal());
        std::vector<Vec2> smaller;
        for (const auto &p : pts)
            smaller.push_back(p * 0.5f);
        QVERIFY(TVCFaceInfo::FaceWider(face(pts), face(smaller)));
        QVERIFY(!TVCFaceInfo::FaceWider(face(smaller), face(pts)));
        QVERIFY(TVCFaceInfo::FaceNarrower(face(smaller), face(pts)));

        // Fills the extended points that the numbered names below look up. The digits at the end
        // of a name are the index; a missing, negative or too large number, even one beyond 32
        // bits, gives a zero point.
        f.PrepareModel(1.f, 1.f);
        QCOMPARE(f.NamedPoint("pos_107"), f.ExtendedPoints()[107]);
        QCOMPARE(f.NamedPoint("pos_106"), f.ExtendedPoints()[106]);
        QCOMPARE(f.NamedPoint("x_200"), Vec2());
        QCOMPARE(f.NamedPoint("x_"), Vec2());
        QCOMPARE(f.NamedPoint("x_-1"), Vec2());
        QCOMPARE(f.NamedPoint("x_99999999999"), Vec2());
        QCOMPARE(f.NamedPoint("12"), f.ExtendedPoints()[12]);
    }

    void prepareModel()
    {
        // The face is tilted by 7 degrees so that PrepareModel has something to level.
        const auto pts = rotated(meanFace(), 7, Vec2(400, 200));
        TVCFaceInfo model = face(pts);
        QVERIFY(model.PrepareModel(1.2f, 1.f));
        // Point 106, the middle between points 2 and 30, becomes the origin, and point 30 ends at
        // distance 1 from it.
        QVERIFY(model.ExtendedPoints()[106].Length() < 1e-5f);
        QVERIFY(std::fabs(model.ExtendedPoints()[30].Length() - 1.f) < 1e-5f);
        // Levelled: the right ear end lies on the centre's line.
        QVERIFY(std::fabs(model.ExtendedPoints()[30].y) < 1e-5f);
        // 113 entries are the 106 landmarks and 7 derived points. Each extended point is its point
        // on the ellipse plus its displacement.
        QCOMPARE(int(model.DerivedTable().size()), 113);
        for (int i = 0; i < 113; ++i)
            QVERIFY(std::fabs((model.ExtendedPoints()[size_t(i)] - model.EllipsePoints()[size_t(i)]
                               - model.DisplacementPoints()[size_t(i)]).Length()) < 1e-5f);
        // The last two numbers act as squared half axes: straight up from the centre, y * y / 9 =
        // 1 gives a distance of 3.
        const Vec2 up = TVCFaceInfo::ProjectOnEllipse({0, 0, 4, 9}, Vec2(0, 0), Vec2(0, -5));
        QCOMPARE(up, Vec2(0, -3));

        TVCFaceInfo live = face(meanFace());
        // An empty table is refused. With the model's table the live face keeps its own 106
        // landmarks, and the derived points are placed from them.
        QVERIFY(!live.ApplyDerivedTable({}));
        QVERIFY(live.ApplyDerivedTable(model.DerivedTable()));
        for (int i = 0; i < 106; ++i)
            QCOMPARE(live.ExtendedPoints()[size_t(i)], live.Point(i));
        // The live face's modelMid comes by the model's ratio between its points 44 and 45.
        const Vec2 expected = live.Point(44) + (live.Point(45) - live.Point(44)) * model.DerivedTable()[106].ratio;
        QVERIFY((live.ExtendedPoints()[106] - expected).Length() < 1e-4f);
    }

    void headRotationFollowsTheEyeLine()
    {
        const Vec2 c(400, 200);
        // The untilted face is the baseline, so the test measures the change in rotation and does
        // not need the mean shape to read as exactly level.
        const Vec3 level = face(meanFace()).HeadRotation();
        // Turned clockwise on screen: the detector's roll is -10 (counter-clockwise positive).
        const Vec3 turned = face(rotated(meanFace(), 10, c), 0, 0, -10).HeadRotation();
        // Radians to degrees. The sign is left open below; the size has to be within half a degree
        // of 10.
        const float diff = (turned.z - level.z) * 180.f / kPi;
        QVERIFY2(std::fabs(std::fabs(diff) - 10.f) <= 0.5f, qPrintable(QString::number(diff)));
        // The eye line decides: a pose roll of 0 on the same turned face gives the same rotation.
        const Vec3 unsure = face(rotated(meanFace(), 10, c), 0, 0, 0).HeadRotation();
        QVERIFY2(std::fabs(unsure.z - turned.z) * 180.f / kPi <= 0.5f, qPrintable(QString::number(unsure.z)));
        QVERIFY(near(face(meanFace()).InverseHeadRotation(), -level));

        // The tilt is about the image's origin, and UndoRoll turns about that same point: point 61
        // comes back to within 0.01 px and the stored roll becomes 0.
        TVCFaceInfo undo = face(rotated(meanFace(), -10, Vec2(0, 0)), 0, 0, 10);
        undo.UndoRoll();
        QCOMPARE(undo.Roll(), 0.f);
        QVERIFY((undo.Point(61) - meanFace()[61]).Length() < 1e-2f);
        QVERIFY(face(meanFace()).FrontalEyeRatio() > 0.f);
    }
};

TVC_TEST_MAIN(tst_face_geometry)
#include "tst_face_geometry.moc"

// The face SDK on real photographs: a portrait, the portrait turned and halved, two portraits
// side by side, and a cat.
#include "st_mobile_human_action.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// Empty when the file cannot be opened, which initTestCase reports before other tests rely on it.
QByteArray modelBytes()
{
    QFile f(tvc::test::treePath(FACESDK_MODEL_DIR "/M_SenseME_Face_Video_5.3.3.model"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The conversion gives four bytes per pixel whatever the file holds, as detect() below assumes. A
// missing file gives a null image.
QImage picture(const char *name)
{
    return QImage(QStringLiteral(FACESDK_PICTURES "/") + QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
}

// Owns one SDK handle for the length of a test. The constructor keeps the creation code in result
// instead of failing, so a test can compare it; after a failed creation h is null and the
// destructor has nothing to free.
struct Handle {
    st_handle_t h = nullptr;
    explicit Handle(unsigned config)
    {
        const QByteArray m = modelBytes();
        result = st_mobile_human_action_create_from_buffer(m.constData(), unsigned(m.size()), config, &h);
    }
    ~Handle() { st_mobile_human_action_destroy(h); }
    st_result_t result;
};

// Format_ARGB32 is BGRA in memory on this machine.
st_result_t detect(st_handle_t h, const QImage &img, st_mobile_human_action_t &out)
{
    // The stride comes from the image because QImage may pad its rows.
    return st_mobile_human_action_detect(h, img.constBits(), ST_PIX_FMT_BGRA8888, img.width(), img.height(),
                                         int(img.bytesPerLine()), ST_CLOCKWISE_ROTATE_0, ST_MOBILE_FACE_DETECT, &out);
}

double dist(const st_pointf_t &p, double x, double y)
{
    return std::hypot(p.x - x, p.y - y);
}

// Pupils of the portrait, marked by hand.
constexpr double kLeftPupilX = 203, kLeftPupilY = 101, kRightPupilX = 246, kRightPupilY = 103;

} // namespace

// Checks the C interface from outside, on known pictures. Qt Test runs the slots in the order they
// are declared, and the test that changes the process-wide switch has to stay last. Results point
// into their handle, so a test that compares two detections either uses two handles or copies what
// it needs before detecting again.
class tst_face_detect : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip the remaining tests, so missing files show up as one clear
    // message.
    void initTestCase()
    {
        QVERIFY2(!modelBytes().isEmpty(), "model file missing");
        QVERIFY2(!picture("astronaut.png").isNull(), "test pictures missing: run scripts/setup.sh");
    }

    void portrait_data()
    {
        QTest::addColumn<unsigned>("config");
        // 0x201E0 contains the video flag 0x20000 and 0x401C0 the image flag 0x40000; creation
        // tells the modes apart by the latter alone.
        QTest::newRow("video") << 0x201E0u;
        QTest::newRow("still") << 0x401C0u;
    }
    // Ties the point numbering to the picture: the pupils are compared with hand-marked places,
    // the other points only by their order down and across the face. It then reads some of the
    // values again through raw offsets.
    void portrait()
    {
        QFETCH(unsigned, config);
        Handle h(config);
        QCOMPARE(h.result, ST_OK);
        const QImage img = picture("astronaut.png");
        st_mobile_human_action_t r;
        QCOMPARE(detect(h.h, img, r), ST_OK);
        QCOMPARE(r.face_count, 1);
        const st_mobile_face_t &f = r.p_faces[0];
        // The marked pupils are 43 pixels apart, so 8 pixels is less than a fifth of that
        // distance.
        QVERIFY2(dist(f.points_array[74], kLeftPupilX, kLeftPupilY) <= 8.0,
                 qPrintable(QString("left pupil %1,%2").arg(f.points_array[74].x).arg(f.points_array[74].y)));
        QVERIFY2(dist(f.points_array[77], kRightPupilX, kRightPupilY) <= 8.0,
                 qPrintable(QString("right pupil %1,%2").arg(f.points_array[77].x).arg(f.points_array[77].y)));
        const float eyeY = (f.points_array[74].y + f.points_array[77].y) / 2;
        QVERIFY(f.points_array[46].y > eyeY);                 // nose below the eyes
        QVERIFY(f.points_array[98].y > f.points_array[46].y); // mouth below the nose
        QVERIFY(f.points_array[16].y > f.points_array[98].y); // chin below the mouth
        // Each pair must run from left to right in the image, which a mirrored shape would not do.
        QVERIFY(f.points_array[52].x < f.points_array[55].x && f.points_array[58].x < f.points_array[61].x);
        QVERIFY(std::fabs(f.roll) < 5.f);
        for (int i = 0; i < ST_MOBILE_FACE_POINTS; ++i)
            QCOMPARE(f.visibility_array[i], 1.f);
        QVERIFY(f.rect.left < kLeftPupilX && f.rect.right > kRightPupilX && f.rect.top < kLeftPupilY
                && f.rect.bottom > kLeftPupilY);

        // The same bytes at the offsets the renderer reads.
        const auto *raw = reinterpret_cast<const unsigned char *>(r.p_faces);
        float x74, roll;
        int id;
        // A point takes 8 bytes, so the x of point 74 is at 20 + 74 * 8 = 612. memcpy reads it
        // without breaking the aliasing rules.
        std::memcpy(&x74, raw + 20 + 74 * 8, 4);
        std::memcpy(&roll, raw + 1300, 4);
        std::memcpy(&id, raw + 1308, 4);
        QCOMPARE(x74, f.points_array[74].x);
        QCOMPARE(roll, f.roll);
        // The first face a new handle reports gets ID 0, in both modes.
        QCOMPARE(id, 0);
        const auto *res = reinterpret_cast<const unsigned char *>(&r);
        int count;
        std::memcpy(&count, res + 8, 4);
        QCOMPARE(count, 1);
    }

    // Measures the roll as a difference between two detections, so the head's own lean in the
    // photograph cancels out.
    void turnedPortraitGivesItsRoll()
    {
        Handle h(0x401C0u);
        const QImage src = picture("astronaut.png");
        // Turn about the face's middle and keep the size, so the face stays whole.
        QImage img(src.size(), QImage::Format_ARGB32);
        img.fill(Qt::gray);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The three calls together turn the picture about (225, 120): the last translate
            // brings that point to the origin, the rotation leaves it there, and the first one
            // puts it back. QPainter turns clockwise for a positive angle, as y runs downwards.
            p.translate(225, 120);
            p.rotate(10);
            p.translate(-225, -120);
            p.drawImage(0, 0, src);
        }
        st_mobile_human_action_t r;
        QCOMPARE(detect(h.h, src, r), ST_OK);
        QCOMPARE(r.face_count, 1);
        // Copied out now because the next detection on this handle overwrites the memory behind r.
        const float upright = r.p_faces[0].roll; // the portrait's head leans a little already
        QCOMPARE(detect(h.h, img, r), ST_OK);
        QCOMPARE(r.face_count, 1);
        // Turned clockwise as seen: roll counts counter-clockwise.
        const float turn = upright - r.p_faces[0].roll;
        QVERIFY2(std::fabs(turn - 10.f) <= 3.f, qPrintable(QString::number(turn)));
    }

    void halfSizeAndResizeMatchFullSize()
    {
        // Two handles, because a and b are compared after both detections and each points into its
        // own handle's memory.
        Handle full(0x401C0u), half(0x401C0u);
        const QImage img = picture("astronaut.png");
        const QImage small = img.scaled(img.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        st_mobile_human_action_t a, b;
        QCOMPARE(detect(full.h, img, a), ST_OK);
        QCOMPARE(detect(half.h, small, b), ST_OK);
        QCOMPARE(a.face_count, 1);
        QCOMPARE(b.face_count, 1);
        // Brings the half-size result into full-size pixels, so the limit of 2 below is about one
        // pixel of the small copy.
        st_mobile_human_action_resize(2.f, &b);
        double worst = 0;
        for (int i = 0; i < ST_MOBILE_FACE_POINTS; ++i)
            worst = std::max(worst, dist(a.p_faces[0].points_array[i], b.p_faces[0].points_array[i].x,
                                         b.p_faces[0].points_array[i].y));
        QVERIFY2(worst <= 2.0, qPrintable(QString::number(worst)));
    }

    // A face a twentieth of the frame's width (Grace Hopper's, under her cap and behind her
    // glasses, a sixteenth), in the copies the renderer makes of 1920x1080, 640x480 and
    // 1080x1920 cameras, in still mode and in video mode over frames where it moves.
    void smallFaceIsFound_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("faceShare"); // the face's width, share of the photograph's
        QTest::addColumn<QRect>("faceInPhoto"); // the face's middle part, in the photograph's pixels
        QTest::addColumn<int>("faces");         // faces side by side across the frame
        // Regions well inside each face, in the photographs' own pixels; the box's centre has to
        // land in them, which leaves room for how a detector frames a face.
        const QRect astronautFace(190, 80, 80, 80), hopperFace(200, 150, 130, 130);
        QTest::newRow("astronaut, 1920x1080's copy") << "astronaut.png" << QSize(1280, 720) << 0.225 << astronautFace << 20;
        QTest::newRow("astronaut, 1920x1080's mask copy") << "astronaut.png" << QSize(960, 540) << 0.225 << astronautFace << 20;
        QTest::newRow("astronaut, 640x480") << "astronaut.png" << QSize(640, 480) << 0.225 << astronautFace << 20;
        QTest::newRow("Grace Hopper, 1080x1920's copy") << "grace_hopper.jpg" << QSize(720, 1280) << 0.45 << hopperFace << 16;
    }
    // Places a shrunken photograph on a plain frame so that the face has the wanted width, moves
    // it a little at each step, and asks both modes for exactly one face of the right place and
    // size.
    void smallFaceIsFound()
    {
        QFETCH(QString, photo);
        QFETCH(QSize, size);
        QFETCH(double, faceShare);
        QFETCH(QRect, faceInPhoto);
        QFETCH(int, faces);
        const QImage one = QImage(QStringLiteral(FACESDK_PICTURES "/") + photo).convertToFormat(QImage::Format_ARGB32);
        // For the first row the face is to be 1280 / 20 = 64 pixels wide. It fills 0.225 of a
        // 512-pixel photograph, about 115 pixels, so the scale is 0.556 and the photograph is
        // drawn 284 pixels wide.
        const double scale = double(size.width()) / faces / faceShare / one.width();
        const QSize placed(int(one.width() * scale), int(one.height() * scale));
        Handle video(0x201E0u), still(0x401C0u);
        for (int step = 0; step < 4; ++step) {
            // Starts at three fifths of the width, resting on the bottom edge, and moves by a
            // twentieth of the photograph each step: from 768 by about 14 pixels in the first row.
            const QPoint at(size.width() * 3 / 5 + step * placed.width() / 20, size.height() - placed.height());
            QImage f(size, QImage::Format_ARGB32);
            f.fill(QColor(100, 100, 100));
            QPainter p(&f);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(at, placed), one);
            // Ends painting before the pixels are handed to the SDK.
            p.end();
            const QRect face(at + faceInPhoto.topLeft() * scale, faceInPhoto.size() * scale);
            // The video handle lives through all four steps, so from the second on it has earlier
            // faces to go by, while the still handle searches afresh.
            for (st_handle_t h : {video.h, still.h}) {
                st_mobile_human_action_t r;
                QCOMPARE(detect(h, f, r), ST_OK);
                QVERIFY2(r.face_count == 1, qPrintable(QStringLiteral("step %1: %2 faces").arg(step).arg(r.face_count)));
                const st_rect_t &b = r.p_faces[0].rect;
                const QPoint centre((b.left + b.right) / 2, (b.top + b.bottom) / 2);
                QVERIFY2(face.contains(centre), qPrintable(QStringLiteral("step %1: %2,%3 for %4,%5 %6x%7")
                                                               .arg(step).arg(centre.x()).arg(centre.y())
                                                               .arg(face.x()).arg(face.y()).arg(face.width())
                                                               .arg(face.height())));
                // From half the intended width up to a twelfth of the frame: 32 to 106 pixels for
                // a 64-pixel face in a 1280-pixel frame. A box round something much larger fails
                // even if its centre fits.
                QVERIFY2(b.right - b.left >= size.width() / faces / 2 && b.right - b.left <= size.width() / 12,
                         qPrintable(QStringLiteral("step %1: %2 wide").arg(step).arg(b.right - b.left)));
            }
        }
    }

    // Besides a count of zero, the face pointer must be null, so a caller may test either.
    void catHasNoFace()
    {
        Handle h(0x201E0u);
        st_mobile_human_action_t r;
        QCOMPARE(detect(h.h, picture("chelsea.png"), r), ST_OK);
        QCOMPARE(r.face_count, 0);
        QVERIFY(r.p_faces == nullptr);
    }

    // Follows the IDs through a video handle's life: a face that stays keeps its number, a face
    // that was lost comes back under a new one, and only a reset starts from 0 again. A still
    // handle numbers from 0 in each detection.
    void videoModeKeepsIdsStillModeCountsAfresh()
    {
        const QImage one = picture("astronaut.png");
        QImage two(one.width() * 2, one.height(), QImage::Format_ARGB32);
        {
            QPainter p(&two);
            // The two copies cover the new image completely, so it needs no fill beforehand.
            p.drawImage(0, 0, one);
            p.drawImage(one.width(), 0, one);
        }
        Handle video(0x201E0u);
        st_mobile_human_action_t r;
        QCOMPARE(detect(video.h, one, r), ST_OK);
        QCOMPARE(r.face_count, 1);
        QCOMPARE(r.p_faces[0].ID, 0);
        QCOMPARE(detect(video.h, one, r), ST_OK);
        QCOMPARE(r.p_faces[0].ID, 0);
        // A frame without faces makes the handle forget face 0, so the two faces in the next frame
        // get 1 and 2 although one stands where it stood before.
        QCOMPARE(detect(video.h, picture("chelsea.png"), r), ST_OK);
        QCOMPARE(r.face_count, 0);
        QCOMPARE(detect(video.h, two, r), ST_OK);
        QCOMPARE(r.face_count, 2);
        // Faces are expected from left to right, which makes the IDs below predictable.
        QVERIFY(r.p_faces[0].rect.left < r.p_faces[1].rect.left);
        QCOMPARE(r.p_faces[0].ID, 1);
        QCOMPARE(r.p_faces[1].ID, 2);
        QCOMPARE(st_mobile_human_action_reset(video.h), ST_OK);
        QCOMPARE(detect(video.h, one, r), ST_OK);
        QCOMPARE(r.p_faces[0].ID, 0);

        Handle still(0x401C0u);
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(detect(still.h, two, r), ST_OK);
            QCOMPARE(r.face_count, 2);
            QCOMPARE(r.p_faces[0].ID, 0);
            QCOMPARE(r.p_faces[1].ID, 1);
        }
        // The limit takes effect on an existing handle from its next detection: the same frame now
        // gives one face.
        QCOMPARE(st_mobile_human_action_setparam(still.h, ST_HUMAN_ACTION_PARAM_FACE_LIMIT, 1.f), ST_OK);
        QCOMPARE(detect(still.h, two, r), ST_OK);
        QCOMPARE(r.face_count, 1);
    }

    // Goes through the error codes of creation, detection, parameters and reset, one wrong
    // argument at a time, so that each code has a single cause.
    void errors()
    {
        // A non-null start value, so that the check below proves creation cleared it. It is never
        // used as a handle.
        st_handle_t h = reinterpret_cast<st_handle_t>(1);
        const QByteArray text("not a model");
        QCOMPARE(st_mobile_human_action_create_from_buffer(text.constData(), unsigned(text.size()), 0x201E0, &h),
                 ST_E_INVALID_FILE_FORMAT);
        QVERIFY(h == nullptr);
        // Well-formed JSON with the right format and kind, but with no eyes or template; the
        // parser's lookup of the eyes throws and is turned into the same code as broken text.
        const QByteArray otherJson(R"({"format":"talvo-face-model","kind":"face","cascades":[]})");
        QCOMPARE(st_mobile_human_action_create_from_buffer(otherJson.constData(), unsigned(otherJson.size()), 0x201E0,
                                                           &h),
                 ST_E_INVALID_FILE_FORMAT);
        QByteArray badCascade = modelBytes();
        // The replacement has to match the model file's text to the space; without a match nothing
        // changes and the expected error does not come. Parsing still succeeds with the new
        // folder, so the error comes from loading the cascades.
        badCascade.replace("\"cascade_folder\": \"/usr/share/opencv4\"", "\"cascade_folder\": \"/nonexistent\"");
        QCOMPARE(st_mobile_human_action_create_from_buffer(badCascade.constData(), unsigned(badCascade.size()),
                                                           0x201E0, &h),
                 ST_E_FILE_NOT_FOUND);
        QCOMPARE(st_mobile_human_action_create_from_buffer(nullptr, 0, 0x201E0, &h), ST_E_INVALIDARG);

        Handle ok(0x201E0u);
        const QImage img = picture("astronaut.png");
        st_mobile_human_action_t r;
        // The literals 512, 512 and 2048 describe the astronaut picture: 512 pixels of 4 bytes
        // make a row of 2048.
        QCOMPARE(st_mobile_human_action_detect(nullptr, img.constBits(), ST_PIX_FMT_BGRA8888, 512, 512, 2048,
                                               ST_CLOCKWISE_ROTATE_0, 1, &r),
                 ST_E_HANDLE);
        QCOMPARE(st_mobile_human_action_detect(ok.h, img.constBits(), ST_PIX_FMT_NV12, 512, 512, 2048,
                                               ST_CLOCKWISE_ROTATE_0, 1, &r),
                 ST_E_INVALID_PIXEL_FORMAT);
        // A stride of 2000 is shorter than the 2048 bytes a row needs, so reading with it would
        // mix up rows.
        QCOMPARE(st_mobile_human_action_detect(ok.h, img.constBits(), ST_PIX_FMT_BGRA8888, 512, 512, 2000,
                                               ST_CLOCKWISE_ROTATE_0, 1, &r),
                 ST_E_INVALIDARG);
        QCOMPARE(st_mobile_human_action_detect(ok.h, nullptr, ST_PIX_FMT_BGRA8888, 512, 512, 2048,
                                               ST_CLOCKWISE_ROTATE_0, 1, &r),
                 ST_E_INVALIDARG);
        // The smoothing weight runs from 0 to 1, so 2 is refused rather than clamped.
        QCOMPARE(st_mobile_human_action_setparam(ok.h, ST_HUMAN_ACTION_PARAM_SMOOTH_THRESHOLD, 2.f), ST_E_INVALIDARG);
        QCOMPARE(st_mobile_human_action_reset(nullptr), ST_E_HANDLE);
        st_mobile_human_action_resize(2.f, nullptr); // no crash
    }

    void runtimeCheckReadsCpuinfo_data()
    {
        QTest::addColumn<QString>("feature");
        QTest::newRow("FMA") << "FMA";
        QTest::newRow("AVX") << "AVX";
    }
    // Works out the expected answer from /proc/cpuinfo by another route than the program, then
    // compares its whole output, line end included.
    void runtimeCheckReadsCpuinfo()
    {
        QFETCH(QString, feature);
        QFile info("/proc/cpuinfo");
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QString flags = QString::fromLatin1(info.readAll());
        // The multiline option lets ^ match at the start of the flags line in the middle of the
        // text. The word boundaries keep "avx" from matching inside "avx2".
        const bool has = flags.contains(QRegularExpression("^flags\\s*:.*\\b" + feature.toLower() + "\\b",
                                                           QRegularExpression::MultilineOption));
        QProcess p;
        // The feature is passed as an argument of its own, without a shell.
        p.start(tvc::test::treePath(FACESDK_RUNTIME_CHECK), {feature});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(p.readAllStandardOutput()),
                 feature + (has ? QStringLiteral(": true\n") : QStringLiteral(": false\n")));
    }

    // Last: the switch is process-wide.
    // Video mode searches near the last faces and the whole frame now and then: a moving face is
    // found where a full search finds it, a face that jumps away at once, and a newcomer within a
    // second's detections.
    void videoModeFollowsMovesJumpsAndNewcomers()
    {
        const QImage one = picture("astronaut.png");
        // Draws the portrait at each given left edge on a grey frame of one fixed size, 2 * 512 +
        // 64 = 1088 pixels wide, so two copies fit with a gap of 64 between them. One size
        // throughout means that only the faces change from frame to frame.
        auto frame = [&one](std::initializer_list<int> lefts) {
            QImage f(one.width() * 2 + 64, one.height(), QImage::Format_ARGB32);
            f.fill(QColor(128, 128, 128));
            QPainter p(&f);
            for (int x : lefts)
                p.drawImage(x, 0, one);
            return f;
        };
        // The still handle makes a full search each time and serves as the measure for the video
        // handle.
        Handle video(0x201E0u), still(0x401C0u);
        st_mobile_human_action_t r, s;
        for (int step = 0; step < 6; ++step) {
            // Six pixels to the right each step, 30 by the last, a small move against the face's
            // width.
            const QImage f = frame({step * 6});
            QCOMPARE(detect(video.h, f, r), ST_OK);
            QCOMPARE(detect(still.h, f, s), ST_OK);
            QCOMPARE(r.face_count, 1);
            QCOMPARE(s.face_count, 1);
            // The same box as the full search's, within a cascade step.
            const st_rect_t &a = r.p_faces[0].rect, &b = s.p_faces[0].rect;
            // The allowance grows with the box: a tenth of the side found by the full search, so
            // 12 pixels for a box of 120.
            const int side = b.right - b.left;
            QVERIFY2(std::abs(a.left - b.left) <= side / 10 && std::abs(a.right - b.right) <= side / 10
                         && std::abs(a.top - b.top) <= side / 10,
                     qPrintable(QStringLiteral("step %1: %2 against %3").arg(step).arg(a.left).arg(b.left)));
        }
        // The portrait goes from a left edge of 30 to one of 576, far from the last face, and the
        // very next detection must find it.
        const QImage far = frame({one.width() + 64});
        QCOMPARE(detect(video.h, far, r), ST_OK);
        QCOMPARE(r.face_count, 1);
        QVERIFY(r.p_faces[0].rect.left > one.width() + 64);

        const QImage both = frame({0, one.width() + 64});
        int detections = 0;
        // The first portrait is the newcomer here, as the handle has been following the right one.
        // It may be missed at first, but must appear within 16 detections; the bound also ends the
        // loop if it does not.
        do {
            QCOMPARE(detect(video.h, both, r), ST_OK);
            ++detections;
        } while (r.face_count < 2 && detections < 16);
        QCOMPARE(r.face_count, 2);
        // One box in each half, so two boxes on the same face would not pass.
        QVERIFY(r.p_faces[0].rect.right < one.width() && r.p_faces[1].rect.left > one.width() + 64);
    }

    // The switch is set before the handle is made, as the header asks, and is not set back, so a
    // test placed after this one would run with it on.
    void sseOnlyStillFindsTheFace()
    {
        QCOMPARE(st_mobile_set_sse_only(true), ST_OK);
        Handle h(0x401C0u);
        st_mobile_human_action_t r;
        QCOMPARE(detect(h.h, picture("astronaut.png"), r), ST_OK);
        QCOMPARE(r.face_count, 1);
    }
};

TVC_TEST_MAIN(tst_face_detect)
#include "tst_face_detect.moc"

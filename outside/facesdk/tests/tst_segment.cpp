// The SDK's person segmentation on real photographs: the trained network (the default) and the
// GrabCut it falls back to, against reference silhouettes; the networks as sub-models; faces
// handed in by the caller; GrabCut's video mode.
#include "MaskReference.h"
#include "st_mobile_human_action.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

QString modelPath(const char *file)
{
    return tvc::test::treePath(FACESDK_MODEL_DIR "/") + QLatin1String(file);
}

QByteArray modelBytes(const char *file)
{
    QFile f(modelPath(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr const char *kSegmentModel = "M_Segment_small_Human_1_4.12.11.model";
constexpr const char *kFaceModel = "M_SenseME_Face_Video_5.3.3.model";
constexpr const char *kNetworks[] = {"selfie_segmentation.onnx", "selfie_segmentation_landscape.onnx"};
constexpr unsigned kVideo = 0x201E0u, kStill = 0x401C0u;

struct Handle {
    st_handle_t h = nullptr;
    st_result_t result;
    // A segmentation handle gets the trained networks unless `grabCut`.
    Handle(const char *file, unsigned config, bool grabCut = true)
    {
        const QByteArray m = modelBytes(file);
        result = st_mobile_human_action_create_from_buffer(m.constData(), unsigned(m.size()), config, &h);
        if (!grabCut)
            for (const char *n : kNetworks)
                if (st_mobile_human_action_add_sub_model(h, modelPath(n).toUtf8().constData()) != ST_OK)
                    result = ST_E_FAIL;
    }
    ~Handle() { st_mobile_human_action_destroy(h); }
};

struct Trained : Handle {
    explicit Trained(unsigned config = kVideo) : Handle(kSegmentModel, config, false) {}
};

QImage picture(const char *name)
{
    return mask_reference::photo(QLatin1String(name));
}

st_result_t segment(st_handle_t h, const QImage &img, st_mobile_human_action_t &out, float longSide = 0)
{
    st_mobile_human_action_setparam(h, ST_HUMAN_ACTION_PARAM_BACKGROUND_FEATHER, 1.0f);
    st_mobile_human_action_setparam(h, ST_HUMAN_ACTION_PARAM_BACKGROUND_MAX_SIZE,
                                    longSide > 0 ? longSide : float(std::max(img.width(), img.height())));
    st_mobile_human_action_setparam(h, ST_HUMAN_ACTION_PARAM_SEGMENT_MAX_INPUT, 1280.0f);
    return st_mobile_human_action_detect(h, img.constBits(), ST_PIX_FMT_BGRA8888, img.width(), img.height(),
                                         int(img.bytesPerLine()), ST_CLOCKWISE_ROTATE_0, ST_MOBILE_SEG_BACKGROUND, &out);
}

double iou(const st_mobile_human_action_t &r, const QImage &reference)
{
    if (!r.p_background || !r.p_background->image)
        return 0.0;
    const st_image_t &m = *r.p_background->image;
    return mask_reference::intersectionOverUnion(m.data, m.width, m.height, m.stride, reference);
}

// Share of the rectangle's mask pixels at or above 128.
double personShare(const st_image_t &m, QRect r)
{
    r &= QRect(0, 0, m.width, m.height);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += m.data[y * m.stride + x] >= 128;
    return r.isEmpty() ? 0 : double(n) / (r.width() * r.height());
}

} // namespace

class tst_segment : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!modelBytes(kSegmentModel).isEmpty(), "model file missing");
        for (const char *n : kNetworks)
            QVERIFY2(QFile::exists(modelPath(n)), n);
        QVERIFY2(!picture("astronaut.png").isNull() && !picture("grace_hopper.jpg").isNull()
                     && !picture("camera.png").isNull(),
                 "test pictures missing: run scripts/setup.sh");
        QVERIFY(!mask_reference::silhouette("astronaut.png").isNull());
    }

    // Each frame is what the renderer hands the SDK: the frame's copy at most 960 on its longer
    // side, in its proportions. The trained mask covers the traced person; GrabCut does less
    // well on each (and finds nobody where there is no frontal face).
    void trainedMaskBeatsGrabCut_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("least");
        QTest::newRow("astronaut, 4:3") << "astronaut.png" << QSize(640, 480) << QRect(80, 0, 480, 480)
                                        << QColor(90, 90, 90) << 0.9;
        QTest::newRow("astronaut, 1280x1024") << "astronaut.png" << QSize(960, 768) << QRect(180, 168, 600, 600)
                                              << QColor(30, 60, 140) << 0.9;
        QTest::newRow("astronaut, small face at 1920x1080")
            << "astronaut.png" << QSize(960, 540) << QRect(620, 300, 240, 240) << QColor(90, 90, 90) << 0.78;
        QTest::newRow("Grace Hopper, 16:9") << "grace_hopper.jpg" << QSize(960, 540) << QRect(250, 0, 461, 540)
                                            << QColor(200, 200, 190) << 0.9;
        QTest::newRow("Grace Hopper, portrait 1080x1920")
            << "grace_hopper.jpg" << QSize(540, 960) << QRect(0, 330, 540, 633) << QColor(60, 60, 60) << 0.9;
        QTest::newRow("man at a camera in profile, 16:9")
            << "camera.png" << QSize(640, 360) << QRect(140, 0, 360, 360) << QColor(120, 120, 120) << 0.8;
        QTest::newRow("man at a camera in profile, 4:3")
            << "camera.png" << QSize(640, 480) << QRect(80, 0, 480, 480) << QColor(40, 110, 40) << 0.8;
    }
    void trainedMaskBeatsGrabCut()
    {
        QFETCH(QString, photo);
        QFETCH(QSize, size);
        QFETCH(QRect, place);
        QFETCH(QColor, ground);
        QFETCH(double, least);
        const mask_reference::Frame f = mask_reference::compose(photo, size, place, ground);
        Trained trained;
        Handle grabCut(kSegmentModel, kVideo);
        QCOMPARE(trained.result, ST_OK);
        double scores[2] = {0, 0};
        st_mobile_human_action_t r;
        for (int round = 0; round < 2; ++round) { // the second from the first one's state
            QCOMPARE(segment(trained.h, f.picture, r), ST_OK);
            QVERIFY(r.p_background && r.p_background->image);
            QCOMPARE(r.p_background->image->width, size.width());
            QCOMPARE(r.p_background->image->height, size.height());
            QCOMPARE(r.p_background->score, 1.f);
            scores[0] = iou(r, f.reference);
            QCOMPARE(segment(grabCut.h, f.picture, r), ST_OK);
            scores[1] = iou(r, f.reference);
        }
        if (qEnvironmentVariableIsSet("DUMPX")) {
            QCOMPARE(segment(trained.h, f.picture, r), ST_OK);
            const st_image_t &m = *r.p_background->image;
            QImage(m.data, m.width, m.height, m.stride, QImage::Format_Grayscale8).save(qEnvironmentVariable("DUMPX") + QTest::currentDataTag() + ".png");
            f.picture.save(qEnvironmentVariable("DUMPX") + QTest::currentDataTag() + "-in.png");
        }
        const QString text = QStringLiteral("trained %1, GrabCut %2").arg(scores[0]).arg(scores[1]);
        qInfo("%s", qPrintable(text));
        QVERIFY2(scores[0] >= least, qPrintable(text));
        QVERIFY2(scores[0] > scores[1] + 0.02, qPrintable(text));
    }

    // The same photograph far away: the network runs again around the small face, which the
    // caller's face handle found (or the segmentation itself).
    void farPersonKeepsTheBody_data()
    {
        QTest::addColumn<bool>("facesGiven");
        QTest::newRow("faces searched by the segmentation") << false;
        QTest::newRow("faces given by the face handle") << true;
    }
    void farPersonKeepsTheBody()
    {
        QFETCH(bool, facesGiven);
        const mask_reference::Frame f =
            mask_reference::compose("astronaut.png", QSize(960, 540), QRect(700, 327, 213, 213), QColor(90, 90, 90));
        Trained trained;
        Handle faces(kFaceModel, kVideo);
        st_mobile_human_action_t r;
        for (int round = 0; round < 2; ++round) {
            if (facesGiven) {
                QCOMPARE(st_mobile_human_action_detect(faces.h, f.picture.constBits(), ST_PIX_FMT_BGRA8888, 960, 540,
                                                       int(f.picture.bytesPerLine()), ST_CLOCKWISE_ROTATE_0,
                                                       ST_MOBILE_FACE_DETECT, &r),
                         ST_OK);
                QCOMPARE(r.face_count, 1);
                const st_rect_t box = r.p_faces[0].rect;
                QCOMPARE(st_mobile_human_action_segment(trained.h, f.picture.constBits(), ST_PIX_FMT_BGRA8888, 960,
                                                        540, int(f.picture.bytesPerLine()), &box, 1, &r),
                         ST_OK);
            } else {
                QCOMPARE(segment(trained.h, f.picture, r), ST_OK);
            }
        }
        const double score = iou(r, f.reference);
        QVERIFY2(score >= 0.75, qPrintable(QString::number(score)));
    }

    // Faces handed in are the only ones: GrabCut cuts nobody for none (its own search is not
    // run), and the person for the face box given; a count below 0 searches.
    void givenFacesStandForTheSearch()
    {
        const mask_reference::Frame f =
            mask_reference::compose("astronaut.png", QSize(640, 480), QRect(80, 0, 480, 480), QColor(90, 90, 90));
        Handle grabCut(kSegmentModel, kStill);
        Handle faces(kFaceModel, kStill);
        const auto run = [&](const st_rect_t *boxes, int count, st_mobile_human_action_t &r) {
            return st_mobile_human_action_segment(grabCut.h, f.picture.constBits(), ST_PIX_FMT_BGRA8888, 640, 480,
                                                  int(f.picture.bytesPerLine()), boxes, count, &r);
        };
        st_mobile_human_action_t r;
        QCOMPARE(run(nullptr, 0, r), ST_OK);
        QCOMPARE(r.p_background->score, 0.f);
        QCOMPARE(iou(r, f.reference), 0.0);
        QCOMPARE(run(nullptr, -1, r), ST_OK);
        QCOMPARE(r.p_background->score, 1.f);
        const double searched = iou(r, f.reference);
        QVERIFY(searched > 0.5);
        QCOMPARE(st_mobile_human_action_detect(faces.h, f.picture.constBits(), ST_PIX_FMT_BGRA8888, 640, 480,
                                               int(f.picture.bytesPerLine()), ST_CLOCKWISE_ROTATE_0,
                                               ST_MOBILE_FACE_DETECT, &r),
                 ST_OK);
        QCOMPARE(r.face_count, 1);
        const st_rect_t box = r.p_faces[0].rect;
        QCOMPARE(run(&box, 1, r), ST_OK);
        QVERIFY(std::abs(iou(r, f.reference) - searched) < 0.05);

        QCOMPARE(run(nullptr, 1, r), ST_E_INVALIDARG);
        QCOMPARE(st_mobile_human_action_segment(nullptr, f.picture.constBits(), ST_PIX_FMT_BGRA8888, 640, 480,
                                                int(f.picture.bytesPerLine()), &box, 1, &r),
                 ST_E_HANDLE);
        QCOMPARE(st_mobile_human_action_segment(faces.h, f.picture.constBits(), ST_PIX_FMT_BGRA8888, 640, 480,
                                                int(f.picture.bytesPerLine()), &box, 1, &r),
                 ST_E_HANDLE);
    }

    // In video mode the place around a small face stays while the face's box jitters by a few
    // pixels, so the mask does not shimmer with it; a face that moved gets a place of its own.
    void nearPlaceStaysForAJitteringFace()
    {
        const mask_reference::Frame f =
            mask_reference::compose("astronaut.png", QSize(960, 540), QRect(620, 300, 240, 240), QColor(90, 90, 90));
        const auto maskWith = [&](Trained &h, const st_rect_t &box) {
            st_mobile_human_action_t r;
            if (st_mobile_human_action_segment(h.h, f.picture.constBits(), ST_PIX_FMT_BGRA8888, 960, 540,
                                               int(f.picture.bytesPerLine()), &box, 1, &r)
                    != ST_OK
                || !r.p_background)
                return QByteArray();
            const st_image_t &m = *r.p_background->image;
            return QByteArray(reinterpret_cast<const char *>(m.data), m.stride * m.height);
        };
        const st_rect_t face {706, 336, 756, 386}, jittered {708, 337, 759, 389}, moved {722, 346, 772, 396};
        Trained video, still(kStill);
        const QByteArray first = maskWith(video, face);
        QVERIFY(!first.isEmpty());
        QCOMPARE(maskWith(video, jittered), first);
        // The controls: without the last place (still mode) the jittered box gives another mask;
        // in video mode a face that moved does too.
        QCOMPARE(maskWith(still, face), first);
        QVERIFY(maskWith(still, jittered) != first);
        QVERIFY(maskWith(video, moved) != first);
    }

    void subModels()
    {
        Handle seg(kSegmentModel, kVideo);
        Handle faces(kFaceModel, kVideo);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray missing = (dir.path() + "/selfie_segmentation.onnx").toUtf8();
        QCOMPARE(st_mobile_human_action_add_sub_model(seg.h, missing.constData()), ST_E_FILE_NOT_FOUND);
        QFile broken(dir.path() + "/selfie_segmentation.onnx");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a network");
        broken.close();
        QCOMPARE(st_mobile_human_action_add_sub_model(seg.h, missing.constData()), ST_E_INVALID_FILE_FORMAT);
        // A file the model does not name, though it is a network.
        QVERIFY(QFile::copy(modelPath(kNetworks[0]), dir.path() + "/other.onnx"));
        QCOMPARE(st_mobile_human_action_add_sub_model(seg.h, (dir.path() + "/other.onnx").toUtf8().constData()),
                 ST_E_INVALID_FILE_FORMAT);
        const QByteArray good = modelPath(kNetworks[0]).toUtf8();
        QCOMPARE(st_mobile_human_action_add_sub_model(faces.h, good.constData()), ST_E_INVALIDARG);
        QCOMPARE(st_mobile_human_action_add_sub_model(nullptr, good.constData()), ST_E_HANDLE);
        QCOMPARE(st_mobile_human_action_add_sub_model(seg.h, nullptr), ST_E_INVALIDARG);
        // None of those changed the handle: GrabCut still cuts, and finds nobody without a face.
        const mask_reference::Frame f =
            mask_reference::compose("camera.png", QSize(640, 360), QRect(140, 0, 360, 360), QColor(120, 120, 120));
        st_mobile_human_action_t r;
        QCOMPARE(segment(seg.h, f.picture, r), ST_OK);
        QCOMPARE(r.p_background->score, 0.f);
        // One shape is enough: it serves every frame, in its proportions.
        QCOMPARE(st_mobile_human_action_add_sub_model(seg.h, good.constData()), ST_OK);
        QCOMPARE(segment(seg.h, f.picture, r), ST_OK);
        QCOMPARE(r.p_background->score, 1.f);
        QVERIFY(iou(r, f.reference) >= 0.75);
    }

    void maskSizeAndEmptyFrames_data()
    {
        QTest::addColumn<bool>("grabCut");
        QTest::newRow("trained") << false;
        QTest::newRow("GrabCut") << true;
    }
    void maskSizeAndEmptyFrames()
    {
        QFETCH(bool, grabCut);
        Handle seg(kSegmentModel, kVideo, grabCut);
        QCOMPARE(seg.result, ST_OK);
        const QImage img = picture("astronaut.png");
        st_mobile_human_action_t r;
        // The longer side follows parameter 1.
        QCOMPARE(segment(seg.h, img, r, 256), ST_OK);
        QCOMPARE(r.p_background->image->width, 256);
        QCOMPARE(r.p_background->image->height, 256 * img.height() / img.width());
        QCOMPARE(r.p_background->image->stride, 256);
        QCOMPARE(r.p_background->image->pixel_format, int(ST_PIX_FMT_GRAY8));

        // Nobody: nothing at or above one half, marked as nobody found.
        QImage plain(320, 180, QImage::Format_ARGB32);
        plain.fill(QColor(90, 120, 200));
        QCOMPARE(segment(seg.h, plain, r), ST_OK);
        const st_image_t &m = *r.p_background->image;
        QCOMPARE(m.width, 320);
        QCOMPARE(m.height, 180);
        QCOMPARE(r.p_background->score, 0.f);
        QCOMPARE(std::count_if(m.data, m.data + m.width * m.height, [](unsigned char v) { return v >= 128; }), 0l);

        // A face model handle makes no mask; a null handle fails.
        Handle faces(kFaceModel, kVideo);
        QCOMPARE(segment(faces.h, img, r), ST_OK);
        QVERIFY(!r.p_background);
        QCOMPARE(segment(nullptr, img, r), ST_E_HANDLE);
    }

    // GrabCut's video mode: the person, then the same person with the face turned away (no
    // face found), then a second, nearer person beside them (in other colours: red and blue
    // swapped). The second person's frame keeps the first one's body, found by the last good
    // mask, and adds the second one. Then both leave, and the second one comes back alone: the
    // first one's place is background again.
    void grabCutKeepsTheBodyOfATurnedHead()
    {
        Handle seg(kSegmentModel, kVideo);
        const QImage astronaut = picture("astronaut.png");
        const QRect first(20, 120, 420, 420), second(440, 20, 520, 520);
        const auto part = [](const QRect &place, double x0, double y0, double x1, double y1) {
            return QRect(QPoint(place.x() + int(x0 * place.width()), place.y() + int(y0 * place.height())),
                         QPoint(place.x() + int(x1 * place.width()), place.y() + int(y1 * place.height())));
        };
        const QRect body = part(first, 0.12, 0.66, 0.48, 0.95); // the suit below the shoulder
        const QRect face = part(first, 0.36, 0.14, 0.52, 0.32);
        const QRect secondFace = part(second, 0.36, 0.14, 0.52, 0.32);
        QImage frame(960, 540, QImage::Format_ARGB32);
        st_mobile_human_action_t r;
        for (int step = 0; step < 5; ++step) {
            frame.fill(QColor(70, 70, 80));
            QPainter painter(&frame);
            if (step <= 2)
                painter.drawImage(first, astronaut);
            if (step == 1) {
                // The back of the head: hair over the face.
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(120, 85, 40));
                painter.drawEllipse(face.adjusted(-12, -20, 12, 16));
            }
            if (step == 2 || step == 4)
                painter.drawImage(second, astronaut.rgbSwapped());
            painter.end();
            QCOMPARE(segment(seg.h, frame, r), ST_OK);
            QVERIFY(r.p_background && r.p_background->image);
            const st_image_t &m = *r.p_background->image;
            const QString shares = QStringLiteral("step %1: body %2, face %3, second face %4, corner %5")
                                       .arg(step)
                                       .arg(personShare(m, body))
                                       .arg(personShare(m, face))
                                       .arg(personShare(m, secondFace))
                                       .arg(personShare(m, QRect(0, 0, 100, 100)));
            if (step == 1 || step == 3) {
                // Nobody found: no mask of its own (the renderer holds the last one).
                QCOMPARE(r.p_background->score, 0.f);
                continue;
            }
            QVERIFY2(r.p_background->score > 0.f, qPrintable(shares));
            QVERIFY2(personShare(m, QRect(0, 0, 100, 100)) < 0.05, qPrintable(shares));
            if (step == 4) {
                QVERIFY2(personShare(m, body) < 0.05 && personShare(m, face) < 0.05, qPrintable(shares));
            } else {
                QVERIFY2(personShare(m, body) >= 0.9, qPrintable(shares));
                QVERIFY2(personShare(m, face) >= 0.95, qPrintable(shares));
            }
            if (step >= 2)
                QVERIFY2(personShare(m, secondFace) >= 0.95, qPrintable(shares));
        }
    }
};

TVC_TEST_GUILESS_MAIN(tst_segment)
#include "tst_segment.moc"

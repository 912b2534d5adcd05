// The SDK's person segmentation on real photographs: GrabCut around the widest face.
#include "st_mobile_human_action.h"
#include "TestPaths.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

QByteArray modelBytes(const char *file)
{
    QFile f(tvc::test::treePath(FACESDK_MODEL_DIR "/") + QLatin1String(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Handle {
    st_handle_t h = nullptr;
    st_result_t result;
    Handle(const char *file, unsigned config)
    {
        const QByteArray m = modelBytes(file);
        result = st_mobile_human_action_create_from_buffer(m.constData(), unsigned(m.size()), config, &h);
    }
    ~Handle() { st_mobile_human_action_destroy(h); }
};

constexpr const char *kSegmentModel = "M_Segment_small_Human_1_4.12.11.model";

QImage picture(const char *name)
{
    return QImage(QStringLiteral(FACESDK_PICTURES "/") + QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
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
        QVERIFY2(!picture("astronaut.png").isNull(), "test pictures missing: run scripts/setup.sh");
    }

    void portraitIsCutOut_data()
    {
        QTest::addColumn<unsigned>("config");
        QTest::newRow("video") << 0x201E0u;
        QTest::newRow("still") << 0x401C0u;
    }
    void portraitIsCutOut()
    {
        QFETCH(unsigned, config);
        Handle faces("M_SenseME_Face_Video_5.3.3.model", 0x401C0u);
        Handle seg(kSegmentModel, config);
        QCOMPARE(seg.result, ST_OK);
        const QImage img = picture("astronaut.png");
        st_mobile_human_action_t r;
        QCOMPARE(st_mobile_human_action_detect(faces.h, img.constBits(), ST_PIX_FMT_BGRA8888, img.width(), img.height(),
                                               int(img.bytesPerLine()), ST_CLOCKWISE_ROTATE_0, ST_MOBILE_FACE_DETECT, &r),
                 ST_OK);
        QCOMPARE(r.face_count, 1);
        const st_rect_t f = r.p_faces[0].rect;
        const QRect face(f.left, f.top, f.right - f.left, f.bottom - f.top);

        // Twice: in video mode the second frame starts from the first one's mask.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(segment(seg.h, img, r), ST_OK);
            QVERIFY(r.p_background && r.p_background->image);
            const st_image_t &m = *r.p_background->image;
            QCOMPARE(m.pixel_format, int(ST_PIX_FMT_GRAY8));
            QCOMPARE(m.width, img.width());
            QCOMPARE(m.height, img.height());
            QCOMPARE(m.stride, m.width);
            QVERIFY2(personShare(m, face.adjusted(4, 4, -4, -4)) > 0.97, qPrintable(QString::number(personShare(m, face))));
            const int corner = img.width() / 8;
            QVERIFY(personShare(m, QRect(0, 0, corner, corner)) < 0.05);
            QVERIFY(personShare(m, QRect(img.width() - corner, 0, corner, corner)) < 0.05);
            // Feathered: the edge has values between the two ends.
            int soft = 0;
            for (int i = 0; i < m.width * m.height; ++i)
                soft += m.data[i] > 10 && m.data[i] < 245;
            QVERIFY(soft > 0);
        }
    }

    // A video: the person, then the same person with the face turned away (no face found), then
    // a second, nearer person beside them (in other colours: red and blue swapped). The second person's frame keeps the first one's body,
    // found by the last good mask, and adds the second one. Then both leave, and the second one
    // comes back alone: the first one's place is background again.
    void aSecondPersonKeepsTheBody()
    {
        Handle seg(kSegmentModel, 0x201E0u);
        const QImage astronaut = picture("astronaut.png");
        const QRect first(20, 120, 420, 420), second(440, 20, 520, 520);
        const auto part = [](const QRect &place, double x0, double y0, double x1, double y1) {
            return QRect(QPoint(place.x() + int(x0 * place.width()), place.y() + int(y0 * place.height())),
                         QPoint(place.x() + int(x1 * place.width()), place.y() + int(y1 * place.height())));
        };
        const QRect body = part(first, 0.12, 0.66, 0.48, 0.95);   // the suit below the shoulder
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

    void maskSizeAndEmptyFrames()
    {
        Handle seg(kSegmentModel, 0x201E0u);
        const QImage img = picture("astronaut.png");
        st_mobile_human_action_t r;
        // The longer side follows parameter 1.
        QCOMPARE(segment(seg.h, img, r, 256), ST_OK);
        QCOMPARE(r.p_background->image->width, 256);
        QCOMPARE(r.p_background->image->height, 256 * img.height() / img.width());

        // No face: a mask of zeros.
        QImage plain(320, 180, QImage::Format_ARGB32);
        plain.fill(QColor(90, 120, 200));
        QCOMPARE(segment(seg.h, plain, r), ST_OK);
        const st_image_t &m = *r.p_background->image;
        QCOMPARE(m.width, 320);
        QCOMPARE(m.height, 180);
        QCOMPARE(std::count(m.data, m.data + m.width * m.height, 0), 320l * 180);

        // A face model handle makes no mask; a null handle fails.
        Handle faces("M_SenseME_Face_Video_5.3.3.model", 0x201E0u);
        QCOMPARE(segment(faces.h, img, r), ST_OK);
        QVERIFY(!r.p_background);
        QCOMPARE(segment(nullptr, img, r), ST_E_HANDLE);
    }
};

QTEST_GUILESS_MAIN(tst_segment)
#include "tst_segment.moc"

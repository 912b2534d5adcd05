// Still images into BGRA rows: PNG exactly, JPEG near Qt's decoder, padded BGRA rows, and
// files or addresses that do not open.
#include "TVCImageLoader.h"
#include "tracelog-testing.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// Counts the captured records of type "log" and level 1 since the last clearCaptured(), so a test
// has to clear first to count only its own.
int warnings()
{
    int n = 0;
    for (const auto &r : tracelog::testing::captured())
        n += r.type == "log" && r.level == 1 ? 1 : 0;
    return n;
}

} // namespace

// The tests share one temporary folder, each with its own file names; the folder goes away with
// the test object.
class tst_image_loader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { tracelog::testing::startCapture(); }

    // The loader must return B, G, R, A bytes that are not multiplied by alpha: the pixel 10, 20,
    // 30 with alpha 40 has to come back with just these numbers.
    void pngIsExact()
    {
        QImage img(3, 2, QImage::Format_ARGB32);
        const QRgb colours[] = {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 255),
                                qRgba(10, 20, 30, 40), qRgba(200, 100, 50, 255), qRgba(1, 2, 3, 0)};
        // Index 4 is column 1 of row 1, and its bytes start at 16 in the result.
        for (int i = 0; i < 6; ++i)
            img.setPixel(i % 3, i / 3, colours[i]);
        const QString path = m_dir.filePath("small.png");
        QVERIFY(img.save(path));
        TVCImageLoader loader;
        int w = 0, h = 0;
        const auto px = loader.LoadImage(path.toUtf8().constData(), w, h);
        // 3 * 2 pixels of 4 bytes, so the rows follow each other without padding.
        QCOMPARE(int(px.size()), 24);
        QCOMPARE(w, 3);
        QCOMPARE(h, 2);
        for (int i = 0; i < 6; ++i) {
            const QRgb c = colours[i];
            if (qAlpha(c) == 0)
                continue; // fully transparent colour is not kept by the encoder
            QCOMPARE(int(px[size_t(i) * 4 + 0]), qBlue(c));
            QCOMPARE(int(px[size_t(i) * 4 + 1]), qGreen(c));
            QCOMPARE(int(px[size_t(i) * 4 + 2]), qRed(c));
            QCOMPARE(int(px[size_t(i) * 4 + 3]), qAlpha(c));
        }
    }

    void jpegIsNearQt()
    {
        QImage img(64, 48, QImage::Format_RGB32);
        // Red runs from 60 to 123 and green from 80 to 127. A smooth slope without clipping keeps
        // the difference between two JPEG decoders small.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                img.setPixel(x, y, qRgb(60 + x, 80 + y, 150));
        const QString path = m_dir.filePath("smooth.jpg");
        QVERIFY(img.save(path, "JPEG", 95));
        // The reference is Qt's reading of the same file, not img, so what the encoder lost does
        // not count against the loader.
        const QImage qt = QImage(path).convertToFormat(QImage::Format_ARGB32);
        TVCImageLoader loader;
        int w = 0, h = 0;
        const auto px = loader.LoadImage(path.toUtf8().constData(), w, h);
        QCOMPARE(w, 64);
        QCOMPARE(h, 48);
        int worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb c = qt.pixel(x, y);
                const uint8_t *p = px.data() + (y * 64 + x) * 4;
                // The largest difference in a single channel of any pixel; alpha is left out. The
                // bytes become int before the subtraction, so a negative difference is handled by
                // abs().
                worst = std::max({worst, std::abs(p[0] - qBlue(c)), std::abs(p[1] - qGreen(c)), std::abs(p[2] - qRed(c))});
            }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    }

    void paddedBgraRows()
    {
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_BGRA;
        frame->width = 3;
        frame->height = 2;
        // A row needs 3 * 4 = 12 bytes, and the alignment of 16 adds 4 bytes of padding, which the
        // next check confirms.
        QVERIFY(av_frame_get_buffer(frame, 16) == 0);
        QCOMPARE(frame->linesize[0], 16);
        // Row 1 starts at 100, so a conversion that ignored the padding would put 12 in out[12]
        // where 100 belongs.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 16; ++i)
                frame->data[0][y * 16 + i] = uint8_t(y * 100 + i);
        std::vector<uint8_t> out(24, 0);
        QVERIFY(TVCImageLoader::ConvertFrame(frame, 3, 2, AV_PIX_FMT_BGRA, out.data()));
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 12; ++i)
                QCOMPARE(int(out[size_t(y * 12 + i)]), y * 100 + i);
        av_frame_free(&frame);
    }

    void notOpened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << m_dir.filePath("none.png");
        QTest::newRow("address") << "http://127.0.0.1:9/face.png";
        // Only the path is given here; notOpened() writes the file before it loads.
        QTest::newRow("text") << m_dir.filePath("notes.txt");
    }
    void notOpened()
    {
        QFETCH(QString, path);
        QFile text(m_dir.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some words, not a picture\n");
        text.close();
        tracelog::testing::clearCaptured();
        TVCImageLoader loader;
        // Values no load here would produce: a failed load must leave both sizes as they were.
        int w = 7, h = 9;
        QVERIFY(loader.LoadImage(path.toUtf8().constData(), w, h).empty());
        QCOMPARE(w, 7);
        QCOMPARE(h, 9);
        // One failed load gives exactly one warning. The count is taken before the call with a
        // null path, which is held only to an empty result.
        QCOMPARE(warnings(), 1);
        QVERIFY(loader.LoadImage(nullptr, w, h).empty());
    }

    void portrait()
    {
        TVCImageLoader loader;
        int w = 0, h = 0;
        const auto px = loader.LoadImage("/usr/share/talvo-test-pictures/astronaut.png", w, h);
        QCOMPARE(w, 512);
        QCOMPARE(h, 512);
        QCOMPARE(int(px.size()), 512 * 512 * 4);
        // The fourth byte is the alpha of the first pixel, which has to be opaque.
        QCOMPARE(int(px[3]), 255);
    }
};

TVC_TEST_MAIN(tst_image_loader)
#include "tst_image_loader.moc"

/*
 * Exercises the picture helpers by giving them small images with known pixels and reading single
 * pixels of the result, and the window helper by comparing geometry. The cropping and masking
 * functions change the pixmap they are given and return a reference to it, so those tests check
 * both the address and the content. Files the helpers load are written by writeFile into a
 * temporary folder that is deleted with its QTemporaryDir, so that object must outlive each use of
 * the path.
 */
#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <pixmap-helpers.h>

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Returns the full path, or an empty string when the file cannot be opened. The file is closed on
// return, so its content is complete before a helper reads it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return file.fileName();
}

// Only the upper half is painted; the lower half is left out on purpose for the transparency check
// in paintSvg.
const QByteArray redSquareSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
                                "<rect x='0' y='0' width='10' height='5' fill='#ff0000'/></svg>";

} // namespace

class TestPixmapHelpers : public QObject {
    Q_OBJECT

private slots:
    void cubePix_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        // The crop is centred: (300 - 200) / 2 = 50 columns are cut on the left. In the tall row
        // the odd difference is rounded down, 101 / 2 = 50.
        QTest::newRow("wide") << QSize(300, 200) << QPoint(50, 0);
        QTest::newRow("tall") << QSize(200, 301) << QPoint(0, 50);
        QTest::newRow("square") << QSize(64, 64) << QPoint(0, 0);
    }

    // Each source pixel holds its own coordinates, so the crop's first pixel tells its origin.
    void cubePix()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x >> 8) * 16 + (y >> 8)));
        QPixmap pixmap = QPixmap::fromImage(image);

        QPixmap &result = tvc_shared_get_cube_pix(pixmap);
        // The pixmap is cropped in place, so the expected pixels are taken from image, which still
        // holds the full picture.
        QCOMPARE(&result, &pixmap);
        const int side = qMin(size.width(), size.height());
        QCOMPARE(pixmap.size(), QSize(side, side));
        const QImage out = pixmap.toImage();
        QCOMPARE(out.pixel(0, 0), image.pixel(origin));
        QCOMPARE(out.pixel(side - 1, side - 1), image.pixel(origin + QPoint(side - 1, side - 1)));
    }

    void overlay_data()
    {
        QTest::addColumn<int>("radius");
        QTest::newRow("no radius") << 0;
        QTest::newRow("radius 20") << 20;
    }

    // Only the corners outside the rounded rectangle are painted; with no radius, nothing.
    void overlay()
    {
        QFETCH(int, radius);
        const QColor colour(10, 20, 30);
        const QImage image = tvc_make_overlay(QRect(0, 0, 100, 80), radius, radius, colour);
        QCOMPARE(image.size(), QSize(100, 80));
        QCOMPARE(image.format(), QImage::Format_RGBA8888);

        // Counts every pixel that is not fully transparent, so the soft edge of a curve counts as
        // well.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) ? 1 : 0;
        if (radius == 0) {
            QCOMPARE(painted, 0);
            return;
        }
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 79), QPoint(99, 79)})
            QCOMPARE(image.pixelColor(corner), colour);
        // The middle, two points on the edges between the corners, and one just past the curve of
        // the upper left corner.
        for (const QPoint inside : {QPoint(50, 40), QPoint(50, 0), QPoint(0, 40), QPoint(25, 25)})
            QCOMPARE(qAlpha(image.pixel(inside)), 0);
        // Four corner pieces of about (1 - pi/4) r^2 each.
        QVERIFY(painted > 250 && painted < 450);
    }

    void circleMask()
    {
        QPixmap pixmap(100, 60);
        pixmap.fill(Qt::red);
        QPixmap &result = tvc_shared_circle_mask_image(pixmap);
        QCOMPARE(&result, &pixmap);
        QCOMPARE(pixmap.size(), QSize(100, 60));
        const QImage image = pixmap.toImage();
        // The last point is no corner but still lies outside the ellipse with half axes 50 and 30:
        // (40/50)^2 + (25/30)^2 is about 1.33, more than 1.
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 59), QPoint(99, 59), QPoint(10, 5)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        QCOMPARE(image.pixelColor(50, 30), QColor(Qt::red));
        // A circle of radius 30 would start at column 20 and leave this pixel transparent.
        QCOMPARE(image.pixelColor(2, 30), QColor(Qt::red)); // the ellipse reaches the sides
    }

    // The document fills the pixmap; what it leaves out stays transparent.
    void paintSvg()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("half.svg"), redSquareSvg);
        QVERIFY(!path.isEmpty());

        QSvgRenderer renderer(redSquareSvg);
        // The overload taking a path and the one taking a ready renderer must give the same
        // picture.
        for (const QPixmap &pixmap : {tvc_shared_paint_svg(path, QSize(20, 40)),
                                      tvc_shared_paint_svg(renderer, QSize(20, 40))}) {
            QCOMPARE(pixmap.size(), QSize(20, 40));
            const QImage image = pixmap.toImage();
            // The square drawing is stretched to 20 by 40, so red covers rows 0 to 19. With its
            // proportions kept it would start at row 10, and this pixel would be empty.
            QCOMPARE(image.pixelColor(10, 5), QColor(Qt::red));
            QCOMPARE(qAlpha(image.pixel(10, 35)), 0);
        }

        // A file that is not there still gives a pixmap of the requested size, fully transparent
        // and not null.
        const QPixmap missing = tvc_shared_paint_svg(dir.filePath(QStringLiteral("none.svg")), QSize(8, 8));
        QCOMPARE(missing.size(), QSize(8, 8));
        QCOMPARE(qAlpha(missing.toImage().pixel(4, 4)), 0);
    }

    void thumbnail()
    {
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(QColor(0, 128, 255));
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));

        QTemporaryDir dir;
        // The thumbnail file holds the PNG as Base64 text, not as raw bytes. PNG is lossless, so
        // the colour can be compared exactly.
        const QPixmap pixmap = tvc_load_thumbnail(writeFile(dir, QStringLiteral("thumb"), png.toBase64()));
        QCOMPARE(pixmap.size(), QSize(4, 3));
        QCOMPARE(pixmap.toImage().pixelColor(1, 1), QColor(0, 128, 255));

        // Here a failure does show as a null pixmap, both for a missing file and for content that
        // is no picture.
        QVERIFY(tvc_load_thumbnail(dir.filePath(QStringLiteral("missing"))).isNull());
        QVERIFY(tvc_load_thumbnail(writeFile(dir, QStringLiteral("junk"), "bm90IGFuIGltYWdl")).isNull());
    }

    // Frameless windows, as the views that use it: move() then places the client area.
    void alignToCenter()
    {
        QWidget reference(nullptr, Qt::FramelessWindowHint);
        reference.setGeometry(100, 120, 400, 300);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(200, 100);
        reference.show();
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&reference));

        tvc_aligin_to_widget_center(&window, &reference);
        // If the reference stays where it was placed, both centres are (299, 269) in whole pixels,
        // which puts the window's corner at (200, 220).
        QCOMPARE(window.geometry().center(), reference.geometry().center());

        const QPoint before = window.pos();
        // With either widget missing the call does nothing, so the window keeps its position.
        tvc_aligin_to_widget_center(nullptr, &reference);
        tvc_aligin_to_widget_center(&window, nullptr);
        QCOMPARE(window.pos(), before);
    }
};

TVC_TEST_MAIN(TestPixmapHelpers)

#include "tst_pixmap_helpers.moc"

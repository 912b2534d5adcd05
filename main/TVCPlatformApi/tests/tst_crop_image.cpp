// The crop dialog under the offscreen platform: the image always covers the crop window, at
// its fitted size and at any zoom, drags that would uncover it are refused, the button masks,
// and OK's picture of the crop window.
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCCropDialog.h"
#include "TVCDpiHelper.h"
#include "TestWindowWait.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {

// Left half red, right half blue.
QPixmap halves(int width, int height)
{
    // Odd widths give their spare column to the blue half: width 5 paints 2 red columns and 3 blue
    // ones, so no column is left unpainted.
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return pixmap;
}

// Borrowed pointers into one dialog's widget tree: they are valid only while that dialog lives,
// and one stays null if its widget isn't found.
struct Parts {
    QLabel *image = nullptr;
    QFrame *crop = nullptr;
    QSlider *slider = nullptr;
};

// Looks the widgets up by object name, so renaming them in the dialog breaks the tests here. The
// image label is found by its place instead, as a direct child of the preview frame.
Parts parts(TVCCropImage &dialog)
{
    Parts p;
    auto *preview = dialog.findChild<QFrame *>(QStringLiteral("preview"));
    p.crop = dialog.findChild<QFrame *>(QStringLiteral("middle"));
    p.slider = dialog.findChild<QSlider *>(QStringLiteral("slider"));
    // Only direct children count, so labels nested deeper in the preview are not taken for the
    // image. If there were several direct ones, the last would win.
    for (QLabel *label : preview->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        p.image = label;
    return p;
}

// Takes a global point and maps it into the target at the moment of sending, since the image may
// have moved since the previous event of the same drag.
void mouse(QWidget *target, QEvent::Type type, const QPoint &global)
{
    // On release the pressed-buttons state is already empty, as Qt reports it: the button that
    // caused the event is no longer held.
    QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Delivered synchronously, so the geometry can be compared as soon as the call returns; the
    // event can live on the stack because sendEvent doesn't take ownership.
    QApplication::sendEvent(target, &event);
}

// A drag of the image by delta in one step.
void drag(QWidget *image, const QPoint &delta)
{
    // The start is kept in global coordinates. A point local to the image would shift along with
    // it, and the release would no longer land where the move ended.
    const QPoint start = image->mapToGlobal(image->rect().center());
    mouse(image, QEvent::MouseButtonPress, start);
    mouse(image, QEvent::MouseMove, start + delta);
    mouse(image, QEvent::MouseButtonRelease, start + delta);
}

} // namespace

class tst_crop_image : public QObject {
    Q_OBJECT

private slots:
    void coverRect_data()
    {
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<QRect>("cover");
        // The crop's height decides: 200/400 halves the picture to 400x200, and centring it in the
        // preview gives x = (466 - 400) / 2 = 33.
        QTest::newRow("wide image, square crop, centred") << QSize(466, 300) << QSize(800, 400) << QRect(133, 50, 200, 200)
                                                          << QRect(33, 50, 400, 200);
        QTest::newRow("wider than the preview, centred over it")
            << QSize(466, 300) << QSize(1600, 200) << QRect(133, 50, 200, 200) << QRect(-567, 50, 1600, 200);
        // Centring would give x = (466 - 210) / 2 = 128, which bares the crop from 100 to 128, so
        // the image is held at the crop's left edge.
        QTest::newRow("slightly wide, kept on the crop's left")
            << QSize(466, 300) << QSize(210, 200) << QRect(100, 50, 200, 200) << QRect(100, 50, 210, 200);
        // Here the width decides: 200/300 gives 200x400, centred at y = (300 - 400) / 2 = -50, so
        // the image starts above the preview.
        QTest::newRow("tall image") << QSize(466, 300) << QSize(300, 600) << QRect(133, 100, 200, 100)
                                    << QRect(133, -50, 200, 400);
        QTest::newRow("same aspect") << QSize(466, 300) << QSize(880, 490) << QRect(13, 27, 440, 245)
                                     << QRect(13, 27, 440, 245);
        // Fitting the height would give a width of about 435, less than 441, so the width decides:
        // 441 * 720 / 1280 is 248 after rounding, and y = (300 - 248) / 2 = 26.
        QTest::newRow("camera picture, rounded") << QSize(466, 300) << QSize(1280, 720) << QRect(13, 27, 441, 245)
                                                 << QRect(13, 26, 441, 248);
        // The layout centres the crop window on the odd pixel: the image still covers it.
        QTest::newRow("same aspect, odd slack") << QSize(483, 267) << QSize(800, 400) << QRect(138, 82, 208, 104)
                                                << QRect(138, 82, 208, 104);
        // A default QSize is -1x-1, so these three rows cover invalid sizes as well as the
        // division by a missing width or height; each expects a null rectangle.
        QTest::newRow("empty source") << QSize(466, 300) << QSize() << QRect(0, 0, 10, 10) << QRect();
        QTest::newRow("empty preview") << QSize() << QSize(10, 10) << QRect(0, 0, 10, 10) << QRect();
        QTest::newRow("empty crop") << QSize(466, 300) << QSize(10, 10) << QRect() << QRect();
    }
    void coverRect()
    {
        QFETCH(QSize, preview);
        QFETCH(QSize, source);
        QFETCH(QRect, crop);
        QTEST(TVCCropImage::coverRect(preview, source, crop), "cover");
    }

    void imageCoversTheCropWindowAtEveryZoom()
    {
        // An 800x400 picture over a square crop leaves slack only sideways, so the fitted image is
        // twice as wide as it is high.
        TVCCropImage dialog(halves(800, 400), QSize(200, 200));
        dialog.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dialog));
        const Parts p = parts(dialog);
        // The layout may still be placing the widgets after the window is exposed; geometry read
        // before it settles would be wrong for the comparisons below.
        QVERIFY(tvc::test::waitFor([&]() { return p.image->geometry().contains(p.crop->geometry()); }));
        QVERIFY(p.image && p.crop && p.slider);
        const QRect crop = p.crop->geometry();
        QCOMPARE(crop.size(), TVCDpiHelper::calculate(&dialog, QSize(200, 200)));
        QCOMPARE(p.image->size(), QSize(2 * crop.height(), crop.height()));
        QVERIFY(p.image->geometry().contains(crop));
        // From the fitted size to three times the picture (with the screen's scale).
        const int fitted = int(p.image->width() / 800.0 * 1000);
        // The slider counts thousandths of the picture's own size. At screen scale 1 the fitted
        // image is 400 wide, so the range runs from 400 / 800 * 1000 = 500 to 3000.
        const int largest = int(TVCDpiHelper::calculate(&dialog, 3.0) * 1000);
        QCOMPARE(p.slider->minimum(), fitted);
        QCOMPARE(p.slider->maximum(), largest);

        // One click goes straight to the slider's maximum: at scale 1 the width becomes 800 * 3000
        // / 1000 = 2400.
        dialog.findChild<QPushButton *>(QStringLiteral("largeButton"))->click();
        QCOMPARE(p.image->width(), qRound(800 * largest / 1000.0));
        QVERIFY(p.image->geometry().contains(crop));
        p.slider->setValue((fitted + largest) / 2);
        QVERIFY(p.image->geometry().contains(crop));
        // Clicked from the middle of the range, so it must jump to the minimum in one go and
        // restore the exact fitted size.
        dialog.findChild<QPushButton *>(QStringLiteral("smallButton"))->click();
        QCOMPARE(p.image->size(), QSize(2 * crop.height(), crop.height()));
        QVERIFY(p.image->geometry().contains(crop));
    }

    void dragsStopAtTheCropWindow()
    {
        TVCCropImage dialog(halves(800, 400), QSize(200, 200));
        dialog.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dialog));
        const Parts p = parts(dialog);
        QVERIFY(tvc::test::waitFor([&]() { return p.image->geometry().contains(p.crop->geometry()); }));
        const QRect crop = p.crop->geometry();
        const QRect fitted = p.image->geometry();

        // At screen scale 1 the image overhangs the crop by 100 on each side. This drag uses 60 of
        // the left overhang; the next asks for 60 with 40 left and is dropped whole, not shortened
        // to 40.
        drag(p.image, QPoint(60, 0));
        QCOMPARE(p.image->geometry(), fitted.translated(60, 0));
        // Would uncover the crop window's left part: refused, the image stays.
        drag(p.image, QPoint(60, 0));
        QCOMPARE(p.image->geometry(), fitted.translated(60, 0));
        // No room up or down at the fitted height.
        drag(p.image, QPoint(0, 1));
        QCOMPARE(p.image->geometry(), fitted.translated(60, 0));
        // To the far edge: right edge on the crop window's right edge.
        drag(p.image, QPoint(crop.right() - p.image->geometry().right(), 0));
        // QRect's right() is the last pixel inside, for both rectangles alike, so equal values
        // mean the edges meet exactly. That position is still accepted; one pixel further is not.
        QCOMPARE(p.image->geometry().right(), crop.right());
        drag(p.image, QPoint(-1, 0));
        QCOMPARE(p.image->geometry().right(), crop.right());
        QVERIFY(p.image->geometry().contains(crop));
    }

    void okTakesThePictureUnderTheCropWindow()
    {
        QPixmap result;
        // Queued before the call because tvc_crop_image blocks until the dialog closes: the timer
        // fires inside the dialog's own event loop and presses the button from there.
        QTimer::singleShot(0, []() {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QVERIFY(tvc::test::waitForWindowExposed(modal));
            auto *dialog = static_cast<TVCCropImage *>(modal);
            // OK takes what lies under the crop window, so the image must have reached its fitted
            // place before the click.
            QVERIFY(tvc::test::waitFor([&]() { return parts(*dialog).image->geometry().contains(parts(*dialog).crop->geometry()); }));
            auto *ok = modal->findChild<QPushButton *>(QStringLiteral("okButton"));
            QVERIFY(ok && ok->isVisible());
            QVERIFY(!modal->findChild<QPushButton *>(QStringLiteral("backButton"))->isVisible());
            ok->click();
        });
        // The mask and the answer share their bits: 0x3000 offers OK (0x1000) and cancel (0x2000),
        // and the call returns the bit of the button pressed.
        QCOMPARE(tvc_crop_image(result, halves(800, 400), QSize(200, 100), 0x3000, nullptr), 0x1000);
        // The crop window's size on this screen.
        QWidget probe;
        QCOMPARE(result.size(), TVCDpiHelper::calculate(&probe, QSize(200, 100)));
        // The centred crop straddles the halves: red on its left, blue on its right.
        const QImage image = result.toImage();
        // Source and crop are both 2:1, so the whole picture is taken. The samples lie 20 pixels
        // in from the sides, well away from the middle, where scaling may blend the colours.
        QCOMPARE(QColor(image.pixel(20, 50)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(image.width() - 20, 50)), QColor(Qt::blue));
    }

    void backLeavesTheResultAlone()
    {
        const QString file = QDir(tvc::test::TestEnvironment::root()).filePath(QStringLiteral("shot.png"));
        QVERIFY(halves(640, 360).save(file));
        // A 4x4 picture no crop here could produce: if its size survives, the result was not
        // written.
        QPixmap result = halves(4, 4);
        QTimer::singleShot(0, []() {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QVERIFY(modal->findChild<QPushButton *>(QStringLiteral("okButton"))->isVisible());
            QVERIFY(!modal->findChild<QPushButton *>(QStringLiteral("cancelButton"))->isVisible());
            modal->findChild<QPushButton *>(QStringLiteral("backButton"))->click();
        });
        // 0x5000 offers OK (0x1000) and back (0x4000), without cancel. This variant reads the
        // picture from the file saved above.
        QCOMPARE(tvc_crop_image_file(result, file, QSize(440, 245), 0x5000, nullptr), 0x4000);
        QCOMPARE(result.size(), QSize(4, 4));

        // Cancel must spare the result just as back does, this time through the pixmap variant.
        // The click is queued again because each timer fires once.
        QTimer::singleShot(0, []() { QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click(); });
        QCOMPARE(tvc_crop_image(result, halves(800, 400), QSize(200, 200), 0x3000, nullptr), 0x2000);
        QCOMPARE(result.size(), QSize(4, 4));
    }
};

TVC_TEST_MAIN(tst_crop_image)

#include "tst_crop_image.moc"

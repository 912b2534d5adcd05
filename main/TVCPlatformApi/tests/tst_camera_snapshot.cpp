// The snapshot dialog over real libobs on the X display, with the camera stand-in of the
// tests/support module: the camera used last preselected, camera problems over the preview, a
// countdown cancelled by a lost camera, the camera's own settings, and the BMP of the drawn
// preview with the stand-in's pattern fitted into it.
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCCameraSnapshot.h"
#include "TVCComboBox.h"
#include "TVCDpiHelper.h"
#include "TVCQTDisplay.h"
#include "TVCThumbnailButton.h"
#include "obs-ext.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <obs-module.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

QString deviceOf(obs_source_t *source)
{
    // The returned settings carry a reference that must be released. The id is copied into a
    // QString first, because the char pointer belongs to the settings object.
    obs_data_t *settings = obs_source_get_settings(source);
    const QString id = QString::fromUtf8(obs_data_get_string(settings, "video_device_id"));
    obs_data_release(settings);
    return id;
}

// Borrowed pointers into one dialog, which owns the widgets; a Parts must not be used after its
// dialog is gone.
struct Parts {
    TVCComboBox *list = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *settings = nullptr;
    QLabel *maskText = nullptr;
    TVCQTDisplay *preview = nullptr;
    QWidget *timerMask = nullptr;
};

// Looks the widgets up by object name through the whole child tree. A renamed widget leaves its
// pointer null, and the tests use most of them unchecked.
Parts parts(QWidget *dialog)
{
    Parts p;
    p.list = dialog->findChild<TVCComboBox *>(QStringLiteral("cameraList"));
    p.ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    p.cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    p.settings = dialog->findChild<QPushButton *>(QStringLiteral("cameraSettingButton"));
    p.maskText = dialog->findChild<QLabel *>(QStringLiteral("cameraUninitMaskText"));
    p.preview = dialog->findChild<TVCQTDisplay *>(QStringLiteral("preview"));
    p.timerMask = dialog->findChild<QWidget *>(QStringLiteral("TVCTakeCameraSnapshotTakeTimerMask"));
    return p;
}

// The device list has arrived and the camera delivers pictures.
bool cameraReady(const Parts &p)
{
    // Three entries are expected in the list: cam-a in row 0, cam-b in row 1, and cam-busy. The
    // shown source is part of the condition because callers go on to use it without a null check.
    return p.list->isEnabled() && p.list->count() == 3 && p.ok->isEnabled() && p.preview->GetShownSource();
}

} // namespace

class tst_camera_snapshot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // libobs must be running before the video reset, and both come before the module is
        // loaded.
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(320, 240), OBS_VIDEO_SUCCESS);
        obs_module_t *module = nullptr;
        QCOMPARE(obs_open_module(&module, tvc::test::treePathUtf8(TVC_TEST_PROPS_MODULE), nullptr), MODULE_SUCCESS);
        // Opening only loads the library; this call runs the module's own load function, where its
        // sources get registered.
        QVERIFY(obs_init_module(module));
    }
    void cleanupTestCase() { tvc::test::shutdownObs(); }

    void fitRect_data()
    {
        QTest::addColumn<QSize>("display");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("drawn");
        // The smaller ratio wins: 400/1280 = 0.3125 against 300/720 = 0.417, giving 400x225. The
        // 75 spare rows are halved and rounded down to a top of 37.
        QTest::newRow("1280x720 in 400x300") << QSize(400, 300) << QSize(1280, 720) << QRect(0, 37, 400, 225);
        // Here the height limits: 300/720 makes the width 533, and the 267 spare columns leave 133
        // on the left.
        QTest::newRow("1280x720 in 800x300") << QSize(800, 300) << QSize(1280, 720) << QRect(133, 0, 533, 300);
        // A source without a size is fitted as a square of the shorter side, 300, centred at (400
        // - 300) / 2 = 50, so there is no division by zero.
        QTest::newRow("empty source") << QSize(400, 300) << QSize(0, 0) << QRect(50, 0, 300, 300);
    }
    void fitRect()
    {
        QFETCH(QSize, display);
        QFETCH(QSize, source);
        QTEST(TVCTakeCameraSnapshot::fitRect(display, source), "drawn");
    }

    void lastCameraIsPreselected_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("opened");
        QTest::newRow("the camera used last") << "cam-b" << 1 << "cam-b";
        // An id that is not in the list falls back to row 0, and the caller's id is rewritten to
        // cam-a.
        QTest::newRow("an unknown camera") << "cam-x" << 0 << "cam-a";
        QTest::newRow("none yet") << QString() << 0 << "cam-a";
    }
    void lastCameraIsPreselected()
    {
        QFETCH(QString, given);
        // A writable local, since the dialog writes the opened camera back into it. It is declared
        // before the dialog so that it outlives it.
        QString cameraId = given;
        TVCTakeCameraSnapshot dialog(cameraId);
        dialog.show();
        const Parts p = parts(&dialog);
        QVERIFY(tvc::test::waitFor([&]() { return cameraReady(p); }, tvc::test::kNoTimeLimit));
        QTEST(p.list->currentIndex(), "row");
        QTEST(cameraId, "opened");
        QTEST(deviceOf(p.preview->GetShownSource()), "opened");
        // The camera dialogs' shared sheet: the square settings button, the yellow take button.
        const int side = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(&dialog), 36);
        QCOMPARE(p.settings->maximumWidth(), side);
        QCOMPARE(p.ok->palette().color(QPalette::Button), QColor(0xef, 0xfc, 0x35));

        // Another camera from the list.
        p.list->setCurrentIndex(p.list->findData(QStringLiteral("cam-busy")));
        // Compared without waiting: the id follows the selection at once, even though this camera
        // then fails to open.
        QCOMPARE(cameraId, QStringLiteral("cam-busy"));
        QVERIFY(tvc::test::waitFor([&]() { return p.maskText->text() == QStringLiteral("Source.ErrorTips.Camera.BeUsing"); }));
        QVERIFY(p.maskText->isVisible());
        QVERIFY(!p.ok->isEnabled());
    }

    void lostCameraCancelsTheCountdown()
    {
        QString cameraId = QStringLiteral("cam-a");
        TVCTakeCameraSnapshot dialog(cameraId);
        dialog.show();
        const Parts p = parts(&dialog);
        QVERIFY(tvc::test::waitFor([&]() { return cameraReady(p); }, tvc::test::kNoTimeLimit));
        p.ok->click();
        // No wait here either: the click itself must raise the mask with "3" and lock both the
        // cancel button and the list.
        QVERIFY(p.timerMask->isVisible());
        QCOMPARE(p.timerMask->findChild<QLabel *>(QStringLiteral("maskLabel"))->text(), QStringLiteral("3"));
        QVERIFY(!p.cancel->isEnabled());
        QVERIFY(!p.list->isEnabled());

        // Reports the capture as lost while the countdown is running; the mask text checked below
        // is the one expected for the code passed here.
        obs_source_set_capture_valid(p.preview->GetShownSource(), false, 4);
        QVERIFY(tvc::test::waitFor([&]() { return !p.timerMask->isVisible(); }));
        QCOMPARE(p.maskText->text(), QStringLiteral("Source.ErrorTips.Camera.NotFound"));
        QVERIFY(!p.ok->isEnabled());
        QVERIFY(p.cancel->isEnabled());
        QVERIFY(p.list->isEnabled());
        // Still 0, the rejected value, so the interrupted countdown has not accepted the dialog.
        QCOMPARE(dialog.result(), 0);
    }

    void settingsButtonOpensTheCameraSettings()
    {
        QString cameraId = QStringLiteral("cam-a");
        TVCTakeCameraSnapshot dialog(cameraId);
        dialog.show();
        const Parts p = parts(&dialog);
        QVERIFY(tvc::test::waitFor([&]() { return cameraReady(p); }, tvc::test::kNoTimeLimit));
        p.settings->click();
        obs_data_t *query = obs_data_create();
        calldata_t cd = {};
        // Only the pointer is stored in the call data. The source's handler fills the object, and
        // freeing the call data leaves it alive to be read and then released here.
        calldata_set_ptr(&cd, "data", query);
        proc_handler_call(obs_source_get_proc_handler(p.preview->GetShownSource()), "get_private_data", &cd);
        calldata_free(&cd);
        QCOMPARE(obs_data_get_int(query, "video_config_clicks"), 1);
        obs_data_release(query);
    }

    // 3, 2, 1, then the preview as drawn: the camera's red and blue halves fitted into it.
    void snapshotIsTheDrawnPreview()
    {
        QString cameraId = QStringLiteral("cam-b");
        TVCTakeCameraSnapshot dialog(cameraId);
        QStringList counted;
        QString shot;
        // Queued before getSnapshot() blocks, so it runs inside the dialog's own event loop. A
        // failing QVERIFY in here leaves only the lambda, not the test.
        QTimer::singleShot(0, &dialog, [&]() {
            const Parts p = parts(&dialog);
            QVERIFY(tvc::test::waitFor([&]() { return cameraReady(p); }, tvc::test::kNoTimeLimit));
            QVERIFY(tvc::test::waitForWindowExposed(&dialog));
            const QString out = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/snapshot-dialog.png");
            // The preview is drawn by libobs into its own window: grab the screen, not the widget.
            tvc::test::spin(300);
            QGuiApplication::primaryScreen()->grabWindow(dialog.winId()).save(out);
            auto *count = p.timerMask->findChild<QLabel *>(QStringLiteral("maskLabel"));
            p.ok->click();
            QVERIFY(tvc::test::waitFor([&]() {
                // Polled many times a second, so a text is added only when it differs from the
                // last one: "3", "3", "2" is kept as 3, 2. The empty check must come first, as
                // constLast() needs an element.
                if (p.timerMask->isVisible() && (counted.isEmpty() || counted.constLast() != count->text()))
                    counted << count->text();
                return !dialog.isVisible();
            }, 15000));
        });
        shot = dialog.getSnapshot();
        QCOMPARE(counted, (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
        QVERIFY(!shot.isEmpty());
        QVERIFY(shot.endsWith(QStringLiteral(".bmp")));
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // Recomputed from the saved image's size, so the samples below hold for whatever size the
        // preview had.
        const QRect drawn = TVCTakeCameraSnapshot::fitRect(image.size(), QSize(1280, 720));
        const QPoint middle = drawn.center();
        // A quarter of the width in from each side is the middle of each half, away from the seam
        // and the borders. In a 400x300 image the samples are x = 100 and x = 299 at y = 149.
        QCOMPARE(QColor(image.pixel(drawn.left() + drawn.width() / 4, middle.y())).name(), QStringLiteral("#ff0000"));
        QCOMPARE(QColor(image.pixel(drawn.right() - drawn.width() / 4, middle.y())).name(), QStringLiteral("#0000ff"));
        // Row 0 lies outside the picture only when there is a band above it; a preview that is
        // filled to the top skips this check.
        if (drawn.top() > 2)
            QVERIFY(QColor(image.pixel(middle.x(), 0)) != QColor(Qt::red));
        QCOMPARE(cameraId, QStringLiteral("cam-b"));
    }

    // Take, then Back in the crop dialog: the snapshot dialog again, on the camera chosen before.
    void backReopensTheSnapshotOnTheSameCamera()
    {
        TVCSelectImageButton button(nullptr, TVCDpiHelper());
        button.resize(220, 122);
        button.show();
        QList<int> rows;
        int crops = 0;
        // The click on the take button blocks in modal dialogs, so this timer answers them from
        // within their event loops. It is declared after the variables its lambda captures and is
        // destroyed before them.
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&]() {
            QWidget *modal = QApplication::activeModalWidget();
            // The timer keeps firing while an answered dialog is still open; the property makes
            // sure each dialog is answered once.
            if (!modal || modal->property("answered").toBool())
                return;
            if (auto *snapshot = qobject_cast<TVCTakeCameraSnapshot *>(modal)) {
                const Parts p = parts(snapshot);
                // Not ready yet: the dialog stays unmarked and the next tick tries again.
                if (!cameraReady(p))
                    return;
                modal->setProperty("answered", true);
                rows << p.list->currentIndex();
                // The first dialog moves from row 0 to row 1 and takes a picture; the reopened one
                // only has its row recorded and is then cancelled, which ends the chain.
                if (rows.size() == 1) {
                    p.list->setCurrentIndex(1);
                    // The other camera opens in its own time; a check that gave up here left the
                    // dialog open, and the test stood still until its time-out.
                    QTimer::singleShot(0, snapshot, [snapshot]() {
                        tvc::test::waitFor([&]() { return cameraReady(parts(snapshot)); }, tvc::test::kNoTimeLimit);
                        parts(snapshot).ok->click();
                    });
                } else {
                    p.cancel->click();
                }
            } else if (auto *back = modal->findChild<QPushButton *>(QStringLiteral("backButton"))) {
                modal->setProperty("answered", true);
                ++crops;
                QVERIFY(back->isVisible());
                // findChild also returns hidden widgets, so the cancel button must exist in the
                // crop dialog but stay out of sight.
                QVERIFY(!modal->findChild<QPushButton *>(QStringLiteral("cancelButton"))->isVisible());
                back->click();
            }
        });
        driver.start(20);
        QSignalSpy chosen(&button, &TVCSelectImageButton::imageSelected);
        // Returns only after the last dialog has closed, so the counts below are final.
        button.findChild<QPushButton *>(QStringLiteral("takeButton"))->click();
        QCOMPARE(rows, (QList<int>{0, 1}));
        QCOMPARE(crops, 1);
        // Neither going back nor cancelling may report an image as chosen.
        QCOMPARE(chosen.count(), 0);
    }
};

TVC_TEST_MAIN_APP(QApplication, tst_camera_snapshot)

#include "tst_camera_snapshot.moc"

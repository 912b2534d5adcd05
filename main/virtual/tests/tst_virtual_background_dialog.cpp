// The virtual background dialog over real libobs cameras of a test scene: each command a camera
// receives is recorded in order, pictures are real files of known sizes.

#include "FrontendStub.h"
#include "LogCapture.h"
#include "SliderIgnoreScroll.h"
#include "TVCComboBox.h"
#include "TVCMotionErrorLayer.h"
#include "TVCMotionImageListView.h"
#include "TVCVirtualBackgroundDialog.h"
#include "TVCVirtualBackgroundDisplay.h"
#include "TVCVirtualBackgroundForm.h"
#include "TVCVirtualBgManager.h"
#include "TestEnvironment.h"
#include "obs-ext.h"
#include "TestWindowWait.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

// Last: Xlib's macros clash with names above.
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"

namespace {

// Drives the virtual background dialog with simple cameras registered in libobs and judges it by
// what those cameras are told. Each private update is turned into a Command and appended to one
// shared list, whose last entry is the newest state sent. open() builds the dialog on callbacks
// that read the fixture's cameras and selected item, and the choose helpers play the user. Each
// test starts with a new scene and an empty list, and the dialog must be gone before the scene is
// released.
struct Command {
    QString camera;
    int selectType;
    double zoom;
    QRectF srcRect;
    bool editMode;
    bool chromaKeyTipShown;
    QString motionId;
};
// Shared by all cameras, so the order between two of them can be read from it. A test clears it to
// look only at what follows.
std::vector<Command> commands;
// The backgrounds the cameras could not show, by the code of their notice.
QHash<int, QString> failures;

// The camera kind: its size from its settings, every private update recorded.
void registerCamera()
{
    obs_source_info info = {};
    info.id = "dshow_input";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "camera"; };
    // The source itself serves as the instance data, which is why the callbacks below can cast
    // their data pointer back to it.
    info.create = [](obs_data_t *, obs_source_t *source) { return static_cast<void *>(source); };
    info.destroy = [](void *) {};
    // Read from the settings at every call; the reference obs_source_get_settings() adds is
    // dropped by the auto-release holder.
    info.get_width = [](void *data) {
        OBSDataAutoRelease settings = obs_source_get_settings(static_cast<obs_source_t *>(data));
        return uint32_t(obs_data_get_int(settings, "width"));
    };
    info.get_height = [](void *data) {
        OBSDataAutoRelease settings = obs_source_get_settings(static_cast<obs_source_t *>(data));
        return uint32_t(obs_data_get_int(settings, "height"));
    };
    static tvc_source_ext_info ext = {};
    ext.get_private_data = [](void *, obs_data_t *query) {
        if (qstrcmp(obs_data_get_string(query, "method"), "background_failure") != 0)
            return;
        // For a code that is not in failures, found becomes false and both paths become empty
        // strings. libobs copies the strings, so the temporary UTF-8 buffers need not last.
        const int code = int(obs_data_get_int(query, "code"));
        obs_data_set_bool(query, "found", failures.contains(code));
        obs_data_set_string(query, "path", failures.value(code).toUtf8().constData());
        obs_data_set_string(query, "stop_motion_file_path", failures.value(code).toUtf8().constData());
    };
    // A lambda used as a plain C callback cannot capture anything, so it reaches the command list
    // at namespace scope.
    ext.private_update = [](void *data, obs_data_t *s) {
        commands.push_back({QString::fromUtf8(obs_source_get_name(static_cast<obs_source_t *>(data))),
                            int(obs_data_get_int(s, "background_select_type")), obs_data_get_double(s, "_zoom_value"),
                            QRectF(obs_data_get_double(s, "src_rect_x"), obs_data_get_double(s, "src_rect_y"),
                                   obs_data_get_double(s, "src_rect_cx"), obs_data_get_double(s, "src_rect_cy")),
                            obs_data_get_bool(s, "ui_is_image_edit_mode"),
                            obs_data_get_bool(s, "ui_have_shown_chromakey_tip"),
                            QString::fromUtf8(obs_data_get_string(s, "ui_motion_id"))});
    };
    tvc_register_source_ext(&info, &ext);

    // Does nothing to the picture. It exists so that a source with this id can be created and put
    // on a camera, which the chroma-key tip test needs.
    obs_source_info filter = {};
    filter.id = "chroma_key_filter";
    filter.type = OBS_SOURCE_TYPE_FILTER;
    filter.output_flags = OBS_SOURCE_VIDEO;
    filter.get_name = [](void *) { return "chroma key"; };
    filter.create = [](obs_data_t *, obs_source_t *source) { return static_cast<void *>(source); };
    filter.destroy = [](void *) {};
    obs_register_source(&filter);
}

// The size is part of the name, so two requests for the same size give the same path. The tests
// rely on that when they compare a reported failure with the picture shown.
QString picture(int width, int height)
{
    const QString path = tvc::test::TestEnvironment::root() + QStringLiteral("/bg-%1x%2.png").arg(width).arg(height);
    if (!QFile::exists(path)) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path);
    }
    return path;
}

// The slider holds the zoom in whole thousandths, so a value can be off by up to 0.0005. The
// expected numbers are rounded as well, such as 0.6667 for two thirds.
bool near(double a, double b)
{
    return std::abs(a - b) < 0.00051;
}

} // namespace

class TestVirtualBackgroundDialog : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup obs;
    OBSSceneAutoRelease scene;
    DShowSourceVecType cameras;
    OBSSceneItem selected;
    // Becomes null when the dialog is deleted, which is how cleanup() can tell that a closed
    // dialog is really gone.
    QPointer<TVCVirtualBackgroundDialog> dialog;

    obs_sceneitem_t *addCamera(const char *name, int width, int height, obs_data_t *privateSettings = nullptr)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "width", width);
        obs_data_set_int(settings, "height", height);
        OBSSourceAutoRelease source = obs_source_create("dshow_input", name, settings, nullptr);
        // Merged in before the source joins the scene, so the dialog finds them as settings stored
        // earlier.
        if (privateSettings) {
            OBSDataAutoRelease own = obs_source_get_private_settings(source);
            obs_data_apply(own, privateSettings);
        }
        obs_source_set_image_status(source, true);
        obs_sceneitem_t *item = obs_scene_add(scene, source);
        // Added at the front, so the newest camera is the one firstCamera returns. The list holds
        // a reference to the item, while the returned pointer is only borrowed and is valid as
        // long as the item lives.
        cameras.insert(cameras.begin(), {QString::fromUtf8(name), OBSSceneItem(item)});
        return item;
    }

    void open(obs_sceneitem_t *current)
    {
        // Set before the dialog is built, since the dialog asks for the selected camera through
        // its host.
        selected = current;
        TVCVirtualBackgroundDialog::Host host;
        // The callbacks read the members at each call, so a camera added after opening is seen as
        // soon as the dialog asks again.
        host.cameraList = [this]() { return cameras; };
        host.selectedCamera = [this]() { return selected; };
        host.firstCamera = [this]() { return cameras.empty() ? OBSSceneItem() : cameras.front().second; };
        host.isOnlySelectedItem = [this](obs_sceneitem_t *item) { return item == selected.Get(); };
        dialog = new TVCVirtualBackgroundDialog(host);
        dialog->show();
        QVERIFY(tvc::test::waitForWindowExposed(dialog.data()));
        // A fixed area, so that the preview does not depend on the size the window happened to
        // get.
        dialog->setPreviewRect(QRect(0, 0, 640, 360));
    }

    TVCVirtualBackgroundForm *ui() const { return dialog->form(); }
    // A reference to the manager's own record: later actions change what it shows. A test that
    // needs an earlier value has to copy it first.
    VirtualBgData &record() const { return TVCVirtualBgManager::instance()->itemData(nullptr); }

    void chooseCamera(obs_sceneitem_t *item)
    {
        for (int row = 0; row < ui()->videosComboBox->count(); ++row) {
            if (ui()->videosComboBox->itemData(row).value<TVCSceneItemRef>().refersTo(item))
                ui()->videosComboBox->setCurrentIndex(row);
        }
        // Catches an item without a row too, such as a camera added after opening with no
        // updateSourceList() call since.
        QCOMPARE(dialog->currentItem().Get(), item);
    }

    void choosePicture(int width, int height, const QString &id = QStringLiteral("pic"))
    {
        const QString path = picture(width, height);
        // One file serves for all three paths, so whichever of them the dialog reads, the picture
        // has the size asked for.
        dialog->onCurrentMotionListResourceChanged(id, 2, path, path, path, false, QString(), QString(), 3);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(obs.start());
        registerCamera();
    }

    void init()
    {
        scene = obs_scene_create("Scene");
        commands.clear();
    }

    void cleanup()
    {
        if (dialog)
            dialog->close();
        // The dialog's callbacks read cameras and selected, so these are emptied only after it is
        // deleted. The item references go next, and the scene goes last.
        QTRY_VERIFY(!dialog);
        cameras.clear();
        selected = nullptr;
        scene = nullptr;
    }

    void cleanupTestCase()
    {
        // libobs destroys released sources on a thread of its own, and without a video reset its
        // shutdown does not wait for that: a source still being destroyed then is freed twice.
        QTRY_VERIFY(!tvc::test::libobsHoldsAnySource());
        obs.stop();
    }

    // Opened beside a main window that leaves no room on either side, the whole window stays on
    // the screen, placed with the size its first show gives it.
    void opensWholeOnTheScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget mainView;
        // Starts at the left edge and takes three eighths of the width: on an area 1920 wide that
        // is 720, with 1200 left on the right.
        mainView.setGeometry(area.left(), area.top(), area.width() * 3 / 8, area.height() / 3);
        mainView.show();
        QVERIFY(tvc::test::waitForWindowExposed(&mainView));
        tvc::test::FrontendStub frontend;
        frontend.mainView = &mainView;
        tvc_frontend_callbacks *before = tvc_frontend_get_callbacks();
        tvc_frontend_set_callbacks_internal(&frontend);
        open(addCamera("Cam", 640, 480));
        // Taken while the dialog is still open, as the pointer is null after the wait below.
        const QRect placed = dialog->frameGeometry();
        dialog->close();
        QTRY_VERIFY(!dialog);
        // Put back only once the dialog is gone, because the stub is a local object and the dialog
        // might still ask it for something while closing.
        tvc_frontend_set_callbacks_internal(before);
        // Checked last on purpose: a failing check returns from the test, and by now the former
        // callbacks are in place again.
        QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                       .arg(placed.x()).arg(placed.y()).arg(placed.width())
                                                       .arg(placed.height()).arg(area.width()).arg(area.height())));
    }

    // Cover zoom, the slider's range and its end positions.
    void zoomSliderFollowsTheCoverPlacement()
    {
        open(addCamera("Small", 640, 480));
        choosePicture(1920, 1080);
        // To cover 640x480 the picture needs the larger of 640/1920 = 0.3333 and 480/1080 =
        // 0.4444, which is 444 on the slider. The maximum is three times that, 1.3333.
        QCOMPARE(ui()->zoomSlider->minimum(), 444);
        QCOMPARE(ui()->zoomSlider->maximum(), 1333);
        QCOMPARE(ui()->zoomSlider->singleStep(), 8);
        QCOMPARE(ui()->zoomSlider->value(), 444);
        QVERIFY(ui()->zoomSlider->isEnabled());
        // At zoom 0.4444 the picture is about 853 wide and the camera shows 640 of it, so 0.75.
        // The rest is split evenly, which puts the left edge at 0.125.
        QVERIFY(near(commands.back().srcRect.x(), 0.125) && near(commands.back().srcRect.width(), 0.75));

        // 1280x720 camera at cover zoom 0.6667, slider to its maximum.
        obs_sceneitem_t *wide = addCamera("Wide", 1280, 720);
        // The combo box has no row for the new camera until the list is read again.
        dialog->updateSourceList();
        chooseCamera(wide);
        choosePicture(1920, 1080);
        dialog->onImageEidtButtonClicked();
        QCOMPARE(ui()->actionStackedWidget->currentWidget(), ui()->editPage);
        // Set before the zoom changes, so the later check can tell that moving the slider leaves
        // the flips alone.
        dialog->onFlipHoriButtonClicked();
        ui()->zoomSlider->setValue(1333);
        const QRectF src = commands.back().srcRect;
        // At 1.333 the picture measures 2559x1439 in whole pixels. The camera sees 1280/2559 =
        // 0.5002 of its width and 720/1439 = 0.5003 of its height. Its left edge at 639/2559 =
        // 0.2497 and its top at 359/1439 = 0.2495 keep the view centred.
        QVERIFY2(near(src.x(), 0.2497) && near(src.y(), 0.2495) && near(src.width(), 0.5002)
                     && near(src.height(), 0.5003),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(src.x()).arg(src.y()).arg(src.width()).arg(src.height())));
        QCOMPARE(record().dstRect, QRectF(0, 0, 1, 1));

        // Back to the minimum: cover placement, flips kept; Reset turns the flips off.
        ui()->zoomSlider->setValue(ui()->zoomSlider->minimum());
        // Camera and picture are both 16:9, so at the cover zoom the whole picture is visible: no
        // offset and the full width.
        QVERIFY(near(commands.back().srcRect.y(), 0) && near(commands.back().srcRect.width(), 1));
        QVERIFY(record().horizontalFlip);
        ui()->resetButton->click();
        QVERIFY(!record().horizontalFlip);
        QVERIFY(near(commands.back().zoom, 0.6667));
    }

    // The direct clamp ends where stepping pixel by pixel ends.
    void clampMatchesSteppingPixelByPixel_data()
    {
        QTest::addColumn<QRect>("rect");
        const QRect c(0, 0, 1280, 720);
        // Already covers the area, so it must not move. Every rectangle here is at least 1280x720,
        // which the stepping needs in order to come to an end.
        QTest::newRow("inside") << QRect(-10, -20, 1400, 800);
        QTest::newRow("right overhang") << QRect(50, -10, 1400, 800);
        QTest::newRow("below") << QRect(-30, 40, 1400, 800);
        // The right edge is at 600 and the bottom at 200, so the rectangle moves until they meet
        // the area's: x becomes 1280 - 1500 = -220 and y becomes 720 - 900 = -180.
        QTest::newRow("far left and up") << QRect(-900, -700, 1500, 900);
        QTest::newRow("equal") << c;
        // Only one pixel larger than the area each way, so the range of valid positions is very
        // small: x and y may end at -1 or 0, and coming from 300 they stop at 0.
        QTest::newRow("both far") << QRect(300, 300, 1281, 721);
    }

    void clampMatchesSteppingPixelByPixel()
    {
        QFETCH(QRect, rect);
        const QRect c(0, 0, 1280, 720);
        QRect stepped = rect;
        QRect e = stepped.intersected(c);
        QRect u = stepped.united(c);
        // Runs until the rectangle covers the whole area, which is when their intersection equals
        // the area.
        while (e != c) {
            // Tries one pixel right and down. If the union with the area gets smaller, that
            // direction leads towards it, otherwise the step goes the other way. From x = 50 with
            // a width of 1400 the union would grow from 1450 to 1451, so the rectangle moves left,
            // 50 times in all.
            const QRect t = stepped.translated(1, 1).united(c);
            if (e.width() < c.width())
                stepped.translate(t.width() < u.width() ? 1 : -1, 0);
            if (e.height() < c.height())
                stepped.translate(0, t.height() < u.height() ? 1 : -1);
            // The next trial is compared with the union at the new position, so it has to be
            // worked out again after the move.
            u = stepped.united(c);
            e = stepped.intersected(c);
        }
        QRect direct = rect;
        // The function moves its argument and returns the part of it inside the area, which is the
        // whole area once the rectangle covers it.
        QCOMPARE(TVCVirtualBackgroundDialog::clampImageRect(direct, c), c);
        QCOMPARE(direct, stepped);
    }

    // Switching camera during an edit: the edited camera gets its placement from before the edit
    // back, and only then the new camera its command.
    void switchingCameraUndoesTheEditFirst()
    {
        obs_sceneitem_t *b = addCamera("B", 1280, 720);
        obs_sceneitem_t *a = addCamera("A", 1280, 720);
        open(a);
        choosePicture(1920, 1080);
        // Copied, because the edit below changes the record that record() refers to.
        const double cover = record().zoom;
        dialog->onImageEidtButtonClicked();
        ui()->zoomSlider->setValue(ui()->zoomSlider->maximum());
        // Makes sure the edit really reached the camera; without a visible change the undo would
        // prove nothing.
        QVERIFY(commands.back().zoom > cover * 2);
        // Emptied so that the first entry below is the first command caused by the switch.
        commands.clear();

        chooseCamera(b);
        QVERIFY(!commands.empty());
        QCOMPARE(commands.front().camera, QStringLiteral("A"));
        QVERIFY(near(commands.front().zoom, cover));
        QVERIFY(!commands.front().editMode);
        const auto firstB = std::find_if(commands.begin(), commands.end(),
                                         [](const Command &c) { return c.camera == QStringLiteral("B"); });
        QVERIFY(firstB != commands.end());
        // Any number of commands may go to the old camera, but all of them before the first one to
        // the new camera.
        for (auto it = commands.begin(); it != firstB; ++it)
            QCOMPARE(it->camera, QStringLiteral("A"));
        QCOMPARE(commands.back().camera, QStringLiteral("B"));
    }

    // Replies that come late, about the background of an earlier choice, leave the user's
    // choice; the same replies about the one shown take the camera back to its origin.
    void lateRepliesLeaveTheChoice_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("late");
        QTest::newRow("not found, for an earlier attempt with the same id") << false << true;
        QTest::newRow("not found, for the picture shown") << false << false;
        QTest::newRow("camera notice, for an earlier picture") << true << true;
        QTest::newRow("camera notice, for the picture shown") << true << false;
    }
    void lateRepliesLeaveTheChoice()
    {
        QFETCH(bool, notice);
        QFETCH(bool, late);
        open(addCamera("Late", 1280, 720));
        choosePicture(640, 360, QStringLiteral("sea"));
        if (notice) {
            // The path depends only on the size, so the camera now reports the very file chosen as
            // "sea" under code 7.
            failures.insert(7, picture(640, 360));
            // "forest" has another size and therefore another file, so the path in the notice no
            // longer matches the picture shown.
            if (late)
                choosePicture(1920, 1080, QStringLiteral("forest"));
            dialog->onSourceDeleted(QStringLiteral("Late"), 7);
        } else {
            // Queued by the lists; the user picks the same picture again before it is handled.
            emit ui()->motionListView->setSelectedItemFailed(QStringLiteral("sea"));
            // Id and file are the same as before, so only the fact that this is a newer attempt
            // sets the two apart.
            if (late)
                choosePicture(640, 360, QStringLiteral("sea"));
        }
        // Delivers the queued reply now; until then the dialog has not handled it.
        QCoreApplication::sendPostedEvents();
        // In these tests 3 is the type sent for a chosen picture and 1 the one for the origin, so
        // a late reply keeps 3 and a fitting one leads to 1.
        QCOMPARE(record().selectType, late ? 3 : 1);
        QCOMPARE(commands.back().selectType, late ? 3 : 1);
        failures.clear();
    }

    // A stored resource without its id goes back to the origin background at once.
    void storedResourceWithoutIdBecomesOrigin()
    {
        OBSDataAutoRelease stored = obs_data_create();
        // Type and path are stored but no id, and the picture file does exist, so a missing file
        // cannot be the reason for the change.
        obs_data_set_int(stored, "background_select_type", 3);
        obs_data_set_string(stored, "path", qPrintable(picture(640, 360)));
        open(addCamera("Stored", 1280, 720, stored));
        // Nobody has chosen anything yet: the commands come from opening the dialog alone.
        QVERIFY(!commands.empty());
        QCOMPARE(commands.back().camera, QStringLiteral("Stored"));
        QCOMPARE(commands.back().selectType, 1);
        QCOMPARE(record().selectType, 1);
    }

    // Holding the preview shows the origin until release, but not while editing.
    void pressingThePreviewShowsTheOrigin()
    {
        open(addCamera("Press", 1280, 720));
        choosePicture(1920, 1080);
        QCOMPARE(commands.back().selectType, 3);
        QTest::mousePress(ui()->preview, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(commands.back().selectType, 1);
        QTest::mouseRelease(ui()->preview, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(commands.back().selectType, 3);

        dialog->onImageEidtButtonClicked();
        const size_t before = commands.size();
        QTest::mousePress(ui()->preview, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(ui()->preview, Qt::LeftButton, {}, QPoint(20, 20));
        // Editing may send commands of its own, so their number is left open. What matters is that
        // none of them switches to the origin.
        for (size_t i = before; i < commands.size(); ++i)
            QCOMPARE(commands[i].selectType, 3);
    }

    // Blur steps are logged at multiples of 30 and at the maximum only.
    void blurStepsAreLoggedAtMarks()
    {
        open(addCamera("Blur", 1280, 720));
        dialog->onOriginBackgroundClicked();
        // Capturing starts after the dialog is open and the origin is chosen, so steps from that
        // time are not in the records.
        tvc::test::LogCapture log;
        const auto steps = [&log]() {
            QStringList texts;
            for (const auto &r : log.records()) {
                if (r.type == "uiStep" && QString::fromStdString(r.controls).contains(QStringLiteral("onBlurValueChanged")))
                    texts << QString::fromStdString(r.controls);
            }
            return texts;
        };
        // 45 is no multiple of 30 and is not logged, 60 is one, and 100 is logged only because it
        // is the slider's maximum.
        for (int value : {45, 60, 100})
            ui()->blurSlider->setValue(value);
        QCOMPARE(steps(), (QStringList{QStringLiteral("TVCVirtualBackgroundDialog::onBlurValueChanged value:60"),
                                       QStringLiteral("TVCVirtualBackgroundDialog::onBlurValueChanged value:100")}));
        // The marks apply to the log alone; the record and the spin box follow the value itself.
        QCOMPARE(record().blur, 100);
        QCOMPARE(ui()->blurSpinBox->value(), 100);
    }

    // The chroma-key tip is shown once per camera, and that is kept in the camera's settings.
    void chromaKeyTipOncePerCamera()
    {
        obs_sceneitem_t *keyed = addCamera("Keyed", 1280, 720);
        obs_sceneitem_t *plain = addCamera("Plain", 1280, 720);
        OBSSourceAutoRelease filter = obs_source_create("chroma_key_filter", "key", nullptr, nullptr);
        obs_source_filter_add(obs_sceneitem_get_source(keyed), filter);
        // Opened on the camera without the filter, so the first switch to the other one is what
        // brings up the tip.
        open(plain);
        auto *tip = dialog->findChild<TVCMotionErrorLayer *>();
        QVERIFY(!tip || !tip->isVisible());
        chooseCamera(keyed);
        // Searched for again, since the layer may not have existed at the first look.
        tip = dialog->findChild<TVCMotionErrorLayer *>();
        QVERIFY(tip && tip->isVisible());
        // The flag travels with the camera's own command, so it is kept per camera and not for the
        // dialog as a whole.
        QVERIFY(commands.back().chromaKeyTipShown);
        chooseCamera(plain);
        QVERIFY(!tip->isVisible());
        // The second visit to the same camera finds the flag set, so the layer stays hidden.
        chooseCamera(keyed);
        QVERIFY(!tip->isVisible());
    }
};

TVC_TEST_MAIN(TestVirtualBackgroundDialog)
#include "tst_virtual_background_dialog.moc"

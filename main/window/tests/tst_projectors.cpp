// The main window's projectors over real libobs under X: one full-screen projector per monitor,
// the reuse of freed windowed slots, monitors that do not exist, the menu slots' steps and a
// windowed scene projector's picture read off the screen.
#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "TVCDialogView.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Opens and closes projectors on the main window that ItemsTestStage starts once and stops after
// the last test, and judges them by the window's slot tables, by the step log and by pixels
// grabbed from the X screen. The tests share that one window and its slots, so those that open
// projectors close them again, and later tests can take a filled slot for their own. The helper
// class here writes the application's main window pointer and text lookup directly. Whoever sets
// the pointer has to set it back to null when done.
class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
    // The program's English texts from the source tree.
    static bool loadEnglish()
    {
        // An existing lookup is kept, so a second call loads nothing and still returns true. The
        // texts then stay loaded for the tests that follow.
        if (!App()->textLookup)
            App()->textLookup = text_lookup_create(tvc::test::treePathUtf8(TVC_LOCALE_DIR "/en-US.ini"));
        return App()->textLookup;
    }
};

namespace {

// The stage's window and projector at the centre, read off the screen after raising it.
QRgb centrePixel(QWidget *widget)
{
    // The grab copies what the screen shows, so a window lying on top would put its own pixels
    // into the picture.
    widget->window()->raise();
    // Handles the events pending after the raise, but does not wait for a new frame. Callers retry
    // with QTRY_COMPARE for that reason.
    QCoreApplication::processEvents();
    const QImage image = widget->screen()->grabWindow(widget->winId()).toImage();
    // The mask drops alpha, so opaque red 0xFFFF0000 comes back as 0xFF0000. A failed grab gives
    // 0, the same as black, so black is no use as an expected colour.
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

// Counts the uiStep records whose controls text equals the given text exactly. The capture has to
// exist before the action under test.
int stepCount(const tvc::test::LogCapture &log, const char *text)
{
    int count = 0;
    for (const auto &record : log.records())
        if (record.type == "uiStep" && record.controls == text)
            ++count;
    return count;
}

} // namespace

class tst_projectors : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    // Closes a projector window and waits until it is gone.
    static bool closeAndWait(QWidget *window)
    {
        // The pointer turns null when the widget is destroyed, so a window that merely hides on
        // close makes the wait time out and return false.
        QPointer<QWidget> guard = window;
        window->close();
        return QTest::qWaitFor([&guard]() { return guard.isNull(); });
    }

private slots:
    void initTestCase()
    {
        // The picture tests need pixels from a real X screen. A failure here keeps the test
        // functions from running at all.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // newRedScene gives its source the same 1280 by 720, which is what makes it cover the
        // canvas.
        QVERIFY(stage.start(1280, 720));
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
    }
    void cleanupTestCase() { stage.stop(); }

    void secondFullScreenProjectorOnAMonitorClosesTheFirst()
    {
        QPointer<QWidget> first = stage.main->OpenProjector(nullptr, 0, QString(), 2);
        QVERIFY(first);
        QCOMPARE(first->geometry(), QGuiApplication::screens().at(0)->geometry());
        // Same monitor but another last argument, so the replacement has to follow from the
        // monitor and not from equal arguments.
        QPointer<QWidget> second = stage.main->OpenProjector(nullptr, 0, QString(), 3);
        QVERIFY(second);
        // Checked without waiting: the first window must be destroyed by the time the second call
        // returns.
        QVERIFY(first.isNull());
        QCOMPARE(stage.main->fullscreenProjector(0).window.data(), second.data());

        // Escape closes a full-screen projector and frees its monitor.
        second->activateWindow();
        QTest::keyClick(second, Qt::Key_Escape);
        // Closing by key may destroy the window later from the event loop, hence the retry. The
        // slot's two pointers are read after that.
        QTRY_VERIFY(second.isNull());
        QVERIFY(stage.main->fullscreenProjector(0).window.isNull());
        QVERIFY(!stage.main->fullscreenProjector(0).projector);
    }

    void freedWindowedSlotIsReused()
    {
        QList<QPointer<QWidget>> windows;
        for (int i = 0; i < 3; ++i)
            windows << stage.main->OpenProjector(nullptr, -1, QStringLiteral("window %1").arg(i), 2);
        // Counts slots and not open windows. Empty slots left by other tests are included, so the
        // next check asks for at least three.
        const size_t before = stage.main->windowedProjectorSlots().size();
        QVERIFY(before >= 3);
        // Reads the slot list anew at each call and gives -1 for a window that holds no slot.
        const auto slotOf = [this](QWidget *window) {
            const auto &entries = stage.main->windowedProjectorSlots();
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].window.data() == window)
                    return int(i);
            return -1;
        };
        // The middle window is the one closed, which leaves a hole between two used slots.
        // Dropping and re-adding the last slot would not pass for reuse.
        const int freed = slotOf(windows.at(1));
        QVERIFY(freed >= 0);
        QVERIFY(closeAndWait(windows.at(1)));
        QVERIFY(stage.main->windowedProjectorSlots()[size_t(freed)].window.isNull());

        QWidget *again = stage.main->OpenProjector(nullptr, -1, QStringLiteral("again"), 2);
        // The new window must take the hole: the same index as before and no growth of the list.
        QCOMPARE(slotOf(again), freed);
        QCOMPARE(stage.main->windowedProjectorSlots().size(), before);
        QCOMPARE(again->minimumSize(), QSize(410, 273));
        for (QWidget *window : {windows.at(0).data(), windows.at(2).data(), again})
            QVERIFY(closeAndWait(window));
    }

    void monitorThatDoesNotExistOpensNothing_data()
    {
        QTest::addColumn<int>("monitor");
        // Screens count from 0, so the count itself is the first index without a screen: with one
        // screen, index 1.
        QTest::newRow("past the screens") << int(QGuiApplication::screens().size());
        QTest::newRow("ten") << 10;
        QTest::newRow("eleven") << 11;
    }

    void monitorThatDoesNotExistOpensNothing()
    {
        QFETCH(int, monitor);
        // Compared after the call to catch a window that was created and left behind, even hidden,
        // although null was returned.
        const int before = QApplication::topLevelWidgets().size();
        QVERIFY(!stage.main->OpenProjector(nullptr, monitor, QString(), 2));
        QCOMPARE(QApplication::topLevelWidgets().size(), before);
    }

    void sourceProjectorNeedsASelectedSource()
    {
        stage.newScene("No selection");
        stage.addColour("unselected");
        // The source stays in the scene with nothing selected, so the two calls below find a
        // source but no selection.
        stage.sources()->clearSelection();
        tvc::test::LogCapture log;
        const size_t before = stage.main->windowedProjectorSlots().size();
        stage.main->OpenSourceProjector();
        stage.main->OpenSourceWindow();
        QCOMPARE(stepCount(log, "Fullscreen Projector (Source)"), 0);
        QVERIFY(stage.main->fullscreenProjector(0).window.isNull());
        QCOMPARE(stage.main->windowedProjectorSlots().size(), before);
    }

    // A red picture over the whole canvas of a new current scene.
    void newRedScene(const char *name)
    {
        stage.newScene(name);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "color", 0xFF0000FF); // opaque red (ABGR)
        obs_data_set_int(settings, "width", 1280);
        obs_data_set_int(settings, "height", 720);
        OBSSourceAutoRelease red = obs_source_create("color_source_v3", "red", settings, nullptr);
        // The scene item takes its own reference. The local one ends with this function, after
        // which the scene keeps the source alive.
        obs_scene_add(stage.scene, red);
    }

    void windowedSceneProjectorShowsTheScene()
    {
        newRedScene("Red scene");

        tvc::test::LogCapture log;
        stage.main->OpenSceneWindow();
        QCOMPARE(stepCount(log, TVCApp::LocaleText("SceneWindow").toUtf8().constData()), 1);
        QWidget *projector = nullptr;
        QWidget *window = nullptr;
        // Keeps the last slot in use, which is the new window because the tests before have closed
        // theirs.
        for (const auto &slot : stage.main->windowedProjectorSlots())
            if (slot.window) {
                window = slot.window;
                projector = slot.projector;
            }
        QVERIFY(window && projector);
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("Red scene")));
        QVERIFY(tvc::test::waitForWindowExposed(window));
        // The source's ABGR 0xFF0000FF is 0xFF0000 in Qt's RGB order. The first frame may come
        // after the window is exposed, so the grab is repeated.
        QTRY_COMPARE(centrePixel(projector), QRgb(0xFF0000));
        QVERIFY(closeAndWait(window));
    }

    // The windowed projectors' titles are texts of the program, not their keys.
    void windowedProjectorTitles()
    {
        QVERIFY(TVCAppTestAccess::loadEnglish());
        const struct {
            const char *slot;
            QString title;
        } cases[] = {{"OpenPreviewWindow", QStringLiteral("Windowed Projector (Preview)")},
                     {"OpenStudioProgramWindow", QStringLiteral("Windowed Projector (Program)")},
                     {"OpenMultiviewWindow", QStringLiteral("Windowed Projector (Multiview)")}};
        for (const auto &c : cases) {
            // Called by name, as the menu slots are. The direct connection runs the slot before
            // returning, so the window can be looked up at once.
            QVERIFY(QMetaObject::invokeMethod(stage.main, c.slot, Qt::DirectConnection));
            QWidget *window = nullptr;
            for (const auto &slot : stage.main->windowedProjectorSlots())
                if (slot.window && slot.window->windowTitle().endsWith(c.title))
                    window = slot.window;
            QVERIFY2(window, c.slot);
            QVERIFY(closeAndWait(window));
        }
    }

    // In studio mode the preview projector draws the current scene frame after frame; once the
    // projector and the scene are gone, nothing keeps the scene alive.
    void studioPreviewProjectorKeepsNoSceneAlive()
    {
        // The projector asks the application's main window for the current scene.
        TVCAppTestAccess::setMainWindow(stage.main);
        stage.main->SetPreviewProgramMode(true);
        newRedScene("Studio preview");
        // A weak reference does not hold the scene, so it can tell later whether something else
        // still does.
        OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(obs_scene_get_source(stage.scene));
        QWidget *window = stage.main->OpenProjector(nullptr, -1, QStringLiteral("studio preview"), 2);
        QVERIFY(tvc::test::waitForWindowExposed(window));
        QWidget *projector = nullptr;
        for (const auto &slot : stage.main->windowedProjectorSlots())
            if (slot.window.data() == window)
                projector = slot.projector;
        QVERIFY(projector);
        QTRY_COMPARE(centrePixel(projector), QRgb(0xFF0000));
        QVERIFY(closeAndWait(window));
        // The projector is closed and studio mode left before the scenes are cleared, so neither
        // has a reason to hold the scene at the final check.
        stage.main->SetPreviewProgramMode(false);
        TVCAppTestAccess::setMainWindow(nullptr);

        stage.clearScenes();
        // While the scene lives this takes a strong reference. The temporary drops it again on
        // each retry, otherwise the check itself would keep the scene alive.
        QTRY_VERIFY(!OBSSourceAutoRelease(obs_weak_source_get_source(weak)));
    }
};

TVC_TEST_MAIN_STUDIO(tst_projectors)
#include "tst_projectors.moc"

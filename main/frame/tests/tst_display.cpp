// The native display widget over a real libobs video on the X display: its libobs display made
// once its window is exposed (a thumbnail at once), its pixel sizes at the scale factor the test
// runs with, the error tip across a live resize, and a display in a dock floated by the user
// that still shows its source (read back from its X window).
#include "TestEnvironment.h"

#include "DockDoubleClick.h"
#include "LogCapture.h"
#include "ObsStockModule.h"
#include "ObsTestSource.h"
#include "ObsTestVideo.h"
#include "SourceErrorTips.h"
#include "TVCApp.h"
#include "TVCDock.h"
#include "TVCQTDisplay.h"
#include "TestWait.h"
#include "obs-ext-capture.h"
#include "TestWindowWait.h"

#include <QAbstractNativeEventFilter>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <obs.hpp>

#include <atomic>
#include <cmath>
#include <memory>

#include <xcb/xcb.h>
// Last: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// The scale factor this run was started with (one ctest entry per factor).
double scaleFactor()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

QSize displaySize(obs_display_t *display)
{
    uint32_t cx = 0;
    uint32_t cy = 0;
    obs_display_size(display, &cx, &cy);
    return QSize(int(cx), int(cy));
}

// Draws the source over the whole display (graphics thread).
void drawSource(void *data, uint32_t cx, uint32_t cy)
{
    auto *source = static_cast<obs_source_t *>(data);
    gs_viewport_push();
    gs_projection_push();
    gs_ortho(0.0f, float(obs_source_get_width(source)), 0.0f, float(obs_source_get_height(source)), -100.0f, 100.0f);
    gs_set_viewport(0, 0, int(cx), int(cy));
    obs_source_video_render(source);
    gs_projection_pop();
    gs_viewport_pop();
}

obs_source_t *redSource()
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "color", 0xFF0000FF); // opaque red (ABGR)
    obs_data_set_int(settings, "width", 64);
    obs_data_set_int(settings, "height", 64);
    return obs_source_create("color_source_v3", "red", settings, nullptr);
}

// As the display's owners do: their draw callback on every display made.
void drawOnEveryDisplay(TVCQTDisplay *display, obs_source_t *source)
{
    QObject::connect(display, &TVCQTDisplay::DisplayCreated, display, [source](TVCQTDisplay *created) {
        obs_display_add_draw_callback(created->GetDisplay(), drawSource, source);
    });
}

// Read off the screen: other tests' windows share the X server, so the window is raised first.
QRgb centrePixel(QWidget *widget)
{
    widget->window()->raise();
    QCoreApplication::processEvents();
    const QImage image = widget->screen()->grabWindow(widget->winId()).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

// Counts the client messages of one type that reach Qt, the last datum of each telling the last.
class ClientMessageCounter : public QAbstractNativeEventFilter {
public:
    explicit ClientMessageCounter(xcb_atom_t type) : m_type(type) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->type != m_type)
            return false;
        (client->data.data32[0] ? last : counted) += 1;
        return true;
    }
    int counted = 0;
    int last = 0;

private:
    xcb_atom_t m_type;
};

void sendClientMessage(Display *display, Window window, Atom type, long last)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = last;
    XSendEvent(display, window, False, NoEventMask, &event);
}

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
        QVERIFY(tvc::test::loadStockModule("image-source"));
        tvc::test::registerTestSource("tvc_image_kind", OBS_ICON_TYPE_IMAGE);
        tvc::test::registerTestSource("tvc_camera_kind", OBS_ICON_TYPE_CAMERA);
        tvc::test::registerTestSource("tvc_own_camera_kind", obs_icon_type(3012));
        tvc::test::registerTestSource("tvc_region_kind", obs_icon_type(3005));
        tvc::test::registerTestSource("tvc_plain_kind", OBS_ICON_TYPE_UNKNOWN);
    }

    void cleanupTestCase() { tvc::test::shutdownObs(); }

    void createdOnceExposed()
    {
        QWidget host;
        host.resize(200, 150);
        auto *display = new TVCQTDisplay(&host);
        display->resize(160, 120);
        QSignalSpy created(display, &TVCQTDisplay::DisplayCreated);
        display->CreateDisplay();
        QVERIFY(!display->GetDisplay());
        QCOMPARE(created.count(), 0);

        host.show();
        QVERIFY(tvc::test::waitFor([&] { return display->GetDisplay() != nullptr; }));
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.at(0).at(0).value<TVCQTDisplay *>(), display);
        // Made once, resized after.
        display->CreateDisplay();
        QCOMPARE(created.count(), 1);
    }

    // Every X event of the program's windows reaches Qt while libobs presents a display. libobs
    // drops the unread events of its X connection at each present: on Qt's own connection that
    // took window events from Qt (a lost map notification left a shown dialog never exposed).
    void windowEventsReachQtWhileADisplayDraws()
    {
        QWidget host;
        host.resize(200, 150);
        auto *display = new TVCQTDisplay(&host);
        display->resize(160, 120);
        std::atomic<int> frames{0};
        const auto countFrame = [](void *data, uint32_t, uint32_t) { ++*static_cast<std::atomic<int> *>(data); };
        connect(display, &TVCQTDisplay::DisplayCreated, display, [&frames, countFrame](TVCQTDisplay *created) {
            obs_display_add_draw_callback(created->GetDisplay(), countFrame, &frames);
        });
        host.show();
        QVERIFY(tvc::test::waitFor([&] { return frames.load() > 0; }, tvc::test::kNoTimeLimit));

        // Another client sends the host's window numbered messages while libobs presents 30
        // frames, then a last one until Qt has one: all the earlier ones have come before it.
        Display *sender = XOpenDisplay(nullptr);
        QVERIFY(sender);
        const Atom type = XInternAtom(sender, "TVC_TEST_COUNTED", False);
        ClientMessageCounter counter{xcb_atom_t(type)};
        QCoreApplication::instance()->installNativeEventFilter(&counter);
        const Window window = Window(host.winId());
        const int until = frames.load() + 30;
        int sent = 0;
        while (frames.load() < until) {
            // In bursts: events that wait in the connection are what a present took.
            for (int i = 0; i < 100; ++i, ++sent)
                sendClientMessage(sender, window, type, 0);
            XFlush(sender);
            QCoreApplication::processEvents();
        }
        const bool ended = tvc::test::waitFor([&] {
            sendClientMessage(sender, window, type, 1);
            XFlush(sender);
            return counter.last > 0;
        }, tvc::test::kNoTimeLimit);
        QCoreApplication::instance()->removeNativeEventFilter(&counter);
        obs_display_remove_draw_callback(display->GetDisplay(), countFrame, &frames);
        XCloseDisplay(sender);
        QVERIFY(ended);
        QCOMPARE(counter.counted, sent);
    }

    // While a collection's sources are being made, no display is; the next paint makes it.
    void notWhileSourcesLoad()
    {
        QWidget host;
        host.resize(200, 150);
        auto *display = new TVCQTDisplay(&host);
        display->resize(160, 120);
        obs_set_source_is_loading(true);
        host.show();
        QVERIFY(tvc::test::waitForWindowExposed(&host));
        QVERIFY(tvc::test::waitFor([&] { return display->windowHandle()->isExposed(); }));
        QCoreApplication::processEvents();
        QVERIFY(!display->GetDisplay());
        obs_set_source_is_loading(false);
        QVERIFY(!display->GetDisplay());
        display->repaint();
        QVERIFY(display->GetDisplay());
    }

    void thumbnailAtOnce()
    {
        TVCQTDisplay display;
        QSignalSpy created(&display, &TVCQTDisplay::DisplayCreated);
        display.setThumbnailMode(true);
        display.CreateDisplay();
        QVERIFY(!display.isVisible());
        QVERIFY(display.GetDisplay());
        // Making the unmapped window on the way makes no second display.
        QCOMPARE(created.count(), 1);
        const int side = int(std::lround(112 * scaleFactor()));
        QCOMPARE(displaySize(display.GetDisplay()), QSize(side, side));
    }

    void pixelSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("even") << QSize(200, 100);
        QTest::newRow("odd: halves round away from zero") << QSize(101, 51);
    }

    void pixelSizes()
    {
        QFETCH(QSize, size);
        const double factor = scaleFactor();
        const QSize expected(int(std::lround(size.width() * factor)), int(std::lround(size.height() * factor)));
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *display = new TVCQTDisplay(&host);
        display->setFixedSize(size);
        layout->addWidget(display);
        host.show();
        QVERIFY(tvc::test::waitFor([&] { return display->GetDisplay() != nullptr; }));
        QCOMPARE(display->devicePixelRatioF(), factor);
        QCOMPARE(TVCQTDisplay::GetPixelSize(display), expected);
        QVERIFY(tvc::test::waitFor([&] { return displaySize(display->GetDisplay()) == expected; }));
    }

    // No locale is loaded here, so each tip reads as its key.
    void errorTips_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("tip");
        QTest::newRow("image not found") << "tvc_image_kind" << 2 << "Source.ErrorTips.Image.NotFound";
        QTest::newRow("image, other code") << "tvc_image_kind" << 1 << "Source.ErrorTips.Image.Error";
        QTest::newRow("camera in use") << "tvc_camera_kind" << 3 << "Source.ErrorTips.Camera.BeUsing";
        QTest::newRow("camera not found (2)") << "tvc_camera_kind" << 2 << "Source.ErrorTips.Camera.NotFound";
        QTest::newRow("own camera not found (4)") << "tvc_own_camera_kind" << 4 << "Source.ErrorTips.Camera.NotFound";
        QTest::newRow("camera, general") << "tvc_camera_kind" << 7 << "Source.ErrorTips.Camera.Error";
        QTest::newRow("region not found") << "tvc_region_kind" << 2 << "Source.ErrorTips.Region.NotFound";
        QTest::newRow("region, other code: none") << "tvc_region_kind" << 1 << "";
        QTest::newRow("type without tips") << "tvc_plain_kind" << 2 << "";
    }

    void errorTips()
    {
        QFETCH(QString, id);
        QFETCH(int, code);
        QFETCH(QString, tip);
        QCOMPARE(GetSourceErrorTip(id.toUtf8().constData(), code), tip);
    }

    // A forced text stays; a second begin of a resize keeps the first remembered state.
    void forcedMessageAndUnbalancedResize()
    {
        OBSSourceAutoRelease source = obs_source_create("tvc_image_kind", "forced", nullptr, nullptr);
        QWidget host;
        host.resize(200, 150);
        auto *display = new TVCQTDisplay(&host);
        display->resize(160, 120);
        host.show();
        QVERIFY(tvc::test::waitFor([&] { return display->GetDisplay() != nullptr; }));
        display->ShowMessageLabel(QStringLiteral("no picture of its own"));
        obs_source_set_capture_valid(source, false, 2);
        display->UpdateSourceState(source);
        obs_source_set_capture_valid(source, true, 0);
        display->UpdateSourceState(source);
        QCOMPARE(display->messageLabel()->text(), QStringLiteral("no picture of its own"));
        QVERIFY(display->messageLabel()->isVisible());

        tvc::test::LogCapture log;
        display->beginResizeSlot();
        display->beginResizeSlot();
        display->endResizeSlot();
        QVERIFY(obs_display_enabled(display->GetDisplay()));
        display->endResizeSlot();
        QVERIFY(obs_display_enabled(display->GetDisplay()));
        QCOMPARE(log.count(QStringLiteral("repeated start resize"), "QTDisplay"), 1);
        QCOMPARE(log.count(QStringLiteral("unknown end resize"), "QTDisplay"), 1);
    }

    // The dock's hide and show reach the display; one its owner hid, or marked, stays hidden.
    void followsItsDock_data()
    {
        QTest::addColumn<bool>("ownerHid");
        QTest::addColumn<bool>("forceHidden");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("shown display") << false << false << true;
        QTest::newRow("hidden by its owner") << true << false << false;
        QTest::newRow("forceHidden") << false << true << false;
    }

    void followsItsDock()
    {
        QFETCH(bool, ownerHid);
        QFETCH(bool, forceHidden);
        QFETCH(bool, shownAfter);
        QMainWindow window;
        window.setCentralWidget(new QWidget(&window));
        auto *dock = new TVCDock(&window);
        auto *inner = new QWidget;
        auto *layout = new QVBoxLayout(inner);
        auto *display = new TVCQTDisplay(inner);
        layout->addWidget(display);
        dock->setWidget(inner);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        QCoreApplication::processEvents(); // the display finds its dock
        if (ownerHid)
            display->hide();
        display->setProperty("forceHidden", forceHidden);

        dock->hide();
        QTRY_VERIFY(display->isHidden());
        dock->show();
        QVERIFY(tvc::test::waitFor([&] { return dock->isVisible(); }));
        QCoreApplication::processEvents();
        QCOMPARE(display->isVisible(), shownAfter);
    }

    // The placeholder's centre frame keeps the shown source's aspect inside the resize screen.
    void resizeCentre_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<bool>("ownerPlaces");
        QTest::addColumn<QRect>("centre");
        QTest::newRow("no source: the whole screen") << QSize() << false << QRect(0, 0, 200, 100);
        QTest::newRow("wide source: full height") << QSize(160, 90) << false << QRect(12, 0, 177, 100);
        QTest::newRow("tall source: full height, centred") << QSize(50, 100) << false << QRect(75, 0, 50, 100);
        QTest::newRow("wider than the screen: full width") << QSize(400, 100) << false << QRect(0, 25, 200, 50);
        QTest::newRow("the owner places it") << QSize(160, 90) << true << QRect(0, 0, 0, 0);
    }

    void resizeCentre()
    {
        QFETCH(QSize, source);
        QFETCH(bool, ownerPlaces);
        QFETCH(QRect, centre);
        QVERIFY2(scaleFactor() == 1.0, "the centre's sizes are those of scale 1");
        OBSSourceAutoRelease shown;
        if (source.isValid()) {
            OBSDataAutoRelease settings = obs_data_create();
            obs_data_set_int(settings, "width", source.width());
            obs_data_set_int(settings, "height", source.height());
            shown = obs_source_create("color_source_v3", "shown", settings, nullptr);
        }
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *display = new TVCQTDisplay(&host);
        display->setFixedSize(200, 100);
        layout->addWidget(display);
        display->SetShownSource(shown);
        connect(display, &TVCQTDisplay::AdjustResizeView, this,
                [ownerPlaces](QLabel *, QLabel *, bool &handled) { handled = ownerPlaces; });
        host.show();
        QVERIFY(tvc::test::waitForWindowExposed(&host));
        display->beginResizeSlot();
        QTRY_COMPARE(display->resizeScreen()->size(), QSize(200, 100));
        auto *centreLabel = display->findChild<QLabel *>(QStringLiteral("displayResizeCenter"));
        QTRY_COMPARE(centreLabel->geometry(), centre);
        display->endResizeSlot();
    }

    // The tip of a source without picture waits for the end of a live resize.
    void errorTipAfterLiveResize()
    {
        OBSSourceAutoRelease source = obs_source_create("tvc_image_kind", "missing image", nullptr, nullptr);
        QWidget host;
        host.resize(200, 150);
        auto *layout = new QVBoxLayout(&host);
        auto *display = new TVCQTDisplay(&host);
        layout->addWidget(display);
        host.show();
        QVERIFY(tvc::test::waitFor([&] { return display->GetDisplay() != nullptr; }));
        obs_source_declare_capture_state(source);
        signal_handler_connect(obs_source_get_signal_handler(source), "capture_state",
                               TVCQTDisplay::SourceCaptureState, display);
        display->SetShownSource(source);
        display->UpdateSourceState(source);
        QVERIFY(!display->messageLabel()->isVisible());

        display->beginResizeSlot();
        QVERIFY(!obs_display_enabled(display->GetDisplay()));
        QVERIFY(display->resizeScreen()->isVisible());
        obs_source_set_capture_valid(source, false, 2);
        QCoreApplication::processEvents();
        const QString tip = GetSourceErrorTip("tvc_image_kind", 2);
        QVERIFY(!tip.isEmpty());
        QCOMPARE(display->messageLabel()->text(), tip);
        QVERIFY(!display->messageLabel()->isVisible());

        display->endResizeSlot();
        QVERIFY(obs_display_enabled(display->GetDisplay()));
        QVERIFY(!display->resizeScreen()->isVisible());
        QVERIFY(display->messageLabel()->isVisible());

        // The source recovers: the tip goes.
        obs_source_set_capture_valid(source, true, 0);
        QTRY_VERIFY(!display->messageLabel()->isVisible());
        signal_handler_disconnect(obs_source_get_signal_handler(source), "capture_state",
                                  TVCQTDisplay::SourceCaptureState, display);
    }

    // A display in a dock the user floats and docks again through its title bar keeps drawing:
    // the source's colour is read back from the display's X window each time.
    void dockFloatedByTheUserStillShowsItsSource()
    {
        QVERIFY2(tvc::test::hasXdotool(), "xdotool is not installed");
        OBSSourceAutoRelease color = redSource();
        QMainWindow window;
        window.resize(500, 400);
        window.setCentralWidget(new QWidget(&window));
        auto *dock = new QDockWidget(QStringLiteral("Display"), &window);
        dock->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
        auto *display = new TVCQTDisplay(dock);
        display->setMinimumSize(160, 120);
        dock->setWidget(display);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        drawOnEveryDisplay(display, color);
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        QVERIFY(tvc::test::waitFor([&] { return centrePixel(display) == 0xFF0000; }));

        // A double click on the dock's title bar floats it, a second one docks it again.
        const auto title = [dock]() { return dock->mapToGlobal(QPoint(dock->width() / 2, 8)); };
        const auto toggleFloating = [&](bool floating) { return tvc::test::toggleDockFloating(dock, title, floating); };
        QVERIFY(toggleFloating(true));
        QVERIFY(tvc::test::waitFor([&] { return dock->isVisible(); }));
        QVERIFY(tvc::test::waitForWindowExposed(dock));
        QVERIFY(tvc::test::waitFor([&] { return centrePixel(display) == 0xFF0000; }));
        QVERIFY(toggleFloating(false));
        QVERIFY(tvc::test::waitFor([&] { return centrePixel(display) == 0xFF0000; }));
    }

    // A holder taken out as a window of its own and put back: Qt replaces the display's native
    // window. The libobs display goes before the old X window, a new one is made on the new
    // window with DisplayCreated again, and the owner's drawing is back on screen.
    void replacedNativeWindowGetsANewDisplay()
    {
        OBSSourceAutoRelease color = redSource();
        QWidget window;
        window.resize(400, 300);
        auto *holder = new QWidget(&window);
        holder->resize(200, 150);
        auto *display = new TVCQTDisplay(holder);
        display->resize(160, 120);
        drawOnEveryDisplay(display, color);
        QSignalSpy created(display, &TVCQTDisplay::DisplayCreated);
        window.show();
        QVERIFY(tvc::test::waitFor([&] { return created.count() == 1; }));
        QVERIFY(tvc::test::waitFor([&] { return centrePixel(display) == 0xFF0000; }));

        holder->setWindowFlags(Qt::Window);
        holder->show();
        QVERIFY(tvc::test::waitForWindowExposed(holder));
        const WId before = display->winId();
        bool goneFirst = false;
        connect(display->windowHandle(), &QObject::destroyed, this,
                [&goneFirst, display]() { goneFirst = display->GetDisplay() == nullptr; });
        holder->setWindowFlags(Qt::Widget);
        holder->show();
        QVERIFY(goneFirst);
        // Qt leaves the native child hidden after the move; its owner shows it again.
        display->show();
        QVERIFY(tvc::test::waitFor([&] { return created.count() == 2 && display->GetDisplay(); }));
        QVERIFY(display->winId() != before);
        QVERIFY(tvc::test::waitFor([&] { return centrePixel(display) == 0xFF0000; }));
    }
};

TVC_TEST_MAIN_STUDIO(TestDisplay)
#include "tst_display.moc"

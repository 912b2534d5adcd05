// The editable preview over real libobs on X11, driven through Qt events: click and rectangle
// selection, moving, resizing and cropping by the handles, the lock, an item removed during a
// drag, snapping, the overlays read back from the window's pixels, and zoom and scrolling.
#include "GlReadPixels.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "obs-ext.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

Q_DECLARE_METATYPE(ItemHandle)

namespace {

constexpr int kCanvasCX = 320;
constexpr int kCanvasCY = 180;

OBSSourceAutoRelease colour(const char *name, uint32_t abgr, int cx, int cy)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "color", abgr);
    obs_data_set_int(settings, "width", cx);
    obs_data_set_int(settings, "height", cy);
    return obs_source_create("color_source_v3", name, settings, nullptr);
}

vec2 v(float x, float y)
{
    vec2 point;
    vec2_set(&point, x, y);
    return point;
}

config_t *global()
{
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

bool near(QRgb pixel, QRgb expected, int tolerance = 24)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance && std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

const QRgb kYellow = qRgb(239, 252, 53);
const QRgb kCropRed = qRgb(195, 65, 81);

// The preview's draw callback, and when asked, the pixels of the very frame that began after the
// request, read back before it is shown.
struct FrameReader {
    TVCBasic *main = nullptr;
    tvc::test::ReadPixels readPixels = nullptr;
    std::atomic<bool> pending{false};
    QImage image;

    static void draw(void *param, uint32_t cx, uint32_t cy)
    {
        auto *reader = static_cast<FrameReader *>(param);
        const bool requested = reader->pending.load();
        TVCBasic::DrawPreview(reader->main, cx, cy);
        if (!requested)
            return;
        // GL_RGBA, GL_UNSIGNED_BYTE, bottom row first.
        QImage image(int(cx), int(cy), QImage::Format_RGBA8888);
        reader->readPixels(0, 0, int(cx), int(cy), 0x1908, 0x1401, image.bits());
        reader->image = image.mirrored();
        reader->pending = false;
    }
};

// The preview's draw callback and, when asked, the pixels of the next frame whose overlays came
// from the texture made of them (NextFromTexture), or of the next frame that drew them as they
// are and of the texture's frame right after it (Pair).
struct CachedFrameReader {
    enum Mode { Idle, NextFromTexture, Pair };
    TVCBasic *main = nullptr;
    TVCBasicPreview *preview = nullptr;
    tvc::test::ReadPixels readPixels = nullptr;
    std::atomic<int> mode{Idle};
    bool haveDirect = false;
    QImage direct;
    QImage cached;

    static void draw(void *param, uint32_t cx, uint32_t cy)
    {
        auto *reader = static_cast<CachedFrameReader *>(param);
        TVCBasic::DrawPreview(reader->main, cx, cy);
        const int mode = reader->mode.load();
        if (mode == Idle)
            return;
        const bool fromTexture = reader->preview->OverlaysFromTexture();
        if (fromTexture && mode == Pair && !reader->haveDirect)
            return;
        if (!fromTexture && mode == NextFromTexture)
            return;
        QImage image(int(cx), int(cy), QImage::Format_RGBA8888);
        reader->readPixels(0, 0, int(cx), int(cy), 0x1908, 0x1401, image.bits());
        if (!fromTexture) {
            reader->direct = image.mirrored();
            reader->haveDirect = true;
            return;
        }
        reader->cached = image.mirrored();
        reader->haveDirect = false;
        reader->mode = Idle;
    }
};

// The largest difference of one channel between two frames of one size, or 256. Pixels the first
// frame left unwritten (read as zero where the window had not yet grown to the display's new size)
// are left out.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (p[x] == 0)
                continue;
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p[x] >> shift) & 0xff) - int((q[x] >> shift) & 0xff)));
        }
    }
    return largest;
}

// The main texture alone where the preview puts it, drawn by libobs (1) or by the preview's own
// form (2) in the next frame, and that frame's pixels.
struct TextureReader {
    TVCBasic *main = nullptr;
    tvc::test::ReadPixels readPixels = nullptr;
    std::atomic<int> pending{0};
    bool plainDrawn = false;
    QImage image;

    static void draw(void *param, uint32_t cx, uint32_t cy)
    {
        auto *reader = static_cast<TextureReader *>(param);
        const int mode = reader->pending.load();
        obs_video_info ovi;
        if (!mode || !obs_get_video_info(&ovi))
            return;
        const TVCBasic::PreviewGeometry geometry = reader->main->previewGeometrySnapshot();
        gs_viewport_push();
        gs_projection_push();
        gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
        gs_set_viewport(geometry.x, geometry.y, int(float(ovi.base_width) * geometry.scale),
                        int(float(ovi.base_height) * geometry.scale));
        if (mode == 1)
            obs_render_main_texture_src_color_only();
        else
            reader->plainDrawn = reader->main->DrawMainTexturePlain();
        gs_projection_pop();
        gs_viewport_pop();
        QImage image(int(cx), int(cy), QImage::Format_RGBA8888);
        reader->readPixels(0, 0, int(cx), int(cy), 0x1908, 0x1401, image.bits());
        reader->image = image.mirrored();
        reader->pending = 0;
    }
};

} // namespace

class tst_editable_preview : public QObject {
    Q_OBJECT

    QWidget *host = nullptr;
    TVCBasic *main = nullptr;
    OBSSourceAutoRelease sceneSource;
    obs_scene_t *scene = nullptr;

    TVCBasicPreview *preview() const { return main->form()->preview; }
    // Hovers the item, or nothing once it is hovered.
    std::function<void()> hoverToggle(obs_sceneitem_t *item)
    {
        return [this, item] {
            std::lock_guard<std::mutex> lock(preview()->selectionMutex());
            std::vector<OBSSceneItem> &hovered = preview()->hoveredItems();
            if (hovered.empty())
                hovered.push_back(OBSSceneItem(item));
            else
                hovered.clear();
        };
    }

    obs_sceneitem_t *add(const char *name, float x, float y, int cx = 40, int cy = 40, uint32_t abgr = 0xff800000)
    {
        OBSSourceAutoRelease source = colour(name, abgr, cx, cy);
        obs_sceneitem_t *item = obs_scene_add(scene, source);
        vec2 pos = v(x, y);
        obs_sceneitem_set_pos(item, &pos);
        return item;
    }

    obs_sceneitem_t *find(const char *name) const
    {
        obs_sceneitem_t *item = obs_scene_find_source_recursive(scene, name);
        if (!item)
            qWarning("no item %s", name);
        return item;
    }

    static vec2 pos(obs_sceneitem_t *item)
    {
        vec2 p;
        obs_sceneitem_get_pos(item, &p);
        return p;
    }

    static vec2 scale(obs_sceneitem_t *item)
    {
        vec2 s;
        obs_sceneitem_get_scale(item, &s);
        return s;
    }

    QStringList selectedNames() const
    {
        QStringList names;
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                if (obs_sceneitem_selected(item))
                    *static_cast<QStringList *>(param) << obs_source_get_name(obs_sceneitem_get_source(item));
                return true;
            },
            &names);
        names.sort();
        return names;
    }

    void selectOnly(std::initializer_list<obs_sceneitem_t *> items)
    {
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *) {
                obs_sceneitem_select(item, false);
                return true;
            },
            nullptr);
        for (obs_sceneitem_t *item : items)
            obs_sceneitem_select(item, true);
    }

    // The widget point of a canvas point, as the main window lays the canvas out.
    QPointF at(float x, float y) const
    {
        const float ratio = float(main->devicePixelRatioF());
        const float s = main->previewScaleValue();
        return QPointF((x * s + float(main->previewPosX())) / ratio, (y * s + float(main->previewPosY())) / ratio);
    }

    void send(QEvent::Type type, const QPointF &point, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, point, preview()->mapToGlobal(point.toPoint()), button, buttons, modifiers);
        QApplication::sendEvent(preview(), &event);
    }

    // A left drag along the canvas points, in one move per point.
    void drag(const vec2 &from, std::initializer_list<vec2> path, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const std::function<void()> &beforeRelease = {})
    {
        send(QEvent::MouseButtonPress, at(from.x, from.y), Qt::LeftButton, Qt::LeftButton, modifiers);
        vec2 last = from;
        for (const vec2 &point : path) {
            send(QEvent::MouseMove, at(point.x, point.y), Qt::NoButton, Qt::LeftButton, modifiers);
            last = point;
        }
        if (beforeRelease)
            beforeRelease();
        send(QEvent::MouseButtonRelease, at(last.x, last.y), Qt::LeftButton, Qt::NoButton, modifiers);
    }

    void click(const vec2 &point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        drag(point, {}, modifiers);
    }

    void wheel(int dx, int dy)
    {
        const QPointF point(20, 20);
        QWheelEvent event(point, preview()->mapToGlobal(point.toPoint()), QPoint(), QPoint(dx, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview(), &event);
    }

    void fixedScale(float amount)
    {
        preview()->SetFixedScaling(true);
        preview()->SetScrollingOffset(0.0f, 0.0f);
        preview()->SetScalingLevel(0);
        preview()->SetScalingAmount(amount);
        emit preview()->DisplayResized();
    }

    void setSnapping(bool enabled, bool screen = true, bool centre = false, bool source = true)
    {
        config_set_bool(global(), "BasicWindow", "SnappingEnabled", enabled);
        config_set_bool(global(), "BasicWindow", "ScreenSnapping", screen);
        config_set_bool(global(), "BasicWindow", "CenterSnapping", centre);
        config_set_bool(global(), "BasicWindow", "SourceSnapping", source);
    }

    QImage grab() const
    {
        preview()->window()->raise();
        QCoreApplication::processEvents();
        return preview()->screen()->grabWindow(preview()->winId()).toImage();
    }

    // The display pixel of a canvas point.
    QPoint pixel(float x, float y) const
    {
        return QPoint(main->previewPosX() + int(std::lround(x * main->previewScaleValue())),
                      main->previewPosY() + int(std::lround(y * main->previewScaleValue())));
    }

    static bool anyNear(const QImage &image, const QRect &area, QRgb colour)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.rect().contains(x, y) && near(image.pixel(x, y), colour))
                    return true;
        return false;
    }

    // The display draws with draw(param) in place of the preview's callback until the guard goes.
    auto drawInstead(void (*draw)(void *, uint32_t, uint32_t), void *param)
    {
        obs_display_t *display = preview()->GetDisplay();
        obs_display_remove_draw_callback(display, TVCBasic::DrawPreview, main);
        obs_display_add_draw_callback(display, draw, param);
        return qScopeGuard([this, display, draw, param] {
            obs_display_remove_draw_callback(display, draw, param);
            obs_display_add_draw_callback(display, TVCBasic::DrawPreview, main);
        });
    }

    // Waits until a drawn frame satisfies the check (frames follow changes a little later, and
    // llvmpipe draws slowly on a busy machine).
    bool frameShows(const std::function<bool(const QImage &)> &check)
    {
        return tvc::test::waitFor([&] { return check(grab()); }, tvc::test::kNoTimeLimit);
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(tvc::test::treePath(TVC_RUNTIME_DIR));
        auto *app = static_cast<TVCApp *>(qApp);
        for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(app->InitGlobalConfig());
        config_set_string(app->GlobalConfig(), "Basic", "ProfileDir", "Untitled");
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QVERIFY(tvc::test::loadStockModule("image-source"));

        host = new QWidget;
        host->resize(900, 700);
        main = new TVCBasic(host, TVCDpiHelper());
        auto *layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(main);
        QVERIFY(main->InitBasicConfig());
        config_set_uint(main->GetProfileConfig(), "Video", "BaseCX", kCanvasCX);
        config_set_uint(main->GetProfileConfig(), "Video", "BaseCY", kCanvasCY);
        config_set_uint(main->GetProfileConfig(), "Video", "OutputCX", kCanvasCX);
        config_set_uint(main->GetProfileConfig(), "Video", "OutputCY", kCanvasCY);
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        main->InitPrimitives();

        sceneSource = obs_source_create("scene", "Editing Scene", nullptr, nullptr);
        scene = obs_scene_from_source(sceneSource);
        main->SetCurrentScene(sceneSource);
        host->show();
        QVERIFY(tvc::test::waitForWindowExposed(host));
        QVERIFY(tvc::test::waitFor([&] { return preview()->GetDisplay() != nullptr; }, tvc::test::kNoTimeLimit));
    }

    void cleanupTestCase()
    {
        delete host;
        host = nullptr;
        main = nullptr;
        scene = nullptr;
        sceneSource = nullptr;
        obs_set_output_source(0, nullptr);
        tvc::test::shutdownObs();
    }

    void init()
    {
        tvc::test::emptyTestScene(scene);
        preview()->SetLocked(false);
        setSnapping(false);
        for (const char *key : {"OverflowHidden", "OverflowAlwaysVisible", "OverflowSelectionHidden"})
            config_set_bool(global(), "BasicWindow", key, false);
        fixedScale(1.0f);
        QCOMPARE(main->previewScaleValue(), 1.0f);
    }

    // ---- selection

    void clicksCycleThroughAStack()
    {
        // Three items over (90, 90): a plain one, a rotated one, and one inside a group on top.
        obs_sceneitem_t *bottom = add("bottom", 40, 40, 100, 100);
        obs_sceneitem_t *rotated = add("rotated", 90, 40, 100, 100);
        obs_sceneitem_set_rot(rotated, 45.0f);
        obs_sceneitem_t *grouped = add("grouped", 60, 60, 100, 100);
        obs_sceneitem_t *group = obs_scene_insert_group(scene, "group", &grouped, 1);
        QVERIFY(group);

        const vec2 point = v(90, 90);
        for (const char *expected : {"group", "rotated", "bottom", "group"}) {
            click(point);
            QCOMPARE(selectedNames(), QStringList {expected});
        }

        // Ctrl toggles the top item alone and keeps the rest.
        selectOnly({bottom, rotated});
        click(point, Qt::ControlModifier);
        QCOMPARE(selectedNames(), (QStringList {"bottom", "group", "rotated"}));
        click(point, Qt::ControlModifier);
        QCOMPARE(selectedNames(), (QStringList {"bottom", "rotated"}));
    }

    void dragOfAnUnselectedItemSelectsAndMovesItAlone()
    {
        obs_sceneitem_t *a = add("a", 40, 40, 100, 100);
        obs_sceneitem_t *b = add("b", 200, 40);
        selectOnly({b});
        drag(v(60, 60), {v(70, 65), v(100, 80)});
        QCOMPARE(selectedNames(), QStringList {"a"});
        QCOMPARE(pos(a).x, 80.0f);
        QCOMPARE(pos(a).y, 60.0f);
        QCOMPARE(pos(b).x, 200.0f);
    }

    void lostReleaseEndsThePress()
    {
        obs_sceneitem_t *item = add("item", 40, 40, 100, 100);
        send(QEvent::MouseButtonPress, at(60, 60), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, at(70, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(pos(item).x, 50.0f);
        // The button went up elsewhere: the next move ends the press there.
        send(QEvent::MouseMove, at(90, 60), Qt::NoButton, Qt::NoButton);
        QVERIFY(!preview()->IsMouseDown());
        send(QEvent::MouseMove, at(120, 60), Qt::NoButton, Qt::NoButton);
        QCOMPARE(pos(item).x, 50.0f);
        QCOMPARE(selectedNames(), QStringList {"item"});
    }

    void rectangleSelection_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        // a and b are selected before; the rectangle covers b and c.
        QTest::newRow("plain: what it covers") << int(Qt::NoModifier) << QStringList {"b", "c"};
        QTest::newRow("shift: added") << int(Qt::ShiftModifier) << QStringList {"a", "b", "c"};
        QTest::newRow("ctrl: toggled") << int(Qt::ControlModifier) << QStringList {"a", "c"};
        QTest::newRow("alt: removed") << int(Qt::AltModifier) << QStringList {"a"};
    }

    void rectangleSelection()
    {
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        obs_sceneitem_t *a = add("a", 20, 20);
        obs_sceneitem_t *b = add("b", 100, 20);
        add("c", 180, 20);
        selectOnly({a, b});
        bool hovered = false;
        drag(v(90, 10), {v(150, 50), v(230, 70)}, Qt::KeyboardModifiers(modifiers), [&] {
            hovered = preview()->IsSelectionBox() && preview()->hoveredItemsCopy().size() == 2;
        });
        QVERIFY(hovered);
        QCOMPARE(selectedNames(), expected);
        QVERIFY(!preview()->IsSelectionBox());
    }

    // ---- handles

    void resizeByHandles_data()
    {
        QTest::addColumn<ItemHandle>("handle");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("bounds");
        QTest::addColumn<QPointF>("expectedScale");
        QTest::addColumn<QPointF>("expectedBounds");
        QTest::addColumn<QPointF>("expectedPos");
        // A 100 x 50 item at (100, 60), aligned top-left.
        QTest::newRow("corner keeps the aspect") << ItemHandle::BottomRight << QPointF(240, 150) << false << false
                                                 << QPointF(1.8, 1.8) << QPointF(0, 0) << QPointF(100, 60);
        QTest::newRow("corner with shift is free") << ItemHandle::BottomRight << QPointF(240, 150) << true << false
                                                   << QPointF(1.4, 1.8) << QPointF(0, 0) << QPointF(100, 60);
        QTest::newRow("top-left moves the item") << ItemHandle::TopLeft << QPointF(70, 50) << false << false
                                                 << QPointF(1.3, 1.3) << QPointF(0, 0) << QPointF(70, 45);
        QTest::newRow("top-left with shift") << ItemHandle::TopLeft << QPointF(70, 50) << true << false
                                             << QPointF(1.3, 1.2) << QPointF(0, 0) << QPointF(70, 50);
        QTest::newRow("right edge keeps the aspect") << ItemHandle::CenterRight << QPointF(260, 85) << false << false
                                                     << QPointF(1.6, 1.6) << QPointF(0, 0) << QPointF(100, 60);
        QTest::newRow("right edge with shift") << ItemHandle::CenterRight << QPointF(260, 85) << true << false
                                               << QPointF(1.6, 1.0) << QPointF(0, 0) << QPointF(100, 60);
        QTest::newRow("top edge") << ItemHandle::TopCenter << QPointF(150, 40) << false << false << QPointF(1.4, 1.4)
                                  << QPointF(0, 0) << QPointF(100, 40);
        QTest::newRow("bounds: corner is free") << ItemHandle::BottomRight << QPointF(240, 150) << false << true
                                                << QPointF(1, 1) << QPointF(140, 90) << QPointF(100, 60);
        QTest::newRow("bounds: shift keeps the aspect") << ItemHandle::BottomRight << QPointF(240, 150) << true << true
                                                        << QPointF(1, 1) << QPointF(180, 90) << QPointF(100, 60);
        QTest::newRow("bounds: past the opposite corner") << ItemHandle::TopLeft << QPointF(260, 150) << false << true
                                                          << QPointF(1, 1) << QPointF(60, 40) << QPointF(200, 110);
    }

    void resizeByHandles()
    {
        QFETCH(ItemHandle, handle);
        QFETCH(QPointF, to);
        QFETCH(bool, shift);
        QFETCH(bool, bounds);
        QFETCH(QPointF, expectedScale);
        QFETCH(QPointF, expectedBounds);
        QFETCH(QPointF, expectedPos);
        obs_sceneitem_t *item = add("item", 100, 60, 100, 50);
        if (bounds) {
            obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_STRETCH);
            vec2 size = v(100, 50);
            obs_sceneitem_set_bounds(item, &size);
        }
        selectOnly({item});
        const uint32_t code = uint32_t(handle);
        const vec2 from = v((code & 1) ? 100.0f : (code & 2) ? 200.0f : 150.0f,
                            (code & 4) ? 60.0f : (code & 8) ? 110.0f : 85.0f);
        drag(from, {v(float(to.x()), float(to.y()))}, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(pos(item).x, float(expectedPos.x()));
        QCOMPARE(pos(item).y, float(expectedPos.y()));
        QVERIFY2(qFuzzyCompare(scale(item).x, float(expectedScale.x()))
                     && qFuzzyCompare(scale(item).y, float(expectedScale.y())),
                 qPrintable(QStringLiteral("scale %1 %2").arg(scale(item).x).arg(scale(item).y)));
        if (bounds) {
            vec2 size;
            obs_sceneitem_get_bounds(item, &size);
            QCOMPARE(size.x, float(expectedBounds.x()));
            QCOMPARE(size.y, float(expectedBounds.y()));
        }
        QCOMPARE(selectedNames(), QStringList {"item"});
    }

    void handleReach()
    {
        // Corners 4 px apart: the higher item's handle wins although the lower one's is nearer.
        obs_sceneitem_t *lower = add("lower", 60, 60, 40, 40);
        obs_sceneitem_t *higher = add("higher", 104, 60, 40, 40);
        selectOnly({lower, higher});
        drag(v(101, 100), {v(101, 120)}, Qt::ShiftModifier);
        QCOMPARE(scale(lower).y, 1.0f);
        QCOMPARE(scale(higher).y, 1.5f);

        // Within 6 logical pixels outside a corner still grabs it; beyond, the press moves nothing.
        const float reach = 6.0f * float(main->devicePixelRatioF()) / main->previewScaleValue();
        obs_sceneitem_remove(lower);
        vec2 place = v(104, 60);
        vec2 unscaled = v(1, 1);
        obs_sceneitem_set_pos(higher, &place);
        obs_sceneitem_set_scale(higher, &unscaled);
        drag(v(144 + 0.8f * reach, 100), {v(164, 100)}, Qt::ShiftModifier);
        QCOMPARE(scale(higher).x, 1.5f);
        selectOnly({higher});
        drag(v(164 + 1.2f * reach, 100), {v(190, 100)}, Qt::ShiftModifier);
        QCOMPARE(scale(higher).x, 1.5f);

        // An item locked in libobs offers no handle and does not move.
        selectOnly({higher});
        obs_sceneitem_set_locked(higher, true);
        drag(v(164, 100), {v(184, 110)}, Qt::ShiftModifier);
        QCOMPARE(scale(higher).x, 1.5f);
        QCOMPARE(pos(higher).x, 104.0f);
    }

    void hoverFollowsThePointer()
    {
        obs_sceneitem_t *item = add("item", 100, 50, 64, 64);
        send(QEvent::MouseMove, at(120, 70), Qt::NoButton, Qt::NoButton);
        QCOMPARE(preview()->hoveredItemsCopy().front().Get(), item);
        const QRgb hoverBlue = qRgb(0, 145, 255);
        // The X pointer of the shared server may cross the window meanwhile: the move is sent again.
        QVERIFY(frameShows([&](const QImage &image) {
            send(QEvent::MouseMove, at(120, 70), Qt::NoButton, Qt::NoButton);
            return near(image.pixel(pixel(100, 65)), hoverBlue);
        }));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(preview(), &leave);
        QVERIFY(preview()->hoveredItemsCopy().empty());
        QVERIFY(frameShows([&](const QImage &image) { return !near(image.pixel(pixel(100, 65)), hoverBlue); }));
    }

    void altDragCrops_data()
    {
        QTest::addColumn<ItemHandle>("handle");
        QTest::addColumn<int>("startLeft");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRect>("expectedCrop"); // left, top, right, bottom
        QTest::addColumn<QPointF>("expectedPos");
        // A 100 x 50 item at (100, 60), its left crop as given.
        QTest::newRow("right edge far left keeps two pixels") << ItemHandle::CenterRight << 0 << QPointF(20, 85)
                                                              << QRect(0, 0, 98, 0) << QPointF(100, 60);
        QTest::newRow("right edge past the source") << ItemHandle::CenterRight << 0 << QPointF(300, 85)
                                                    << QRect(0, 0, 0, 0) << QPointF(100, 60);
        QTest::newRow("cropped left edge uncropped, not beyond") << ItemHandle::CenterLeft << 10 << QPointF(20, 85)
                                                                 << QRect(0, 0, 0, 0) << QPointF(90, 60);
        QTest::newRow("bottom edge up") << ItemHandle::BottomCenter << 0 << QPointF(150, 90)
                                        << QRect(0, 0, 0, 20) << QPointF(100, 60);
    }

    void altDragCrops()
    {
        QFETCH(ItemHandle, handle);
        QFETCH(int, startLeft);
        QFETCH(QPointF, to);
        QFETCH(QRect, expectedCrop);
        QFETCH(QPointF, expectedPos);
        obs_sceneitem_t *item = add("item", 100, 60, 100, 50);
        obs_sceneitem_crop crop = {startLeft, 0, 0, 0};
        obs_sceneitem_set_crop(item, &crop);
        selectOnly({item});
        const uint32_t code = uint32_t(handle);
        const float width = 100.0f - float(startLeft);
        const vec2 from = v((code & 1) ? 100.0f : (code & 2) ? 100.0f + width : 100.0f + width / 2.0f,
                            (code & 4) ? 60.0f : (code & 8) ? 110.0f : 85.0f);
        drag(from, {v(float(to.x()), float(to.y()))}, Qt::AltModifier);
        obs_sceneitem_get_crop(item, &crop);
        QCOMPARE(QRect(crop.left, crop.top, crop.right, crop.bottom), expectedCrop);
        QCOMPARE(pos(item).x, float(expectedPos.x()));
        QCOMPARE(pos(item).y, float(expectedPos.y()));
    }

    void groupBoundsFollowAtTheRelease()
    {
        obs_sceneitem_t *child = add("child", 40, 40, 40, 40);
        obs_sceneitem_t *other = add("other", 100, 40, 40, 40);
        obs_sceneitem_t *items[] = {child, other};
        obs_sceneitem_t *group = obs_scene_insert_group(scene, "group", items, 2);
        QVERIFY(group);
        obs_source_t *groupSource = obs_sceneitem_get_source(group);
        QTRY_COMPARE(obs_source_get_width(groupSource), 100u);
        const uint32_t widthBefore = 100;
        selectOnly({});
        obs_sceneitem_select(child, true);
        // The child's left edge, dragged left by 30: the group grows only when the drag ends.
        uint32_t widthDuring = 0;
        drag(v(40, 60), {v(25, 60), v(10, 60)}, Qt::ShiftModifier, [&] {
            // Once the child's new transform is in, the group still has its old size.
            QVERIFY(tvc::test::waitFor([&] {
                matrix4 box;
                obs_sceneitem_get_box_transform(child, &box);
                return std::fabs(box.x.x - 70.0f) < 0.01f;
            }, tvc::test::kNoTimeLimit));
            widthDuring = obs_source_get_width(groupSource);
        });
        QCOMPARE(widthDuring, widthBefore);
        QTRY_COMPARE(obs_source_get_width(groupSource), 130u);
        QCOMPARE(scale(child).x, 1.75f);
    }

    void lockedPreviewChangesNothing()
    {
        obs_sceneitem_t *item = add("item", 100, 60, 100, 50);
        preview()->SetLocked(true);
        drag(v(120, 80), {v(150, 100)});
        QCOMPARE(pos(item).x, 100.0f);
        QVERIFY(selectedNames().isEmpty());
        // The locked release ends the press: a later move is not taken for a lost release.
        QVERIFY(!preview()->IsMouseDown());
        selectOnly({item});
        drag(v(200, 110), {v(260, 140)});
        QCOMPARE(scale(item).x, 1.0f);
        preview()->SetLocked(false);
    }

    void itemRemovedDuringARectangleDrag()
    {
        add("stays", 20, 20);
        OBSSceneItem gone = add("gone", 100, 20);
        drag(v(10, 10), {v(100, 50), v(160, 70)}, Qt::NoModifier, [&] {
            QCOMPARE(preview()->hoveredItemsCopy().size(), size_t(2));
            obs_sceneitem_remove(gone);
        });
        QCOMPARE(selectedNames(), QStringList {"stays"});
        QVERIFY(!obs_sceneitem_selected(gone));
        const auto hovered = preview()->hoveredItemsCopy();
        QVERIFY(std::find(hovered.begin(), hovered.end(), gone.Get()) == hovered.end());
        QVERIFY(preview()->boxBaseItemsCopy().empty());
    }

    // ---- snapping

    void screenSnapping_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QPointF>("tl");
        QTest::addColumn<QPointF>("br");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("9 px from the left snaps") << 1.0f << false << QPointF(9, 50) << QPointF(49, 90) << QPointF(-9, 0);
        QTest::newRow("11 px does not") << 1.0f << false << QPointF(11, 50) << QPointF(51, 90) << QPointF(0, 0);
        QTest::newRow("right and bottom edges") << 1.0f << false << QPointF(270, 130) << QPointF(315, 172)
                                                << QPointF(5, 8);
        QTest::newRow("at half scale the reach is 20") << 0.5f << false << QPointF(19, 50) << QPointF(59, 90)
                                                       << QPointF(-19, 0);
        QTest::newRow("centre beats the edge") << 1.0f << true << QPointF(5, 50) << QPointF(311, 90) << QPointF(2, 0);
        QTest::newRow("about as wide as the canvas: no centre")
            << 1.0f << true << QPointF(12, 50) << QPointF(322, 90) << QPointF(-2, 0);
    }

    void screenSnapping()
    {
        QFETCH(float, scale);
        QFETCH(bool, centre);
        QFETCH(QPointF, tl);
        QFETCH(QPointF, br);
        QFETCH(QPointF, expected);
        fixedScale(scale);
        setSnapping(true, true, centre);
        const vec2 offset = preview()->ScreenSnapOffset(v(float(tl.x()), float(tl.y())), v(float(br.x()), float(br.y())));
        QCOMPARE(offset.x, float(expected.x()));
        QCOMPARE(offset.y, float(expected.y()));
        setSnapping(false);
        const vec2 off = preview()->ScreenSnapOffset(v(float(tl.x()), float(tl.y())), v(float(br.x()), float(br.y())));
        QCOMPARE(off.x, 0.0f);
    }

    void moveSnapping_data()
    {
        QTest::addColumn<bool>("screen");
        QTest::addColumn<float>("dx");
        QTest::addColumn<float>("expectedX");
        // The moved item is 40 wide at x 100; "left" ends at x 3, the group spans 150 to 220 with
        // a child starting at 200.
        QTest::newRow("canvas edge beats the item's edge") << true << -93.0f << 0.0f;
        QTest::newRow("the item's edge without screen snapping") << false << -93.0f << 3.0f;
        QTest::newRow("a child inside a group is no target") << true << 57.0f << 157.0f;
        QTest::newRow("the group's own edge is") << true << 115.0f << 220.0f;
    }

    void moveSnapping()
    {
        QFETCH(bool, screen);
        QFETCH(float, dx);
        QFETCH(float, expectedX);
        add("left", -37, 100);
        obs_sceneitem_t *c1 = add("c1", 150, 20, 20, 20);
        obs_sceneitem_t *c2 = add("c2", 200, 20, 20, 20);
        obs_sceneitem_t *children[] = {c1, c2};
        QVERIFY(obs_scene_insert_group(scene, "group", children, 2));
        obs_sceneitem_t *moved = add("moved", 100, 10, 40, 40);
        selectOnly({moved});
        setSnapping(true, screen);
        vec2 delta = v(dx, 0.0f);
        if (dx < 0)
            delta.y = 95.0f; // down beside "left"
        preview()->SnapMoveOffset(delta);
        QCOMPARE(100.0f + delta.x, expectedX);
    }

    // ---- overlays

    void overlaysOfASelection()
    {
        obs_sceneitem_t *one = add("one", 100, 50, 64, 64);
        obs_sceneitem_t *two = add("two", 220, 100, 30, 30);
        selectOnly({one});
        // The frame, a corner handle reaching outside the item, and the guide above its top middle.
        const auto frame = [&](const QImage &image) { return near(image.pixel(pixel(100, 65)), kYellow); };
        const auto handle = [&](const QImage &image) { return near(image.pixel(pixel(98, 48)), kYellow); };
        const auto guide = [&](const QImage &image) {
            return anyNear(image, QRect(pixel(132, 20) - QPoint(2, 0), QSize(5, 1)), kYellow);
        };
        QVERIFY(frameShows([&](const QImage &image) { return frame(image) && handle(image) && guide(image); }));
        // Eight handles: the bottom-right one too.
        QVERIFY(near(grab().pixel(pixel(165, 115)), kYellow));
        // The left guide runs to the canvas's left edge and stops there.
        QVERIFY(main->previewPosX() > 20);
        const auto leftGuide = [&](const QImage &image, float x) {
            return anyNear(image, QRect(pixel(x, 82) - QPoint(0, 2), QSize(1, 5)), kYellow);
        };
        QVERIFY(frameShows([&](const QImage &image) { return leftGuide(image, 40) && !leftGuide(image, -8); }));

        obs_sceneitem_select(two, true);
        QVERIFY(frameShows([&](const QImage &image) { return frame(image) && !guide(image); }));

        // Cropped left side in the crop colour, the others still yellow.
        selectOnly({one});
        obs_sceneitem_crop crop = {10, 0, 0, 0};
        obs_sceneitem_set_crop(one, &crop);
        QVERIFY(frameShows([&](const QImage &image) {
            return anyNear(image, QRect(pixel(100, 65) - QPoint(1, 0), QSize(3, 1)), kCropRed)
                   && anyNear(image, QRect(pixel(153, 65) - QPoint(1, 0), QSize(3, 1)), kYellow);
        }));

        // Nothing at all while locked.
        preview()->SetLocked(true);
        QVERIFY(frameShows([&](const QImage &image) { return !frame(image) && !handle(image) && !guide(image); }));
        preview()->SetLocked(false);
    }

    void overlaysFollowEveryChangeAtOnce()
    {
        FrameReader reader;
        reader.main = main;
        reader.readPixels = tvc::test::findReadPixels();
        QVERIFY(reader.readPixels);
        obs_display_t *display = preview()->GetDisplay();
        const auto restore = drawInstead(FrameReader::draw, &reader);
        // The first frame that began after the changes so far.
        const auto nextFrame = [&] {
            QCoreApplication::processEvents();
            reader.pending = true;
            return QTest::qWaitFor([&] { return !reader.pending.load(); }, 5000) ? reader.image : QImage();
        };
        const auto yellowAt = [&](const QImage &image, float x, float y) {
            return anyNear(image, QRect(pixel(x, y) - QPoint(1, 1), QSize(3, 3)), kYellow);
        };

        OBSSourceAutoRelease source = colour("moving", 0xff800000, 64, 64);
        obs_sceneitem_t *item = obs_scene_add(scene, source);
        vec2 at = v(100, 50);
        obs_sceneitem_set_pos(item, &at);
        add("other", 20, 120, 30, 30);
        selectOnly({item});
        QVERIFY(tvc::test::waitFor([&] { return yellowAt(nextFrame(), 100, 70); }, tvc::test::kNoTimeLimit));
        // libobs takes an item's new place and size as it next draws the scene.
        const auto boxIs = [&](float x, float width) {
            return tvc::test::waitFor([&] {
                matrix4 box;
                obs_sceneitem_get_box_transform(item, &box);
                return box.t.x == x && box.x.x == width;
            }, tvc::test::kNoTimeLimit);
        };

        // Moved: the frame's left side goes with it in the next frame.
        at = v(140, 50);
        obs_sceneitem_set_pos(item, &at);
        QVERIFY(boxIs(140, 64));
        QImage image = nextFrame();
        QVERIFY(yellowAt(image, 140, 70));
        QVERIFY(!yellowAt(image, 100, 70));

        // Scaled: the right side moves from 204 to 236.
        vec2 scaled = v(1.5f, 1.0f);
        obs_sceneitem_set_scale(item, &scaled);
        QVERIFY(boxIs(140, 96));
        image = nextFrame();
        QVERIFY(yellowAt(image, 236, 70));
        QVERIFY(!yellowAt(image, 204, 70));

        // Deselected, another selected, and back.
        selectOnly({});
        QVERIFY(!yellowAt(nextFrame(), 140, 70));
        selectOnly({find("other")});
        image = nextFrame();
        QVERIFY(!yellowAt(image, 140, 70));
        QVERIFY(yellowAt(image, 20, 124));
        selectOnly({item});
        image = nextFrame();
        QVERIFY(yellowAt(image, 140, 70));
        QVERIFY(!yellowAt(image, 20, 124));

        // The source grows.
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "width", 80);
        obs_source_update(source, settings);
        QVERIFY(boxIs(140, 120));
        image = nextFrame();
        QVERIFY(yellowAt(image, 260, 70));
        QVERIFY(!yellowAt(image, 236, 70));

        // Reaching past the display's right edge, the top side is cut there; a wider display shows
        // more of it at once.
        scaled = v(40.0f, 1.0f);
        obs_sceneitem_set_scale(item, &scaled);
        QVERIFY(boxIs(140, 3200));
        uint32_t width = 0;
        uint32_t height = 0;
        obs_display_size(display, &width, &height);
        const int oldWidth = int(width);
        const int top = pixel(200, 50).y();
        image = nextFrame();
        QCOMPARE(image.width(), oldWidth);
        QVERIFY(near(image.pixel(oldWidth - 1, top), kYellow));
        host->resize(host->width() + 200, host->height());
        QVERIFY(tvc::test::waitFor([&] {
            QCoreApplication::processEvents();
            obs_display_size(display, &width, &height);
            return int(width) >= oldWidth + 100
                   && int(width) == int(std::lround(preview()->width() * preview()->devicePixelRatioF()));
        }, tvc::test::kNoTimeLimit));
        // The window may publish the preview's new place a frame after the display took its size;
        // a cut left at the old edge would stay there in every frame.
        QVERIFY(tvc::test::waitFor([&] {
            image = nextFrame();
            return image.width() >= oldWidth + 100 && near(image.pixel(image.width() - 1, pixel(200, 50).y()), kYellow);
        }, tvc::test::kNoTimeLimit));
        host->resize(host->width() - 200, host->height());
    }

    // The frames are gathered again only when the scene's items changed: a change of any kind
    // shows in the drawn frames, a nudge by the arrow keys' slot and a group's child among them.
    void overlaysFollowEachKindOfChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<float>("left"); // where the frame's left side is after it; < 0: no frame
        QTest::newRow("nudged right") << "nudge" << 101.0f;
        QTest::newRow("moved by its transform") << "move" << 140.0f;
        QTest::newRow("locked") << "lock" << -1.0f;
        QTest::newRow("removed") << "remove" << -1.0f;
        QTest::newRow("hidden from the main view") << "invisible" << -1.0f;
        QTest::newRow("moved inside a group") << "group" << 140.0f;
    }

    void overlaysFollowEachKindOfChange()
    {
        QFETCH(QString, change);
        QFETCH(float, left);
        obs_sceneitem_t *item = add("changing", 100, 50, 64, 64);
        add("other", 20, 160, 30, 30);
        obs_sceneitem_t *group = nullptr;
        if (change == "group") {
            // A larger sibling from the canvas's corner keeps the group's bounds, and so its place
            // in the scene, where they are while the item moves.
            obs_sceneitem_t *sibling = add("sibling", 0, 0, 300, 170, 0xff004000);
            group = obs_scene_add_group2(scene, "holder", true);
            obs_sceneitem_group_add_item(group, sibling);
            obs_sceneitem_group_add_item(group, item);
            QVERIFY(obs_sceneitem_get_group(scene, item) == group);
        }
        selectOnly({});
        obs_sceneitem_select(item, true);
        const auto leftSideAt = [&](const QImage &image, float x) {
            return near(image.pixel(pixel(x, 70)), kYellow) && !near(image.pixel(pixel(x - 1.0f, 70)), kYellow);
        };
        QVERIFY(frameShows([&](const QImage &image) { return leftSideAt(image, 100); }));

        OBSSource source = obs_sceneitem_get_source(item);
        vec2 to = v(140, 50);
        if (change == "nudge") {
            preview()->setFocus();
            QVERIFY(QMetaObject::invokeMethod(main, "NudgeRight"));
        } else if (change == "move") {
            obs_sceneitem_set_pos(item, &to);
        } else if (change == "lock") {
            obs_sceneitem_set_locked(item, true);
        } else if (change == "remove") {
            obs_sceneitem_remove(item);
        } else if (change == "invisible") {
            obs_source_set_invisible_on_main_view(source, true);
        } else if (change == "group") {
            matrix4 transform;
            obs_sceneitem_get_draw_transform(group, &transform);
            to = v(140 - transform.t.x, 50 - transform.t.y);
            obs_sceneitem_set_pos(item, &to);
        }
        if (left < 0) {
            QVERIFY(frameShows([&](const QImage &image) { return !near(image.pixel(pixel(100, 70)), kYellow); }));
        } else {
            QVERIFY(frameShows([&](const QImage &image) { return leftSideAt(image, left); }));
            QVERIFY(!near(grab().pixel(pixel(100, 70)), kYellow));
        }
        obs_source_set_invisible_on_main_view(source, false);
    }

    // While nothing changes, the overlays come from a texture of them: after each kind of change
    // they are drawn as they are first, and the texture made of them next shows the very same
    // pixels, never the overlays before the change.
    void overlayTextureFollowsEachKindOfChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("item moved") << "move";
        QTest::newRow("item deselected") << "deselect";
        QTest::newRow("display resized") << "resize";
        QTest::newRow("scale changed") << "scale";
        QTest::newRow("overflow hidden") << "overflow";
    }

    void overlayTextureFollowsEachKindOfChange()
    {
        QFETCH(QString, change);
        obs_sceneitem_t *item = add("framed", 100, 50, 64, 64);
        // Reaching outside the canvas: its overflow pattern is part of the texture.
        obs_sceneitem_t *wide = add("wide", -40, 60, 80, 60);
        selectOnly({item, wide});
        CachedFrameReader reader;
        reader.main = main;
        reader.preview = preview();
        reader.readPixels = tvc::test::findReadPixels();
        QVERIFY(reader.readPixels);
        const auto restore = drawInstead(CachedFrameReader::draw, &reader);
        // The frame or frames of the mode where the check holds, the action taken once it is set.
        const auto read = [&](CachedFrameReader::Mode mode, const std::function<bool(const QImage &)> &check,
                              const std::function<void()> &action = {}) {
            return tvc::test::waitFor(
                [&] {
                    QCoreApplication::processEvents();
                    reader.haveDirect = false;
                    reader.mode = mode;
                    if (action)
                        action();
                    return QTest::qWaitFor([&] { return reader.mode.load() == CachedFrameReader::Idle; }, 5000)
                           && check(reader.cached);
                },
                10000);
        };
        const auto yellowLeftSideAt = [&](const QImage &image, float x) {
            return near(image.pixel(pixel(x, 70)), kYellow) && !near(image.pixel(pixel(x - 1.0f, 70)), kYellow);
        };
        const auto patterned = [&](const QImage &image) {
            const QRgb background = image.pixel(pixel(-20, 150));
            for (int y = pixel(-30, 70).y(); y <= pixel(-30, 110).y(); y += 2)
                for (int x = pixel(-30, 70).x(); x <= pixel(-5, 70).x(); x += 2)
                    if (!near(image.pixel(x, y), background, 6))
                        return true;
            return false;
        };
        QVERIFY(read(CachedFrameReader::NextFromTexture,
                     [&](const QImage &image) { return yellowLeftSideAt(image, 100) && patterned(image); }));

        uint32_t width = 0;
        uint32_t height = 0;
        obs_display_size(preview()->GetDisplay(), &width, &height);
        std::function<bool(const QImage &)> shows;
        if (change == "move") {
            const vec2 to = v(140, 50);
            obs_sceneitem_set_pos(item, &to);
            shows = [&](const QImage &image) { return yellowLeftSideAt(image, 140); };
        } else if (change == "deselect") {
            obs_sceneitem_select(item, false);
            shows = [&](const QImage &image) { return !near(image.pixel(pixel(100, 70)), kYellow); };
        } else if (change == "resize") {
            host->resize(host->width() + 200, host->height());
            shows = [&](const QImage &image) { return image.width() >= int(width) + 100 && yellowLeftSideAt(image, 100); };
        } else if (change == "scale") {
            fixedScale(1.5f);
            shows = [&](const QImage &image) {
                return main->previewScaleValue() == 1.5f && yellowLeftSideAt(image, 100);
            };
        } else if (change == "overflow") {
            config_set_bool(global(), "BasicWindow", "OverflowHidden", true);
            shows = [&](const QImage &image) { return !patterned(image) && yellowLeftSideAt(image, 100); };
        }
        // A texture left from before the change would never show it.
        QVERIFY(read(CachedFrameReader::NextFromTexture, shows));
        // Hovering a selected item changes what the overlays are gathered from, not their pixels:
        // the frame drawn of them then and the texture's frame after it are the same.
        const auto toggleHover = hoverToggle(wide);
        QVERIFY(read(CachedFrameReader::Pair, shows, toggleHover));
        QCOMPARE(largestDifference(reader.direct, reader.cached), 0);
        {
            std::lock_guard<std::mutex> lock(preview()->selectionMutex());
            preview()->hoveredItems().clear();
        }
        if (change == "resize")
            host->resize(host->width() - 200, host->height());
    }

    // The texture of standing overlays shows the very pixels the frames before it drew of them,
    // also where an edge of a frame or handle falls on the middle of a pixel row or column: the
    // selection does not jump by a pixel when a drag stops.
    void overlayTextureDrawsTheFramesPixels_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::newRow("whole pixels") << 1.0f << 30.0f << 30.0f;
        QTest::newRow("edges on the middle of pixels") << 1.5f << 31.0f << 31.0f;
        QTest::newRow("edges on the middle of pixels, scaled down") << 0.5f << 61.0f << 63.0f;
    }

    void overlayTextureDrawsTheFramesPixels()
    {
        QFETCH(float, scale);
        QFETCH(float, x);
        QFETCH(float, y);
        config_set_bool(global(), "BasicWindow", "OverflowHidden", true);
        fixedScale(scale);
        obs_sceneitem_t *item = add("framed", x, y, 64, 40);
        selectOnly({item});
        CachedFrameReader reader;
        reader.main = main;
        reader.preview = preview();
        reader.readPixels = tvc::test::findReadPixels();
        QVERIFY(reader.readPixels);
        const auto restore = drawInstead(CachedFrameReader::draw, &reader);
        // The item's left side at the scale asked for, and the item itself on the canvas (libobs
        // draws the canvas apart from the overlays, a frame or two later).
        const auto framed = [&](const QImage &image) {
            return main->previewScaleValue() == scale
                   && anyNear(image, QRect(pixel(x, y + 20.0f) - QPoint(2, 2), QSize(5, 5)), kYellow)
                   && near(image.pixel(pixel(x + 32.0f, y + 20.0f)), qRgb(0, 0, 128));
        };
        QVERIFY(frameShows(framed));
        // Hovering the selected item changes what the overlays are gathered from, not their
        // pixels: a frame drawn of them as they are, and the texture's frame right after it.
        const auto toggleHover = hoverToggle(item);
        QVERIFY(tvc::test::waitFor(
            [&] {
                QCoreApplication::processEvents();
                reader.haveDirect = false;
                reader.mode = CachedFrameReader::Pair;
                toggleHover();
                return QTest::qWaitFor([&] { return reader.mode.load() == CachedFrameReader::Idle; }, 5000)
                       && framed(reader.direct) && framed(reader.cached);
            },
            10000));
        QCOMPARE(largestDifference(reader.direct, reader.cached), 0);
        std::lock_guard<std::mutex> lock(preview()->selectionMutex());
        preview()->hoveredItems().clear();
    }

    void overflowPattern()
    {
        // Reaching 40 px left of the canvas: the pattern shows there over the grey background.
        obs_sceneitem_t *item = add("wide", -40, 60, 80, 60);
        QVERIFY(main->previewPosX() > 50);
        const QRect outside(pixel(-30, 70), pixel(-5, 110));
        const QRgb background = grab().pixel(pixel(-20, 150));
        const auto patterned = [&](const QImage &image) {
            for (int y = outside.top(); y <= outside.bottom(); y += 2)
                for (int x = outside.left(); x <= outside.right(); x += 2)
                    if (!near(image.pixel(x, y), background, 6))
                        return true;
            return false;
        };
        selectOnly({item});
        QVERIFY(frameShows(patterned));
        // The pattern stops at the canvas: the canvas's first column is the item's, the one
        // before it is not.
        const QRgb itemColour = qRgb(0, 0, 128);
        const auto seam = [&](const QImage &image) {
            const int x = main->previewPosX();
            for (int y = outside.top(); y <= outside.bottom(); y += 4)
                if (!near(image.pixel(x, y), itemColour) || near(image.pixel(x - 1, y), itemColour))
                    return false;
            return true;
        };
        QVERIFY(frameShows([&](const QImage &image) { return patterned(image) && seam(image); }));
        selectOnly({});
        QVERIFY(frameShows([&](const QImage &image) { return !patterned(image); }));
        config_set_bool(global(), "BasicWindow", "OverflowAlwaysVisible", true);
        QVERIFY(frameShows(patterned));
        config_set_bool(global(), "BasicWindow", "OverflowHidden", true);
        QVERIFY(frameShows([&](const QImage &image) { return !patterned(image); }));
    }

    // ---- the main texture

    // The preview draws the main texture without the display's sRGB writes. Scaled, so that the
    // picture is filtered, its pixels are libobs's own draw's within a level of rounding.
    void mainTextureAsLibobsDrawsIt()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Gradients in red and green, a one-pixel checker in blue.
        QImage picture(97, 61, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 255 / 96, y * 255 / 60, (x + y) % 2 ? 255 : 0));
        const QString file = folder.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(file));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "file", file.toUtf8().constData());
        OBSSourceAutoRelease image = obs_source_create("image_source", "picture", settings, nullptr);
        obs_sceneitem_t *item = obs_scene_add(scene, image);
        vec2 at = v(20, 10);
        obs_sceneitem_set_pos(item, &at);
        vec2 scaled = v(2.3f, 2.3f);
        obs_sceneitem_set_scale(item, &scaled);
        add("dark", 250, 40, 50, 50, 0xff102030);
        add("light", 200, 120, 60, 40, 0xffe0d0c0);
        QVERIFY(tvc::test::waitFor([&] { return obs_source_get_width(image) == 97; }, tvc::test::kNoTimeLimit));
        fixedScale(0.73f);

        TextureReader reader;
        reader.main = main;
        reader.readPixels = tvc::test::findReadPixels();
        QVERIFY(reader.readPixels);
        const auto restore = drawInstead(TextureReader::draw, &reader);
        const auto frame = [&](int mode) {
            QCoreApplication::processEvents();
            reader.pending = mode;
            return QTest::qWaitFor([&] { return !reader.pending.load(); }, 5000) ? reader.image : QImage();
        };
        // Once the picture is in the main texture and each way's frame shows the three items (a
        // frame of either can come before all of them are drawn).
        const QPoint inPicture = pixel(20 + 40 * 2.3f, 10 + 30 * 2.3f);
        const QPoint inDark = pixel(275, 65);
        const QPoint inLight = pixel(230, 140);
        const auto complete = [&](const QImage &image) {
            return !image.isNull() && qGreen(image.pixel(inPicture)) > 64 && near(image.pixel(inDark), qRgb(0x30, 0x20, 0x10))
                   && near(image.pixel(inLight), qRgb(0xc0, 0xd0, 0xe0));
        };
        QImage libobs;
        QVERIFY(tvc::test::waitFor([&] { return complete(libobs = frame(1)); }, tvc::test::kNoTimeLimit));
        QImage plain;
        QVERIFY(tvc::test::waitFor([&] { return complete(plain = frame(2)); }, tvc::test::kNoTimeLimit));
        QVERIFY(reader.plainDrawn);
        QCOMPARE(plain.size(), libobs.size());
        int worst = 0;
        QPoint where;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb a = plain.pixel(x, y);
                const QRgb b = libobs.pixel(x, y);
                const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                                 std::abs(qBlue(a) - qBlue(b))});
                if (difference > worst) {
                    worst = difference;
                    where = QPoint(x, y);
                }
            }
        }
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("%1 levels apart at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
    }

    // ---- zoom and scrolling

    void wheelZoomWhileSpaceIsHeld()
    {
        // The lock leaves zoom and scrolling alone.
        preview()->SetLocked(true);
        QSignalSpy resized(preview(), &TVCQTDisplay::DisplayResized);
        preview()->setFocus();
        QTest::keyPress(preview(), Qt::Key_Space);
        QVERIFY(preview()->IsScrollMode());
        for (int i = 0; i < 3; ++i)
            wheel(0, 120);
        QCOMPARE(preview()->GetScalingLevel(), 3);
        QCOMPARE(preview()->GetScalingAmount(), 1.423828125f);
        QCOMPARE(resized.count(), 3);
        for (int i = 0; i < 3; ++i)
            wheel(0, -120);
        QCOMPARE(preview()->GetScalingAmount(), 1.0f);

        // The pan position follows the zoom.
        preview()->SetScrollingOffset(100.0f, -40.0f);
        wheel(0, 120);
        QCOMPARE(preview()->GetScrollX(), 112.5f);
        QCOMPARE(preview()->GetScrollY(), -45.0f);
        preview()->SetScalingLevel(0);

        // A horizontal wheel never zooms; the level stays bounded.
        wheel(120, 0);
        wheel(120, 120);
        QCOMPARE(preview()->GetScalingLevel(), 0);
        for (int i = 0; i < 100; ++i)
            wheel(0, -120);
        QCOMPARE(preview()->GetScalingLevel(), -TVCBasicPreview::kMaxScalingLevel);
        QVERIFY(preview()->GetScalingAmount() > 0.0f);
        for (int i = 0; i < 200; ++i)
            wheel(0, 120);
        QCOMPARE(preview()->GetScalingLevel(), TVCBasicPreview::kMaxScalingLevel);

        // A scroll drag moves the canvas one for one.
        preview()->SetScalingLevel(0);
        preview()->SetScrollingOffset(0.0f, 0.0f);
        send(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(30, 25), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(30, 25), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(preview()->GetScrollX(), 20.0f);
        QCOMPARE(preview()->GetScrollY(), 15.0f);

        QTest::keyRelease(preview(), Qt::Key_Space);
        QVERIFY(!preview()->IsScrollMode());
        preview()->SetLocked(false);
        wheel(0, 120);
        QCOMPARE(preview()->GetScalingLevel(), 0);

        // Without fixed scaling Space does nothing.
        preview()->SetFixedScaling(false);
        QTest::keyPress(preview(), Qt::Key_Space);
        QVERIFY(!preview()->IsScrollMode());
        QTest::keyRelease(preview(), Qt::Key_Space);
    }
};

TVC_TEST_MAIN_STUDIO(tst_editable_preview)
#include "tst_editable_preview.moc"

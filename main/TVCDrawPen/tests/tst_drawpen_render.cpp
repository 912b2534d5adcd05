/*
 * Drives the drawing manager with synthetic mouse events and checks what comes out at three
 * places: the core's own image, the canvas texture the scene holds, and the program picture libobs
 * renders. A typical test draws, flushes so that the core has caught up, then polls the program
 * picture, which follows a frame or more later. One libobs session, scene and manager serve all
 * the tests, so init() puts tools, visibility and strokes back before each, and a test that
 * changes anything else restores it itself.
 */
#include "TVCDrawPenCore.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenGeometry.h"

#include "ObsSourceImage.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "obs-ext-canvas.h"
#include "obs-ext-filters.h"
#include "obs-ext-sources.h"

#include <QPainter>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <QtTest>

#include <obs.hpp>

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

TVCDrawPenDataMgr *mgr()
{
    return TVCDrawPenDataMgr::instance();
}

// The program picture as libobs last rendered it (RGBA over the scene's black).
QImage programPicture()
{
    // The image stays null when there is no main texture yet or its format is not one of the two
    // handled; programShows() takes that as not ready and polls again.
    QImage image;
    obs_enter_graphics();
    gs_texture_t *texture = obs_get_main_texture();
    const uint32_t w = texture ? gs_texture_get_width(texture) : 0, h = texture ? gs_texture_get_height(texture) : 0;
    const gs_color_format format = texture ? gs_texture_get_color_format(texture) : GS_UNKNOWN;
    if (w && h && (format == GS_RGBA || format == GS_BGRA)) {
        image = tvc::test::stagedImage(texture, format);
    } else if (texture) {
        qWarning("main texture %ux%u format %d", w, h, int(format));
    }
    obs_leave_graphics();
    return image;
}

void drag(const TVCDrawPenPoints &points)
{
    // Needs at least one point. The last one is sent twice, as the final move and as the release,
    // so the release adds no new position.
    mgr()->MousePressed(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        mgr()->MouseMoved(points[i]);
    mgr()->MouseReleased(points.back());
}

TVCDrawPenPoints lineOf(float x0, float y0, float x1, float y1, int steps = 12)
{
    TVCDrawPenPoints points;
    // Both ends are included, giving steps + 1 points: from x = 40 to 280 the default makes 13
    // points 20 px apart. The division needs steps above zero.
    for (int i = 0; i <= steps; ++i)
        points.push_back({x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps});
    return points;
}

bool flush()
{
    const std::shared_ptr<TVCDrawPenCore> core = mgr()->GetCore();
    return core && core->Flush();
}

} // namespace

class TstDrawPenRender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void penMatchesPainterCoverage();
    void highlighterOpacityOnceAfterRedraw();
    void glowPen();
    void hugeGlowStaysBounded();
    void rubberTakesTheOlderFirst();
    void movesCoalesce();
    void hideAndShow();
    void otherCanvasSizeRedraws();
    void adapterChangeClearsUndoably();
    void savedSceneHasNoTrace();
    void changedPartsMatchAFullRedraw_data();
    void changedPartsMatchAFullRedraw();
    void showsWhereverTheSceneIsDrawn_data();
    void showsWhereverTheSceneIsDrawn();

private:
    // Waits until the program picture shows what the core last showed at (x, y); with no window of
    // its own, as llvmpipe draws slowly on a busy machine.
    bool programShows(int x, int y, int r, int g, int b, int tolerance = 12);

    tvc::test::ObsTestStartup m_obs;
    OBSSceneAutoRelease m_scene;
};

bool TstDrawPenRender::programShows(int x, int y, int r, int g, int b, int tolerance)
{
    // The first matching picture ends the wait. A colour that does not come shows up as a test
    // that keeps waiting, not as a false result.
    return tvc::test::waitFor(
        [&] {
            const QImage picture = programPicture();
            return !picture.isNull() && tvc::test::near(picture.pixel(x, y), r, g, b, tolerance);
        },
        tvc::test::kNoTimeLimit);
}

void TstDrawPenRender::initTestCase()
{
    QVERIFY(m_obs.start());
    QCOMPARE(tvc::test::resetTestVideo(kWidth, kHeight), OBS_VIDEO_SUCCESS);
    m_scene = obs_scene_create("Drawing");
    // Channel 0 feeds the main texture, so this is what makes programPicture() see the scene.
    obs_set_output_source(0, obs_scene_get_source(m_scene));
    mgr()->AddScene(QStringLiteral("Drawing"));
    mgr()->OnVideoReset(kWidth, kHeight);
    mgr()->SetCurrentScene(m_scene);
    QVERIFY(mgr()->GetCore());
}

void TstDrawPenRender::init()
{
    // Qt runs this before each test function and each data row. The flush at the end matters:
    // without it, strokes of the previous test could still be on the canvas when the next one
    // starts looking.
    mgr()->ResetTools();
    mgr()->SetColorIndex(5); // white
    mgr()->SetVisible(true);
    mgr()->Clear();
    QVERIFY(flush());
}

void TstDrawPenRender::cleanupTestCase()
{
    // The manager lets go of the scene before the channel and m_scene do. Clearing m_scene by hand
    // is needed because its destructor would run only after libobs has been shut down.
    mgr()->Release();
    mgr()->ClearAll();
    obs_set_output_source(0, nullptr);
    m_scene = nullptr;
    tvc::test::shutdownObs();
    m_obs.stop();
}

void TstDrawPenRender::penMatchesPainterCoverage()
{
    // The same points go through the painter path and through the mouse path, and the two pictures
    // are compared by coverage instead of exact colour, which leaves room for different
    // antialiasing at the edges.
    const TVCDrawPenPoints points = {{40, 60}, {90, 100}, {150, 70}, {210, 120}, {280, 90}};
    QImage expected(int(kWidth), int(kHeight), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    tvc_drawpen_paint(painter, *tvc_drawpen_build_geometry(points, Pen, Arrow, 8), 0xFFFFFFFF, 8, true);
    painter.end();
    // Looks for a pixel well inside the stroke: with opaque pixels at y and y + 3, the one at y +
    // 1 is away from the soft edges. A null point can stand for "not found" because x starts at
    // 150.
    QPoint inside;
    for (int x = 150; x < 160 && inside.isNull(); ++x)
        for (int y = 0; y < int(kHeight) && inside.isNull(); ++y)
            if (qAlpha(expected.pixel(x, y)) == 255 && qAlpha(expected.pixel(x, y + 3)) == 255)
                inside = QPoint(x, y + 1);
    QVERIFY(!inside.isNull());

    drag(points);
    QVERIFY(flush());
    QVERIFY(programShows(inside.x(), inside.y(), 255, 255, 255));

    const QImage picture = programPicture();
    int covered = 0, mismatched = 0;
    for (int y = 0; y < int(kHeight); ++y) {
        for (int x = 0; x < int(kWidth); ++x) {
            // White over black makes the green channel of the program picture equal to coverage,
            // so it can be held against the painter's alpha at the same threshold.
            const bool want = qAlpha(expected.pixel(x, y)) > 160;
            const bool have = qGreen(picture.pixel(x, y)) > 160;
            covered += want;
            mismatched += want != have;
        }
    }
    QVERIFY(covered > 1500);
    // One pixel in twenty may differ: with 2000 covered pixels, fewer than 100. The minimum on
    // covered keeps an almost empty expectation from passing.
    QVERIFY2(mismatched < covered / 20, qPrintable(QStringLiteral("%1 of %2").arg(mismatched).arg(covered)));
}

void TstDrawPenRender::highlighterOpacityOnceAfterRedraw()
{
    // The expected greys follow from an opacity of 0.6 on white: one layer gives 0.6 * 255 = 153,
    // two layers give (1 - 0.4 * 0.4) * 255 = 214.
    mgr()->SetDrawType(Highlighter);
    mgr()->SetLineWidthIndex(4); // 18
    drag(lineOf(40, 90, 200, 90));
    drag(lineOf(120, 40, 120, 150));
    QVERIFY(flush());
    // Committed one by one, the crossing is see-through twice ...
    QVERIFY(programShows(120, 90, 214, 214, 214, 16));
    // ... and once after a full redraw, as a single stroke.
    mgr()->RequestRedrawAll();
    QVERIFY(flush());
    // 153 is 61 below the earlier 214, far outside the tolerance, so this wait cannot end on a
    // picture from before the redraw.
    QVERIFY(programShows(120, 90, 153, 153, 153));
    QVERIFY(programShows(60, 90, 153, 153, 153));
}

void TstDrawPenRender::glowPen()
{
    mgr()->SetDrawType(GlowPen);
    mgr()->SetColorIndex(3); // #6FD96F
    drag(lineOf(40, 90, 280, 90));
    QVERIFY(flush());
    QVERIFY(programShows(160, 90, 255, 255, 255)); // a white core ...
    const QImage picture = programPicture();
    // The core reaches 4 px from the line at row 90, so row 96 is 2 px past it and row 100 is 6 px
    // past it. Green has to lead red because the core itself is white and would pass a plain
    // brightness check.
    const QRgb glow = picture.pixel(160, 90 + 4 + 2); // ... glowing green 2 px beyond it
    QVERIFY2(qGreen(glow) > qRed(glow) + 10 && qGreen(glow) > 20, qPrintable(QString::number(glow, 16)));
    QCOMPARE(qGreen(picture.pixel(160, 90 + 4 + 6)), 0); // nothing past the range of 4
}

// A width far beyond the table's still renders in bounded time, its glow cut at the bound.
void TstDrawPenRender::hugeGlowStaysBounded()
{
    mgr()->SetDrawType(GlowPen);
    mgr()->SetColorIndex(3);
    // Half of 120 is 60, so the core ends at row 70. Row 90 is 20 px past that and still glows;
    // row 106 is 36 px past it, beyond the 32 px bound, and has to be exactly black.
    mgr()->SetLineWidth(120);
    drag(lineOf(20, 10, 300, 10));
    QVERIFY(flush());
    QVERIFY(programShows(160, 40, 255, 255, 255)); // the core: 60 px around the line
    const QImage picture = programPicture();
    QVERIFY(qGreen(picture.pixel(160, 10 + 60 + 20)) > 20); // the glow near the core ...
    QCOMPARE(qGreen(picture.pixel(160, 10 + 60 + 36)), 0);   // ... ends 32 px out
}

void TstDrawPenRender::rubberTakesTheOlderFirst()
{
    drag(lineOf(40, 90, 280, 90));
    mgr()->SetColorIndex(3);
    drag(lineOf(160, 20, 160, 160));
    QVERIFY(flush());
    const TVCDrawPenStrokes before = mgr()->GetStrokes();
    QCOMPARE(before.size(), size_t(2));

    mgr()->SetDrawType(Rubber);
    // (160, 90) lies on both strokes, yet the press may take only one. GetStrokes() lists the
    // older stroke first, so the survivor has to be the former back().
    mgr()->MousePressed({160, 90});
    QVERIFY(flush());
    TVCDrawPenStrokes left = mgr()->GetStrokes();
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(left.front().id, before.back().id);
    // Both probes lie away from the crossing, where only one of the two strokes can have coloured
    // the pixel.
    QVERIFY(programShows(60, 90, 0, 0, 0)); // the white line is gone, the green one stays
    QVERIFY(programShows(160, 40, 0x6F, 0xD9, 0x6F, 20));

    // The rest of the same gesture takes the stroke left underneath.
    mgr()->MouseMoved({160, 91});
    mgr()->MouseReleased({160, 91});
    QVERIFY(flush());
    QVERIFY(mgr()->GetStrokes().empty());
    // Each erased stroke is an undo step of its own, even within one gesture, so two steps bring
    // back both.
    mgr()->Undo();
    mgr()->Undo();
    QVERIFY(flush());
    QCOMPARE(mgr()->GetStrokes().size(), size_t(2));
    QVERIFY(programShows(60, 90, 255, 255, 255));
}

void TstDrawPenRender::movesCoalesce()
{
    const std::shared_ptr<TVCDrawPenCore> core = mgr()->GetCore();
    // Sixty-one mouse events follow, but draws are counted only from here, so the limit below
    // holds for this gesture alone.
    const quint64 before = core->DrawCount();
    // Holding the graphics context keeps the thread from finishing a draw meanwhile.
    obs_enter_graphics();
    mgr()->MousePressed({20, 30});
    for (int i = 1; i <= 60; ++i)
        mgr()->MouseMoved({20.0f + 4 * i, 30});
    obs_leave_graphics();
    QVERIFY(core->Flush());
    // Two draws are allowed: one may have begun with the press, and one covers everything that
    // queued up behind it.
    QVERIFY2(core->DrawCount() - before <= 2, qPrintable(QString::number(core->DrawCount() - before)));
    // The live picture holds the whole path up to the last move.
    QVERIFY(qAlpha(core->OutputImage().pixel(258, 30)) > 200);
    QVERIFY(programShows(258, 30, 255, 255, 255));
    mgr()->MouseReleased({260, 30});
    QVERIFY(flush());
    QCOMPARE(mgr()->GetStrokes().size(), size_t(1));
}

void TstDrawPenRender::hideAndShow()
{
    drag(lineOf(40, 90, 280, 90));
    QVERIFY(flush());
    QVERIFY(programShows(100, 90, 255, 255, 255));
    mgr()->SetVisible(false);
    // No flush comes before this check, so the canvas has to be off the scene by the time
    // SetVisible() returns. The stroke itself is kept and comes back below without being drawn
    // again by the mouse.
    QVERIFY(!obs_scene_get_canvas(m_scene));
    QVERIFY(programShows(100, 90, 0, 0, 0));
    mgr()->SetVisible(true);
    QVERIFY(flush());
    QVERIFY(programShows(100, 90, 255, 255, 255));
}

void TstDrawPenRender::otherCanvasSizeRedraws()
{
    drag(lineOf(40, 90, 280, 90));
    QVERIFY(flush());
    // libobs changes size first and the manager is told afterwards, the same order as in
    // initTestCase().
    QCOMPARE(tvc::test::resetTestVideo(2 * kWidth, 2 * kHeight), OBS_VIDEO_SUCCESS);
    mgr()->OnVideoReset(2 * kWidth, 2 * kHeight);
    QVERIFY(flush());
    // The strokes are drawn again on the larger canvas, at the same canvas pixels.
    QVERIFY(programShows(100, 90, 255, 255, 255));
    // This point exists only on the 640x360 canvas, so it also shows that the program picture has
    // grown.
    QVERIFY(programShows(500, 300, 0, 0, 0));
    gs_texture_t *canvas = nullptr;
    obs_enter_graphics();
    canvas = obs_scene_get_canvas(m_scene);
    const uint32_t canvasWidth = canvas ? gs_texture_get_width(canvas) : 0;
    obs_leave_graphics();
    // Compared after leaving the graphics context, because a failing QCOMPARE returns at once and
    // would keep it held.
    QCOMPARE(canvasWidth, 2 * kWidth);

    // The other tests count on 320x180 and init() does not reset the video size, so it is put back
    // here.
    QCOMPARE(tvc::test::resetTestVideo(kWidth, kHeight), OBS_VIDEO_SUCCESS);
    mgr()->OnVideoReset(kWidth, kHeight);
    QVERIFY(flush());
    QVERIFY(programShows(100, 90, 255, 255, 255));
}

void TstDrawPenRender::adapterChangeClearsUndoably()
{
    drag(lineOf(40, 90, 280, 90));
    QVERIFY(flush());
    const uint64_t luid = gs_adapter_get_luid();
    // Any other value stands for a different adapter; the redraw request then makes the core meet
    // it. Both results are held in variables until the real value is back, so that a failed check
    // cannot leave the changed one to later tests.
    obs_test_set_adapter_luid(luid + 1);
    mgr()->RequestRedrawAll();
    const bool flushed = flush();
    const bool cleared = mgr()->GetStrokes().empty();
    // Back on the first adapter: another change, with nothing left to clear.
    obs_test_set_adapter_luid(luid);
    mgr()->RequestRedrawAll();
    QVERIFY(flush());
    QVERIFY(flushed);
    QVERIFY(cleared);
    QVERIFY(programShows(100, 90, 0, 0, 0));
    // One undo is enough to bring the line back: the clear is a step in the history, while the
    // second adapter change found nothing to clear and added none.
    mgr()->Undo();
    QVERIFY(flush());
    QCOMPARE(mgr()->GetStrokes().size(), size_t(1));
    QVERIFY(programShows(100, 90, 255, 255, 255));
}

void TstDrawPenRender::savedSceneHasNoTrace()
{
    drag(lineOf(40, 90, 280, 90));
    QVERIFY(flush());
    // Makes sure the canvas is attached, or its absence from the saved data would prove nothing.
    QVERIFY(obs_scene_get_canvas(m_scene));
    // As the collection saves its scenes.
    OBSDataArrayAutoRelease sources =
        obs_ext_save_sources_filtered([](void *, obs_source_t *) { return true; }, nullptr);
    OBSDataAutoRelease saved;
    for (size_t i = 0; i < obs_data_array_count(sources); ++i) {
        OBSDataAutoRelease item = obs_data_array_item(sources, i);
        if (QByteArray(obs_data_get_string(item, "name")) == "Drawing")
            saved = item.Get();
    }
    QVERIFY(saved);
    // Searching the text finds a trace at any depth of the saved settings, not only under a known
    // key.
    const QByteArray json = obs_data_get_json(saved);
    QVERIFY2(!json.contains("canvas"), json.constData());
    QVERIFY(!json.contains(mgr()->GetStrokes().front().id));
    OBSDataArrayAutoRelease items = obs_data_get_array(OBSDataAutoRelease(obs_data_get_obj(saved, "settings")), "items");
    // The scene was created empty, so an item here could only be the drawing.
    QCOMPARE(obs_data_array_count(items), size_t(0));

    // Copied filters leave the drawing behind too.
    OBSSceneAutoRelease other = obs_scene_create_private("Other");
    obs_source_copy_filters_with_callback(obs_scene_get_source(other), obs_scene_get_source(m_scene), nullptr, nullptr);
    QCOMPARE(obs_source_filter_count(obs_scene_get_source(other)), size_t(0));
}

namespace {

// The scene's canvas as the scene holds it.
QImage canvasPicture(obs_scene_t *scene)
{
    obs_enter_graphics();
    gs_texture_t *canvas = obs_scene_get_canvas(scene);
    QImage image;
    if (canvas) {
        // Staging copies between surfaces of the same size and format, hence the canvas' own
        // dimensions.
        gs_stagesurf_t *stage = gs_stagesurface_create(gs_texture_get_width(canvas), gs_texture_get_height(canvas),
                                                       GS_BGRA);
        gs_stage_texture(stage, canvas);
        uint8_t *data = nullptr;
        uint32_t linesize = 0;
        if (gs_stagesurface_map(stage, &data, &linesize)) {
            // The QImage only wraps the mapped memory, which is gone after the unmap, so copy()
            // has to come first. The row length is passed along because it may exceed width * 4.
            image = QImage(data, int(gs_texture_get_width(canvas)), int(gs_texture_get_height(canvas)), int(linesize),
                           QImage::Format_ARGB32_Premultiplied)
                        .copy();
            gs_stagesurface_unmap(stage);
        }
        gs_stagesurface_destroy(stage);
    }
    obs_leave_graphics();
    return image;
}

// The largest difference of a channel between the two pictures, and where.
int largestDifference(const QImage &a, const QImage &b, QPoint *at)
{
    // 256 is more than two 8-bit channels can differ by, so a size mismatch fails any limit. That
    // includes a null picture against a real one. *at is written only when a differing pixel is
    // found.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > largest) {
                largest = d;
                *at = QPoint(x, y);
            }
        }
    }
    return largest;
}

} // namespace

// A stroke drawn move by move changes only the parts of the canvas it reaches; what it leaves,
// live and committed over an earlier stroke, is what drawing everything afresh gives.
void TstDrawPenRender::changedPartsMatchAFullRedraw_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<uint32_t>("shape");
    // The shape counts only in the rows that use the Shape tool; elsewhere Arrow just fills the
    // column.
    QTest::newRow("pen") << int(Pen) << uint32_t(Arrow);
    QTest::newRow("highlighter") << int(Highlighter) << uint32_t(Arrow);
    QTest::newRow("glow pen") << int(GlowPen) << uint32_t(Arrow);
    QTest::newRow("rectangle") << int(Shape) << uint32_t(Rectangle);
    QTest::newRow("arrow") << int(Shape) << uint32_t(Arrow);
    QTest::newRow("ellipse") << int(Shape) << uint32_t(Ellipse);
}

void TstDrawPenRender::changedPartsMatchAFullRedraw()
{
    QFETCH(int, tool);
    QFETCH(uint32_t, shape);
    const std::shared_ptr<TVCDrawPenCore> core = mgr()->GetCore();
    mgr()->SetColorIndex(3);
    drag(lineOf(20, 150, 300, 30));

    mgr()->SetDrawType(tool);
    mgr()->SetShapeType(shape);
    mgr()->SetColorIndex(2);
    // A path that turns back over itself and over the first stroke, one flushed move at a time.
    mgr()->MousePressed({30, 40});
    QVERIFY(flush());
    // Flushing after each move prevents merging, so each step is an update of its own. The path
    // starts at (30, 40), dips to about y = 140 near x = 112, then rises and leaves the canvas at
    // the top from k = 29 (y about -6), which also tries changed parts that reach outside it.
    for (int k = 1; k <= 40; ++k) {
        const double t = k / 40.0;
        mgr()->MouseMoved({float(30 + 260 * t), float(40 + 100 * std::sin(t * 5.0))});
        QVERIFY(flush());
    }
    const QImage live = core->OutputImage();
    QPoint at;
    // Exact equality is required here, unlike in the comparison with the redraw, because both
    // sides should be the same finished picture.
    QVERIFY2(largestDifference(live, canvasPicture(m_scene), &at) == 0, "the scene holds the live picture");
    mgr()->MouseReleased({290, 40});
    QVERIFY(flush());
    const QImage committed = core->OutputImage();
    QVERIFY2(largestDifference(committed, canvasPicture(m_scene), &at) == 0, "the scene holds the commit");

    mgr()->RequestRedrawAll();
    QVERIFY(flush());
    const QImage redrawn = core->OutputImage();
    // Guards against two empty pictures matching: (160, 90) is the middle of the first line and
    // (30, 40) the start of the second stroke.
    QVERIFY(qAlpha(redrawn.pixel(160, 90)) > 0 || qAlpha(redrawn.pixel(30, 40)) > 0);
    // A difference of 2 leaves room for rounding in 8-bit blending. The highlighter row can match
    // too, because only one of its two strokes is see-through; two crossing ones would change on a
    // full redraw.
    const int difference = largestDifference(committed, redrawn, &at);
    QVERIFY2(difference <= 2, qPrintable(QStringLiteral("%1 at (%2, %3)").arg(difference).arg(at.x()).arg(at.y())));
}

void TstDrawPenRender::showsWhereverTheSceneIsDrawn_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("nested in another scene") << "nested";
    QTest::newRow("a projector of the scene") << "projector";
    QTest::newRow("the studio mode's private copy") << "copy";
}

void TstDrawPenRender::showsWhereverTheSceneIsDrawn()
{
    QFETCH(QString, where);
    drag(lineOf(40, 90, 280, 90));
    QVERIFY(flush());
    QVERIFY(programShows(100, 90, 255, 255, 255));

    if (where == "projector") {
        // A projector draws the scene source itself.
        QImage picture;
        QVERIFY(tvc::test::waitFor(
            [&] {
                // Rendered apart from the program output, so channel 0 stays as it is and needs no
                // restoring on this path.
                picture = tvc::test::renderOf(obs_scene_get_source(m_scene), kWidth, kHeight);
                return !picture.isNull() && tvc::test::near(picture.pixel(100, 90), 255, 255, 255, 12);
            },
            tvc::test::kNoTimeLimit));
        QVERIFY(tvc::test::near(picture.pixel(100, 20), 0, 0, 0, 12));
        return;
    }

    OBSSceneAutoRelease shown;
    if (where == "nested") {
        shown = obs_scene_create_private("Outer");
        obs_scene_add(shown, obs_scene_get_source(m_scene));
    } else {
        // Also the branch for "copy": the duplicate is a scene of its own, so the drawing has to
        // show there although the manager was only given m_scene.
        shown = obs_scene_duplicate(m_scene, "Drawing", OBS_SCENE_DUP_PRIVATE_REFS);
    }
    obs_set_output_source(0, obs_scene_get_source(shown));
    // Both answers are collected before channel 0 goes back to m_scene, so a failed check cannot
    // leave the other scene on the output for later tests.
    const bool drawn = programShows(100, 90, 255, 255, 255);
    const bool elsewhereBlack = programShows(100, 20, 0, 0, 0);
    obs_set_output_source(0, obs_scene_get_source(m_scene));
    QVERIFY(drawn);
    QVERIFY(elsewhereBlack);
}

TVC_TEST_MAIN(TstDrawPenRender)
#include "tst_drawpen_render.moc"

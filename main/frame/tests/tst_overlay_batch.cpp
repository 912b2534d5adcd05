// The preview's overlay batches cut to the display's rectangle draw the very pixels they drew
// uncut: rectangles, a turned quadrilateral, a see-through fill and a guide reaching past every
// side of the display, and the overflow pattern outside a canvas. Drawn in a libobs display on an X
// window and read back before it is shown: in the window's format llvmpipe takes its rectangle path
// for what lies inside the viewport, and its clipping stages for a draw that reaches outside. And
// a box's overflow pattern has pieces exactly when it reaches past the canvas.
#include "GlReadPixels.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TVCOverlayBatch.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QRectF>
#include <QTest>

#include <X11/Xlib.h>

#include <graphics/math-defs.h>
#include <graphics/matrix4.h>
#include <obs.h>

#include <atomic>
#include <vector>

namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 160;
// The display's rectangle in the overlays' projection, the canvas's corner 20 x 10 pixels in.
constexpr float kLeft = -20.0f;
constexpr float kTop = -10.0f;

vec4 rgba(float r, float g, float b, float a)
{
    vec4 color;
    vec4_set(&color, r, g, b, a);
    return color;
}

void addSolidPieces(TVCOverlayBatch &batch)
{
    const vec4 yellow = rgba(0.937f, 0.988f, 0.208f, 1.0f);
    batch.addRect(-40.0f, 20.0f, 60.0f, 21.0f, yellow);
    batch.addRect(200.0f, -30.0f, 300.0f, 40.0f, rgba(0.765f, 0.255f, 0.318f, 1.0f));
    batch.addRect(50.0f, 120.0f, 58.0f, 400.0f, yellow);
    batch.addRect(-100.0f, -100.0f, -50.0f, -50.0f, yellow);
    batch.addRect(100.3f, 60.7f, 107.3f, 67.7f, yellow);
    batch.addRect(-30.0f, 70.0f, 40.0f, 200.0f, rgba(0.7f, 0.7f, 0.7f, 0.5f));
    // Frames of a canvas scaled down: sides that fall between pixels.
    gs_matrix_push();
    gs_matrix_scale3f(0.37f, 0.37f, 1.0f);
    batch.addRect(100.0f, 100.0f, 700.0f, 102.7f, yellow);
    batch.addRect(697.3f, 100.0f, 700.0f, 500.0f, yellow);
    gs_matrix_pop();
    // A turned quadrilateral across the bottom-right corner.
    gs_matrix_push();
    gs_matrix_translate3f(220.0f, 130.0f, 0.0f);
    gs_matrix_rotaa4f(0.0f, 0.0f, 1.0f, RAD(30.0f));
    vec2 corners[4];
    vec2_set(&corners[0], -30.0f, -5.0f);
    vec2_set(&corners[1], 40.0f, -5.0f);
    vec2_set(&corners[2], 40.0f, 5.0f);
    vec2_set(&corners[3], -30.0f, 5.0f);
    batch.addQuad(corners, rgba(0.0f, 0.569f, 1.0f, 1.0f));
    gs_matrix_pop();
    // A guide to the top edge of a canvas larger than the display.
    vec2 guide[4];
    vec2_set(&guide[0], 110.0f, 80.0f);
    vec2_set(&guide[1], 111.0f, 80.0f);
    vec2_set(&guide[2], 111.0f, -32767.0f);
    vec2_set(&guide[3], 110.0f, -32767.0f);
    batch.addClippedQuad(guide, yellow, 400.0f, 300.0f);
}

// The box's pattern outside a 180 x 100 canvas: the unit square around, repeating every 24 pixels.
void addOverflowBox(TVCOverlayBatch &batch, float x, float y, float cx, float cy)
{
    vec2 corners[4];
    vec2 uvs[4];
    for (int i = 0; i < 4; ++i) {
        const float u = (i == 1 || i == 2) ? 1.0f : 0.0f;
        const float v = i >= 2 ? 1.0f : 0.0f;
        vec2_set(&corners[i], u, v);
        vec2_set(&uvs[i], u * cx / 24.0f, v * cy / 24.0f);
    }
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    gs_matrix_scale3f(cx, cy, 1.0f);
    batch.addTexturedQuadOutside(corners, uvs, 180.0f, 100.0f);
    gs_matrix_pop();
}

void addTexturedPieces(TVCOverlayBatch &batch)
{
    // Boxes reaching out of the canvas, and out of the display, on every side.
    addOverflowBox(batch, -40.0f, -30.0f, 90.0f, 60.0f);
    addOverflowBox(batch, 150.0f, 50.0f, 120.0f, 130.0f);
    addOverflowBox(batch, 30.0f, 80.0f, 70.3f, 90.7f);
}

// What the display's next frame draws, and its pixels once drawn.
struct Request {
    std::atomic<bool> pending{false};
    TVCOverlayBatch::Kind kind = TVCOverlayBatch::Kind::Solid;
    bool cut = false;
    gs_texture_t *pattern = nullptr;
    // When set: this batch, kept from frame to frame, drawn with a grid of that many 2 x 2 pixel
    // squares in rows of 100 (none: one square at the display's corner).
    TVCOverlayBatch *kept = nullptr;
    int squares = 0;
    tvc::test::ReadPixels readPixels = nullptr;
    QImage image;
};

void addSquares(TVCOverlayBatch &batch, int squares)
{
    const vec4 yellow = rgba(0.937f, 0.988f, 0.208f, 1.0f);
    if (squares == 0)
        batch.addRect(kLeft, kTop, kLeft + 2.0f, kTop + 2.0f, yellow);
    for (int i = 0; i < squares; ++i) {
        const float x = kLeft + 2.0f + float(i % 100) * 2.5f;
        const float y = kTop + 4.0f + float(i / 100) * 2.5f;
        batch.addRect(x, y, x + 2.0f, y + 2.0f, yellow);
    }
}

void drawRequest(void *param, uint32_t cx, uint32_t cy)
{
    auto *request = static_cast<Request *>(param);
    if (!request->pending.load())
        return;
    TVCOverlayBatch fresh(request->kind);
    TVCOverlayBatch &batch = request->kept ? *request->kept : fresh;
    gs_projection_push();
    gs_ortho(kLeft, kLeft + float(cx), kTop, kTop + float(cy), -100.0f, 100.0f);
    if (request->cut)
        batch.setView(kLeft, kTop, kLeft + float(cx), kTop + float(cy));
    gs_matrix_push();
    gs_matrix_identity();
    if (request->kept) {
        batch.clear();
        addSquares(batch, request->squares);
        gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
        vec4 white = rgba(1.0f, 1.0f, 1.0f, 1.0f);
        gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &white);
        batch.draw(solid, "SolidColored");
    } else if (request->kind == TVCOverlayBatch::Kind::Solid) {
        addSolidPieces(batch);
        gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
        vec4 white = rgba(1.0f, 1.0f, 1.0f, 1.0f);
        gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &white);
        batch.draw(solid, "SolidColored");
    } else {
        addTexturedPieces(batch);
        gs_effect_t *repeat = obs_get_base_effect(OBS_EFFECT_REPEAT);
        gs_effect_set_texture(gs_effect_get_param_by_name(repeat, "image"), request->pattern);
        vec2 unit;
        vec2_set(&unit, 1.0f, 1.0f);
        gs_effect_set_vec2(gs_effect_get_param_by_name(repeat, "scale"), &unit);
        batch.draw(repeat, "Draw");
    }
    gs_matrix_pop();
    gs_projection_pop();
    fresh.releaseBuffer();
    // GL_RGBA, GL_UNSIGNED_BYTE of the frame not yet shown, bottom row first.
    QImage image(int(cx), int(cy), QImage::Format_RGBA8888);
    request->readPixels(0, 0, int(cx), int(cy), 0x1908, 0x1401, image.bits());
    request->image = image.mirrored();
    request->pending = false;
}

} // namespace

class tst_overlay_batch : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup obs;
    Window window = 0;
    obs_display_t *display = nullptr;
    Request request;

    QImage drawn(TVCOverlayBatch::Kind kind, bool cut, TVCOverlayBatch *kept = nullptr, int squares = 0)
    {
        request.kind = kind;
        request.cut = cut;
        request.kept = kept;
        request.squares = squares;
        request.pending = true;
        if (!QTest::qWaitFor([&] { return !request.pending.load(); }, 10000))
            return {};
        return request.image;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(obs.start());
        QCOMPARE(tvc::test::resetTestVideo(), int(OBS_VIDEO_SUCCESS));
        request.readPixels = tvc::test::findReadPixels();
        QVERIFY(request.readPixels);

        Display *x = obs.display();
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(x, window);
        XSync(x, False);
        gs_init_data info = {};
        info.cx = kWidth;
        info.cy = kHeight;
        info.format = GS_BGRA;
        info.zsformat = GS_ZS_NONE;
        info.window.id = window;
        info.window.display = x;
        display = obs_display_create(&info, 0xff1a1a1a);
        QVERIFY(display);

        // A pattern of 8 x 8 texels, no two alike.
        std::vector<uint32_t> texels(64);
        for (uint32_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xff000000u | (i * 0x3b1f07u);
        const uint8_t *levels[] = {reinterpret_cast<const uint8_t *>(texels.data())};
        obs_enter_graphics();
        request.pattern = gs_texture_create(8, 8, GS_RGBA, 1, levels, 0);
        obs_leave_graphics();
        QVERIFY(request.pattern);
        obs_display_add_draw_callback(display, drawRequest, &request);
    }

    void cleanupTestCase()
    {
        if (display) {
            obs_display_remove_draw_callback(display, drawRequest, &request);
            obs_display_destroy(display);
        }
        if (request.pattern) {
            obs_enter_graphics();
            gs_texture_destroy(request.pattern);
            obs_leave_graphics();
        }
        if (window)
            XDestroyWindow(obs.display(), window);
        tvc::test::shutdownObs();
        obs.stop();
    }

    void overflowLiesOutsideTheCanvasOnly_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<bool>("patterned");
        QTest::newRow("inside") << QRectF(40, 20, 50, 40) << false;
        QTest::newRow("on the canvas's edges") << QRectF(0, 0, 180, 100) << false;
        QTest::newRow("past the left edge") << QRectF(-0.5, 20, 50, 40) << true;
        QTest::newRow("past the right edge") << QRectF(150, 20, 30.5, 40) << true;
        QTest::newRow("past the top edge") << QRectF(40, -2, 50, 40) << true;
        QTest::newRow("past the bottom edge") << QRectF(40, 70, 50, 31) << true;
        QTest::newRow("around the canvas") << QRectF(-10, -10, 200, 120) << true;
    }

    void overflowLiesOutsideTheCanvasOnly()
    {
        QFETCH(QRectF, box);
        QFETCH(bool, patterned);
        for (const bool cut : {false, true}) {
            TVCOverlayBatch batch(TVCOverlayBatch::Kind::Textured);
            if (cut)
                batch.setView(kLeft, kTop, kLeft + float(kWidth), kTop + float(kHeight));
            obs_enter_graphics();
            gs_matrix_push();
            gs_matrix_identity();
            addOverflowBox(batch, float(box.x()), float(box.y()), float(box.width()), float(box.height()));
            gs_matrix_pop();
            obs_leave_graphics();
            QCOMPARE(!batch.empty(), patterned);
        }
    }

    void cutPiecesDrawTheSamePixels_data()
    {
        QTest::addColumn<bool>("textured");
        QTest::newRow("frames, handles, fills and guides") << false;
        QTest::newRow("overflow pattern") << true;
    }

    void cutPiecesDrawTheSamePixels()
    {
        QFETCH(bool, textured);
        const auto kind = textured ? TVCOverlayBatch::Kind::Textured : TVCOverlayBatch::Kind::Solid;
        const QImage uncut = drawn(kind, false);
        const QImage cut = drawn(kind, true);
        QVERIFY(!uncut.isNull());
        QCOMPARE(cut.size(), uncut.size());
        // Drawn at all: pieces reach the display's left column, and a pixel above the canvas
        // keeps the display's background.
        const QRgb dark = uncut.pixel(int(kWidth) / 2, 5);
        QCOMPARE(dark, qRgb(26, 26, 26));
        int lit = 0;
        for (int y = 0; y < int(kHeight); ++y)
            lit += uncut.pixel(0, y) != dark;
        QVERIFY(lit > 0);
        int differing = 0;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x)
                differing += cut.pixel(x, y) != uncut.pixel(x, y);
        QCOMPARE(differing, 0);
    }

    // One batch over frames of few, many and few pieces again: its buffers grow to every piece of
    // the large frame, and the small frame after it draws none of the large one's.
    void aKeptBatchDrawsEachFramesPiecesOnly()
    {
        TVCOverlayBatch batch(TVCOverlayBatch::Kind::Solid);
        const QRgb yellow = qRgb(239, 252, 53);
        const auto lit = [&](const QImage &image, int square) {
            if (square < 0)
                return image.pixel(0, 0) == yellow;
            return image.pixel(int(3.0f + float(square % 100) * 2.5f), int(5.0f + float(square / 100) * 2.5f))
                   == yellow;
        };
        // Past the buffers' first sizes: 4 vertices and 6 indices a square.
        constexpr int kMany = 5 * 100;
        QImage image = drawn(TVCOverlayBatch::Kind::Solid, true, &batch, 0);
        QVERIFY(lit(image, -1));
        QVERIFY(!lit(image, 0));
        image = drawn(TVCOverlayBatch::Kind::Solid, true, &batch, kMany);
        QVERIFY(!lit(image, -1));
        QVERIFY(lit(image, 0));
        QVERIFY(lit(image, kMany - 1));
        image = drawn(TVCOverlayBatch::Kind::Solid, true, &batch, 0);
        QVERIFY(lit(image, -1));
        QVERIFY(!lit(image, 0));
        QVERIFY(!lit(image, kMany - 1));
        obs_enter_graphics();
        batch.releaseBuffer();
        obs_leave_graphics();
    }
};

TVC_TEST_GUILESS_MAIN(tst_overlay_batch)
#include "tst_overlay_batch.moc"

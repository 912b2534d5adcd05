/*
 * Checks the drawing model without a render thread: curve fitting and shapes by their geometry and
 * painted pixels, the history by replaying short scripts, and the manager by the events it sets.
 * The manager is one shared object, so init puts it back to a known state before a test runs.
 * Strokes drawn straight into a TVCDrawPenData still take their tool, colour and width from that
 * manager. The wake-up events are read and reset together, which makes each check cover only what
 * happened since the last one.
 */
#include "TVCDrawPenArea.h"
#include "TVCDrawPenData.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenGeometry.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "TestEnvironment.h"

#include <cmath>

using tvc::platform::LocalEvent;

namespace {

// Gives count + 1 points: the last one repeats the first, apart from rounding, so the circle is
// closed. The count must be above zero.
TVCDrawPenPoints circlePoints(double cx, double cy, double r, int count)
{
    TVCDrawPenPoints points;
    for (int i = 0; i <= count; ++i) {
        const double a = 2.0 * M_PI * i / count;
        points.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
    }
    return points;
}

// A pixel counts when it is more than half opaque, so for an opaque colour the sum comes close to
// the painted area. Anything outside 200 by 200 is lost, so shapes must fit in with their full
// width.
int coveredPixels(const TVCDrawPenGeometry &geometry, uint32_t color, double width, bool round)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    tvc_drawpen_paint(painter, geometry, color, width, round);
    painter.end();
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 128;
    return covered;
}

// Draws one stroke of the manager's current tool into the data.
void drawStroke(TVCDrawPenData &data, const TVCDrawPenPoints &points)
{
    // The list must not be empty, as the first point is the press. A single point makes a click
    // without a move.
    data.StartStroke(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        data.AddPoint(points[i]);
    data.EndStroke();
}

// Takes and resets the events that are set, as a bit set in event order.
int takeEvents()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    // The order here fixes the bits of the enum below; the two must change together.
    LocalEvent *events[] = {&mgr->DrawEvent(), &mgr->CommitEvent(), &mgr->RedrawAllEvent(), &mgr->RubberEvent(),
                            &mgr->ReloadEvent()};
    int set = 0;
    for (int i = 0; i < 5; ++i) {
        if (events[i]->isSet())
            set |= 1 << i;
        // Reset even when the caller ignores the result, so that nothing leaks into the next
        // check.
        events[i]->reset();
    }
    return set;
}

// One bit for each place in the list above: RubberEvent has index 3 and so 1 << 3, which is 8.
enum { DrawBit = 1, CommitBit = 2, RedrawBit = 4, RubberBit = 8, ReloadBit = 16 };

} // namespace

// Qt Test runs the private slots in the order they are declared. init runs before each of them,
// and undoRedo_data supplies the rows for undoRedo.
class TstDrawPenModel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void trivialCurves();
    void circleFit();
    void shapes();
    void flatStyleStartSquare();
    void hitTest();
    void changedArea();
    void strokeIds();
    void undoRedo_data();
    void undoRedo();
    void clickAndShapeRecords();
    void noHistoryLimit();
    void toolSettings();
    void mouseRouting();
    void scenesAndVisibility();
};

// Runs again for each data row too. The events are taken last, because the calls above may set
// some. The 1280 by 720 canvas is what mouseRouting relies on.
void TstDrawPenModel::init()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    mgr->ClearAll();
    mgr->ResetTools();
    mgr->SetCurrentSceneName(QString());
    mgr->OnVideoReset(1280, 720);
    takeEvents();
}

// True means that the list needed no fitting, which holds for none, one and two points.
void TstDrawPenModel::trivialCurves()
{
    TVCDrawPenSegments segments;
    QVERIFY(tvc_drawpen_trivial_curve({}, segments));
    QVERIFY(segments.empty());

    QVERIFY(tvc_drawpen_trivial_curve({{3, 4}}, segments));
    // One point becomes a segment whose four points are all the same.
    QCOMPARE(segments.size(), size_t(1));
    for (const TVCDrawPenPoint &p : segments[0].p)
        QVERIFY(p.x == 3 && p.y == 4);

    QVERIFY(tvc_drawpen_trivial_curve({{0, 0}, {10, 5}}, segments));
    QCOMPARE(segments.size(), size_t(1));
    // Two points make a straight segment, with each control lying on its own end.
    QVERIFY(segments[0].p[1].x == 0 && segments[0].p[2].x == 10 && segments[0].p[2].y == 5);

    // One point paints as a dot of the stroke width, two as a line.
    const TVCDrawPenGeometryPtr dot = tvc_drawpen_curve_geometry({{100, 100}});
    QVERIFY(dot);
    const int dotPixels = coveredPixels(*dot, 0xFF0000FF, 20, true);
    // A width of 20 gives a disc of radius 10, about 314 pixels; the margin of 30 is for the rim.
    QVERIFY2(std::abs(dotPixels - int(M_PI * 100)) < 30, qPrintable(QString::number(dotPixels)));
    const TVCDrawPenGeometryPtr line = tvc_drawpen_curve_geometry({{50, 100}, {150, 100}});
    const int linePixels = coveredPixels(*line, 0xFF0000FF, 10, false);
    // Flat style adds a square at the start: 100 x 10 for the line and 5 x 10 for half a width
    // before it, 1050 in all.
    QVERIFY2(std::abs(linePixels - (100 * 10 + 5 * 10)) < 40, qPrintable(QString::number(linePixels)));
}

void TstDrawPenModel::circleFit()
{
    // A slowly drawn circle: the fit follows the smoothed points within 1 px everywhere.
    const double r = 100;
    // 120 steps around a radius of 100 put the points about 5.2 pixels apart.
    const TVCDrawPenPoints points = circlePoints(150, 150, r, 120);
    const TVCDrawPenPoints smoothed = tvc_drawpen_smooth_points(points, 3);
    // Point 60 lies opposite the start, far from both ends of the list. Smoothing pulls a curve
    // inward, here by less than half a pixel.
    const double smoothedRadius = std::hypot(smoothed[60].x - 150.0, smoothed[60].y - 150.0);
    QVERIFY(smoothedRadius < r && smoothedRadius > r - 0.5);
    const TVCDrawPenSegments fit = tvc_drawpen_fit_curve(smoothed, 1.0);
    QVERIFY(fit.size() > 1);
    // 121 points divided by 4 is 30, so the fit may use at most 29 segments. This catches a fit
    // that splits at nearly each point yet stays accurate.
    QVERIFY(fit.size() < points.size() / 4);
    double worst = 0;
    for (const TVCDrawPenSegment &seg : fit) {
        for (int k = 0; k <= 20; ++k) {
            const double t = k / 20.0, u = 1 - t;
            // The weights of a cubic curve at t; they add up to 1. Each segment is sampled at 21
            // places, both ends included.
            const double b[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
            double x = 0, y = 0;
            for (int j = 0; j < 4; ++j) {
                x += b[j] * seg.p[j].x;
                y += b[j] * seg.p[j].y;
            }
            // Measured against the smoothed radius and not 100, since the fit only saw the
            // smoothed points.
            worst = std::max(worst, std::abs(std::hypot(x - 150, y - 150) - smoothedRadius));
        }
    }
    QVERIFY2(worst <= 1.0, qPrintable(QString::number(worst)));

    // The whole curve runs from the first raw point to the last, and turns smoothly at each joint.
    const TVCDrawPenSegments curve = tvc_drawpen_smooth_curve(points);
    // The steps after the fit may move points, but must not add or drop a segment.
    QCOMPARE(curve.size(), fit.size());
    QCOMPARE(curve.front().p[0].x, points.front().x);
    QCOMPARE(curve.back().p[3].y, points.back().y);
    for (size_t i = 1; i < curve.size(); ++i) {
        // P is the joint, Q the control before it and C the control after it. A smooth turn needs
        // all three on one line, with P between the others.
        const TVCDrawPenPoint P = curve[i].p[0], Q = curve[i - 1].p[2], C = curve[i].p[1];
        QCOMPARE(P.x, curve[i - 1].p[3].x);
        const double cross = (double(P.x) - Q.x) * (double(C.y) - P.y) - (double(P.y) - Q.y) * (double(C.x) - P.x);
        const double dot = (double(P.x) - Q.x) * (double(C.x) - P.x) + (double(P.y) - Q.y) * (double(C.y) - P.y);
        // Dividing by both lengths makes this a limit on the sine of the bend, 0.01 or about 0.6
        // degrees. The added 1e-3 absorbs float rounding where a control lies almost on the joint.
        QVERIFY(std::abs(cross) < 1e-2 * std::hypot(P.x - Q.x, P.y - Q.y) * std::hypot(C.x - P.x, C.y - P.y) + 1e-3);
        // A zero cross product also fits a curve that turns straight back; the sign of the dot
        // product rules that out.
        QVERIFY(dot >= 0);
    }
}

void TstDrawPenModel::shapes()
{
    // An arrow of width 8 from (100, 100) to (200, 100): its tip on the end point, a head 40 long
    // and 40 wide.
    const TVCDrawPenGeometryPtr arrow = tvc_drawpen_arrow_geometry({{100, 100}, {200, 100}}, 8);
    QVERIFY(arrow);
    const QRectF head = arrow->head.boundingRect();
    QCOMPARE(head.width(), 40.0);
    QCOMPARE(head.height(), 40.0);
    QCOMPARE(head.right(), 200.0);
    QCOMPARE(arrow->path.pointAtPercent(0), QPointF(100, 100));
    // The shaft runs on to the end point beneath the head, so its last point is the tip and not
    // the base of the head.
    QCOMPARE(arrow->path.pointAtPercent(1), QPointF(200, 100));

    // A rectangle dragged up and to the left still outlines the box.
    const TVCDrawPenGeometryPtr box = tvc_drawpen_rectangle_geometry({{150, 120}, {50, 40}});
    // The corners arrive in reverse order, so the builder has to sort them: x from 50 to 150 and y
    // from 40 to 120.
    QCOMPARE(box->path.boundingRect(), QRectF(50, 40, 100, 80));
    // The outline is 360 long, and 3 pixels of its width of 4 must be covered at the least, which
    // makes 1080.
    QVERIFY(coveredPixels(*box, 0xFFFFFFFF, 4, true) > 2 * (100 + 80) * 3);

    const TVCDrawPenGeometryPtr ellipse = tvc_drawpen_ellipse_geometry({{40, 20}, {0, 80}});
    // Only x is reversed here, so each axis has to be sorted for itself.
    QCOMPARE(ellipse->path.boundingRect(), QRectF(0, 20, 40, 60));
    const TVCDrawPenGeometryPtr triangle = tvc_drawpen_triangle_geometry({{10, 10}, {50, 90}});
    QCOMPARE(triangle->path.boundingRect(), QRectF(10, 10, 40, 80));
    QVERIFY(triangle->path.contains(QPointF(30, 60)));

    // The tool picks the builder; the rubber and an empty list build nothing.
    QVERIFY(!tvc_drawpen_build_geometry({{1, 1}, {5, 5}}, Rubber, Arrow, 8));
    QVERIFY(!tvc_drawpen_build_geometry({}, Pen, Arrow, 8));
    QVERIFY(!tvc_drawpen_build_geometry({{1, 1}, {5, 5}}, Shape, Line, 8)->path.isEmpty());
}

void TstDrawPenModel::flatStyleStartSquare()
{
    // Flat style: the start reaches back half the width, the end stops at the point.
    const TVCDrawPenGeometryPtr line = tvc_drawpen_line_geometry({{60, 100}, {140, 100}});
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    tvc_drawpen_paint(painter, *line, 0xFFFFFFFF, 20, false);
    painter.end();
    // At width 20 the start square covers x from 50 to 60, so 52 is painted. The line ends at 140,
    // and a round cap there would reach 148. Row 109 lies just inside the lower edge at 110.
    QVERIFY(qAlpha(image.pixel(52, 100)) > 200);
    QVERIFY(qAlpha(image.pixel(148, 100)) == 0);
    QVERIFY(qAlpha(image.pixel(100, 109)) > 200);
}

void TstDrawPenModel::hitTest()
{
    const TVCDrawPenGeometryPtr line = tvc_drawpen_line_geometry({{0, 0}, {100, 0}});
    // Half of width 8 is 4, so 3.5 is a hit and 4.5 a miss; width 10 reaches 5 and takes in 4.5.
    QVERIFY(StrokeContainsPoint(*line, {50, 3.5f}, 8));
    QVERIFY(!StrokeContainsPoint(*line, {50, 4.5f}, 8));
    QVERIFY(StrokeContainsPoint(*line, {50, 4.5f}, 8 + 2)); // a highlighter's +2
    const TVCDrawPenGeometryPtr dot = tvc_drawpen_curve_geometry({{10, 10}});
    // (12, 12) is about 2.8 from the centre and within the radius of 4, while (15, 10) is 5 away.
    QVERIFY(StrokeContainsPoint(*dot, {12, 12}, 8));
    QVERIFY(!StrokeContainsPoint(*dot, {15, 10}, 8));
}

// The tiles a change meets, as few rectangles inside the canvas.
void TstDrawPenModel::changedArea()
{
    // Tiles are 64 wide and high. The last column is only 8 wide, since 3 x 64 is 192, and the
    // last row 22 high.
    TVCDrawPenArea area(QSize(200, 150)); // 4 x 3 tiles, the last ones cut
    QVERIFY(area.isEmpty());
    QVERIFY(area.rects().empty());
    // An empty rectangle would vanish in an ordinary intersection test, yet a dot must still mark
    // its tile.
    area.add(QRectF(10, 10, 0, 0)); // a point still meets its tile
    area.add(QRectF(70, 20, 60, 100)); // tiles (1..2, 0..1)
    const TVCDrawPenRects rects = area.rects();
    QRegion covered;
    for (const QRect &rect : rects)
        covered += rect;
    // x from 70 to 130 meets columns 1 and 2, y from 20 to 120 meets rows 0 and 1; the dot adds
    // the first tile.
    QCOMPARE(covered, QRegion(0, 0, 64, 64) + QRegion(64, 0, 128, 128));
    QCOMPARE(int(rects.size()), 2); // a run of three tiles, and one of two below it

    // Grown by a margin and cut to the canvas; beyond it nothing is marked.
    area.add(QRectF(190, 140, 50, 50));
    // Left of the canvas and below it, so no tile is marked.
    area.add(QRectF(-80, 400, 10, 10));
    QRegion grown;
    for (const QRect &rect : area.rects(4))
        grown += rect;
    QVERIFY(grown.contains(QRect(0, 0, 68, 68)));
    // The last tile starts at (192, 128), and the margin of 4 moves that corner to (188, 124). To
    // the right and below, the canvas cuts it off.
    QVERIFY(grown.contains(QRect(188, 124, 12, 26)));
    QCOMPARE(grown.boundingRect(), QRect(0, 0, 200, 150));
    // The tile in column 0, row 1 was never marked, and the margins of its neighbours don't reach
    // this point.
    QVERIFY(!grown.contains(QPoint(0, 100)));

    TVCDrawPenArea all(QSize(200, 150));
    all.fill();
    QCOMPARE(all.rects(), TVCDrawPenRects{QRect(0, 0, 200, 150)});
    // Adding a full area makes one rectangle again instead of a list of runs.
    area.add(all);
    QCOMPARE(area.rects(), TVCDrawPenRects{QRect(0, 0, 200, 150)});
    area.clear();
    QVERIFY(area.isEmpty());
}

void TstDrawPenModel::strokeIds()
{
    // The pattern is case-sensitive: the third group has lower case digits and the others upper
    // case, so an id in one case throughout fails.
    const QRegularExpression format(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 50; ++i) {
        const QByteArray id = tvc_new_guid_string();
        QVERIFY2(format.match(QString::fromLatin1(id)).hasMatch(), id.constData());
        seen.insert(id);
    }
    // A repeated id would make the set smaller. Strokes are found and erased by id, so two alike
    // would be mixed up.
    QCOMPARE(seen.size(), 50);
}

// Steps: d = draw a stroke, eN = erase the Nth (1-based) stroke, c = clear, u = undo, r = redo.
void TstDrawPenModel::undoRedo_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("order"); // strokes left, by the order they were drawn
    QTest::addColumn<QList<int>>("undoSignals"); // 1 = UndoDisabled(true), 0 = (false)
    QTest::addColumn<QList<int>>("redoSignals");

    // Erasing 2 leaves 1345, and the undo puts it back in its old place, not at the end. The undo
    // list reports once, at the first stroke, and the redo list once, at the undo.
    QTest::newRow("erase 2 of 5, undo") << "d d d d d e2 u" << "12345" << QList<int>{0} << QList<int>{0};
    QTest::newRow("erase two, undo both")
        << "d d d e3 e1 u u" << "123" << QList<int>{0} << QList<int>{0};
    // The clear is a single step: one undo restores three strokes and one redo removes them, which
    // empties the redo list again.
    QTest::newRow("clear, undo, redo") << "d d d c u r" << "" << QList<int>{0} << QList<int>{0, 1};
    QTest::newRow("clear on empty records nothing") << "c" << "" << QList<int>{} << QList<int>{};
    QTest::newRow("new stroke after undo empties redo")
        << "d d u d" << "13" << QList<int>{0} << QList<int>{0, 1};
    // Undo stops being empty at the first stroke, becomes empty after the second undo and fills
    // again with the first redo, hence 0, 1, 0.
    QTest::newRow("undo all, redo all") << "d d u u r r" << "12" << QList<int>{0, 1, 0} << QList<int>{0, 1};
    // The first undo returns the erased stroke, the second removes the drawn one, and the third
    // finds nothing and sends no signal.
    QTest::newRow("undo past the start") << "d e1 u u u" << "" << QList<int>{0, 1} << QList<int>{0};
}

void TstDrawPenModel::undoRedo()
{
    QFETCH(QString, steps);
    QFETCH(QString, order);
    QFETCH(QList<int>, undoSignals);
    QFETCH(QList<int>, redoSignals);

    TVCDrawPenData data;
    // The spies must exist before the first step, or they would miss the signal of the first
    // stroke.
    QSignalSpy undoSpy(&data, &TVCDrawPenData::UndoDisabled);
    QSignalSpy redoSpy(&data, &TVCDrawPenData::RedoDisabled);
    QSignalSpy mgrUndoSpy(TVCDrawPenDataMgr::instance(), &TVCDrawPenDataMgr::UndoDisabled);
    std::map<QByteArray, int> drawn;
    int count = 0;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("d")) {
            const float y = float(10 * ++count);
            drawStroke(data, {{0, y}, {50, y}, {100, y}});
            // A stroke keeps its id through erase, undo and redo, so the id leads back to the
            // number it was drawn under.
            drawn[data.GetStrokes().back().id] = count;
        } else if (step.startsWith(QLatin1Char('e'))) {
            // N counts the strokes present at that moment, not the order of drawing; after an
            // erase the later ones move up.
            data.EraseStroke(data.GetStrokes().at(size_t(step.mid(1).toInt() - 1)).id);
        } else if (step == QLatin1String("c")) {
            data.ClearStrokes();
        } else if (step == QLatin1String("u")) {
            data.Undo();
        } else {
            data.Redo();
        }
    }
    QString left;
    for (const TVCDrawPenStroke &stroke : data.GetStrokes())
        left += QString::number(drawn[stroke.id]);
    QCOMPARE(left, order);
    const auto flags = [](const QSignalSpy &spy) {
        QList<int> out;
        for (const QList<QVariant> &args : spy)
            out << int(args.at(0).toBool());
        return out;
    };
    QCOMPARE(flags(undoSpy), undoSignals);
    QCOMPARE(flags(redoSpy), redoSignals);
    // The data was never bound to a scene, yet its signals still reach the manager.
    QCOMPARE(flags(mgrUndoSpy), undoSignals); // forwarded to the manager's own signal
}

void TstDrawPenModel::clickAndShapeRecords()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    TVCDrawPenData data;
    mgr->SetColorIndex(3);
    mgr->SetLineWidthIndex(4);
    drawStroke(data, {{5, 5}}); // a click with the pen: a dot
    QCOMPARE(data.GetStrokes().size(), size_t(1));
    // A copy, because further strokes may move the elements of the list.
    const TVCDrawPenStroke dot = data.GetStrokes().front();
    QCOMPARE(dot.points.size(), size_t(1));
    QCOMPARE(dot.color, kDrawPenColors[3]);
    QCOMPARE(dot.lineWidth, 18);
    // A drawn stroke has added set and index -1, and its geometry is ready when the stroke ends.
    QVERIFY(dot.added && dot.index == -1 && dot.geometry);

    mgr->SetDrawType(Shape);
    mgr->SetShapeType(Ellipse);
    drawStroke(data, {{5, 5}}); // a click with a shape records nothing
    QCOMPARE(data.GetStrokes().size(), size_t(1));
    drawStroke(data, {{5, 5}, {9, 9}, {20, 30}});
    const TVCDrawPenStroke ellipse = data.GetStrokes().back();
    // A shape keeps only the press and the latest point: (9, 9) is dropped and (20, 30) is the
    // second corner.
    QCOMPARE(ellipse.points.size(), size_t(2));
    QCOMPARE(ellipse.points.back().y, 30.0f);
    QCOMPARE(ellipse.shapeType, uint32_t(Ellipse));

    mgr->SetDrawType(Rubber);
    drawStroke(data, {{5, 5}, {6, 6}});
    QCOMPARE(data.GetStrokes().size(), size_t(2));
    // The rubber must leave neither a stroke nor points of a stroke in progress.
    QVERIFY(data.GetPoints().empty());

    // Copies share one geometry.
    const TVCDrawPenStrokes copy = data.GetStrokes();
    // Compares addresses, not contents: copying the list must not build the outlines again.
    QCOMPARE(copy.back().geometry.get(), ellipse.geometry.get());
}

// Each stroke is one step, so 200 undos must empty the list exactly and 200 redos must fill it
// again.
void TstDrawPenModel::noHistoryLimit()
{
    TVCDrawPenData data;
    for (int i = 0; i < 200; ++i)
        drawStroke(data, {{float(i), 0}, {float(i), 10}});
    QCOMPARE(data.GetStrokes().size(), size_t(200));
    for (int i = 0; i < 200; ++i)
        data.Undo();
    QVERIFY(data.GetStrokes().empty());
    QVERIFY(data.IsUndoEmpty());
    for (int i = 0; i < 200; ++i)
        data.Redo();
    QCOMPARE(data.GetStrokes().size(), size_t(200));
    QVERIFY(data.IsRedoEmpty());
}

void TstDrawPenModel::toolSettings()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    mgr->SetColorIndex(5);
    QCOMPARE(mgr->GetColor(), 0xFFFFFFFFu);
    // The table holds 0 to 11, so 12 finds no colour and the white of index 5 stays in use.
    mgr->SetColorIndex(12); // past the table: only the index is kept
    QCOMPARE(mgr->GetColorIndex(), 12u);
    QCOMPARE(mgr->GetColor(), 0xFFFFFFFFu);
    // Wraps to 4294967295, far past the five widths, so the 8 set by init remains.
    mgr->SetLineWidthIndex(uint32_t(-1));
    QCOMPARE(mgr->GetLineWidth(), 8);
    mgr->SetLineWidthIndex(3);
    QCOMPARE(mgr->GetLineWidth(), 14);

    // Every tool has a cursor picture; the pen's grows with the width.
    for (int tool : {Pen, Highlighter, GlowPen, Shape, Rubber}) {
        mgr->SetDrawType(tool);
        QVERIFY2(!mgr->GetCursorPixmap().isNull(), qPrintable(QString::number(tool)));
    }
    mgr->SetDrawType(Pen);
    QCOMPARE(mgr->GetCursorPixmap().width(), 14 + 4);

    mgr->ResetTools(); // the cursor stays until the next setter
    QCOMPARE(mgr->GetColor(), kDrawPenColors[0]);
    QCOMPARE(mgr->GetLineWidth(), 8);
    QCOMPARE(mgr->GetDrawType(), int32_t(Pen));
    // The width is back to 8, but the picture still shows 14 plus the border of 4.
    QCOMPARE(mgr->GetCursorPixmap().width(), 14 + 4);
}

void TstDrawPenModel::mouseRouting()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    mgr->MousePressed({10, 10}); // no scene bound: ignored
    QCOMPARE(takeEvents(), 0);

    mgr->AddScene(QStringLiteral("A"));
    mgr->SetCurrentSceneName(QStringLiteral("A"));
    // Reading the flag clears it, so a scene switch is handled once.
    QVERIFY(mgr->TakeSceneChanged());
    QVERIFY(!mgr->TakeSceneChanged());

    mgr->MousePressed({1280, 720}); // the bounds are inclusive
    QCOMPARE(takeEvents(), int(DrawBit));
    mgr->MouseMoved({1400, 800}); // outside, but the press was inside
    QCOMPARE(takeEvents(), int(DrawBit));
    mgr->MouseReleased({1400, 800});
    // The release sets only the commit event and no further draw event.
    QCOMPARE(takeEvents(), int(CommitBit));
    QCOMPARE(mgr->GetStrokes().size(), size_t(1));
    QVERIFY(!mgr->IsUndoEmpty());

    // Whether a stroke counts is decided at the press. Half a pixel outside is enough to ignore
    // the whole gesture, even though its later points lie inside.
    mgr->MousePressed({-0.5f, 10});
    QVERIFY(!mgr->IsPressInCanvas());
    mgr->MouseMoved({20, 20});
    mgr->MouseReleased({20, 20});
    QCOMPARE(takeEvents(), 0);
    QCOMPARE(mgr->GetStrokes().size(), size_t(1));

    mgr->SetDrawType(Rubber);
    mgr->MousePressed({5, 5});
    mgr->MouseMoved({6, 6});
    // Events are flags and not counters, so the press and the move show as one bit.
    QCOMPARE(takeEvents(), int(RubberBit));
    mgr->MouseReleased({6, 6});
    QCOMPARE(takeEvents(), int(RubberBit));
    QCOMPARE(mgr->GetStrokes().size(), size_t(1));

    mgr->EraseStroke(mgr->GetStrokes().front().id);
    // An erase takes something away from the finished picture, so it asks for a full redraw and
    // not for a commit.
    QCOMPARE(takeEvents(), int(RedrawBit));
    mgr->Undo();
    mgr->Redo();
    mgr->Clear();
    // Three changes in a row leave one redraw pending.
    QCOMPARE(takeEvents(), int(RedrawBit));
    QVERIFY(mgr->GetStrokes().empty());
}

void TstDrawPenModel::scenesAndVisibility()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    mgr->AddScene(QStringLiteral("A"));
    mgr->AddScene(QStringLiteral("B"));
    mgr->SetCurrentSceneName(QStringLiteral("A"));
    mgr->SetVisible(false);
    mgr->SetCurrentSceneName(QStringLiteral("B"));
    // Visibility belongs to the scene: hiding A leaves B shown, and A is still hidden on the
    // return.
    QVERIFY(mgr->IsDrawVisible());
    mgr->SetCurrentSceneName(QStringLiteral("A"));
    QVERIFY(!mgr->IsDrawVisible());
    takeEvents();
    mgr->OnVideoReset(1920, 1080); // hidden: the size is kept, nothing is redrawn
    QCOMPARE(mgr->GetCanvasSize(), std::make_pair(1920u, 1080u));
    QCOMPARE(takeEvents(), 0);
    mgr->SetVisible(true);
    // The size changed while the scene was hidden, and showing it sets the reload event.
    QCOMPARE(takeEvents(), int(ReloadBit));

    // A drawing follows its scene's new name and replaces what that name had.
    const std::shared_ptr<TVCDrawPenData> a = mgr->FindScene(QStringLiteral("A"));
    // B exists already. Its own drawing is replaced, and the pointer taken above proves that A's
    // data moved and wasn't copied.
    mgr->RenameScene(QStringLiteral("A"), QStringLiteral("B"));
    QVERIFY(!mgr->FindScene(QStringLiteral("A")));
    QCOMPARE(mgr->FindScene(QStringLiteral("B")), a);
    QCOMPARE(mgr->GetCurrentData(), a); // still bound until the next scene switch

    // The clear after an adapter change is undoable in every scene.
    mgr->AddScene(QStringLiteral("C"));
    drawStroke(*mgr->FindScene(QStringLiteral("B")), {{1, 1}, {2, 2}});
    drawStroke(*mgr->FindScene(QStringLiteral("C")), {{1, 1}, {2, 2}});
    // C isn't the current scene, so its undo below shows that the clear reached it and was
    // recorded there.
    mgr->ClearAllScenes();
    QVERIFY(mgr->FindScene(QStringLiteral("B"))->GetStrokes().empty());
    mgr->FindScene(QStringLiteral("C"))->Undo();
    QCOMPARE(mgr->FindScene(QStringLiteral("C"))->GetStrokes().size(), size_t(1));
    mgr->RemoveScene(QStringLiteral("C"));
    QVERIFY(!mgr->FindScene(QStringLiteral("C")));
}

// The class with Q_OBJECT stands in a source file, so its generated moc code has to be included
// after it.
TVC_TEST_MAIN(TstDrawPenModel)
#include "tst_drawpen_model.moc"

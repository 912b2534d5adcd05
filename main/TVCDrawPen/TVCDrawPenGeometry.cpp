/*
 * Turns the points of a stroke into Qt painter paths, paints them and tests whether a point lies
 * on them. Freehand strokes are smoothed, fitted with a chain of cubic Bézier segments and have
 * their joints straightened; shapes use just the first and last point. The result is a path plus a
 * head, which the arrow alone fills. A path without length stands for a dot, and both painting and
 * hit testing check for it first. Nothing is kept between calls; one overload reads the current
 * tool settings from the data manager.
 */
#include "TVCDrawPenGeometry.h"

#include "TVCDrawPenDataMgr.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Smallest determinant the solver will divide by.
constexpr double kDegenerate = 1e-5;

// The normal equations for the two inner control points. The matrix is symmetric, so a12 serves
// twice, and it is shared by x and y, which differ in their right-hand sides.
struct Coefficients {
    double a11 = 0, a12 = 0, a22 = 0;
    double r1x = 0, r1y = 0, r2x = 0, r2y = 0;
};

// The four weights of a cubic at t, which add up to 1: t = 0.5 gives 0.125, 0.375, 0.375, 0.125.
// At t = 0 and t = 1 one end point has all the weight.
void bernstein(double t, double b[4])
{
    const double u = 1.0 - t;
    b[0] = u * u * u;
    b[1] = 3.0 * t * u * u;
    b[2] = 3.0 * t * t * u;
    b[3] = t * t * t;
}

// Least squares over S[first .. last] of a cubic from S[s] to S[e]; false when degenerate.
bool solve(const TVCDrawPenPoints &S, size_t s, size_t e, size_t first, size_t last, TVCDrawPenSegment &seg)
{
    Coefficients c;
    // Sample i gets t = (i - s) / span, evenly by index and not by distance: with s = 0 and e = 4
    // the inner samples sit at 0.25, 0.5 and 0.75. e must be greater than s.
    const double span = double(e - s);
    for (size_t i = first; i <= last; ++i) {
        double b[4];
        bernstein(double(i - s) / span, b);
        // The end points are fixed, so their share is taken off the sample; the rest is what the
        // two inner control points have to explain.
        const double rx = S[i].x - b[0] * S[s].x - b[3] * S[e].x;
        const double ry = S[i].y - b[0] * S[s].y - b[3] * S[e].y;
        c.a11 += b[1] * b[1];
        c.a12 += b[1] * b[2];
        c.a22 += b[2] * b[2];
        c.r1x += b[1] * rx;
        c.r1y += b[1] * ry;
        c.r2x += b[2] * rx;
        c.r2y += b[2] * ry;
    }
    // Depends on the t values alone, not on the points. A single inner sample at t = 0.5 makes all
    // three sums 0.140625 and the determinant 0; two inner samples give about 0.022, which is
    // enough.
    const double det = c.a11 * c.a22 - c.a12 * c.a12;
    if (det < kDegenerate)
        return false;
    seg.p[0] = S[s];
    // Cramer's rule, once for each axis.
    seg.p[1] = {float((c.r1x * c.a22 - c.a12 * c.r2x) / det), float((c.r1y * c.a22 - c.a12 * c.r2y) / det)};
    seg.p[2] = {float((c.a11 * c.r2x - c.a12 * c.r1x) / det), float((c.a11 * c.r2y - c.a12 * c.r1y) / det)};
    seg.p[3] = S[e];
    return true;
}

TVCDrawPenSegment straight(const TVCDrawPenPoint &a, const TVCDrawPenPoint &b)
{
    // Controls lying on the end points give a straight line, or a dot when a equals b.
    return TVCDrawPenSegment{{a, a, b, b}};
}

TVCDrawPenGeometryPtr makeGeometry(QPainterPath path, QPainterPath head = QPainterPath())
{
    auto geometry = std::make_shared<TVCDrawPenGeometry>();
    geometry->path = std::move(path);
    geometry->head = std::move(head);
    return geometry;
}

QPointF toQt(const TVCDrawPenPoint &p)
{
    return QPointF(p.x, p.y);
}

// A path that has no length: Qt strokes nothing for it, so it stands for a dot.
bool isDot(const QPainterPath &path)
{
    // A path built from a start point alone has one element and length zero; the count tells it
    // from an empty path.
    return path.elementCount() > 0 && path.length() <= 0.0;
}

} // namespace

// Answers true when out is already the finished curve, for up to two points. False leaves out
// empty, and the caller has to fit.
bool tvc_drawpen_trivial_curve(const TVCDrawPenPoints &points, TVCDrawPenSegments &out)
{
    out.clear();
    if (points.empty())
        return true;
    if (points.size() == 1) {
        out.push_back(straight(points[0], points[0]));
        return true;
    }
    if (points.size() == 2) {
        out.push_back(straight(points[0], points[1]));
        return true;
    }
    return false;
}

// Weighted moving average with a triangular window: halfWidth 3 gives the weights 1 2 3 4 3 2 1,
// with the sum 16. It reads points and writes out, so smoothed values never feed the next average.
TVCDrawPenPoints tvc_drawpen_smooth_points(const TVCDrawPenPoints &points, int halfWidth)
{
    const int n = int(points.size());
    TVCDrawPenPoints out(points);
    int weightSum = 0;
    for (int j = -halfWidth; j <= halfWidth; ++j)
        weightSum += halfWidth + 1 - std::abs(j);
    // The first and last point are left alone, so the stroke still begins and ends where the mouse
    // did. Fewer than three points come back unchanged.
    for (int i = 1; i < n - 1; ++i) {
        double x = 0, y = 0;
        for (int j = -halfWidth; j <= halfWidth; ++j) {
            // Past an end the end point is counted again: for i = 1 and halfWidth 3, point 0 gets
            // 1 + 2 + 3 = 6 of the 16 parts.
            const int k = std::clamp(i + j, 0, n - 1);
            const int w = halfWidth + 1 - std::abs(j);
            x += w * double(points[size_t(k)].x);
            y += w * double(points[size_t(k)].y);
        }
        out[size_t(i)] = {float(x / weightSum), float(y / weightSum)};
    }
    return out;
}

// Gives a segment in every case, without checking how close it comes: a straight line when e is
// less than three steps after s. Including sample e changes nothing, as both inner weights are 0
// at t = 1.
TVCDrawPenSegment tvc_drawpen_fit_segment(const TVCDrawPenPoints &S, size_t s, size_t e)
{
    TVCDrawPenSegment seg;
    if (e <= s + 1 || !solve(S, s, e, s + 1, e, seg))
        return straight(S[s], S[e]);
    return seg;
}

// seg is written on Fits alone. tvc_drawpen_fit_curve relies on this: after DoesNotFit its seg
// still holds the last segment that passed.
TVCDrawPenFit tvc_drawpen_fit_segment_checked(const TVCDrawPenPoints &S, size_t s, size_t e, double tolerance,
                                              TVCDrawPenSegment &seg)
{
    TVCDrawPenSegment fit;
    if (e < s + 2 || !solve(S, s, e, s + 1, e - 1, fit))
        return TVCDrawPenFit::Degenerate;
    const double span = double(e - s);
    for (size_t i = s + 1; i < e; ++i) {
        double b[4];
        bernstein(double(i - s) / span, b);
        double x = 0, y = 0;
        for (int k = 0; k < 4; ++k) {
            x += b[k] * fit.p[k].x;
            y += b[k] * fit.p[k].y;
        }
        // The sample is compared with the curve at the same t, not with the curve's nearest point,
        // so the test is stricter than the plain distance to the curve.
        const double dx = x - S[i].x, dy = y - S[i].y;
        // tolerance is a squared distance: 1.0 allows one pixel, 4.0 would allow two.
        if (dx * dx + dy * dy > tolerance)
            return TVCDrawPenFit::DoesNotFit;
    }
    seg = fit;
    return TVCDrawPenFit::Fits;
}

// Greedy fit: a window from start to end grows by one point while one cubic still fits, then the
// last good cubic is kept and a new window opens at its end point. Neighbouring segments therefore
// share a point. Fewer than two points give no segment.
TVCDrawPenSegments tvc_drawpen_fit_curve(const TVCDrawPenPoints &S, double tolerance)
{
    TVCDrawPenSegments out;
    if (S.size() < 2)
        return out;
    const size_t last = S.size() - 1;
    size_t start = 0;
    size_t end = std::min<size_t>(last, 5);
    // Covers the points up to end - 1 before the first check, so that a failure at once still has
    // a segment to store.
    TVCDrawPenSegment seg = tvc_drawpen_fit_segment(S, start, end - 1);
    for (;;) {
        switch (tvc_drawpen_fit_segment_checked(S, start, end, tolerance, seg)) {
        case TVCDrawPenFit::Fits:
            if (end >= last) {
                out.push_back(seg);
                return out;
            }
            ++end;
            break;
        // seg ends at end - 1, which becomes the next start. If 0 to 5 and 0 to 6 fit but 0 to 7
        // does not, segment 0 to 6 is stored and the next window is 6 to 11. A failure needs at
        // least two inner points, so start moves forward each time.
        case TVCDrawPenFit::DoesNotFit:
            out.push_back(seg);
            start = end - 1;
            end = std::min(last, start + 5);
            seg = tvc_drawpen_fit_segment(S, start, end - 1);
            break;
        // Comes up when the window has fewer than two inner points, as in a short tail. The
        // unchecked fit then gives a straight line: three points in all become one line from the
        // first to the third.
        case TVCDrawPenFit::Degenerate: {
            seg = tvc_drawpen_fit_segment(S, start, end);
            out.push_back(seg);
            if (end >= last)
                return out;
            start = end;
            const size_t next = std::min(last, end + 5);
            seg = tvc_drawpen_fit_segment(S, start, next - 1);
            end = next;
            break;
        }
        }
    }
}

// Turns the first control point of each later segment around the joint until it continues the
// direction in which the previous segment arrives, keeping its distance. This removes the corner
// at the joint. It expects p[0] to equal the previous p[3].
void tvc_drawpen_align_tangent(TVCDrawPenSegments &segments)
{
    for (size_t i = 1; i < segments.size(); ++i) {
        const TVCDrawPenPoint P = segments[i].p[0];
        const TVCDrawPenPoint Q = segments[i - 1].p[2];
        TVCDrawPenPoint &C = segments[i].p[1];
        const double dx = double(P.x) - Q.x, dy = double(P.y) - Q.y;
        const double l = std::hypot(dx, dy);
        const double reach = std::hypot(double(C.x) - P.x, double(C.y) - P.y);
        // A straight neighbour has its control point on the joint and so gives no direction or no
        // reach; such a joint keeps its corner.
        if (l < 1e-5 || reach < 1e-5)
            continue;
        // With P (10, 0), Q (6, 3) and a reach of 10, the direction is (0.8, -0.6) and C moves to
        // about (18, -6).
        const double ux = dx / (l + 1.1e-6), uy = dy / (l + 1.1e-6);
        C = {float(P.x + ux * reach), float(P.y + uy * reach)};
    }
}

TVCDrawPenSegments tvc_drawpen_smooth_curve(const TVCDrawPenPoints &points)
{
    TVCDrawPenSegments segments;
    if (tvc_drawpen_trivial_curve(points, segments))
        return segments;
    // Smooths over three neighbours on each side, then allows one pixel of deviation from the
    // smoothed points, not from the raw ones.
    segments = tvc_drawpen_fit_curve(tvc_drawpen_smooth_points(points, 3), 1.0);
    tvc_drawpen_align_tangent(segments);
    return segments;
}

TVCDrawPenGeometryPtr tvc_drawpen_curve_geometry(const TVCDrawPenPoints &points)
{
    if (points.empty())
        return nullptr;
    // cubicTo continues from the current position, so p[0] is not passed on; this works because
    // each segment starts where the last one ended.
    QPainterPath path(toQt(points.front()));
    for (const TVCDrawPenSegment &seg : tvc_drawpen_smooth_curve(points))
        path.cubicTo(toQt(seg.p[1]), toQt(seg.p[2]), toQt(seg.p[3]));
    return makeGeometry(std::move(path));
}

TVCDrawPenGeometryPtr tvc_drawpen_arrow_geometry(const TVCDrawPenPoints &points, int lineWidth)
{
    if (points.empty())
        return nullptr;
    const TVCDrawPenPoint a = points.front(), b = points.back();
    // The angle points from the tip b back towards the start a. When both are the same point it is
    // 0, but the shaft is then a dot and the head is not painted.
    const double theta = std::atan2(double(a.y) - b.y, double(a.x) - b.x);
    // The head is 5 line widths long and just as wide. From (0, 0) to (100, 0) with width 8, H is
    // 40 and L is 20: C is (60, 0) and the corners are (60, -20) and (60, 20).
    const double H = 5.0 * lineWidth, L = H / 2.0;
    const QPointF C(b.x + H * std::cos(theta), b.y + H * std::sin(theta));
    QPainterPath head(toQt(b));
    head.lineTo(C.x() - L * std::sin(theta), C.y() + L * std::cos(theta));
    head.lineTo(C.x() + L * std::sin(theta), C.y() - L * std::cos(theta));
    head.closeSubpath();
    QPainterPath shaft(toQt(a));
    shaft.lineTo(toQt(b));
    return makeGeometry(std::move(shaft), std::move(head));
}

TVCDrawPenGeometryPtr tvc_drawpen_line_geometry(const TVCDrawPenPoints &points)
{
    if (points.empty())
        return nullptr;
    QPainterPath path(toQt(points.front()));
    path.lineTo(toQt(points.back()));
    return makeGeometry(std::move(path));
}

TVCDrawPenGeometryPtr tvc_drawpen_rectangle_geometry(const TVCDrawPenPoints &points)
{
    if (points.empty())
        return nullptr;
    // Built from its corners as dragged: a drag up and to the left still outlines the box.
    const TVCDrawPenPoint a = points.front(), b = points.back();
    QPainterPath path(QPointF(a.x, a.y));
    path.lineTo(b.x, a.y);
    path.lineTo(b.x, b.y);
    path.lineTo(a.x, b.y);
    // Closing gives the first corner a join like the others, where a plain line back would leave
    // two caps.
    path.closeSubpath();
    return makeGeometry(std::move(path));
}

TVCDrawPenGeometryPtr tvc_drawpen_ellipse_geometry(const TVCDrawPenPoints &points)
{
    if (points.empty())
        return nullptr;
    const TVCDrawPenPoint a = points.front(), b = points.back();
    // The signed half difference finds the middle for any drag direction, while the radii need the
    // absolute value: (10, 40) to (30, 20) gives the centre (20, 30) and both radii 10.
    const QPointF centre(a.x + (b.x - a.x) / 2.0, a.y + (b.y - a.y) / 2.0);
    QPainterPath path;
    path.addEllipse(centre, std::abs(b.x - a.x) / 2.0, std::abs(b.y - a.y) / 2.0);
    return makeGeometry(std::move(path));
}

TVCDrawPenGeometryPtr tvc_drawpen_triangle_geometry(const TVCDrawPenPoints &points)
{
    if (points.empty())
        return nullptr;
    const TVCDrawPenPoint a = points.front(), b = points.back();
    // The base lies at the height where the drag ended and the apex at the height where it began:
    // (0, 0) to (40, 30) gives (40, 30), (0, 30) and (20, 0). Dragging upwards turns the triangle
    // over.
    QPainterPath path(toQt(b));
    path.lineTo(a.x, b.y);
    path.lineTo(a.x + (b.x - a.x) / 2.0, a.y);
    path.closeSubpath();
    return makeGeometry(std::move(path));
}

// Null means there is nothing to draw: no points, or a type not listed here. lineWidth matters to
// the arrow alone, whose head grows with it.
TVCDrawPenGeometryPtr tvc_drawpen_build_geometry(const TVCDrawPenPoints &points, int32_t drawType,
                                                 uint32_t shapeType, int lineWidth)
{
    switch (drawType) {
    case Pen:
    case Highlighter:
    case GlowPen:
        return tvc_drawpen_curve_geometry(points);
    case Shape:
        switch (shapeType) {
        case Arrow:
            return tvc_drawpen_arrow_geometry(points, lineWidth);
        case Line:
            return tvc_drawpen_line_geometry(points);
        case Rectangle:
            return tvc_drawpen_rectangle_geometry(points);
        case Ellipse:
            return tvc_drawpen_ellipse_geometry(points);
        case Triangle:
            return tvc_drawpen_triangle_geometry(points);
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

// Uses the settings as they are at the moment of the call, so the same points give another shape
// after the tool has changed.
TVCDrawPenGeometryPtr tvc_drawpen_build_geometry(const TVCDrawPenPoints &points)
{
    const TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    return tvc_drawpen_build_geometry(points, mgr->GetDrawType(), mgr->GetShapeType(), mgr->GetLineWidth());
}

// Red is in the lowest byte and alpha in the highest: 0xFF0080FF is red 255, green 128, blue 0,
// alpha 255.
QColor tvc_drawpen_color(uint32_t packed)
{
    return QColor(int(packed & 0xFF), int((packed >> 8) & 0xFF), int((packed >> 16) & 0xFF), int(packed >> 24));
}

// The cap also serves as a mark: tvc_drawpen_paint reads it back to choose between a round and a
// square start.
QPen tvc_drawpen_style(bool round)
{
    QPen pen(Qt::SolidLine);
    pen.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(round ? Qt::RoundJoin : Qt::BevelJoin);
    pen.setMiterLimit(1.0);
    return pen;
}

// The pen's brush colours the filled parts too. For dots and square starts the painter is left
// with no pen and this brush, so a caller must not count on its earlier ones.
void tvc_drawpen_paint(QPainter &painter, const TVCDrawPenGeometry &geometry, const QPen &pen)
{
    const QBrush brush = pen.brush();
    const bool round = pen.capStyle() == Qt::RoundCap;
    const double width = pen.widthF();
    if (isDot(geometry.path)) {
        const QPointF at = geometry.path.currentPosition();
        const double half = width / 2.0;
        // An outline would make the dot larger than the line width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        if (round)
            painter.drawEllipse(at, half, half);
        else
            painter.drawRect(QRectF(at.x() - half, at.y() - half, width, width));
        return;
    }
    if (!geometry.head.isEmpty())
        painter.fillPath(geometry.head, brush);
    // The shaft runs right to the tip, over the filled head; stroking the head's outline
    // afterwards widens it by half the pen width.
    painter.strokePath(geometry.path, pen);
    if (!geometry.head.isEmpty())
        painter.strokePath(geometry.head, pen);
    if (!round) {
        // Qt has one cap for both ends: the square start cap is filled in by hand.
        const QPointF start = geometry.path.pointAtPercent(0.0);
        // Qt measures the angle counter-clockwise with y pointing up, while the canvas has y
        // pointing down, hence the minus before the sine: a path going straight down has 270
        // degrees and t becomes (0, 1).
        const double angle = qDegreesToRadians(geometry.path.angleAtPercent(0.0));
        const QPointF t(std::cos(angle), -std::sin(angle));
        const QPointF n(-t.y(), t.x());
        const double half = width / 2.0;
        QPolygonF square;
        // Extends the start backwards by half the width: a line going right from (100, 50) with
        // width 20 gets a block from x 90 to 100 and y 40 to 60. The far end stays flat.
        square << start + n * half << start - n * half << start - n * half - t * half << start + n * half - t * half;
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawPolygon(square);
    }
}

void tvc_drawpen_paint(QPainter &painter, const TVCDrawPenGeometry &geometry, uint32_t color, double width,
                       bool round)
{
    QPen pen = tvc_drawpen_style(round);
    pen.setColor(tvc_drawpen_color(color));
    pen.setWidthF(width);
    tvc_drawpen_paint(painter, geometry, pen);
}

bool StrokeContainsPoint(const TVCDrawPenGeometry &geometry, const TVCDrawPenPoint &point, double width)
{
    const QPointF p(point.x, point.y);
    if (isDot(geometry.path)) {
        const QPointF d = p - geometry.path.currentPosition();
        // A dot is tested as a disc, whichever form it was painted in.
        return std::hypot(d.x(), d.y()) <= width / 2.0;
    }
    // The hit area is the stroke itself, not what it encloses: the middle of a 100 by 100
    // rectangle of width 8 is a miss. Flat caps end the area right at the end points of an open
    // path.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    QPainterPath outline = geometry.path;
    if (!geometry.head.isEmpty())
        outline.addPath(geometry.head);
    return stroker.createStroke(outline).contains(p);
}

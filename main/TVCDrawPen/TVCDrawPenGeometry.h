#pragma once
// A stroke's outline: fitted curves and shapes as painter paths, with the two pen styles,
// painting and hit testing. A built geometry is never changed, so copies of a stroke share it.

#include "TVCDrawPenTypes.h"

#include <QColor>
#include <QPainterPath>
#include <QPen>

#include <memory>
#include <vector>

class QPainter;

struct TVCDrawPenGeometry {
    QPainterPath path; // the outline that is stroked
    QPainterPath head; // an arrow's head, filled and stroked; empty for other strokes
};
using TVCDrawPenGeometryPtr = std::shared_ptr<const TVCDrawPenGeometry>;

using TVCDrawPenPoints = std::vector<TVCDrawPenPoint>;

// A cubic segment: start, first control, second control, end.
struct TVCDrawPenSegment {
    TVCDrawPenPoint p[4];
};
using TVCDrawPenSegments = std::vector<TVCDrawPenSegment>;

enum class TVCDrawPenFit { Fits, DoesNotFit, Degenerate };

// Fitting steps, in the order the curve builder runs them.
bool tvc_drawpen_trivial_curve(const TVCDrawPenPoints &points, TVCDrawPenSegments &out);
TVCDrawPenPoints tvc_drawpen_smooth_points(const TVCDrawPenPoints &points, int halfWidth);
TVCDrawPenSegment tvc_drawpen_fit_segment(const TVCDrawPenPoints &smoothed, size_t s, size_t e);
TVCDrawPenFit tvc_drawpen_fit_segment_checked(const TVCDrawPenPoints &smoothed, size_t s, size_t e,
                                              double tolerance, TVCDrawPenSegment &seg);
TVCDrawPenSegments tvc_drawpen_fit_curve(const TVCDrawPenPoints &smoothed, double tolerance);
void tvc_drawpen_align_tangent(TVCDrawPenSegments &segments);
TVCDrawPenSegments tvc_drawpen_smooth_curve(const TVCDrawPenPoints &points);

TVCDrawPenGeometryPtr tvc_drawpen_curve_geometry(const TVCDrawPenPoints &points);
TVCDrawPenGeometryPtr tvc_drawpen_arrow_geometry(const TVCDrawPenPoints &points, int lineWidth);
TVCDrawPenGeometryPtr tvc_drawpen_line_geometry(const TVCDrawPenPoints &points);
TVCDrawPenGeometryPtr tvc_drawpen_rectangle_geometry(const TVCDrawPenPoints &points);
TVCDrawPenGeometryPtr tvc_drawpen_ellipse_geometry(const TVCDrawPenPoints &points);
TVCDrawPenGeometryPtr tvc_drawpen_triangle_geometry(const TVCDrawPenPoints &points);
// The geometry of the given tool (none for the rubber or no points).
TVCDrawPenGeometryPtr tvc_drawpen_build_geometry(const TVCDrawPenPoints &points, int32_t drawType,
                                                 uint32_t shapeType, int lineWidth);
// The same for the manager's current tool, shape and width.
TVCDrawPenGeometryPtr tvc_drawpen_build_geometry(const TVCDrawPenPoints &points);

QColor tvc_drawpen_color(uint32_t packed);
// The two pen styles, without colour and width. Round: round caps and joins. Flat: flat caps,
// bevel joins, miter 1 and a square at the start.
QPen tvc_drawpen_style(bool round);
// Strokes the outline with the pen (of one of the two styles); an arrow's head is filled too.
void tvc_drawpen_paint(QPainter &painter, const TVCDrawPenGeometry &geometry, const QPen &pen);
void tvc_drawpen_paint(QPainter &painter, const TVCDrawPenGeometry &geometry, uint32_t color, double width,
                       bool round);
// Whether the stroke's outline of the given width holds the point.
bool StrokeContainsPoint(const TVCDrawPenGeometry &geometry, const TVCDrawPenPoint &point, double width);

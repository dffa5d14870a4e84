/*
 * Records a path as a list of move, line, curve and close elements with plain double points, so it
 * can be cloned, measured and transformed without a surface. The flag figure_open_ decides how
 * each Add call joins what came before: ConnectTo draws a line from the open figure's end, or
 * starts a new figure with a move when none is open. Arcs, pies and ellipses become Bézier curves
 * of at most a quarter turn each. AppendTo replays the elements into a cairo_t and sets its fill
 * rule; drawing code uses it, and so do the geometry queries, which replay into a throwaway 1 x 1
 * context with no transform.
 */
#include "ui_foundation/render/path_cairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/matrix_cairo.h"
#include "ui_foundation/render/stroke_style.h"

namespace ui {

namespace {

// A context on a 1 x 1 surface for geometry queries.
class ScratchContext {
 public:
  // An A8 surface is enough because queries only read path geometry, never pixels; the context is
  // created from the surface it keeps alive.
  ScratchContext()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)),
        cr_(cairo_create(surface_)) {}
  // The context is destroyed before the surface it draws on.
  ~ScratchContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  cairo_t* get() const { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace

// A memberwise copy, so the clone also keeps the fill mode and whether a figure is open; changing
// either path later does not touch the other.
std::unique_ptr<IPath> Path_Cairo::Clone() const {
  return std::make_unique<Path_Cairo>(*this);
}

// Also sets the fill mode back to alternate (even-odd), as well as emptying the path.
void Path_Cairo::Reset() {
  elements_.clear();
  fill_mode_ = kFillModeAlternate;
  figure_open_ = false;
}

void Path_Cairo::SetFillMode(FillRule mode) { fill_mode_ = mode; }
IPath::FillRule Path_Cairo::FillMode() const { return fill_mode_; }

// Adds no element; it only makes the next Add call begin with a move instead of a line from the
// last point.
void Path_Cairo::StartFigure() {
  figure_open_ = false;
}

// Does nothing when no figure is open, so calling it twice, or after AddRect or AddPolygon (which
// close themselves), adds no second close.
void Path_Cairo::CloseFigure() {
  if (figure_open_)
    Close();
}

// Only a move marks a figure open; LineTo and CurveTo leave the flag as it is, because they always
// continue whatever figure exists.
void Path_Cairo::MoveTo(double x, double y) {
  elements_.push_back({Op::kMove, {x, 0, 0}, {y, 0, 0}});
  figure_open_ = true;
}

void Path_Cairo::LineTo(double x, double y) {
  elements_.push_back({Op::kLine, {x, 0, 0}, {y, 0, 0}});
}

void Path_Cairo::CurveTo(double x1, double y1, double x2, double y2, double x3,
                         double y3) {
  // Control points and end point go into slots 0 to 2 in the order AppendTo passes them to
  // cairo_curve_to; move and line use slot 0 only.
  elements_.push_back({Op::kCurve, {x1, x2, x3}, {y1, y2, y3}});
}

void Path_Cairo::Close() {
  elements_.push_back({Op::kClose, {0, 0, 0}, {0, 0, 0}});
  figure_open_ = false;
}

// For example, AddLine(0,0,10,0) followed by AddLine(10,10,0,10) gives move (0,0), line (10,0),
// line (10,10), line (0,10): the second start point is joined to the first line rather than
// starting a new figure.
void Path_Cairo::ConnectTo(double x, double y) {
  if (figure_open_)
    LineTo(x, y);
  else
    MoveTo(x, y);
}

void Path_Cairo::AddLine(int x1, int y1, int x2, int y2) {
  ConnectTo(x1, y1);
  LineTo(x2, y2);
}

// Fewer than two points would give no segment, so nothing is added, not even a move.
void Path_Cairo::AddLines(const platform::POINT* points, int count) {
  if (!points || count < 2)
    return;
  ConnectTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i)
    LineTo(points[i].x, points[i].y);
}

void Path_Cairo::AddBezier(int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                           int y4) {
  ConnectTo(x1, y1);
  CurveTo(x2, y2, x3, y3, x4, y4);
}

// Fewer than two points give no curve, so nothing is added.
void Path_Cairo::AddCurve(const platform::POINT* points, int count) {
  if (!points || count < 2)
    return;
  // Cardinal spline of tension 0.5 as Bézier segments.
  constexpr double kFactor = 0.5 / 3.0;
  ConnectTo(points[0].x, points[0].y);
  for (int i = 0; i + 1 < count; ++i) {
    // At the ends the missing neighbour is the end point itself. For {0,0},{10,10},{20,0}, the
    // first segment uses p0 = p1 = (0,0), p2 = (10,10), p3 = (20,0), which gives control points
    // (1.67, 1.67) and (6.67, 10) and ends exactly at (10,10).
    const platform::POINT& p0 = points[i > 0 ? i - 1 : 0];
    const platform::POINT& p1 = points[i];
    const platform::POINT& p2 = points[i + 1];
    const platform::POINT& p3 = points[i + 2 < count ? i + 2 : count - 1];
    // Each segment ends on the next input point, so the curve passes through every point given.
    CurveTo(p1.x + (p2.x - p0.x) * kFactor, p1.y + (p2.y - p0.y) * kFactor,
            p2.x - (p3.x - p1.x) * kFactor, p2.y - (p3.y - p1.y) * kFactor, p2.x, p2.y);
  }
}

void Path_Cairo::AddRect(const platform::RECT& rect) {
  AddRect(rect.left, rect.top, rect.right, rect.bottom);
}

// Always a new closed figure, whatever was open before; corners go top-left, top-right,
// bottom-right, bottom-left.
void Path_Cairo::AddRect(int left, int top, int right, int bottom) {
  MoveTo(left, top);
  LineTo(right, top);
  LineTo(right, bottom);
  LineTo(left, bottom);
  Close();
}

void Path_Cairo::AddEllipse(const platform::RECT& rect) {
  AddEllipse(rect.left, rect.top, rect.right, rect.bottom);
}

// Clearing the flag makes the arc start with a move, so the ellipse never joins an open figure.
// The flag is set again only if the arc added that move, which means a zero or negative size adds
// no stray close.
void Path_Cairo::AddEllipse(int left, int top, int right, int bottom) {
  figure_open_ = false;
  AddArcSegments(left, top, right - left, bottom - top, 0, 360, false);
  if (figure_open_)
    Close();
}

void Path_Cairo::AddArc(int x, int y, int width, int height, float start_angle,
                        float sweep_angle) {
  AddArcSegments(x, y, width, height, start_angle, sweep_angle, true);
}

void Path_Cairo::AddPie(int x, int y, int width, int height, float start_angle,
                        float sweep_angle) {
  if (width <= 0 || height <= 0)
    return;
  // The pie starts at the centre; the arc then connects to it with a line, and Close draws the
  // second radius back to the centre.
  MoveTo(x + width / 2.0, y + height / 2.0);
  AddArcSegments(x, y, width, height, start_angle, sweep_angle, true);
  Close();
}

// Fewer than three points enclose no area, so nothing is added.
void Path_Cairo::AddPolygon(const platform::POINT* points, int count) {
  if (!points || count < 3)
    return;
  MoveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i)
    LineTo(points[i].x, points[i].y);
  Close();
}

// Angles are in degrees. Zero points along +x from the centre, and positive sweeps turn toward +y,
// which is clockwise on a screen where y grows downward. The start angle is used as given, while
// the sweep is clamped to one full turn.
void Path_Cairo::AddArcSegments(double x, double y, double width, double height,
                                double start_angle, double sweep_angle, bool connect) {
  if (width <= 0 || height <= 0 || sweep_angle == 0)
    return;
  sweep_angle = std::clamp(sweep_angle, -360.0, 360.0);
  const double cx = x + width / 2.0, cy = y + height / 2.0;
  const double rx = width / 2.0, ry = height / 2.0;
  // Quarter turns at most per Bézier keep the error below a thousandth.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep_angle) / 90.0)));
  const double step = sweep_angle / segments * M_PI / 180.0;
  double a = start_angle * M_PI / 180.0;
  // Control-point distance for one segment, as a fraction of the radius. For a 90-degree step it
  // is 4/3 * tan(22.5 degrees), about 0.5523.
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  const double sx = cx + rx * std::cos(a), sy = cy + ry * std::sin(a);
  // connect=true lets AddArc and AddPie continue an open figure with a line to the arc's start
  // point.
  if (connect)
    ConnectTo(sx, sy);
  else
    MoveTo(sx, sy);
  for (int i = 0; i < segments; ++i) {
    const double b = a + step;
    const double c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(b), s1 = std::sin(b);
    // The control points step away from each end along the ellipse's tangent (-rx sin, ry cos),
    // scaled by k.
    CurveTo(cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0), cx + rx * (c1 + k * s1),
            cy + ry * (s1 - k * c1), cx + rx * c1, cy + ry * s1);
    a = b;
  }
}

void Path_Cairo::AppendTo(cairo_t* cr) const {
  // Discards any path already on |cr|, so the result holds only this path's elements.
  cairo_new_path(cr);
  for (const Element& e : elements_) {
    switch (e.op) {
      case Op::kMove:
        cairo_move_to(cr, e.x[0], e.y[0]);
        break;
      case Op::kLine:
        cairo_line_to(cr, e.x[0], e.y[0]);
        break;
      case Op::kCurve:
        cairo_curve_to(cr, e.x[0], e.y[0], e.x[1], e.y[1], e.x[2], e.y[2]);
        break;
      case Op::kClose:
        cairo_close_path(cr);
        break;
    }
  }
  // Only kFillModeWinding maps to nonzero winding; every other value uses even-odd.
  cairo_set_fill_rule(cr, fill_mode_ == kFillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                         : CAIRO_FILL_RULE_EVEN_ODD);
}

// With no elements the result is an all-zero RECT.
platform::RECT Path_Cairo::Bounds(const IPen* pen) const {
  if (elements_.empty())
    return {};
  ScratchContext scratch;
  cairo_t* cr = scratch.get();
  AppendTo(cr);
  double x1, y1, x2, y2;
  // A pen of width zero measures like no pen. For an ellipse over (10,20)-(50,40), the path
  // extents are exactly that box; a 4-wide pen adds half its width on each side, giving
  // (8,18)-(52,42).
  if (pen && pen->Width() > 0) {
    ApplyStrokeStyle(cr, *pen);
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
  } else {
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  }
  // Floor and ceil round outward, so the integer rectangle always covers the real extents.
  return {static_cast<int32_t>(std::floor(x1)), static_cast<int32_t>(std::floor(y1)),
          static_cast<int32_t>(std::ceil(x2)), static_cast<int32_t>(std::ceil(y2))};
}

bool Path_Cairo::ContainsPoint(int x, int y) const {
  ScratchContext scratch;
  AppendTo(scratch.get());
  // Uses the fill rule set by AppendTo. Because the scratch context has no half-pixel offset,
  // points are tested in the path's own coordinates.
  return cairo_in_fill(scratch.get(), x, y);
}

bool Path_Cairo::StrokeContainsPoint(int x, int y, const IPen* pen) const {
  // With no pen there is no stroke, so no point can be on it.
  if (!pen)
    return false;
  ScratchContext scratch;
  AppendTo(scratch.get());
  ApplyStrokeStyle(scratch.get(), *pen);
  return cairo_in_stroke(scratch.get(), x, y);
}

void Path_Cairo::Transform(const IMatrix* matrix) {
  // Only a Matrix_Cairo can be applied; a null matrix or another IMatrix type leaves the path
  // unchanged.
  const auto* m = dynamic_cast<const Matrix_Cairo*>(matrix);
  if (!m)
    return;
  for (Element& e : elements_) {
    // Close carries no point, and move and line use only slot 0, so the unused slots are never
    // transformed.
    const int points = e.op == Op::kCurve ? 3 : (e.op == Op::kClose ? 0 : 1);
    for (int i = 0; i < points; ++i)
      m->Apply(&e.x[i], &e.y[i]);
  }
}

}  // namespace ui

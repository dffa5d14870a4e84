/*
 * Builds Cairo paths for arcs, rounded rectangles and ellipses from bounding boxes. The arc is
 * drawn on a unit circle under a temporary translate-and-scale, and the other two shapes are made
 * from it. A box without area adds nothing.
 */
#include "ui_foundation/render/cairo_shapes.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double Radians(double degrees) {
  return degrees * M_PI / 180.0;
}

}  // namespace

void AddArcPath(cairo_t* cr, double x, double y, double width, double height,
                double start_degrees, double sweep_degrees) {
  if (width <= 0 || height <= 0)
    return;
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  // Maps the unit circle onto the box: for box (10, 20, 40, 20) the centre is (30, 30) and the
  // radii are 20 and 10.
  cairo_translate(cr, x + width / 2.0, y + height / 2.0);
  cairo_scale(cr, width / 2.0, height / 2.0);
  const double a0 = Radians(start_degrees);
  const double a1 = Radians(start_degrees + sweep_degrees);
  // A negative sweep needs cairo_arc_negative; cairo_arc would wrap forwards to reach the end
  // angle.
  if (sweep_degrees >= 0)
    cairo_arc(cr, 0, 0, 1, a0, a1);
  else
    cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  // Cairo stores path points already transformed, so restoring the matrix keeps the ellipse's
  // shape.
  cairo_set_matrix(cr, &saved);
}

void AddRoundRectPath(cairo_t* cr, double x, double y, double width, double height,
                      double ellipse_width, double ellipse_height) {
  if (width <= 0 || height <= 0)
    return;
  // A corner ellipse larger than the box shrinks to the box.
  const double ew = std::clamp(ellipse_width, 0.0, width);
  const double eh = std::clamp(ellipse_height, 0.0, height);
  cairo_new_sub_path(cr);
  if (ew <= 0 || eh <= 0) {
    cairo_rectangle(cr, x, y, width, height);
    return;
  }
  const double right = x + width;
  const double bottom = y + height;
  // The corners run clockwise from top-left, and the line joining each arc to the last forms the
  // straight edges.
  AddArcPath(cr, x, y, ew, eh, 180, 90);
  AddArcPath(cr, right - ew, y, ew, eh, 270, 90);
  AddArcPath(cr, right - ew, bottom - eh, ew, eh, 0, 90);
  AddArcPath(cr, x, bottom - eh, ew, eh, 90, 90);
  cairo_close_path(cr);
}

void AddEllipsePath(cairo_t* cr, double x, double y, double width, double height) {
  if (width <= 0 || height <= 0)
    return;
  cairo_new_sub_path(cr);
  AddArcPath(cr, x, y, width, height, 0, 360);
  cairo_close_path(cr);
}

}  // namespace ui

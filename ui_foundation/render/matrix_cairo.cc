/*
 * Keeps a 2x3 affine transform and composes each operation on the input side, so the latest call
 * acts on points first.
 */
#include "ui_foundation/render/matrix_cairo.h"

#include <cmath>

namespace ui {

void Matrix_Cairo::Prepend(double xx, double yx, double xy, double yy, double x0,
                           double y0) {
  // this = this * other: |other| maps first.
  const double nxx = xx_ * xx + xy_ * yx;
  const double nyx = yx_ * xx + yy_ * yx;
  const double nxy = xx_ * xy + xy_ * yy;
  const double nyy = yx_ * xy + yy_ * yy;
  const double nx0 = xx_ * x0 + xy_ * y0 + x0_;
  const double ny0 = yx_ * x0 + yy_ * y0 + y0_;
  xx_ = nxx, yx_ = nyx, xy_ = nxy, yy_ = nyy, x0_ = nx0, y0_ = ny0;
}

void Matrix_Cairo::Translate(int dx, int dy) {
  Prepend(1, 0, 0, 1, dx, dy);
}

void Matrix_Cairo::Scale(float sx, float sy) {
  Prepend(sx, 0, 0, sy, 0, 0);
}

void Matrix_Cairo::Rotate(float angle_degrees) {
  // Clockwise on screen, where y points down.
  const double a = angle_degrees * M_PI / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  Prepend(c, s, -s, c, 0, 0);
}

// Because operations prepend, points move by minus the centre, rotate, then move back: with centre
// (10, 0) and 90 degrees, (11, 0) becomes (1, 0), then (0, 1), then (10, 1).
void Matrix_Cairo::RotateAt(float angle_degrees, const platform::POINT& center) {
  Translate(center.x, center.y);
  Rotate(angle_degrees);
  Translate(-center.x, -center.y);
}

void Matrix_Cairo::Apply(double* x, double* y) const {
  const double px = *x, py = *y;
  *x = xx_ * px + xy_ * py + x0_;
  *y = yx_ * px + yy_ * py + y0_;
}

}  // namespace ui

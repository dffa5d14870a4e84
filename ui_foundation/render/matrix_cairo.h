// An affine transform; every operation applies before the existing ones.
#ifndef UI_FOUNDATION_RENDER_MATRIX_CAIRO_H_
#define UI_FOUNDATION_RENDER_MATRIX_CAIRO_H_

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

class Matrix_Cairo : public IMatrix {
 public:
  Matrix_Cairo() = default;
  ~Matrix_Cairo() override = default;

  void Translate(int dx, int dy) override;
  void Scale(float sx, float sy) override;
  void Rotate(float angle_degrees) override;
  void RotateAt(float angle_degrees, const platform::POINT& center) override;

  // Maps a point through the transform.
  void Apply(double* x, double* y) const;

 private:
  // x' = xx * x + xy * y + x0; y' = yx * x + yy * y + y0.
  double xx_ = 1, yx_ = 0, xy_ = 0, yy_ = 1, x0_ = 0, y0_ = 0;
  void Prepend(double xx, double yx, double xy, double yy, double x0, double y0);
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_MATRIX_CAIRO_H_

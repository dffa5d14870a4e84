// A figure list of lines and curves, kept as plain points so that it can be
// tested, measured and transformed without a surface.
#ifndef UI_FOUNDATION_RENDER_PATH_CAIRO_H_
#define UI_FOUNDATION_RENDER_PATH_CAIRO_H_

#include <vector>

#include "ui_foundation/render/render_interfaces.h"

typedef struct _cairo cairo_t;

namespace ui {

class Path_Cairo : public IPath {
 public:
  Path_Cairo() = default;
  ~Path_Cairo() override = default;

  std::unique_ptr<IPath> Clone() const override;
  void Reset() override;
  void SetFillMode(FillRule mode) override;
  FillRule FillMode() const override;
  void StartFigure() override;
  void CloseFigure() override;
  void AddLine(int x1, int y1, int x2, int y2) override;
  void AddLines(const platform::POINT* points, int count) override;
  void AddBezier(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void AddCurve(const platform::POINT* points, int count) override;
  void AddRect(const platform::RECT& rect) override;
  void AddRect(int left, int top, int right, int bottom) override;
  void AddEllipse(const platform::RECT& rect) override;
  void AddEllipse(int left, int top, int right, int bottom) override;
  void AddArc(int x, int y, int width, int height, float start_angle,
              float sweep_angle) override;
  void AddPie(int x, int y, int width, int height, float start_angle,
              float sweep_angle) override;
  void AddPolygon(const platform::POINT* points, int count) override;
  platform::RECT Bounds(const IPen* pen) const override;
  bool ContainsPoint(int x, int y) const override;
  bool StrokeContainsPoint(int x, int y, const IPen* pen) const override;
  void Transform(const IMatrix* matrix) override;

  // Replaces the current path of |cr| with this one and sets its fill rule.
  void AppendTo(cairo_t* cr) const;

 private:
  enum class Op { kMove, kLine, kCurve, kClose };
  struct Element {
    Op op;
    double x[3];
    double y[3];
  };

  // Continues the open figure at (x, y), or starts one there.
  void ConnectTo(double x, double y);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void Close();
  void AddArcSegments(double x, double y, double width, double height,
                      double start_angle, double sweep_angle, bool connect);

  std::vector<Element> elements_;
  FillRule fill_mode_ = kFillModeAlternate;
  bool figure_open_ = false;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_PATH_CAIRO_H_

// A pen: colour, width, caps, join and dash pattern for stroking.
#ifndef UI_FOUNDATION_RENDER_PEN_CAIRO_H_
#define UI_FOUNDATION_RENDER_PEN_CAIRO_H_

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

// A copyable value type: the implicit copy constructor that Clone uses copies every field, and
// nothing is shared between copies.
class Pen_Cairo : public IPen {
 public:
  Pen_Cairo(uint32_t color, int width);
  ~Pen_Cairo() override = default;

  std::unique_ptr<IPen> Clone() const override;
  void SetWidth(int width) override;
  int Width() const override;
  void SetColor(uint32_t color) override;
  uint32_t Color() const override;
  void SetStartCap(CapStyle cap) override;
  void SetEndCap(CapStyle cap) override;
  void SetDashCap(DashCapStyle cap) override;
  CapStyle StartCap() const override;
  CapStyle EndCap() const override;
  DashCapStyle DashCap() const override;
  void SetLineJoin(JoinStyle join) override;
  JoinStyle LineJoin() const override;
  void SetDashStyle(DashPattern style) override;
  DashPattern DashStyle() const override;

 private:
  // Stored as given; the drawing code in this program passes such values to SetSourceColor, and
  // FillGradient decodes them as 0xAARRGGBB.
  uint32_t color_;
  // Always 0 or more; both writers clamp it.
  int width_;
  // Until set, a pen has flat caps, a flat dash cap, a miter join and a solid line.
  CapStyle start_cap_ = kCapFlat;
  CapStyle end_cap_ = kCapFlat;
  DashCapStyle dash_cap_ = kDashCapFlat;
  JoinStyle join_ = kJoinMiter;
  DashPattern dash_ = kDashStyleSolid;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_PEN_CAIRO_H_

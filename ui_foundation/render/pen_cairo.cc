/*
 * Holds stroke settings as plain values: colour, width, the two end caps, dash cap, join and dash
 * pattern. Width is clamped to zero or more on every write, and no Cairo object is created.
 * Stroking code reads the settings back through the IPen getters, and Clone copies them all into
 * an independent pen.
 */
#include "ui_foundation/render/pen_cairo.h"

#include <algorithm>

namespace ui {

// A negative width becomes 0; Path_Cairo::Bounds treats a zero-width pen as no pen at all.
Pen_Cairo::Pen_Cairo(uint32_t color, int width)
    : color_(color), width_(std::max(width, 0)) {}

std::unique_ptr<IPen> Pen_Cairo::Clone() const {
  return std::make_unique<Pen_Cairo>(*this);
}

// Same clamp as the constructor, so Width() never returns a negative value.
void Pen_Cairo::SetWidth(int width) { width_ = std::max(width, 0); }
int Pen_Cairo::Width() const { return width_; }
void Pen_Cairo::SetColor(uint32_t color) { color_ = color; }
uint32_t Pen_Cairo::Color() const { return color_; }
void Pen_Cairo::SetStartCap(CapStyle cap) { start_cap_ = cap; }
void Pen_Cairo::SetEndCap(CapStyle cap) { end_cap_ = cap; }
void Pen_Cairo::SetDashCap(DashCapStyle cap) { dash_cap_ = cap; }
IPen::CapStyle Pen_Cairo::StartCap() const { return start_cap_; }
IPen::CapStyle Pen_Cairo::EndCap() const { return end_cap_; }
IPen::DashCapStyle Pen_Cairo::DashCap() const { return dash_cap_; }
void Pen_Cairo::SetLineJoin(JoinStyle join) { join_ = join; }
IPen::JoinStyle Pen_Cairo::LineJoin() const { return join_; }
void Pen_Cairo::SetDashStyle(DashPattern style) { dash_ = style; }
IPen::DashPattern Pen_Cairo::DashStyle() const { return dash_; }

}  // namespace ui

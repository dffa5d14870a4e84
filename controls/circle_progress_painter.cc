/*
 * Paints a circular progress indicator with Cairo: a background ring, a value arc over it, and an
 * optional indicator bitmap. Both CircleArcRect and PaintCircleArcs derive the ring's square from
 * the control's rectangle, so a caller or test can find where the ring lies. A 100 x 100 control
 * with inset 8 gives left 5, top 5 and size 90, so the radius is 45 around (50, 50).
 * RotateQuarterTurns turns decoded image frames in place and is independent of the painting.
 */
#include "controls/circle_progress_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui_foundation/image_info.h"
#include "ui_foundation/render/cairo_internal.h"

namespace ui {

namespace {

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The colour |t| of the way from |from| to |to|, each channel alone.
void AddStop(cairo_pattern_t* pattern, double offset, uint32_t from, uint32_t to, double t) {
  // Each channel is taken alone from 0xAARRGGBB and mixed linearly. A red channel going from 0xFF
  // to 0 at t 0.4 gives 255 - 255 * 0.4 = 153, which is 0.6.
  auto channel = [&](int shift) {
    double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return (a + (b - a) * t) / 255.0;
  };
  cairo_pattern_add_color_stop_rgba(pattern, offset, channel(16), channel(8), channel(0),
                                    channel(24));
}

// With Cairo's y-down axes, angle 270 is the top and increasing angles run clockwise. A negative
// sweep therefore needs cairo_arc_negative to run counter-clockwise.
void StrokeArc(cairo_t* cr, double cx, double cy, double radius, double start, double sweep) {
  cairo_new_path(cr);
  if (sweep >= 0)
    cairo_arc(cr, cx, cy, radius, Radians(start), Radians(start + sweep));
  else
    cairo_arc_negative(cr, cx, cy, radius, Radians(start), Radians(start + sweep));
  cairo_stroke(cr);
}

}  // namespace

void CircleArcRect(const CircleArcs& a, double* left, double* top, double* size) {
  const int cx = a.pos.left + (a.pos.right - a.pos.left) / 2;
  const int cy = a.pos.top + (a.pos.bottom - a.pos.top) / 2;
  // The ring fits the largest square inside the rectangle, centred; d is its side.
  const int d = std::min(a.pos.right - a.pos.left, a.pos.bottom - a.pos.top);
  *left = cx - d / 2 + a.inset / 2 + 1;
  *top = cy - d / 2 + a.inset / 2 + 1;
  *size = d - a.inset - 2;
}

void PaintCircleArcs(IRenderContext* context, const CircleArcs& a) {
  if (!context || !context->DeviceContext() || !context->DeviceContext()->cr)
    return;
  cairo_t* cr = context->DeviceContext()->cr.get();
  const int cx = a.pos.left + (a.pos.right - a.pos.left) / 2;
  const int cy = a.pos.top + (a.pos.bottom - a.pos.top) / 2;
  const int d = std::min(a.pos.right - a.pos.left, a.pos.bottom - a.pos.top);
  double left, top, size;
  CircleArcRect(a, &left, &top, &size);
  // A rectangle too small for the inset draws nothing. A 1 x 1 control with inset 1 gives size 1 -
  // 1 - 2 = -2.
  if (d <= 0 || size <= 0)
    return;
  const double radius = size / 2, centre_x = left + radius, centre_y = top + radius;
  // Save and restore keep the antialias mode, line width, source and rotation from reaching later
  // drawing on the same context.
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  cairo_set_line_width(cr, std::max(a.circle_width, 1));
  SetSourceColor(cr, a.background);
  // The background always runs a full turn from the top, so the value arc is drawn over it.
  StrokeArc(cr, centre_x, centre_y, radius, 270, 360);
  if (a.gradient != 0) {
    // Vertical over the whole square, eased towards the middle.
    const double square_top = cy - d / 2;
    // The gradient spans the whole square in device coordinates, so a pixel's colour depends on
    // its height and not on how far the arc has run. The middle 60% only moves from 0.4 to 0.6 of
    // the way.
    CairoPatternPtr pattern(cairo_pattern_create_linear(0, square_top, 0, square_top + d));
    AddStop(pattern.get(), 0.0, a.foreground, a.gradient, 0.0);
    AddStop(pattern.get(), 0.2, a.foreground, a.gradient, 0.4);
    AddStop(pattern.get(), 0.8, a.foreground, a.gradient, 0.6);
    AddStop(pattern.get(), 1.0, a.foreground, a.gradient, 1.0);
    cairo_set_source(cr, pattern.get());
  } else {
    SetSourceColor(cr, a.foreground);
  }
  if (a.sweep != 0)
    StrokeArc(cr, centre_x, centre_y, radius, 270, a.sweep);
  // Rotating about the centre by the sweep carries the indicator from the ring's top point to the
  // arc's end. The bitmap is centred on x = cx and on the arc square's top edge.
  if (a.indicator && a.indicator->Handle() && a.indicator->Handle()->surface) {
    const int w = a.indicator->Width(), h = a.indicator->Height();
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, Radians(a.sweep));
    cairo_translate(cr, -cx, -cy);
    cairo_set_source_surface(cr, a.indicator->Handle()->surface, cx - w / 2, top - h / 2);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

void RotateQuarterTurns(DecodedImage* image, int quarter_turns) {
  // Normalises any count to 0 to 3, so -1 becomes 3 and 5 becomes 1.
  quarter_turns = ((quarter_turns % 4) + 4) % 4;
  if (quarter_turns == 0)
    return;
  const int w = image->width, h = image->height;
  const bool swap = quarter_turns % 2 == 1;
  const int nw = swap ? h : w, nh = swap ? w : h;
  for (auto& frame : image->frames) {
    // Frames whose pixel count is not width * height are left as they are.
    if (frame.size() != static_cast<size_t>(w) * h)
      continue;
    std::vector<uint32_t> out(frame.size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int nx, ny;
        switch (quarter_turns) {
          // With w 3 and h 2, the pixel at (0, 0) goes to (1, 0) and the pixel at (0, 1) goes to
          // (0, 0). Rows 1 2 3 / 4 5 6 thus become 4 1 / 5 2 / 6 3.
          case 1: nx = h - 1 - y; ny = x; break;          // Clockwise.
          case 2: nx = w - 1 - x; ny = h - 1 - y; break;
          default: nx = y; ny = w - 1 - x; break;         // Counter-clockwise.
        }
        out[static_cast<size_t>(ny) * nw + nx] = frame[static_cast<size_t>(y) * w + x];
      }
    }
    frame = std::move(out);
  }
  image->width = nw;
  image->height = nh;
}

}  // namespace ui

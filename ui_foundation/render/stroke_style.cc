/*
 * Turns an IPen's width, caps, join and dash pattern into the stroke state of a Cairo context
 * before a path is stroked. ApplyStrokeStyle is the entry point, and ToCairoCap maps the cap
 * values.
 */
#include "ui_foundation/render/stroke_style.h"

namespace ui {

namespace {

// kCapFlat, and any value not listed, becomes a butt cap.
cairo_line_cap_t ToCairoCap(IPen::CapStyle cap) {
  switch (cap) {
    case IPen::kCapSquare:
      return CAIRO_LINE_CAP_SQUARE;
    case IPen::kCapRound:
    case IPen::kCapTriangle:
      return CAIRO_LINE_CAP_ROUND;
    default:
      return CAIRO_LINE_CAP_BUTT;
  }
}

}  // namespace

void ApplyStrokeStyle(cairo_t* cr, const IPen& pen) {
  // A width of 0 or less is stroked as 1 pixel. The dash lengths below are scaled by this same
  // value.
  const double width = pen.Width() > 0 ? pen.Width() : 1.0;
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, ToCairoCap(pen.StartCap()));
  switch (pen.LineJoin()) {
    case IPen::kJoinBevel:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
      break;
    case IPen::kJoinRound:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      break;
    default:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      break;
  }
  // Dash lengths are multiples of the pen width.
  static const double kDash[] = {3, 1};
  static const double kDot[] = {1, 1};
  static const double kDashDot[] = {3, 1, 1, 1};
  static const double kDashDotDot[] = {3, 1, 1, 1, 1, 1};
  const double* pattern = nullptr;
  int count = 0;
  switch (pen.DashStyle()) {
    case IPen::kDashStyleDash:
      pattern = kDash, count = 2;
      break;
    case IPen::kDashStyleDot:
      pattern = kDot, count = 2;
      break;
    case IPen::kDashStyleDashDot:
      pattern = kDashDot, count = 4;
      break;
    case IPen::kDashStyleDashDotDot:
      pattern = kDashDotDot, count = 6;
      break;
    default:
      break;
  }
  // The pattern is scaled by the pen width: a Dash pen of width 2 gets dashes {6, 2}. For a solid
  // pen, count stays 0, and cairo_set_dash with no dashes turns dashing off.
  double dashes[6];
  for (int i = 0; i < count; ++i)
    dashes[i] = pattern[i] * width;
  cairo_set_dash(cr, dashes, count, 0);
  // For dashed pens only, a non-flat dash cap replaces the start cap set above, so each dash gets
  // round ends.
  if (count && pen.DashCap() != IPen::kDashCapFlat)
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

}  // namespace ui

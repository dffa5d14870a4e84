/*
 * Turns a control's size and value range into pixel rectangles for the filled part and the thumb,
 * and turns a point back into a value. Every division goes through Span, so a range that has not
 * been repaired never divides by zero.
 */
#include "controls/value_geometry.h"

#include <algorithm>
#include <cmath>

namespace ui {

using platform::RECT;

ValueRange RepairRange(ValueRange r) {
  // For example, {20, 5, 7} becomes max 21 with the value clamped to 20.
  if (r.min >= r.max)
    r.max = r.min + 1;
  r.value = std::clamp(r.value, static_cast<double>(r.min), static_cast<double>(r.max));
  return r;
}

namespace {

// Spans of an unrepaired range are never 0 here: a range whose max does not
// exceed its min counts as one unit wide, as painting repairs it.
double Span(const ValueRange& r) {
  double span = static_cast<double>(r.max) - r.min;
  return span > 0 ? span : 1;
}

}  // namespace

RECT ProgressFill(bool horizontal, int width, int height, const ValueRange& r) {
  if (horizontal)
    return RECT{0, 0, static_cast<int>(width * (r.value - r.min) / Span(r)), height};
  // Measured down from the top to the filled part: height 80 at value 25 gives (100 - 25) * 80 /
  // 100 = 60.
  return RECT{0, static_cast<int>((r.max - r.value) * height / Span(r)), width, height};
}

RECT SliderFill(bool horizontal, int width, int height, const ValueRange& r, int tw, int th) {
  if (horizontal) {
    // Half the thumb (integer division) plus 0.5, then floor, rounds to the thumb centre. For
    // width 110, thumb 10 and value 50: 100 * 0.5 + 5 + 0.5 = 55.5, which floors to 55.
    double right = (width - tw) * (r.value - r.min) / Span(r) + tw / 2 + 0.5;
    return RECT{0, 0, static_cast<int>(std::floor(right)), height};
  }
  double top = (r.max - r.value) * (height - th) / Span(r) + th / 2 + 0.5;
  return RECT{0, static_cast<int>(std::floor(top)), width, height};
}

RECT SliderThumb(bool horizontal, const RECT& pos, const ValueRange& r, int tw, int th) {
  RECT t;
  if (horizontal) {
    t.left = static_cast<int>(std::floor((pos.right - pos.left - tw) * (r.value - r.min) / Span(r))) +
             pos.left;
    t.top = (pos.bottom + pos.top - th) / 2;
  } else {
    t.left = (pos.right + pos.left - tw) / 2;
    // Measured up from the bottom, so higher values sit higher. Height 110, thumb 10 and value 50
    // give 100 - 50 = 50.
    t.top = pos.bottom - th -
            static_cast<int>(std::floor((pos.bottom - th - pos.top) * (r.value - r.min) / Span(r)));
  }
  t.right = t.left + tw;
  t.bottom = t.top + th;
  return t;
}

double SliderValueAt(bool horizontal, const RECT& pos, const ValueRange& r, int tw, int th, int x,
                     int y) {
  if (horizontal) {
    const int h = tw / 2;
    const int track = pos.right - pos.left - tw;
    // Half a thumb from the far end yields max. With width 110 and thumb 10, x 105 gives 100,
    // while x 104 gives (104 - 5) * 100 / 100 = 99.
    if (x >= pos.right - h)
      return r.max;
    if (x > pos.left + h && track > 0)
      return static_cast<double>(x - pos.left - h) * Span(r) / track + r.min;
    // With no track, a point past the near half thumb gives max and any other point gives min.
    return x > pos.left + h ? r.max : r.min;
  }
  const int h = th / 2;
  const int track = pos.bottom - pos.top - th;
  if (y >= pos.bottom - h)
    return r.min;
  if (y > pos.top + h && track > 0)
    return static_cast<double>(pos.bottom - h - y) * Span(r) / track + r.min;
  return y > pos.top + h ? r.min : r.max;
}

}  // namespace ui

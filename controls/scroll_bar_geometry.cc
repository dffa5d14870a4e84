/*
 * Lays out a scroll bar's buttons and thumb along a vertical axis, transposing a horizontal bar in
 * before and its parts out after, and measures the track that turns thumb drags into position
 * changes.
 */
#include "controls/scroll_bar_geometry.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {

using platform::RECT;

// Works on a vertical bar; a horizontal one is handled by transposing.
RECT Transpose(const RECT& r) { return RECT{r.top, r.left, r.bottom, r.right}; }

}  // namespace

// u is the length left after the shown buttons; a thumb exists only when the thickness is below u,
// so a 30 pixel bar with two 16 pixel buttons has u = -2 and gets none.
ScrollBarParts ComputeScrollBarParts(const ScrollBarGeometry& in) {
  ScrollBarGeometry g = in;
  if (g.horizontal)
    g.bar = Transpose(g.bar);
  const int left = g.bar.left, top = g.bar.top, bottom = g.bar.bottom;
  const int64_t length = bottom - top;
  const int b = g.thickness;
  int64_t u = length;
  if (g.show_button1)
    u -= b;
  if (g.show_button2)
    u -= b;
  ScrollBarParts p;
  if (b < u) {
    p.button1 = g.show_button1 ? RECT{left, top, left + b, top + b} : RECT{left, top, left, top};
    p.button2 = g.show_button2 ? RECT{left, bottom - b, left + b, bottom}
                               : RECT{left, bottom, left, bottom};
    p.thumb.left = left;
    p.thumb.right = left + b;
    if (g.range > 0) {
      // Thumb length shrinks as the range grows: 200 long, u 168, range 300 gives 200 * 168 / 500
      // = 67; the top moves over u - thumb in proportion to position.
      int64_t thumb = std::max<int64_t>(length * u / (length + g.range), g.thumb_min_length);
      int64_t position = std::clamp<int64_t>(g.position, 0, g.range);
      p.thumb.top = static_cast<int>(p.button1.bottom + (u - thumb) * position / g.range);
      p.thumb.bottom = static_cast<int>(p.thumb.top + thumb);
      // A minimum beyond the track pushes the thumb back to end at button 2, where it may overlap
      // button 1.
      if (p.thumb.bottom > p.button2.top) {
        p.thumb.top -= p.thumb.bottom - p.button2.top;
        p.thumb.bottom = p.button2.top;
      }
    } else {
      p.thumb.top = p.button1.bottom;
      p.thumb.bottom = p.button2.top;
    }
  } else {
    // Each shown button gets at most half the bar: 30 long gives 15.
    const int along = static_cast<int>(std::min<int64_t>(b, length / 2));
    p.button1 = g.show_button1 ? RECT{left, top, left + b, top + along} : RECT{left, top, left, top};
    p.button2 = g.show_button2 ? RECT{left, bottom - along, left + b, bottom}
                               : RECT{left, bottom, left, bottom};
  }
  if (g.horizontal) {
    p.button1 = Transpose(p.button1);
    p.button2 = Transpose(p.button2);
    p.thumb = Transpose(p.thumb);
  }
  return p;
}

// With the 200 pixel example: 200 - 67 - 16 - 16 = 101.
int ScrollBarTrack(const ScrollBarGeometry& g, const ScrollBarParts& p) {
  auto along = [&](const RECT& r) { return g.horizontal ? r.right - r.left : r.bottom - r.top; };
  int track = along(g.bar) - along(p.thumb);
  if (g.show_button1)
    track -= along(p.button1);
  if (g.show_button2)
    track -= along(p.button2);
  return track;
}

}  // namespace ui

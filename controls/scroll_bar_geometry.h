// Where a scroll bar's arrow buttons and thumb lie, from its rectangle, range
// and position. Pure arithmetic, so that the thumb sizing can be checked apart
// from any window.
#ifndef CONTROLS_SCROLL_BAR_GEOMETRY_H_
#define CONTROLS_SCROLL_BAR_GEOMETRY_H_

#include <cstdint>

#include "platform/win32_types.h"

namespace ui {

struct ScrollBarParts {
  platform::RECT button1{};  // Up or left arrow; empty at the start corner when hidden.
  platform::RECT button2{};  // Down or right arrow; empty at the end corner when hidden.
  platform::RECT thumb{};    // All zero when the bar is too short for one.
};

struct ScrollBarGeometry {
  platform::RECT bar{};
  bool horizontal = false;
  // The bar's thickness (its fixed width, or fixed height when horizontal):
  // buttons are squares of this side.
  int thickness = 16;
  bool show_button1 = true;
  bool show_button2 = true;
  int64_t range = 0;
  int64_t position = 0;
  int thumb_min_length = 30;
};

ScrollBarParts ComputeScrollBarParts(const ScrollBarGeometry& g);

// Length of the track the thumb travels (bar length less thumb and shown
// buttons); a thumb drag of d pixels moves the position by d * range / track.
int ScrollBarTrack(const ScrollBarGeometry& g, const ScrollBarParts& parts);

}  // namespace ui

#endif  // CONTROLS_SCROLL_BAR_GEOMETRY_H_

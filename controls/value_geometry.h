// The arithmetic of the value controls (progress bar, slider): the filled part,
// the thumb and the value under a point. Pure functions of the control's
// rectangle and range, kept apart so that every rounding rule is checked alone.
#ifndef CONTROLS_VALUE_GEOMETRY_H_
#define CONTROLS_VALUE_GEOMETRY_H_

#include <cstdint>

#include "platform/win32_types.h"

namespace ui {

struct ValueRange {
  int32_t min = 0;
  int32_t max = 100;
  double value = 0;
};

// A range fit to paint: max above min (min + 1 otherwise), the value clamped.
ValueRange RepairRange(ValueRange range);

// The filled part of a progress bar of width x height, relative to its
// top-left corner: from the left when horizontal, from the bottom otherwise.
platform::RECT ProgressFill(bool horizontal, int width, int height, const ValueRange& r);

// The filled part of a slider, ending at the centre of its thumb.
platform::RECT SliderFill(bool horizontal, int width, int height, const ValueRange& r,
                          int thumb_width, int thumb_height);

// The thumb in the slider's own coordinates (those of |pos|).
platform::RECT SliderThumb(bool horizontal, const platform::RECT& pos, const ValueRange& r,
                           int thumb_width, int thumb_height);

// The value the point (x, y) stands for; half a thumb at each end gives the
// end values.
double SliderValueAt(bool horizontal, const platform::RECT& pos, const ValueRange& r,
                     int thumb_width, int thumb_height, int x, int y);

}  // namespace ui

#endif  // CONTROLS_VALUE_GEOMETRY_H_

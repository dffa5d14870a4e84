#include "controls/value_geometry.h"

#include "gtest/gtest.h"

namespace ui {
namespace {

using platform::RECT;

TEST(ValueGeometryTest, RepairRangeRaisesMaxAndClampsValue) {
  ValueRange r = RepairRange({10, 10, 5});
  EXPECT_EQ(r.max, 11);
  EXPECT_EQ(r.value, 10);
  r = RepairRange({0, 100, 150});
  EXPECT_EQ(r.value, 100);
  r = RepairRange({20, 5, 7});
  EXPECT_EQ(r.max, 21);
  EXPECT_EQ(r.value, 20);
}

TEST(ValueGeometryTest, ProgressFillsFromLeftOrBottom) {
  RECT h = ProgressFill(true, 200, 12, {0, 100, 25});
  EXPECT_EQ(h.right, 50);
  EXPECT_EQ(h.bottom, 12);
  RECT v = ProgressFill(false, 12, 80, {0, 100, 25});
  EXPECT_EQ(v.top, 60);  // The lower 20 pixels.
  EXPECT_EQ(v.bottom, 80);
  // Truncated, not rounded.
  EXPECT_EQ(ProgressFill(true, 99, 12, {0, 100, 50}).right, 49);
  // A range not yet repaired never divides by zero.
  EXPECT_EQ(ProgressFill(true, 100, 12, {5, 5, 5}).right, 0);
}

TEST(ValueGeometryTest, SliderFillEndsAtThumbCentre) {
  // Horizontal 110 wide, thumb 10: value 50 of 100 puts the thumb at 50..60.
  EXPECT_EQ(SliderFill(true, 110, 20, {0, 100, 50}, 10, 10).right, 55);
  EXPECT_EQ(SliderThumb(true, {0, 0, 110, 20}, {0, 100, 50}, 10, 10).left, 50);
  // Vertical 110 high: value 50 thumb top 50, fill from 55.
  EXPECT_EQ(SliderFill(false, 20, 110, {0, 100, 50}, 10, 10).top, 55);
  RECT t = SliderThumb(false, {0, 0, 20, 110}, {0, 100, 50}, 10, 10);
  EXPECT_EQ(t.top, 50);
  EXPECT_EQ(t.left, 5);
  // At the ends the thumb stays inside the slider.
  RECT end = SliderThumb(true, {30, 40, 140, 60}, {0, 100, 100}, 10, 10);
  EXPECT_EQ(end.right, 140);
  EXPECT_EQ(end.top, 45);
}

TEST(ValueGeometryTest, SliderValueFromPoint) {
  const RECT pos{0, 0, 110, 20};
  struct Case {
    int x;
    double value;
  };
  for (const Case& c : {Case{200, 100}, Case{105, 100}, Case{104, 99}, Case{55, 50},
                        Case{6, 1}, Case{5, 0}, Case{-20, 0}}) {
    EXPECT_DOUBLE_EQ(SliderValueAt(true, pos, {0, 100, 0}, 10, 10, c.x, 0), c.value) << c.x;
  }
  const RECT vpos{0, 0, 20, 110};
  EXPECT_DOUBLE_EQ(SliderValueAt(false, vpos, {0, 100, 0}, 10, 10, 0, 200), 0);
  EXPECT_DOUBLE_EQ(SliderValueAt(false, vpos, {0, 100, 0}, 10, 10, 0, -5), 100);
  EXPECT_DOUBLE_EQ(SliderValueAt(false, vpos, {0, 100, 0}, 10, 10, 0, 55), 50);
  // A slider no wider than its thumb has no track: end values, no division.
  EXPECT_DOUBLE_EQ(SliderValueAt(true, {0, 0, 10, 10}, {0, 100, 0}, 10, 10, 3, 0), 0);
}

}  // namespace
}  // namespace ui

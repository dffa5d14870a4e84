/*
 * Checks ComputeScrollBarParts and ScrollBarTrack against hand-worked rectangles for a 16 pixel
 * thick bar: thumb length and place across range and position, buttons on normal and short bars,
 * and the track length with and without a button.
 */
#include "controls/scroll_bar_geometry.h"

#include "gtest/gtest.h"

namespace ui {
namespace {

using platform::RECT;

// Field by field, since whole rectangles are compared.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Formats a rectangle as left,top,right,bottom for failure messages.
std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST(ScrollBarGeometryTest, ThumbLengthAndPlaceFollowRangeAndPosition) {
  struct Case {
    const char* what;
    ScrollBarGeometry g;
    RECT thumb;
  };
  // Each geometry reads: bar, horizontal, thickness, buttons 1 and 2 shown, range, position,
  // minimum thumb. 'end': top 16 + 101 * 300 / 300 = 117. 'no buttons': u = 200, length 200 * 200
  // / 400 = 100, top 0 + 100 * 200 / 200 = 100.
  const Case cases[] = {
      // 200 high, u = 168: length max(200*168/500, 30) = 67, top 16 + 101*150/300 = 66.
      {"middle", {{0, 0, 16, 200}, false, 16, true, true, 300, 150, 30}, {0, 66, 16, 133}},
      {"start", {{0, 0, 16, 200}, false, 16, true, true, 300, 0, 30}, {0, 16, 16, 83}},
      {"end", {{0, 0, 16, 200}, false, 16, true, true, 300, 300, 30}, {0, 117, 16, 184}},
      // A huge range would make the thumb tiny: the minimum length holds.
      {"min length", {{0, 0, 16, 200}, false, 16, true, true, 100000, 100000, 30}, {0, 154, 16, 184}},
      {"no range fills", {{0, 0, 16, 200}, false, 16, true, true, 0, 0, 30}, {0, 16, 16, 184}},
      {"no buttons", {{0, 0, 16, 200}, false, 16, false, false, 200, 200, 30}, {0, 100, 16, 200}},
      {"offset bar", {{10, 20, 26, 220}, false, 16, true, true, 300, 150, 30}, {10, 86, 26, 153}},
      {"horizontal", {{0, 0, 200, 16}, true, 16, true, true, 300, 150, 30}, {66, 0, 133, 16}},
      // Thumb min length above the track: pulled back to end at button 2.
      {"min beyond track", {{0, 0, 16, 60}, false, 16, true, true, 100, 0, 40}, {0, 4, 16, 44}},
      {"too short", {{0, 0, 16, 30}, false, 16, true, true, 100, 50, 30}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ScrollBarParts p = ComputeScrollBarParts(c.g);
    EXPECT_TRUE(Same(p.thumb, c.thumb)) << c.what << ": " << Str(p.thumb);
  }
}

// A 200 pixel bar puts 16 pixel squares at each end; the 30 pixel bar takes the half-length
// branch.
TEST(ScrollBarGeometryTest, ButtonsSitAtTheEndsAndShrinkOnAShortBar) {
  ScrollBarParts p = ComputeScrollBarParts({{0, 0, 16, 200}, false, 16, true, true, 300, 0, 30});
  EXPECT_TRUE(Same(p.button1, {0, 0, 16, 16}));
  EXPECT_TRUE(Same(p.button2, {0, 184, 16, 200}));
  // 30 high: the buttons would leave no room; each keeps half the bar.
  p = ComputeScrollBarParts({{0, 0, 16, 30}, false, 16, true, true, 100, 0, 30});
  EXPECT_TRUE(Same(p.button1, {0, 0, 16, 15})) << Str(p.button1);
  EXPECT_TRUE(Same(p.button2, {0, 15, 16, 30})) << Str(p.button2);
  // Hidden buttons are empty at their corners.
  p = ComputeScrollBarParts({{0, 0, 200, 16}, true, 16, false, false, 100, 0, 30});
  EXPECT_TRUE(Same(p.button1, {0, 0, 0, 0})) << Str(p.button1);
  EXPECT_TRUE(Same(p.button2, {200, 0, 200, 0})) << Str(p.button2);
}

TEST(ScrollBarGeometryTest, TrackExcludesThumbAndShownButtons) {
  ScrollBarGeometry g{{0, 0, 16, 200}, false, 16, true, true, 300, 150, 30};
  EXPECT_EQ(ScrollBarTrack(g, ComputeScrollBarParts(g)), 200 - 67 - 32);
  g.show_button1 = false;
  ScrollBarParts p = ComputeScrollBarParts(g);
  // Without button 1, u = 184, so the thumb is 200 * 184 / 500 = 73 long and the track 200 - 73 -
  // 16 = 111.
  EXPECT_EQ(ScrollBarTrack(g, p), 200 - (p.thumb.bottom - p.thumb.top) - 16);
}

}  // namespace
}  // namespace ui

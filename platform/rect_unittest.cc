#include "platform/rect.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RectTest, IntersectAndUnionFollowWin32) {
  struct Case {
    RECT a, b, intersection, union_rect;
    bool intersects;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, true},
      // Touching edges do not overlap: right and bottom are exclusive.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}, false},
      // An empty operand does not widen the union.
      {{0, 0, 10, 10}, {50, 50, 50, 60}, {}, {0, 0, 10, 10}, false},
      {{3, 3, 3, 3}, {1, 2, 4, 5}, {}, {1, 2, 4, 5}, false},
  };
  for (const Case& c : cases) {
    RECT r{9, 9, 9, 9};
    EXPECT_EQ(IntersectRect(&r, c.a, c.b), c.intersects);
    EXPECT_EQ(r, c.intersection);
    EXPECT_TRUE(UnionRect(&r, c.a, c.b));
    EXPECT_EQ(r, c.union_rect);
  }
  RECT r{1, 1, 1, 1};
  EXPECT_FALSE(UnionRect(&r, RECT{}, RECT{4, 4, 2, 9}));
  EXPECT_EQ(r, RECT{});
}

TEST(RectTest, PointsOnTheRightAndBottomEdgesAreOutside) {
  const RECT r{0, 0, 10, 10};
  EXPECT_TRUE(PtInRect(r, {0, 0}));
  EXPECT_TRUE(PtInRect(r, {9, 9}));
  EXPECT_FALSE(PtInRect(r, {10, 5}));
  EXPECT_FALSE(PtInRect(r, {5, 10}));
  EXPECT_FALSE(PtInRect(r, {-1, 5}));
  RECT moved = r;
  OffsetRect(&moved, 3, -2);
  EXPECT_EQ(moved, (RECT{3, -2, 13, 8}));
  EXPECT_TRUE(IsRectEmpty(RECT{5, 5, 5, 9}));
  EXPECT_TRUE(IsRectEmpty(RECT{5, 5, 4, 9}));
}

// Centring keeps a bigger rectangle centred too, hanging over both sides alike,
// and works left of and above the origin (monitors there).
TEST(RectTest, CentringOnAnArea) {
  EXPECT_EQ(RectCentre(RECT{200, 150, 800, 550}), (POINT{500, 350}));
  EXPECT_EQ(CentredOn(RECT{200, 150, 800, 550}, SIZE{300, 100}), (POINT{350, 300}));
  EXPECT_EQ(CentredOn(RECT{0, 0, 100, 100}, SIZE{300, 200}), (POINT{-100, -50}));
  EXPECT_EQ(CentredOn(RECT{-1280, 0, 0, 800}, SIZE{280, 100}), (POINT{-780, 350}));
}

}  // namespace
}  // namespace platform

#include "controls/circle_progress_painter.h"

#include "gtest/gtest.h"
#include "ui_foundation/image_info.h"
#include "ui_foundation/render/render_test_support.h"

namespace ui {
namespace {

using testing::PixelAt;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// The ring of a 100 x 100 control, 8 wide, radius (100 - 8 - 2) / 2 = 45
// around (50, 50): its pixels at the right, bottom, left and top.
struct Probe {
  uint32_t right, bottom, left, top;
};
Probe Ring(IRenderContext* c) {
  return {PixelAt(c, 95, 50), PixelAt(c, 50, 95), PixelAt(c, 5, 50), PixelAt(c, 50, 5)};
}

CircleArcs Arcs(double sweep) {
  CircleArcs a;
  a.pos = {0, 0, 100, 100};
  a.circle_width = 8;
  a.inset = 8;
  a.background = kGreen;
  a.foreground = kRed;
  a.sweep = sweep;
  return a;
}

TEST(CircleProgressPainterTest, ValueArcRunsFromTheTopInItsDirection) {
  auto c = testing::MakeContext(100, 100);
  PaintCircleArcs(c.get(), Arcs(180));  // Half, clockwise: top over the right to the bottom.
  Probe p = Ring(c.get());
  EXPECT_EQ(p.right, kRed);
  EXPECT_EQ(p.left, kGreen);
  c->ClearPixels();
  PaintCircleArcs(c.get(), Arcs(-90));  // A quarter counter-clockwise: towards the left.
  p = Ring(c.get());
  EXPECT_EQ(p.left, kGreen);  // Only reaches it: the end lies on the left point.
  EXPECT_EQ(PixelAt(c.get(), 20, 20), kRed);  // The top-left quarter.
  EXPECT_EQ(PixelAt(c.get(), 80, 20), kGreen);
  EXPECT_EQ(p.bottom, kGreen);
  // The centre stays empty: a ring, not a pie.
  EXPECT_EQ(PixelAt(c.get(), 50, 50), 0u);
}

TEST(CircleProgressPainterTest, GradientRunsFromTopToBottom) {
  auto c = testing::MakeContext(100, 100);
  CircleArcs a = Arcs(360);
  a.gradient = kBlue;
  PaintCircleArcs(c.get(), a);
  Probe p = Ring(c.get());
  EXPECT_GT((p.top >> 16) & 0xFF, 200u);     // Mostly the start colour at the top.
  EXPECT_GT(p.bottom & 0xFF, 200u);          // The end colour at the bottom.
  EXPECT_LT(p.bottom >> 16 & 0xFF, 40u);
  // Halfway down both mix.
  EXPECT_GT(p.right & 0xFF, 80u);
  EXPECT_GT((p.right >> 16) & 0xFF, 80u);
}

TEST(CircleProgressPainterTest, IndicatorRidesOnTheArcEnd) {
  auto c = testing::MakeContext(100, 100);
  auto dot = testing::MakeBitmap(6, 6, [](int, int) { return kBlue; });
  CircleArcs a = Arcs(90);
  a.inset = 6;
  a.indicator = dot.get();
  PaintCircleArcs(c.get(), a);
  // Turned a quarter clockwise, the indicator sits at the ring's right point.
  double left, top, size;
  CircleArcRect(a, &left, &top, &size);
  EXPECT_EQ(PixelAt(c.get(), static_cast<int>(left + size), 50), kBlue);
  EXPECT_NE(PixelAt(c.get(), 50, static_cast<int>(top)), kBlue);
}

TEST(CircleProgressPainterTest, QuarterTurns) {
  DecodedImage image;
  image.width = 3;
  image.height = 2;
  image.frames = {{1, 2, 3, 4, 5, 6}};  // Rows: 1 2 3 / 4 5 6.
  DecodedImage turned = image;
  RotateQuarterTurns(&turned, 1);
  EXPECT_EQ(turned.width, 2);
  EXPECT_EQ(turned.height, 3);
  EXPECT_EQ(turned.frames[0], (std::vector<uint32_t>{4, 1, 5, 2, 6, 3}));
  turned = image;
  RotateQuarterTurns(&turned, 3);
  EXPECT_EQ(turned.frames[0], (std::vector<uint32_t>{3, 6, 2, 5, 1, 4}));
  turned = image;
  RotateQuarterTurns(&turned, 2);
  EXPECT_EQ(turned.frames[0], (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace ui

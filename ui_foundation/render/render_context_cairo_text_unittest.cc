// Text through the render context: alpha, alignment, clipping, ellipsis,
// line limit and measuring.
#include <gtest/gtest.h>

#include "ui_foundation/font.h"
#include "ui_foundation/render/render_context_cairo.h"
#include "ui_foundation/render/render_test_support.h"
#include "ui_foundation/shared_resources.h"

namespace ui {
namespace {

using testing::AlphaOf;
using testing::InkBounds;
using testing::MakeContext;
using testing::PixelAt;

class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedResources::ReleaseFonts();
    SharedResources::RegisterFont(L"big", L"system", 32, false, false, false, false);
    SharedResources::RegisterFont(L"small", L"system", 14, false, false, false, true);
  }
  void TearDown() override { SharedResources::ReleaseFonts(); }

  static uint8_t MaxAlpha(IRenderContext* context) {
    uint8_t max = 0;
    for (int y = 0; y < context->Height(); ++y)
      for (int x = 0; x < context->Width(); ++x)
        max = std::max(max, AlphaOf(PixelAt(context, x, y)));
    return max;
  }
};

TEST_F(DrawTextTest, OpaqueTextIsDrawnAt254) {
  struct Case {
    uint32_t color;
    uint8_t fade;
    uint8_t max_alpha;
  } cases[] = {
      {0xFF000000u, 255, 254},  // 255 is drawn as 254.
      {0xFF000000u, 128, 128},  // 255 * 128 / 255.
      {0x80000000u, 255, 128},
      {0x80000000u, 128, 64},   // 128 * 128 / 255, floored.
  };
  for (const Case& c : cases) {
    auto context = MakeContext(120, 50);
    context->DrawText({0, 0, 120, 50}, L"测试", c.color, L"big", 0, c.fade);
    EXPECT_EQ(MaxAlpha(context.get()), c.max_alpha) << std::hex << c.color << " " << int(c.fade);
  }
}

TEST_F(DrawTextTest, ChineseDrawsRealGlyphs) {
  const FontEntry* font = SharedResources::FindFont(L"big");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(MissingGlyphs(*font, L"测试"), 0);
  // The two characters differ, so their pictures must.
  auto ce = MakeContext(50, 50);
  auto shi = MakeContext(50, 50);
  ce->DrawText({0, 0, 50, 50}, L"测", 0xFF000000u, L"big", 0);
  shi->DrawText({0, 0, 50, 50}, L"试", 0xFF000000u, L"big", 0);
  int ink = 0, differ = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) {
      ink += AlphaOf(PixelAt(ce.get(), x, y)) > 128;
      differ += AlphaOf(PixelAt(ce.get(), x, y)) != AlphaOf(PixelAt(shi.get(), x, y));
    }
  }
  EXPECT_GT(ink, 60);
  EXPECT_GT(differ, 60);
}

TEST_F(DrawTextTest, EmptyTextDrawsNothingAndUnknownFontsStillDraw) {
  auto context = MakeContext(100, 30);
  context->DrawText({0, 0, 100, 30}, L"", 0xFF000000u, L"big", 0);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{}));
  context->DrawText({0, 0, 100, 30}, L"Hello", 0xFF000000u, L"no such font", 0);
  EXPECT_NE(InkBounds(context.get()), (platform::RECT{}));
}

TEST_F(DrawTextTest, AlignmentFlagsPlaceTheText) {
  const platform::RECT rect = {10, 10, 190, 90};
  struct Case {
    uint32_t style;
    char horizontal;  // 'l', 'c', 'r'
    char vertical;    // 't', 'c', 'b'
  } cases[] = {
      {DT_LEFT | DT_TOP, 'l', 't'},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 'c', 'c'},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 'r', 'b'},
      {DT_CENTER | DT_BOTTOM, 'c', 'b'},
  };
  for (const Case& c : cases) {
    auto context = MakeContext(200, 100);
    context->DrawText(rect, L"Hi测", 0xFF000000u, L"small", c.style);
    const platform::RECT ink = InkBounds(context.get());
    ASSERT_NE(ink, (platform::RECT{})) << c.style;
    const int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
    switch (c.horizontal) {
      case 'l': EXPECT_LE(ink.left, rect.left + 3) << c.style; break;
      case 'c': EXPECT_NEAR(cx, 100, 3) << c.style; break;
      case 'r': EXPECT_GE(ink.right, rect.right - 3) << c.style; break;
    }
    switch (c.vertical) {
      case 't': EXPECT_LE(ink.top, rect.top + 6) << c.style; break;
      case 'c': EXPECT_NEAR(cy, 50, 4) << c.style; break;
      case 'b': EXPECT_GE(ink.bottom, rect.bottom - 6) << c.style; break;
    }
    EXPECT_GE(ink.left, rect.left);
    EXPECT_LE(ink.right, rect.right);
  }
}

TEST_F(DrawTextTest, ClippingEllipsisAndWrapping) {
  const std::wstring kLong = L"A rather long line of text that cannot fit";
  const platform::RECT rect = {0, 0, 80, 20};
  struct Case {
    uint32_t style;
    bool beyond_right;  // Ink right of the rectangle.
    bool below;         // Ink below the rectangle.
  } cases[] = {
      {DT_SINGLELINE, false, false},                                // Clipped.
      {DT_SINGLELINE | DT_NOCLIP, true, false},                     // Runs on.
      {DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS, false, false},  // Cut with "…".
      {DT_NOCLIP, false, true},                                     // Wraps downwards.
  };
  for (const Case& c : cases) {
    auto context = MakeContext(400, 200);
    context->DrawText(rect, kLong, 0xFF000000u, L"small", c.style);
    const platform::RECT ink = InkBounds(context.get());
    EXPECT_EQ(ink.right > rect.right, c.beyond_right) << std::hex << c.style;
    EXPECT_EQ(ink.bottom > rect.bottom, c.below) << std::hex << c.style;
  }
}

TEST_F(DrawTextTest, LineLimitDropsPartialLines) {
  const FontEntry* font = SharedResources::FindFont(L"small");
  // Room for one line and a half.
  const int height = font->metrics.tmHeight * 3 / 2 + 1;
  const platform::RECT rect = {0, 0, 60, height};
  for (bool line_limit : {false, true}) {
    auto context = MakeContext(60, 100);
    context->DrawText(rect, L"one two three four five six", 0xFF000000u, L"small", 0, 255,
                      line_limit);
    const platform::RECT ink = InkBounds(context.get());
    if (line_limit)
      EXPECT_LE(ink.bottom, font->metrics.tmHeight + 1);
    else
      EXPECT_GT(ink.bottom, font->metrics.tmHeight + 1);
  }
}

TEST_F(DrawTextTest, MeasureText) {
  auto context = MakeContext(10, 10);
  const platform::RECT chinese = context->MeasureText(L"测试", L"small", DT_SINGLELINE, -1);
  EXPECT_EQ(chinese.left, 0);
  EXPECT_EQ(chinese.top, 0);
  EXPECT_NEAR(chinese.right, 2 * 14 + 1, 2);  // Two square characters, plus one.
  const int line = chinese.bottom;
  EXPECT_GE(line, 14 + 1);

  const std::wstring kLong = L"A rather long line of text that cannot fit";
  const platform::RECT free = context->MeasureText(kLong, L"small", DT_SINGLELINE, -1);
  EXPECT_GT(free.right, 150);
  EXPECT_EQ(free.bottom, line);
  // A width: single lines are cut to it and stay one "测试" high; other text wraps.
  const platform::RECT cut = context->MeasureText(kLong, L"small", DT_SINGLELINE, 100);
  EXPECT_EQ(cut.right, 101);
  EXPECT_EQ(cut.bottom, line);
  const platform::RECT two_lines =
      context->MeasureText(L"first\nsecond", L"small", DT_SINGLELINE, 100);
  EXPECT_EQ(two_lines.bottom, line);
  const platform::RECT wrapped = context->MeasureText(kLong, L"small", 0, 100);
  EXPECT_LE(wrapped.right, 101);
  EXPECT_GT(wrapped.bottom, 2 * (line - 1));
  // Empty text measures 0 x 0, plus one.
  EXPECT_EQ(context->MeasureText(L"", L"small", DT_SINGLELINE, -1),
            (platform::RECT{0, 0, 1, 1}));
}

}  // namespace
}  // namespace ui

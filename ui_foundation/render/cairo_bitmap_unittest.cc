#include "ui_foundation/render/cairo_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui_foundation/render/render_context_cairo.h"
#include "ui_foundation/render/render_test_support.h"

namespace ui {
namespace {

using testing::AlphaOf;
using testing::PixelAt;

TEST(CairoBitmapTest, InitRefusesBadArguments) {
  RenderContext_Cairo context;  // Provides a device context.
  struct Case {
    bool with_dc;
    int width, height;
    bool ok;
  } cases[] = {
      {true, 4, 3, true},   {false, 4, 3, false},     {true, 0, 3, false},
      {true, 4, 0, false},  {true, -4, 3, false},     {true, 4, -3, false},
      {true, 40000, 2, false},
  };
  for (const Case& c : cases) {
    CairoBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 2));
    EXPECT_EQ(bitmap.Init(c.with_dc ? context.DeviceContext() : nullptr, c.width, c.height,
                          true),
              c.ok)
        << c.width << "x" << c.height;
    // A failed Init leaves no pixels behind: the old ones are gone.
    EXPECT_EQ(bitmap.Width(), c.ok ? c.width : 0);
    EXPECT_EQ(bitmap.Height(), c.ok ? c.height : 0);
    EXPECT_EQ(bitmap.PixelBits() != nullptr, c.ok);
    if (c.ok) {
      EXPECT_EQ(bitmap.Stride(), c.width * 4);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          EXPECT_EQ(PixelAt(&bitmap, x, y), 0u);
    }
  }
}

TEST(CairoBitmapTest, DetachHandsOverThePixels) {
  CairoBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(3, 2));
  bitmap.PixelBits()[0] = 7;
  HBITMAP handle = bitmap.DetachBitmap();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(bitmap.Handle(), nullptr);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.PixelBits(), nullptr);
  CairoBitmap adopted(handle);
  EXPECT_EQ(adopted.Width(), 3);
  EXPECT_EQ(adopted.PixelBits()[0], 7);
}

TEST(CairoBitmapTest, ZeroAlphaSetsEveryByteWithinTheClippedRect) {
  CairoBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 4));
  std::memset(bitmap.PixelBits(), 0x11, 4 * 4 * 4);
  bitmap.ZeroAlpha({2, 2, 10, 10}, 0x80);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint32_t expected = (x >= 2 && y >= 2) ? 0x80808080u : 0x11111111u;
      EXPECT_EQ(PixelAt(&bitmap, x, y), expected) << x << "," << y;
    }
  }
  bitmap.ZeroAlpha({-5, -5, 1, 1}, 0);
  EXPECT_EQ(PixelAt(&bitmap, 0, 0), 0u);
  EXPECT_EQ(PixelAt(&bitmap, 1, 0), 0x11111111u);
  // Rects that miss the bitmap or are inside out touch nothing.
  const std::vector<uint8_t> before(bitmap.PixelBits(), bitmap.PixelBits() + 4 * 4 * 4);
  for (const platform::RECT& r : {platform::RECT{4, 0, 9, 4}, platform::RECT{0, -3, 4, 0},
                                  platform::RECT{3, 1, 1, 3}, platform::RECT{1, 1, 1, 3}}) {
    bitmap.ZeroAlpha(r, 0x55);
    bitmap.RepairAlpha(r, {0, 0, 0, 0}, 0x55);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bitmap.PixelBits()))
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

// 6 x 6 bitmap, padding 2 on the left and top, 1 on the right and bottom: the
// cross is columns [2, 5) or rows [2, 5); the corner squares keep their bytes.
TEST(CairoBitmapTest, RepairAlphaActsOnThePaddingCrossOnly) {
  const platform::RECT padding = {2, 2, 1, 1};
  auto in_cross = [](int x, int y) { return (x >= 2 && x < 5) || (y >= 2 && y < 5); };
  struct Case {
    uint8_t mark;        // ZeroAlpha value and RepairAlpha argument.
    bool drawn;          // Whether a call that clears alpha drew over it since.
    uint8_t expected;    // Alpha in the cross.
  } cases[] = {
      {0, false, 255},   // Alpha 0: every pixel of the cross becomes opaque.
      {0, true, 255},
      {1, false, 0},     // Still the mark: nothing drawn there.
      {1, true, 255},    // Drawn by a call that does not write alpha.
  };
  for (const Case& c : cases) {
    CairoBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(6, 6));
    bitmap.ZeroAlpha({0, 0, 6, 6}, c.mark);
    if (c.drawn) {
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
          std::memcpy(bitmap.PixelBits() + (y * 6 + x) * 4, "\x42\0\0\0", 4);
    }
    bitmap.RepairAlpha({0, 0, 6, 6}, padding, c.mark);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        const uint8_t alpha = AlphaOf(PixelAt(&bitmap, x, y));
        EXPECT_EQ(alpha, in_cross(x, y) ? c.expected : (c.drawn ? 0 : c.mark))
            << "mark " << int(c.mark) << " drawn " << c.drawn << " at " << x << "," << y;
        EXPECT_EQ(bitmap.PixelBits()[(y * 6 + x) * 4], c.drawn ? 0x42 : c.mark);
      }
    }
  }
}

TEST(CairoBitmapTest, RepairAlphaStaysWithinTheRect) {
  CairoBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 4));
  bitmap.RepairAlpha({1, 1, 3, 3}, {0, 0, 0, 0}, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(AlphaOf(PixelAt(&bitmap, x, y)),
                (x >= 1 && x < 3 && y >= 1 && y < 3) ? 255 : 0);
}

}  // namespace
}  // namespace ui

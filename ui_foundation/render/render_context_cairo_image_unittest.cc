// Nine-grid image drawing: piece geometry, tiling, the blit rule and fading.
#include <gtest/gtest.h>

#include "ui_foundation/render/auto_clip.h"
#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/render_context_cairo.h"
#include "ui_foundation/render/render_test_support.h"
#include "ui_foundation/shared_resources.h"

namespace ui {
namespace {

using testing::AlphaOf;
using testing::InkBounds;
using testing::MakeBitmap;
using testing::MakeContext;
using testing::PixelAt;

constexpr platform::RECT kNoCorners = {0, 0, 0, 0};

// 20 x 20 source with 4-pixel borders; each of the nine regions has its own
// opaque colour, the top-left corner a checkerboard.
uint32_t RegionColor(int x, int y) {
  const int col = x < 4 ? 0 : (x < 16 ? 1 : 2);
  const int row = y < 4 ? 0 : (y < 16 ? 1 : 2);
  if (col == 0 && row == 0)
    return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  return 0xFF000000u | (col * 0x60u << 16) | (row * 0x60u << 8) | 0x10u;
}

TEST(DrawImageTest, NineGridPiecesLandWhereTheyBelong) {
  auto bitmap = MakeBitmap(20, 20, RegionColor);
  // Both ways of drawing: everything painted at once, and a paint rectangle
  // that meets every piece but leaves out pixels inside them.
  for (const platform::RECT paint : {platform::RECT{0, 0, 100, 40},
                                     platform::RECT{2, 2, 98, 38}}) {
    auto context = MakeContext(100, 40);
    context->DrawImage(paint, bitmap.get(), false, {0, 0, 100, 40}, {0, 0, 20, 20},
                       {4, 4, 4, 4});
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 100; ++x) {
        // Where each destination pixel comes from: corners 1:1, edges and
        // middle stretched (12 source pixels over 92 x 32).
        const int sx = x < 4 ? x : (x >= 96 ? x - 80 : 4 + (x - 4) * 12 / 92);
        const int sy = y < 4 ? y : (y >= 36 ? y - 20 : 4 + (y - 4) * 12 / 32);
        const uint32_t got = PixelAt(context.get(), x, y);
        if (x < 4 && y < 4) {
          EXPECT_EQ(got, RegionColor(sx, sy)) << "corner copied unscaled at " << x << "," << y;
        } else {
          EXPECT_EQ(got, RegionColor(sx, sy)) << x << "," << y;
        }
      }
    }
  }
}

// With DPI adaptation at 200 percent, the destination corners double while the
// source corners stay: the 4 x 4 corner is drawn over 8 x 8.
TEST(DrawImageTest, DestinationCornersFollowTheDpiScale) {
  auto bitmap = MakeBitmap(20, 20, RegionColor);
  SharedResources::SetDpiScale(200);
  SharedResources::SetDpiAdaptation(true);
  auto context = MakeContext(100, 40);
  context->DrawImage({0, 0, 100, 40}, bitmap.get(), false, {0, 0, 100, 40}, {0, 0, 20, 20},
                     {4, 4, 4, 4});
  SharedResources::SetDpiAdaptation(false);
  SharedResources::SetDpiScale(100);
  EXPECT_EQ(PixelAt(context.get(), 92, 2), RegionColor(16, 0));   // Top-right corner.
  EXPECT_EQ(PixelAt(context.get(), 10, 2), RegionColor(4, 0));    // Top edge.
  EXPECT_EQ(PixelAt(context.get(), 2, 30), RegionColor(0, 4));    // Left edge.
  EXPECT_EQ(PixelAt(context.get(), 95, 35), RegionColor(16, 16)); // Bottom-right corner.
  EXPECT_EQ(PixelAt(context.get(), 50, 20), RegionColor(10, 10)); // Middle.
}

TEST(DrawImageTest, PiecesOutsideThePaintRectAreSkipped) {
  auto bitmap = MakeBitmap(20, 20, RegionColor);
  auto context = MakeContext(100, 40);
  // Meets the top-left corner, the top edge, the left edge and the middle only.
  context->DrawImage({0, 0, 10, 10}, bitmap.get(), false, {0, 0, 100, 40}, {0, 0, 20, 20},
                     {4, 4, 4, 4});
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 99, 0)), 0);    // Top-right corner.
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 99, 20)), 0);   // Right edge.
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 50, 39)), 0);   // Bottom edge.
  EXPECT_EQ(PixelAt(context.get(), 90, 2), RegionColor(10, 2));   // Top edge drawn in full.
  EXPECT_EQ(PixelAt(context.get(), 90, 30), RegionColor(10, 10));  // Middle in full.
  // Nothing at all when the destination misses the paint rectangle.
  auto untouched = MakeContext(100, 40);
  untouched->DrawImage({0, 0, 10, 10}, bitmap.get(), false, {20, 20, 60, 40},
                       {0, 0, 20, 20}, {4, 4, 4, 4});
  EXPECT_EQ(InkBounds(untouched.get()), (platform::RECT{}));
}

// A nine-grid drawn at once and one drawn piece by piece give the same pixels,
// blended over what was there.
TEST(DrawImageTest, WholeAndPiecewiseDrawingAgree) {
  auto bitmap = MakeBitmap(20, 20, [](int x, int y) {
    const uint32_t a = 40 + x * 10;  // Alpha varies across, premultiplied colour.
    return (a << 24) | ((a * y / 20) << 16) | (a / 2);
  });
  auto whole = MakeContext(100, 40);
  auto pieces = MakeContext(100, 40);
  for (IRenderContext* context : {whole.get(), pieces.get()})
    context->FillColor({0, 0, 100, 40}, 0xFF306090u);
  whole->DrawImage({0, 0, 100, 40}, bitmap.get(), true, {0, 0, 100, 40}, {0, 0, 20, 20},
                   {4, 4, 4, 4}, 200);
  // Misses the right-hand pieces, so each of the others is drawn on its own.
  pieces->DrawImage({0, 0, 50, 40}, bitmap.get(), true, {0, 0, 100, 40}, {0, 0, 20, 20},
                    {4, 4, 4, 4}, 200);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (x < 96)
        ASSERT_EQ(PixelAt(whole.get(), x, y), PixelAt(pieces.get(), x, y)) << x << "," << y;
      else
        ASSERT_EQ(PixelAt(pieces.get(), x, y), 0xFF306090u) << x << "," << y;
    }
  }
}

// A picture stretched over a whole window is prepared at that size; the copy
// goes when the window lets its copies go, and is prepared again, pixel for
// pixel the same, when a part of the window is drawn again.
TEST(DrawImageTest, ABigStretchLetGoIsPreparedAgainTheSame) {
  auto bitmap = MakeBitmap(20, 20, [](int x, int y) {
    const uint32_t a = 40 + x * 10;
    return (a << 24) | ((a * y / 20) << 16) | (a / 2);
  });
  auto small = MakeBitmap(20, 20, [](int, int) { return 0xFF204060u; });
  constexpr int kW = 600, kH = 400;
  const platform::RECT all{0, 0, kW, kH};
  auto whole = MakeContext(kW, kH);
  auto again = MakeContext(kW, kH);
  for (IRenderContext* context : {whole.get(), again.get()})
    context->FillColor(all, 0xFF306090u);
  whole->DrawImage(all, bitmap.get(), true, all, {0, 0, 20, 20}, {4, 4, 4, 4}, 255);
  again->DrawImage(all, small.get(), false, {0, 0, 100, 50}, {0, 0, 20, 20}, {4, 4, 4, 4}, 255);
  const BitmapRecord* record = bitmap->Handle();
  EXPECT_GE(record->DerivedBytes(), size_t{kW} * kH * 4);
  const size_t small_held = small->Handle()->DerivedBytes();
  EXPECT_GT(small_held, 0u);

  RenderFactory_Cairo().ReleaseBigCopies();
  EXPECT_LT(record->DerivedBytes(), kBigDerivedBytes);
  EXPECT_EQ(small->Handle()->DerivedBytes(), small_held);  // Small copies stay.

  const platform::RECT part{301, 173, 377, 211};
  again->FillColor(all, 0xFF306090u);
  {
    AutoClip clip(again.get(), part);  // As a window's paint clips.
    again->DrawImage(part, bitmap.get(), true, all, {0, 0, 20, 20}, {4, 4, 4, 4}, 255);
  }
  for (int y = part.top; y < part.bottom; ++y)
    for (int x = part.left; x < part.right; ++x)
      ASSERT_EQ(PixelAt(whole.get(), x, y), PixelAt(again.get(), x, y)) << x << "," << y;
}

// A frame whose middle is empty (a shadow's): blended, the middle leaves what
// is below as it was; copied, it clears it as before.
TEST(DrawImageTest, AnEmptyMiddleBlendsToNothingAndCopiesAsClear) {
  auto bitmap = MakeBitmap(20, 20, [](int x, int y) {
    const bool frame = x < 4 || y < 4 || x >= 16 || y >= 16;
    return frame ? 0x80200000u : 0u;
  });
  const uint32_t kBackground = 0xFF306090u;
  for (const bool has_alpha : {true, false}) {
    SCOPED_TRACE(has_alpha);
    auto context = MakeContext(100, 40);
    context->FillColor({0, 0, 100, 40}, kBackground);
    context->DrawImage({0, 0, 100, 40}, bitmap.get(), has_alpha, {0, 0, 100, 40},
                       {0, 0, 20, 20}, {4, 4, 4, 4});
    EXPECT_EQ(PixelAt(context.get(), 50, 20), has_alpha ? kBackground : 0u);
    EXPECT_EQ(AlphaOf(PixelAt(context.get(), 50, 1)), has_alpha ? 255 : 0x80);
    EXPECT_NE(PixelAt(context.get(), 50, 1), kBackground);
  }
}

// Each source pixel distinct: blue from x, green from y.
uint32_t Coded(int x, int y) {
  return 0xFF000000u | ((y * 20u) << 8) | (x * 20u);
}

TEST(DrawImageTest, TilingLaysUnscaledTilesCutAtTheEdges) {
  auto bitmap = MakeBitmap(12, 12, Coded);
  auto context = MakeContext(40, 40);
  // 30 x 30 from a 12 x 12 middle: 3 x 3 tiles, the last column and row 6 wide.
  context->DrawImage({0, 0, 40, 40}, bitmap.get(), false, {5, 5, 35, 35}, {0, 0, 12, 12},
                     kNoCorners, 255, true, true);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{5, 5, 35, 35}));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(PixelAt(context.get(), 5 + x, 5 + y), Coded(x % 12, y % 12)) << x << "," << y;
}

TEST(DrawImageTest, TilingOneAxisStretchesTheOther) {
  auto bitmap = MakeBitmap(12, 12, [](int x, int y) {
    return 0xFF000000u | (y < 6 ? 0x00FF00u : 0) | (x * 20u);
  });
  struct Case {
    bool tile_x, tile_y;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    auto context = MakeContext(30, 24);
    context->DrawImage({0, 0, 30, 24}, bitmap.get(), false, {0, 0, 30, 24}, {0, 0, 12, 12},
                       kNoCorners, 255, c.tile_x, c.tile_y);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 30; ++x) {
        const uint32_t got = PixelAt(context.get(), x, y);
        if (c.tile_x) {
          EXPECT_EQ(got & 0xFF, (x % 12) * 20u) << x;  // Repeats across.
          if (y < 11 || y > 13) {  // Stretched 12 -> 24 down.
            EXPECT_EQ((got >> 8) & 0xFF, y < 12 ? 0xFFu : 0u) << x << "," << y;
          }
        } else {
          EXPECT_EQ((got >> 8) & 0xFF, (y % 12) < 6 ? 0xFFu : 0u) << y;  // Repeats down.
        }
      }
    }
  }
}

TEST(DrawImageTest, ZeroSizedMiddleSourceDrawsNoMiddle) {
  auto bitmap = MakeBitmap(8, 8, [](int, int) { return 0xFFFFFFFFu; });
  auto context = MakeContext(20, 20);
  context->DrawImage({0, 0, 20, 20}, bitmap.get(), false, {0, 0, 20, 20}, {0, 0, 8, 8},
                     {4, 4, 4, 4}, 255, true, true);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 10, 10)), 0);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 1, 1)), 255);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 18, 18)), 255);
}

// The blit rule: blended when the context is transparent, the image has
// alpha, the fade is below 255 or the piece is unscaled; copied otherwise.
TEST(DrawImageTest, BlitRuleDecidesBetweenBlendingAndCopying) {
  // Half-transparent grey, premultiplied.
  auto bitmap = MakeBitmap(4, 4, [](int, int) { return 0x80404040u; });
  const uint32_t kBackground = 0xFF0000FFu;
  const uint32_t kBlended = 0xFF4040BFu;  // Grey over blue: 0x40 + 0xFF * 127 / 255.
  struct Case {
    const char* name;
    bool transparent;
    bool has_alpha;
    uint8_t fade;
    int dest_size;
    bool blended;
  } cases[] = {
      {"scaled, opaque image", false, false, 255, 8, false},
      {"unscaled", false, false, 255, 4, true},
      {"image with alpha", false, true, 255, 8, true},
      {"transparent context", true, false, 255, 8, true},
      {"faded", false, false, 254, 8, true},
  };
  for (const Case& c : cases) {
    auto context = MakeContext(8, 8);
    context->FillColor({0, 0, 8, 8}, kBackground);
    context->SetTransparent(c.transparent);
    context->DrawImage({0, 0, 8, 8}, bitmap.get(), c.has_alpha,
                       {0, 0, c.dest_size, c.dest_size}, {0, 0, 4, 4}, kNoCorners, c.fade);
    const uint32_t got = PixelAt(context.get(), 2, 2);
    if (c.blended) {
      EXPECT_EQ(AlphaOf(got), 255) << c.name;  // The background shows through.
      EXPECT_NEAR(got & 0xFF, kBlended & 0xFF, 2) << c.name;
    } else {
      EXPECT_EQ(got, 0x80404040u) << c.name;  // Alpha replaced along with colour.
    }
  }
}

TEST(DrawImageTest, FadeScalesTheImage) {
  auto bitmap = MakeBitmap(4, 4, [](int, int) { return 0xFFFF0000u; });
  for (const platform::RECT dest : {platform::RECT{0, 0, 4, 4}, platform::RECT{0, 0, 8, 8}}) {
    auto context = MakeContext(8, 8);
    context->DrawImage({0, 0, 8, 8}, bitmap.get(), true, dest, {0, 0, 4, 4}, kNoCorners, 128);
    EXPECT_EQ(PixelAt(context.get(), 1, 1), 0x80800000u);
  }
}

// A scaled piece is prepared once; a change of the bitmap's pixels must show.
TEST(DrawImageTest, ChangedPixelsAreDrawnAgain) {
  auto bitmap = MakeBitmap(4, 4, [](int, int) { return 0xFF00FF00u; });
  auto context = MakeContext(16, 16);
  context->DrawImage({0, 0, 16, 16}, bitmap.get(), false, {0, 0, 16, 16}, {0, 0, 4, 4},
                     {1, 1, 1, 1});
  EXPECT_EQ(PixelAt(context.get(), 8, 8), 0xFF00FF00u);
  uint8_t* bits = bitmap->PixelBits();
  for (int i = 0; i < 16; ++i)
    std::memcpy(bits + i * 4, "\x00\x00\xFF\xFF", 4);  // Now red.
  bitmap->MarkDirty();
  context->DrawImage({0, 0, 16, 16}, bitmap.get(), false, {0, 0, 16, 16}, {0, 0, 4, 4},
                     {1, 1, 1, 1});
  EXPECT_EQ(PixelAt(context.get(), 8, 8), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(context.get(), 0, 0), 0xFFFF0000u);
}

TEST(DrawImageTest, RespectsOriginAndClip) {
  auto bitmap = MakeBitmap(4, 4, [](int, int) { return 0xFFFFFFFFu; });
  auto context = MakeContext(20, 20);
  context->SetOrigin(10, 10);
  context->SetClip({10, 10, 14, 12});
  context->DrawImage({0, 0, 40, 40}, bitmap.get(), false, {10, 10, 18, 18}, {0, 0, 4, 4},
                     kNoCorners);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 4, 2}));
}

TEST(DrawImageTest, SourceOutsideTheBitmapIsNotDrawn) {
  auto bitmap = MakeBitmap(4, 4, [](int, int) { return 0xFFFFFFFFu; });
  auto context = MakeContext(8, 8);
  context->DrawImage({0, 0, 8, 8}, bitmap.get(), false, {0, 0, 8, 8}, {0, 0, 5, 4},
                     kNoCorners);
  context->DrawImage({0, 0, 8, 8}, nullptr, false, {0, 0, 8, 8}, {0, 0, 4, 4}, kNoCorners);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{}));
}

}  // namespace
}  // namespace ui

#include "ui_foundation/render/render_context_cairo.h"

#include <gtest/gtest.h>

#include "ui_foundation/render/auto_clip.h"
#include "ui_foundation/render/render_test_support.h"
#include "ui_foundation/shared_resources.h"

namespace ui {
namespace {

using testing::AlphaOf;
using testing::InkBounds;
using testing::MakeContext;
using testing::PixelAt;

TEST(RenderContextCairoTest, ResizeToTheCurrentSizeKeepsThePixels) {
  auto context = MakeContext(8, 6);
  ASSERT_EQ(context->Width(), 8);
  context->FillColor({0, 0, 8, 6}, 0xFF102030u);
  EXPECT_FALSE(context->Resize(8, 6));
  EXPECT_EQ(PixelAt(context.get(), 7, 5), 0xFF102030u);
  EXPECT_TRUE(context->Resize(9, 6));
  EXPECT_EQ(PixelAt(context.get(), 7, 5), 0u);
  EXPECT_FALSE(context->Resize(0, 6));  // Fails: no surface to draw into.
  EXPECT_EQ(context->PixelBits(), nullptr);
  context->FillColor({0, 0, 8, 6}, 0xFF102030u);  // Harmless without a surface.
}

// The fade rule: alpha * fade / 255 (floor) below 255; colour channels kept.
TEST(RenderContextCairoTest, FillColorAppliesTheFadeRule) {
  struct Case {
    uint32_t color;
    uint8_t fade;
    uint32_t stored;  // Premultiplied BGRA read as 0xAARRGGBB.
  } cases[] = {
      {0x80FF0000u, 128, 0x40400000u},  // Alpha 64, red 255 premultiplied to 64.
      {0x80FF0000u, 255, 0x80800000u},
      {0xFF00FF00u, 255, 0xFF00FF00u},
      {0xFF00FF00u, 1, 0x01000100u},
      {0xFF0000FFu, 0, 0x00000000u},
  };
  for (const Case& c : cases) {
    auto context = MakeContext(2, 2);
    context->FillColor({0, 0, 2, 2}, c.color, c.fade);
    EXPECT_EQ(PixelAt(context.get(), 1, 1), c.stored)
        << std::hex << c.color << " fade " << std::dec << int(c.fade);
  }
}

TEST(RenderContextCairoTest, FillColorByNameUsesTheRegisteredColour) {
  SharedResources::RegisterTextColor(L"render_test_teal", L"#FF008080");
  auto context = MakeContext(2, 2);
  context->FillColor({0, 0, 2, 2}, std::wstring(L"render_test_teal"), 255);
  EXPECT_EQ(PixelAt(context.get(), 0, 0), 0xFF008080u);
  context->FillColor({0, 0, 2, 2}, std::wstring(L""), 255);  // No name: nothing.
  context->FillColor({0, 0, 2, 2}, std::wstring(L"render_test_unknown"), 255);  // Transparent.
  EXPECT_EQ(PixelAt(context.get(), 0, 0), 0xFF008080u);
}

TEST(RenderContextCairoTest, FillGradientFadesTheTopColourOnly) {
  auto context = MakeContext(1, 256);
  context->FillGradient({0, 0, 1, 256}, 0xFF0000FFu, 0xFF0000FFu, 128);
  EXPECT_LE(AlphaOf(PixelAt(context.get(), 0, 0)), 130);
  EXPECT_GE(AlphaOf(PixelAt(context.get(), 0, 0)), 126);
  EXPECT_GE(AlphaOf(PixelAt(context.get(), 0, 255)), 253);
  // Monotonic from top to bottom.
  for (int y = 1; y < 256; ++y)
    EXPECT_GE(AlphaOf(PixelAt(context.get(), 0, y)), AlphaOf(PixelAt(context.get(), 0, y - 1)));
}

TEST(RenderContextCairoTest, OriginShiftsDrawingAndSavesWithState) {
  auto context = MakeContext(10, 10);
  EXPECT_EQ(context->OffsetOrigin(3, 2), (platform::POINT{0, 0}));
  EXPECT_EQ(context->Origin(), (platform::POINT{3, 2}));
  context->FillColor({3, 2, 4, 3}, 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(context.get(), 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(context.get(), 3, 2), 0u);

  context->SaveState();
  context->SetOrigin(-1, -1);
  context->SetClip({1, 1, 2, 2});
  context->RestoreState();
  EXPECT_EQ(context->Origin(), (platform::POINT{3, 2}));
  // The clip pushed after SaveState went with it.
  context->FillColor({3, 2, 13, 12}, 0xFF0000FFu);
  EXPECT_EQ(PixelAt(context.get(), 9, 9), 0xFF0000FFu);

  // The origin survives a change of surface, as a device context's does.
  context->Resize(20, 20);
  EXPECT_EQ(context->Origin(), (platform::POINT{3, 2}));
}

// A box saves around its paint and so does each child inside it: the inner
// restore must not take the outer save with it, nor leave its clip behind.
TEST(RenderContextCairoTest, SavedStatesNest) {
  auto context = MakeContext(10, 10);
  context->SaveState();
  context->SetClip({0, 0, 8, 8});
  context->SaveState();
  context->SetClip({0, 0, 1, 1});
  context->RestoreState();
  context->FillColor({0, 0, 10, 10}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 8, 8}));
  context->RestoreState();
  context->FillColor({0, 0, 10, 10}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 10, 10}));
  context->RestoreState();  // Unpaired: ignored.
}

TEST(RenderContextCairoTest, ClipsNestAndClearInPairs) {
  auto context = MakeContext(10, 10);
  context->SetClip({0, 0, 6, 6});
  context->SetClip({4, 4, 10, 10});  // Intersects with the first: 4..5.
  context->FillColor({0, 0, 10, 10}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{4, 4, 6, 6}));
  context->ClearClip();
  context->FillColor({0, 0, 10, 10}, 0xFF00FF00u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 6, 6}));
  context->ClearClip();
  context->ClearClip();  // Unpaired: ignored.
  context->FillColor({9, 9, 10, 10}, 0xFF00FF00u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 10, 10}));
}

TEST(RenderContextCairoTest, ClipRectIsInOriginCoordinates) {
  auto context = MakeContext(10, 10);
  context->SetOrigin(5, 5);
  {
    AutoClip clip(context.get(), {5, 5, 7, 7});
    context->SetOrigin(0, 0);  // The clip stays where it was set.
    context->FillColor({0, 0, 10, 10}, 0xFFFF0000u);
  }
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 2, 2}));
  {
    AutoClip disabled(context.get(), {0, 0, 1, 1}, false);
    context->SetOrigin(0, 0);
    context->FillColor({0, 0, 10, 10}, 0xFFFF0000u);
  }
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 10, 10}));
}

// A window resizes its context between paints; clips and saved states pushed
// before must still pair with the ClearClip and RestoreState that follow.
TEST(RenderContextCairoTest, ResizeKeepsClipsAndSavedStates) {
  auto context = MakeContext(10, 10);
  context->SetOrigin(2, 0);
  context->SaveState();
  context->SetClip({2, 0, 6, 6});  // Surface 0..4 x 0..6.
  context->SetOrigin(0, 0);
  context->SetRoundClip({3, 3, 10, 10}, 4, 4);  // Of the overlap, cuts (3, 3) only.
  ASSERT_TRUE(context->Resize(12, 12));

  context->FillColor({0, 0, 12, 12}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{3, 4, 4, 6}));

  context->ClearClip();
  EXPECT_EQ(context->Origin(), (platform::POINT{0, 0}));
  context->ClearPixels();
  context->FillColor({0, 0, 12, 12}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 4, 6}));

  ASSERT_TRUE(context->Resize(11, 11));
  context->RestoreState();
  EXPECT_EQ(context->Origin(), (platform::POINT{2, 0}));
  context->ClearPixels();
  context->FillColor({2, 0, 13, 11}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 11, 11}));
  context->ClearClip();  // Nothing left to pop.

  // A clip set before the context has a surface holds on its first one.
  RenderFactory_Cairo factory;
  std::unique_ptr<IRenderContext> fresh = factory.CreateRenderContext();
  fresh->SetClip({1, 1, 3, 3});
  ASSERT_TRUE(fresh->Resize(5, 5));
  fresh->FillColor({0, 0, 5, 5}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(fresh.get()), (platform::RECT{1, 1, 3, 3}));
  fresh->ClearClip();
  fresh->FillColor({0, 0, 5, 5}, 0xFFFF0000u);
  EXPECT_EQ(InkBounds(fresh.get()), (platform::RECT{0, 0, 5, 5}));
}

TEST(RenderContextCairoTest, RoundClipCutsTheCorners) {
  auto context = MakeContext(25, 25);
  {
    AutoClip clip(context.get(), {0, 0, 20, 20}, 10, 10);
    context->FillColor({0, 0, 25, 25}, 0xFFFF0000u);
  }
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{0, 0, 20, 20}));
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 0, 0)), 0);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 19, 19)), 0);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 19, 10)), 255);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 10, 0)), 255);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 10, 10)), 255);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 0, 10)), 255);
}

TEST(RenderContextCairoTest, CopyFromCopiesAlphaAndBlendFromBlends) {
  auto source = MakeContext(4, 4);
  source->FillColor({0, 0, 4, 4}, 0x80800000u);  // Half-transparent red.
  auto target = MakeContext(4, 4);
  target->FillColor({0, 0, 4, 4}, 0xFF0000FFu);

  EXPECT_TRUE(target->CopyFrom(0, 0, 2, 4, source->DeviceContext(), 0, 0));
  EXPECT_EQ(PixelAt(target.get(), 1, 1), 0x80400000u);  // Replaced, alpha too.
  EXPECT_EQ(PixelAt(target.get(), 2, 1), 0xFF0000FFu);
  EXPECT_FALSE(target->CopyFrom(0, 0, 2, 2, source->DeviceContext(), 0, 0, 0x00EE0086));
  EXPECT_FALSE(target->CopyFrom(0, 0, 2, 2, nullptr, 0, 0));

  EXPECT_TRUE(target->BlendFrom(2, 0, 2, 4, source->DeviceContext(), 0, 0, 2, 4, 255));
  const uint32_t blended = PixelAt(target.get(), 3, 1);
  EXPECT_EQ(AlphaOf(blended), 255);
  EXPECT_NEAR((blended >> 16) & 0xFF, 64, 1);   // Red of the source.
  EXPECT_NEAR(blended & 0xFF, 127, 2);          // Half of the blue shows through.
  // The source rectangle must lie in the source.
  EXPECT_FALSE(target->BlendFrom(0, 0, 2, 2, source->DeviceContext(), 3, 3, 2, 2, 255));
}

// A context may copy and blend from itself onto an overlapping area: the
// source is read as it was before the call.
TEST(RenderContextCairoTest, CopyAndBlendFromItself) {
  auto context = MakeContext(4, 1);
  context->FillColor({0, 0, 1, 1}, 0xFFFF0000u);
  context->FillColor({1, 0, 2, 1}, 0xFF00FF00u);
  EXPECT_TRUE(context->CopyFrom(1, 0, 2, 1, context->DeviceContext(), 0, 0));
  EXPECT_EQ(PixelAt(context.get(), 1, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(context.get(), 2, 0), 0xFF00FF00u);
  EXPECT_TRUE(context->BlendFrom(2, 0, 2, 1, context->DeviceContext(), 1, 0, 2, 1, 255));
  EXPECT_EQ(PixelAt(context.get(), 2, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(context.get(), 3, 0), 0xFF00FF00u);
}

TEST(RenderContextCairoTest, CopyFromHonoursBothOrigins) {
  auto source = MakeContext(4, 4);
  source->FillColor({3, 3, 4, 4}, 0xFFFFFFFFu);
  source->SetOrigin(10, 10);  // Its pixel (3, 3) is now called (13, 13).
  auto target = MakeContext(4, 4);
  target->SetOrigin(-1, -1);  // (0, 0) lands on pixel (1, 1).
  EXPECT_TRUE(target->CopyFrom(0, 0, 1, 1, source->DeviceContext(), 13, 13));
  EXPECT_EQ(InkBounds(target.get()), (platform::RECT{1, 1, 2, 2}));
}

TEST(RenderContextCairoTest, CloneCopiesPixelsAndDetachEmpties) {
  auto context = MakeContext(3, 3);
  context->FillColor({1, 1, 2, 2}, 0xFF123456u);
  std::unique_ptr<IRenderContext> clone = context->Clone();
  EXPECT_EQ(clone->Width(), 3);
  EXPECT_EQ(PixelAt(clone.get(), 1, 1), 0xFF123456u);
  clone->ClearPixels();
  EXPECT_EQ(PixelAt(clone.get(), 1, 1), 0u);
  EXPECT_EQ(PixelAt(context.get(), 1, 1), 0xFF123456u);

  HBITMAP pixels = context->DetachBitmap();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(context->Width(), 0);
  EXPECT_EQ(context->PixelBits(), nullptr);
  context->FillColor({0, 0, 3, 3}, 0xFF000000u);  // Nothing to draw into.
  DeleteBitmap(pixels);
}

TEST(RenderContextCairoTest, SetTransparentReturnsThePreviousFlag) {
  auto context = MakeContext(1, 1);
  EXPECT_FALSE(context->IsTransparent());
  EXPECT_FALSE(context->SetTransparent(true));
  EXPECT_TRUE(context->SetTransparent(false));
  EXPECT_FALSE(context->IsTransparent());
}

// Outlines and lines without anti-aliasing cover whole pixels, with one-pixel
// strokes on the given coordinates (the right and bottom edge included).
TEST(RenderContextCairoTest, UnsmoothedOutlinesCoverExactPixels) {
  auto context = MakeContext(12, 12);
  context->DrawRect({2, 2, 8, 6}, 1, 0xFF00FF00u);
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{2, 2, 9, 7}));
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool on_edge = ((x == 2 || x == 8) && y >= 2 && y <= 6) ||
                           ((y == 2 || y == 6) && x >= 2 && x <= 8);
      EXPECT_EQ(PixelAt(context.get(), x, y), on_edge ? 0xFF00FF00u : 0u) << x << "," << y;
    }
  }
  context->ClearPixels();
  context->DrawLine({1, 1, 10, 10}, 1, 0xFFFFFFFFu);
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(PixelAt(context.get(), i, i), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(context.get(), 2, 1), 0u);
}

TEST(RenderContextCairoTest, SmoothShapes) {
  RenderFactory_Cairo factory;
  auto context = MakeContext(40, 40);
  context->FillEllipse({0, 0, 40, 40}, 0xFFFF0000u);
  EXPECT_EQ(PixelAt(context.get(), 20, 20), 0xFFFF0000u);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 1, 1)), 0);
  int partial = 0;  // Anti-aliased rim.
  for (int x = 0; x < 40; ++x)
    partial += AlphaOf(PixelAt(context.get(), x, 6)) % 255 != 0;
  EXPECT_GE(partial, 2);

  context->ClearPixels();
  context->DrawEllipse({0, 0, 39, 39}, 1, 0xFFFFFFFFu);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 20, 20)), 0);  // Outline only.
  EXPECT_GT(AlphaOf(PixelAt(context.get(), 19, 0)), 128);

  context->ClearPixels();
  context->DrawRoundRect({0, 0, 39, 39}, {20, 20}, 1, 0xFFFFFFFFu);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 0, 0)), 0);   // Corner rounded off.
  EXPECT_GT(AlphaOf(PixelAt(context.get(), 20, 0)), 128);  // Straight top.
  EXPECT_GT(AlphaOf(PixelAt(context.get(), 0, 20)), 128);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 20, 20)), 0);

  context->ClearPixels();
  auto pen = factory.CreatePen(0xFF0000FFu, 3);
  context->DrawLine(pen.get(), 5, 20, 35, 20);
  EXPECT_EQ(PixelAt(context.get(), 20, 20), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(context.get(), 20, 19), 0xFF0000FFu);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 20, 23)), 0);

  context->ClearPixels();
  context->DrawBezier(pen.get(), 0, 30, 10, 0, 30, 0, 39, 30);
  EXPECT_GT(AlphaOf(PixelAt(context.get(), 20, 8)), 0);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 20, 30)), 0);
}

TEST(RenderContextCairoTest, PathsStrokeAndFillWithSolidAndTextureBrushes) {
  RenderFactory_Cairo factory;
  auto context = MakeContext(20, 20);
  auto path = factory.CreatePath();
  path->AddRect(2, 2, 18, 18);
  auto solid = factory.CreateBrush(0xFF00FF00u);
  context->FillPath(path.get(), solid.get());
  EXPECT_EQ(InkBounds(context.get()), (platform::RECT{2, 2, 18, 18}));

  auto texture_pixels = testing::MakeBitmap(2, 1, [](int x, int) {
    return x == 0 ? 0xFFFF0000u : 0xFF0000FFu;
  });
  auto texture = factory.CreateBrush(texture_pixels->Handle());
  ASSERT_NE(texture, nullptr);
  texture_pixels.reset();  // The brush keeps its own copy.
  context->FillPath(path.get(), texture.get());
  EXPECT_EQ(PixelAt(context.get(), 4, 5), 0xFFFF0000u);  // Tiled from (0, 0).
  EXPECT_EQ(PixelAt(context.get(), 5, 5), 0xFF0000FFu);
  EXPECT_EQ(factory.CreateBrush(HBITMAP{nullptr}), nullptr);

  context->ClearPixels();
  auto pen = factory.CreatePen(0xFFFFFFFFu, 1);
  context->DrawPath(path.get(), pen.get());
  EXPECT_EQ(PixelAt(context.get(), 10, 2), 0xFFFFFFFFu);
  EXPECT_EQ(AlphaOf(PixelAt(context.get(), 10, 10)), 0);
}

}  // namespace
}  // namespace ui

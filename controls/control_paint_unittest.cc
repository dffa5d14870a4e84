/*
 * Tests Control's paint paths by painting small control trees into test contexts and reading
 * single pixels back. MakeTree builds a red CountingBox with a blue child and registers the colour
 * names the attribute text refers to. It sets the position last, which places the child. The cases
 * cover the dirty-area limits of direct painting, sibling clips, translucent blending over
 * children, the cache that skips repainting until the colour changes, the render offset, and state
 * colours with the hot fade.
 */
#include <cstdlib>
#include <memory>

#include "controls/box.h"
#include "controls/control.h"
#include "gtest/gtest.h"
#include "ui_foundation/render/render_test_support.h"
#include "ui_foundation/shared_resources.h"

namespace ui {
namespace {

using testing::AlphaOf;
using testing::MakeContext;
using testing::PixelAt;

// Opaque ARGB values, matching the registered names "red" and "blue".
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Counts how often its own layers are painted.
class CountingBox : public HBox {
 public:
  // layer_paints shows whether a cached paint really reused its surface or repainted its layers.
  void PaintLayers(IRenderContext* context, const platform::RECT& dirty) override {
    ++layer_paints;
    HBox::PaintLayers(context, dirty);
  }
  int layer_paints = 0;
};

// A 20 x 20 red box at the origin with a 5 x 5 blue child at (5, 5).
std::unique_ptr<CountingBox> MakeTree(const wchar_t* box_attributes) {
  SharedResources::RegisterTextColor(L"red", L"#FFFF0000");
  SharedResources::RegisterTextColor(L"blue", L"#FF0000FF");
  SharedResources::RegisterTextColor(L"halfred", L"#80FF0000");
  auto box = std::make_unique<CountingBox>();
  box->ApplyAttributeText(L"bkcolor=\"red\"");
  box->ApplyAttributeText(box_attributes);
  auto child = std::make_unique<Control>();
  child->ApplyAttributeText(L"width=\"5\" height=\"5\" margin=\"5,5,0,0\" bkcolor=\"blue\"");
  box->Add(std::move(child));
  // Set after the child is added, so the child's margin places it at (5, 5) to (10, 10).
  box->SetPos({0, 0, 20, 20});
  return box;
}

// Each channel of a premultiplied pixel within |tolerance|.
void ExpectPixelNear(uint32_t actual, uint32_t expected, int tolerance) {
  // Checks each of the four bytes separately, because blending rounds each channel on its own.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (actual >> shift) & 0xFF;
    const int e = (expected >> shift) & 0xFF;
    EXPECT_LE(std::abs(a - e), tolerance)
        << std::hex << "pixel " << actual << " expected about " << expected;
  }
}

TEST(ControlPaintTest, DirectPathPaintsLayersThenChildrenWithinTheDirtyArea) {
  auto box = MakeTree(L"");
  auto context = MakeContext(30, 30);
  box->Paint(context.get(), {0, 0, 30, 30});
  EXPECT_EQ(PixelAt(context.get(), 1, 1), kRed);
  EXPECT_EQ(PixelAt(context.get(), 6, 6), kBlue);
  EXPECT_EQ(PixelAt(context.get(), 25, 25), 0u);

  // An opaque colour fills only the repainted part; a translucent one the
  // whole control, so that partial repaints cannot stack its alpha.
  auto part = MakeContext(30, 30);
  // The dirty area is only 3 x 3 at the origin, so the opaque red reaches (1, 1) but not (10, 10),
  // and the child at (6, 6) is outside it and stays unpainted.
  box->Paint(part.get(), {0, 0, 3, 3});
  EXPECT_EQ(PixelAt(part.get(), 1, 1), kRed);
  EXPECT_EQ(PixelAt(part.get(), 10, 10), 0u);
  EXPECT_EQ(PixelAt(part.get(), 6, 6), 0u);

  auto translucent = MakeTree(L"bkcolor=\"halfred\"");
  auto whole = MakeContext(30, 30);
  translucent->Paint(whole.get(), {0, 0, 3, 3});
  // Although only 3 x 3 was dirty, the translucent colour covers the whole control at alpha 0x80.
  EXPECT_EQ(AlphaOf(PixelAt(whole.get(), 10, 10)), 0x80);
}

TEST(ControlPaintTest, EverySiblingPaintsWithinItsOwnClip) {
  // Rows of cells of leaves: each control's clip ends with its paint.
  SharedResources::RegisterTextColor(L"red", L"#FFFF0000");
  SharedResources::RegisterTextColor(L"blue", L"#FF0000FF");
  VBox root;
  for (int r = 0; r < 2; ++r) {
    auto row = std::make_unique<HBox>();
    row->ApplyAttributeText(L"height=\"10\"");
    for (int c = 0; c < 3; ++c) {
      auto cell = std::make_unique<VBox>();
      auto leaf = std::make_unique<Control>();
      // Odd (r + c) cells get red with rounded corners; even ones get blue shifted by a render
      // offset. Each cell's centre pixel, at c * 10 + 5, shows whether a neighbour's clip or
      // offset leaked.
      leaf->ApplyAttributeText((r + c) % 2 ? L"bkcolor=\"red\" borderround=\"2,2\""
                                           : L"bkcolor=\"blue\" renderoffset=\"1,0\"");
      cell->Add(std::move(leaf));
      row->Add(std::move(cell));
    }
    root.Add(std::move(row));
  }
  root.SetPos({0, 0, 30, 20});
  auto context = MakeContext(30, 20);
  root.Paint(context.get(), {0, 0, 30, 20});
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(PixelAt(context.get(), c * 10 + 5, r * 10 + 5), (r + c) % 2 ? kRed : kBlue)
          << r << "," << c;
  }
}

TEST(ControlPaintTest, TranslucentControlLiesOverItsChildrenAtFullOpacity) {
  auto box = MakeTree(L"alpha=\"128\"");
  auto context = MakeContext(30, 30);
  box->Paint(context.get(), {0, 0, 30, 30});
  // Red at half strength over the opaque blue child, and alone elsewhere.
  ExpectPixelNear(PixelAt(context.get(), 6, 6), 0xFF80007F, 2);
  ExpectPixelNear(PixelAt(context.get(), 1, 1), 0x80800000, 2);
  EXPECT_EQ(PixelAt(context.get(), 25, 25), 0u);

  auto hidden = MakeTree(L"alpha=\"0\"");
  auto nothing = MakeContext(30, 30);
  hidden->Paint(nothing.get(), {0, 0, 30, 30});
  // An alpha of 0 leaves no ink anywhere, the child included.
  EXPECT_EQ(testing::InkBounds(nothing.get()), (platform::RECT{0, 0, 0, 0}));
}

TEST(ControlPaintTest, CachedPathMatchesDirectAndRepaintsOnlyWhenDirty) {
  auto direct = MakeTree(L"borderround=\"6,6\"");
  auto cached = MakeTree(L"borderround=\"6,6\" cache=\"true\"");
  auto a = MakeContext(30, 30);
  auto b = MakeContext(30, 30);
  direct->Paint(a.get(), {0, 0, 30, 30});
  cached->Paint(b.get(), {0, 0, 30, 30});
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(PixelAt(a.get(), x, y), PixelAt(b.get(), x, y)) << x << "," << y;
  }
  // The rounded clip cut the corner.
  EXPECT_EQ(PixelAt(a.get(), 0, 0), 0u);
  // The cached path painted its layers exactly once for the first paint.
  EXPECT_EQ(cached->layer_paints, 1);

  auto again = MakeContext(30, 30);
  cached->Paint(again.get(), {0, 0, 30, 30});
  // A second paint blends the stored surface without painting the layers again, yet it still shows
  // the child.
  EXPECT_EQ(cached->layer_paints, 1);
  EXPECT_EQ(PixelAt(again.get(), 10, 10), kRed);
  EXPECT_EQ(PixelAt(again.get(), 6, 6), kBlue);

  // Changing the colour has to mark the cache dirty; the count rising to 2 shows the layers were
  // repainted.
  cached->SetBkColor(L"blue");
  cached->Paint(again.get(), {0, 0, 30, 30});
  EXPECT_EQ(cached->layer_paints, 2);
  EXPECT_EQ(PixelAt(again.get(), 10, 10), kBlue);
}

TEST(ControlPaintTest, RenderOffsetShiftsTheControlByMinusTheOffset) {
  auto box = MakeTree(L"renderoffset=\"5,0\"");
  auto context = MakeContext(30, 30);
  box->Paint(context.get(), {0, 0, 30, 30});
  // An offset of 5 moves the 0..20 control to -5..15, so x 14 is red and x 16 is empty. The child
  // moves from 5..10 to 0..5, which puts blue at (1, 6) and red at (6, 6).
  EXPECT_EQ(PixelAt(context.get(), 14, 1), kRed);
  EXPECT_EQ(PixelAt(context.get(), 16, 1), 0u);
  // The children move with it.
  EXPECT_EQ(PixelAt(context.get(), 1, 6), kBlue);
  EXPECT_EQ(PixelAt(context.get(), 6, 6), kRed);
}

TEST(ControlPaintTest, StateColoursFollowTheStateAndTheHotFade) {
  SharedResources::RegisterTextColor(L"red", L"#FFFF0000");
  SharedResources::RegisterTextColor(L"blue", L"#FF0000FF");
  struct Case {
    const wchar_t* attributes;
    uint32_t expected;
  } cases[] = {
      {L"normalcolor=\"red\" hotcolor=\"blue\"", kRed},
      {L"normalcolor=\"red\" hotcolor=\"blue\" state=\"hot\"", kBlue},
      {L"normalcolor=\"red\" hotcolor=\"blue\" state=\"pushed\"", kBlue},
      {L"normalcolor=\"red\" state=\"pushed\"", kRed},
      {L"normalcolor=\"red\" disabledcolor=\"blue\" enabled=\"false\"", kBlue},
      {L"normalcolor=\"red\" enabled=\"false\"", kRed},
  };
  for (const Case& c : cases) {
    Control control;
    control.ApplyAttributeText(c.attributes);
    control.SetPos({0, 0, 4, 4});
    auto context = MakeContext(4, 4);
    control.Paint(context.get(), {0, 0, 4, 4});
    EXPECT_EQ(PixelAt(context.get(), 2, 2), c.expected) << std::hex << c.expected;
  }

  // Half way through the hot fade: blue at half strength over red.
  Control fading;
  fading.ApplyAttributeText(L"normalcolor=\"red\" hotcolor=\"blue\"");
  fading.SetHotAlpha(128);
  fading.SetPos({0, 0, 4, 4});
  auto context = MakeContext(4, 4);
  fading.Paint(context.get(), {0, 0, 4, 4});
  // Blue at 128 over opaque red leaves red at 127 and adds 0x80 blue.
  ExpectPixelNear(PixelAt(context.get(), 2, 2), 0xFF7F0080, 2);
}

}  // namespace
}  // namespace ui

// The font registry and what a font entry resolves to.
#include "ui_foundation/font.h"

#include <gtest/gtest.h>

#include "ui_foundation/render/font_internal.h"
#include "ui_foundation/render/render_test_support.h"
#include "ui_foundation/shared_resources.h"

namespace ui {
namespace {

// SharedResources keeps the registry behind static calls, so it outlives each test; releasing it
// before and after gives every test an empty registry, with its numbering and default reset, and
// leaves nothing behind for the next test.
class FontRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { SharedResources::ReleaseFonts(); }
  void TearDown() override { SharedResources::ReleaseFonts(); }
};

TEST_F(FontRegistryTest, EmptyIdsAreNumberedInOrder) {
  // An empty id is given the next number, as text, in the order of registration: "0", "1", "2".
  const FontEntry* a = SharedResources::RegisterFont(L"", L"DejaVu Sans", 12, false, false, false, false);
  const FontEntry* b = SharedResources::RegisterFont(L"", L"DejaVu Sans", 14, true, false, false, false);
  const FontEntry* c = SharedResources::RegisterFont(L"", L"DejaVu Sans", 16, false, true, true, false);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(SharedResources::FindFont(L"0"), a);
  EXPECT_EQ(SharedResources::FindFont(L"1"), b);
  EXPECT_EQ(SharedResources::FindFont(L"2"), c);
  EXPECT_EQ(b->size, 14);
  EXPECT_TRUE(b->bold);
  EXPECT_TRUE(c->underline && c->italic);
  // A number that no registration has taken yet finds nothing.
  EXPECT_EQ(SharedResources::FindFont(L"3"), nullptr);
}

TEST_F(FontRegistryTest, FirstRegistrationWinsButDefaultStillMoves) {
  const FontEntry* first = SharedResources::RegisterFont(L"title", L"DejaVu Sans", 12, false, false, false, false);
  // A last argument of true makes the registered id the default.
  SharedResources::RegisterFont(L"body", L"DejaVu Sans", 13, false, false, false, true);
  EXPECT_EQ(SharedResources::DefaultFontId(), L"body");
  // Registering an id that is already taken returns the stored entry unchanged, so the new face,
  // size and bold are ignored, but its true last argument still makes "title" the default again.
  const FontEntry* second = SharedResources::RegisterFont(L"title", L"DejaVu Serif", 30, true, false, false, true);
  EXPECT_EQ(second, first);  // The stored entry is what callers get.
  EXPECT_EQ(SharedResources::FindFont(L"title")->size, 12);
  EXPECT_EQ(SharedResources::FindFont(L"title")->face, L"DejaVu Sans");
  EXPECT_EQ(SharedResources::DefaultFontId(), L"title");
  // FindFont with an empty id looks up the current default, here "title".
  EXPECT_EQ(SharedResources::FindFont(L""), first);  // Empty id: the default.
}

TEST_F(FontRegistryTest, ReleaseFontsEmptiesTheRegistry) {
  SharedResources::RegisterFont(L"a", L"DejaVu Sans", 12, false, false, false, true);
  SharedResources::ReleaseFonts();
  EXPECT_EQ(SharedResources::FindFont(L"a"), nullptr);
  // With no default left, the empty id finds nothing as well.
  EXPECT_EQ(SharedResources::FindFont(L""), nullptr);
  EXPECT_TRUE(SharedResources::DefaultFontId().empty());
  // Numbering restarts with the empty registry.
  SharedResources::RegisterFont(L"", L"DejaVu Sans", 12, false, false, false, false);
  EXPECT_NE(SharedResources::FindFont(L"0"), nullptr);
}

TEST_F(FontRegistryTest, SystemFaceIsACjkFaceThatResolves) {
  // The face "system" is stored as kSystemFontFace, so the entry holds a real face name rather
  // than the word.
  const FontEntry* font = SharedResources::RegisterFont(L"sys", L"system", 14, false, false, false, false);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->face, kSystemFontFace);
  // MissingGlyphs counts the characters no installed font can draw; CJK and Latin text together
  // give 0, so the face covers both scripts.
  EXPECT_EQ(MissingGlyphs(*font, L"测试 Duskmere"), 0);
  EXPECT_EQ(MissingGlyphs(*font, L"a\U000F0000b"), 1);  // A private-use character has none.
  EXPECT_EQ(ResolvedFace(*font), L"WenQuanYi Micro Hei");  // Not a substitute.
  // Only the exact word is replaced.
  EXPECT_EQ(SharedResources::RegisterFont(L"sys2", L"System", 14, false, false, false, false)->face,
            L"System");
}

TEST_F(FontRegistryTest, MetricsFollowTheSize) {
  const FontEntry* small = SharedResources::RegisterFont(L"s", L"system", 12, false, false, false, false);
  const FontEntry* large = SharedResources::RegisterFont(L"l", L"system", 24, false, false, false, false);
  for (const FontEntry* f : {small, large}) {
    // Height is ascent plus descent and lies between size and size * 3 / 2 + 1, that is 12 to 19
    // pixels for size 12 and 24 to 37 for size 24.
    EXPECT_EQ(f->metrics.tmHeight, f->metrics.tmAscent + f->metrics.tmDescent);
    EXPECT_GE(f->metrics.tmHeight, f->size);
    EXPECT_LE(f->metrics.tmHeight, f->size * 3 / 2 + 1);
    EXPECT_GT(f->metrics.tmAveCharWidth, 0);
    // An average Latin letter is wider than nothing but narrower than the size.
    EXPECT_LT(f->metrics.tmAveCharWidth, f->size);
    EXPECT_GE(f->metrics.tmMaxCharWidth, f->size - 1);  // A CJK character is square.
  }
  // Doubling the size must grow the height by more than half: a small height of 14 requires a
  // large height above 21.
  EXPECT_GT(large->metrics.tmHeight, small->metrics.tmHeight * 3 / 2);
  EXPECT_GT(large->metrics.tmAveCharWidth, small->metrics.tmAveCharWidth);
}

// What text drawing gets through the handle: the face, pixel size and style
// asked for, with a non-positive size falling back to 12 pixels.
TEST(FontEntryTest, HandleDescribesTheRequest) {
  // Each case gives the size asked for, the style, and the pixel size the handle is expected to
  // carry.
  struct Case {
    int size;
    bool bold, italic;
    int pixels;
  };
  // 0 and -3 cover zero and negative sizes, each falling back to 12 pixels; bold and italic vary
  // independently of each other.
  for (const Case& c : {Case{14, false, false, 14}, Case{20, true, true, 20}, Case{0, true, false, 12},
                        Case{-3, false, true, 12}}) {
    // Built directly, not through the registry, so the face is used exactly as given.
    FontEntry entry(L"DejaVu Sans", c.size, c.bold, false, c.italic);
    const PangoFontDescription* description = PangoDescriptionOf(entry);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(pango_font_description_get_family(description), "DejaVu Sans");
    // An absolute size is in device pixels, not points, so it compares with the request in Pango
    // units: 14 pixels is 14 * PANGO_SCALE.
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(description));
    // Streaming c.size names the failing case in the message.
    EXPECT_EQ(pango_font_description_get_size(description), c.pixels * PANGO_SCALE) << c.size;
    EXPECT_EQ(pango_font_description_get_weight(description),
              c.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    EXPECT_EQ(pango_font_description_get_style(description),
              c.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  }
}

}  // namespace
}  // namespace ui

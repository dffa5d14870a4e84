/*
 * Exercises RichTextLayout through its public calls: line count and height as the wrap width
 * shrinks, explicit breaks and line spacing, hit-testing checked against selection rectangles,
 * word finding, and painting a selection into a test render context.
 */
#include "controls/rich_text_layout.h"

#include "gtest/gtest.h"
#include "ui_foundation/render/render_test_support.h"

namespace ui {
namespace {

// The Latin text can wrap at spaces; the Chinese text has none, so narrow widths must break
// between its characters.
const wchar_t kLatin[] =
    L"The quick brown fox jumps over the lazy dog while the toast waits for its "
    L"reader to finish the line.";
const wchar_t kChinese[] = L"这是一段没有空格的中文文本，它必须在任意两个汉字之间换行才能放进窄框。";

TEST(RichTextLayoutTest, HeightGrowsAsTheWidthShrinks) {
  RichTextLayout one_line;
  one_line.SetText(L"Xy");
  // The height of one unwrapped line is the unit for the checks below.
  const int line = one_line.Height();
  ASSERT_GT(line, 8);
  for (const wchar_t* text : {kLatin, kChinese}) {
    RichTextLayout t;
    t.SetText(text);
    int previous_lines = 0;
    // Width 0 means no wrapping; each narrower width must keep or raise the line count, and the
    // height may differ from lines * line by at most one pixel per line.
    for (int width : {0, 600, 300, 150, 80}) {
      t.SetWidth(width);
      const int lines = t.LineCount();
      EXPECT_GE(lines, previous_lines) << width;
      // Every line is as tall as a line alone: no line is dropped or clipped.
      EXPECT_NEAR(t.Height(), lines * line, lines) << width;
      if (width > 0)
        EXPECT_LE(t.Width(), width) << width;
      previous_lines = lines;
    }
    // previous_lines now holds the line count at 80 pixels.
    EXPECT_EQ(previous_lines > 2, true) << "80 pixels must wrap";
  }
}

TEST(RichTextLayoutTest, BreaksAndSpacing) {
  RichTextLayout t;
  EXPECT_EQ(t.Height(), 0);
  t.SetText(L"a\nb\n\nc");
  EXPECT_EQ(t.LineCount(), 4);
  const int tight = t.Height();
  t.SetLineSpacing(3);
  // Four lines have three gaps, so a spacing of 3 adds 9: spacing goes between lines, not after
  // the last one.
  EXPECT_EQ(t.Height(), tight + 3 * 3);
}

TEST(RichTextLayoutTest, PointsMapToTheCharacterBoundariesTheyFall) {
  RichTextLayout t;
  t.SetText(L"hello 世界 world");
  t.SetWidth(60);  // Wraps: boundaries on several lines.
  ASSERT_GT(t.LineCount(), 1);
  for (size_t i = 0; i < t.text().size(); ++i) {
    auto rects = t.SelectionRects(i, i + 1);
    ASSERT_EQ(rects.size(), 1u) << i;
    const auto& r = rects[0];
    const int mid_y = (r.top + r.bottom) / 2;
    // Characters under 4 pixels wide are skipped, since probing one pixel in from each edge needs
    // room on both sides of the middle.
    if (r.right - r.left >= 4) {
      EXPECT_EQ(t.IndexAt(r.left + 1, mid_y), i) << i;       // Left half: before it.
      EXPECT_EQ(t.IndexAt(r.right - 1, mid_y), i + 1) << i;  // Right half: after it.
    }
  }
  EXPECT_EQ(t.IndexAt(5, -10), 0u);
  EXPECT_EQ(t.IndexAt(5, t.Height() + 10), t.text().size());
}

TEST(RichTextLayoutTest, SelectionCoversOneRectanglePerLine) {
  RichTextLayout t;
  t.SetText(L"first line\nsecond line\nthird");
  // Index 6 is the 'l' of the first line's 'line' and index 19 lies in 'second line', so the range
  // touches two lines and the second rectangle starts at its line's left edge.
  auto rects = t.SelectionRects(6, 20);  // "line\nsecond lin"
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_LT(rects[0].bottom, rects[1].bottom);
  EXPECT_EQ(rects[1].left, 0);
  // Empty and reversed ranges give no rectangles.
  EXPECT_TRUE(t.SelectionRects(5, 5).empty());
  EXPECT_TRUE(t.SelectionRects(9, 3).empty());
  EXPECT_EQ(t.SelectionRects(0, 1000).size(), 3u);  // Clamped to the text.
}

TEST(RichTextLayoutTest, WordAt) {
  RichTextLayout t;
  t.SetText(L"copy this_word, now");
  size_t b, e;
  // Index 7 falls in 'this_word', which is expected to include the underscore; index 14 is the
  // comma, a run of its own; 100 is past the end and gives the last word.
  t.WordAt(7, &b, &e);
  EXPECT_EQ(t.text().substr(b, e - b), L"this_word");
  t.WordAt(14, &b, &e);
  EXPECT_EQ(t.text().substr(b, e - b), L",");
  t.WordAt(100, &b, &e);
  EXPECT_EQ(t.text().substr(b, e - b), L"now");
}

TEST(RichTextLayoutTest, PaintsTextAndSelection) {
  auto context = testing::MakeContext(200, 40);
  RichTextLayout t;
  t.SetText(L"WWWW WWWW");
  // Black text at (10, 5) with the second 'WWWW' (characters 5 to 8) selected: white letters on
  // opaque blue.
  t.Paint(context.get(), 10, 5, 0xFF000000, 5, 9, 0xFFFFFFFF, 0xFF0000FF);
  auto rects = t.SelectionRects(5, 9);
  ASSERT_EQ(rects.size(), 1u);
  int blue = 0, black_outside = 0, white_inside = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      uint32_t p = testing::PixelAt(context.get(), x, y);
      // The selection rectangle is shifted by the paint origin before pixels are tested against
      // it.
      bool inside = x >= 10 + rects[0].left && x < 10 + rects[0].right && y >= 5 + rects[0].top &&
                    y < 5 + rects[0].bottom;
      if (inside && p == 0xFF0000FF)
        ++blue;
      if (inside && ((p >> 16) & 0xFF) > 128)
        ++white_inside;
      if (!inside && (p >> 24) > 128)
        ++black_outside;
      // Blue and white both have a high blue channel, so any selection colour outside the
      // rectangle fails.
      if (!inside && (p & 0xFF) > 0x80)
        ADD_FAILURE() << "selection colour outside at " << x << "," << y;
    }
  }
  EXPECT_GT(blue, 50);
  EXPECT_GT(white_inside, 5);   // Selected letters in their own colour.
  EXPECT_GT(black_outside, 5);  // The others in the text colour.
}

}  // namespace
}  // namespace ui

#include "ui_foundation/image_spec.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ui {
namespace {

using platform::RECT;

constexpr RECT kUnset{-1, -1, -1, -1};

// What a control's record holds for |text|: the whole string as the file,
// then the pairs over that.
ImageSpec FromAttribute(const std::wstring& text) {
  ImageSpec spec;
  spec.file = text;
  ParseImageSpec(&spec, text);
  return spec;
}

struct SpecCase {
  const wchar_t* text;
  const wchar_t* file;  // Null: the whole text.
  RECT dest = kUnset;
  RECT source = kUnset;
  RECT corner{0, 0, 0, 0};
  int fade = 255;
  bool tile_x = false;
  bool tile_y = false;
  int play_count = -1;
};

TEST(ImageSpecTest, ParsesAttributeStrings) {
  const SpecCase cases[] = {
      // A plain file name keeps every default.
      {L"bk.png", nullptr},
      {L"", nullptr},
      {L"file='a.png' corner='4,4,4,4' fade='128' xtiled='true'", L"a.png", kUnset, kUnset,
       {4, 4, 4, 4}, 128, true},
      {L"res='r.png' ytiled='true' playcount='3'", L"r.png", kUnset, kUnset, {}, 255, false,
       true, 3},
      {L"file='a.png' source='1 2 3 4' dest='5;6;7;8'", L"a.png", {5, 6, 7, 8}, {1, 2, 3, 4}},
      // Missing numbers read as 0.
      {L"file='a.png' dest='0,0,10'", L"a.png", {0, 0, 10, 0}},
      {L"file='a.png' dest='7'", L"a.png", {7, 0, 0, 0}},
      // Each number starts one character after the previous one ended.
      {L"file='a.png' dest='1,,2,3'", L"a.png", {1, 0, 2, 3}},
      {L"file='a.png' dest=' -1, +2,x3,4'", L"a.png", {-1, 2, 0, 3}},
      // Out of range numbers stop at the 32-bit limits.
      {L"file='a.png' playcount='99999999999'", L"a.png", kUnset, kUnset, {}, 255, false, false,
       std::numeric_limits<int32_t>::max()},
      // The fade is kept modulo 256; a negative one wraps like strtoul.
      {L"file='a.png' fade='300'", L"a.png", kUnset, kUnset, {}, 44},
      {L"file='a.png' fade='-1'", L"a.png", kUnset, kUnset, {}, 255},
      {L"file='a.png' fade='abc'", L"a.png", kUnset, kUnset, {}, 0},
      // Tiling is on exactly for "true".
      {L"file='a.png' xtiled='True' ytiled='yes'", L"a.png"},
      // Only a space separates pairs.
      {L"file='a.png',dest='0,0,10,10'", L"a.png"},
      {L"file='a.png'\tfade='1'", L"a.png"},
      {L"file='a.png'   fade='1'", L"a.png", kUnset, kUnset, {}, 1},
      {L"  file = 'a.png'  ", L"a.png"},
      // No quotes, or an unclosed quote: parsing stops, the pair is dropped.
      {L"file=a.png", nullptr},
      {L"fade='10' file='a.png", nullptr, kUnset, kUnset, {}, 10},
      {L"file=\"a.png\"", nullptr},
      {L"file 'a.png'", nullptr},
      // An empty value changes nothing.
      {L"file='' fade='7'", nullptr, kUnset, kUnset, {}, 7},
      // Unknown keys, and "destscale", are skipped.
      {L"name='x' destscale='false' file='b.png'", L"b.png"},
      // Pairs without a file keep the whole string as the file name.
      {L"corner='1,2,3,4'", nullptr, kUnset, kUnset, {1, 2, 3, 4}},
      // A later key wins.
      {L"file='a.png' file='b.png'", L"b.png"},
      // Values may hold spaces and other quotes.
      {L"file='my dir/a \"b\".png'", L"my dir/a \"b\".png"},
  };
  for (const SpecCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << std::wstring(c.text));
    ImageSpec spec = FromAttribute(c.text);
    EXPECT_EQ(spec.file, c.file ? std::wstring(c.file) : std::wstring(c.text));
    EXPECT_EQ(spec.dest, c.dest);
    EXPECT_EQ(spec.source, c.source);
    EXPECT_EQ(spec.corner, c.corner);
    EXPECT_EQ(spec.fade, c.fade);
    EXPECT_EQ(spec.tile_x, c.tile_x);
    EXPECT_EQ(spec.tile_y, c.tile_y);
    EXPECT_EQ(spec.play_count, c.play_count);
  }
}

TEST(ImageSpecTest, ModifyStringChangesOnlyTheKeysItNames) {
  ImageSpec base;
  base.file = L"skin/bk.png";
  base.dest = {1, 2, 3, 4};
  base.corner = {5, 5, 5, 5};
  base.fade = 100;
  base.tile_x = true;
  base.play_count = 2;

  ImageSpec modified = base;
  ParseImageSpec(&modified, L"dest='10,20,30,40' fade='255'");
  ImageSpec expected = base;
  expected.dest = {10, 20, 30, 40};
  expected.fade = 255;
  EXPECT_EQ(modified, expected);

  // A modify string without pairs leaves the spec alone, its file included.
  ImageSpec untouched = base;
  ParseImageSpec(&untouched, L"other.png");
  EXPECT_EQ(untouched, base);

  ImageSpec tiled_off = base;
  ParseImageSpec(&tiled_off, L"xtiled='false'");
  EXPECT_FALSE(tiled_off.tile_x);
}

TEST(ImageSpecTest, TextEndsAtNul) {
  ImageSpec spec;
  ParseImageSpec(&spec, std::wstring_view(L"fade='9' \0 fade='8'", 19));
  EXPECT_EQ(spec.fade, 9);
  ParseImageSpec(&spec, std::wstring_view(L"fade='7\0'", 9));
  EXPECT_EQ(spec.fade, 9);
}

TEST(ImageSpecTest, NumberReadersFollowTheCLibraryAt32Bits) {
  struct Case {
    const wchar_t* text;
    int base;
    int64_t as_long;
    uint32_t as_unsigned;
    size_t end;  // Position after reading.
  };
  const Case cases[] = {
      {L"42,", 10, 42, 42, 2},
      {L" \t-17x", 10, -17, 0u - 17u, 5},
      {L"+5", 10, 5, 5, 2},
      {L"", 10, 0, 0, 0},
      {L"-", 10, 0, 0, 0},
      {L"  x", 10, 0, 0, 0},
      {L"2147483647", 10, 2147483647, 2147483647u, 10},
      {L"2147483648", 10, 2147483647, 2147483648u, 10},
      {L"-2147483648", 10, -2147483647 - 1, 2147483648u, 11},
      {L"-2147483649", 10, -2147483647 - 1, 2147483647u, 11},
      {L"4294967296", 10, 2147483647, 4294967295u, 10},
      {L"-99999999999", 10, -2147483647 - 1, 4294967295u, 12},
      {L"FF102030", 16, 2147483647, 0xFF102030u, 8},
      {L"ff", 16, 255, 255, 2},
      {L"0x1F", 16, 31, 31, 4},
      {L"0xg", 16, 0, 0, 1},  // Only the "0" is a number.
      {L"123456789", 16, 2147483647, 0xFFFFFFFFu, 9},
      {L"12g", 16, 18, 18, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << std::wstring(c.text) << " base " << c.base);
    size_t pos = 0;
    EXPECT_EQ(ReadLong(c.text, &pos, c.base), c.as_long);
    EXPECT_EQ(pos, c.end);
    pos = 0;
    EXPECT_EQ(ReadUnsignedLong(c.text, &pos, c.base), c.as_unsigned);
    EXPECT_EQ(pos, c.end);
  }
  // Reading starts at the given position.
  size_t pos = 3;
  EXPECT_EQ(ReadLong(L"10,20", &pos, 10), 20);
  EXPECT_EQ(pos, 5u);
}

}  // namespace
}  // namespace ui

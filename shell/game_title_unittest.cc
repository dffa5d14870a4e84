#include "shell/game_title.h"

#include <gtest/gtest.h>

namespace {

TEST(GameTitleTest, TitleFromUrl) {
  const struct {
    const wchar_t* url;
    std::optional<std::wstring> title;
  } cases[] = {
      {L"http://h/p?m=game|%D6%D0|S1", L"\u4E2D-S1"},
      {L"http://h/p?m=game", std::nullopt},
      {L"x|abc", L"abc-abc"},
      {L"x||b", L"-b"},
      {L"x|a|", L"a-"},
      {L"x|", L"-"},
      {L"x|a|b|c", L"a-b|c"},
      {L"x|%D6%D0%B9%FA|%41+1", L"\u4E2D\u56FD-A+1"},
      // Bytes that are not GBK give an empty part, not a broken one.
      {L"x|%FF|ok", L"-ok"},
      {L"x|%D6|ok", L"-ok"},
      // Only the low 8 bits of each character count.
      {L"x|\u0141|b", L"A-b"},
      // Of each UTF-16 unit: U+20442 is the pair D841 DC42.
      {L"x|\U00020442|b", L"AB-b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeGameWindowTitle(c.url), c.title) << c.url;
}

TEST(GameTitleTest, PercentDecoding) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"%41", "A"},
      {"%4", "\x04"},
      {"%4g1", std::string("\x04") + "1"},
      {"a%20b", "a b"},
      {"+", "+"},
      {"%6a%6A", "jj"},
      {"% 9", "\x09"},
      {"%-1", "\xFF"},
      {"%+f", "\x0F"},
      {"%0x41", std::string("\0", 1) + "41"},
      {"%zz", "%zz"},
      {"%", "%"},
      {"%-", "%-"},
      {"%%41", "%%4" "1"},
      {"%00", std::string("\0", 1)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PercentDecodeBytes(c.in), c.out) << c.in;
}

TEST(GameTitleTest, CodePageConversion) {
  EXPECT_EQ(DecodePortalCodePage("\xD6\xD0"), L"\u4E2D");
  EXPECT_EQ(DecodePortalCodePage("abc"), L"abc");
  EXPECT_EQ(DecodePortalCodePage(""), L"");
  EXPECT_EQ(DecodePortalCodePage("ab\xD6"), L"");  // Cut in the middle.
}

}  // namespace

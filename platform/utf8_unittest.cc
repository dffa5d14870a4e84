/*
 * Tests the UTF-8 conversions. A table covers valid sequences, each kind of invalid input and
 * truncation, and a sweep moves a multibyte sequence past every ASCII block boundary. Encoding is
 * checked with a round trip and with replaced values.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The name is streamed into the failure message so a failing row can be identified.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::wstring expected;
};

TEST(MarkupUtf8Test, DecodesValidAndReplacesInvalid) {
  const std::wstring fffd(1, kReplacementCharacter);
  // In "overlong two byte", C0 is not a valid lead and AF is a lone continuation, so each byte
  // becomes its own U+FFFD. In "above U+10FFFF", 90 breaks F4, and 90, 80 and 80 are then each
  // replaced.
  const DecodeCase cases[] = {
      {"ascii", "<Window/>", L"<Window/>"},
      {"two byte", "\xC3\xA9", L"\u00E9"},
      {"three byte", "\xE4\xB8\xAD", L"\u4E2D"},
      {"four byte", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t{0x1F600})},
      {"long ascii run then multibyte",
       "abcdefghijklmnopqrstuvwxyz\xE4\xB8\xAD!",
       L"abcdefghijklmnopqrstuvwxyz\u4E2D!"},
      {"range edges", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
       std::wstring{wchar_t{0x800}, wchar_t{0xD7FF}, wchar_t{0xE000}, wchar_t{0x10FFFF}}},
      {"lone continuation", "a\x80z", L"a" + fffd + L"z"},
      {"overlong two byte", "\xC0\xAF", fffd + fffd},
      {"overlong three byte", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"invalid lead", "\xF5\xFF", fffd + fffd},
      // A truncated sequence is one replacement; the breaking byte is kept.
      {"truncated three byte", "\xE4\xB8z", fffd + L"z"},
      {"truncated four byte then ascii", "\xF0\x9F\x98<", fffd + L"<"},
      {"truncated at end", "ab\xE4", L"ab" + fffd},
      {"truncated before lead", "\xE4\xC3\xA9", fffd + L"\u00E9"},
      {"zero byte kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const DecodeCase& c : cases)
    EXPECT_EQ(Utf8ToWide(c.bytes), c.expected) << c.name;
}

TEST(MarkupUtf8Test, DecodesEveryLengthOfAsciiBlock) {
  // The block path and the byte path must meet at every offset.
  for (size_t n = 0; n < 70; ++n) {
    // n runs from 0 to 69, which covers empty, partial and several whole 8- and 16-byte blocks
    // before C3 A9.
    std::string bytes(n, 'x');
    bytes += "\xC3\xA9";
    std::wstring expected(n, L'x');
    expected += L'\u00E9';
    EXPECT_EQ(Utf8ToWide(bytes), expected) << n;
  }
}

TEST(MarkupUtf8Test, EncodesAndRoundTrips) {
  const std::wstring text = L"a\u00E9\u4E2D" + std::wstring(1, wchar_t{0x1F600});
  EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // Decoding the encoded text must give back exactly the original wide string.
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  // A lone surrogate and 0x110000 each encode as the three bytes of U+FFFD.
  EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t{0xD800})), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t{0x110000})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace platform

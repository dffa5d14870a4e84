/*
 * Converts between CefString's wide characters and UTF-8. In each direction, a unit or byte
 * sequence that cannot be converted becomes U+FFFD instead of failing.
 */
#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {

std::string ToUtf8(const CefString& s) {
  std::string out;
  out.reserve(s.size());
  for (wchar_t wc : s) {
    auto c = static_cast<char32_t>(wc);
    // Surrogates and values past U+10FFFF have no UTF-8 form, so each is written as the three
    // bytes of U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes hold 11 bits. For example, U+00A2 gives 0xC0|2 = 0xC2, then 0x80|0x22 = 0xA2.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

CefString FromUtf8(std::string_view s) {
  CefString out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte's top bits: 110 gives 2, 1110 gives 3, 11110
    // gives 4. A stray continuation byte or a byte 0xF8 and up gives 0 and is invalid.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the input fails here.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto n = static_cast<unsigned char>(s[i + k]);
      ok = (n & 0xC0) == 0x80;
      c = (c << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are invalid.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length. For example, C0 80 decodes to 0, below 0x80, and is rejected as
    // overlong.
    if (ok && (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
      ok = false;
    if (!ok) {
      out += static_cast<wchar_t>(0xFFFD);
      // Skipping the lead and the continuation bytes after it makes one bad sequence yield one
      // U+FFFD.
      ++i;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += static_cast<size_t>(len);
  }
  return out;
}

}  // namespace cef_runtime

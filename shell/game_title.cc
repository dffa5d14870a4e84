/*
 * Builds the game window title from the '|'-separated tail of the game URL. Each part is narrowed
 * to bytes, percent-decoded and converted from GBK, and the two parts are joined with '-'. The
 * helpers run in that order for each part and share no state. Each gives an empty result instead
 * of failing, so a bad part only empties its own half of the title.
 */
#include "shell/game_title.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The low 8 bits of each UTF-16 unit: a character outside the basic plane
// gives one byte for each half of its surrogate pair.
std::string NarrowLowBytes(std::wstring_view part) {
  std::string bytes;
  bytes.reserve(part.size());
  for (const wchar_t c : part) {
    const auto u = static_cast<uint32_t>(c);
    if (u > 0xFFFF && u <= 0x10FFFF) {
      const uint32_t offset = u - 0x10000;
      // For U+20442 the offset is 0x10442, giving the units D841 and DC42 and so the bytes 0x41
      // and 0x42.
      bytes += static_cast<char>((0xD800 + (offset >> 10)) & 0xFF);
      bytes += static_cast<char>((0xDC00 + (offset & 0x3FF)) & 0xFF);
    } else {
      bytes += static_cast<char>(u & 0xFF);
    }
  }
  return bytes;
}

std::wstring TitlePart(std::wstring_view part) {
  return DecodePortalCodePage(PercentDecodeBytes(NarrowLowBytes(part)));
}

}  // namespace

std::string PercentDecodeBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') {
      out += bytes[i];
      continue;
    }
    // substr stops at the end of the input, so a '%' near the end gets a shorter field, and an
    // empty one when it is the last byte.
    const std::string_view field = bytes.substr(i + 1, 2);
    size_t pos = 0;
    while (pos < field.size() && IsCSpace(field[pos]))
      ++pos;
    bool negative = false;
    if (pos < field.size() && (field[pos] == '+' || field[pos] == '-'))
      negative = field[pos++] == '-';
    int digits = 0;
    unsigned value = 0;
    for (int d; pos < field.size() && (d = HexDigit(field[pos])) >= 0; ++pos) {
      value = value * 16 + static_cast<unsigned>(d);
      ++digits;
    }
    if (digits == 0) {
      out += '%';
      out += field;
    } else {
      // 0u - value wraps around, so "%-1" gives 0xFFFFFFFF and the byte 0xFF.
      out += static_cast<char>((negative ? 0u - value : value) & 0xFF);
    }
    // The whole field is skipped whether or not it held digits: "%4g1" uses up "4g", and the 1
    // stays a plain byte.
    i += field.size();
  }
  return out;
}

std::wstring DecodePortalCodePage(std::string_view bytes) {
  if (bytes.empty())
    return std::wstring();
  iconv_t cd = iconv_open("WCHAR_T", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::wstring();
  // One wide character per byte at most.
  std::vector<wchar_t> buffer(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out = reinterpret_cast<char*>(buffer.data());
  size_t out_left = buffer.size() * sizeof(wchar_t);
  const size_t result = iconv(cd, &in, &in_left, &out, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1) || in_left != 0)
    return std::wstring();
  // iconv lowers out_left by the bytes it wrote, so out_left / sizeof(wchar_t) is the unused tail
  // of the buffer.
  const size_t count = buffer.size() - out_left / sizeof(wchar_t);
  return std::wstring(buffer.data(), count);
}

std::optional<std::wstring> MakeGameWindowTitle(const std::wstring& url) {
  const size_t first_bar = url.find(L'|');
  if (first_bar == std::wstring::npos)
    return std::nullopt;
  const std::wstring_view rest = std::wstring_view(url).substr(first_bar + 1);
  const size_t second_bar = rest.find(L'|');
  const std::wstring_view first =
      second_bar == std::wstring_view::npos ? rest : rest.substr(0, second_bar);
  // With no second '|', second is the whole rest as well, so "x|abc" gives "abc-abc".
  const std::wstring_view second =
      second_bar == std::wstring_view::npos ? rest : rest.substr(second_bar + 1);
  return TitlePart(first) + L"-" + TitlePart(second);
}

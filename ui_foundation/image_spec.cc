/*
 * Parses key='value' image attribute strings into an ImageSpec and provides strtol-style 32-bit
 * number readers for its fields. ParseImageSpec walks the text pair by pair and hands each
 * non-empty value to ApplyKey, which sets one field outright; rectangles go through ReadRect, and
 * numbers through ReadLong or ReadUnsignedLong, both built on ReadMagnitude.
 */
#include "ui_foundation/image_spec.h"

#include <algorithm>
#include <limits>

namespace ui {

namespace {

// Sign and capped magnitude are kept apart so each reader can apply its own range; the default
// value means nothing was read.
struct ReadResult {
  bool negative = false;
  bool overflow = false;  // The magnitude exceeds 32 bits.
  uint64_t magnitude = 0;
};

bool IsCBlank(wchar_t c) {
  return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// 99 is above every base, so any character that is not a digit or letter ends the digits.
int DigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9')
    return c - L'0';
  if (c >= L'a' && c <= L'z')
    return c - L'a' + 10;
  if (c >= L'A' && c <= L'Z')
    return c - L'A' + 10;
  return 99;
}

ReadResult ReadMagnitude(std::wstring_view text, size_t* pos, int base) {
  ReadResult result;
  size_t i = *pos;
  while (i < text.size() && IsCBlank(text[i]))
    ++i;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    result.negative = text[i] == L'-';
    ++i;
  }
  // The prefix is skipped only when a hex digit follows it, so "0xg" reads just the 0.
  if (base == 16 && i + 2 < text.size() && text[i] == L'0' &&
      (text[i + 1] == L'x' || text[i + 1] == L'X') &&
      DigitValue(text[i + 2]) < 16) {
    i += 2;
  }
  size_t digits_start = i;
  while (i < text.size() && DigitValue(text[i]) < base) {
    result.magnitude = result.magnitude * base + DigitValue(text[i]);
    // Capping at the 32-bit maximum on each step keeps magnitude * base within 64 bits for bases
    // up to 36, however many digits follow.
    if (result.magnitude > std::numeric_limits<uint32_t>::max()) {
      result.overflow = true;
      result.magnitude = std::numeric_limits<uint32_t>::max();
    }
    ++i;
  }
  if (i == digits_start)
    return ReadResult();  // No conversion: the position stays put.
  *pos = i;
  return result;
}

void ReadRect(std::wstring_view value, platform::RECT* rect) {
  int32_t* fields[] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
  size_t pos = 0;
  for (int32_t* field : fields) {
    // Each number starts one character after the previous one ends, so any
    // single separator works; running off the end reads 0.
    *field = pos < value.size() ? ReadLong(value, &pos, 10) : 0;
    // With dest='1,,2,3' the second read starts at the second comma, finds no digits and gives 0,
    // and the third starts at the 2.
    pos = std::min(pos, value.size()) + 1;
  }
}

void ApplyKey(ImageSpec* spec, std::wstring_view key, std::wstring_view value) {
  if (key == L"file" || key == L"res") {
    spec->file.assign(value);
  } else if (key == L"dest") {
    ReadRect(value, &spec->dest);
  } else if (key == L"source") {
    ReadRect(value, &spec->source);
  } else if (key == L"corner") {
    ReadRect(value, &spec->corner);
  } else if (key == L"fade") {
    size_t pos = 0;
    // Reduced modulo 256, not clamped: 300 becomes 44, and -1, which the unsigned reader turns
    // into 4294967295, becomes 255.
    spec->fade = static_cast<uint8_t>(ReadUnsignedLong(value, &pos, 10) % 256);
  } else if (key == L"xtiled") {
    spec->tile_x = value == L"true";
  } else if (key == L"ytiled") {
    spec->tile_y = value == L"true";
  } else if (key == L"playcount") {
    size_t pos = 0;
    spec->play_count = ReadLong(value, &pos, 10);
  }
  // "destscale" only chooses whether "dest" follows the DPI scale, and no
  // scaling is ever in force; other keys are ignored.
}

}  // namespace

int32_t ReadLong(std::wstring_view text, size_t* pos, int base) {
  ReadResult r = ReadMagnitude(text, pos, base);
  if (r.negative) {
    // A magnitude of exactly 2^31 still fits and gives the int32 minimum.
    if (r.overflow || r.magnitude > uint64_t{1} << 31)
      return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(-static_cast<int64_t>(r.magnitude));
  }
  if (r.overflow || r.magnitude > uint64_t{std::numeric_limits<int32_t>::max()})
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r.magnitude);
}

uint32_t ReadUnsignedLong(std::wstring_view text, size_t* pos, int base) {
  ReadResult r = ReadMagnitude(text, pos, base);
  if (r.overflow)
    return std::numeric_limits<uint32_t>::max();
  uint32_t value = static_cast<uint32_t>(r.magnitude);
  // -17 wraps to 4294967279.
  return r.negative ? 0u - value : value;
}

void ParseImageSpec(ImageSpec* spec, std::wstring_view text) {
  text = text.substr(0, text.find(L'\0'));
  // Every character up to the space counts as blank here, which is a wider set than IsCBlank.
  auto is_space = [](wchar_t c) { return c <= L' '; };
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && is_space(text[i]))
      ++i;
    size_t key_start = i;
    while (i < n && text[i] != L'=' && !is_space(text[i]))
      ++i;
    std::wstring_view key = text.substr(key_start, i - key_start);
    while (i < n && is_space(text[i]))
      ++i;
    if (i >= n || text[i] != L'=')
      return;
    ++i;
    while (i < n && is_space(text[i]))
      ++i;
    if (i >= n || text[i] != L'\'')
      return;
    ++i;
    // A value runs to the next single quote, so it may hold spaces and double quotes but never a
    // single quote.
    size_t close = text.find(L'\'', i);
    if (close == std::wstring_view::npos)
      return;
    std::wstring_view value = text.substr(i, close - i);
    // Skipping empty values keeps file='' from blanking the file name.
    if (!value.empty())
      ApplyKey(spec, key, value);
    i = close + 1;
    // Only a space that is followed by something carries on to a next pair.
    if (i + 1 >= n || text[i] != L' ')
      return;
    ++i;
  }
}

}  // namespace ui

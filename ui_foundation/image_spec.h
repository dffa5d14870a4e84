// The parsed form of an image attribute string of the markup, such as
// "file='bk/shadow.png' corner='30,30,30,30' fade='200'".
#ifndef UI_FOUNDATION_IMAGE_SPEC_H_
#define UI_FOUNDATION_IMAGE_SPEC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32_types.h"

namespace ui {

struct ImageSpec {
  // "file" or "res"; a plain attribute string is the file name as a whole.
  std::wstring file;
  // "dest" and "source"; all -1 while not set.
  platform::RECT dest{-1, -1, -1, -1};
  platform::RECT source{-1, -1, -1, -1};
  // "corner": left, top, right and bottom widths of the nine-grid border.
  platform::RECT corner{0, 0, 0, 0};
  // "fade": constant alpha the picture is drawn with.
  uint8_t fade = 255;
  // "xtiled", "ytiled".
  bool tile_x = false;
  bool tile_y = false;
  // "playcount": passes of an animation; below 0 plays forever, 0 plays while
  // the record's playing flag is set.
  int32_t play_count = -1;

  friend bool operator==(const ImageSpec&, const ImageSpec&) = default;
};

// Applies the key='value' pairs of |text| to |spec|, changing only the keys
// that |text| names; |spec->file| is not touched unless "file" or "res" is
// given. Pairs are separated by one or more spaces and nothing else: parsing
// stops quietly at the first pair that does not fit (no "=", no quotes, an
// unclosed quote, a separator other than a space). An empty value changes
// nothing; unknown keys are ignored. Text after a NUL character is ignored.
void ParseImageSpec(ImageSpec* spec, std::wstring_view text);

// Number readers with the C library's rules at the 32-bit width of the markup
// format (leading blanks, an optional sign, digits of |base| up to the first
// other character; base 16 also takes a "0x" prefix). |*pos| is the index in
// |text| to start at and receives the index just past the number, or stays
// put when no digits were read (the result is then 0). Out of range values
// give the nearest limit; a negative number given to the unsigned reader is
// negated modulo 2^32, as strtoul does.
int32_t ReadLong(std::wstring_view text, size_t* pos, int base);
uint32_t ReadUnsignedLong(std::wstring_view text, size_t* pos, int base);

}  // namespace ui

#endif  // UI_FOUNDATION_IMAGE_SPEC_H_

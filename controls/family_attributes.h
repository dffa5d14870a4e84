// Attribute value readers shared by the label, scroll and value controls:
// the same rules as the control base (bool is exactly "true", numbers read as
// wcstol reads them, one separator character between numbers).
#ifndef CONTROLS_FAMILY_ATTRIBUTES_H_
#define CONTROLS_FAMILY_ATTRIBUTES_H_

#include <cstdint>
#include <string>

#include "platform/win32_types.h"
#include "ui_foundation/image_spec.h"

namespace ui::attr {

inline bool Bool(const std::wstring& value) { return value == L"true"; }

inline int32_t Int(const std::wstring& value) {
  size_t pos = 0;
  return ReadLong(value, &pos, 10);
}

inline platform::RECT Rect(const std::wstring& value) {
  platform::RECT r{0, 0, 0, 0};
  int32_t* fields[] = {&r.left, &r.top, &r.right, &r.bottom};
  size_t pos = 0;
  for (int32_t* f : fields) {
    *f = ReadLong(value, &pos, 10);
    if (pos < value.size())
      ++pos;
  }
  return r;
}

inline platform::SIZE Size(const std::wstring& value) {
  platform::SIZE s{0, 0};
  size_t pos = 0;
  s.cx = ReadLong(value, &pos, 10);
  if (pos < value.size())
    ++pos;
  s.cy = ReadLong(value, &pos, 10);
  return s;
}

// Colour values may be written with leading spaces.
inline std::wstring Colour(const std::wstring& value) {
  size_t i = 0;
  while (i < value.size() && value[i] <= L' ')
    ++i;
  return value.substr(i);
}

}  // namespace ui::attr

#endif  // CONTROLS_FAMILY_ATTRIBUTES_H_

// Rectangle helpers with their Win32 names, so that code above the port reads like the
// rectangle arithmetic it describes. Right and bottom are exclusive; a rectangle whose
// right <= left or bottom <= top is empty. Pure functions, safe from any thread.
#ifndef PLATFORM_RECT_H_
#define PLATFORM_RECT_H_

#include <algorithm>

#include "platform/win32_types.h"

namespace platform {

inline int RectWidth(const RECT& r) { return r.right - r.left; }
inline int RectHeight(const RECT& r) { return r.bottom - r.top; }

inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Right and bottom edges are outside, as for Win32.
inline bool PtInRect(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

inline void SetRectEmpty(RECT* r) { *r = RECT{}; }

inline void OffsetRect(RECT* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

inline void InflateRect(RECT* r, int dx, int dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

// Writes the overlap of a and b; an empty overlap is written as all zeros and gives
// false, as Win32 does, so callers can test the result or the rectangle.
inline bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (IsRectEmpty(r)) {
    *out = RECT{};
    return false;
  }
  *out = r;
  return true;
}

// The smallest rectangle holding both; an empty operand does not count. Gives false
// when both are empty.
inline bool UnionRect(RECT* out, const RECT& a, const RECT& b) {
  if (IsRectEmpty(a)) {
    *out = IsRectEmpty(b) ? RECT{} : b;
    return !IsRectEmpty(b);
  }
  if (IsRectEmpty(b)) {
    *out = a;
    return true;
  }
  *out = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
  return true;
}

inline bool EqualRect(const RECT& a, const RECT& b) { return a == b; }

// The middle of a rectangle (rounded towards its top left).
inline POINT RectCentre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Where a `size` rectangle goes to be centred on `area`: its top left.
inline POINT CentredOn(const RECT& area, SIZE size) {
  return POINT{(area.left + area.right - size.cx) / 2, (area.top + area.bottom - size.cy) / 2};
}

}  // namespace platform

#endif  // PLATFORM_RECT_H_

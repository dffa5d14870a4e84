#include "platform/region.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <set>

#include "platform/native_backend.h"
#include "platform/rect.h"
#include "platform/window_table.h"
#include "platform/window.h"

namespace platform {

struct RegionRecord {
  std::vector<RECT> spans;
};

namespace {

// Handles the caller still owns; anything else is refused, so a stale or
// window-owned handle is never dereferenced.
struct Regions {
  std::mutex mu;
  std::set<RegionRecord*> live;
};

Regions& R() {
  static auto* regions = new Regions();
  return *regions;
}

// Horizontal spans of a round rectangle: for each corner row, the inset that
// the quarter ellipse leaves, sampled at the row's centre.
std::vector<RECT> RoundRectSpans(RECT r, int ew, int eh) {
  std::vector<RECT> spans;
  int width = RectWidth(r), height = RectHeight(r);
  double rx = std::min(ew, width) / 2.0, ry = std::min(eh, height) / 2.0;
  if (rx < 1 || ry < 1) {
    spans.push_back(r);
    return spans;
  }
  int corner_rows = static_cast<int>(std::ceil(ry));
  auto inset = [&](int row) {  // row counted from the nearer edge
    double dy = (ry - (row + 0.5)) / ry;
    if (dy <= 0)
      return 0;
    return static_cast<int>(std::lround(rx - rx * std::sqrt(1 - dy * dy)));
  };
  for (int row = 0; row < height; ++row) {
    int from_edge = std::min(row, height - 1 - row);
    int dx = from_edge < corner_rows ? inset(from_edge) : 0;
    RECT span{r.left + dx, r.top + row, r.right - dx, r.top + row + 1};
    if (span.right <= span.left)
      continue;
    // Rows of the same width merge into one rectangle.
    if (!spans.empty() && spans.back().left == span.left && spans.back().right == span.right &&
        spans.back().bottom == span.top) {
      spans.back().bottom = span.bottom;
    } else {
      spans.push_back(span);
    }
  }
  return spans;
}

}  // namespace

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipse_width,
                        int ellipse_height) {
  if (right <= left || bottom <= top)
    return nullptr;
  auto* region = new RegionRecord{RoundRectSpans(RECT{left, top, right, bottom},
                                                 std::max(0, ellipse_width),
                                                 std::max(0, ellipse_height))};
  std::lock_guard<std::mutex> lock(R().mu);
  R().live.insert(region);
  return region;
}

BOOL DeleteObject(HRGN region) {
  std::lock_guard<std::mutex> lock(R().mu);
  if (!R().live.erase(region))
    return 0;
  delete region;
  return 1;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  auto w = internal::FindWindow(hwnd);
  if (!w || w->message_only)
    return 0;
  std::unique_ptr<RegionRecord> owned;
  if (region) {
    std::lock_guard<std::mutex> lock(R().mu);
    if (!R().live.erase(region))
      return 0;
    owned.reset(region);
  }
  w->has_region = owned != nullptr;
  w->region = owned ? std::move(owned->spans) : std::vector<RECT>();
  if (w->native)
    internal::CurrentBackend()->ApplyRegion(w.get());
  if (redraw)
    InvalidateRect(hwnd, nullptr, 0);
  return 1;
}

}  // namespace platform

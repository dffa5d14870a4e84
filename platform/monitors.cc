/*
 * Answers monitor queries from the backend's monitor list, which is fetched again on every call. A
 * window or point becomes an area, and Pick returns the monitor that area overlaps most; failing
 * that, it falls back according to the flag. Handles are list positions plus one, which
 * GetMonitorInfoW maps back to an entry. The work-area helpers go through the nearest monitor to
 * keep popups on a screen.
 */
#include <cstdint>

#include "platform/native_backend.h"
#include "platform/rect.h"
#include "platform/window.h"
#include "platform/window_table.h"

namespace platform {

using internal::CurrentBackend;
using internal::FindWindow;

namespace {

// Offset by one so the first monitor is not a null handle; GetMonitorInfoW subtracts it again and
// rejects 0 or anything past the list.
HMONITOR HandleOf(size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

// Squared distance from p to the nearest pixel inside r, right and bottom being exclusive: r
// {0,0,100,100} with p {100,50} gives dx 1, dy 0, so 1.
int64_t DistanceSquared(const RECT& r, POINT p) {
  int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

HMONITOR Pick(const RECT& area, DWORD flags) {
  auto monitors = CurrentBackend()->Monitors();
  if (monitors.empty())
    return nullptr;
  // The first monitor counts as primary when none is marked; with several marked, the last one
  // wins.
  size_t primary = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary)
      primary = i;
  }
  int64_t best_area = 0;
  size_t best = monitors.size();
  for (size_t i = 0; i < monitors.size(); ++i) {
    RECT overlap;
    IntersectRect(&overlap, area, monitors[i].bounds);
    int64_t a = static_cast<int64_t>(RectWidth(overlap)) * RectHeight(overlap);
    // Strict comparison: a tie keeps the earlier monitor, and no overlap at all leaves best at the
    // out-of-range sentinel.
    if (a > best_area) {
      best_area = a;
      best = i;
    }
  }
  if (best < monitors.size())
    return HandleOf(best);
  if (flags == MONITOR_DEFAULTTONULL)
    return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY)
    return HandleOf(primary);
  POINT centre = RectCentre(area);
  int64_t best_distance = -1;
  for (size_t i = 0; i < monitors.size(); ++i) {
    int64_t d = DistanceSquared(monitors[i].bounds, centre);
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return HandleOf(best);
}

}  // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  auto w = FindWindow(hwnd);
  if (!w)
    return flags == MONITOR_DEFAULTTONULL ? nullptr : Pick(RECT{}, MONITOR_DEFAULTTOPRIMARY);
  // A maximised window is placed by its current rect and a minimised one by its restore rect;
  // maximised wins when both are set.
  RECT area = w->minimized || w->maximized ? w->restore_rect : w->rect;
  if (w->maximized)
    area = w->rect;
  // An empty rect overlaps nothing, so it becomes its top-left pixel and can still land on a
  // monitor.
  if (IsRectEmpty(area))
    area = RECT{area.left, area.top, area.left + 1, area.top + 1};
  return Pick(area, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  return Pick(RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  auto monitors = CurrentBackend()->Monitors();
  auto index = reinterpret_cast<uintptr_t>(monitor);
  if (!info || index == 0 || index > monitors.size())
    return 0;
  const auto& m = monitors[index - 1];
  info->rcMonitor = m.bounds;
  info->rcWork = m.work;
  info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
  return 1;
}

int GetSystemMetrics(int index) {
  auto monitors = CurrentBackend()->Monitors();
  RECT all{};
  RECT primary{};
  for (const auto& m : monitors) {
    UnionRect(&all, all, m.bounds);
    if (m.primary)
      primary = m.bounds;
  }
  switch (index) {
    case SM_CXSCREEN:
      return RectWidth(primary);
    case SM_CYSCREEN:
      return RectHeight(primary);
    case SM_XVIRTUALSCREEN:
      return all.left;
    case SM_YVIRTUALSCREEN:
      return all.top;
    case SM_CXVIRTUALSCREEN:
      return RectWidth(all);
    case SM_CYVIRTUALSCREEN:
      return RectHeight(all);
    default:
      return 0;
  }
}

namespace internal {

RECT WorkAreaAt(POINT point) {
  MONITORINFO info;
  if (!GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info))
    return RECT{};
  return info.rcWork;
}

POINT KeepOnWorkArea(POINT at, SIZE size) {
  RECT work = WorkAreaAt(at);
  if (IsRectEmpty(work))
    return at;
  // Pushed back inside, the top-left corner winning when it does not fit.
  int x = std::max<int>(work.left, std::min<int>(at.x, work.right - size.cx));
  // Example: work top 0, bottom 760, at.y 750, height 26 gives min(750, 734) = 734.
  int y = std::max<int>(work.top, std::min<int>(at.y, work.bottom - size.cy));
  return POINT{x, y};
}

}  // namespace internal

}  // namespace platform

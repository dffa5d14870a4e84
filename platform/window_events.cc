// What the native side reports about a window's place and state, as the
// system's own messages to it. Called on the window's thread by the backend.
#include "platform/desktop_policy.h"
#include "platform/input.h"
#include "platform/rect.h"
#include "platform/window.h"
#include "platform/window_table.h"

namespace platform::internal {

void OnCloseRequest(HWND window) {
  if (auto w = FindWindow(window))
    CallProc(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void OnConfigured(HWND window, RECT rect) {
  auto w = FindWindow(window);
  if (!w || w->minimized)
    return;
  bool moved = rect.left != w->rect.left || rect.top != w->rect.top;
  bool sized = RectWidth(rect) != RectWidth(w->rect) || RectHeight(rect) != RectHeight(w->rect);
  w->rect = rect;
  if (moved)
    CallProc(w, WM_MOVE, 0, MakeLParam(rect.left, rect.top));
  if (sized) {
    CallProc(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MakeLParam(RectWidth(rect), RectHeight(rect)));
    InvalidateRect(window, nullptr, 0);
  }
}

void OnStateChanged(HWND window, bool minimized, bool maximized) {
  auto w = FindWindow(window);
  if (!w)
    return;
  if (minimized && !w->minimized) {
    Minimize(w);
  } else if (!minimized && w->minimized) {
    w->minimized = false;
    w->style &= ~WS_MINIMIZE;
    CallProc(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MakeLParam(RectWidth(w->rect), RectHeight(w->rect)));
    InvalidateRect(window, nullptr, 0);
  }
  if (!minimized && maximized != w->maximized) {
    if (maximized) {
      w->restore_rect = w->rect;
      w->maximized = true;
      w->style |= WS_MAXIMIZE;
    } else {
      w->maximized = false;
      w->style &= ~WS_MAXIMIZE;
    }
    // The geometry comes in a configure event, before or after this report
    // (window managers differ): the size is told again with its new kind.
    CallProc(w, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MakeLParam(RectWidth(w->rect), RectHeight(w->rect)));
  }
}

void OnExposed(HWND window, RECT client) { InvalidateRect(window, &client, 0); }

void OnMapped(HWND window) {
  if (auto w = FindWindow(window); w && w->native) {
    KeepOwnedAbove(w.get());
    KeepPlacedBelow(w.get());
  }
}

}  // namespace platform::internal

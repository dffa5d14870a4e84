/*
 * Implements the in-memory backend and the test hooks of headless.h on one process-wide
 * HeadlessBackend. The backend overrides record what the window code asks for (stacking order,
 * presented pixels, surface memory, message boxes, tooltips), and every access to those records
 * holds the mutex mu. The headless.h functions read or change the same records under that mutex.
 * Injected input is turned into the calls real input makes (internal::OnPointerMotion, OnButton,
 * OnWheel, OnKey and the rest), with the target found by WindowAt from the recorded stacking
 * order.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cstring>

#include "platform/input.h"
#include "platform/rect.h"
#include "platform/thread_queue.h"
#include "platform/window_table.h"

namespace platform::headless {

using internal::Window;

// Created on the first call and never deleted. It starts with one primary 1280x800 monitor whose
// work area ends at y = 760, leaving 40 pixels at the bottom.
HeadlessBackend* HeadlessBackend::Get() {
  static auto* backend = [] {
    auto* b = new HeadlessBackend();
    b->monitors.push_back({RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 760}, true});
    return b;
  }();
  return backend;
}

// Only an empty NativeWindow is made, so creation never fails here.
bool HeadlessBackend::CreateNative(Window* window) {
  window->native = std::make_unique<internal::NativeWindow>();
  return true;
}

// Drops the stacking, presented and tooltip records of the handle. Surface records are removed
// only by FreeSurfaceMemory.
void HeadlessBackend::DestroyNative(Window* window) {
  std::lock_guard<std::mutex> lock(mu);
  z_order.erase(std::remove(z_order.begin(), z_order.end(), window->hwnd), z_order.end());
  presented.erase(window->hwnd);
  tooltips.erase(window->hwnd);
  window->native.reset();
}

// Showing a window always puts it topmost. A hidden window is absent from z_order, so later
// stacking calls on it do nothing. `activate` is ignored.
void HeadlessBackend::ApplyVisible(Window* window, bool) {
  std::lock_guard<std::mutex> lock(mu);
  z_order.erase(std::remove(z_order.begin(), z_order.end(), window->hwnd), z_order.end());
  if (window->visible)
    z_order.insert(z_order.begin(), window->hwnd);
}

// Does nothing unless both windows are in the list, that is, both are visible. Example: with {A,
// B, C}, StackAbove(C, A) erases C to give {A, B}, then inserts it before A to give {C, A, B}.
void HeadlessBackend::StackAbove(Window* window, Window* below) {
  std::lock_guard<std::mutex> lock(mu);
  auto it = std::find(z_order.begin(), z_order.end(), window->hwnd);
  if (it == z_order.end() || std::find(z_order.begin(), z_order.end(), below->hwnd) == z_order.end())
    return;
  z_order.erase(it);
  // The list is topmost first: right above is right before.
  z_order.insert(std::find(z_order.begin(), z_order.end(), below->hwnd), window->hwnd);
}

// HWND_BOTTOM puts the window last. Otherwise it goes right below `after`, one past it in the
// topmost-first list. An `after` not in the list, nullptr included, puts it on top. Example: with
// {A, B, C}, Restack(A, B) gives {B, A, C}.
void HeadlessBackend::Restack(Window* window, HWND after) {
  std::lock_guard<std::mutex> lock(mu);
  auto it = std::find(z_order.begin(), z_order.end(), window->hwnd);
  if (it == z_order.end())
    return;
  z_order.erase(it);
  if (after == HWND_BOTTOM) {
    z_order.push_back(window->hwnd);
    return;
  }
  auto at = std::find(z_order.begin(), z_order.end(), after);
  z_order.insert(at == z_order.end() ? z_order.begin() : at + 1, window->hwnd);
}

// The held image is reset to zeros when the size changes. Then only the dirty rectangle is copied,
// row by row, reading `stride` bytes per row. Example: dirty {2, 1, 5, 3} copies rows 1 and 2,
// each 3 pixels (12 bytes) starting at pixel 2. The dirty rectangle must lie within width x
// height.
bool HeadlessBackend::Present(Window* window, const uint8_t* bgra, int width, int height,
                              int stride, const RECT& dirty, uint8_t alpha) {
  std::lock_guard<std::mutex> lock(mu);
  Presented& p = presented[window->hwnd];
  if (p.width != width || p.height != height) {
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * height, 0);
  }
  for (int y = dirty.top; y < dirty.bottom; ++y) {
    std::memcpy(&p.pixels[static_cast<size_t>(y) * width + dirty.left],
                bgra + static_cast<size_t>(y) * stride + dirty.left * 4,
                static_cast<size_t>(RectWidth(dirty)) * 4);
  }
  // Only layered windows keep the given alpha; the others are held as opaque.
  p.alpha = (window->ex_style & WS_EX_LAYERED) ? alpha : 255;
  ++p.presents;
  return true;
}

// The simulated compositor blends what it holds with the window's alpha.
bool HeadlessBackend::SetOpacity(Window* window, uint8_t alpha) {
  // Fails when no compositor runs, or when the window has presented nothing yet. The compositor
  // flag is atomic, so it is read before taking the lock.
  if (!compositor.load())
    return false;
  std::lock_guard<std::mutex> lock(mu);
  auto it = presented.find(window->hwnd);
  if (it == presented.end())
    return false;
  it->second.alpha = alpha;
  return true;
}

// Plain memory, so that tests go through the same surfaces as a display does.
uint8_t* HeadlessBackend::AllocateSurfaceMemory(Window* window, int width, int height) {
  // The trailing () zero-fills the buffer. Each buffer is recorded by its address with its window
  // and byte count, which SurfaceMemoryOf sums.
  size_t bytes = static_cast<size_t>(width) * height * 4;
  auto* pixels = new uint8_t[bytes]();
  std::lock_guard<std::mutex> lock(mu);
  surfaces[pixels] = {window->hwnd, bytes};
  return pixels;
}

// The record is erased under the lock; the buffer is deleted after it is released.
void HeadlessBackend::FreeSurfaceMemory(uint8_t* pixels) {
  {
    std::lock_guard<std::mutex> lock(mu);
    surfaces.erase(pixels);
  }
  delete[] pixels;
}

std::vector<internal::Monitor> HeadlessBackend::Monitors() {
  std::lock_guard<std::mutex> lock(mu);
  return monitors;
}

// A box id is its 1-based position in `boxes`, so the first box is 1. In at-once mode the box is
// recorded as answered as it opens.
int HeadlessBackend::OpenMessageBox(Window* owner, const std::wstring& text,
                                    const std::wstring& caption, RECT centre_on) {
  std::lock_guard<std::mutex> lock(mu);
  MessageBoxRecord box{owner ? owner->hwnd : nullptr, text, caption};
  box.centre_on = centre_on;
  box.open = true;
  box.answered = answer_boxes_at_once;
  boxes.push_back(box);
  return static_cast<int>(boxes.size());
}

bool HeadlessBackend::MessageBoxAnswered(int box) {
  std::lock_guard<std::mutex> lock(mu);
  // Ids outside 1..size count as answered.
  return box < 1 || static_cast<size_t>(box) > boxes.size() || boxes[box - 1].answered;
}

void HeadlessBackend::CloseMessageBox(int box) {
  std::lock_guard<std::mutex> lock(mu);
  // Only marks the box closed; its record stays for MessageBoxes().
  if (box >= 1 && static_cast<size_t>(box) <= boxes.size())
    boxes[box - 1].open = false;
}

// Example: 30 characters with max_width 110 give per_line = (110 - 10) / 7 = 14 and lines = (30 +
// 13) / 14 = 3, so the size is {14 * 7 + 10, 3 * 16 + 10} = {108, 58}. Empty text counts as one
// character. A max_width of 10 or less puts every character on one line.
SIZE HeadlessBackend::MeasureTooltip(const std::wstring& text, int max_width) {
  // A fixed-pitch stand-in for real text: 7 x 16 pixels a character, 5 of padding.
  constexpr int kChar = 7, kLine = 16, kPad = 5;
  int chars = std::max<int>(1, static_cast<int>(text.size()));
  int per_line = max_width > 2 * kPad ? std::max(1, (max_width - 2 * kPad) / kChar) : chars;
  int lines = (chars + per_line - 1) / per_line;
  return SIZE{std::min(chars, per_line) * kChar + 2 * kPad, lines * kLine + 2 * kPad};
}

void HeadlessBackend::ShowTooltip(Window* owner, const std::wstring& text, RECT where,
                                  int max_width) {
  std::lock_guard<std::mutex> lock(mu);
  // `where` is recorded as given; its top-left corner becomes `at`.
  tooltips[owner->hwnd] = TooltipRecord{true, text, POINT{where.left, where.top}, max_width, where};
}

void HeadlessBackend::HideTooltip(Window* owner) {
  std::lock_guard<std::mutex> lock(mu);
  auto it = tooltips.find(owner->hwnd);
  // The record stays, so TooltipOf still reports the last text with visible false.
  if (it != tooltips.end())
    it->second.visible = false;
}

// headless.h -------------------------------------------------------------------

namespace {

internal::Button ToButton(MouseButton b) {
  return b == MouseButton::kLeft    ? internal::Button::kLeft
         : b == MouseButton::kRight ? internal::Button::kRight
                                    : internal::Button::kMiddle;
}

// internal::NowMs truncated to DWORD milliseconds.
DWORD Now() { return static_cast<DWORD>(internal::NowMs()); }

}  // namespace

// Walks a copy of z_order, topmost first, so FindWindow runs without mu held. It skips
// click-through and minimized windows and those whose rect misses the point. With a region, the
// point in window coordinates must fall in one of the region's rects. Example: for a window whose
// rect starts at (100, 50), point (130, 70) is tested as (30, 20).
HWND WindowAt(POINT p) {
  std::vector<HWND> order = ZOrder();
  for (HWND hwnd : order) {
    auto w = internal::FindWindow(hwnd);
    if (!w || (w->ex_style & WS_EX_TRANSPARENT) || w->minimized || !PtInRect(w->rect, p))
      continue;
    if (!w->has_region)
      return hwnd;
    POINT q{p.x - w->rect.left, p.y - w->rect.top};
    for (const RECT& s : w->region) {
      if (PtInRect(s, q))
        return hwnd;
    }
  }
  return nullptr;
}

void MoveMouse(POINT screen, DWORD time) {
  // A time of 0 means now.
  internal::OnPointerMotion(WindowAt(screen), screen, time ? time : Now());
}

void PressButton(MouseButton button, bool down, POINT screen, DWORD time) {
  // Unlike MoveMouse, the given time is passed on unchanged, even when it is 0.
  internal::OnButton(WindowAt(screen), ToButton(button), down, screen, time);
}

void Click(MouseButton button, POINT screen, DWORD time) {
  PressButton(button, true, screen, time);
  PressButton(button, false, screen, time);
}

void Wheel(int delta, POINT screen) { internal::OnWheel(WindowAt(screen), delta, screen, Now()); }

void Key(UINT virtual_key, bool down, const std::wstring& text) {
  // For a modifier key, the modifier state is updated first: the current states from GetKeyState,
  // with this key changed. The key message queued by OnKey then sees it.
  if (virtual_key == VK_SHIFT || virtual_key == VK_CONTROL || virtual_key == VK_MENU) {
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0,
         alt = GetKeyState(VK_MENU) < 0;
    (virtual_key == VK_SHIFT ? shift : virtual_key == VK_CONTROL ? control : alt) = down;
    internal::OnModifiers(shift, control, alt);
  }
  internal::OnKey(virtual_key, down, text, Now());
}

void CloseRequest(HWND hwnd) { internal::OnCloseRequest(hwnd); }

void ImeComposition(bool start) { internal::OnImeComposition(start); }

// Activating nullptr deactivates the active window and clears focus.
void ActivateOtherApplication() { internal::OnActivated(nullptr); }

Presented PresentedOf(HWND hwnd) {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  auto it = b->presented.find(hwnd);
  // A copy; an empty Presented for a window that never presented.
  return it == b->presented.end() ? Presented{} : it->second;
}

size_t SurfaceMemoryOf(HWND hwnd) {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  size_t bytes = 0;
  // Sums every surface buffer currently handed out for the window.
  for (const auto& [pixels, owner] : b->surfaces) {
    if (owner.first == hwnd)
      bytes += owner.second;
  }
  return bytes;
}

std::vector<MessageBoxRecord> MessageBoxes() {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  return b->boxes;
}

TooltipRecord TooltipOf(HWND owner) {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  auto it = b->tooltips.find(owner);
  return it == b->tooltips.end() ? TooltipRecord{} : it->second;
}

void AnswerMessageBoxesAtOnce(bool at_once) {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  b->answer_boxes_at_once = at_once;
}

bool AnswerMessageBox(size_t index) {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  // `index` is 0-based here, unlike the 1-based ids OpenMessageBox returns.
  if (index >= b->boxes.size() || !b->boxes[index].open || b->boxes[index].answered)
    return false;
  b->boxes[index].answered = true;
  return true;
}

std::vector<HWND> ZOrder() {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  return b->z_order;
}

// An atomic store, made without the lock.
void SetCompositorRunning(bool running) { HeadlessBackend::Get()->compositor = running; }

void SetMonitors(const std::vector<MonitorSpec>& monitors) {
  auto* b = HeadlessBackend::Get();
  std::lock_guard<std::mutex> lock(b->mu);
  // The list is replaced outright; an empty vector leaves no monitors.
  b->monitors.clear();
  for (const auto& m : monitors)
    b->monitors.push_back({m.bounds, m.work, m.primary});
}

}  // namespace platform::headless

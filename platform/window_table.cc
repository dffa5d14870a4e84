/*
 * Keeps the process-wide map from handle to shared Window record behind one mutex. Handles come
 * from an atomic counter. Every lookup copies shared pointers out under the lock, and procedures
 * are called without holding it, so a procedure can use the table again.
 */
#include "platform/window_table.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/input.h"
#include "platform/native_backend.h"

namespace platform::internal {

namespace {

struct Table {
  std::mutex mu;
  // Ordered by handle, which is creation order.
  std::map<HWND, std::shared_ptr<Window>> windows;
};

// The table is allocated once and never deleted, so it stays usable for code that runs during
// static destruction.
Table& T() {
  static auto* table = new Table();
  return *table;
}

// Handles count up in steps of 4 from a value no pointer-sized sentinel uses.
std::atomic<uintptr_t> g_next_handle{0x10000};

}  // namespace

// fetch_add returns the value before the step, so the first handle is 0x10000 and the next is
// 0x10004. No handle is reused.
HWND NewWindowHandle() { return reinterpret_cast<HWND>(g_next_handle.fetch_add(4)); }

std::shared_ptr<Window> FindWindow(HWND hwnd) {
  if (!hwnd)
    return nullptr;
  std::lock_guard<std::mutex> lock(T().mu);
  auto it = T().windows.find(hwnd);
  return it == T().windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FindNativeWindow(HWND hwnd) {
  auto window = FindWindow(hwnd);
  return window && !window->message_only ? window : nullptr;
}

// The matches are copied out so callers can walk them without holding the mutex.
std::vector<std::shared_ptr<Window>> WindowsOfThread(std::thread::id thread) {
  std::vector<std::shared_ptr<Window>> result;
  std::lock_guard<std::mutex> lock(T().mu);
  for (auto& [hwnd, window] : T().windows) {
    if (window->thread == thread)
      result.push_back(window);
  }
  return result;
}

std::vector<std::shared_ptr<Window>> OwnedWindows(HWND owner) {
  std::vector<std::shared_ptr<Window>> result;
  if (!owner)
    return result;
  auto of_owner = FindWindow(owner);
  if (!of_owner)
    return result;
  // Owned windows live on their owner's thread, the only one that reads parent.
  for (auto& window : WindowsOfThread(of_owner->thread)) {
    if (window->parent == owner)
      result.push_back(window);
  }
  return result;
}

bool AnyWindowOfClass(const std::wstring& class_name) {
  std::lock_guard<std::mutex> lock(T().mu);
  for (auto& [hwnd, window] : T().windows) {
    if (window->class_name == class_name)
      return true;
  }
  return false;
}

void AddWindow(const std::shared_ptr<Window>& window) {
  std::lock_guard<std::mutex> lock(T().mu);
  T().windows[window->hwnd] = window;
}

void RemoveWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(T().mu);
  T().windows.erase(hwnd);
}

// The windows leave the table first, so no lookup finds them while their native parts are
// destroyed.
void ForgetWindowsOfThread(std::thread::id thread) {
  auto windows = WindowsOfThread(thread);
  for (auto& window : windows)
    RemoveWindow(window->hwnd);
  for (auto& window : windows) {
    ForgetWindowInput(window.get());
    if (window->native)
      CurrentBackend()->DestroyNative(window.get());
  }
}

LRESULT CallProc(const std::shared_ptr<Window>& window, UINT message, WPARAM wparam,
                 LPARAM lparam) {
  WNDPROC proc = window->proc;
  // A window with no procedure answers 0 to everything, so CreateWindowExW refuses it at
  // WM_NCCREATE.
  return proc ? proc(window->hwnd, message, wparam, lparam) : 0;
}

}  // namespace platform::internal

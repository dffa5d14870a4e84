// The in-memory backend: windows without a display, for deterministic tests.
#ifndef PLATFORM_HEADLESS_HEADLESS_BACKEND_H_
#define PLATFORM_HEADLESS_HEADLESS_BACKEND_H_

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/headless.h"
#include "platform/native_backend.h"

namespace platform::headless {

// Display-free backend. Geometry, state, title, style, region, focus, pointer grab and cursor
// calls are accepted and do nothing. Foreign windows never resolve: NativeId gives 0 and the
// Foreign* calls fail. The public fields below are the records headless.h reads.
class HeadlessBackend : public internal::NativeBackend {
 public:
  static HeadlessBackend* Get();

  bool CreateNative(internal::Window* window) override;
  void DestroyNative(internal::Window* window) override;
  void ApplyGeometry(internal::Window*) override {}
  void ApplyVisible(internal::Window* window, bool activate) override;
  void ApplyState(internal::Window*) override {}
  void ApplyTitle(internal::Window*) override {}
  void ApplyStyle(internal::Window*) override {}
  void ApplyRegion(internal::Window*) override {}
  void Restack(internal::Window* window, HWND after) override;
  void StackAbove(internal::Window* window, internal::Window* below) override;
  void Focus(internal::Window*) override {}
  bool Present(internal::Window* window, const uint8_t* bgra, int width, int height, int stride,
               const RECT& dirty, uint8_t alpha) override;
  uint8_t* AllocateSurfaceMemory(internal::Window* window, int width, int height) override;
  void FreeSurfaceMemory(uint8_t* pixels) override;
  void GrabPointer(internal::Window*) override {}
  void ApplyCursor(int) override {}
  std::vector<internal::Monitor> Monitors() override;
  // Returning false makes DefaultInput run the drag itself, with capture and DragTo.
  bool BeginMoveSize(internal::Window*, LRESULT, POINT) override { return false; }
  int OpenMessageBox(internal::Window* owner, const std::wstring& text,
                     const std::wstring& caption, RECT centre_on) override;
  bool MessageBoxAnswered(int box) override;
  void CloseMessageBox(int box) override;
  SIZE MeasureTooltip(const std::wstring& text, int max_width) override;
  void ShowTooltip(internal::Window* owner, const std::wstring& text, RECT where,
                   int max_width) override;
  void HideTooltip(internal::Window* owner) override;
  // A zero id makes GetNativeWindowId report none, so the foreign-window calls refuse it.
  uint64_t NativeId(internal::Window*) override { return 0; }
  bool ForeignPos(uint64_t, int, int, int, int, UINT) override { return false; }
  bool ForeignShow(uint64_t, bool) override { return false; }
  bool ForeignParent(uint64_t, internal::Window*, int, int) override { return false; }
  bool CompositorRunning() override { return compositor.load(); }
  bool SetOpacity(internal::Window* window, uint8_t alpha) override;

  // For headless.h.
  std::mutex mu;
  // Holds only visible windows; ApplyVisible adds them on top and removes hidden ones.
  std::vector<HWND> z_order;  // Topmost first.
  // An entry appears on a window's first Present and goes at DestroyNative.
  std::map<HWND, Presented> presented;
  // Surface memory handed out: its window and size in bytes.
  std::map<const uint8_t*, std::pair<HWND, size_t>> surfaces;
  std::map<HWND, TooltipRecord> tooltips;
  // A box's id is its index plus one.
  std::vector<MessageBoxRecord> boxes;
  // When true, a box is recorded as answered as soon as it opens.
  bool answer_boxes_at_once = true;
  std::vector<internal::Monitor> monitors;
  // Atomic, so it is read and set without mu.
  std::atomic<bool> compositor{true};
};

}  // namespace platform::headless

#endif  // PLATFORM_HEADLESS_HEADLESS_BACKEND_H_

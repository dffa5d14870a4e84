// What a backend does for the port. Private to the port.
//
// The common layer keeps every window's state, turns raw events into Win32
// messages and decides the desktop's rules (desktop_policy.h: stacking of owned
// windows, where popups go, which monitor); a backend only mirrors that state
// on its display and reports raw events through the internal::On* calls of
// input.h. Calls come on the thread that owns the window concerned.
#ifndef PLATFORM_NATIVE_BACKEND_H_
#define PLATFORM_NATIVE_BACKEND_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/window.h"
#include "platform/window_record.h"

namespace platform::internal {

struct Monitor {
  RECT bounds;
  RECT work;
  bool primary = false;
};

class NativeBackend {
 public:
  virtual ~NativeBackend() = default;

  // Gives `window` its native part (not called for message-only windows); its
  // rect, styles and owner are set. False when no native window could be made.
  virtual bool CreateNative(Window* window) = 0;
  virtual void DestroyNative(Window* window) = 0;
  // The window's rect changed (by us).
  virtual void ApplyGeometry(Window* window) = 0;
  virtual void ApplyVisible(Window* window, bool activate) = 0;
  // Minimised / maximised flags changed; rect already holds the new geometry.
  virtual void ApplyState(Window* window) = 0;
  virtual void ApplyTitle(Window* window) = 0;
  // Styles changed (decorations, input shape, taskbar).
  virtual void ApplyStyle(Window* window) = 0;
  // The window region changed (Window::has_region, Window::region).
  virtual void ApplyRegion(Window* window) = 0;
  // `after`: null = top, HWND_BOTTOM, or a window to place this one below.
  virtual void Restack(Window* window, HWND after) = 0;
  // Places `window` right above `below` (both shown).
  virtual void StackAbove(Window* window, Window* below) = 0;
  virtual void Focus(Window* window) = 0;
  virtual bool Present(Window* window, const uint8_t* bgra, int width, int height,
                       int stride, const RECT& dirty, uint8_t alpha) = 0;
  // Only the constant alpha of a layered window's last frame changes; true
  // when the display applies it itself, false when the frame must be
  // presented again with it (the default).
  virtual bool SetOpacity(Window*, uint8_t) { return false; }
  // Surface memory (see AllocateSurfaceMemory in window.h); none by default.
  virtual uint8_t* AllocateSurfaceMemory(Window*, int, int) { return nullptr; }
  virtual void FreeSurfaceMemory(uint8_t*) {}
  virtual void TrimSurfaceMemory() {}
  // The program is about to paint over the window's surface.
  virtual void BeginPaint(Window*) {}
  virtual void GrabPointer(Window* window) = 0;  // Null: release.
  virtual void ApplyCursor(int shape) = 0;
  virtual std::vector<Monitor> Monitors() = 0;
  // True when the window manager runs the move/size itself; otherwise the
  // common layer drags by the pointer events it receives.
  virtual bool BeginMoveSize(Window* window, LRESULT hit, POINT screen) = 0;
  // A message box (text and an OK button) centred on `centre_on`, shown at
  // once; returns its id, 0 when none could be made. The box answers its own
  // input: once answered it is hidden and MessageBoxAnswered turns true.
  virtual int OpenMessageBox(Window* owner, const std::wstring& text,
                             const std::wstring& caption, RECT centre_on) = 0;
  virtual bool MessageBoxAnswered(int box) = 0;
  virtual void CloseMessageBox(int box) = 0;
  // The size of a tooltip showing `text`, wrapped at `max_width` when positive.
  virtual SIZE MeasureTooltip(const std::wstring& text, int max_width) = 0;
  // One tooltip per owner, at `where` (screen), replacing the previous one.
  virtual void ShowTooltip(Window* owner, const std::wstring& text, RECT where,
                           int max_width) = 0;
  virtual void HideTooltip(Window* owner) = 0;
  virtual uint64_t NativeId(Window* window) = 0;
  virtual bool ForeignPos(uint64_t id, int x, int y, int cx, int cy, UINT flags) = 0;
  virtual bool ForeignShow(uint64_t id, bool show) = 0;
  virtual bool ForeignParent(uint64_t id, Window* parent, int x, int y) = 0;
  // Takes the clipboard and answers other programs' requests for it with
  // `utf8`; false when it could not be taken. Headless: nothing to answer.
  virtual bool OwnClipboard(const std::string&) { return true; }
  // Whether the clipboard is still ours (no other program took it since).
  virtual bool OwnsClipboard() { return true; }
  // Whether a compositor blends windows with what lies below them.
  virtual bool CompositorRunning() { return true; }
};

// The backend chosen at start-up (headless unless InitializeBackend said otherwise).
NativeBackend* CurrentBackend();

}  // namespace platform::internal

#endif  // PLATFORM_NATIVE_BACKEND_H_

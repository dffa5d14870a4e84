// Test access to the headless backend: inject input as a user would, and read
// back what windows presented. Calls are made on the thread that owns the
// windows; injected input is queued like real input and delivered by the loop.
#ifndef PLATFORM_HEADLESS_H_
#define PLATFORM_HEADLESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform::headless {

enum class MouseButton { kLeft, kRight, kMiddle };

// Pointer at a screen point; the window under it is the topmost visible window
// that contains it and is not click-through (WS_EX_TRANSPARENT).
void MoveMouse(POINT screen, DWORD time = 0);
void PressButton(MouseButton button, bool down, POINT screen, DWORD time);
void Click(MouseButton button, POINT screen, DWORD time);
void Wheel(int delta, POINT screen);
// Key with the text the input method would give (empty for none).
void Key(UINT virtual_key, bool down, const std::wstring& text = L"");
void CloseRequest(HWND hwnd);                 // The window manager's close button.
void ImeComposition(bool start);              // The input method starts or ends composing.
void ActivateOtherApplication();              // Another program's window takes focus.
HWND WindowAt(POINT screen);

struct Presented {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // Premultiplied BGRA, as 0xAARRGGBB words.
  uint8_t alpha = 255;           // Constant window alpha (layered windows).
  int presents = 0;
};
// What the window has presented so far (empty for none).
Presented PresentedOf(HWND hwnd);
// Bytes of surface memory (AllocateSurfaceMemory) held for the window now.
size_t SurfaceMemoryOf(HWND hwnd);

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  RECT centre_on;         // What the box is centred on (screen).
  bool open = false;      // Shown and its MessageBoxW call not yet returned.
  bool answered = false;  // OK pressed: the box is gone from the screen.
};
// Every box opened so far, oldest first.
std::vector<MessageBoxRecord> MessageBoxes();
// By default a box is answered as it opens. With false, boxes stay up (their
// MessageBoxW running its modal loop) until AnswerMessageBox presses their OK.
void AnswerMessageBoxesAtOnce(bool at_once);
// False for a box that is not open or already answered.
bool AnswerMessageBox(size_t index);

struct TooltipRecord {
  bool visible = false;
  std::wstring text;
  POINT at;  // Top-left corner, after keeping it on the work area.
  int max_width = 0;
  RECT rect;  // Screen; text is 7 x 16 pixels a character here, plus 5 of padding.
};
TooltipRecord TooltipOf(HWND owner);

// Stacking order, topmost first, of visible windows.
std::vector<HWND> ZOrder();

// Replaces the monitors (default: one 1280x800 with a 40-pixel panel at the bottom).
struct MonitorSpec {
  RECT bounds;
  RECT work;
  bool primary = false;
};
void SetMonitors(const std::vector<MonitorSpec>& monitors);

// Whether a compositor runs on the simulated desktop (default: one does).
void SetCompositorRunning(bool running);

}  // namespace platform::headless

#endif  // PLATFORM_HEADLESS_H_

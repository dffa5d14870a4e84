// Raw events from a backend, turned into Win32 messages by the common layer, and
// the desktop-wide state behind focus, capture and the pointer. Private to the
// port. The desktop state belongs to the UI thread (the thread of the windows
// that take input); debug builds check it.
#ifndef PLATFORM_INPUT_H_
#define PLATFORM_INPUT_H_

#include <memory>
#include <string>

#include "platform/pointer_state.h"
#include "platform/window.h"
#include "platform/window_record.h"

namespace platform::internal {

enum class Button { kLeft, kRight, kMiddle };

// `under`: our window under the pointer (null when none of ours is).
void OnPointerMotion(HWND under, POINT screen, DWORD time);
void OnButton(HWND under, Button button, bool down, POINT screen, DWORD time);
void OnWheel(HWND under, int delta, POINT screen, DWORD time);
void OnPointerLeft(HWND window);
// `text`: what the input method produced for this key press (may be empty).
void OnKey(UINT virtual_key, bool down, const std::wstring& text, DWORD time);
void OnModifiers(bool shift, bool control, bool alt);
void OnCloseRequest(HWND window);
// The input method began or ended composing text (WM_IME_STARTCOMPOSITION /
// WM_IME_ENDCOMPOSITION to the focus window, in order with the keys).
void OnImeComposition(bool start);
// `window` null: another application became active.
void OnActivated(HWND window);
// The window manager moved or resized the window.
void OnConfigured(HWND window, RECT rect);
// The window manager changed its state.
void OnStateChanged(HWND window, bool minimized, bool maximized);
void OnExposed(HWND window, RECT client);
// The display mapped the window (a window manager may have stacked it anew).
void OnMapped(HWND window);

// WM_CHAR for a key message that carried text; false when it had none.
bool TranslateKey(const MSG& msg);

// Clears focus, capture, activation and tracking that refer to a window going away.
void ForgetWindowInput(Window* window);

// Default processing of the window messages that concern input and frames.
bool DefaultInput(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// Shared geometry helpers of window.cc.
void SetVisible(const std::shared_ptr<Window>& window, bool show, bool activate);
void SetActive(const std::shared_ptr<Window>& window, WPARAM how);
void Maximize(const std::shared_ptr<Window>& window);
void Minimize(const std::shared_ptr<Window>& window);
void Restore(const std::shared_ptr<Window>& window);

inline LPARAM MakeLParam(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint16_t>(low)) |
                                                   (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16)));
}

}  // namespace platform::internal

#endif  // PLATFORM_INPUT_H_
